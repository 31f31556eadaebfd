// The factory of conflict messages that the constraint actions use: it makes the message of an
// action's type or of a rule's message key, reading its texts through the creator's data manager,
// string library and owner window. The user-interface controls build one per user change with the
// data manager's "String" library and their dialog window; the caller owns what it makes.
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_message.h"

namespace Qvpf {

class CCstMessageCreator {
 public:
  CCstMessageCreator(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner)
      : dataMgr_(dataMgr), resourceName_(resourceName), owner_(owner) {}
  CCstMessageCreator(const CCstMessageCreator&) = delete;
  CCstMessageCreator& operator=(const CCstMessageCreator&) = delete;
  virtual ~CCstMessageCreator() = default;

  // "WARNING_113" and "WARNING_115": the locked-feature messages; any other key a plain message,
  // which shows nothing.
  virtual std::unique_ptr<CCstMessage> CreateByKey(const std::string& key);
  // 2 (changes made), 3 (ask, with a check box), 4 (ask), 5 (not allowed); any other type a plain
  // message. The key is not used here.
  virtual std::unique_ptr<CCstMessage> CreateByType(int type, const std::string& key);

 protected:
  IDataMgr* dataMgr_;
  std::u16string resourceName_;
  HWND owner_;
};

// The creator of the custom-form check box: the keys "WARNING_99" and "WARNING_100" make the form
// limit messages; everything else as the base creator.
class CCstMessageCreator_AddCustomForm : public CCstMessageCreator {
 public:
  using CCstMessageCreator::CCstMessageCreator;
  std::unique_ptr<CCstMessage> CreateByType(int type, const std::string& key) override;
};

}  // namespace Qvpf

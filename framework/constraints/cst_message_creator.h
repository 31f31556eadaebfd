// What the constraint actions need of the conflict messages: a message object that shows the
// settings of a change (to inform, to ask, or to refuse) and a creator that makes one by message
// type or by message key. The numbered messages and the creator that builds them on the data
// manager's string table are separate classes that implement these; the actions see only this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"

namespace Qvpf {

// Message types the actions ask for.
constexpr int kCstMessageChange = 2;           // informs of the changes made with a change
constexpr int kCstMessageSelectionChange = 3;  // asks, with reasons and changes, before a change
constexpr int kCstMessageSelection = 4;        // confirms a change
constexpr int kCstMessageNotAllow = 5;         // refuses a change, with its reasons

// A plain message: it shows nothing. Numbered messages override what they show.
class CCstMessage {
 public:
  CCstMessage() = default;
  CCstMessage(const CCstMessage&) = delete;
  CCstMessage& operator=(const CCstMessage&) = delete;
  virtual ~CCstMessage() = default;

  // Shows the message built at construction; the box's answer (0 when nothing was shown).
  virtual int Show() { return 0; }
  // Shows a list of settings; true for consent.
  virtual bool ShowWithList(const std::vector<CstSettingRecord*>&) { return true; }
  // Shows the change of `feature` to `option` with a list of settings (the changes made with it or
  // the reasons against it); true for consent.
  virtual bool ShowSolutions(const std::string&, const std::string&, const std::vector<CstSettingRecord*>&) {
    return true;
  }
};

// The message that asks whether a change may be made, listing what stands against it and what
// changes with it. Its ShowSolutions confirms without a box.
class CCstMessage_08 : public CCstMessage {
 public:
  // True when the user agrees to the change and its final entries.
  virtual bool ShowSolutionsWithReasons(const std::string& feature, const std::string& option,
                                        const std::vector<CstSettingRecord*>& reasons,
                                        const std::vector<CstSettingRecord*>& entries) = 0;
};

class CCstMessageCreator {
 public:
  virtual ~CCstMessageCreator() = default;
  // The message of a key ("WARNING_113", "WARNING_115", ...); null when it cannot be made.
  virtual std::unique_ptr<CCstMessage> CreateByKey(const std::string& key) = 0;
  // The message of a type (2 to 5 above) for a rule's message key; null when it cannot be made.
  virtual std::unique_ptr<CCstMessage> CreateByType(int type, const std::string& key) = 0;
};

}  // namespace Qvpf

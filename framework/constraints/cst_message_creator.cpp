/*
 * Chooses the concrete message class for a conflict, by rule key or by action type, and hands each
 * new message the same data manager, library name and owner window. An unrecognised key or type
 * still yields a plain message, so no path returns null.
 */
#include "framework/constraints/cst_message_creator.h"

#include "framework/constraints/cst_message_numbered.h"

namespace Qvpf {

std::unique_ptr<CCstMessage> CCstMessageCreator::CreateByKey(const std::string& key) {
  if (key == "WARNING_113") return std::make_unique<CCstMessage_113>(dataMgr_, resourceName_, owner_);
  if (key == "WARNING_115") return std::make_unique<CCstMessage_115>(dataMgr_, resourceName_, owner_);
  return std::make_unique<CCstMessage>(dataMgr_, resourceName_, owner_);
}

std::unique_ptr<CCstMessage> CCstMessageCreator::CreateByType(int type, const std::string&) {
  switch (type) {
    case kCstMessageChange: return std::make_unique<CCstMessage_16>(dataMgr_, resourceName_, owner_);
    case kCstMessageSelectionChange:
      return std::make_unique<CCstMessage_08_WithCheck>(dataMgr_, resourceName_, owner_, kCstStyleYesNo);
    case kCstMessageSelection: return std::make_unique<CCstMessage_08>(dataMgr_, resourceName_, owner_, kCstStyleYesNo);
    case kCstMessageNotAllow: return std::make_unique<CCstMessage_07>(dataMgr_, resourceName_, owner_);
    default: return std::make_unique<CCstMessage>(dataMgr_, resourceName_, owner_);
  }
}

// The key is looked at before the type: "WARNING_99" with kCstMessageChange gives CCstMessage_99,
// not CCstMessage_16. CreateByKey is not overridden, so there the same key gives a plain message.
std::unique_ptr<CCstMessage> CCstMessageCreator_AddCustomForm::CreateByType(int type, const std::string& key) {
  if (key == "WARNING_99") return std::make_unique<CCstMessage_99>(dataMgr_, resourceName_, owner_);
  if (key == "WARNING_100") return std::make_unique<CCstMessage_100>(dataMgr_, resourceName_, owner_);
  return CCstMessageCreator::CreateByType(type, key);
}

}  // namespace Qvpf

// The objects the save and load dialogs of the PostScript host share with their name box and delete
// button: the printer's saved-setting names and the limits a name must keep to.
#pragma once

#include <memory>

#include "framework/settings/stores/favorite_reg_info.h"
#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ctrl_makers.h"

namespace Qvpf {

class IDataMgr_UI;

// The limits of a saved-setting name, read once from the description: the length limits of
// "SettingName" ("*MaxLength:", "*MinLength:", 0 when missing or unreadable), and the capacity,
// one less than the options of "SettingNameSelect" (0 without any). The list of names is to be
// refilled from construction until a box clears the flag.
class CFavoriteUIInfo {
 public:
  CFavoriteUIInfo(IDataMgr_UI* dataMgr, UINT controlId);
  virtual ~CFavoriteUIInfo() = default;

  // The dialog item of the name box.
  virtual UINT GetControlID() const { return controlId_; }
  virtual unsigned GetMaxLength() const { return maxLength_; }
  virtual unsigned GetMinLength() const { return minLength_; }
  virtual unsigned GetCapacity() const { return capacity_; }
  virtual bool NeedsRefill() const { return refill_; }
  virtual void SetNeedsRefill(bool refill) { refill_ = refill; }

 private:
  UINT controlId_;
  unsigned maxLength_ = 0;
  unsigned minLength_ = 0;
  unsigned capacity_ = 0;
  bool refill_ = true;
};

// What a save or load dialog owns for its controls: the names of the printer's saved settings
// (first object of the control context) and the limits (second).
class CDspFavoriteInfo : public CFavoriteDlgContext {
 public:
  CDspFavoriteInfo(IDataMgr_UI* dataMgr, UINT controlId, HANDLE printer);

  CFavoriteRegInfo& Names() const { return *names_; }
  CFavoriteUIInfo& Limits() const { return *limits_; }

 private:
  std::unique_ptr<CFavoriteRegInfo> names_;
  std::unique_ptr<CFavoriteUIInfo> limits_;
};

// The extra entry after the saved names: the display name of the first entry of the box's display
// info, the entry for no saved name.
class CDspInfo;
std::u16string ExtraEntryText(const CDspInfo* info);

}  // namespace Qvpf

// The base of the numbered conflict messages: what they share (the data manager, the string
// library, the owner window) and the texts they build from the model (a feature's display text,
// one setting as the two inserts of a setting line, a text feature's length limits). A plain
// CCstMessage shows nothing: its Show answers 0 and its list operations consent without a box.
#pragma once

#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr;
class CMessage;

// Message types the constraint actions ask the creator for.
constexpr int kCstMessageChange = 2;           // informs of the changes made with a change
constexpr int kCstMessageSelectionChange = 3;  // asks, with reasons and changes, with a check box
constexpr int kCstMessageSelection = 4;        // asks, with reasons and changes
constexpr int kCstMessageNotAllow = 5;         // refuses a change, with its reasons

// Message-box styles of the messages.
constexpr UINT kCstStyleWarning = 48;   // MB_OK | MB_ICONEXCLAMATION
constexpr UINT kCstStyleOkCancel = 65;  // MB_OKCANCEL | MB_ICONINFORMATION
constexpr UINT kCstStyleYesNo = 68;     // MB_YESNO | MB_ICONINFORMATION

// The string that formats one setting line from a feature text and an option text.
constexpr UINT kCstSettingLineId = 4106;

class CCstMessage {
 public:
  CCstMessage(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner)
      : dataMgr_(dataMgr), resourceName_(resourceName), owner_(owner) {}
  CCstMessage(const CCstMessage&) = delete;
  CCstMessage& operator=(const CCstMessage&) = delete;
  virtual ~CCstMessage() = default;

  // Shows the message built from the constructor's arguments; the box's answer, 0 for no box.
  virtual int Show() { return 0; }
  // Shows a list of settings; true for consent.
  virtual bool ShowWithList(const std::vector<CstSettingRecord*>&) { return true; }
  // Shows the change of `feature` to `option` with a list of settings; true for consent.
  virtual bool ShowSolutions(const std::string&, const std::string&, const std::vector<CstSettingRecord*>&) {
    return true;
  }
  // Appends the feature text and the option text of one setting; false (nothing appended) when the
  // feature has no text or "@CM_NoConstraintMessageFeatures" leaves it out of messages.
  virtual bool FormatSettingLine(const std::string& feature, const std::string& option,
                                 std::vector<std::u16string>& inserts);
  // The feature's display text, first variant, without accelerator marks; false when empty.
  virtual bool GetFeatureText(const std::string& feature, std::u16string& text);
  // The first values of "*MinLength:" ("0" without one) and "*MaxLength:"; false without a maximum.
  virtual bool GetLengthLimitText(const std::string& feature, std::u16string& minimum, std::u16string& maximum);
  virtual IDataMgr* GetDataMgr() { return dataMgr_; }
  virtual const std::u16string& GetResourceName() { return resourceName_; }
  virtual HWND GetOwnerWindow() { return owner_; }

 protected:
  // A message box of this message's data manager, string library and owner window.
  CMessage MakeBox(UINT style);
  // Adds the setting's line (string 4106 with its two inserts); false when the line fails.
  bool AddSettingLine(CMessage& box, const std::string& feature, const std::string& option);
  // The string of that id; empty when it cannot be loaded.
  std::u16string LoadText(UINT id);
  // A box of a title, one text with its inserts and a style; its answer.
  int ShowSimple(UINT title, UINT text, UINT style, const std::vector<std::u16string>& inserts = {});

 private:
  // Whether "@CM_NoConstraintMessageFeatures" lists the feature.
  bool IsLeftOutOfMessages(const std::string& feature);

  IDataMgr* dataMgr_;
  std::u16string resourceName_;
  HWND owner_;
};

// Consent: the user answered IDOK or IDYES.
inline bool IsConsent(int answer) { return answer == 1 || answer == 6; }

}  // namespace Qvpf

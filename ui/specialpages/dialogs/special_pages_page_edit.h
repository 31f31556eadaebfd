// The page-list edits of the insert and exception dialogs ("InsertPages", "ExceptionPages") and the
// OK buttons that follow them.
//
// - CDspInfo_Pages: the text of a page list with its page limits: "*MaxValue:" (the highest page the
//   list itself takes, 65535 without one, so the edit never accepts what the list refuses) and
//   "*MinValue:" (0 without one).
// - CheckPageText: a text the list may parse, or why not: 1 refused by the text rules (or a character
//   other than digits, blanks, commas and "-" beside the digits), 2 no digit, 3 a number outside the
//   limits (whatever its length: a run of digits is never wrapped), 4 a range that runs backwards,
//   5 a comma group with more than one open end; 0 for a good or empty text.
// - CEditBox_Pages: typing keeps the last text the length and character test accepts (EM_UNDO) and
//   enables the dialog's OK (item 1) only over a text; leaving the box or OK checks the text: a
//   refused one brings message 90 with the pair of its code (4051/4052 for 1 to 3, 4053/4054 for 4,
//   4055/4056 for 5), the stored text back and the focus; a good one is stored. The box's state comes
//   through CCstHandler_InsertOptions, so several inserts or exceptions edited at once lock it.
// - CButton_AddSPPages: the OK of those dialogs, dimmed while there are no pages to add.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/edit_box.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class IDataMgr_UI;

inline constexpr int kPageTextGood = 0;
inline constexpr int kPageTextRefused = 1;
inline constexpr int kPageTextNoDigit = 2;
inline constexpr int kPageTextOutOfRange = 3;
inline constexpr int kPageTextBackwards = 4;
inline constexpr int kPageTextOpenEnds = 5;

// The checks of a page text, in the order above; `rulesAccept` is the edit's text rules.
int CheckPageText(const std::u16string& text, const std::function<bool(const std::u16string&)>& rulesAccept,
                  long long minimum, long long maximum);

// The state of the insert options and the page lists: the sheet's, but disabled (8) while several
// inserts or exceptions of the sheet's list are edited at once.
class CCstHandler_InsertOptions : public CCstHandler_Override {
 public:
  CCstHandler_InsertOptions(ICstHandler* inner, IDataMgr_UI* dataMgr) : CCstHandler_Override(inner), dataMgr_(dataMgr) {}
  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
};

class CDspInfo_Pages : public CDspInfo_Text {
 public:
  using CDspInfo_Text::CDspInfo_Text;
  // The text's binding, then the page limits.
  bool BindFeature(const std::string& feature) override;
  long long GetMaxPage() const { return maxPage_; }
  long long GetMinPage() const { return minPage_; }

 private:
  long long maxPage_ = 0;
  long long minPage_ = 0;
};

class CEditBox_Pages : public CEditBox {
 public:
  using CEditBox::CEditBox;
  // The display info asks the handler until it goes.
  ~CEditBox_Pages() override;

  // A CDspInfo_Pages over a CCstHandler_InsertOptions.
  bool Initialize(CToolTip* toolTip) override;
  // "Before" in an open inserts dialog adds no pages: the edit and "InsertPages" are emptied first.
  BOOL ShowByCurrentState() override;
  // Checked only while the box is shown and enabled; a refused text keeps the dialog.
  bool Validate() override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;

  // CheckPageText over the display info's limits and the box's text rules.
  virtual int CheckPageText(const std::u16string& text);
  virtual void ShowPageError(int code);

 private:
  // The held text checked, then stored or refused; true when stored.
  bool CommitOrRefuse(CMsgInfo* message);

  std::unique_ptr<CCstHandler_InsertOptions> handler_;
};

class CButton_AddSPPages : public CButton {
 public:
  using CButton::CButton;
  // Hidden without its setting, dimmed on a read-only sheet or while its dialog's page edit is empty
  // where pages are needed (inserts "After", any exceptions); else shown.
  BOOL ShowByCurrentState() override;
};

}  // namespace Qvpf

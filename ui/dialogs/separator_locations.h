// The separator pages: after which pages a separator sheet goes, typed as one list ("3,3,5") and
// kept in the model as twenty numbers "SeparatorLocation01".."20", ascending, 0 for those not used.
//
// A list holds only digits and commas; empty numbers between commas are skipped; each number lies
// from 2 to 9999 (a longer number saturates and so is out of range); at most 20 numbers. An invalid
// list never reaches the model: the box shows the stored list again, the user sees message 68 (form
// or range) or 70 (too many), and the focus stays in the box. What the user types stays in the box
// until it is written or emptied.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/edit_box.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class IDataMgr_UI;

enum SeparatorListResult {
  kSeparatorListValid = 0,
  kSeparatorListOnlyCommas = 1,
  kSeparatorListBadCharacter = 2,
  kSeparatorListOutOfRange = 3,
  kSeparatorListTooMany = 4,
};

inline constexpr int kSeparatorLocationCount = 20;
inline constexpr int kMinSeparatorPage = 2;
inline constexpr int kMaxSeparatorPage = 9999;

// The numbers of `text` in the order typed; an empty text is valid and has none.
SeparatorListResult ParseSeparatorLocations(const std::u16string& text, std::vector<int>& numbers);

// The non-zero values of `features`, in their order, joined with ","; empty when there are none.
std::u16string FormatSeparatorLocations(const std::vector<std::string>& features, IDataMgr_UI* dataMgr);

// Message 68 for codes 1 to 3, 70 for code 4, nothing for 0.
void ShowSeparatorLocationError(int code, IDataMgr_UI* dataMgr, HWND owner);

// The twenty "SeparatorLocationNN" names in order.
const std::vector<std::string>& SeparatorLocationFeatures();

// The page list between the box and the twenty features. The box it belongs to is not owned.
class CDspInfo_SeparatorLocations : public CDspInfo_Text {
 public:
  CDspInfo_SeparatorLocations(IDataMgr_UI* dataMgr, ICstHandler* handler, CEditBox* box)
      : CDspInfo_Text(dataMgr, handler), features_(SeparatorLocationFeatures()), box_(box) {}
  ~CDspInfo_SeparatorLocations() override = default;

  // The stored list, but only into an empty text (an empty stored list empties it): false when the
  // text is kept.
  bool LoadValue() override;
  // A valid text sorted into the twenty features, 0 after the last number; false, writing nothing,
  // for an invalid one.
  bool StoreValue() override;

  const std::vector<std::string>& GetFeatures() const { return features_; }
  CEditBox* GetBox() const { return box_; }

 private:
  std::vector<std::string> features_;
  CEditBox* box_;
};

// The page-list box. Typing only updates the display info; leaving the box or validating checks and
// writes the list, but only while the box is shown and enabled.
class CEditBox_SeparatorLocations : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  ~CEditBox_SeparatorLocations() override = default;

  // Binds over a CDspInfo_SeparatorLocations; a feature the model lacks hides the box (false).
  bool Initialize(CToolTip* toolTip) override;
  bool Validate() override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;

 private:
  // Parses `text`: valid → written, true; invalid → the stored list back, the message, the focus
  // back, false.
  bool CheckAndStore(const std::u16string& text);
};

// Fills the control maker table with the box. Called by RegisterDialogClasses.
void RegisterSeparatorClasses();

}  // namespace Qvpf

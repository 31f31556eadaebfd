#include "ui/controls/control_classes.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/core/ctrlbase/ctrl_makers.h"

namespace Qvpf {

void RegisterControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CComboBox", &MakePlain<CComboBox>},
      {"CIconicComboBox", &MakePlain<CIconicComboBox>},
      {"CEditComboBox", &MakePlain<CEditComboBox>},
      {"CComboBox_AccountingSystem", &MakePlain<CComboBox>},
      {"CComboBox_CoverOptions", &MakePlain<CComboBox>},
      {"CComboBox_CreepPaperType", &MakePlain<CComboBox>},
      {"CComboBox_HFFont", &MakePlain<CComboBox>},
      {"CComboBox_HFFontColor", &MakePlain<CComboBox>},
      {"CComboBox_ImageOrder", &MakePlain<CComboBox>},
      {"CComboBox_InsertOptions", &MakePlain<CComboBox>},
      {"CComboBox_JobType", &MakePlain<CComboBox>},
      {"CComboBox_MarginsPaperSize", &MakePlain<CComboBox>},
      {"CComboBox_NoChange", &MakePlain<CComboBox>},
      {"CComboBox_OutputColor", &MakePlain<CComboBox>},
      {"CComboBox_OutputMethod", &MakePlain<CComboBox>},
      {"CComboBox_PaperSize", &MakePlain<CComboBox>},
      {"CComboBox_PaperSizeQNT", &MakePlain<CComboBox>},
      {"CComboBox_ProFile", &MakePlain<CComboBox>},
      {"CComboBox_RGBColorCorrection", &MakePlain<CComboBox>},
      {"CComboBox_SettingsToChange", &MakePlain<CComboBox>},
      {"CComboBox_SpecifyJobOwnerName", &MakePlain<CComboBox>},
      {"CComboBox_TabMarginShift", &MakePlain<CComboBox>},
      {"CComboBox_TonerSave", &MakePlain<CComboBox>},
      {"CComboBox_SelectFavoriteName", &MakePlain<CComboBox_SelectFavoriteName>},
      {"CComboBox_InputBinAndPaperInfo", &MakeWithValue<CComboBox_InputBinAndPaperInfo>},
      {"CIconicComboBox_ImageOrder", &MakePlain<CIconicComboBox>},
      {"CIconicComboBox_PosterMode", &MakePlain<CIconicComboBox>},
      {"CEditComboBox_Favorite", &MakePlain<CEditComboBox_Favorite>},
      {"CEditComboBox_HFFontSize", &MakePlain<CEditComboBox>},
      {"CEditComboBox_FontSize", &MakePlain<CEditComboBox>},
      {"CEditComboBox_Favoriate_PCLQNT", &MakePlain<CEditComboBox_Favoriate_PCLQNT>},
      {"CEditComboBox_Favorite_PS", &MakeWithContextObjects<CEditComboBox_Favorite_PS>},
      {"CComboBox_Favorite_PS", &MakeWithContextObjects<CEditComboBox_Favorite_PS>},
      {"CBitmapCtrl", &MakePlain<CBitmapCtrl>},
      {"CClickBitmap", &MakePlain<CClickBitmap>},
      {"CActionBitmap", &MakePlain<CActionBitmap>},
      {"CSelectOptionBitmap", &MakePlain<CSelectOptionBitmap>},
      {"CActionBitmap_Covers", &MakePlain<CActionBitmap>},
      {"CActionBitmap_Exceptions", &MakePlain<CActionBitmap>},
      {"CActionBitmap_Inserts", &MakePlain<CActionBitmap>},
      {"CBitmapCtrl_CustomFormPreview", &MakePlain<CBitmapCtrl>},
      {"CBitmapCtrl_ImageSettingsPreview", &MakePlain<CBitmapCtrl>},
      {"CBitmapCtrl_ImageTypePreview", &MakePlain<CBitmapCtrl>},
      {"CBitmapCtrl_Indicator", &MakePlain<CBitmapCtrl>},
      {"CBitmapCtrl_Lightness", &MakePlain<CBitmapCtrl>},
      {"CBitmapCtrl_NupBooklet", &MakePlain<CBitmapCtrl>},
      {"CSelectOptionBitmap_NoChange", &MakePlain<CSelectOptionBitmap>},
    };
    for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  });
}

}  // namespace Qvpf

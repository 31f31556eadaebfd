#include "ui/controls/control_classes.h"

#include <mutex>
#include <string_view>
#include <utility>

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
      {"CComboBox_AccountingSystem", &MakePlain<CComboBox_AccountingSystem>},
      {"CComboBox_CoverOptions", &MakePlain<CComboBox_CoverOptions>},
      {"CComboBox_CreepPaperType", &MakePlain<CComboBox_CreepPaperType>},
      {"CComboBox_HFFont", &MakePlain<CComboBox_HFFont>},
      {"CComboBox_HFFontColor", &MakePlain<CComboBox_HFFontColor>},
      {"CComboBox_ImageOrder", &MakePlain<CComboBox_ImageOrder>},
      {"CComboBox_InsertOptions", &MakePlain<CComboBox_InsertOptions>},
      {"CComboBox_JobType", &MakePlain<CComboBox_JobType>},
      {"CComboBox_MarginsPaperSize", &MakePlain<CComboBox_MarginsPaperSize>},
      {"CComboBox_NoChange", &MakePlain<CComboBox_NoChange>},
      {"CComboBox_OutputColor", &MakePlain<CComboBox_OutputColor>},
      {"CComboBox_OutputMethod", &MakePlain<CComboBox_OutputMethod>},
      {"CComboBox_PaperSize", &MakePlain<CComboBox_PaperSize>},
      {"CComboBox_PaperSizeQNT", &MakePlain<CComboBox_PaperSizeQNT>},
      {"CComboBox_ProFile", &MakePlain<CComboBox_ProFile>},
      {"CComboBox_RGBColorCorrection", &MakePlain<CComboBox_RGBColorCorrection>},
      {"CComboBox_SettingsToChange", &MakePlain<CComboBox_SettingsToChange>},
      {"CComboBox_SpecifyJobOwnerName", &MakePlain<CComboBox_SpecifyJobOwnerName>},
      {"CComboBox_TabMarginShift", &MakePlain<CComboBox_TabMarginShift>},
      {"CComboBox_TonerSave", &MakePlain<CComboBox_TonerSave>},
      {"CComboBox_SelectFavoriteName", &MakePlain<CComboBox_SelectFavoriteName>},
      {"CComboBox_InputBinAndPaperInfo", &MakeWithValue<CComboBox_InputBinAndPaperInfo>},
      {"CIconicComboBox_ImageOrder", &MakePlain<CIconicComboBox_ImageOrder>},
      {"CIconicComboBox_PosterMode", &MakePlain<CIconicComboBox_PosterMode>},
      {"CEditComboBox_Favorite", &MakePlain<CEditComboBox_Favorite>},
      {"CEditComboBox_HFFontSize", &MakePlain<CEditComboBox_HFFontSize>},
      {"CEditComboBox_FontSize", &MakePlain<CEditComboBox_FontSize>},
      {"CEditComboBox_Favoriate_PCLQNT", &MakePlain<CEditComboBox_Favoriate_PCLQNT>},
      {"CEditComboBox_Favorite_PS", &MakeWithContextObjects<CEditComboBox_Favorite_PS>},
      {"CComboBox_Favorite_PS", &MakeWithContextObjects<CComboBox_Favorite_PS>},
    };
    for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  });
}

}  // namespace Qvpf

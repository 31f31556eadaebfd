/*
 * Fills the process-wide maker tables that turn a layout's class name into a live control, menu,
 * tab or dialog. Each entry pairs a name with a function that builds the object, so nothing is
 * constructed here. The entries special to this unit are written out, and the rest come from the
 * Register functions of the other dialog units. Registration has to come before the first page
 * looks a name up.
 */
#include "ui/dialogs/dialog_classes.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/control_classes.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/basic_tab_controls.h"
#include "ui/dialogs/booklet_creation.h"
#include "ui/dialogs/colour_profile.h"
#include "ui/dialogs/custom_form_controls.h"
#include "ui/dialogs/dsp_advanced.h"
#include "ui/dialogs/favorite_edit_dialog.h"
#include "ui/dialogs/favorite_tree.h"
#include "ui/dialogs/favorite_save_dialog.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/finisher_pictures.h"
#include "ui/dialogs/finishing_bitmap.h"
#include "ui/dialogs/folding_type.h"
#include "ui/dialogs/layout_controls.h"
#include "ui/dialogs/mixed_size.h"
#include "ui/dialogs/paper_output_controls.h"
#include "ui/dialogs/paper_summary.h"
#include "ui/dialogs/poster_booklet.h"
#include "ui/dialogs/accounting_dialogs.h"
#include "ui/dialogs/print_margins.h"
#include "ui/dialogs/register_form.h"
#include "ui/dialogs/separator_locations.h"
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/dialogs/trimmer_square_fold.h"
#include "ui/dialogs/watermark_controls.h"
#include "ui/dialogs/watermark_editor_controls.h"
#include "ui/dialogs/watermark_preview.h"
#include "ui/dialogs/watermark_tab_controls.h"
#include "ui/dialogs/watermark_tabs.h"

namespace Qvpf {

void RegisterDialogClasses() {
  // Stands outside the once guard, so it runs on each call and is finished before the block below
  // adds its own makers.
  RegisterControlClasses();
  static std::once_flag once;
  // Threads that arrive together wait until the first has finished the block, so none goes on with
  // half-filled tables. If a registration throws, the flag stays unset and the next call runs the
  // whole block again from the top.
  std::call_once(once, [] {
    // The first member of each pair is the lookup key, so its spelling has to match the name that
    // is asked for; the compiler cannot check the string against the class beside it.
    const std::pair<std::string_view, ControlMaker> makers[] = {
        {"CActionBitmap_Corporation", &MakePlain<CActionBitmap_Corporation>},
        {"CBitmapCtrl_CorporationLogo", &MakePlain<CBitmapCtrl_CorporationLogo>},
        {"CBitmapCtrl_WatermarkPreview", &MakePlain<CBitmapCtrl_WatermarkPreview>},
        {"CButton_ExecuteWebSite", &MakeWithPageLayout<CButton_ExecuteWebSite>},
        {"CStaticText_VersionInfo", &MakeWithPageLayout<CStaticText_VersionInfo>},
        {"CEditBox_PaperSummary", &MakePlain<CEditBox_PaperSummary>},
    };
    for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
    RegisterDlgMaker("DLG_D029_About", &MakeDisplay<CDspDlg, CDlgAbout>);
    // The lambda spells out its return type so that the concrete pointer is converted to the base
    // pointer the menu table expects.
    RegisterMenuMaker("CMenuItems_InputBin",
                      [](CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, const std::string& layoutName,
                         UINT firstCommandId) -> std::unique_ptr<CMenuEntry> {
                        return std::make_unique<CMenuItems_InputBin>(context, dataMgr, owner, layoutName, firstCommandId);
                      });
    // A new family of dialog classes needs its Register call inside this block to be covered by
    // the once guard.
    RegisterTabDialogClasses();
    RegisterAccountingClasses();
    // The tree tabs.
    RegisterTabMaker("TAB_T007_Advanced", &MakeDisplay<CDspBase, CDspAdvanced>);
    RegisterTabMaker("TAB_T008_AdvancedConfiguration", &MakeDisplay<CDspBase, CDspAdvancedConfiguration>);
    RegisterWatermarkClasses();
    RegisterWatermarkEditorClasses();
    RegisterWatermarkTabs();
    RegisterWatermarkTabClasses();
    RegisterFormClasses();
    RegisterLayoutClasses();
    RegisterPrintMarginsClasses();
    RegisterPosterBookletClasses();
    RegisterBookletCreationClasses();
    RegisterSeparatorClasses();
    RegisterFoldingClasses();
    RegisterMixedSizeClasses();
    RegisterBasicTabClasses();
    RegisterColourProfileClasses();
    RegisterTrimmerClasses();
    RegisterCustomFormClasses();
    RegisterPaperOutputClasses();
    RegisterFavoriteSelectorClasses();
    RegisterFavoriteEditClasses();
    RegisterFavoriteTreeClasses();
    RegisterFavoriteSaveClasses();
    RegisterFinisherPictureClasses();
    RegisterFinishingPreviewClasses();
  });
}

}  // namespace Qvpf

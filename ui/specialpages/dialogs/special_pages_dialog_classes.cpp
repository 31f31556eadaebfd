/*
 * Ties the names of dialogs and controls to the functions that create them, so that the
 * special-pages classes are made in place of the core's plainer ones. The two base registrations
 * have to run before the tables are walked, because an entry registered later is meant to replace
 * an earlier one of the same name. Nothing is constructed here: the loops only pass name and
 * function-pointer pairs on.
 */
#include "ui/specialpages/dialogs/special_pages_dialog_classes.h"

#include <string_view>
#include <utility>

#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/specialpages/dialogs/special_pages_add_dialogs.h"
#include "ui/specialpages/dialogs/special_pages_page_edit.h"
#include "ui/specialpages/dialogs/special_pages_paper_controls.h"
#include "ui/specialpages/dialogs/special_pages_paper_menus.h"
#include "ui/specialpages/dialogs/special_pages_size_dialogs.h"
#include "ui/specialpages/tab_sepcial_page.h"

namespace Qvpf {

void RegisterSpecialPagesDialogClasses() {
  RegisterDialogClasses();
  RegisterSpecialPagesClasses();
  // All these dialogs share the display type CDspDlg and differ only in the dialog class it is
  // paired with. The names are views of string literals, so they stay valid after this local table
  // is gone.
  const std::pair<std::string_view, DlgMaker> dialogs[] = {
      {"DLG_D035_AddCovers", &MakeDisplay<CDspDlg, CDlgAddCovers>},
      {"DLG_D036_AddInserts", &MakeDisplay<CDspDlg, CDlgAddInserts>},
      {"DLG_D037_AddExceptions", &MakeDisplay<CDspDlg, CDlgAddExceptions>},
      {"DLG_D034_SpecifyPaperSize", &MakeDisplay<CDspDlg, CDlgSpecifyPaperSize>},
      {"DLG_D045_SpecialPages", &MakeDisplay<CDspDlg, CDlgSepcialPage>},
      {"DLG_D040_SPSpecifyPaperSize", &MakeDisplay<CDspDlg, CDlgSPSpecifyPaperSize>},
      {"DLG_D040_SPSpecifyPaperSize2nd", &MakeDisplay<CDspDlg, CDlgSPSpecifyPaperSize2nd>},
  };
  // "D032_InstallableOptions" keeps the plain dialog the core gives it: as the paper-size dialog its
  // OK would swap the document's custom width and length and choose the custom size.
  for (const auto& [name, maker] : dialogs) RegisterDlgMaker(name, maker);
  // The two buttons go through the page-layout maker, the other six controls through the plain
  // one.
  const std::pair<std::string_view, ControlMaker> controls[] = {
      {"CEditBox_Pages", &MakePlain<CEditBox_Pages>},
      {"CButton_AddSPPages", &MakeWithPageLayout<CButton_AddSPPages, 0>},
      {"CButton_DefaultSPPaper", &MakeWithPageLayout<CButton_DefaultSPPaper, 0>},
      {"CComboBox_CoverOptions", &MakePlain<CComboBox_CoverOptions>},
      {"CComboBox_InsertOptions", &MakePlain<CComboBox_InsertOptions>},
      {"CComboBox_NoChange", &MakePlain<CComboBox_NoChange>},
      {"CSelectOptionBitmap_NoChange", &MakePlain<CSelectOptionBitmap_NoChange>},
      {"CEditBox_SPPaperSummary", &MakePlain<CEditBox_SPPaperSummary>},
  };
  for (const auto& [name, maker] : controls) RegisterControlMaker(name, maker);
  RegisterSpecialPagesMenuClasses();
}

}  // namespace Qvpf

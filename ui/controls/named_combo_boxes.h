// The combo boxes the control factory makes by name, with what their constructors set up. What each
// lists and does of its own comes with its own control; until then each behaves as its family.
#pragma once

#include <string>

#include "ui/controls/combo_box.h"
#include "ui/core/ctrlbase/tool_tip.h"

namespace Qvpf {

class CComboBox_AccountingSystem : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_CoverOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_CreepPaperType : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_HFFont : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_HFFontColor : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_ImageOrder : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_InsertOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_JobType : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_MarginsPaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_NoChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_OutputColor : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_OutputMethod : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_PaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_PaperSizeQNT : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_ProFile : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_RGBColorCorrection : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_SettingsToChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_SpecifyJobOwnerName : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_TabMarginShift : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

class CComboBox_TonerSave : public CComboBox {
 public:
  using CComboBox::CComboBox;
};

// The saved-settings names. Its saved-settings command comes with that command; the name starts
// empty.
class CComboBox_SelectFavoriteName : public CComboBox {
 public:
  using CComboBox::CComboBox;

  const std::u16string& GetSelectedName() const { return name_; }

 private:
  std::u16string name_;
};

// A tray list with each tray's paper. `autoEntry` tells how it draws its "Auto" entry: 1 for tray
// lists, 0 for transparency-tray lists. It has its own tooltip, made empty (no window, no tools).
class CComboBox_InputBinAndPaperInfo : public CComboBox {
 public:
  CComboBox_InputBinAndPaperInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                                 int autoEntry)
      : CComboBox(context, dataMgr, parent, std::move(layoutName)), autoEntry_(autoEntry) {}

  int GetAutoEntryFlag() const { return autoEntry_; }
  const CToolTip& GetEntryToolTip() const { return toolTip_; }

 private:
  int autoEntry_;
  CToolTip toolTip_;
};

class CIconicComboBox_ImageOrder : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
};

class CIconicComboBox_PosterMode : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
};

class CEditComboBox_Favorite : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;
};

class CEditComboBox_HFFontSize : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;
};

class CEditComboBox_FontSize : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;
};

class CEditComboBox_Favoriate_PCLQNT : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;

  const std::u16string& GetEditedName() const { return name_; }

 private:
  std::u16string name_;
};

// The saved-settings name box of the saved-settings dialogs, over the two objects of the dialog's
// control context (neither owned).
class CEditComboBox_Favorite_PS : public CEditComboBox_Favorite {
 public:
  CEditComboBox_Favorite_PS(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            void* firstObject, void* secondObject)
      : CEditComboBox_Favorite(context, dataMgr, parent, std::move(layoutName)),
        firstObject_(firstObject),
        secondObject_(secondObject) {}

  void* GetFirstContextObject() const { return firstObject_; }
  void* GetSecondContextObject() const { return secondObject_; }

 private:
  void* firstObject_;
  void* secondObject_;
};

class CComboBox_Favorite_PS : public CEditComboBox_Favorite_PS {
 public:
  using CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS;
};

}  // namespace Qvpf

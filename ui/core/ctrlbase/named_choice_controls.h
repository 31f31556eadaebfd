// The choice controls the control factory makes by name (radio-button groups, check boxes, list
// boxes and list views, a slider, a tree), with the suffix string each passes on and what its
// constructor sets up. What they list and do comes with the controls themselves; until then they
// behave as their family.
#pragma once

#include <string>

#include "ui/core/ctrlbase/list_box.h"
#include "ui/core/ctrlbase/radio_buttons.h"
#include "ui/core/ctrlbase/time_ctrl.h"
#include "ui/core/ctrlbase/tree_view.h"

namespace Qvpf {

class CForm;

// Radio-button groups with the suffix string 3.
class CRadioButtons_Units : public CRadioButtons {
 public:
  CRadioButtons_Units(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_Divide : public CRadioButtons {
 public:
  CRadioButtons_Divide(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_BookletFinishing : public CRadioButtons {
 public:
  CRadioButtons_BookletFinishing(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_PageLayout : public CRadioButtons {
 public:
  CRadioButtons_PageLayout(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_PageLayoutQNT : public CRadioButtons {
 public:
  CRadioButtons_PageLayoutQNT(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_FoldingType : public CRadioButtons {
 public:
  CRadioButtons_FoldingType(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_WmPosition : public CRadioButtons {
 public:
  CRadioButtons_WmPosition(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_Option : public CRadioButtons {
 public:
  CRadioButtons_Option(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_ProFileSettings : public CRadioButtons {
 public:
  CRadioButtons_ProFileSettings(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CRadioButtons(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CRadioButtons_BookletCreationUnits : public CRadioButtons_Units {
 public:
  using CRadioButtons_Units::CRadioButtons_Units;
};

class CRadioButtons_BookletFinishingUnits : public CRadioButtons_Units {
 public:
  using CRadioButtons_Units::CRadioButtons_Units;
};

class CRadioButtons_CreepSettingUnits : public CRadioButtons_Units {
 public:
  using CRadioButtons_Units::CRadioButtons_Units;
};

class CRadioButtons_PrintPositionUnits : public CRadioButtons_Units {
 public:
  using CRadioButtons_Units::CRadioButtons_Units;
};

class CRadioButtons_TabMarginShiftUnits : public CRadioButtons_Units {
 public:
  using CRadioButtons_Units::CRadioButtons_Units;
};

class CRadioButtons_BiDirectionalCommunication : public CRadioButtons_Option {
 public:
  using CRadioButtons_Option::CRadioButtons_Option;
};

// Check boxes without a suffix string.
class CCheckBox_ApplicationZoom : public CCheckBox {
 public:
  CCheckBox_ApplicationZoom(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0) {}
};

class CCheckBox_HFFontBoldItalic : public CCheckBox {
 public:
  CCheckBox_HFFontBoldItalic(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0) {}
};

class CCheckBox_TonerSave : public CCheckBox {
 public:
  CCheckBox_TonerSave(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0) {}
};

class CCheckBox_TrimWidth : public CCheckBox {
 public:
  CCheckBox_TrimWidth(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0) {}
};

// The custom-form check boxes, beside the process-wide forms object (shared, never deleted here).
class CCheckBox_AddCustomForm : public CCheckBox {
 public:
  CCheckBox_AddCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

class CCheckBox_ShareCustomForm : public CCheckBox {
 public:
  CCheckBox_ShareCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

class CListBox_GraphicsMode : public CListBox {
 public:
  using CListBox::CListBox;
};

class CListBox_HFPrintedItems : public CListBox {
 public:
  using CListBox::CListBox;
};

class CListBox_ImageType : public CListBox {
 public:
  using CListBox::CListBox;
};

class CListBox_MarginsEntry : public CListBox {
 public:
  using CListBox::CListBox;
};

class CListBox_OptionList : public CListBox {
 public:
  using CListBox::CListBox;
};

class CListBox_WaterMark : public CListBox {
 public:
  using CListBox::CListBox;
};

// The saved-settings editor's list, over its control context (not owned).
class CListBox_FavoriteList : public CListBox {
 public:
  CListBox_FavoriteList(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        void* controlContext)
      : CListBox(context, dataMgr, parent, std::move(layoutName)), controlContext_(controlContext) {}

  void* GetControlContext() const { return controlContext_; }

 private:
  void* controlContext_;
};

// The list views of the special-pages summary and of the custom forms, suffix string 3.
class CListView_SP_Summary : public CCtrlBase {
 public:
  CListView_SP_Summary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CListView_FormList : public CCtrlBase {
 public:
  CListView_FormList(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
};

class CSliderCtrl_AppZoomValue : public CSliderCtrl {
 public:
  using CSliderCtrl::CSliderCtrl;
};

// The saved-settings editor's tree, over its control context (not owned).
class CTreeView_Favorite : public CTreeView {
 public:
  CTreeView_Favorite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                     void* controlContext)
      : CTreeView(context, dataMgr, parent, std::move(layoutName)), controlContext_(controlContext) {}

  void* GetControlContext() const { return controlContext_; }

 private:
  void* controlContext_;
};

}  // namespace Qvpf

#include "ui/core/ctrlbase/ctr_creator.h"

#include <vector>

#include "framework/constraints/cst_handler.h"
#include "ui/core/ctrlbase/bitmap_ctrl.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/combo_box.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/ctrlbase/edit_box.h"
#include "ui/core/ctrlbase/list_box.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/ctrlbase/radio_buttons.h"
#include "ui/core/ctrlbase/static_text.h"
#include "ui/core/ctrlbase/time_ctrl.h"
#include "ui/core/ctrlbase/tree_view.h"

namespace Qvpf {

namespace {

// Layout type ids of the items the factory makes.
enum LayoutType {
  kStaticText = 5,
  kStaticTextWithGroup = 6,
  kStaticTextTitle = 7,
  kStaticTextDescription = 8,
  kComboBox = 9,
  kIconicComboBox = 10,
  kListBox = 11,
  kEditBox = 12,
  kEditComboBox = 13,
  kPushButton = 14,
  kRadioButtons = 15,
  kRadioButtonsWithGroup = 16,
  kCheckBox = 18,
  kSpinEditBox = 19,
  kBitmap = 20,
  kClickBitmap = 21,
  kDateTime = 22,
  kSlider = 23,
  kTree = 27,
  kStaticControl = 30,
};

}  // namespace

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControl(const std::string& item, HWND page, const std::string& pageLayout,
                                                      void* controlContext) {
  if (const CtrlCatalogueEntry* entry = FindNamedControl(item)) {
    const std::string_view className = ChooseNamedClass(*entry, dataMgr_, controlContext != nullptr);
    NamedCtrlArgs args{context_, dataMgr_, page, item, pageLayout, controlContext};
    if (auto control = className.empty() ? nullptr : MakeNamedControl(className, *entry, args)) return control;
  }
  return CreateControlByType(item, page, pageLayout, 0, 0);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControlByType(const std::string& item, HWND page,
                                                            const std::string& pageLayout, UINT_PTR, UINT_PTR) {
  if (!dataMgr_) return nullptr;
  CSystemUIInfo* c = context_;
  IDataMgr_UI* d = dataMgr_;
  switch (dataMgr_->GetLayoutTypeID(item)) {
    case kStaticText: return std::make_unique<CStaticText>(c, d, page, item, pageLayout, 0);
    case kStaticTextWithGroup: return std::make_unique<CStaticTextWithGroup>(c, d, page, item, pageLayout, 0);
    case kStaticTextTitle: return std::make_unique<CStaticTextTitle>(c, d, page, item, pageLayout, 3);
    case kStaticTextDescription: return std::make_unique<CStaticTextDescription>(c, d, page, item, pageLayout);
    case kComboBox: return std::make_unique<CComboBox>(c, d, page, item);
    case kIconicComboBox: return std::make_unique<CIconicComboBox>(c, d, page, item);
    case kListBox: return std::make_unique<CListBox>(c, d, page, item);
    case kEditBox: {
      std::vector<std::string> input;
      if (dataMgr_->GetFeatureKeyword(ItemFeature(item), "*InputType:", input) != S_OK || input.empty())
        return nullptr;
      if (input.front() == "Text") return std::make_unique<CEditBox>(c, d, page, item);
      if (input.front() == "Integer") return std::make_unique<CEditBox_Value>(c, d, page, item);
      return nullptr;
    }
    case kEditComboBox: return std::make_unique<CEditComboBox>(c, d, page, item);
    case kPushButton: return std::make_unique<CButton>(c, d, page, item, pageLayout, 0);
    case kRadioButtons: return std::make_unique<CRadioButtons>(c, d, page, item, 3);
    case kRadioButtonsWithGroup: return std::make_unique<CRadioButtons_withGroupBox>(c, d, page, item, 0);
    case kCheckBox: return std::make_unique<CCheckBox>(c, d, page, item, 0);
    case kSpinEditBox: return std::make_unique<CSpinEditBox>(c, d, page, item);
    case kBitmap: return std::make_unique<CBitmapCtrl>(c, d, page, item);
    case kClickBitmap: {
      const std::string feature = ItemFeature(item);
      std::vector<std::string> action;
      if (dataMgr_->GetFeatureKeyword(feature, "*Action:", action) == S_OK && action.size() == 2)
        return std::make_unique<CActionBitmap>(c, d, page, item);
      std::vector<std::string> options;
      if (SUCCEEDED(dataMgr_->EnumOptions(feature, options, 0)) && !options.empty())
        return std::make_unique<CSelectOptionBitmap>(c, d, page, item);
      return std::make_unique<CClickBitmap>(c, d, page, item);
    }
    case kDateTime: return std::make_unique<CTimeCtrl>(c, d, page, item);
    case kSlider: return std::make_unique<CSliderCtrl>(c, d, page, item);
    case kTree: return std::make_unique<CTreeView>(c, d, page, item);
    case kStaticControl: return std::make_unique<CStaticControl>(c, d, page, item);
    // Single radio buttons (17), menus (24-26) and tree nodes (28, 29) belong to their group, menu
    // or tree.
    default: return nullptr;
  }
}

}  // namespace Qvpf

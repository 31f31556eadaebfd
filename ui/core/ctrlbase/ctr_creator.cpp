#include "ui/core/ctrlbase/ctr_creator.h"

#include <vector>

#include "framework/constraints/cst_handler.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/ctrlbase/named_controls.h"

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

// The class of a generic control the maker table holds (the families above the core).
std::unique_ptr<CCtrlBase> FromTable(std::string_view className, const NamedCtrlArgs& args) {
  ControlMaker maker = FindControlMaker(className);
  return maker ? maker(CtrlCatalogueEntry{}, args) : nullptr;
}

}  // namespace

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControl(const std::string& item, HWND page, const std::string& pageLayout,
                                                      void* controlContext) {
  lastClass_.clear();
  if (const CtrlCatalogueEntry* entry = FindNamedControl(item)) {
    const std::string_view className = ChooseNamedClass(*entry, dataMgr_, controlContext != nullptr);
    NamedCtrlArgs args{context_, dataMgr_, page, item, pageLayout, controlContext};
    if (auto control = className.empty() ? nullptr : MakeNamedControl(className, *entry, args)) {
      lastClass_ = className;
      return control;
    }
  }
  return CreateControlByType(item, page, pageLayout, 0, 0);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControlByType(const std::string& item, HWND page,
                                                            const std::string& pageLayout, UINT_PTR, UINT_PTR) {
  lastClass_.clear();
  std::string_view made;
  std::unique_ptr<CCtrlBase> control = MakeByType(item, page, pageLayout, made);
  if (control) lastClass_ = made;
  return control;
}

std::unique_ptr<CCtrlBase> CCtrCreator::MakeByType(const std::string& item, HWND page, const std::string& pageLayout,
                                                   std::string_view& made) {
  if (!dataMgr_) return nullptr;
  CSystemUIInfo* c = context_;
  IDataMgr_UI* d = dataMgr_;
  const NamedCtrlArgs args{c, d, page, item, pageLayout, nullptr};
  // Each case names the class it makes, for the record of what the page holds.
  auto as = [&made](std::string_view name, std::unique_ptr<CCtrlBase> control) {
    made = name;
    return control;
  };
  switch (dataMgr_->GetLayoutTypeID(item)) {
    case kStaticText: return as("CStaticText", FromTable("CStaticText", args));
    case kStaticTextWithGroup: return as("CStaticTextWithGroup", FromTable("CStaticTextWithGroup", args));
    case kStaticTextTitle: return as("CStaticTextTitle", FromTable("CStaticTextTitle", args));
    case kStaticTextDescription: return as("CStaticTextDescription", FromTable("CStaticTextDescription", args));
    case kComboBox: return as("CComboBox", FromTable("CComboBox", args));
    case kIconicComboBox: return as("CIconicComboBox", FromTable("CIconicComboBox", args));
    case kListBox: return as("CListBox", FromTable("CListBox", args));
    case kEditBox: {
      std::vector<std::string> input;
      if (dataMgr_->GetFeatureKeyword(ItemFeature(item), "*InputType:", input) != S_OK || input.empty())
        return nullptr;
      if (input.front() == "Text") return as("CEditBox", FromTable("CEditBox", args));
      if (input.front() == "Integer") return as("CEditBox_Value", FromTable("CEditBox_Value", args));
      return nullptr;
    }
    case kEditComboBox: return as("CEditComboBox", FromTable("CEditComboBox", args));
    case kPushButton: return as("CButton", std::make_unique<CButton>(c, d, page, item, pageLayout, 0));
    case kRadioButtons: return as("CRadioButtons", FromTable("CRadioButtons", args));
    case kRadioButtonsWithGroup:
      return as("CRadioButtons_withGroupBox", FromTable("CRadioButtons_withGroupBox", args));
    case kCheckBox: return as("CCheckBox", FromTable("CCheckBox", args));
    case kSpinEditBox: return as("CSpinEditBox", FromTable("CSpinEditBox", args));
    case kBitmap: return as("CBitmapCtrl", FromTable("CBitmapCtrl", args));
    case kClickBitmap: {
      const std::string feature = ItemFeature(item);
      std::vector<std::string> action;
      if (dataMgr_->GetFeatureKeyword(feature, "*Action:", action) == S_OK && action.size() == 2)
        return as("CActionBitmap", FromTable("CActionBitmap", args));
      std::vector<std::string> options;
      if (SUCCEEDED(dataMgr_->EnumOptions(feature, options, 0)) && !options.empty())
        return as("CSelectOptionBitmap", FromTable("CSelectOptionBitmap", args));
      return as("CClickBitmap", FromTable("CClickBitmap", args));
    }
    case kDateTime: return as("CTimeCtrl", FromTable("CTimeCtrl", args));
    case kSlider: return as("CSliderCtrl", FromTable("CSliderCtrl", args));
    case kTree: return as("CTreeView", FromTable("CTreeView", args));
    case kStaticControl: return as("CStaticControl", FromTable("CStaticControl", args));
    // Single radio buttons (17), menus (24-26) and tree nodes (28, 29) belong to their group, menu
    // or tree.
    default: return nullptr;
  }
}

}  // namespace Qvpf

// The static texts the control factory makes by name, with the suffix string each passes on and what
// its constructor sets up. What they show comes with the controls and dialogs themselves; until then
// they behave as their family.
#pragma once

#include <string>

#include "ui/core/ctrlbase/static_text.h"

namespace Qvpf {

class CForm;

// The static texts that take only their target layout and show no suffix.
class CStaticText_CenterMarginInfo : public CStaticText {
 public:
  CStaticText_CenterMarginInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CStaticText_DisplayTrimWidth : public CStaticText {
 public:
  CStaticText_DisplayTrimWidth(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}

 private:
  std::u16string shownWidth_;
};

class CStaticText_TrimmingSize : public CStaticText {
 public:
  CStaticText_TrimmingSize(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}

 private:
  std::u16string shownSize_;
};

class CStaticText_FormInfo : public CStaticText {
 public:
  CStaticText_FormInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}

 private:
  std::u16string formText_;
};

// Beside the process-wide forms object (shared, never deleted here).
class CStaticText_FormSizeInfo : public CStaticText {
 public:
  CStaticText_FormSizeInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

class CStaticText_Units : public CStaticText {
 public:
  CStaticText_Units(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                    std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CStaticText_BookletCreationUnits : public CStaticText_Units {
 public:
  using CStaticText_Units::CStaticText_Units;
};

class CStaticText_BookletFinishingUnits : public CStaticText_Units {
 public:
  using CStaticText_Units::CStaticText_Units;
};

class CStaticText_PrintPositionUnits : public CStaticText_Units {
 public:
  using CStaticText_Units::CStaticText_Units;
};

class CStaticText_TabMarginShiftUnitsText : public CStaticText_Units {
 public:
  using CStaticText_Units::CStaticText_Units;
};

// The configuration tab's information texts: the suffix string is the maker's.
class CStaticText_Info : public CStaticText {
 public:
  using CStaticText::CStaticText;
};

// Titles with the suffix string 3.
class CStaticTextTitle_FoldingType : public CStaticTextTitle {
 public:
  CStaticTextTitle_FoldingType(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               std::string targetLayout)
      : CStaticTextTitle(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {}
};

class CStaticText_Favorites : public CStaticTextTitle {
 public:
  CStaticText_Favorites(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CStaticTextTitle(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {}
};

class CStaticText_OutputBin : public CStaticTextDescription {
 public:
  using CStaticTextDescription::CStaticTextDescription;
};

// The static texts of the controls, tabs and dialogs made by name, with their target layout and their
// suffix string: 3 unless named otherwise.
class CStaticText_ZoomInfo_AdvancePaperSelection : public CStaticText {
 public:
  CStaticText_ZoomInfo_AdvancePaperSelection(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                             std::string layoutName, std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {}
};

class CStaticText_ProductName : public CStaticText {
 public:
  CStaticText_ProductName(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

class CStaticText_VersionInfo : public CStaticText {
 public:
  CStaticText_VersionInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {}
};

class CStaticText_MixPageSize : public CStaticText {
 public:
  CStaticText_MixPageSize(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {}
};

class CStaticText_MixPageInfo : public CStaticText {
 public:
  CStaticText_MixPageInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                          std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

}  // namespace Qvpf

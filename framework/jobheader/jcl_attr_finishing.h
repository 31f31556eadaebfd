// The attribute makers of finishing: finisher use, stapling, hole punching, folding, booklet making
// and trimming. Each is named CJclAttr and the first code it sends; the builder runs them in its
// fixed order. Unless its comment says otherwise a maker sends nothing on a PostScript device and
// nothing for a fax or form job.
#pragma once

#include <string>

#include "framework/jobheader/jcl_attr_option.h"

namespace Qvpf {

extern const JclKeywordRule kJclRulePNHN;

// PNHN by "PunchHoleInMenu": TWO, THREE, FOUR, COIL.
using CJclAttrPNHN = CJclAttrKeywordOf<kJclRulePNHN>;

// Shared reads of the finishing makers.
class CJclAttrFinishingBase : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;

 protected:
  // "PageLayout" unreadable or "Booklet", and "BookletFinishing" unreadable or not "Off".
  bool IsFinishedBooklet();
  // "MixPageSize_RM" is one of the large sizes (A3, B4, Tabloid, 8KAI, 8KAI_GCO).
  bool IsLargeMixSize();
  // "pfsst_MixSizeSettingPattern" reads "Second" and "FitToOrientation" reads "On".
  bool IsSecondPatternFitted();
};

// Plain FINISH: NONE without a finisher or without any finishing chosen, else ON.
class CJclAttrFINISH : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// Plain STAPLE: SADDLE for saddle stitching, NONE, or the staple position. The placement steps are
// virtual so that a device family can place its staples differently.
class CJclAttrSTAPLE : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;

  // "Orientation" portrait (or unreadable), turned over by the 2-, 6-, 8- and 32-up layouts.
  virtual bool IsUprightSheet();
  virtual bool IsLargeMixedSize();
  virtual void MixedOneStaple(std::string& output);
  virtual void MixedTwoStaples(std::string& output);
  virtual void MixedFourStaples(std::string& output);
  virtual void OneStaple(std::string& output);
  virtual void TwoStaples(std::string& output);
  virtual void FourStaples(std::string& output);
  virtual void PatternStaple(std::string& output, const std::string& staple);

 protected:
  void Send(std::string& output, const char* position) { AppendSet(output, "STAPLE", position, false); }
};

// Plain PUNCH: NONE or the punch edge, for mixed sizes by size and orientation.
class CJclAttrPUNCH : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// FOLD: the Z-fold of half sheets, else the folding type.
class CJclAttrFOLD : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// BKSG: the booklet's binding edge (LEFT, RIGHT) for a finished booklet.
class CJclAttrBKSG : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// BKLT: OFF for no booklet or an unfinished one, else how the booklet is divided into subsets.
class CJclAttrBKLT : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// BKDN: the sheets per subset of a finished booklet ("MaxBookletNumber" after its last underscore,
// or "SheetsPerSubsets" of 0 to 99).
class CJclAttrBKDN : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// BKTP: the booklet number the builder was given, for multiple-sheet bi-folded booklets divided
// automatically; nothing without a booklet number.
class CJclAttrBKTP : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

// TRMR, on every device kind: 0 without booklet trimming, else half the paper's length in
// millimetres less the trim width, when that is above 0.
class CJclAttrTRMR : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
  // The trim value, 0 when any of its reads fails.
  LONG TrimValue();
};

// SQFD, on every device kind: OFF, or the square-fold strength LEVEL1 ... LEVEL5.
class CJclAttrSQFD : public CJclAttrFinishingBase {
 public:
  using CJclAttrFinishingBase::CJclAttrFinishingBase;
  void Make(std::string& output) override;
};

}  // namespace Qvpf

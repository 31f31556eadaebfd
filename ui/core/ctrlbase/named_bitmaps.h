// The bitmaps the control factory makes by name. Every one is built as its family is (suffix
// string 3); what each paints and does on a click comes with the controls themselves.
#pragma once

#include "ui/core/ctrlbase/bitmap_ctrl.h"

namespace Qvpf {

class CBitmapCtrl_CustomFormPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_Favorites : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_FinisherSummaryA : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_FinisherSummaryB : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_ImageSettingsPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

// The picture of the chosen image type. Its preview tables come with the control itself.
class CBitmapCtrl_ImageTypePreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_Indicator : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_Lightness : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_MixBitmap_Second : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

// The N-up and booklet picture. Its tables of bitmap names and ids come with the control itself.
class CBitmapCtrl_NupBooklet : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_CorporationLogo : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_MixBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_WatermarkPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

// The picture of the finishing settings.
class CFinishingBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

// The mixed-size picture when the printer speaks its own page-description language.
class CBitmapCtrl_MixBitmap_QNT : public CFinishingBitmap {
 public:
  using CFinishingBitmap::CFinishingBitmap;
};

class CActionBitmap_BidiLink : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
};

class CActionBitmap_Corporation : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
};

class CActionBitmap_Covers : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
};

class CActionBitmap_Exceptions : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
};

class CActionBitmap_Inserts : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
};

class CBitmapCtrl_OutputColor : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
};

class CSelectOptionBitmap_NoChange : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
};

}  // namespace Qvpf

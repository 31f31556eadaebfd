// The two preview pictures that are chosen by a computed key rather than by "*Bitmap:".
//
// CBitmapCtrl_NupBooklet: the layout preview. Its key is built from the layout settings (colour,
// pages per sheet or booklet options, orientation, order, outlines, rotation) and looked up in two
// name tables: the booklet and N-up names (ids 40028-40283 and 40300-40723) and the poster names
// (ids 21000-21079). A booklet of 2, 4, 6 or 8 pages per sheet takes its picture from an index table
// instead (ids 14000-14167). The tables are made once per process, in the order the pictures are
// numbered; a key they lack, or a setting that cannot be read, gives no picture (0).
//
// CBitmapCtrl_ImageTypePreview: the image-quality preview. A code is made of the option codes of
// "ImageQuality", "OutputColor", "GraphicsMode", "RGBColorCorrection", "ImageType" and, for
// PostScript, "ImageAdjustmentMode"; the picture is the code's entry of the table of "PDLKind"'s
// family ("PS", or "QNT"/"PCL"). Any other "PDLKind" shows nothing.
#pragma once

#include <map>
#include <string>

#include "ui/controls/bitmap_ctrl.h"

namespace Qvpf {

// The picture tables, keyed as the controls key them.
const std::map<std::string, int>& NupBookletNameTable();
const std::map<std::string, int>& PosterNameTable();
// The booklet picture of index 0-191; 0 outside it and for the 2-up vertical orders.
int BookletNupBitmapAt(int index);
// The option code of an image-type option name; 0 for a name the table lacks.
int ImageTypeOptionCode(const std::string& option);
// The picture of a preview code, for PostScript or the other languages; 0 for codes outside the table.
int ImageTypeBitmapOfCode(int code, bool postScript);

class CBitmapCtrl_NupBooklet : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  int GetBitmapId() override;

  // The keys as the picture choice builds them; public for the page's own checks.
  std::string NupKey();
  std::string BookletKey();
  std::string PosterKey();
  int BookletIndex();

 private:
  bool Is(const char* feature, const char* value) { return IsFeatureValue(feature, value); }
  std::string Value(const char* feature);
  char ColourLetter() { return Is("OutputColor", "Auto") ? 'C' : 'M'; }
  char OrientationLetter() { return Is("Orientation", "Portrait") ? 'P' : 'L'; }
  char RotationLetter();
};

class CBitmapCtrl_ImageTypePreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  int GetBitmapId() override;

  // The preview code of the current settings; -1 for a "PDLKind" that has no preview.
  int PreviewCode();

 private:
  int Code(const char* feature);
};

}  // namespace Qvpf

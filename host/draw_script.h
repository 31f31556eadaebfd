// The drawing script: a small language that stands in for an application drawing on any DC
// (a bitmap for `qvhost gdi draw`, a printer DC for printing). One statement a line; blank lines
// and lines starting with '#' are skipped. Lengths are points (1/72 inch, decimals allowed) from
// the paper's or bitmap's top-left, drawn at 720 logical units an inch; colours are R G B from 0
// to 255; FILE is a PNG or JPEG file, relative to the script's folder unless absolute; "TEXT" is
// quoted, with \" and \\ inside.
//
//   size W H                      the picture's size (before anything is drawn; default paper A4)
//   paper NAME                    A3, A4, A5, Letter or Legal, portrait
//   page                          ends the page and starts a new one (a picture starts blank again)
//   pen none | pen R G B [WIDTH [solid|dash|dot|dashdot|dashdotdot [round|square|flat [round|bevel|miter]]]]
//                                 WIDTH 0: one pixel; a cap (and join) makes a geometric pen; with
//                                 `pen none` a rect or ellipse fills one pixel less to the right and
//                                 bottom, as a shape without its outline does on Windows
//   brush none | brush R G B | brush hatch horizontal|vertical|fdiagonal|bdiagonal|cross|diagcross R G B
//   brush pattern FILE
//   brush bits B0 B1 B2 B3 B4 B5 B6 B7   a monochrome 8 x 8 pattern, one hex byte a row (bit 1:
//                                 the background colour, 0: the text colour)
//   font "FACE" SIZE [bold] [italic] [underline] [strikeout] [angle DEGREES]   SIZE in points
//   text X Y "TEXT"               the text's top-left (or what textalign says) at X Y
//   textalign left|center|right top|baseline|bottom
//   textcolor R G B | bkcolor R G B | bkmode transparent|opaque
//   rop2 copypen|xorpen|not|mergepen|maskpen|notcopypen|black|white|nop
//   stretchmode halftone|coloroncolor
//   rect X Y W H | ellipse X Y W H | line X1 Y1 X2 Y2 | polygon X Y X Y X Y ...
//   patblt X Y W H patcopy|patinvert|dstinvert|blackness|whiteness|0xCODE
//   image FILE X Y W H            the picture stretched into the box: a JPEG, or a PNG without
//                                 transparency, as a 24-bit DIB (StretchDIBits); a PNG with
//                                 transparency as a 32-bit DIB blended by its alpha (AlphaBlend)
//   transparent FILE X Y W H R G B   the picture without its pixels of that colour
//   alphablend FILE X Y W H ALPHA    the picture over what lies below, by its alpha times ALPHA/255
//   gradient X Y W H R G B R G B [h|v]
//   clip X Y W H | clip none      narrows the clip to the box, or removes it
//   path begin|end|stroke|fill|strokefill|clip   shapes and text between begin and end make the path
//   transform M11 M12 M21 M22 DX DY | transform none   the world transform (DX, DY in points)
//   save | restore
//   escape CODE [HEX]             ExtEscape with CODE (decimal or 0x...) and the input bytes HEX;
//                                 the driver's answer is not checked (a picture has no driver)
//
// A bad line is refused before anything is drawn, with its number; a call that fails while
// drawing stops the script with the line's number and the call's error.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace qvhost {

struct DrawScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DrawScript {
 public:
  struct Statement {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
  };
  // Where and how the script draws.
  struct Target {
    int dpiX = 96;
    int dpiY = 96;
    POINT offset{0, 0};                       // device pixels of the top-left of the paper
    std::function<bool()> newPage;            // `page`; false when the device refuses
    std::filesystem::path folder;             // relative files are found here
  };

  // Throws DrawScriptError naming the line of the first bad statement.
  static DrawScript Parse(std::string_view text);
  // Parse of a file's text; the error names the file.
  static DrawScript Read(const std::filesystem::path& path);
  // The picture's size in points from `size` or `paper` (A4 when neither is given).
  SIZE SizeInPoints() const { return size_; }
  // The `paper` statement's name, or empty.
  const std::string& Paper() const { return paper_; }
  // Draws on the DC; the DC's state is put back afterwards. Throws DrawScriptError.
  void Run(HDC hdc, const Target& target) const;
  const std::vector<Statement>& Statements() const { return statements_; }

 private:
  std::vector<Statement> statements_;
  SIZE size_{595, 842};
  std::string paper_;
};

}  // namespace qvhost

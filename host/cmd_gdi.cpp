// gdi draw SCRIPT --png OUT [--dpi N]: runs a drawing script on a 32-bit DIB section of the
// script's size and writes the picture.
// gdi fonts [FACE]: which font file draws a face: every style of FACE, or the regular style of the
// mapped and substituted faces and of the installed fonts, one a line:
// face<TAB>substitute<TAB>family<TAB>style<TAB>file (a made style says "(emboldened)" or "(sheared)").
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/command_registry.h"
#include "host/draw_script.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/png_files.h"
#include "platform/gdi/font_faces.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/base/utf.h"

namespace {

// Two commands share the drawing library here. Drawing reads the script first, because its page
// size and the dpi fix the size of the bitmap, then runs it on a memory DC and saves the bitmap as
// PNG. Listing fonts draws nothing: it fills a LOGFONTW for each face and style and prints what
// ChooseFace answers. Failures leave both as CommandError.
struct DrawOptions {
  std::string script;
  std::string png;
  int dpi = 96;
};

// Turns the script reader's own exception into a CommandError; Draw calls this before it creates
// any GDI object, so a failure here leaves nothing to release.
qvhost::DrawScript ReadScript(const std::string& path) {
  try {
    return qvhost::DrawScript::Read(path);
  } catch (const qvhost::DrawScriptError& e) {
    throw qvhost::CommandError{e.what()};
  }
}

void Draw(const DrawOptions& o) {
  qvhost::DrawScript script = ReadScript(o.script);
  const SIZE points = script.SizeInPoints();
  // Points are 1/72 inch, and adding 36, half the divisor, rounds to the nearest pixel: 842 points
  // at 96 dpi give (80832 + 36) / 72 = 1123. The product is formed in 64 bits so that a large page
  // cannot overflow it.
  const long long width = (static_cast<long long>(points.cx) * o.dpi + 36) / 72;
  const long long height = (static_cast<long long>(points.cy) * o.dpi + 36) / 72;
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, and a side that rounds to 0 is raised to 1
  // pixel.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<LONG>(std::max(1LL, width)),
                                    -static_cast<LONG>(std::max(1LL, height)), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!picture)
    throw qvhost::CommandError{"cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                               " picture (error " + std::to_string(GetLastError()) + ")"};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  // Serves for the first page and as the script's newPage hook, so a new page wipes this same
  // bitmap. It captures dc by reference and must not run after DeleteDC.
  auto blank = [&] { return PatBlt(dc, 0, 0, static_cast<int>(width), static_cast<int>(height), WHITENESS) != FALSE; };
  blank();
  qvhost::DrawScript::Target target;
  target.dpiX = target.dpiY = o.dpi;
  target.newPage = blank;
  // Made absolute first, since a bare file name has an empty parent path.
  target.folder = std::filesystem::absolute(o.script).parent_path();
  std::string failure;
  try {
    script.Run(dc, target);
  } catch (const qvhost::DrawScriptError& e) {
    // Kept as text instead of thrown on, so that the DC and the bitmap are released before the
    // error is raised below.
    failure = o.script + ": " + e.what();
  }
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  std::string error;
  // After a failed script the writer is not called, so no partial picture is saved.
  bool written = failure.empty() && qv::gdi::WriteBitmapPng(picture, o.png, &error);
  DeleteObject(picture);
  if (!failure.empty()) throw qvhost::CommandError{failure};
  if (!written) throw qvhost::CommandError{"cannot write " + o.png + ": " + error};
  std::cout << "wrote " << o.png << " (" << width << " x " << height << " pixels at " << o.dpi << " dpi)\n";
}

void PrintFace(const std::u16string& face, bool bold, bool italic) {
  LOGFONTW lf{};
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? 1 : 0;
  // At most 31 units are copied into the zeroed structure, which keeps the terminating null;
  // longer names are cut.
  std::char_traits<char16_t>::copy(lf.lfFaceName, face.c_str(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  qv::gdi::FaceChoice c = qv::gdi::ChooseFace(lf);
  std::cout << qv::Utf16ToUtf8(c.requested) << '\t' << qv::Utf16ToUtf8(c.substitute) << '\t' << c.family << '\t' << c.style
            << '\t' << c.file << (c.emboldened ? " (emboldened)" : "") << (c.sheared ? " (sheared)" : "") << '\n';
}

void Fonts(const std::string& face) {
  if (!face.empty()) {
    std::u16string name;
    if (!qv::TryUtf8ToUtf16(face, name) || name.size() >= LF_FACESIZE)
      throw qvhost::CommandError{"a face name is valid UTF-8 of at most 31 characters"};
    // Bit 0 is bold and bit 1 italic, giving regular, bold, italic, bold italic.
    for (int style = 0; style < 4; ++style) PrintFace(name, style & 1, style & 2);
    return;
  }
  std::vector<std::u16string> names = qv::gdi::KnownFaceNames();
  for (const auto& family : qv::gdi::InstalledFonts())
    for (const auto& installed : family.faces)
      if (std::find(names.begin(), names.end(), installed.faceName) == names.end()) names.push_back(installed.faceName);
  for (const auto& name : names) PrintFace(name, false, false);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* gdi = qvhost::Subcommand(app, "gdi", "draw with the GDI stand-in");
  auto* draw = gdi->add_subcommand("draw", "run a drawing script on a picture and write it as PNG");
  // Shared ownership keeps the options alive for the parser and the callback, which use them after
  // this function has returned.
  auto options = std::make_shared<DrawOptions>();
  draw->add_option("script", options->script, "the drawing script (its statements are listed below)")->required();
  draw->footer(qvhost::DrawScriptGrammar());
  draw->add_option("--png", options->png, "the PNG file to write")->required();
  draw->add_option("--dpi", options->dpi, "pixels an inch (default 96)")->check(CLI::Range(24, 2400));
  draw->callback([options] { Draw(*options); });
  auto* fonts = gdi->add_subcommand("fonts", "print which font file draws each face");
  auto face = std::make_shared<std::string>();
  fonts->add_option("face", *face, "one face: print its four styles");
  fonts->callback([face] { Fonts(*face); });
});

}  // namespace

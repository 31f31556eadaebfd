// watermark: the watermarks of an installed printer, as its watermark tab and editor reach them.
// - list PRINTER: `predefined "NAME"` per predefined watermark, `user "NAME" order N` per user
//   watermark, then `capacity N` (how many user watermarks the list may hold).
// - show PRINTER [NAME]: the watermark record of the printer's settings, or of NAME selected in memory
//   only: `name "NAME"`, one field a line, then `extent W H` and `bounds L T R B` (or `bounds none`
//   with its reason) in screen pixels on the printer's page, then that page and its imageable area.
// - select PRINTER NAME: copies the watermark into the settings (a predefined one before a user one
//   of the same name) and saves them as the printer's default DEVMODE, as `model set` does.
// - add PRINTER NAME [--from NAME] [--set SETTING=VALUE]...: stores the settings (after --from and
//   the changes) as the user watermark NAME. delete PRINTER NAME removes one.
// - paint PRINTER [--to ps|window] -o FILE [--transparent] [--grey] [--zoom Z]: the painter on one
//   page of the printer's paper, turned when the orientation is landscape, with the imageable area
//   of its "PaperSize" and no extra margins: a one-page PostScript document through the mini-GDI's
//   PostScript driver ("PDLKind" "PS" in memory), or a PNG of a window. A watermark that draws
//   nothing (no text, a bitmap that does not load, a scale of 0) is an error and writes no file.
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/settings/devmode/paper_info.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_page.h"
#include "framework/settings/devmode/paper_info.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/png_files.h"
#include "platform/gdi/text_model.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/watermarks/watermark_defs.h"
#include "ui/docevents/watermarks/watermark_info.h"
#include "ui/docevents/watermarks/watermark_painter.h"

namespace {

using qvhost::CommandError;
using qvhost::Field;

// The settings as the next job carries them (store kind 4, as `model show` loads them).
constexpr int kJobLoadKind = 4;

struct Session {
  Session(const std::string& printer, DWORD access) : model(printer, access) {
    model.Manager().LoadSettings(model.Handle(), kJobLoadKind, true, false);
    data.SetModelMgr(&model.Manager());
    preDef = Qvpf::GetWaterMarkPreDef(&data);
    userDef = Qvpf::GetWaterMarkUserDef(&data);
    if (!preDef || !userDef) throw CommandError{"the watermark stores of \"" + Field(printer) + "\" cannot be read"};
  }
  qvhost::PrinterModel model;
  Qvpf::CDataMgr data;
  Qvpf::CWaterMarkPreDef* preDef = nullptr;
  Qvpf::CWaterMarkUserDef* userDef = nullptr;
};

std::string Quoted(const std::u16string& text) { return "\"" + Field(text) + "\""; }

// The user watermarks in list order, quoted and joined for a message.
std::string UserNames(Session& s) {
  std::vector<std::u16string> user;
  s.userDef->Enumerate(user);
  std::string names;
  for (const auto& name : user)
    if (!name.empty()) names += (names.empty() ? "" : ", ") + Quoted(name);
  return names;
}

std::string Names(Session& s) {
  std::string names;
  for (const auto& name : s.preDef->GetNames()) names += (names.empty() ? "" : ", ") + Quoted(name);
  const std::string user = UserNames(s);
  if (!user.empty()) names += (names.empty() ? "" : ", ") + user;
  return names.empty() ? "none" : names;
}

// Copies NAME into the settings in memory: "predefined" or "user".
std::string Select(Session& s, const std::string& name) {
  const std::u16string wide = qv::Utf8ToUtf16(name);
  if (s.preDef->Exists(wide)) {
    if (s.preDef->Apply(&s.data, wide) != S_OK) throw CommandError{"the predefined watermark could not be applied"};
    return "predefined";
  }
  if (s.userDef->Exists(wide)) {
    if (s.userDef->Load(&s.data, wide) != S_OK)
      throw CommandError{"the user watermark \"" + Field(name) + "\" is damaged in the registry (" +
                         qv::Utf16ToUtf8(s.userDef->SubKeyPath(wide)) + "); nothing was changed"};
    // A value of another type is left out of the selection: say which, as the page would otherwise
    // carry the previous watermark's setting in its place without a word.
    const std::vector<std::string> unreadable = s.userDef->GetUnreadableValues(wide);
    if (!unreadable.empty()) {
      std::string names;
      for (const std::string& value : unreadable) names += (names.empty() ? "" : ", ") + value;
      std::cerr << "warning: the user watermark \"" << Field(name) << "\" holds values the driver cannot read ("
                << names << "); those settings were left as they were\n";
    }
    return "user";
  }
  throw CommandError{"no watermark \"" + Field(name) + "\"; the watermarks are: " + Names(s), 2};
}

void List(const std::string& printer) {
  Session s(printer, PRINTER_ACCESS_USE);
  for (const auto& name : s.preDef->GetNames()) std::cout << "predefined " << Quoted(name) << "\n";
  std::vector<std::u16string> user;
  if (s.userDef->Enumerate(user) != S_OK) std::cerr << "warning: not every user watermark could be read\n";
  for (std::size_t order = 0; order < user.size(); ++order)
    if (!user[order].empty()) std::cout << "user " << Quoted(user[order]) << " order " << order << "\n";
  for (const auto& name : s.userDef->GetUnlisted())
    std::cerr << "warning: the user watermark " << Quoted(name) << " is stored but not listed: its \"Order\" in "
              << qv::Utf16ToUtf8(s.userDef->SubKeyPath(name))
              << " is damaged or taken by another (delete it, or add it again for a place of its own)\n";
  std::cout << "capacity " << s.userDef->GetCapacity(&s.data) << "\n";
}

std::string Hex6(COLORREF colour) {
  std::ostringstream out;
  out << "0x" << std::uppercase << std::hex << std::setw(6) << std::setfill('0') << (colour & 0xFFFFFF);
  return out.str();
}

// The page a job's watermark is painted on: the DEVMODE's paper, turned for a landscape
// orientation, with the imageable area of the current "PaperSize" (for a landscape page its left and
// top exchanged with its right and bottom, as a job's watermark takes them; the whole paper when the
// description gives none). In screen pixels, and the paper in points for the PostScript frame.
struct Page {
  SIZE pixels{};
  RECT area{};
  SIZE points{};
  bool landscape = false;
  bool wholePaper = false;
};

Page PrinterPage(Qvpf::CDeviceModelMgr& manager, const Qvpf::GDIInfo& screen) {
  const DEVMODEW* devmode = manager.GetPublicDevmode();
  if (!devmode) throw CommandError{"the printer has no DEVMODE"};
  Page page;
  page.landscape = devmode->dmOrientation == DMORIENT_LANDSCAPE;
  page.points = qvhost::PaperPoints(*devmode);
  SIZE paper = qvhost::PaperMicrometres(*devmode);
  RECT area{0, 0, paper.cx, paper.cy};
  const std::unique_ptr<Qvpf::CPaperInfo> info(Qvpf::CPaperInfo::Create(&manager, "SameAsPaperSize"));
  page.wholePaper = !info || info->ImageableWidth() <= 0 || info->ImageableHeight() <= 0;
  if (!page.wholePaper)
    area = {info->LeftMargin(), info->TopMargin(), paper.cx - info->RightMargin(), paper.cy - info->BottomMargin()};
  if (page.landscape) {
    std::swap(paper.cx, paper.cy);
    std::swap(page.points.cx, page.points.cy);
    area = {area.top, area.left, area.bottom, area.right};
  }
  auto pixels = [](LONG micrometres, int dpi) {
    return static_cast<LONG>(static_cast<double>(micrometres) * dpi / 1000.0 / 25.4 + 0.5);
  };
  const int x = screen.GetDpiX(), y = screen.GetDpiY();
  page.pixels = {pixels(paper.cx, x), pixels(paper.cy, y)};
  page.area = {pixels(area.left, x), pixels(area.top, y), pixels(area.right, x), pixels(area.bottom, y)};
  return page;
}

// "portrait page of W x H pixels at D dpi, imageable L T R B"
std::string PageText(const Page& page, const Qvpf::GDIInfo& screen) {
  return std::string(page.landscape ? "landscape" : "portrait") + " page of " + std::to_string(page.pixels.cx) +
         " x " + std::to_string(page.pixels.cy) + " pixels at " + std::to_string(screen.GetDpiX()) + " dpi, " +
         (page.wholePaper ? "no imageable area (the whole paper)"
                          : "imageable " + std::to_string(page.area.left) + " " + std::to_string(page.area.top) + " " +
                                std::to_string(page.area.right) + " " + std::to_string(page.area.bottom));
}

Qvpf::CWatermarkPainter MakePainter(Qvpf::CGraphics* graphics, HDC dc, const Page& page) {
  return Qvpf::CWatermarkPainter(graphics, dc, page.pixels.cx, page.pixels.cy, page.area.left, page.area.top,
                                 page.area.right, page.area.bottom, 0, 0, 0, 0);
}

std::u16string FieldText(const char16_t* field, std::size_t units) {
  return std::u16string(field, std::find(field, field + units, u'\0'));
}

// Why the loaded watermark draws nothing; empty when it draws.
std::string NothingDrawn(Qvpf::CWatermarkPainter& painter) {
  const Qvpf::WatermarkRecord& record = painter.GetRecord();
  const bool bitmap = record.type == 1;
  const std::u16string path = FieldText(record.bitmapPath, Qvpf::kWatermarkPathUnits);
  RECT extent{};
  if (!painter.GetExtent(extent)) {
    if (!bitmap) return "it has no text";
    return path.empty() ? "it names no bitmap" : "its bitmap " + Quoted(path) + " does not load";
  }
  if (extent.right <= 0 || extent.bottom <= 0)
    return bitmap ? "its scale " + std::to_string(record.scale) + " gives it no size" : "its text has no size";
  return "";
}

void Show(const std::string& printer, const std::optional<std::string>& name) {
  Session s(printer, PRINTER_ACCESS_USE);
  if (name) Select(s, *name);
  auto& manager = s.model.Manager();
  Qvpf::CWatermarkInfo info(&manager);
  Qvpf::WatermarkRecord record{};
  std::u16string shownName;
  manager.GetCurrentOptionW(Qvpf::kWmName, shownName);
  std::cout << "name " << Quoted(shownName) << "\n";
  if (!info.GetRecord(record))
    throw CommandError{"the watermark settings do not make a watermark (a setting is missing or names an unknown "
                       "option): qvhost model show \"" + Field(printer) + "\" lists them"};
  const LOGFONTW& font = record.font;
  std::cout << "type " << Qvpf::CWatermarkInfo::kTypeNames[record.type] << "\n"
            << "text " << Quoted(FieldText(record.text, Qvpf::kWatermarkTextUnits)) << "\n"
            << "time format " << Qvpf::CWatermarkInfo::kTimeFormatNames[record.timeFormat] << "\n"
            << "bitmap " << Quoted(FieldText(record.bitmapPath, Qvpf::kWatermarkPathUnits)) << "\n"
            << "font " << Quoted(FieldText(font.lfFaceName, LF_FACESIZE)) << " height " << font.lfHeight << " weight "
            << font.lfWeight << " italic " << int{font.lfItalic} << "\n"
            << "colour " << Hex6(record.color) << "\n"
            << "angle " << record.angle << "\n"
            << "density " << record.density << "\n"
            << "scale " << record.scale << "\n"
            << "position " << Qvpf::CWatermarkInfo::kPositionNames[record.position] << "\n"
            << "offset " << record.horizontal << " " << record.vertical << "\n"
            << "border " << Qvpf::CWatermarkInfo::kBorderNames[record.border] << "\n"
            << "repeat " << (record.repeatOnWholePage ? "On" : "Off") << "\n";
  // A bitmap is measured by loading it, which needs a drawing.
  HDC dc = CreateCompatibleDC(nullptr);
  {
    Qvpf::CPaintDC paint(dc, &manager);
    Qvpf::CGraphics graphics(paint);
    Qvpf::GDIInfo screen;
    const Page page = PrinterPage(manager, screen);
    auto painter = MakePainter(&graphics, dc, page);
    painter.SetRecord(record);
    const std::string nothing = NothingDrawn(painter);
    RECT extent{}, bounds{};
    if (nothing.empty() && painter.GetExtent(extent))
      std::cout << "extent " << extent.right << " " << extent.bottom << "\n";
    else
      std::cout << "extent none (nothing is drawn: " << nothing << ")\n";
    if (painter.GetBounds(bounds))
      std::cout << "bounds " << bounds.left << " " << bounds.top << " " << bounds.right << " " << bounds.bottom << "\n";
    else if (!nothing.empty())
      std::cout << "bounds none (nothing is drawn)\n";
    else if (record.repeatOnWholePage)
      std::cout << "bounds none (repeated over the page)\n";
    else
      std::cout << "bounds none (both offsets are 0: only a moved watermark has bounds)\n";
    std::cout << "on a " << PageText(page, screen) << "\n";
  }
  DeleteDC(dc);
}

void SelectAndSave(const std::string& printer, const std::string& name) {
  Session s(printer, PRINTER_ALL_ACCESS);
  const std::string kind = Select(s, name);
  std::u16string selected;
  if (s.model.Manager().GetCurrentOptionW(Qvpf::kWmName, selected) != S_OK || selected != qv::Utf8ToUtf16(name))
    throw CommandError{"the settings did not take the watermark's name; nothing was saved"};
  s.model.Save(printer);
  std::cout << "selected \"" << Field(name) << "\" " << kind << "\n";
}

struct AddOptions {
  std::string printer, name, from;
  std::vector<std::string> sets;
};

void Add(const AddOptions& o) {
  Session s(o.printer, PRINTER_ACCESS_USE);
  const std::u16string wide = qv::Utf8ToUtf16(o.name);
  if (wide.empty() || wide.size() > Qvpf::kMaxUserWatermarkName)
    throw CommandError{"a watermark name holds 1 to " + std::to_string(Qvpf::kMaxUserWatermarkName) +
                           " UTF-16 units, not " + std::to_string(wide.size()),
                       2};
  if (!o.from.empty()) Select(s, o.from);
  for (const auto& pair : o.sets) {
    const std::string feature = pair.substr(0, pair.find('='));
    if (feature.rfind("wm", 0) != 0 || feature == Qvpf::kWmName)
      throw CommandError{"--set takes a watermark setting (wmType ... wmBorder), not \"" + Field(feature) + "\"", 2};
  }
  qvhost::SetOptionPairs(s.model.Manager(), o.sets);
  s.data.SetCurrentOptionW(Qvpf::kWmName, wide);
  const bool existed = s.userDef->Exists(wide);
  const int count = s.userDef->GetCount();
  if (s.userDef->Write(&s.data, wide) != S_OK) {
    if (!existed)
      throw CommandError{"not stored: the list holds " + std::to_string(count) + " user watermarks, its capacity " +
                         std::to_string(s.userDef->GetCapacity(&s.data)) + " (delete one first)"};
    throw CommandError{"not stored: the registry did not take \"" + Field(o.name) + "\""};
  }
  std::vector<std::u16string> names;
  s.userDef->Enumerate(names);
  const auto at = std::find(names.begin(), names.end(), wide);
  std::cout << "stored \"" << Field(o.name) << "\" order " << (at - names.begin()) << "\n";
  if (s.preDef->Exists(wide))
    std::cout << "note: \"" << Field(o.name) << "\" is also predefined; select takes the predefined one\n";
}

void Delete(const std::string& printer, const std::string& name) {
  Session s(printer, PRINTER_ACCESS_USE);
  if (s.userDef->Delete(qv::Utf8ToUtf16(name)) != S_OK)
    throw CommandError{"no user watermark \"" + Field(name) + "\" was deleted; the user watermarks: " + [&] {
      const std::string list = UserNames(s);
      return list.empty() ? std::string("none") : list;
    }(), 2};
  std::cout << "deleted \"" << Field(name) << "\"\n";
}

struct PaintOptions {
  std::string printer, to = "ps", file;
  bool transparent = false, grey = false;
  float zoom = 1.0f;
};

void Paint(const PaintOptions& o) {
  if (o.to != "ps" && o.to != "window")
    throw CommandError{"--to must be ps or window, not \"" + Field(o.to) + "\"", 2};
  if (!(o.zoom > 0.0f && o.zoom <= 100.0f)) throw CommandError{"--zoom must be above 0 and at most 100", 2};
  Session s(o.printer, PRINTER_ACCESS_USE);
  auto& manager = s.model.Manager();
  const DEVMODEW* devmode = manager.GetPublicDevmode();
  if (!devmode) throw CommandError{"the printer \"" + Field(o.printer) + "\" has no DEVMODE"};
  Qvpf::CWatermarkInfo info(&manager);
  Qvpf::WatermarkRecord record{};
  if (!info.GetRecord(record))
    throw CommandError{"the watermark settings do not make a watermark: qvhost watermark show \"" + Field(o.printer) +
                       "\" tells more"};
  std::u16string name;
  manager.GetCurrentOptionW(Qvpf::kWmName, name);
  const Qvpf::GDIInfo screen;
  const Page page = PrinterPage(manager, screen);
  auto paint = [&](Qvpf::CGraphics& graphics, HDC dc) {
    auto painter = MakePainter(&graphics, dc, page);
    painter.SetColorFlag(!o.grey);
    painter.SetPatternFlag(o.transparent);
    painter.SetDrawingZoom(o.zoom);
    if (!painter.SetWatermark(info)) throw CommandError{"the watermark settings could not be read again"};
    // The painter draws nothing, and says nothing, for these: no file is written for them.
    if (const std::string nothing = NothingDrawn(painter); !nothing.empty())
      throw CommandError{"nothing painted: " + Quoted(name) + " draws nothing, " + nothing};
    if (!painter.PaintRecord()) throw CommandError{"the painter could not draw the watermark"};
  };
  if (o.to == "window") {
    HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, page.pixels.cx, page.pixels.cy, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!window) qvhost::FailWithError("making the page's window", GetLastError());
    HDC dc = GetDC(window);
    PatBlt(dc, 0, 0, page.pixels.cx, page.pixels.cy, WHITENESS);
    std::string error;
    bool written = false;
    try {
      {
        Qvpf::CPaintDC paintDc(dc, &manager);
        Qvpf::CGraphics graphics(paintDc);
        paint(graphics, dc);
      }
      written = qv::gdi::WriteDcPng(dc, o.file, &error);
    } catch (...) {
      ReleaseDC(window, dc);
      DestroyWindow(window);
      throw;
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    if (!written) throw CommandError{"cannot write " + o.file + ": " + error};
  } else {
    if (manager.SetCurrentOption("PDLKind", "PS") != S_OK)
      throw CommandError{"the printer does not take \"PDLKind\" PS"};
    const int quality = devmode->dmPrintQuality;
    if (quality <= 0)
      throw CommandError{"the printer's print quality " + std::to_string(quality) +
                         " is not a count of dots per inch: nothing is drawn"};
    Qvpf::CXSpooler spooler;
    HDC dc = CreateCompatibleDC(nullptr);
    try {
      Qvpf::CPrintDC print(dc, &manager, devmode);
      print.SetSpooler(&spooler);
      Qvpf::CGraphics graphics(print);
      paint(graphics, dc);
    } catch (...) {
      DeleteDC(dc);
      throw;
    }
    DeleteDC(dc);
    qvhost::WriteFile(o.file, qvhost::OnePagePostScript(page.points, quality, spooler.View()));
  }
  std::cout << "painted " << Quoted(name) << " on a " << PageText(page, screen) << "\n";
  std::cout << "bytes " << std::filesystem::file_size(o.file) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "watermark", "a printer's watermarks: list, show, select, add, delete, paint");
  static std::string printer, name;
  static std::optional<std::string> showName;
  auto* list = group->add_subcommand("list", "the predefined and the user's watermarks, and the user capacity");
  list->add_option("PRINTER", printer, "installed printer")->required();
  list->callback([] { List(printer); });

  auto* show = group->add_subcommand("show", "the watermark record of the settings, or of NAME, with its extent");
  show->add_option("PRINTER", printer, "installed printer")->required();
  show->add_option("NAME", showName, "a watermark to show instead of the selected one");
  show->callback([] { Show(printer, showName); });

  auto* select = group->add_subcommand("select", "copy a watermark into the settings and save them");
  select->add_option("PRINTER", printer, "installed printer")->required();
  select->add_option("NAME", name, "predefined or user watermark")->required();
  select->callback([] { SelectAndSave(printer, name); });

  static AddOptions add;
  auto* addCommand = group->add_subcommand("add", "store the settings as a user watermark");
  addCommand->add_option("PRINTER", add.printer, "installed printer")->required();
  addCommand->add_option("NAME", add.name, "the user watermark's name (1 to 63 UTF-16 units)")->required();
  addCommand->add_option("--from", add.from, "start from this watermark instead of the settings");
  addCommand->add_option("--set", add.sets, "SETTING=VALUE of a watermark setting (wmText=DRAFT)");
  addCommand->callback([] { Add(add); });

  auto* remove = group->add_subcommand("delete", "delete a user watermark");
  remove->add_option("PRINTER", printer, "installed printer")->required();
  remove->add_option("NAME", name, "user watermark")->required();
  remove->callback([] { Delete(printer, name); });

  static PaintOptions paint;
  auto* paintCommand = group->add_subcommand("paint", "paint the selected watermark on one page");
  paintCommand->add_option("PRINTER", paint.printer, "installed printer")->required();
  paintCommand->add_option("--to", paint.to, "ps (a one-page PostScript document, the default) or window (a PNG)");
  paintCommand->add_option("-o", paint.file, "the file to write")->required();
  paintCommand->add_flag("--transparent", paint.transparent, "fill with the hatch pattern");
  paintCommand->add_flag("--grey", paint.grey, "grey instead of the colour");
  paintCommand->add_option("--zoom", paint.zoom, "the drawing zoom (1 by default)");
  paintCommand->callback([] { Paint(paint); });
});

}  // namespace

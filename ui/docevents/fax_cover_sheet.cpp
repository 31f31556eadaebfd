/*
 * Builds a fax cover page from the sender, recipients and comment of the send information. The
 * generator picks a framing by the job's language, reads the paper's sizes from the model and lets
 * the painter draw on a memory DC. The drawing collects in a spooler of its own and is placed
 * between the framing's begin and end in the output. The painter lays out in screen pixels and
 * hands one vertical position from section to section, so the order of the sections sets their
 * place. A refused drawing or a page that cannot be framed makes the generator return false.
 */
#include "ui/docevents/fax_cover_sheet.h"

#include <algorithm>
#include <cstdlib>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/driver_info.h"
#include "platform/base/byte_order.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/handles.h"
#include "platform/spooler/printers.h"
#include "platform/user/window.h"
#include "ui/controls/outside/fax_send_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/device_units.h"
#include "ui/docevents/minigdi/gdi_object.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/path.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/ps_number.h"

namespace Qvpf {
namespace {

constexpr double kMicrometresPerInch = 25400.0;
constexpr int kFontPoints = 12;
constexpr BYTE kFontCharset = 1;
constexpr char16_t kFontFace[] = u"MS Shell Dlg";
constexpr int kRecipientListLines = 25;
constexpr int kCommentLines = 15;
constexpr double kCommentEndA4 = 11.2;  // inches from the page's top
constexpr double kCommentEndLetter = 10.5;

// Returns whether the append worked, so chained calls stop at the first line that could not be
// written.
bool Line(CXSpooler& output, const std::string& text) { return output.Append(text + "\r\n"); }

std::string Scale(double x, double y) { return PsFixed(x, 2) + " " + PsFixed(y, 2) + " scale"; }

int ToPoints(LONG micrometres) { return TruncateToInt(micrometres / kMicrometresPerInch * 72 + 0.5); }

int ToPixels(LONG micrometres, int dpi) { return MicrometresToPixels(micrometres, dpi); }

bool Bytes(CXSpooler& output, std::initializer_list<BYTE> bytes) {
  return output.Append(std::data(bytes), bytes.size());
}

// The first `count` numbers of an option's attribute list; false when fewer can be read.
bool AttributeNumbers(CDeviceModelMgr* model, const std::string& paper, const char* attribute, std::size_t count,
                      std::vector<LONG>& numbers) {
  std::vector<std::string> values;
  // Extra values are accepted and ignored; with too few, `numbers` keeps what it had.
  if (model->GetOptionAttributeValues("PaperSize", paper, attribute, values) != S_OK || values.size() < count)
    return false;
  numbers.clear();
  // A value that does not start with a number becomes 0 here and is not reported as a failure.
  for (std::size_t i = 0; i < count; ++i) numbers.push_back(std::strtol(values[i].c_str(), nullptr, 10));
  return true;
}

LOGFONTW CoverFont(int screenDpi, bool bold) {
  LOGFONTW font{};
  // A negative height asks GDI for the character height without internal leading, which is how
  // point sizes are meant: 12 points at 96 dpi give -16.
  font.lfHeight = -MulDiv(kFontPoints, screenDpi, 72);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = kFontCharset;
  // The end of the array includes its terminating NUL, so the face name is copied complete with
  // its end.
  std::copy(std::begin(kFontFace), std::end(kFontFace), font.lfFaceName);
  return font;
}

}  // namespace

std::shared_ptr<CFaxSendInfo> MakeFaxSendInfo(const FaxSendFields& fields) {
  // The library's record: number, three flags, a reserved byte, then tokens of the list and the
  // seven texts (1 recipients, 2 comment, 3, 4 and 7 the sender's lines, 5 fax, 6 telephone).
  std::array<BYTE, 40> record{};
  qv::StoreLE<std::int32_t>(record.data(), fields.coverSheet);
  record[4] = fields.paper;
  record[5] = fields.recipientForm;
  record[6] = fields.senderWanted;
  std::u16string list;
  // Each name ends with a NUL and one more NUL closes the list: "A" and "B" become A, NUL, B, NUL,
  // NUL.
  for (const std::u16string& name : fields.recipients) list += name + u'\0';
  list += u'\0';
  const std::u16string* texts[7] = {&fields.recipientText, &fields.comment, &fields.sender[0], &fields.sender[1],
                                    &fields.fax,           &fields.tel,     &fields.sender[2]};
  std::vector<std::uint32_t> tokens{qv::TokenOf(list.c_str())};
  qv::StoreLE<std::uint32_t>(record.data() + 8, tokens.back());
  // The list's token is at offset 8 and the seven texts follow from 12 in steps of 4; the last one
  // starts at 36 and ends exactly at the record's 40 bytes.
  for (int i = 0; i < 7; ++i) {
    tokens.push_back(qv::TokenOf(texts[i]->c_str()));
    qv::StoreLE<std::uint32_t>(record.data() + 12 + 4 * i, tokens.back());
  }
  auto info = std::make_shared<CFaxSendInfo>();
  const bool copied = info->Copy(record.data()) != 0;
  // Released only now, since the record given to Copy refers to these tokens, and released whether
  // or not the copy worked.
  for (std::uint32_t token : tokens) qv::ReleaseToken(token);
  return copied ? info : nullptr;
}

std::string FaxCoverPaperName(BYTE paper) {
  switch (paper) {
    case 0: return "A4";
    case 1: return "Letter";
    // The empty name makes Generate set all sizes to zero, and neither framing begins a page from
    // that.
    default: return {};
  }
}

// ---- the framings ----

bool CDFaxCoverSheetInjection_PS::BeginPage(std::string_view, SIZE paperSize, POINT resolution, CXSpooler& output) {
  // A page without a size or a resolution would be set up as no page at all.
  if (resolution.x <= 0 || resolution.y <= 0 || paperSize.cx <= 0 || paperSize.cy <= 0) return false;
  // The page size is in whole points, and the same height moves the origin to the top edge. The
  // flip then makes y grow downwards as in GDI: with a height of 842, y = 0 is the top and y = 842
  // the bottom. The last scale turns output dots into points, 72 / 600 = 0.12 at 600 dpi.
  const int width = ToPoints(paperSize.cx), height = ToPoints(paperSize.cy);
  return output.Append("%%DFax Cover Sheet\r\n") && Line(output, "save") &&
         Line(output, "<</PageSize [" + std::to_string(width) + " " + std::to_string(height) + "]>>setpagedevice") &&
         Line(output, "0 " + std::to_string(height) + " translate") && Line(output, Scale(1, -1)) &&
         Line(output, Scale(72.0 / resolution.x, 72.0 / resolution.y));
}

// The page is shown before the state is restored: a restore to before the page's setpagedevice
// reinstates the previous page device, and reinstating a page device erases the page, even when
// the device before had the same paper (the renderer's own stream sets one up first).
bool CDFaxCoverSheetInjection_PS::EndPage(CXSpooler& output) {
  return Line(output, "showpage") && Line(output, "restore");
}

// Each attribute is written as a type byte, its value, the attribute tag and the attribute's id.
// The paper is checked after the orientation has gone out, so false for an unknown paper leaves
// four bytes in the output. The size and resolution are not used.
bool CDFaxCoverSheetInjection_PCL::BeginPage(std::string_view paper, SIZE, POINT, CXSpooler& output) {
  constexpr BYTE kUByte = 0xC0, kAttribute = 0xF8;
  constexpr BYTE kOrientation = 0x28, kMediaSize = 0x25, kMediaSource = 0x26;
  constexpr BYTE kBeginPage = 0x43, kPushGS = 0x61;
  if (!Bytes(output, {kUByte, 0, kAttribute, kOrientation})) return false;
  BYTE size = 0;
  if (paper == "A4") size = 2;
  else if (paper == "Letter") size = 0;
  else return false;
  // The attributes have to stand before BeginPage, the operator that takes them. PushGS then saves
  // the graphics state for EndPage to bring back.
  return Bytes(output,
               {kUByte, size, kAttribute, kMediaSize, kUByte, 1, kAttribute, kMediaSource, kBeginPage, kPushGS});
}

bool CDFaxCoverSheetInjection_PCL::EndPage(CXSpooler& output) {
  constexpr BYTE kPopGS = 0x60, kEndPage = 0x44;
  // Undoes BeginPage in reverse: the saved graphics state is popped while the page is still open.
  return Bytes(output, {kPopGS, kEndPage});
}

std::unique_ptr<IDFaxCoverSheetInjection> MakeFaxCoverSheetInjection(std::string_view pdl) {
  if (pdl == "PS") return std::make_unique<CDFaxCoverSheetInjection_PS>();
  if (pdl == "PCL") return std::make_unique<CDFaxCoverSheetInjection_PCL>();
  return nullptr;
}

// ---- the painter ----

CCoverSheetPainter::CCoverSheetPainter(CGraphics* graphics, HDC memoryDc, int paperWidth, int paperHeight, int left,
                                       int top, int width, int height, const CFaxSendInfo* info, IDataMgr* data)
    : graphics_(graphics),
      memoryDc_(memoryDc),
      paperWidth_(paperWidth),
      paperHeight_(paperHeight),
      left_(left),
      top_(top),
      width_(width),
      height_(height),
      screen_(std::make_unique<GDIInfo>()),
      info_(info),
      data_(data) {}

CCoverSheetPainter::~CCoverSheetPainter() = default;

// Any missing link from the data manager to the description gives an empty text. DrawBox accepts
// that without drawing, so a missing heading does not stop the page.
std::u16string CCoverSheetPainter::ResourceText(UINT id) {
  CDeviceModelMgr* model = data_ ? data_->GetModelMgr() : nullptr;
  CDeviceDescription_PlugIn* description = model ? model->GetDescription() : nullptr;
  std::u16string text;
  if (description) CResourceHandler(description->GetFolder()).LoadString(description, id, text);
  return text;
}

// Returns the front part of `text` as a view into the same characters, so it is valid only as long
// as the caller's text. Without a font or a memory DC nothing can be measured and the whole text
// is returned.
std::u16string_view CCoverSheetPainter::FitToBox(std::u16string_view text, const LOGFONTW& font, const RECT& box) {
  HFONT created = CreateFontIndirectW(&font);
  if (!created || !memoryDc_) {
    if (created) DeleteObject(created);
    return text;
  }
  HGDIOBJ old = SelectObject(memoryDc_, created);
  auto fits = [&](std::size_t length) {
    // Starts with no height and keeps the box's width; DT_CALCRECT moves the bottom down as far as
    // the wrapped text needs, and that is compared with the box.
    RECT measured{box.left, box.top, box.right, box.top};
    DrawTextW(memoryDc_, text.data(), static_cast<int>(length), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return measured.bottom <= box.bottom;
  };
  std::size_t length = text.size();
  if (!fits(length)) {
    // The longest run of whole words that fits: the text's outlines are not cut by the box.
    std::size_t low = 0, high = text.size();
    // Halves the range between `low`, taken to fit, and `high`, known not to. If 37 of 100
    // characters fit, the tries are 50, 25, 37, 43, 40 and 38, and `low` ends at 37.
    while (low + 1 < high) {
      const std::size_t middle = (low + high) / 2;
      if (fits(middle)) low = middle;
      else high = middle;
    }
    length = low;
    // Steps back to a blank when the cut falls inside a word. In "send the report" a length of 10
    // falls within "report", the last blank is at 8, and "send the" remains. A first word longer
    // than the box has no blank before the cut and stays cut where it is.
    const std::size_t blank = text.substr(0, length + 1).find_last_of(u' ');
    if (length < text.size() && text[length] != u' ' && blank != std::u16string_view::npos) length = blank;
  }
  // The font must be out of the DC before it is deleted, because GDI does not delete a selected
  // object properly.
  SelectObject(memoryDc_, old);
  DeleteObject(created);
  return text.substr(0, length);
}

bool CCoverSheetPainter::DrawBox(std::u16string_view text, bool bold, const RECT& box, UINT format) {
  CPath path;
  int height = 0;
  const LOGFONTW font = CoverFont(screen_->GetDpiX(), bold);
  // DT_NOCLIP marks the texts that may run past their box; the others are shortened before their
  // outlines are made.
  if (!(format & DT_NOCLIP)) text = FitToBox(text, font, box);
  if (text.empty()) return true;
  // DT_NOPREFIX keeps an ampersand as a character, the same way FitToBox measured the text.
  if (!path.AddTextInRect(text, CFont(font), box, format | DT_NOPREFIX, &height)) return false;
  if (!graphics_->FillPath(CSolidBrush(RGB(0, 0, 0)), path)) return false;
  // Recorded only after the fill succeeded, so Drawn lists no text that failed, was empty or was
  // shortened to nothing.
  drawn_.emplace_back(text);
  return true;
}

bool CCoverSheetPainter::Paint(std::string_view paper) {
  if (!graphics_ || !info_) return false;
  // The line height of the screen's default font, as the dialog that shows these texts has it.
  HDC screen = GetDC(nullptr);
  RECT measure{0, 0, 0, 0};
  lineHeight_ = screen ? DrawTextW(screen, u" ", 1, &measure, DT_CALCRECT) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // Every section steps down by this height, so without one nothing could be placed and the
  // painting fails before it draws.
  if (lineHeight_ <= 0) return false;
  int outX = 0, outY = 0;
  if (!graphics_->GetResolution(&outX, &outY)) return false;
  const int dpiX = screen_->GetDpiX(), dpiY = screen_->GetDpiY();
  // Laid out in screen pixels, drawn at the output's resolution.
  const float scaleX = static_cast<float>(outX) / static_cast<float>(dpiX);
  const float scaleY = static_cast<float>(outY) / static_cast<float>(dpiY);
  // The reset comes first so that the scale does not add to an earlier transform. With a 96 dpi
  // screen and 600 dpi output the factor is 6.25, and 48 pixels become 300 dots.
  if (!graphics_->ResetTransform() || !graphics_->Scale(scaleX, scaleY)) return false;
  // Half an inch from the left, an inch and a half from the top and seven inches wide: at 96 dpi
  // left 48, top 144 and right 720.
  frame_.left = dpiX / 2;
  frame_.top = dpiY * 3 / 2;
  frame_.right = frame_.left + 7 * dpiX;
  int y = frame_.top;
  // The sections share `y`, and a failure in one keeps those after it from being drawn.
  return DrawSender(y) && DrawRecipients(y) && DrawComment(y, paper);
}

bool CCoverSheetPainter::DrawSender(int& y) {
  BYTE wanted = 0;
  std::u16string line1, line2, line3, tel, fax;
  // No sender wanted is a success that leaves `y` alone, so the recipients move up into the free
  // place.
  if (!info_->GetFlag3(wanted) || !wanted) return true;
  info_->GetText3(line1);
  info_->GetText4(line2);
  info_->GetText7(line3);
  info_->GetText6(tel);
  info_->GetText5(fax);
  if (line1.empty() && line2.empty() && line3.empty() && tel.empty() && fax.empty()) return true;
  std::vector<std::u16string> lines;
  // Empty sender lines are left out altogether, so they leave no gap between the others.
  for (const std::u16string* text : {&line1, &line2, &line3})
    if (!text->empty()) lines.push_back(*text);
  if (!tel.empty()) lines.push_back(ResourceText(kFaxCoverTelString) + tel);
  if (!fax.empty()) lines.push_back(ResourceText(kFaxCoverFaxString) + fax);
  if (!DrawBox(ResourceText(kFaxCoverSenderString), true, RECT{frame_.left, y, frame_.right, y + lineHeight_},
               DT_SINGLELINE | DT_NOCLIP))
    return false;
  y += lineHeight_;
  for (const std::u16string& text : lines) {
    if (!DrawBox(text, false, RECT{frame_.left, y, frame_.right, y + lineHeight_}, DT_SINGLELINE | DT_NOCLIP))
      return false;
    y += lineHeight_;
  }
  // Half a line separates the sections: with 16 pixels a line, a heading and two lines take 48 and
  // `y` moves by 56.
  y += lineHeight_ / 2;
  return true;
}

// Form 2 takes the ready text and form 1 joins the names of the list with blanks; another value
// leaves the text empty and the section is skipped, heading included.
bool CCoverSheetPainter::DrawRecipients(int& y) {
  BYTE form = 0;
  info_->GetFlag2(form);
  std::u16string text;
  int lines = 1;
  if (form == 2) {
    info_->GetText1(text);
  } else if (form == 1) {
    std::vector<std::u16string> names;
    info_->GetList(names);
    for (const std::u16string& name : names) text += (text.empty() ? u"" : u" ") + name;
    lines = kRecipientListLines;
  }
  if (text.empty()) return true;
  if (!DrawBox(ResourceText(kFaxCoverRecipientsString), true, RECT{frame_.left, y, frame_.right, y + lineHeight_},
               DT_SINGLELINE | DT_NOCLIP))
    return false;
  y += lineHeight_;
  // The single text may run past its one-line box, while the list is cut to whole words within its
  // 25 lines.
  const UINT format = DT_WORDBREAK | (form == 2 ? DT_NOCLIP : 0u);
  if (!DrawBox(text, false, RECT{frame_.left, y, frame_.right, y + lines * lineHeight_}, format)) return false;
  // Moves by the height of the box and not by that of the text: a list takes all 25 lines even
  // when it is short, 25 * 16 + 8 = 408 pixels at 16 a line.
  y += lines * lineHeight_ + lineHeight_ / 2;
  return true;
}

bool CCoverSheetPainter::DrawComment(int& y, std::string_view paper) {
  std::u16string comment;
  info_->GetText2(comment);
  if (comment.empty()) return true;
  if (!DrawBox(ResourceText(kFaxCoverCommentString), true, RECT{frame_.left, y, frame_.right, y + lineHeight_},
               DT_SINGLELINE | DT_NOCLIP))
    return false;
  y += lineHeight_;
  int bottom = y + kCommentLines * lineHeight_;
  // The comment ends above the page's foot, where the fax header of the receiving side goes.
  const double end = paper == "A4" ? kCommentEndA4 : paper == "Letter" ? kCommentEndLetter : 0;
  // Whichever limit comes first ends the box. On Letter at 96 dpi the limit is 1008, so a comment
  // starting at 900 with 16-pixel lines ends there and not at 1140. A paper without a known end
  // keeps the 15 lines.
  if (end > 0) bottom = std::min(bottom, static_cast<int>(end * screen_->GetDpiY()));
  // With no room left under the heading the text is left out, and that is not a failure.
  if (bottom <= y) return true;
  return DrawBox(comment, false, RECT{frame_.left, y, frame_.right, bottom}, DT_WORDBREAK);
}

// ---- the generator ----

template <class Model>
bool CFaxCoverSheetJobGenerator<Model>::Generate(IDataMgr* data, HANDLE printer, const CFaxSendInfo& info,
                                                 const DEVMODEW* devmode, CXSpooler& output,
                                                 std::vector<std::u16string>* drawn) {
  // Output and refusal flag are cleared first, so a generator used again shows nothing of its
  // previous page.
  output.Empty();
  refused_ = false;
  auto* model = data ? dynamic_cast<Model*>(data->GetModelMgr()) : nullptr;
  if (!model || !printer || !devmode) return true;
  std::string pdl;
  if (model->GetCurrentOption("PDLKind", pdl) != S_OK) return false;
  std::unique_ptr<IDFaxCoverSheetInjection> injection = MakeFaxCoverSheetInjection(pdl);
  if (!injection) return false;
  // Starts as a value that names no paper, so a flag that is not filled in cannot pass for A4,
  // which is 0.
  BYTE paperByte = 0xFF;
  info.GetFlag1(paperByte);
  const std::string paper = FaxCoverPaperName(paperByte);
  // Paper and imageable area in micrometres, then in screen pixels.
  std::vector<LONG> dimension, area;
  if (paper.empty() || !AttributeNumbers(model, paper, "PaperDimension", 2, dimension) ||
      !AttributeNumbers(model, paper, "ImageableArea", 4, area))
    dimension = {0, 0}, area = {0, 0, 0, 0};
  const int dpiX = screen_->GetDpiX(), dpiY = screen_->GetDpiY();
  // The area's numbers are used in the order bottom, top, right, left, as the indices here and in
  // the painter's arguments show.
  const int left = ToPixels(area[3], dpiX), top = ToPixels(area[1], dpiY);

  CPrinterInfoBuffer printerInfo(printer, 2);
  if (!printerInfo.Load()) return true;
  // The printer name and DEVMODE are read through this buffer, so printerInfo has to live until
  // the DC is created.
  const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.Buffer());
  HDC printerDc = CreateDCW(u"WINSPOOL", level2->pPrinterName, nullptr, level2->pDevMode);
  if (!printerDc) return true;
  HDC memory = CreateCompatibleDC(printerDc);
  // The printer DC serves only as the pattern for the memory DC, which exists independently once
  // it is made.
  DeleteDC(printerDc);
  if (!memory) return true;
  // Declared outside the block because the result is needed after it, while the print DC and the
  // graphics inside must be gone before the memory DC they work on is deleted.
  bool framed = false;
  {
    CPrintDC printDc(memory, model, devmode);
    CXSpooler drawing;
    printDc.SetSpooler(&drawing);
    CGraphics graphics(printDc, kJobDrawingWait);
    refused_ = graphics.Refused();
    // Zero is kept when no resolution can be read, and the PostScript framing then declines the
    // page.
    int resolutionX = 0, resolutionY = 0;
    graphics.GetResolution(&resolutionX, &resolutionY);
    // A refused drawing is tested first, so it leaves no framing bytes in the output.
    framed = !refused_ &&
             injection->BeginPage(paper, SIZE{dimension[0], dimension[1]}, POINT{resolutionX, resolutionY}, output);
    if (framed) {
      CCoverSheetPainter painter(&graphics, memory, ToPixels(dimension[0], dpiX), ToPixels(dimension[1], dpiY), left,
                                 top, ToPixels(area[2], dpiX) - left, ToPixels(area[0], dpiY) - top, &info, data);
      // What was drawn goes to the page even when a later piece failed.
      painter.Paint(paper);
      if (drawn) *drawn = painter.Drawn();
      output.Append(drawing);
      injection->EndPage(output);
    }
  }
  DeleteDC(memory);
  // The result tells whether a page was framed, not whether its painting was complete.
  return framed;
}

// The template's bodies are in this source file, so a generator for another model type needs an
// instantiation of its own here.
template class CFaxCoverSheetJobGenerator<CDeviceModelMgr>;

}  // namespace Qvpf

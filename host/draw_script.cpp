/*
 * Turns a line-based drawing language into GDI calls on a device context. Parse splits each line
 * into words, has Check test them and keeps the statement as text; Run then sets up the coordinate
 * mapping and hands the statements in order to a Runner, which converts the words again and makes
 * the calls. Runner::Do dereferences the converters' results and looks names up without testing
 * them, so it relies on Check having accepted the same words: a change to a statement's arguments
 * has to be made in both.
 */
#include "host/draw_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/clipping.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/picture_files.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_out.h"
#include "platform/base/utf.h"

namespace qvhost {
namespace {

using Args = std::vector<std::string>;

// The whole word must be a number: "12pt" fails because parsing stops before the end, and an empty
// word fails outright. from_chars also reads "inf" and "nan", hence the finite test. The 1e6 bound
// keeps a length within 10,000,000 logical units, so position plus size still fits an int.
std::optional<double> NumberOf(const std::string& s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e6) return std::nullopt;
  return v;
}

// Goes through NumberOf, so "255.0" and "1e2" count as bytes while "12.5" and "256" do not.
std::optional<int> ByteOf(const std::string& s) {
  auto v = NumberOf(s);
  if (!v || *v < 0 || *v > 255 || *v != std::floor(*v)) return std::nullopt;
  return static_cast<int>(*v);
}

// The words the language accepts, grouped by kind. An unknown kind makes at() throw
// std::out_of_range. The kinds bkmode, rop2 and stretchmode are spelt like their verbs because
// Check and Do look them up by verb. Under "paper" the number is an index into kPapers, and under
// "path" it is the case label in Do.
const std::map<std::string, int>& Names(const std::string& kind) {
  static const std::map<std::string, std::map<std::string, int>> names = {
      {"penstyle", {{"solid", PS_SOLID}, {"dash", PS_DASH}, {"dot", PS_DOT}, {"dashdot", PS_DASHDOT}, {"dashdotdot", PS_DASHDOTDOT}}},
      {"pencap", {{"round", static_cast<int>(PS_ENDCAP_ROUND)}, {"square", static_cast<int>(PS_ENDCAP_SQUARE)},
                  {"flat", static_cast<int>(PS_ENDCAP_FLAT)}}},
      {"penjoin", {{"round", static_cast<int>(PS_JOIN_ROUND)}, {"bevel", static_cast<int>(PS_JOIN_BEVEL)},
                   {"miter", static_cast<int>(PS_JOIN_MITER)}}},
      {"hatch",
       {{"horizontal", HS_HORIZONTAL}, {"vertical", HS_VERTICAL}, {"fdiagonal", HS_FDIAGONAL}, {"bdiagonal", HS_BDIAGONAL},
        {"cross", HS_CROSS}, {"diagcross", HS_DIAGCROSS}}},
      {"bkmode", {{"transparent", TRANSPARENT}, {"opaque", OPAQUE}}},
      {"rop2",
       {{"copypen", R2_COPYPEN}, {"xorpen", R2_XORPEN}, {"not", R2_NOT}, {"mergepen", R2_MERGEPEN}, {"maskpen", R2_MASKPEN},
        {"notcopypen", R2_NOTCOPYPEN}, {"black", R2_BLACK}, {"white", R2_WHITE}, {"nop", R2_NOP}}},
      {"stretchmode", {{"halftone", HALFTONE}, {"coloroncolor", COLORONCOLOR}}},
      {"rop",
       {{"patcopy", static_cast<int>(PATCOPY)}, {"patinvert", static_cast<int>(PATINVERT)},
        {"dstinvert", static_cast<int>(DSTINVERT)}, {"blackness", static_cast<int>(BLACKNESS)},
        {"whiteness", static_cast<int>(WHITENESS)}}},
      {"paper", {{"A3", 0}, {"A4", 1}, {"A5", 2}, {"Letter", 3}, {"Legal", 4}}},
      {"gradient", {{"h", 0}, {"v", 1}}},
      {"path", {{"begin", 0}, {"end", 1}, {"stroke", 2}, {"fill", 3}, {"strokefill", 4}, {"clip", 5}}},
      {"halign", {{"left", static_cast<int>(TA_LEFT)}, {"center", static_cast<int>(TA_CENTER)}, {"right", static_cast<int>(TA_RIGHT)}}},
      {"valign", {{"top", static_cast<int>(TA_TOP)}, {"baseline", static_cast<int>(TA_BASELINE)}, {"bottom", static_cast<int>(TA_BOTTOM)}}},
  };
  return names.at(kind);
}

// Portrait width and height in points, in the order of the "paper" indices in Names: index 3,
// Letter, is 612 x 792, that is 8.5 x 11 inches at 72 points an inch.
constexpr SIZE kPapers[] = {{842, 1191}, {595, 842}, {420, 595}, {612, 792}, {612, 1008}};

// Takes a name from the table, or "0x" with exactly two hex digits, which land in bits 16 to 23:
// "0x5A" gives 0x005A0000.
std::optional<DWORD> RopOf(const std::string& s) {
  const auto& names = Names("rop");
  if (auto it = names.find(s); it != names.end()) return static_cast<DWORD>(it->second);
  if (s.size() == 4 && s.rfind("0x", 0) == 0) {
    unsigned code = 0;
    auto [end, ec] = std::from_chars(s.data() + 2, s.data() + 4, code, 16);
    if (ec == std::errc() && end == s.data() + 4) return static_cast<DWORD>(code << 16);
  }
  return std::nullopt;
}

// Parsed as unsigned, so a minus sign is refused, and values up to 32 bits are allowed. The cast
// keeps the bit pattern for ExtEscape's int parameter: 0xFFFFFFFF becomes -1.
std::optional<int> EscapeCodeOf(const std::string& s) {
  unsigned long long v = 0;
  const bool hex = s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0;
  const char* from = s.data() + (hex ? 2 : 0);
  auto [end, ec] = std::from_chars(from, s.data() + s.size(), v, hex ? 16 : 10);
  if (ec != std::errc() || end != s.data() + s.size() || from == end || v > 0xFFFFFFFFULL) return std::nullopt;
  return static_cast<int>(static_cast<std::uint32_t>(v));
}

// An empty word is valid and gives no bytes; an odd digit count or more than 65536 bytes is
// refused. Each pair must be used up entirely, so "0x" fails as a pair: parsing stops at the x.
std::optional<std::string> HexBytesOf(const std::string& s) {
  if (s.size() % 2 || s.size() > 2 * 65536) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, v, 16);
    if (ec != std::errc() || end != s.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<char>(v));
  }
  return bytes;
}

// Checks a statement's arguments; answers what is wrong, or nothing.
std::string Check(const std::string& verb, const Args& a) {
  // These helpers test the index as well as the word, so a rule may name an argument that was not
  // given and simply get false instead of reading past the end.
  auto numbers = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
      if (i >= a.size() || !NumberOf(a[i])) return false;
    return true;
  };
  auto colour = [&](std::size_t from) {
    for (std::size_t i = from; i < from + 3; ++i)
      if (i >= a.size() || !ByteOf(a[i])) return false;
    return true;
  };
  auto named = [&](const std::string& kind, std::size_t i) { return i < a.size() && Names(kind).count(a[i]) > 0; };
  auto count = [&](std::size_t n) { return a.size() == n; };
  if (verb == "size") return count(2) && numbers(0, 2) && NumberOf(a[0]) > 0 && NumberOf(a[1]) > 0 ? "" : "expects W H, both positive";
  if (verb == "paper") return count(1) && named("paper", 0) ? "" : "expects A3, A4, A5, Letter or Legal";
  if (verb == "page" || verb == "save" || verb == "restore") return count(0) ? "" : "takes no arguments";
  if (verb == "pen") {
    if (count(1) && a[0] == "none") return "";
    // Optional arguments go by position, each tested only when present. A style therefore needs a
    // width before it: "pen 0 0 0 dash" fails because "dash" stands where the width belongs.
    bool ok = a.size() >= 3 && a.size() <= 7 && colour(0) && (a.size() < 4 || (numbers(3, 1) && *NumberOf(a[3]) >= 0)) &&
              (a.size() < 5 || named("penstyle", 4)) && (a.size() < 6 || named("pencap", 5)) &&
              (a.size() < 7 || named("penjoin", 6));
    return ok ? "" : "expects none, or R G B [WIDTH [STYLE [CAP [JOIN]]]]";
  }
  if (verb == "brush") {
    if (count(1) && a[0] == "none") return "";
    if (count(3) && colour(0)) return "";
    if (count(5) && a[0] == "hatch" && named("hatch", 1) && colour(2)) return "";
    // Only the argument count is tested. Files are not opened during parsing, so an unreadable
    // picture is reported when Do reaches the line, after earlier statements have drawn.
    if (count(2) && a[0] == "pattern") return "";
    if (count(9) && a[0] == "bits") {
      bool ok = true;
      // Exactly two digits a word, so that HexBytesOf yields one byte and Do can take element 0.
      for (std::size_t i = 1; i < 9; ++i) ok = ok && a[i].size() == 2 && HexBytesOf(a[i]).has_value();
      if (ok) return "";
    }
    return "expects none, R G B, hatch STYLE R G B, pattern FILE or bits B0 .. B7";
  }
  if (verb == "font") {
    // Past this an em is larger than any paper: a slip, not a font.
    constexpr double kMaxFontPoints = 1000;
    // The face length is counted in UTF-8 bytes, and UTF-16 never needs more units than that, so
    // at most 31 units plus the terminator fit LOGFONTW's 32.
    bool ok = a.size() >= 2 && !a[0].empty() && a[0].size() < 32 && numbers(1, 1) && *NumberOf(a[1]) > 0 &&
              *NumberOf(a[1]) <= kMaxFontPoints;
    for (std::size_t i = 2; ok && i < a.size(); ++i) {
      // "angle" consumes the word after it by advancing i. As the last word it is refused here,
      // which is what lets Do read the next word without a bounds test.
      if (a[i] == "angle") ok = ++i < a.size() && NumberOf(a[i]).has_value();
      else ok = a[i] == "bold" || a[i] == "italic" || a[i] == "underline" || a[i] == "strikeout";
    }
    return ok ? ""
              : "expects \"FACE\" SIZE (points, above 0 and at most 1000) [bold] [italic] [underline] [strikeout] "
                "[angle DEGREES]";
  }
  if (verb == "text") {
    std::u16string text;
    // The conversion is tried only for its verdict, so malformed UTF-8 is refused with its line
    // number before anything is drawn; Do converts again.
    return count(3) && numbers(0, 2) && qv::TryUtf8ToUtf16(a[2], text) ? "" : "expects X Y \"TEXT\" in UTF-8";
  }
  if (verb == "textalign") return count(2) && named("halign", 0) && named("valign", 1) ? "" : "expects left|center|right top|baseline|bottom";
  if (verb == "textcolor" || verb == "bkcolor") return count(3) && colour(0) ? "" : "expects R G B";
  if (verb == "bkmode" || verb == "rop2" || verb == "stretchmode")
    return count(1) && named(verb, 0) ? "" : "has an unknown mode";
  if (verb == "rect" || verb == "ellipse") return count(4) && numbers(0, 4) ? "" : "expects X Y W H";
  if (verb == "line") return count(4) && numbers(0, 4) ? "" : "expects X1 Y1 X2 Y2";
  if (verb == "polygon") return a.size() >= 6 && a.size() % 2 == 0 && numbers(0, a.size()) ? "" : "expects 3 or more X Y pairs";
  if (verb == "patblt") return count(5) && numbers(0, 4) && RopOf(a[4]) ? "" : "expects X Y W H ROP";
  if (verb == "image") return count(5) && numbers(1, 4) ? "" : "expects FILE X Y W H";
  if (verb == "transparent") return count(8) && numbers(1, 4) && colour(5) ? "" : "expects FILE X Y W H R G B";
  if (verb == "alphablend") return count(6) && numbers(1, 4) && ByteOf(a[5]) ? "" : "expects FILE X Y W H ALPHA";
  if (verb == "gradient")
    return (count(10) || (count(11) && named("gradient", 10))) && numbers(0, 4) && colour(4) && colour(7)
               ? ""
               : "expects X Y W H R G B R G B [h|v]";
  if (verb == "path") return count(1) && named("path", 0) ? "" : "expects begin, end, stroke, fill, strokefill or clip";
  if (verb == "clip") return (count(1) && a[0] == "none") || (count(4) && numbers(0, 4)) ? "" : "expects X Y W H or none";
  if (verb == "escape") {
    bool ok = (count(1) || count(2)) && EscapeCodeOf(a[0]).has_value();
    // A lone "@" falls through to the hex test and fails there for its odd length. A quoted empty
    // word passes as zero bytes of input.
    if (ok && a.size() == 2) ok = (a[1].size() > 1 && a[1][0] == '@') || HexBytesOf(a[1]).has_value();
    return ok ? "" : "expects CODE [HEX | @FILE], CODE a number and HEX pairs of hex digits";
  }
  if (verb == "transform")
    return (count(1) && a[0] == "none") || (count(6) && numbers(0, 6)) ? "" : "expects M11 M12 M21 M22 DX DY or none";
  // Parse recognises this answer by its first two words and prints it without putting the verb in
  // front, so the wording must stay in step with the test there.
  return "unknown statement '" + verb + "'";
}

// Splits a line into words; quoted words keep their spaces. False for an unclosed quote.
bool Split(std::string_view line, Args& out) {
  // Words are appended to out, which is not cleared first. A quote opens a quoted word only at the
  // word's start: a"b is one bare word containing a quote, while "a"b gives two words, a and b. A
  // pair of quotes with nothing inside gives an empty word.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          // Inside quotes a backslash yields the next character whatever it is, so "C:\pics" reads
          // as C:pics and a literal backslash must be doubled. In bare words a backslash is an
          // ordinary character.
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    out.push_back(std::move(word));
  }
  return true;
}

// Logical units (720 an inch) of a length in points.
int Units(const std::string& points) { return static_cast<int>(std::lround(*NumberOf(points) * 10)); }
// Needs three byte words from i on, as Check has established for each caller. RGB puts red in the
// lowest byte: 255 128 0 becomes 0x000080FF.
COLORREF ColourAt(const Args& a, std::size_t i) {
  return RGB(static_cast<BYTE>(*ByteOf(a[i])), static_cast<BYTE>(*ByteOf(a[i + 1])), static_cast<BYTE>(*ByteOf(a[i + 2])));
}

// The drawing of one run: what it made, deleted at the end.
class Runner {
 public:
  // Notes the DC's font before any statement can replace it. The target is held by reference, so
  // it must outlive the Runner.
  Runner(HDC hdc, const DrawScript::Target& target)
      : hdc_(hdc), target_(target), font_(GetCurrentObject(hdc, OBJ_FONT)) {}
  // GDI does not delete an object that is still selected into a DC. The font is put back here
  // first, and Run has restored the DC by this time, which takes the script's pens and brushes out
  // of it.
  ~Runner() {
    SelectObject(hdc_, font_);
    for (HGDIOBJ h : objects_) DeleteObject(h);
    for (auto& [path, picture] : pictures_) DeleteObject(picture);
  }

  void Do(const DrawScript::Statement& s) {
    // Remembered so that Expect and Fail can name the line in their errors.
    line_ = s.line;
    const Args& a = s.args;
    const std::string& v = s.verb;
    // Parse has already stored the size and paper in the script, so there is nothing to draw.
    if (v == "size" || v == "paper") return;
    if (v == "page") {
      // A target without a newPage callback counts as a refusal, so the script stops with an error
      // instead of drawing two pages over each other.
      Expect(target_.newPage && target_.newPage(), "page");
    } else if (v == "pen") {
      if (a[0] == "none") {
        // Stock objects bypass Made, since they are not the Runner's to delete.
        Select(GetStockObject(NULL_PEN));
      } else {
        // Width is in logical units, so 2 points become 20. Without one it is 0, which CreatePen
        // draws one pixel wide at any resolution.
        int width = a.size() > 3 ? Units(a[3]) : 0;
        int style = a.size() > 4 ? Names("penstyle").at(a[4]) : PS_SOLID;
        if (a.size() > 5) {
          // Caps and joins make a geometric pen.
          const DWORD ends = static_cast<DWORD>(Names("pencap").at(a[5])) |
                             static_cast<DWORD>(a.size() > 6 ? Names("penjoin").at(a[6]) : PS_JOIN_ROUND);
          const LOGBRUSH brush{BS_SOLID, ColourAt(a, 0), 0};
          // A geometric pen's width is raised to at least one logical unit, so here width 0 means
          // 1/720 inch and not the one-pixel line CreatePen gives.
          Select(Made(ExtCreatePen(PS_GEOMETRIC | static_cast<DWORD>(style) | ends, static_cast<DWORD>(std::max(width, 1)),
                                   &brush, 0, nullptr),
                      "ExtCreatePen"));
        } else {
          Select(Made(CreatePen(style, width, ColourAt(a, 0)), "CreatePen"));
        }
      }
    } else if (v == "brush") {
      if (a[0] == "none") Select(GetStockObject(NULL_BRUSH));
      else if (a[0] == "hatch") Select(Made(CreateHatchBrush(Names("hatch").at(a[1]), ColourAt(a, 2)), "CreateHatchBrush"));
      else if (a[0] == "pattern") Select(Made(CreatePatternBrush(Picture(a[1])), "CreatePatternBrush"));
      else if (a[0] == "bits") {
        // Rows of a monochrome bitmap are padded to 2 bytes.
        BYTE rows[16] = {};
        // B0 goes to rows[0], B1 to rows[2] and so on; the odd bytes stay zero as padding.
        for (int i = 0; i < 8; ++i) rows[2 * i] = static_cast<BYTE>((*HexBytesOf(a[1 + i]))[0]);
        HGDIOBJ bitmap = Made(CreateBitmap(8, 8, 1, 1, rows), "CreateBitmap");
        Select(Made(CreatePatternBrush(static_cast<HBITMAP>(bitmap)), "CreatePatternBrush"));
      }
      else Select(Made(CreateSolidBrush(ColourAt(a, 0)), "CreateSolidBrush"));
    } else if (v == "font") {
      LOGFONTW lf{};
      // A negative height asks for the em size, not the cell height with its internal leading: 12
      // points give -120 units.
      lf.lfHeight = -Units(a[1]);
      lf.lfWeight = FW_NORMAL;
      for (std::size_t i = 2; i < a.size(); ++i) {
        if (a[i] == "bold") lf.lfWeight = FW_BOLD;
        else if (a[i] == "italic") lf.lfItalic = 1;
        else if (a[i] == "underline") lf.lfUnderline = 1;
        else if (a[i] == "strikeout") lf.lfStrikeOut = 1;
        else if (a[i] == "angle") lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(std::lround(*NumberOf(a[++i]) * 10));
      }
      std::u16string face = qv::Utf8ToUtf16(a[0]);
      // The structure starts zeroed, so copying at most LF_FACESIZE - 1 units leaves a terminating
      // null.
      std::char_traits<char16_t>::copy(lf.lfFaceName, face.c_str(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
      Select(Made(CreateFontIndirectW(&lf), "CreateFontIndirectW"));
    } else if (v == "text") {
      std::u16string text = qv::Utf8ToUtf16(a[2]);
      Expect(TextOutW(hdc_, Units(a[0]), Units(a[1]), text.c_str(), static_cast<int>(text.size())), "TextOutW");
    } else if (v == "textalign") {
      // The call returns the previous alignment, and left with top is 0, so zero cannot be taken
      // as failure; only GDI_ERROR can. The colour setters below compare with CLR_INVALID
      // likewise, because black is 0.
      Expect(SetTextAlign(hdc_, static_cast<UINT>(Names("halign").at(a[0]) | Names("valign").at(a[1]))) != GDI_ERROR, "SetTextAlign");
    } else if (v == "textcolor") {
      Expect(SetTextColor(hdc_, ColourAt(a, 0)) != CLR_INVALID, "SetTextColor");
    } else if (v == "bkcolor") {
      Expect(SetBkColor(hdc_, ColourAt(a, 0)) != CLR_INVALID, "SetBkColor");
    } else if (v == "bkmode") {
      Expect(SetBkMode(hdc_, Names(v).at(a[0])) != 0, "SetBkMode");
    } else if (v == "rop2") {
      Expect(SetROP2(hdc_, Names(v).at(a[0])) != 0, "SetROP2");
    } else if (v == "stretchmode") {
      Expect(SetStretchBltMode(hdc_, Names(v).at(a[0])) != 0, "SetStretchBltMode");
    } else if (v == "rect") {
      // Position and size are rounded separately and then added, so a given width covers the same
      // number of units wherever the box stands: X 1.04 and W 1.04 give a right edge of 10 + 10 =
      // 20, where rounding the sum would give 21.
      Expect(Rectangle(hdc_, Units(a[0]), Units(a[1]), Units(a[0]) + Units(a[2]), Units(a[1]) + Units(a[3])), "Rectangle");
    } else if (v == "ellipse") {
      Expect(Ellipse(hdc_, Units(a[0]), Units(a[1]), Units(a[0]) + Units(a[2]), Units(a[1]) + Units(a[3])), "Ellipse");
    } else if (v == "line") {
      Expect(MoveToEx(hdc_, Units(a[0]), Units(a[1]), nullptr) && LineTo(hdc_, Units(a[2]), Units(a[3])), "LineTo");
    } else if (v == "polygon") {
      std::vector<POINT> points;
      // Check has required an even count of at least six, so no coordinate is left over.
      for (std::size_t i = 0; i + 1 < a.size(); i += 2) points.push_back(POINT{Units(a[i]), Units(a[i + 1])});
      Expect(Polygon(hdc_, points.data(), static_cast<int>(points.size())), "Polygon");
    } else if (v == "patblt") {
      Expect(PatBlt(hdc_, Units(a[0]), Units(a[1]), Units(a[2]), Units(a[3]), *RopOf(a[4])), "PatBlt");
    } else if (v == "escape") {
      // The input comes from nowhere, from a file or from hex digits. Indexing an empty word reads
      // its terminating null, so it takes the hex path and gives no bytes.
      const std::string input = a.size() < 2 ? std::string() : a[1][0] == '@' ? FileBytes(a[1].substr(1)) : *HexBytesOf(a[1]);
      // The answer is the driver's (0: not supported); only a refused DC stops the script.
      SetLastError(0);
      // The last error was cleared beforehand, so an invalid-handle code found after a negative
      // answer belongs to this call. Other negative answers go by unreported.
      const int answer = ExtEscape(hdc_, *EscapeCodeOf(a[0]), static_cast<int>(input.size()),
                                   input.empty() ? nullptr : input.data(), 0, nullptr);
      Expect(answer >= 0 || GetLastError() != ERROR_INVALID_HANDLE, "ExtEscape");
    } else if (v == "image" && !HasAlpha(a[0])) {
      // Only an image whose bitmap is not 32-bit arrives here; one with alpha takes the AlphaBlend
      // branch below. HasAlpha has already loaded the file, so Picture answers from its cache.
      DIBSECTION ds = Dib(Picture(a[0]));
      BITMAPINFO info{};
      info.bmiHeader = ds.dsBmih;
      Expect(StretchDIBits(hdc_, Units(a[1]), Units(a[2]), Units(a[3]), Units(a[4]), 0, 0, ds.dsBm.bmWidth,
                           ds.dsBm.bmHeight, ds.dsBm.bmBits, &info, DIB_RGB_COLORS, SRCCOPY) != 0,
             "StretchDIBits");
    } else if (v == "transparent" || v == "alphablend" || v == "image") {
      // The colour key must match the pixels as the file has them, so "transparent" takes the
      // straight copy, while both kinds of blending take the premultiplied one.
      HBITMAP picture = Picture(a[0], v != "transparent");
      DIBSECTION ds = Dib(picture);
      HDC source = CreateCompatibleDC(hdc_);
      Expect(source != nullptr, "CreateCompatibleDC");
      // The previous bitmap is kept so that the picture can be taken out of the memory DC again;
      // the picture stays in the cache and may be selected into another one later.
      HGDIOBJ old = SelectObject(source, picture);
      BOOL ok;
      if (v == "transparent") {
        ok = TransparentBlt(hdc_, Units(a[1]), Units(a[2]), Units(a[3]), Units(a[4]), source, 0, 0, ds.dsBm.bmWidth,
                            ds.dsBm.bmHeight, ColourAt(a, 5));
      } else {
        // An image blends by its own alpha alone, so its constant factor is the full 255.
        const BYTE alpha = v == "image" ? 255 : static_cast<BYTE>(*ByteOf(a[5]));
        // Per-pixel alpha needs a 32-bit picture; an opaque one blends by the constant only.
        const BYTE format = ds.dsBm.bmBitsPixel == 32 ? AC_SRC_ALPHA : 0;
        ok = AlphaBlend(hdc_, Units(a[1]), Units(a[2]), Units(a[3]), Units(a[4]), source, 0, 0, ds.dsBm.bmWidth,
                        ds.dsBm.bmHeight, BLENDFUNCTION{AC_SRC_OVER, 0, alpha, format});
      }
      // Expect reports the last error, which the clean-up calls may overwrite, so it is saved here
      // and set again afterwards. The clean-up comes before Expect because Expect throws, which
      // would leave the memory DC behind.
      DWORD error = GetLastError();
      SelectObject(source, old);
      DeleteDC(source);
      SetLastError(error);
      Expect(ok, v == "transparent" ? "TransparentBlt" : "AlphaBlend");
    } else if (v == "gradient") {
      // Gradient colours are 16 bits a channel with the byte in the upper half: 255 becomes
      // 0xFF00.
      auto c16 = [&](std::size_t i) { return static_cast<COLOR16>(*ByteOf(a[i]) << 8); };
      // The first colour belongs to the top-left corner and the second to the bottom-right; the
      // mesh names these two vertices by index.
      TRIVERTEX vertices[2] = {{Units(a[0]), Units(a[1]), c16(4), c16(5), c16(6), 0},
                               {Units(a[0]) + Units(a[2]), Units(a[1]) + Units(a[3]), c16(7), c16(8), c16(9), 0}};
      GRADIENT_RECT mesh{0, 1};
      ULONG mode = a.size() > 10 && a[10] == "v" ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
      Expect(GradientFill(hdc_, vertices, 2, &mesh, 1, mode), "GradientFill");
    } else if (v == "clip") {
      // "none" drops the whole clip, including what "path clip" added. A box only intersects, so
      // two clip statements in a row leave just the area they share.
      if (a[0] == "none") Expect(SelectClipRgn(hdc_, nullptr) != RGN_ERROR, "SelectClipRgn");
      else
        Expect(IntersectClipRect(hdc_, Units(a[0]), Units(a[1]), Units(a[0]) + Units(a[2]), Units(a[1]) + Units(a[3])) !=
                   RGN_ERROR,
               "IntersectClipRect");
    } else if (v == "transform") {
      // Starts as the identity, which is what "none" sets. SetWorldTransform replaces the current
      // transform, so successive statements do not accumulate.
      XFORM x{1, 0, 0, 1, 0, 0};
      if (a[0] != "none") {
        // The four factors are plain ratios, but the shifts are lengths and go from points to
        // logical units: a DX of 72 becomes 720, one inch. They stay fractional because XFORM
        // holds floats.
        x = XFORM{static_cast<FLOAT>(*NumberOf(a[0])), static_cast<FLOAT>(*NumberOf(a[1])),
                  static_cast<FLOAT>(*NumberOf(a[2])), static_cast<FLOAT>(*NumberOf(a[3])),
                  static_cast<FLOAT>(*NumberOf(a[4]) * 10), static_cast<FLOAT>(*NumberOf(a[5]) * 10)};
      }
      Expect(SetWorldTransform(hdc_, &x), "SetWorldTransform");
    } else if (v == "path") {
      // The labels are the numbers listed under "path" in Names; the default is "clip", which
      // intersects the path with the current clip.
      switch (Names("path").at(a[0])) {
        case 0: Expect(BeginPath(hdc_), "BeginPath"); break;
        case 1: Expect(EndPath(hdc_), "EndPath"); break;
        case 2: Expect(StrokePath(hdc_), "StrokePath"); break;
        case 3: Expect(FillPath(hdc_), "FillPath"); break;
        case 4: Expect(StrokeAndFillPath(hdc_), "StrokeAndFillPath"); break;
        default: Expect(SelectClipPath(hdc_, RGN_AND), "SelectClipPath"); break;
      }
    } else if (v == "save") {
      Expect(SaveDC(hdc_) != 0, "SaveDC");
    } else if (v == "restore") {
      Expect(RestoreDC(hdc_, -1), "RestoreDC");
    }
  }

 private:
  void Expect(bool ok, const char* call) {
    if (!ok)
      throw DrawScriptError("line " + std::to_string(line_) + ": " + call + " failed (error " +
                            std::to_string(GetLastError()) + ")");
  }
  // For failures that have no GDI error code. It always throws, and Picture relies on that so as
  // not to cache a null bitmap.
  void Fail(const std::string& message) { throw DrawScriptError("line " + std::to_string(line_) + ": " + message); }

  template <class H>
  HGDIOBJ Made(H handle, const char* call) {
    // A null handle throws before it is stored. Anything made stays alive until the destructor,
    // even after another object replaces it, because a later "restore" may select it again.
    Expect(handle != nullptr, call);
    objects_.push_back(handle);
    return handle;
  }
  // The object that was selected before is ignored: it is a stock object, one the DC came with, or
  // one objects_ already owns.
  void Select(HGDIOBJ h) { Expect(SelectObject(hdc_, h) != nullptr, "SelectObject"); }

  // A PNG file's picture, read once; the premultiplied copy AlphaBlend takes is cached apart from it.
  HBITMAP Picture(const std::string& name, bool premultiplied = false) {
    std::filesystem::path path(name);
    if (path.is_relative()) path = target_.folder / path;
    // The suffix gives the two forms of one file separate entries, so premultiplying for a blend
    // does not alter the pixels that "transparent" or a pattern brush reads.
    const std::string key = path.string() + (premultiplied ? "\n premultiplied" : "");
    auto it = pictures_.find(key);
    if (it != pictures_.end()) return it->second;
    std::string error;
    HBITMAP picture = qv::gdi::ReadPictureBitmap(path.string(), &error);
    if (!picture) Fail("cannot read " + path.string() + ": " + error);
    // Premultiply changes the pixels in place, and a second pass would darken them again, so it
    // runs once, on the fresh bitmap before it enters the cache. Bitmaps of other depths have no
    // alpha byte and stay as read.
    if (premultiplied && Dib(picture).dsBm.bmBitsPixel == 32) Premultiply(Dib(picture));
    pictures_.emplace(key, picture);
    return picture;
  }
  // A file beside the script, whole.
  std::string FileBytes(const std::string& name) {
    std::filesystem::path path(name);
    if (path.is_relative()) path = target_.folder / path;
    // Binary mode keeps the bytes unchanged for the driver. Nothing is cached, so each escape
    // naming the file reads it again.
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Whether a picture has transparent pixels (a 32-bit DIB with its alpha).
  bool HasAlpha(const std::string& name) { return Dib(Picture(name)).dsBm.bmBitsPixel == 32; }
  DIBSECTION Dib(HBITMAP picture) {
    DIBSECTION ds{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it
    // returns a smaller size. Comparing the size therefore ensures that bmBits and the header are
    // usable.
    Expect(GetObjectW(picture, sizeof ds, &ds) == static_cast<int>(sizeof ds), "GetObjectW");
    return ds;
  }
  // PNG alpha is straight; AlphaBlend wants it multiplied in.
  static void Premultiply(const DIBSECTION& ds) {
    auto* px = static_cast<std::uint8_t*>(ds.dsBm.bmBits);
    // Rows of 32-bit pixels need no padding, so the bitmap can be walked as one run of width times
    // height pixels.
    const std::size_t n = static_cast<std::size_t>(ds.dsBm.bmWidth) * static_cast<std::size_t>(ds.dsBm.bmHeight);
    // Adding 127 before dividing rounds to the nearest value: colour 201 at alpha 128 gives (25728
    // + 127) / 255 = 101. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0; the alpha
    // byte itself is not touched.
    for (std::size_t i = 0; i < n; ++i, px += 4)
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((px[c] * px[3] + 127) / 255);
  }

  HDC hdc_;
  const DrawScript::Target& target_;
  HGDIOBJ font_;  // fonts live outside SaveDC's state: the DC's own goes back at the end
  int line_ = 0;
  // Owned pens, brushes, fonts and pattern bitmaps, all deleted in the destructor.
  std::vector<HGDIOBJ> objects_;
  // Owned bitmaps by full path, with a suffix for the premultiplied form.
  std::map<std::string, HBITMAP> pictures_;
};

}  // namespace

DrawScript DrawScript::Parse(std::string_view text) {
  DrawScript script;
  bool drawn = false;
  int number = 0;
  while (!text.empty()) {
    // Without a newline, end is npos: substr then takes all that is left and text becomes empty,
    // which ends the loop. A final newline therefore adds no extra line.
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    Args words;
    if (!Split(line, words)) throw DrawScriptError("line " + std::to_string(number) + ": a quote is not closed");
    // Blank and comment lines still count towards the line number. A # is a comment only at the
    // start of the first word; after a statement it would be an extra argument.
    if (words.empty() || words[0][0] == '#') continue;
    Statement s{number, words[0], Args(words.begin() + 1, words.end())};
    std::string problem = Check(s.verb, s.args);
    if (!problem.empty())
      throw DrawScriptError("line " + std::to_string(number) + ": " +
                            (problem.rfind("unknown statement", 0) == 0 ? problem : s.verb + " " + problem));
    if (s.verb == "size" || s.verb == "paper") {
      if (drawn) throw DrawScriptError("line " + std::to_string(number) + ": " + s.verb + " comes before any drawing");
      // Sizes are kept in whole points, so 595.3 becomes 595.
      if (s.verb == "size") script.size_ = SIZE{static_cast<LONG>(std::lround(*NumberOf(s.args[0]))),
                                                static_cast<LONG>(std::lround(*NumberOf(s.args[1])))};
      else {
        script.size_ = kPapers[Names("paper").at(s.args[0])];
        script.paper_ = s.args[0];
      }
    } else {
      // Any statement other than size and paper counts as drawing here, even "pen" or "save",
      // which put nothing on the page themselves.
      drawn = true;
    }
    script.statements_.push_back(std::move(s));
  }
  return script;
}

const char* DrawScriptGrammar() {
  // This text is written by hand and not derived from Check or Names, so a new verb, word or limit
  // has to be added here too.
  return "Drawing script: one statement a line ('#' starts a comment); lengths in points from the paper's\n"
         "top-left corner, colours R G B from 0 to 255, FILE a PNG or JPEG beside the script, \"TEXT\" quoted.\n"
         "  size W H                      the picture's size (before anything is drawn; default paper A4);\n"
         "                                printed on the paper of that size, else on A4\n"
         "  paper NAME                    A3, A4, A5, Letter or Legal, portrait\n"
         "  page                          ends the page and starts a new one (a picture starts blank again)\n"
         "  pen none | pen R G B [WIDTH [STYLE [CAP [JOIN]]]]   STYLE solid|dash|dot|dashdot|dashdotdot,\n"
         "                                CAP round|square|flat, JOIN round|bevel|miter;\n"
         "                                WIDTH 0: one pixel; a cap (and join) makes a geometric pen; with\n"
         "                                `pen none` a rect or ellipse fills one pixel less to the right and\n"
         "                                bottom, as a shape without its outline does on Windows\n"
         "  brush none | brush R G B | brush hatch STYLE R G B   STYLE horizontal|vertical|fdiagonal|\n"
         "                                bdiagonal|cross|diagcross\n"
         "  brush pattern FILE\n"
         "  brush bits B0 B1 B2 B3 B4 B5 B6 B7   a monochrome 8 x 8 pattern, one hex byte a row (bit 1:\n"
         "                                the background colour, 0: the text colour)\n"
         "  font \"FACE\" SIZE [bold] [italic] [underline] [strikeout] [angle DEGREES]\n"
         "                                SIZE in points, at most 1000; a printer's own font by its name\n"
         "  text X Y \"TEXT\"               the text's top-left (or what textalign says) at X Y\n"
         "  textalign left|center|right top|baseline|bottom\n"
         "  textcolor R G B | bkcolor R G B | bkmode transparent|opaque\n"
         "  rop2 copypen|xorpen|not|mergepen|maskpen|notcopypen|black|white|nop\n"
         "  stretchmode halftone|coloroncolor\n"
         "  rect X Y W H | ellipse X Y W H | line X1 Y1 X2 Y2 | polygon X Y X Y X Y ...\n"
         "  patblt X Y W H patcopy|patinvert|dstinvert|blackness|whiteness|0xCODE\n"
         "  image FILE X Y W H            the picture stretched into the box: a JPEG, or a PNG without\n"
         "                                transparency, as a 24-bit DIB (StretchDIBits); a PNG with\n"
         "                                transparency as a 32-bit DIB blended by its alpha (AlphaBlend)\n"
         "  transparent FILE X Y W H R G B   the picture without its pixels of that colour\n"
         "  alphablend FILE X Y W H ALPHA    the picture over what lies below, by its alpha times ALPHA/255\n"
         "  gradient X Y W H R G B R G B [h|v]\n"
         "  clip X Y W H | clip none      narrows the clip to the box, or removes it\n"
         "  path begin|end|stroke|fill|strokefill|clip   shapes and text between begin and end make the path\n"
         "  transform M11 M12 M21 M22 DX DY | transform none   the world transform (DX, DY in points)\n"
         "  save | restore\n"
         "  escape CODE [HEX | @FILE]     ExtEscape with CODE (decimal or 0x...) and the input bytes HEX,\n"
         "                                or FILE's bytes; the driver's answer is not checked (a picture\n"
         "                                has no driver)\n";
}

// The one-point tolerance absorbs rounding: 594 x 841 still answers A4, whereas a landscape 842 x
// 595 answers nothing. No two papers in the table lie that close together, so the order of the
// search does not matter.
std::string DrawScript::PaperName() const {
  if (!paper_.empty()) return paper_;
  for (const auto& [name, index] : Names("paper"))
    if (std::abs(kPapers[index].cx - size_.cx) <= 1 && std::abs(kPapers[index].cy - size_.cy) <= 1) return name;
  return "";
}

DrawScript DrawScript::Read(const std::filesystem::path& path) {
  // Binary mode leaves carriage returns in the text; Split treats them as blanks, so files with
  // Windows line ends parse the same.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DrawScriptError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return Parse(text.str());
  } catch (const DrawScriptError& e) {
    throw DrawScriptError(path.string() + ": " + e.what());
  }
}

void DrawScript::Run(HDC hdc, const Target& target) const {
  // Everything the script changes is put back by the outer save.
  int level = SaveDC(hdc);
  if (level == 0) throw DrawScriptError("the DC cannot be drawn on (error " + std::to_string(GetLastError()) + ")");
  // World transforms work only in advanced mode, so this must come before any "transform"
  // statement runs.
  SetGraphicsMode(hdc, GM_ADVANCED);
  // The anisotropic mode allows separate horizontal and vertical scales, and GDI ignores the
  // extents unless it is set first. 720 units map to one inch of device pixels: at 600 dpi, 72
  // points are 720 units and cover 600 pixels.
  SetMapMode(hdc, MM_ANISOTROPIC);
  SetWindowExtEx(hdc, 720, 720, nullptr);
  SetViewportExtEx(hdc, target.dpiX, target.dpiY, nullptr);
  // Shifts the origin so that 0 0 is the paper's corner and not the DC's. With an offset of 100
  // pixels at 600 dpi, X 0 falls on pixel -100 and X 12 points on pixel 0.
  SetViewportOrgEx(hdc, -target.offset.x, -target.offset.y, nullptr);
  {
    // The block ends the Runner's life after RestoreDC on both paths, since its destructor deletes
    // objects that must no longer be selected.
    Runner runner(hdc, target);
    try {
      for (const Statement& s : statements_) runner.Do(s);
    } catch (...) {
      RestoreDC(hdc, level);
      SetGraphicsMode(hdc, GM_COMPATIBLE);
      throw;
    }
    // Restoring by the saved level, not by one step, also unwinds any "save" the script left open.
    RestoreDC(hdc, level);
  }
  // Comes after RestoreDC because GDI refuses to leave advanced mode while a world transform other
  // than the identity is set. The DC ends in compatible mode whatever mode it arrived in.
  SetGraphicsMode(hdc, GM_COMPATIBLE);
}

}  // namespace qvhost

#include "platform/device/page_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/device/image_data.h"
#include "platform/device/qnt_reader.h"
#include "platform/device/record_fields.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/clipping.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/png_files.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/codepage.h"
#include "platform/outside/packbits/packbits.h"

namespace qv::device {

const uint8_t* SheetPicture::Pixel(int x, int y) const {
  if (!bits || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
  return bits + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
}

bool SheetPicture::WritePng(const std::string& path, std::string* error) const {
  if (!ok || !bitmap) {
    if (error) *error = "no picture";
    return false;
  }
  return qv::gdi::WriteBitmapPng(Bitmap(), path, error);
}

namespace {

// Stops the drawing at the operator that cannot be drawn.
struct Undrawable {
  std::string why;
};

// A record's fields; a field that is missing or no number stops the drawing.
class Fields : public RecordFields {
 public:
  explicit Fields(std::string_view text) : RecordFields(text) {}
  bool Has(std::string_view key) const { return Find(key).has_value(); }
  std::string_view Text(std::string_view key) const {
    auto v = Find(key);
    if (!v) throw Undrawable{"no " + std::string(key)};
    return *v;
  }
  double Num(std::string_view key) const {
    auto v = Number(Text(key));
    if (!v) throw Undrawable{"a number reads \"" + std::string(Text(key)) + "\""};
    return *v;
  }
  std::vector<double> Nums(std::string_view key) const {
    auto v = Numbers(key);
    if (!v) throw Undrawable{"a list of numbers reads \"" + std::string(Text(key)) + "\""};
    return *v;
  }
  // A colour operand as a picture colour; grey is darkness (0 white).
  COLORREF Colour() const {
    const int space = static_cast<int>(Num("space"));
    auto bytes = ColourBytes(space);
    if (!bytes) throw Undrawable{"a colour reads \"" + std::string(Text("colour")) + "\""};
    const auto& b = *bytes;
    if (space == 3) return RGB(255 - b[0], 255 - b[0], 255 - b[0]);
    return RGB(b[2], b[1], b[0]);
  }
};

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  std::pair<double, double> Apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
  // This one, then `next`.
  Affine Then(const Affine& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  static Affine Of(const std::vector<double>& m) {
    if (m.size() != 6) throw Undrawable{"a matrix of " + std::to_string(m.size()) + " values"};
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
  }
};

int Round(double v) {
  if (!(v > -1e7 && v < 1e7)) throw Undrawable{"a coordinate past the picture's reach"};
  return static_cast<int>(std::floor(v + 0.5));
}

// A DIB of 24-bit rows, padded to whole words, top-down, ready for StretchDIBits.
struct RowImage {
  BITMAPINFO info{};
  std::vector<uint8_t> rows;
  RowImage(int width, int height) {
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    rows.assign(Stride(width) * static_cast<size_t>(height), 0);
  }
  static size_t Stride(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }
};

// A one-bit DIB of packed rows; bit value 1 is white, 0 black.
struct BitImage {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  std::vector<uint8_t> rows;
  BitImage(std::span<const uint8_t> packed, int width, int height, bool invert) {
    info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    const size_t in = (static_cast<size_t>(width) + 7) / 8, out = (in + 3) & ~size_t{3};
    rows.assign(out * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
      for (size_t i = 0; i < in; ++i)
        rows[y * out + i] = static_cast<uint8_t>(invert ? ~packed[y * in + i] : packed[y * in + i]);
  }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

// Paints the brush where a one-bit source is black and leaves the rest (source 0, destination 1).
constexpr DWORD kBrushWhereBlack = 0x00B8074A;

// Bytes of a record's data, which the reader has checked lie inside the job.
std::span<const uint8_t> DataOf(std::span<const uint8_t> job, const QntRecord& r) {
  if (r.dataAt > job.size() || r.dataSize > job.size() - r.dataAt) throw Undrawable{"data past the end of the job"};
  return job.subspan(r.dataAt, r.dataSize);
}

class SheetDrawer {
 public:
  SheetDrawer(std::span<const uint8_t> job, const SheetRequest& request) : job_(job), request_(request) {}
  ~SheetDrawer() { Release(); }

  SheetPicture Draw() {
    // A job the printer cannot read is not drawn at all: the record before the error may announce
    // data that the job does not hold. So the job is read twice, first to check it, then to draw
    // each record as it comes, for the records of a long job kept at once take far more memory
    // than its bytes. The picture unpacks an image's samples itself, once it has weighed them.
    std::string why;
    const QntReading reading = ReadQntJob(
        job_,
        [&](QntRecord& r) {
          if (r.kind == "error") why = Fields(r.fields).Unquoted("why").value_or("");
        },
        ImageSamples::kLeavePacked);
    if (!reading.ok) return Fail("the job cannot be read: " + why, reading.bytes);
    std::string kind;
    uint64_t offset = 0;
    try {
      ReadQntJob(
          job_,
          [&](QntRecord& r) {
            kind = r.kind;
            offset = r.offset;
            if (r.kind.size() == 2) Operator(r);
          },
          ImageSamples::kLeavePacked);
    } catch (const Undrawable& e) {
      return Fail("'" + kind + "': " + e.why, offset);
    } catch (const std::bad_alloc&) {
      return Fail("'" + kind + "': no memory to draw it", offset);
    }
    if (!picture_.bitmap) {
      return Fail("the job has " + std::to_string(sheets_) + (sheets_ == 1 ? " sheet" : " sheets") + ", not sheet " +
                      std::to_string(request_.sheet),
                  reading.bytes);
    }
    if (onSheet_) return Fail("sheet " + std::to_string(request_.sheet) + " has no end ('ED')", reading.bytes);
    Release();
    picture_.ok = true;
    picture_.sheets = sheets_;
    return std::move(picture_);
  }

 private:
  SheetPicture Fail(std::string why, uint64_t at) {
    Release();
    SheetPicture failed;
    failed.error = std::move(why);
    failed.errorOffset = at;
    failed.sheets = sheets_;
    return failed;
  }

  void Release() {
    if (dc_) {
      if (inPath_) AbortPath(dc_);
      SelectObject(dc_, GetStockObject(WHITE_BRUSH));
      SelectObject(dc_, GetStockObject(BLACK_PEN));
      SelectObject(dc_, oldBitmap_);
      DeleteDC(dc_);
      dc_ = nullptr;
    }
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(brush_), static_cast<HGDIOBJ>(pen_)})
      if (o) DeleteObject(o);
    brush_ = nullptr;
    pen_ = nullptr;
  }

  void Operator(const QntRecord& r) {
    const std::string_view op = r.kind;
    const Fields f(r.fields);
    // A sheet with no 'ED' would run into the next one and draw both on one picture.
    if (op == "Ec" && onSheet_)
      throw Undrawable{"sheet " + std::to_string(sheets_ + 1) + " begins before sheet " + std::to_string(sheets_) +
                       " ends"};
    if (op == "Ec") return BeginSheet(f);
    if (op == "ED") {
      if (onSheet_) {
        ++picture_.operators;
        onSheet_ = false;
        done_ = true;
      }
      return;
    }
    if (onSheet_) ++picture_.operators;
    if (op == "FA") {
      if (f.Num("kind") == 1) resolution_ = static_cast<int>(f.Num("value"));
    } else if (op == "AA") {
      orientation_ = Affine::Of(f.Nums("matrix"));
      if (onSheet_) MakePicture(std::abs(orientation_.b) > 0.5);
    } else if (op == "Aa") {
      page_ = Affine::Of(f.Nums("matrix"));
      if (onSheet_ && !turnedSheet_) turnedSheet_ = TurnedSheet();
      UpdateMatrix();
    } else if (op == "AM") {
      if (f.Num("target") == 1) return void(penColour_ = f.Colour());
      Brush& b = Target(f);
      b.colour = f.Colour();
      b.kind = BrushKind::kSolid;
    } else if (op == "AN" || op == "An") {
      if (f.Num("target") == 1) return void(penColour_ = f.Colour());
      Brush& b = Target(f);
      b.kind = BrushKind::kHatch;
      b.colour = f.Colour();
      b.hatch = static_cast<int>(f.Num("hatch"));
      b.origin = {f.Num("x"), f.Num("y")};
    } else if (op == "AO" || op == "Ao") {
      if (f.Num("target") == 1) return void(penColour_ = f.Colour());
      Brush& b = Target(f);
      b.kind = BrushKind::kBits;
      b.colour = f.Colour();
      b.patternWidth = static_cast<int>(f.Num("width"));
      b.patternHeight = static_cast<int>(f.Num("height"));
      if (b.patternWidth == 0 || b.patternHeight == 0) throw Undrawable{"a pattern of no pixels"};
      b.pattern.assign(DataOf(job_, r).begin(), DataOf(job_, r).end());
      b.origin = {f.Num("x"), f.Num("y")};
    } else if (op == "AP") {
      if (f.Num("target") == 1) return;
      ColourPattern(Target(f), f, DataOf(job_, r));
    } else if (op == "AQ") {
      if (f.Num("target") != 1) {
        Brush& b = Target(f);
        b.opaqueBackground = f.Num("mode") == 1;
        if (b.opaqueBackground) b.background = f.Colour();
      }
    } else if (op == "AL") {
      const int kind = static_cast<int>(f.Num("kind"));
      const uint32_t value = static_cast<uint32_t>(f.Num("value"));
      if (kind == 1) {
        if (value < 1 || value > 16) throw Undrawable{"mix " + std::to_string(value)};
        mix_ = static_cast<int>(value);
      } else {
        rop3_ = value & 0xFF;
      }
    } else if (op == "AD" || op == "Ad") {
      lineWidth_ = f.Num("width");
    } else if (op == "AE") {
      cap_ = static_cast<int>(f.Num("cap"));
    } else if (op == "AF") {
      join_ = static_cast<int>(f.Num("join"));
    } else if (op == "AH" || op == "Ah") {
      dashes_ = f.Num("style") == 6 ? f.Nums("lengths") : std::vector<double>{};
    } else if (op == "AJ") {
      fillRule_ = f.Num("rule") == 1 ? ALTERNATE : WINDING;
    } else if (op == "AK") {
      paint_ = static_cast<int>(f.Num("paint"));
    } else if (op == "AV") {
      table_.assign(DataOf(job_, r).begin(), DataOf(job_, r).end());
      tableFormat_ = static_cast<int>(f.Num("format"));
    } else if (op == "DA") {
      fontNumber_ = static_cast<int>(f.Num("font"));
    } else if (op == "Db") {
      fontMatrix_ = Affine::Of(f.Nums("matrix"));
    } else if (op == "DH" || op == "DL") {
      glyphs_[static_cast<uint64_t>(f.Num("offset"))] = DataOf(job_, r);
    } else if (onSheet_) {
      Drawing(r, op, f);
    }
  }

  void Drawing(const QntRecord& r, std::string_view op, const Fields& f) {
    if (op == "AR") {
      SelectClipRgn(dc_, nullptr);
    } else if (op == "AB" || op == "Ab") {
      const RECT box = Box(f.Num("left"), f.Num("top"), f.Num("right"), f.Num("bottom"));
      IntersectClipRect(dc_, box.left, box.top, box.right, box.bottom);
    } else if (op == "BA") {
      if (inPath_) AbortPath(dc_);
      BeginPath(dc_);
      inPath_ = true;
    } else if (!inPath_ && (op == "BB" || op == "Bb" || op == "BP" || op == "Bp" || op == "B0" || op == "BU" ||
                            op == "Bu" || op == "BC")) {
      // Points and lines build a path; outside one they would draw what the job never paints.
      throw Undrawable{"a path operator outside a path ('BA' to 'BD')"};
    } else if (op == "BB" || op == "Bb") {
      point_ = {f.Num("x"), f.Num("y")};
      const POINT p = Map(point_.first, point_.second);
      MoveToEx(dc_, p.x, p.y, nullptr);
    } else if (op == "BP" || op == "Bp") {
      const std::vector<double> v = f.Nums("points");
      for (size_t i = 0; i + 1 < v.size(); i += 2) LineToPoint(v[i], v[i + 1]);
    } else if (op == "B0") {
      const std::vector<double> v = f.Nums("deltas");
      for (size_t i = 0; i + 1 < v.size(); i += 2) LineToPoint(point_.first + v[i], point_.second + v[i + 1]);
    } else if (op == "BU" || op == "Bu") {
      const std::vector<double> v = f.Nums("points");
      std::vector<POINT> points;
      for (size_t i = 0; i + 1 < v.size(); i += 2) points.push_back(Map(v[i], v[i + 1]));
      if (!points.empty()) {
        PolyBezierTo(dc_, points.data(), static_cast<DWORD>(points.size()));
        point_ = {v[v.size() - 2], v.back()};
      }
    } else if (op == "BC") {
      CloseFigure(dc_);
    } else if (op == "BD") {
      EndOpenPath();
      PaintPath();
    } else if (op == "AC") {
      EndOpenPath();
      ChargeArea(ClosedPath());
      SelectClipPath(dc_, RGN_AND);
    } else if (op == "CG" || op == "Cg") {
      Rect(f.Num("left"), f.Num("top"), f.Num("right"), f.Num("bottom"));
    } else if (op == "Cc") {
      const double cx = f.Num("cx"), cy = f.Num("cy"), rx = f.Num("rx"), ry = f.Num("ry");
      const RECT box = Box(cx - rx, cy - ry, cx + rx, cy + ry);
      Charge(box, PenReach());
      Realise();
      if (paint_ != 1) {
        HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
        FillWithBrush([&] { Ellipse(dc_, box.left, box.top, box.right, box.bottom); });
        SelectObject(dc_, pen);
      }
      if (paint_ != 2) {
        Realise();
        HGDIOBJ brush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        Ellipse(dc_, box.left, box.top, box.right, box.bottom);
        SelectObject(dc_, brush);
      }
    } else if (op == "Cq") {
      Image(f, DataOf(job_, r));
    } else if (op == "Cp") {
      Stencil(f, DataOf(job_, r));
    } else if (op == "DE") {
      Glyph(f.Num("x"), f.Num("y"), DataOf(job_, r));
    } else if (op == "DI" || op == "Di" || op == "DM" || op == "Dm") {
      auto stored = glyphs_.find(static_cast<uint64_t>(f.Num("offset")));
      if (stored == glyphs_.end()) throw Undrawable{"no glyph was stored at offset " + std::string(f.Text("offset"))};
      Glyph(f.Num("x"), f.Num("y"), stored->second);
    } else if (op == "Eg") {
      ++picture_.formPlacements;
    } else if (op == "DC" || op == "Dc" || op == "DD" || op == "Dd") {
      DeviceString(op, f, DataOf(job_, r));
    }
    // The rest ('EP', 'FF', 'AI', 'FB', 'FE', 'FH', 'FC', 'EE', 'EH', 'EF') set up the job or the
    // device and draw nothing.
  }

  // ---- the sheet

  void BeginSheet(const Fields& f) {
    ++sheets_;
    if (sheets_ != request_.sheet || done_) return;
    const int code = static_cast<int>(f.Num("size"));
    PaperSize size;
    if (code == 'Q') {
      size = {f.Num("width"), f.Num("height")};
    } else {
      auto known = request_.paper.find(code);
      if (known == request_.paper.end())
        throw Undrawable{"paper size code " + std::to_string(code) + " is not in the device data's paper records"};
      size = known->second;
    }
    dpi_ = request_.dpi ? request_.dpi : resolution_ ? resolution_ : 600;
    if (dpi_ < 24 || dpi_ > 2400) throw Undrawable{"a resolution of " + std::to_string(dpi_) + " dpi"};
    if (!(size.widthMm >= 1 && size.heightMm >= 1)) throw Undrawable{"a sheet of " + SheetText(size)};
    if (!Fits(size, request_.largestSheet))
      throw Undrawable{"a sheet of " + SheetText(size) + " is larger than the device's largest paper (" +
                       SheetText(request_.largestSheet) + ")"};
    sheetPoints_ = {size.widthMm * 72 / 25.4, size.heightMm * 72 / 25.4};
    // Images are bounded by the sheet at the job's own resolution, whatever the picture's.
    const int jobDpi = resolution_ > 0 ? resolution_ : dpi_;
    if (jobDpi < 24 || jobDpi > 2400) throw Undrawable{"a resolution of " + std::to_string(jobDpi) + " dpi"};
    jobDpi_ = jobDpi;
    sheetJobPixels_ = static_cast<uint64_t>(std::lround(size.widthMm * jobDpi / 25.4)) *
                      static_cast<uint64_t>(std::lround(size.heightMm * jobDpi / 25.4));
    sheetPixels_ = {static_cast<int>(std::lround(size.widthMm * dpi_ / 25.4)),
                    static_cast<int>(std::lround(size.heightMm * dpi_ / 25.4))};
    picture_.dpi = dpi_;
    picture_.operators = 1;
    dc_ = CreateCompatibleDC(nullptr);
    SetStretchBltMode(dc_, COLORONCOLOR);
    turnedSheet_.reset();
    onSheet_ = true;
    MakePicture(false);
  }

  static std::string SheetText(const PaperSize& size) {
    auto mm = [](double v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", v);
      std::string_view t = text;
      if (t.ends_with(".0")) t.remove_suffix(2);
      return std::string(t);
    };
    return mm(size.widthMm) + " x " + mm(size.heightMm) + " mm";
  }

  // Whether a sheet fits the largest paper either way round, to the tenth of a millimetre both are
  // rounded to.
  static bool Fits(const PaperSize& sheet, const PaperSize& largest) {
    const auto [shorter, longer] = std::minmax(sheet.widthMm, sheet.heightMm);
    const auto [mostShort, mostLong] = std::minmax(largest.widthMm, largest.heightMm);
    return shorter <= mostShort + 0.05 && longer <= mostLong + 0.05;
  }

  // A blank picture of the sheet, upright as the orientation shows it: turned a quarter when the
  // orientation swaps the axes (a landscape page on the sheet).
  void MakePicture(bool turned) {
    const int width = turned ? sheetPixels_.second : sheetPixels_.first;
    const int height = turned ? sheetPixels_.first : sheetPixels_.second;
    if (picture_.bitmap && picture_.width == width && picture_.height == height) return UpdateMatrix();
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
      throw Undrawable{"no memory for a picture of " + std::to_string(width) + " x " + std::to_string(height)};
    HGDIOBJ previous = SelectObject(dc_, bitmap);
    if (!oldBitmap_) oldBitmap_ = previous;
    picture_.bitmap = std::shared_ptr<void>(bitmap, [](void* b) { DeleteObject(static_cast<HBITMAP>(b)); });
    picture_.bits = static_cast<const uint8_t*>(bits);
    picture_.stride = RowImage::Stride(width);
    picture_.width = width;
    picture_.height = height;
    PatBlt(dc_, 0, 0, width, height, WHITENESS);
    UpdateMatrix();
  }

  // Whether the page matrices of this sheet give points of the sheet turned a quarter. 'AA' tells
  // which way the sheet's pages read (its axes swapped: across the sheet, as a landscape page or a
  // booklet's spread). Page matrices give points of the sheet as the job lays it out, width and
  // length swapped for a landscape job; a page turned on its sheet turns by its own matrix. So
  // when the pages read across the sheet without being turned on it (a landscape page), or turn on
  // it while the sheet reads upright (landscape pages 2-up), the matrices' space is the sheet
  // turned a quarter.
  bool TurnedSheet() const {
    const bool across = std::abs(orientation_.b) > 0.5;
    const bool pageTurned = page_ && std::abs(page_->b) > std::abs(page_->a);
    return across != pageTurned;
  }

  // Device pixels to picture pixels: the page matrix ('Aa') gives points of the sheet with y up
  // (turned back a quarter first when the job laid the sheet out turned), the orientation matrix
  // ('AA') turns the sheet upright as its pages read, and its box is then moved to the origin.
  void UpdateMatrix() {
    const bool turned = turnedSheet_.value_or(TurnedSheet());
    // (x, y) to (-y, x): a landscape layout's points onto the sheet as it is fed.
    const Affine o = turned ? Affine{0, 1, -1, 0, 0, 0}.Then(orientation_) : orientation_;
    const double w = turned ? sheetPoints_.second : sheetPoints_.first;
    const double h = turned ? sheetPoints_.first : sheetPoints_.second;
    double minX = 1e300, minY = 1e300;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
      auto [tx, ty] = o.Apply(x, y);
      minX = std::min(minX, tx);
      minY = std::min(minY, ty);
    }
    Affine place = o;
    place.e -= minX;
    place.f -= minY;
    const double scale = dpi_ / 72.0;
    // Before the job's first 'Aa' the device draws in its own pixels from the sheet's top left.
    const double pixel = 72.0 / jobDpi_;
    const Affine page = page_.value_or(Affine{pixel, 0, 0, -pixel, 0, h});
    toPicture_ = page.Then(place).Then(Affine{scale, 0, 0, scale, 0, 0});
  }

  POINT Map(double x, double y) const {
    auto [px, py] = toPicture_.Apply(x, y);
    return {Round(px), Round(py)};
  }

  RECT Box(double left, double top, double right, double bottom) const {
    const POINT a = Map(left, top), b = Map(right, bottom);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  double Scale() const { return std::sqrt(std::abs(toPicture_.a * toPicture_.d - toPicture_.b * toPicture_.c)); }

  // ---- brushes and pens

  enum class BrushKind { kSolid, kHatch, kBits, kColour };

  // A brush as the job sets it up: the fill brush, or the pattern operand of image raster
  // operations, which the job keeps apart (an image's stipple must not become the next fill).
  struct Brush {
    BrushKind kind = BrushKind::kSolid;
    COLORREF colour = RGB(0, 0, 0), background = RGB(255, 255, 255);
    bool opaqueBackground = false;
    int hatch = 1, patternWidth = 0, patternHeight = 0;
    std::vector<uint8_t> pattern;
    std::optional<RowImage> colourPattern;
    std::pair<double, double> origin{0, 0};
  };

  // Colour target 3 is the pattern operand of images; any other but the pen (1) is the fill brush.
  Brush& Target(const Fields& f) { return f.Num("target") == 3 ? imagePattern_ : fill_; }

  void ColourPattern(Brush& b, const Fields& f, std::span<const uint8_t> data) {
    const int width = static_cast<int>(f.Num("width")), height = static_cast<int>(f.Num("height"));
    const int space = static_cast<int>(f.Num("space"));
    const size_t per = space == 3 ? 1 : 3;
    if (width == 0 || height == 0 || data.size() != per * width * height)
      throw Undrawable{"a colour pattern of " + std::to_string(data.size()) + " bytes for " + std::to_string(width) +
                       " x " + std::to_string(height)};
    b.colourPattern = RowImage(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* out = b.colourPattern->rows.data() + y * RowImage::Stride(width) + x * 3;
        const uint8_t* in = data.data() + (static_cast<size_t>(y) * width + x) * per;
        for (int c = 0; c < 3; ++c) out[c] = per == 1 ? 255 - in[0] : in[c];
      }
    b.kind = BrushKind::kColour;
    b.origin = {f.Num("x"), f.Num("y")};
  }

  // A brush of `b`'s kind: `colour` of the set bits, `other` of the rest (a pattern).
  static HBRUSH MakeBrush(const Brush& b, COLORREF colour, COLORREF other) {
    switch (b.kind) {
      case BrushKind::kSolid: return CreateSolidBrush(colour);
      case BrushKind::kHatch: {
        static constexpr int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                           HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
        if (b.hatch < 2 || b.hatch > 7) return CreateSolidBrush(colour);
        return CreateHatchBrush(kHatches[b.hatch - 2], colour);
      }
      case BrushKind::kBits: {
        // A packed DIB: a set bit takes the brush colour.
        const size_t in = (static_cast<size_t>(b.patternWidth) + 7) / 8, out = (in + 3) & ~size_t{3};
        if (b.pattern.size() < in * b.patternHeight) throw Undrawable{"a pattern shorter than its rows"};
        std::vector<uint8_t> packed(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + out * b.patternHeight);
        const BITMAPINFOHEADER header{
            sizeof(BITMAPINFOHEADER), b.patternWidth, -b.patternHeight, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
        const RGBQUAD quads[2] = {{GetBValue(other), GetGValue(other), GetRValue(other), 0},
                                  {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0}};
        std::memcpy(packed.data(), &header, sizeof header);
        std::memcpy(packed.data() + sizeof header, quads, sizeof quads);
        for (int y = 0; y < b.patternHeight; ++y)
          std::memcpy(packed.data() + sizeof header + sizeof quads + y * out, b.pattern.data() + y * in, in);
        return CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
      }
      case BrushKind::kColour: {
        const RowImage& p = *b.colourPattern;
        std::vector<uint8_t> packed(sizeof(BITMAPINFOHEADER) + p.rows.size());
        std::memcpy(packed.data(), &p.info.bmiHeader, sizeof(BITMAPINFOHEADER));
        std::memcpy(packed.data() + sizeof(BITMAPINFOHEADER), p.rows.data(), p.rows.size());
        return CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
      }
    }
    return CreateSolidBrush(colour);
  }

  void SelectBrush(HBRUSH brush) {
    SelectObject(dc_, brush);
    if (brush_) DeleteObject(brush_);
    brush_ = brush;
  }

  // A fill in the current brush: a transparent background of a hatch or bit pattern keeps the
  // destination, which is drawn as two fills (clear the set bits, then add the colour).
  template <class Fill>
  void FillWithBrush(Fill fill) {
    const Brush& b = fill_;
    SetOrigin(b);
    if (b.kind == BrushKind::kHatch && b.hatch >= 2 && b.hatch <= 7 && !b.opaqueBackground) {
      SetBkMode(dc_, TRANSPARENT);
      SelectBrush(MakeBrush(b, b.colour, 0));
      SetROP2(dc_, mix_);
      fill();
      return;
    }
    if (b.kind == BrushKind::kBits && !b.opaqueBackground && mix_ == R2_COPYPEN) {
      SelectBrush(MakeBrush(b, RGB(0, 0, 0), RGB(255, 255, 255)));
      SetROP2(dc_, R2_MASKPEN);
      fill();
      SelectBrush(MakeBrush(b, b.colour, RGB(0, 0, 0)));
      SetROP2(dc_, R2_MERGEPEN);
      fill();
      SetROP2(dc_, R2_COPYPEN);
      return;
    }
    SelectOpaque(b);
    SetROP2(dc_, mix_);
    fill();
  }

  void SetOrigin(const Brush& b) {
    const POINT origin = Map(b.origin.first, b.origin.second);
    SetBrushOrgEx(dc_, origin.x, origin.y, nullptr);
  }

  // `b` as an opaque brush: a pattern's clear bits in its background colour.
  void SelectOpaque(const Brush& b) {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, b.background);
    SelectBrush(MakeBrush(b, b.colour, b.background));
  }

  void Realise() {
    static constexpr DWORD kCaps[] = {PS_ENDCAP_FLAT, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE};
    static constexpr DWORD kJoins[] = {PS_JOIN_MITER, PS_JOIN_ROUND, PS_JOIN_BEVEL};
    DWORD style = PS_GEOMETRIC | kCaps[std::clamp(cap_, 1, 3) - 1] | kJoins[std::clamp(join_, 1, 3) - 1];
    std::vector<DWORD> dashes;
    for (double d : dashes_) dashes.push_back(static_cast<DWORD>(std::max(1L, std::lround(d * Scale()))));
    if (!dashes.empty() && dashes.size() <= 16) style |= PS_USERSTYLE;
    else dashes.clear();
    const LOGBRUSH solid{BS_SOLID, penColour_, 0};
    const DWORD width = static_cast<DWORD>(std::max(1L, std::lround(lineWidth_ * Scale())));
    HPEN pen =
        ExtCreatePen(style, width, &solid, static_cast<DWORD>(dashes.size()), dashes.empty() ? nullptr : dashes.data());
    if (!pen) pen = CreatePen(PS_SOLID, 1, penColour_);
    SelectObject(dc_, pen);
    if (pen_) DeleteObject(pen_);
    pen_ = pen;
    SetPolyFillMode(dc_, fillRule_);
    SetROP2(dc_, mix_);
  }

  // ---- shapes

  void LineToPoint(double x, double y) {
    point_ = {x, y};
    const POINT p = Map(x, y);
    LineTo(dc_, p.x, p.y);
  }

  // ---- the work of drawing

  // Drawing is bounded as images are: a short job of many full-sheet fills or wide strokes would
  // otherwise keep the printer busy for hours. Each operation is charged the pixels of its box on
  // the picture.
  static constexpr uint64_t kSheetsOfWork = 64;

  void Charge(RECT box, int reach) {
    box = {std::max(box.left - reach, 0), std::max(box.top - reach, 0), std::min(box.right + reach, picture_.width),
           std::min(box.bottom + reach, picture_.height)};
    if (box.right <= box.left || box.bottom <= box.top) return;
    Spend(static_cast<uint64_t>(box.right - box.left) * static_cast<uint64_t>(box.bottom - box.top));
  }

  void Spend(uint64_t pixels) {
    work_ += pixels;
    if (work_ > kSheetsOfWork * static_cast<uint64_t>(picture_.width) * static_cast<uint64_t>(picture_.height))
      throw Undrawable{"more drawing than " + std::to_string(kSheetsOfWork) + " times the sheet's pixels"};
  }

  // A closed path as the device holds it: its points and their kinds (PT_MOVETO ...).
  struct PathPoints {
    std::vector<POINT> points;
    std::vector<BYTE> types;
  };
  PathPoints ClosedPath() {
    PathPoints path;
    const int n = GetPath(dc_, nullptr, nullptr, 0);
    if (n > 0) {
      path.points.resize(n);
      path.types.resize(n);
      GetPath(dc_, path.points.data(), path.types.data(), n);
    }
    return path;
  }

  // Where an edge crosses a row, the rasteriser spends about as long as on 100 to 250 pixels of a
  // fill (measured on a sheet at 600 dpi), and the area holds some 50 bytes for it until it is
  // dropped. Charged 1024, the largest area the budget lets a job build (a sixteenth of the sheet's
  // pixels in crossings) holds about as many bytes as the picture itself.
  static constexpr uint64_t kPixelsPerCrossing = 1024;

  // Turning a path into an area (a fill or a clip) walks every row the path spans and, on each, every
  // edge crossing it, off the picture too: a path of many tall edges costs far more than the pixels
  // of its box (a few clip paths of 65,535 points zig-zagging down a sheet took minutes). Each edge
  // is charged the rows it crosses; a curve by its control points, for it crosses no row more often.
  void ChargeArea(const PathPoints& path) {
    if (path.points.empty()) return;
    uint64_t crossings = 0;
    LONG top = path.points[0].y, bottom = top;
    auto rows = [](POINT a, POINT b) { return static_cast<uint64_t>(std::abs(int64_t{a.y} - b.y)); };
    size_t figure = 0;  // where the figure being walked starts; each figure is closed for its area
    for (size_t i = 1; i <= path.points.size(); ++i) {
      if (i == path.points.size() || (path.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) {
        crossings += rows(path.points[i - 1], path.points[figure]);
        figure = i;
        continue;
      }
      crossings += rows(path.points[i - 1], path.points[i]);
    }
    for (const POINT& p : path.points) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    Spend((crossings + static_cast<uint64_t>(int64_t{bottom} - top)) * kPixelsPerCrossing);
  }

  // A wide stroke is drawn as one region a segment and a join, each as tall as the rows it spans: it is
  // charged like an area's edges, so a long zig-zag of a wide pen costs what it takes to draw.
  void ChargeStroke(const PathPoints& path) {
    if (path.points.size() < 2) return;
    const auto reach = static_cast<uint64_t>(PenReach());
    uint64_t crossings = 0;
    for (size_t i = 1; i < path.points.size(); ++i)
      crossings += static_cast<uint64_t>(std::abs(int64_t{path.points[i].y} - path.points[i - 1].y)) + 2 * reach;
    Spend(crossings * kPixelsPerCrossing);
  }

  // How far a stroke reaches past its path, in picture pixels.
  int PenReach() const { return static_cast<int>(std::min(1e7, std::ceil(lineWidth_ * Scale() / 2 + 1))); }

  static RECT Bounds(const std::vector<POINT>& points) {
    if (points.empty()) return {};
    RECT box{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (const POINT& p : points)
      box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
             std::max(box.bottom, p.y + 1)};
    return box;
  }

  void EndOpenPath() {
    if (!inPath_) throw Undrawable{"no path was begun"};
    EndPath(dc_);
    inPath_ = false;
  }

  // The path just ended, painted with the operation of 'AK'. A fill may take two passes, so it goes
  // through a region; a stroke after a fill draws the same path again.
  void PaintPath() {
    Realise();
    const PathPoints path = ClosedPath();
    const std::vector<POINT>& points = path.points;
    const std::vector<BYTE>& types = path.types;
    Charge(Bounds(points), paint_ == 2 ? 0 : PenReach());
    if (paint_ != 1) ChargeArea(path);
    if (paint_ != 2) ChargeStroke(path);
    if (paint_ == 1) {
      StrokePath(dc_);
      return;
    }
    HRGN area = PathToRegion(dc_);
    if (area) {
      FillWithBrush([&] { PaintRgn(dc_, area); });
      DeleteObject(area);
    }
    if (paint_ != 3 || points.empty()) return;
    Realise();
    BeginPath(dc_);
    for (size_t i = 0; i < points.size(); ++i) {
      const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
      if (kind == PT_MOVETO) {
        MoveToEx(dc_, points[i].x, points[i].y, nullptr);
      } else if (kind == PT_BEZIERTO && i + 2 < points.size()) {
        PolyBezierTo(dc_, &points[i], 3);
        i += 2;
      } else {
        LineTo(dc_, points[i].x, points[i].y);
      }
      if (types[i] & PT_CLOSEFIGURE) CloseFigure(dc_);
    }
    EndPath(dc_);
    StrokePath(dc_);
  }

  void Rect(double left, double top, double right, double bottom) {
    const RECT box = Box(left, top, right, bottom);
    Charge(box, paint_ == 2 ? 0 : PenReach());
    if (paint_ != 1) {
      Realise();
      FillWithBrush([&] {
        HRGN area = CreateRectRgn(box.left, box.top, box.right, box.bottom);
        PaintRgn(dc_, area);
        DeleteObject(area);
      });
    }
    if (paint_ != 2) {
      Realise();
      HGDIOBJ old = SelectObject(dc_, GetStockObject(NULL_BRUSH));
      Rectangle(dc_, box.left, box.top, box.right, box.bottom);
      SelectObject(dc_, old);
    }
  }

  // ---- images

  void CheckPixels(uint64_t width, uint64_t height) const {
    const uint64_t limit = 4 * sheetJobPixels_;
    if (width * height > limit)
      throw Undrawable{"an image of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, more than four times the sheet's"};
    if (width * height > request_.mostImagePixels)
      throw Undrawable{"an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                       std::to_string(request_.mostImagePixels)};
  }

  // Sample `x` of a row of `bits` a sample, packed from the high bits.
  static uint32_t Sample(const uint8_t* row, uint32_t x, uint32_t bits) {
    if (bits == 8) return row[x];
    if (bits == 4) return row[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
    return row[x / 8] >> (7 - x % 8) & 1;
  }

  // The palette of an indexed image as picture colours. A colour entry is blue, green, red, as the
  // driver writes its device colours and an inserted image its colour table; a grey entry darkness.
  std::vector<COLORREF> Palette(int format, std::span<const uint8_t> bytes, size_t entries) const {
    std::vector<COLORREF> colours;
    const size_t per = format == 10 ? 1 : 3;
    for (size_t i = 0; i < entries && (i + 1) * per <= bytes.size(); ++i) {
      const uint8_t* e = bytes.data() + i * per;
      colours.push_back(per == 1 ? RGB(255 - e[0], 255 - e[0], 255 - e[0]) : RGB(e[2], e[1], e[0]));
    }
    return colours;
  }

  void Image(const Fields& f, std::span<const uint8_t> data) {
    const uint32_t width = static_cast<uint32_t>(f.Num("width")), height = static_cast<uint32_t>(f.Num("height"));
    if (!f.Has("format")) return;  // no samples: nothing to draw
    CheckPixels(width, height);
    ImageDataFacts facts{width, height, static_cast<uint32_t>(f.Num("format")), static_cast<uint32_t>(f.Num("bits")),
                         static_cast<uint32_t>(f.Num("method"))};
    const size_t maskBytes = f.Has("maskSize") ? static_cast<size_t>(f.Num("maskSize")) : 0;
    const bool jpeg = facts.format == 5;
    const uint32_t bits = facts.format == 4 ? 24 : facts.bitsPerSample;
    if (!jpeg && bits != 1 && bits != 4 && bits != 8 && bits != 24)
      throw Undrawable{"format " + std::to_string(facts.format) + " at " + std::to_string(bits) + " bits a sample"};
    if (maskBytes > data.size()) throw Undrawable{"a mask past the image's data"};
    const DecodedImage decoded = DecodeImageData(facts, data.subspan(maskBytes));
    if (!decoded.ok) throw Undrawable{"the image's samples: " + decoded.reason};
    const bool jpegGrey = jpeg && decoded.bytesPerRow == width;
    const uint64_t rowBits = uint64_t{width} * (jpeg ? (jpegGrey ? 8 : 24) : bits);
    if (decoded.bytesPerRow < (rowBits + 7) / 8 || decoded.pixels.size() < uint64_t{decoded.bytesPerRow} * height)
      throw Undrawable{"the image's samples are shorter than its rows"};
    std::vector<COLORREF> palette;
    if (facts.format >= 8 && facts.format <= 11) {
      // The palette lies just before the byte 1, bits, method and the u32 size behind it.
      const size_t length = static_cast<size_t>(f.Num("palette"));
      const size_t end = static_cast<size_t>(data.data() - job_.data()) - 7;
      palette = Palette(static_cast<int>(facts.format), job_.subspan(end - length, length),
                        static_cast<size_t>(f.Num("entries")));
    } else if (facts.format == 15) {
      palette = Palette(tableFormat_, table_, table_.size());
    }
    RowImage image(static_cast<int>(width), static_cast<int>(height));
    const size_t stride = RowImage::Stride(static_cast<int>(width));
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = decoded.pixels.data() + static_cast<size_t>(y) * decoded.bytesPerRow;
      uint8_t* out = image.rows.data() + y * stride;
      for (uint32_t x = 0; x < width; ++x, out += 3) {
        if (facts.format == 4 || (jpeg && !jpegGrey)) {
          std::memcpy(out, row + x * 3, 3);
        } else if (jpegGrey) {
          // The driver turns grey darkness into lightness before it compresses.
          out[0] = out[1] = out[2] = row[x];
        } else if (facts.format == 3) {
          const uint32_t darkness = Sample(row, x, bits) * 255 / ((1u << bits) - 1);
          out[0] = out[1] = out[2] = static_cast<uint8_t>(255 - darkness);
        } else {
          const uint32_t index = Sample(row, x, bits);
          const COLORREF c = index < palette.size() ? palette[index] : RGB(0, 0, 0);
          out[0] = GetBValue(c), out[1] = GetGValue(c), out[2] = GetRValue(c);
        }
      }
    }
    // What the mask keeps of the image, a byte a pixel.
    std::vector<uint8_t> keep;
    if (maskBytes) {
      const size_t maskRow = (width + 7) / 8;
      if (maskBytes < maskRow * height) throw Undrawable{"a mask shorter than its rows"};
      keep.resize(static_cast<size_t>(width) * height);
      for (uint32_t yy = 0; yy < height; ++yy)
        for (uint32_t xx = 0; xx < width; ++xx) keep[yy * width + xx] = data[yy * maskRow + xx / 8] >> (7 - xx % 8) & 1;
    }
    // The matrix takes a destination offset to the image's pixel. An image turned a quarter (a page
    // turned on the sheet) or mirrored is first laid out along the destination's axes, so that the
    // destination spans it through the inverse of a plain scale.
    Affine m = Affine::Of(f.Nums("matrix"));
    const bool straight = std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && m.a != 0 && m.d != 0;
    const bool turned = std::abs(m.a) < 1e-9 && std::abs(m.d) < 1e-9 && m.b != 0 && m.c != 0;
    if (!straight && !turned) throw Undrawable{"an image matrix that turns the image other than by quarters"};
    uint32_t w0 = width, h0 = height;
    if (turned) {
      // Destination x runs along the image's rows, y along its columns.
      Remap(image, keep, w0, h0, height, width, [](uint32_t x, uint32_t y) { return std::pair{y, x}; });
      std::swap(w0, h0);
      m = {m.b, 0, 0, m.c, m.f, m.e};
    }
    if (m.a < 0) {
      const uint32_t last = w0 - 1;
      Remap(image, keep, w0, h0, w0, h0, [last](uint32_t x, uint32_t y) { return std::pair{last - x, y}; });
      m.a = -m.a, m.e = w0 - m.e;
    }
    if (m.d < 0) {
      const uint32_t last = h0 - 1;
      Remap(image, keep, w0, h0, w0, h0, [last](uint32_t x, uint32_t y) { return std::pair{x, last - y}; });
      m.d = -m.d, m.f = h0 - m.f;
    }
    const int sw = static_cast<int>(w0), sh = static_cast<int>(h0);
    const double x = f.Num("x"), y = f.Num("y");
    const RECT box = Box(x - m.e / m.a, y - m.f / m.d, x + (w0 - m.e) / m.a, y + (h0 - m.f) / m.d);
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w == 0 || h == 0) return;
    Charge(box, 0);
    const DWORD rop = rop3_ ? RopOf(rop3_) : SRCCOPY;
    if (UsesPattern(rop)) {
      SetOrigin(imagePattern_);
      SelectOpaque(imagePattern_);
    }
    if (!keep.empty()) {
      // Black where the mask keeps the destination: clear the image there, then combine.
      const size_t stride0 = RowImage::Stride(sw), maskRow = (w0 + 7) / 8;
      std::vector<uint8_t> packed(maskRow * h0, 0);
      for (uint32_t yy = 0; yy < h0; ++yy)
        for (uint32_t xx = 0; xx < w0; ++xx) {
          if (keep[yy * w0 + xx]) packed[yy * maskRow + xx / 8] |= static_cast<uint8_t>(0x80 >> (xx % 8));
          else std::memset(image.rows.data() + yy * stride0 + xx * 3, 0, 3);
        }
      BitImage cut(packed, sw, sh, false);
      cut.info.colours[0] = RGBQUAD{255, 255, 255, 0};
      cut.info.colours[1] = RGBQUAD{0, 0, 0, 0};
      StretchDIBits(dc_, box.left, box.top, w, h, 0, 0, sw, sh, cut.rows.data(), cut.Info(), DIB_RGB_COLORS, SRCAND);
      StretchDIBits(dc_, box.left, box.top, w, h, 0, 0, sw, sh, image.rows.data(), &image.info, DIB_RGB_COLORS,
                    SRCPAINT);
      return;
    }
    StretchDIBits(dc_, box.left, box.top, w, h, 0, 0, sw, sh, image.rows.data(), &image.info, DIB_RGB_COLORS, rop);
  }

  // The image (and its mask, when it has one) laid out anew as `width` x `height` pixels, pixel
  // (x, y) taken from `from(x, y)` of the old layout of `oldWidth` pixels a row.
  template <class From>
  static void Remap(RowImage& image, std::vector<uint8_t>& keep, uint32_t oldWidth, uint32_t oldHeight, uint32_t width,
                    uint32_t height, From from) {
    RowImage out(static_cast<int>(width), static_cast<int>(height));
    std::vector<uint8_t> kept(keep.empty() ? 0 : keep.size());
    const size_t oldStride = RowImage::Stride(static_cast<int>(oldWidth)),
                 stride = RowImage::Stride(static_cast<int>(width));
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const auto [sx, sy] = from(x, y);
        if (sx >= oldWidth || sy >= oldHeight) continue;
        std::memcpy(out.rows.data() + y * stride + x * 3, image.rows.data() + sy * oldStride + sx * 3, 3);
        if (!kept.empty()) kept[y * width + x] = keep[sy * oldWidth + sx];
      }
    image = std::move(out);
    keep = std::move(kept);
  }

  // Whether a raster operation reads its pattern operand: its result changes with the pattern's bit.
  static bool UsesPattern(DWORD rop) {
    const uint32_t code = rop >> 16 & 0xFF;
    return ((code >> 4) & 0x0F) != (code & 0x0F);
  }

  static DWORD RopOf(uint32_t rop3) {
    switch (rop3) {
      case 0xCC: return SRCCOPY;
      case 0xAA: return 0x00AA0029;
      case 0xCA: return 0x00CA0749;
      case 0xB8: return kBrushWhereBlack;
      case 0xE2: return 0x00E20746;
      case 0x88: return SRCAND;
      case 0xEE: return SRCPAINT;
      case 0x66: return SRCINVERT;
      default: return static_cast<DWORD>(rop3) << 16;
    }
  }

  // A one-bit image: the brush where its bits say, the destination elsewhere.
  void Stencil(const Fields& f, std::span<const uint8_t> data) {
    const int width = static_cast<int>(f.Num("width")), height = static_cast<int>(f.Num("height"));
    if (width == 0 || height == 0) return;
    CheckPixels(width, height);
    if (data.size() < (static_cast<size_t>(width) + 7) / 8 * height) throw Undrawable{"stencil rows past its data"};
    const Affine m = Affine::Of(f.Nums("matrix"));
    if (std::abs(m.b) > 1e-9 || std::abs(m.c) > 1e-9 || m.a == 0 || m.d == 0)
      throw Undrawable{"a stencil matrix that turns the image"};
    const double x = f.Num("x"), y = f.Num("y");
    const RECT box = Box(x - m.e / m.a, y - m.f / m.d, x + (width - m.e) / m.a, y + (height - m.f) / m.d);
    // Polarity 1 paints where the bits are 0.
    const BitImage bits(data, width, height, f.Num("polarity") != 1);
    PaintBits(bits, box);
  }

  void PaintBits(const BitImage& bits, const RECT& box) {
    const int width = bits.info.header.biWidth, height = -bits.info.header.biHeight;
    Charge(box, 0);
    SelectBrush(CreateSolidBrush(fill_.colour));
    StretchDIBits(dc_, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, width, height,
                  bits.rows.data(), bits.Info(), DIB_RGB_COLORS, kBrushWhereBlack);
  }

  // ---- glyphs

  void Glyph(double x, double y, std::span<const uint8_t> data) {
    if (data.size() < 8) throw Undrawable{"a glyph record of " + std::to_string(data.size()) + " bytes"};
    const uint32_t header = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
    if (header & 0x400000) return BitmapGlyph(x, y, header, data);
    OutlineGlyph(x, y, header, data);
  }

  static float F32(const uint8_t* p) {
    const uint32_t v = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }

  void BitmapGlyph(double x, double y, uint32_t header, std::span<const uint8_t> data) {
    const float ox = F32(data.data() + 4), oy = F32(data.data() + 8);
    const int height = data[12] << 8 | data[13], width = data[14] << 8 | data[15];
    const size_t rowBytes = data[16];
    if (width == 0 || height == 0) return;
    if (!std::isfinite(ox) || !std::isfinite(oy)) throw Undrawable{"a glyph origin that is no number"};
    std::vector<uint8_t> rows;
    std::span<const uint8_t> bits = data.subspan(18);
    if (header & 0x2000000) {
      // Packed rows, with up to three filler bytes after them.
      bool unpacked = false;
      for (size_t cut = 0; cut <= 3 && cut <= bits.size() && !unpacked; ++cut)
        unpacked = qv::packbits::UnpackRows(bits.first(bits.size() - cut), rowBytes, height, rows);
      if (!unpacked) throw Undrawable{"the glyph's packed rows do not add up"};
      bits = rows;
    }
    if (bits.size() < rowBytes * height) throw Undrawable{"glyph rows past the record"};
    const BitImage image(bits, width, height, true);
    const double left = x + ox, top = y + oy;
    PaintBits(image, Box(left, top, left + width, top + height));
  }

  void OutlineGlyph(double x, double y, uint32_t header, std::span<const uint8_t> data) {
    const size_t points = data[4] << 8 | data[5], commands = data[6] << 8 | data[7];
    const bool floats = header & 0x200000;
    const size_t pointBytes = points * (floats ? 8 : 4);
    if (8 + pointBytes + (commands + 1) / 2 > data.size()) throw Undrawable{"outline glyph past its record"};
    auto point = [&](size_t i) {
      const uint8_t* p = data.data() + 8 + i * (floats ? 8 : 4);
      if (floats) return std::pair<double, double>{x + F32(p), y + F32(p + 4)};
      const int16_t px = static_cast<int16_t>(p[0] << 8 | p[1]), py = static_cast<int16_t>(p[2] << 8 | p[3]);
      return std::pair<double, double>{x + px / 64.0, y + py / 64.0};
    };
    SetPolyFillMode(dc_, WINDING);
    BeginPath(dc_);
    size_t next = 0;
    for (size_t c = 0; c < commands; ++c) {
      const uint8_t byte = data[8 + pointBytes + c / 2];
      const int command = c % 2 ? byte & 0xF : byte >> 4;
      const size_t take = command == 1 || command == 2 ? 1 : command == 4 ? 3 : 0;
      if (next + take > points) break;
      std::vector<POINT> ps;
      for (size_t i = 0; i < take; ++i) {
        auto [px, py] = point(next++);
        ps.push_back(Map(px, py));
      }
      if (command == 1) MoveToEx(dc_, ps[0].x, ps[0].y, nullptr);
      else if (command == 2) LineTo(dc_, ps[0].x, ps[0].y);
      else if (command == 4) PolyBezierTo(dc_, ps.data(), 3);
      else if (command == 5) CloseFigure(dc_);
      else if (command == 6) break;
    }
    EndPath(dc_);
    const PathPoints outline = ClosedPath();
    Charge(Bounds(outline.points), 0);
    ChargeArea(outline);
    SelectBrush(CreateSolidBrush(fill_.colour));
    SetROP2(dc_, mix_);
    FillPath(dc_);
    SetPolyFillMode(dc_, fillRule_);
  }

  // ---- device-font strings

  // A resident font as a 'DA' number chooses it, with its style.
  struct Resident {
    const DeviceFont* font = nullptr;
    bool bold = false, italic = false;
  };

  // The text output sends a font record's number with bit 0 set, plus 8 for italic and 0x30 for
  // bold; the annotation block of a fax cover sends the number with bit 1 set. The two meet on one
  // number (record 2 | 1 and record 1 | 2 are both 3), so the string tells which sent it.
  Resident ResidentFont(bool annotation) const {
    const std::vector<DeviceFont>& fonts = request_.deviceFonts;
    Resident chosen;
    const int wanted = annotation ? fontNumber_ : fontNumber_ & 0x07;
    // A number no readable font has answers nothing.
    for (size_t n = 1; n <= fonts.size() && !chosen.font; ++n)
      if (static_cast<int>(annotation ? n | 2 : n | 1) == wanted && !fonts[n - 1].name.empty())
        chosen.font = &fonts[n - 1];
    if (!chosen.font) throw Undrawable{"no device font answers to number " + std::to_string(fontNumber_)};
    chosen.italic = !annotation && (fontNumber_ & 0x08);
    chosen.bold = !annotation && (fontNumber_ & 0xF0) >= 0x30;
    return chosen;
  }

  // The face that draws a resident font: Liberation Mono, Serif or Sans (the raster GDI's Courier
  // New, Times New Roman and Arial) for a Latin font of their metrics, else the nearest DejaVu face.
  static LOGFONTW FaceOf(const Resident& r, double em, double escapement) {
    const DeviceFont& font = *r.font;
    LOGFONTW lf{};
    lf.lfHeight = -static_cast<LONG>(std::lround(em));
    lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(std::lround(escapement));
    lf.lfWeight = r.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = r.italic;
    lf.lfCharSet = font.charSet;
    constexpr BYTE kFixedPitch = 1, kVariablePitch = 2;
    lf.lfPitchAndFamily = static_cast<BYTE>((font.fixedPitch ? kFixedPitch : kVariablePitch) | (font.family & 0xF0));
    std::u16string face = font.name;
    if (font.charSet == ANSI_CHARSET) {
      if (font.fixedPitch) face = u"Courier New";
      else if ((font.family & 0xF0) == 0x10) face = u"Times New Roman";
      else if ((font.family & 0xF0) == 0x20) face = u"Arial";
    }
    face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
  }

  // Characters of a code page, each given as one byte or a lead and a trail byte; a code the page
  // does not hold draws as its default character.
  static std::u16string Characters(UINT codePage, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    std::u16string out(static_cast<size_t>(MultiByteToWideChar(codePage, 0, text, size, nullptr, 0)), u'\0');
    if (out.empty() || MultiByteToWideChar(codePage, 0, text, size, out.data(), static_cast<int>(out.size())) <= 0)
      throw Undrawable{"a string the code page " + std::to_string(codePage) + " does not read"};
    return out;
  }

  // A string in the resident font of 'DA' at the size and direction of 'Db', each character drawn at
  // its own place along the baseline. The text output sends 16-bit codes with an advance a gap; the
  // annotation block code-page bytes with an advance a character (never the text output's two bytes
  // a character and one more).
  void DeviceString(std::string_view op, const Fields& f, std::span<const uint8_t> data) {
    const bool each = op == "DD" || op == "Dd";
    std::vector<double> advances;
    if (!each) advances = {f.Num("advance")};
    else if (f.Num("k") > 0) advances = f.Nums("advances");
    const bool annotation = each && data.size() != 2 * (advances.size() + 1);
    if (!annotation && data.size() % 2)
      throw Undrawable{"16-bit character codes in " + std::to_string(data.size()) + " bytes"};
    const Resident font = ResidentFont(annotation);
    const UINT codePage = font.font->charSet == 128 ? 932 : CP_ACP;
    std::u16string text;
    if (annotation) {
      text = Characters(codePage, data);
    } else {
      for (size_t i = 0; i + 1 < data.size(); i += 2) {
        // A code below 256 is a single byte; above, a lead and a trail byte.
        const std::span<const uint8_t> code = data.subspan(data[i] ? i : i + 1, data[i] ? 2 : 1);
        const std::u16string one = Characters(codePage, code);
        text.push_back(one.empty() ? u'?' : one[0]);
      }
    }
    if (each && text.size() > advances.size() + (annotation ? 0 : 1))
      throw Undrawable{std::to_string(text.size()) + " characters for " + std::to_string(advances.size()) +
                       " advances"};
    // The em and the baseline of 'Db', from device pixels to the picture's.
    const Affine& m = fontMatrix_;
    const double em = std::hypot(m.c, m.d), along = std::hypot(m.a, m.b);
    if (!(em > 0 && along > 0 && em < 1e5)) throw Undrawable{"a font matrix of no size"};
    const Affine& t = toPicture_;
    const double ux = m.a / along, uy = m.b / along;
    const double dx = t.a * ux + t.c * uy, dy = t.b * ux + t.d * uy;
    const double escapement = std::fmod(std::atan2(-dy, dx) * 1800 / std::numbers::pi + 3600, 3600);
    const double emPixels = em * Scale();
    if (emPixels < 1 || text.empty()) return;
    // No printed letter is taller than the sheet; a larger one would only make a huge glyph to clip.
    if (emPixels > std::max(sheetPixels_.first, sheetPixels_.second))
      throw Undrawable{"a device font larger than the sheet"};
    const LOGFONTW face = FaceOf(font, emPixels, escapement);
    HFONT drawing = CreateFontIndirectW(&face);
    if (!drawing) throw Undrawable{"no font to draw device font " + std::to_string(fontNumber_)};
    HGDIOBJ old = SelectObject(dc_, drawing);
    SetTextAlign(dc_, TA_LEFT | TA_BASELINE);
    SetTextColor(dc_, fill_.colour);
    SetBkMode(dc_, TRANSPARENT);
    const double x = f.Num("x"), y = f.Num("y");
    double pen = 0;
    try {
      for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0) pen += each ? advances[i - 1] : advances[0];
        Charge(Box(x + pen - em, y - em, x + pen + em, y + em), 0);
        const POINT p = Map(x + pen, y);
        ExtTextOutW(dc_, p.x, p.y, 0, nullptr, &text[i], 1, nullptr);
      }
    } catch (...) {
      DeleteObject(SelectObject(dc_, old));
      throw;
    }
    DeleteObject(SelectObject(dc_, old));
  }

  std::span<const uint8_t> job_;
  const SheetRequest& request_;
  SheetPicture picture_;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HBRUSH brush_ = nullptr;
  HPEN pen_ = nullptr;
  int sheets_ = 0;
  bool onSheet_ = false, done_ = false, inPath_ = false;
  int resolution_ = 0, dpi_ = 600;
  std::pair<double, double> sheetPoints_{595.0, 842.0};
  std::pair<int, int> sheetPixels_{0, 0};
  uint64_t sheetJobPixels_ = 0;
  Affine orientation_{1, 0, 0, -1, 0, 0}, toPicture_;
  std::optional<Affine> page_;       // none until the job sends 'Aa'
  std::optional<bool> turnedSheet_;  // decided by the sheet's first 'Aa'
  int jobDpi_ = 600;
  std::pair<double, double> point_{0, 0};
  // Graphics state.
  COLORREF penColour_ = RGB(0, 0, 0);
  Brush fill_, imagePattern_;
  int mix_ = R2_COPYPEN;
  uint32_t rop3_ = 0;
  double lineWidth_ = 1;
  int cap_ = 1, join_ = 1, fillRule_ = ALTERNATE, paint_ = 2;
  std::vector<double> dashes_;
  std::vector<uint8_t> table_;
  int tableFormat_ = 11;
  std::map<uint64_t, std::span<const uint8_t>> glyphs_;  // glyph memory: each record's bytes in the job
  int fontNumber_ = 0;
  Affine fontMatrix_{0, 0, 0, 0, 0, 0};
  uint64_t work_ = 0;  // picture pixels charged so far
};

}  // namespace

SheetPicture DrawQntSheet(std::span<const uint8_t> job, const SheetRequest& request) {
  return SheetDrawer(job, request).Draw();
}

}  // namespace qv::device

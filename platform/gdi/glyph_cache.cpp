#include "platform/gdi/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <sstream>

#include "platform/base/utf.h"

namespace qv::gdi {
namespace {

constexpr double kShear = 0.2;  // the slant of a made italic

// FreeType is not safe across threads on one library; one lock serves every font.
std::mutex& FreeTypeMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return library;
}

std::function<void(const std::u16string&)>& Sink() {
  static auto* sink = new std::function<void(const std::u16string&)>;
  return *sink;
}

void Report(const std::string& text) {
  if (Sink()) Sink()(Utf8ToUtf16(text));
}

FT_Fixed Fixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

struct Decomposer {
  std::vector<OutlineFigure>* figures;
  double lastX = 0, lastY = 0;
  void Add(double x, double y, BYTE type) {
    figures->back().x.push_back(x);
    figures->back().y.push_back(y);
    figures->back().types.push_back(type);
    lastX = x;
    lastY = y;
  }
};

// Outline callbacks: FreeType's y up becomes the device's y down.
int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  if (!d->figures->empty() && !d->figures->back().types.empty()) d->figures->back().types.back() |= 1;
  d->figures->emplace_back();
  d->Add(to->x / 64.0, -to->y / 64.0, 6);
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<Decomposer*>(user)->Add(to->x / 64.0, -to->y / 64.0, 2);
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  // A quadratic curve as the cubic that traces it.
  const double cx = control->x / 64.0, cy = -control->y / 64.0, x = to->x / 64.0, y = -to->y / 64.0;
  const double x0 = d->lastX, y0 = d->lastY;
  d->Add(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), 4);
  d->Add(x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y), 4);
  d->Add(x, y, 4);
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->Add(c1->x / 64.0, -c1->y / 64.0, 4);
  d->Add(c2->x / 64.0, -c2->y / 64.0, 4);
  d->Add(to->x / 64.0, -to->y / 64.0, 4);
  return 0;
}

std::string KeyOf(const FaceChoice& face, const FontRequest& r) {
  std::ostringstream key;
  key << face.file << '|' << face.emboldened << face.sheared << '|' << r.height << '|' << r.widthScale << '|' << r.matrix[0] << ','
      << r.matrix[1] << ',' << r.matrix[2] << ',' << r.matrix[3] << '|' << int{r.logFont.lfCharSet};
  return key.str();
}

}  // namespace

void SetDiagnosticSink(std::function<void(const std::u16string&)> sink) { Sink() = std::move(sink); }

RealisedFont::~RealisedFont() {
  std::lock_guard lock(FreeTypeMutex());
  if (face_handle_) FT_Done_Face(static_cast<FT_Face>(face_handle_));
}

bool RealisedFont::Open(const FaceChoice& face) {
  FT_Face handle = nullptr;
  if (!Library() || FT_New_Face(Library(), face.file.c_str(), 0, &handle) != 0) return false;
  // A face without glyphs has not even the missing glyph every look-up falls back to.
  if (!FT_IS_SCALABLE(handle) || handle->num_glyphs <= 0) {
    FT_Done_Face(handle);
    return false;
  }
  face_handle_ = handle;
  face_ = face;
  for (auto& index : firstIndexes_) index.store(kNoIndexYet, std::memory_order_relaxed);
  glyphCount_ = GlyphsHeld(handle->num_glyphs);
  pages_ = std::make_unique<std::atomic<GlyphPage*>[]>(glyphCount_ / kGlyphsPerPage + 1);
  return true;
}

FaceUnits RealisedFont::Units() const {
  FaceUnits u;
  auto face = static_cast<FT_Face>(face_handle_);
  if (!face) return u;
  u.unitsPerEm = face->units_per_EM;
  u.ascender = face->ascender;
  u.descender = -face->descender;
  u.lineGap = face->height - face->ascender + face->descender;
  u.winAscent = u.ascender;
  u.winDescent = u.descender;
  u.maxAdvance = face->max_advance_width;
  u.underlinePosition = face->underline_position;
  u.underlineSize = face->underline_thickness;
  u.box = RECT{static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMin),
               static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMax)};
  u.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  u.fixedPitch = FT_IS_FIXED_WIDTH(face) != 0;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    u.ascender = os2->sTypoAscender;
    u.descender = -os2->sTypoDescender;
    u.lineGap = os2->sTypoLineGap;
    u.winAscent = os2->usWinAscent;
    u.winDescent = os2->usWinDescent;
    u.averageWidth = os2->xAvgCharWidth;
    u.strikeoutPosition = os2->yStrikeoutPosition;
    u.strikeoutSize = os2->yStrikeoutSize;
    u.weight = os2->usWeightClass;
    if (os2->version >= 2) {
      u.capHeight = os2->sCapHeight;
      u.xHeight = os2->sxHeight;
    }
  }
  return u;
}

unsigned RealisedFont::IndexOf(char32_t c) {
  if (c < firstIndexes_.size())
    if (const unsigned known = firstIndexes_[c].load(std::memory_order_acquire); known != kNoIndexYet) return known;
  std::lock_guard lock(FreeTypeMutex());
  if (auto it = indexes_.find(c); it != indexes_.end()) return it->second;
  auto face = static_cast<FT_Face>(face_handle_);
  unsigned index = 0;
  if (request_.logFont.lfCharSet == SYMBOL_CHARSET_VALUE && c < 0x100) index = FT_Get_Char_Index(face, 0xF000 + c);
  if (index == 0) index = FT_Get_Char_Index(face, c);
  indexes_[c] = index;
  if (c < firstIndexes_.size()) firstIndexes_[c].store(index, std::memory_order_release);
  return index;
}

std::size_t RealisedFont::GlyphSlotsHeld() const {
  std::lock_guard lock(FreeTypeMutex());
  return ownedPages_.size() * kGlyphsPerPage;
}

const Glyph& RealisedFont::GlyphAt(unsigned index) {
  if (index < glyphCount_)
    if (const GlyphPage* page = pages_[index / kGlyphsPerPage].load(std::memory_order_acquire))
      if (const Glyph* made = page->made[index % kGlyphsPerPage].load(std::memory_order_acquire)) return *made;
  std::lock_guard lock(FreeTypeMutex());
  auto face = static_cast<FT_Face>(face_handle_);
  if (index >= glyphCount_) index = 0;
  std::atomic<GlyphPage*>& slot = pages_[index / kGlyphsPerPage];
  GlyphPage* page = slot.load(std::memory_order_relaxed);
  if (!page) {
    page = ownedPages_.emplace_back(std::make_unique<GlyphPage>()).get();
    slot.store(page, std::memory_order_release);
  }
  std::unique_ptr<Glyph>& owned = page->owned[index % kGlyphsPerPage];
  if (owned) return *owned;
  auto glyph = std::make_unique<Glyph>();
  glyph->index = index;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot slot = face->glyph;
    if (face_.emboldened && slot->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(em_ * 64 / 24));
    glyph->advance = slot->linearHoriAdvance / 65536.0 * request_.widthScale + (face_.emboldened ? em_ / 24 : 0);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      Decomposer d{&glyph->outline};
      FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
      FT_Outline_Decompose(&slot->outline, &funcs, &d);
      if (!glyph->outline.empty() && !glyph->outline.back().types.empty()) glyph->outline.back().types.back() |= 1;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& b = slot->bitmap;
      glyph->left = slot->bitmap_left;
      glyph->top = slot->bitmap_top;
      glyph->width = static_cast<int>(b.width);
      glyph->height = static_cast<int>(b.rows);
      glyph->pixels.resize(static_cast<std::size_t>(b.width) * b.rows);
      for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x)
          glyph->pixels[y * b.width + x] = (b.buffer[static_cast<int>(y) * b.pitch + static_cast<int>(x / 8)] >> (7 - x % 8)) & 1;
    }
  }
  owned = std::move(glyph);
  page->made[index % kGlyphsPerPage].store(owned.get(), std::memory_order_release);
  return *owned;
}

ULONG NextFontUniq() {
  static std::atomic<ULONG> next{0};
  ULONG uniq = ++next;
  if (uniq == 0) uniq = ++next;
  return uniq;
}

unsigned GlyphsHeld(long faceGlyphs) {
  constexpr long kMostHeld = 1L << 20;
  return static_cast<unsigned>(std::clamp(faceGlyphs, 0L, kMostHeld));
}

std::shared_ptr<RealisedFont> Realise(const FontRequest& request) {
  FaceChoice face = ChooseFace(request.logFont);
  static std::mutex* cacheMutex = new std::mutex;
  static auto* cache = new std::map<std::string, std::shared_ptr<RealisedFont>>;
  const std::string key = KeyOf(face, request);
  {
    std::lock_guard lock(*cacheMutex);
    if (auto it = cache->find(key); it != cache->end()) return it->second;
  }
  std::shared_ptr<RealisedFont> font(new RealisedFont);
  font->request_ = request;
  font->uniq_ = NextFontUniq();
  {
    std::lock_guard lock(FreeTypeMutex());
    if (!font->Open(face)) {
      FaceChoice fallback = face;
      fallback.family = "DejaVu Sans";
      fallback.style = "Regular";
      fallback.file = FontFolder() + "/dejavu/DejaVuSans.ttf";
      fallback.emboldened = fallback.sheared = false;
      Report("font file " + face.file + " cannot be read; DejaVu Sans draws " + Utf16ToUtf8(face.requested) + " instead");
      if (!font->Open(fallback)) return nullptr;
    }
    auto ft = static_cast<FT_Face>(font->face_handle_);
    const double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const double winAscent = os2 ? os2->usWinAscent : ft->ascender;
    const double winDescent = os2 ? os2->usWinDescent : -ft->descender;
    // A positive height is the cell (ascent and descent); a negative one the character height.
    double em = request.height < 0 ? -request.height : request.height * upem / (winAscent + winDescent);
    if (request.height == 0) em = 11;
    em = std::max(em, 1.0);
    font->em_ = em;
    font->ascent_ = static_cast<int>(std::lround(winAscent * em / upem));
    font->descent_ = static_cast<int>(std::lround(winDescent * em / upem));
    font->averageWidth_ = static_cast<int>(std::lround((os2 ? os2->xAvgCharWidth : upem / 2) * em / upem * request.widthScale));
    font->maxWidth_ = static_cast<int>(std::lround(ft->max_advance_width * em / upem * request.widthScale));
    FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
    // The request's matrix with y up, after the width scale and the shear of a made italic.
    const auto& t = request.matrix;
    const double ws = request.widthScale, sh = font->face_.sheared ? kShear : 0;
    const double xx = t[0], xy = -t[1], yx = -t[2], yy = t[3];
    FT_Matrix m{Fixed(xx * ws), Fixed(xx * ws * sh + xy), Fixed(yx * ws), Fixed(yx * ws * sh + yy)};
    FT_Set_Transform(ft, &m, nullptr);
  }
  std::lock_guard lock(*cacheMutex);
  if (cache->size() >= 64) cache->clear();
  cache->emplace(key, font);
  return font;
}

}  // namespace qv::gdi

// Realised fonts: a face file opened with FreeType at one size, slant and angle, with a cache of its
// glyphs. Glyphs load unhinted and render without anti-aliasing, so outlines, bitmaps and advances
// scale exactly with the size. A file that is missing or damaged falls back to DejaVu Sans, and the
// fall-back is reported once through the diagnostic sink (OutputDebugStringW once platform/user
// is loaded).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font_faces.h"
#include "platform/gdi/gdi_objects.h"

namespace qv::gdi {

inline constexpr BYTE SYMBOL_CHARSET_VALUE = 2;

// One contour of a glyph outline in device pixels (y down), with the path point kinds:
// 6 move-to, 2 line-to, 4 Bézier-to (cubic, three points a curve).
struct OutlineFigure {
  std::vector<double> x, y;
  std::vector<BYTE> types;
};

struct Glyph {
  unsigned index = 0;
  int left = 0;  // bitmap origin from the pen position: x right, y up to the bitmap's top
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height, 1 where ink
  double advance = 0;                // along the unturned baseline, device pixels at the em (unrounded)
  std::vector<OutlineFigure> outline;  // relative to the pen position
};

struct FontRequest {
  LOGFONTW logFont{};
  double height = -11;     // device pixels: negative a character height, positive a cell height
  double widthScale = 1;   // from lfWidth
  // Applied to the glyph after scaling, device pixels with y down: x' = xx x + xy y, y' = yx x + yy y.
  std::array<double, 4> matrix{1, 0, 0, 1};
};

// A face's design metrics in font units (y up), as its tables give them.
struct FaceUnits {
  int unitsPerEm = 2048;
  int ascender = 0, descender = 0, lineGap = 0;  // the OS/2 typographic values (hhea when absent)
  int winAscent = 0, winDescent = 0;
  int capHeight = 0, xHeight = 0;
  int averageWidth = 0, maxAdvance = 0;
  int underlinePosition = 0, underlineSize = 0, strikeoutPosition = 0, strikeoutSize = 0;
  int weight = 400;
  bool italic = false, fixedPitch = false;
  RECT box{};  // xMin, yMin, xMax, yMax
};

class RealisedFont {
 public:
  FaceUnits Units() const;
  ~RealisedFont();
  const FaceChoice& Face() const { return face_; }
  // Metrics in device pixels of the font at its em, before the matrix.
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  int InternalLeading() const { return Height() - static_cast<int>(em_ + 0.5); }
  double Em() const { return em_; }
  int AverageWidth() const { return averageWidth_; }
  int MaxWidth() const { return maxWidth_; }
  // The glyph index of a character (SYMBOL_CHARSET fonts look up U+F0xx for bytes first).
  unsigned IndexOf(char32_t c);
  // A cached glyph by index, its bitmap and outline turned by the request's matrix.
  const Glyph& GlyphAt(unsigned index);
  // The rounded advance of a glyph (what extents add up).
  int Advance(unsigned index) { return static_cast<int>(GlyphAt(index).advance + 0.5); }
  const FontRequest& Request() const { return request_; }
  // How many glyph places the font holds: whole pages of them, only where a glyph was made, so that
  // a face of many glyphs costs what its text uses.
  std::size_t GlyphSlotsHeld() const;
  // Distinct for each realisation in the process (a driver's FONTOBJ iUniq).
  ULONG Uniq() const { return uniq_; }

 private:
  friend std::shared_ptr<RealisedFont> Realise(const FontRequest& request);
  RealisedFont() = default;
  bool Open(const FaceChoice& face);
  FontRequest request_;
  FaceChoice face_;
  void* face_handle_ = nullptr;  // FT_Face
  double em_ = 11;
  ULONG uniq_ = 0;
  int ascent_ = 0, descent_ = 0, averageWidth_ = 0, maxWidth_ = 0;
  std::map<char32_t, unsigned> indexes_;
  // Every character of every string asks for its index and its glyph: the glyphs made and the
  // indexes of the first 256 characters are also found here without taking the FreeType lock.
  static constexpr unsigned kNoIndexYet = ~0u;
  std::array<std::atomic<unsigned>, 256> firstIndexes_;
  // The glyphs made, by index, in pages of kGlyphsPerPage made when a glyph of theirs is first
  // asked for. A page and a glyph are published (release) only once whole, under the FreeType
  // lock, and never change or go before the font does; a reader that finds them (acquire) without
  // the lock therefore sees them whole. Only the page table is made up front.
  static constexpr unsigned kGlyphsPerPage = 256;
  struct GlyphPage {
    std::array<std::atomic<const Glyph*>, kGlyphsPerPage> made{};
    std::array<std::unique_ptr<Glyph>, kGlyphsPerPage> owned;
  };
  unsigned glyphCount_ = 0;
  std::unique_ptr<std::atomic<GlyphPage*>[]> pages_;
  std::vector<std::unique_ptr<GlyphPage>> ownedPages_;  // under the FreeType lock
};

// The glyphs of a face a font keeps places for: the face's own count, held to 2^20 (no real face has
// more than 65536; a broken one claiming billions would make the page table's size wrap). Glyphs past
// the places held are drawn as the missing glyph.
unsigned GlyphsHeld(long faceGlyphs);

// The realised font of a request, shared while anyone holds it and kept in a small cache.
std::shared_ptr<RealisedFont> Realise(const FontRequest& request);

// A new font realisation's number (1, 2, ...; never 0), for FONTOBJ iUniq.
ULONG NextFontUniq();

// Where the font code reports what a user should know (a font file that would not load).
void SetDiagnosticSink(std::function<void(const std::u16string&)> sink);

}  // namespace qv::gdi

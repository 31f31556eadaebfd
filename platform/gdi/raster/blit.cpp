/*
 * Combines pixels of a source, a pattern and a destination surface row by row, and draws colour
 * gradients. Blit cuts its area to the source and hands the work to RopFill, apart from one direct
 * memory copy. Stretch first builds the visible part of the scaled source as a picture, then feeds
 * it to RopFill as rows; TransparentCopy and AlphaCopy sample such a picture and decide pixel by
 * pixel. Drawing goes through ForEachRun, which cuts to surface and clip, so the callbacks index
 * rows without bounds checks. Pictures are addressed relative to the corner found by VisiblePart.
 */
#include "platform/gdi/raster/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/raster/rop.h"

namespace qv::raster {
namespace {

// Code bits are indexed by P, S, D from high to low; 0xCC sets bits 2, 3, 6 and 7, the ones where
// S is 1, so the result is the source alone.
constexpr std::uint8_t kSrcCopy = 0xCC;

// The % operator keeps the dividend's sign: -1 % 8 is -1, which becomes 7 here. m must be
// positive.
int PositiveMod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

// Right and bottom are exclusive. The rectangle a is changed even when the result is false, and
// may then be inverted.
bool Intersect(RECT& a, const RECT& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a.left < a.right && a.top < a.bottom;
}

// The source pixel of each destination pixel along one axis: n positions from a (possibly
// mirrored) source span of length sn starting at s.
// Only positions [from, to) are mapped, so a huge stretch costs what stays visible.
std::vector<int> NearestMap(int s, int sn, int n, bool mirror, int from, int to) {
  // Positions come back in absolute source coordinates and may lie outside the surface; the
  // callers clamp them. The caller's range must satisfy from <= to.
  std::vector<int> map;
  map.reserve(static_cast<std::size_t>(to - from));
  const int an = std::abs(sn);
  // A negative length covers the pixels before s: s = 10 and sn = -4 start at 6.
  const int start = sn < 0 ? s + sn : s;
  for (int i = from; i < to; ++i) {
    // (2i + 1) / 2n is the centre of destination pixel i as a fraction of the whole. With 4 source
    // pixels onto 2, i = 0 gives 4 / 4 = 1 and i = 1 gives 12 / 4 = 3.
    std::int64_t k = (static_cast<std::int64_t>(2 * i + 1) * an) / (2 * static_cast<std::int64_t>(n));
    int index = static_cast<int>(std::min<std::int64_t>(k, an - 1));
    map.push_back(start + (mirror ? an - 1 - index : index));
  }
  return map;
}

// Weights of one destination pixel along one axis; last is inclusive, weights[k - first] belongs
// to source pixel k, and the weights add up to 1.
struct Span {
  int first = 0, last = 0;  // source pixels touched
  std::vector<double> weights;
};

// Coverage of each destination pixel over the source pixels along one axis (area averaging).
std::vector<Span> AreaMap(int s, int sn, int n, bool mirror, int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(to - from));
  const int an = std::abs(sn);
  const int start = sn < 0 ? s + sn : s;
  const double scale = static_cast<double>(an) / n;
  for (int i = from; i < to; ++i) {
    // Mirroring flips the destination index, so the coverage sums below are the same for both
    // directions.
    int di = mirror ? n - 1 - i : i;
    // [a, b) is the stretch of source under this pixel. With 3 source pixels onto 2, scale is 1.5:
    // pixel 0 covers [0, 1.5), touching pixels 0 and 1 with raw weights 1 and 0.5, which become
    // 2/3 and 1/3.
    double a = di * scale, b = (di + 1) * scale;
    Span& span = spans[static_cast<std::size_t>(i - from)];
    span.first = static_cast<int>(std::floor(a));
    span.last = std::min(an - 1, static_cast<int>(std::ceil(b)) - 1);
    // Keeps at least one source pixel in the span, so weights[0] exists below.
    span.last = std::max(span.last, span.first);
    double total = 0;
    for (int k = span.first; k <= span.last; ++k) {
      double w = std::min<double>(b, k + 1) - std::max<double>(a, k);
      if (w < 0) w = 0;
      span.weights.push_back(w);
      total += w;
    }
    // Without this fallback a span with no measurable coverage would divide by zero; its first
    // pixel takes the full weight.
    if (total <= 0) {
      span.weights.assign(span.weights.size(), 0);
      span.weights[0] = total = 1;
    }
    for (double& w : span.weights) w /= total;
    // Moved to absolute source positions only now, because the coverage above is measured from the
    // start of the span.
    span.first += start;
    span.last += start;
  }
  return spans;
}

// Pictures built for a stretch stay under 2^28 pixels.
bool PictureFits(const RECT& part) {
  // The first factor is widened before multiplying, so the product is not cut to 32 bits. Exactly
  // 2^28 pixels still pass.
  return static_cast<std::int64_t>(part.right - part.left) * (part.bottom - part.top) <= (std::int64_t{1} << 28);
}

// The part of an aw x ah picture placed at (left, top) that lands on the surface, relative to the
// picture; false when nothing lands.
bool VisiblePart(const Surface& dst, int left, int top, int aw, int ah, RECT& part) {
  // 64-bit arithmetic keeps -at and limit - at from overflowing. A picture 100 wide at -30 on a
  // surface 50 wide gives lo = 30 and hi = 80.
  auto span = [](std::int64_t at, std::int64_t n, std::int64_t limit, LONG& lo, LONG& hi) {
    lo = static_cast<LONG>(std::clamp<std::int64_t>(-at, 0, n));
    hi = static_cast<LONG>(std::clamp<std::int64_t>(limit - at, 0, n));
    return lo < hi;
  };
  // When the horizontal test fails the vertical one is not run, so part is only complete when the
  // result is true.
  return span(left, aw, dst.width, part.left, part.right) && span(top, ah, dst.height, part.top, part.bottom);
}

}  // namespace

// Fills n values for the destination run starting at (x, y). The row is chosen once, then the
// column steps and wraps. With width 8 and originX 3, x = 1 starts at column 6. Width and height
// must be at least 1, and pixels must hold width * height values.
void Pattern::Row(int x, int y, int n, std::uint32_t* out) const {
  const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(PositiveMod(y - originY, height)) * width;
  if (width == 1) {
    std::fill(out, out + n, row[0]);
    return;
  }
  int px = PositiveMod(x - originX, width);
  for (int i = 0; i < n; ++i) {
    out[i] = row[px];
    if (++px == width) px = 0;
  }
}

// An empty mask covers every position. The index is worked out as in Row, so a mask entry always
// belongs to the pixel value at the same place.
bool Pattern::Covers(int x, int y) const {
  return mask.empty() ||
         mask[static_cast<std::size_t>(PositiveMod(y - originY, height)) * width + PositiveMod(x - originX, width)] != 0;
}

void ForEachRun(const Surface& dst, const RECT& area, const ClipRects* clip,
                const std::function<void(int, int, int)>& fn) {
  // Cutting to the surface first means fn never sees a coordinate outside it, whatever the clip
  // holds.
  RECT bounded = area;
  if (!Intersect(bounded, RECT{0, 0, dst.width, dst.height})) return;
  // Takes its rectangle by value because Intersect shrinks it in place.
  auto run = [&](RECT r) {
    if (!Intersect(r, bounded)) return;
    for (int y = r.top; y < r.bottom; ++y) fn(y, r.left, r.right);
  };
  if (!clip) {
    run(bounded);
    return;
  }
  // An empty list draws nothing, unlike a null one. Overlapping clip rectangles would visit the
  // shared pixels twice, and a rop that reads the destination, such as an XOR, would then undo
  // itself there.
  for (const RECT& c : *clip) run(c);
}

void ConvertRow(const Surface& src, const Surface& dst, const ColourRules& rules, int sx, int sy, int n,
                std::uint32_t* out) {
  // The raw values are read into out first and converted in place; when both surfaces are
  // monochrome, or neither is, they stay as read.
  src.GetRow(sx, sy, n, out);
  if (src.mono && !dst.mono) {
    for (int i = 0; i < n; ++i) out[i] = out[i] ? rules.background : rules.text;
  } else if (!src.mono && dst.mono) {
    // A 1 bit is passed on as 0xFFFFFF and a 0 bit as 0.
    for (int i = 0; i < n; ++i) out[i] = out[i] == rules.sourceBackground ? 0xFFFFFF : 0;
  }
}

void RopFill(Surface& dst, const RECT& area, const SourceRows* source, const Pattern* pattern, std::uint8_t rop,
             const ClipRects* clip) {
  const bool usesS = RopUsesSource(rop) && source;
  const bool usesP = RopUsesPattern(rop);
  const RopRowFn fn = RopRow(rop);
  const bool plain = dst.IsPlain32();
  // Declared outside the callback so that runs of similar width reuse the same memory.
  std::vector<std::uint32_t> s, p, d;
  // A rop that needs a pattern but gets none runs with P = 0.
  Pattern black = Pattern::Solid(0);
  const Pattern& pat = pattern ? *pattern : black;
  ForEachRun(dst, area, clip, [&](int y, int x0, int x1) {
    const int n = x1 - x0;
    if (usesS) {
      s.resize(static_cast<std::size_t>(n));
      (*source)(x0, y, n, s.data());
    }
    if (usesP) {
      p.resize(static_cast<std::size_t>(n));
      pat.Row(x0, y, n, p.data());
    }
    // The rop runs over the whole run in a copy, then pixels outside the mask get their old value
    // back. The second copy is needed because fn overwrites d in place.
    if (usesP && !pat.mask.empty()) {
      d.resize(static_cast<std::size_t>(n));
      dst.GetRow(x0, y, n, d.data());
      std::vector<std::uint32_t> before = d;
      fn(d.data(), s.data(), p.data(), n);
      for (int i = 0; i < n; ++i)
        if (!pat.Covers(x0 + i, y)) d[static_cast<std::size_t>(i)] = before[static_cast<std::size_t>(i)];
      dst.SetRow(x0, y, n, d.data());
      return;
    }
    if (plain) {
      // A plain 32-bit row is changed where it lies, with no reading out and writing back.
      auto* row = reinterpret_cast<std::uint32_t*>(dst.Row(y)) + x0;
      if (rop == kSrcCopy) {
        std::memcpy(row, s.data(), 4 * static_cast<std::size_t>(n));
      } else {
        fn(row, s.data(), p.data(), n);
      }
      return;
    }
    // Other layouts go through 32-bit values: read the run, combine, write it back.
    d.resize(static_cast<std::size_t>(n));
    dst.GetRow(x0, y, n, d.data());
    fn(d.data(), s.data(), p.data(), n);
    dst.SetRow(x0, y, n, d.data());
  });
}

void Blit(Surface& dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy, const Pattern* pattern,
          std::uint8_t rop, const ColourRules& rules, const ClipRects* clip) {
  // Negative sizes draw nothing here; mirroring belongs to Stretch.
  if (w <= 0 || h <= 0) return;
  RECT area{dx, dy, dx + w, dy + h};
  // A rop that ignores the source must not be cut to the source's bounds, so it leaves before the
  // step below.
  if (!src || !RopUsesSource(rop)) {
    RopFill(dst, area, nullptr, pattern, rop, clip);
    return;
  }
  // Only the part of the source that exists is copied.
  RECT onSource{dx - sx, dy - sy, dx - sx + src->width, dy - sy + src->height};
  // With dx = 10, sx = -5, w = 30 and a source 20 wide, onSource runs from 15 to 35, and the area
  // 10 to 40 shrinks to that.
  if (!Intersect(area, onSource)) return;
  // Added to a destination position these give the source position. They come from the uncut
  // corner, so cutting the area does not shift the picture.
  const int ox = sx - dx, oy = sy - dy;
  // Whole words are copied, top byte included. The same surface is excluded because memcpy must
  // not be given overlapping ranges.
  if (rop == kSrcCopy && !pattern && src->IsPlain32() && dst.IsPlain32() && src != &dst) {
    ForEachRun(dst, area, clip, [&](int y, int x0, int x1) {
      std::memcpy(dst.Row(y) + 4 * static_cast<std::size_t>(x0), src->Row(y + oy) + 4 * static_cast<std::size_t>(x0 + ox),
                  4 * static_cast<std::size_t>(x1 - x0));
    });
    return;
  }
  if (src == &dst) {
    // Overlapping copies inside one surface read from a snapshot.
    Surface copy = *src;
    // Reading straight from dst, a copy one row down would from its second row on pick up rows it
    // had just written.
    SourceRows rows = [&](int x, int y, int n, std::uint32_t* out) { ConvertRow(copy, dst, rules, x + ox, y + oy, n, out); };
    RopFill(dst, area, &rows, pattern, rop, clip);
    return;
  }
  SourceRows rows = [&](int x, int y, int n, std::uint32_t* out) { ConvertRow(*src, dst, rules, x + ox, y + oy, n, out); };
  RopFill(dst, area, &rows, pattern, rop, clip);
}

std::vector<std::uint32_t> SampleStretched(const Surface& src, int sx, int sy, int sw, int sh, int dw, int dh,
                                           bool raw, const RECT& part) {
  // The result holds only the pixels of part, row after row, so its width is that of part and not
  // |dw|. Two negative sizes cancel out and do not mirror.
  const int aw = std::abs(dw), ah = std::abs(dh);
  std::vector<int> xs = NearestMap(sx, sw, aw, (sw < 0) != (dw < 0), part.left, part.right);
  std::vector<int> ys = NearestMap(sy, sh, ah, (sh < 0) != (dh < 0), part.top, part.bottom);
  const int pw = part.right - part.left, ph = part.bottom - part.top;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(pw) * ph);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(src.width));
  for (int j = 0; j < ph; ++j) {
    // Positions outside the source repeat its edge pixel: rows -2 and -1 both read row 0.
    int y = std::clamp(ys[static_cast<std::size_t>(j)], 0, src.height - 1);
    if (raw && src.bpp == 32) {
      std::memcpy(row.data(), src.Row(y), 4 * static_cast<std::size_t>(src.width));
    } else {
      // The whole source row is fetched because the column map may run backwards or skip about.
      src.GetRow(0, y, src.width, row.data());
    }
    for (int i = 0; i < pw; ++i)
      out[static_cast<std::size_t>(j) * pw + i] = row[static_cast<std::size_t>(std::clamp(xs[static_cast<std::size_t>(i)], 0, src.width - 1))];
  }
  return out;
}

bool Stretch(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
             const Pattern* pattern, std::uint8_t rop, StretchMode mode, const ColourRules& rules,
             const ClipRects* clip) {
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return true;
  const int aw = std::abs(dw), ah = std::abs(dh);
  RECT part{};
  // The visible part is found before the size check, so a huge stretch fails only when what lands
  // on the surface is too large. Nothing visible counts as success.
  if (!VisiblePart(dst, dx, dy, aw, ah, part)) return true;
  if (!PictureFits(part)) return false;
  const int pw = part.right - part.left, ph = part.bottom - part.top;
  const int left = dx + part.left, top = dy + part.top;
  // The visible part of the stretched source, converted to the destination's colours first.
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(pw) * ph);
  const bool mirrorX = (sw < 0) != (dw < 0), mirrorY = (sh < 0) != (dh < 0);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(src.width));
  // Each call overwrites the shared row buffer, so a row must be used up before the next is asked
  // for.
  auto sourceRow = [&](int y) {
    ConvertRow(src, dst, rules, 0, std::clamp(y, 0, src.height - 1), src.width, row.data());
  };
  // Averaging yields values between black and white, which a monochrome destination cannot hold,
  // so it takes the nearest branch.
  if (mode == StretchMode::kHalftone && !dst.mono) {
    std::vector<Span> xs = AreaMap(sx, sw, aw, mirrorX, part.left, part.right);
    std::vector<Span> ys = AreaMap(sy, sh, ah, mirrorY, part.top, part.bottom);
    std::vector<double> acc(static_cast<std::size_t>(pw) * 3);
    for (int j = 0; j < ph; ++j) {
      std::fill(acc.begin(), acc.end(), 0.0);
      const Span& ys_ = ys[static_cast<std::size_t>(j)];
      for (int k = ys_.first; k <= ys_.last; ++k) {
        double wy = ys_.weights[static_cast<std::size_t>(k - ys_.first)];
        if (wy == 0) continue;
        sourceRow(k);
        for (int i = 0; i < pw; ++i) {
          const Span& xs_ = xs[static_cast<std::size_t>(i)];
          for (int m = xs_.first; m <= xs_.last; ++m) {
            // The weights of the two axes multiply, and over all pixels they sum to 1. A 2 x 2
            // block shrunk to one pixel gives each source pixel 0.25; two white and two black ones
            // sum to 127.5, rounded to 128.
            double w = wy * xs_.weights[static_cast<std::size_t>(m - xs_.first)];
            std::uint32_t v = row[static_cast<std::size_t>(std::clamp(m, 0, src.width - 1))];
            acc[3 * i] += w * ((v >> 16) & 0xFF);
            acc[3 * i + 1] += w * ((v >> 8) & 0xFF);
            acc[3 * i + 2] += w * (v & 0xFF);
          }
        }
      }
      for (int i = 0; i < pw; ++i) {
        // The clamp catches rounding drift just outside 0 to 255, which would spill into a
        // neighbouring channel.
        auto c = [&](int k) { return static_cast<std::uint32_t>(std::clamp(std::lround(acc[3 * i + k]), 0L, 255L)); };
        picture[static_cast<std::size_t>(j) * pw + i] = (c(0) << 16) | (c(1) << 8) | c(2);
      }
    }
  } else {
    std::vector<int> xs = NearestMap(sx, sw, aw, mirrorX, part.left, part.right);
    std::vector<int> ys = NearestMap(sy, sh, ah, mirrorY, part.top, part.bottom);
    for (int j = 0; j < ph; ++j) {
      sourceRow(ys[static_cast<std::size_t>(j)]);
      for (int i = 0; i < pw; ++i)
        picture[static_cast<std::size_t>(j) * pw + i] =
            row[static_cast<std::size_t>(std::clamp(xs[static_cast<std::size_t>(i)], 0, src.width - 1))];
    }
  }
  // RopFill asks in destination coordinates and only inside the rectangle passed below, which is
  // exactly the picture, so the index stays in range.
  SourceRows rows = [&](int x, int y, int n, std::uint32_t* out) {
    std::memcpy(out, picture.data() + static_cast<std::size_t>(y - top) * pw + (x - left), 4 * static_cast<std::size_t>(n));
  };
  RopFill(dst, RECT{left, top, left + pw, top + ph}, &rows, pattern, rop, clip);
  return true;
}

bool TransparentCopy(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                     int sh, std::uint32_t key, const ColourRules& rules, const ClipRects* clip) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return true;
  RECT part{};
  if (!VisiblePart(dst, dx, dy, dw, dh, part)) return true;
  if (!PictureFits(part)) return false;
  // Nearest sampling keeps source colours exact, where averaging would blend the key into its
  // neighbours. Raw is off because the key has no alpha byte to match.
  std::vector<std::uint32_t> picture = SampleStretched(src, sx, sy, sw, sh, dw, dh, false, part);
  const int left = dx + part.left, top = dy + part.top, pw = part.right - part.left;
  ForEachRun(dst, RECT{left, top, dx + part.right, dy + part.bottom}, clip, [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
      std::uint32_t v = picture[static_cast<std::size_t>(y - top) * pw + (x - left)];
      // The key is compared before conversion, since it names a colour of the source and not of
      // the destination.
      if (v == key) continue;
      if (src.mono && !dst.mono) v = v ? rules.background : rules.text;
      else if (!src.mono && dst.mono) v = v == rules.sourceBackground ? 0xFFFFFF : 0;
      dst.Set(x, y, v);
    }
  });
  return true;
}

bool AlphaCopy(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
               std::uint8_t constantAlpha, bool perPixel, const ClipRects* clip) {
  // Only the destination sizes may be negative, to mirror; (dx, dy) stays the top-left corner even
  // then.
  if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return true;
  RECT part{};
  if (!VisiblePart(dst, dx, dy, std::abs(dw), std::abs(dh), part)) return true;
  if (!PictureFits(part)) return false;
  // Alpha bytes are read from, and written to, plain 32-bit surfaces; any other source is opaque.
  const bool sourceAlpha = src.IsPlain32(), destAlpha = dst.IsPlain32();
  const bool hasAlpha = perPixel && sourceAlpha;
  std::vector<std::uint32_t> picture = SampleStretched(src, sx, sy, sw, sh, dw, dh, sourceAlpha, part);
  const std::uint32_t ca = constantAlpha;
  const int left = dx + part.left, top = dy + part.top, pw = part.right - part.left;
  ForEachRun(dst, RECT{left, top, dx + part.right, dy + part.bottom}, clip, [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
      std::uint32_t s = picture[static_cast<std::size_t>(y - top) * pw + (x - left)];
      std::uint32_t d;
      if (destAlpha) std::memcpy(&d, dst.Row(y) + 4 * static_cast<std::size_t>(x), 4);
      else d = dst.Get(x, y);
      // Gives an opaque source a full alpha byte, so the loop below can blend alpha like any other
      // channel.
      if (!sourceAlpha) s |= 0xFF000000u;
      std::uint32_t out = 0;
      // Source channels, alpha included, are premultiplied: d' = s * ca + d * (1 - sa * ca).
      std::uint32_t sa = hasAlpha ? (s >> 24) : 255;
      // Adding 127 before dividing by 255 rounds to nearest. With sa = 128 and ca = 255, keep is
      // 127; a source channel of 128 over 255 gives 128 + 127 = 255.
      std::uint32_t keep = 255 - (sa * ca + 127) / 255;
      for (int shift = 0; shift <= 24; shift += 8) {
        std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        std::uint32_t v = (sc * ca + 127) / 255 + (dc * keep + 127) / 255;
        // A source channel larger than its alpha can exceed 255: 255 with alpha 0 over 255 sums to
        // 510. Uncapped, it would carry into the next channel.
        out |= std::min<std::uint32_t>(v, 255) << shift;
      }
      if (destAlpha) std::memcpy(dst.Row(y) + 4 * static_cast<std::size_t>(x), &out, 4);
      else dst.Set(x, y, out & 0xFFFFFF);
    }
  });
  return true;
}

namespace {

// Vertex channels are 16-bit, and dividing by 256 keeps the high byte. Halfway between 0 and
// 0xFF00 is 32640, which gives 127.5 and is cut to 127.
std::uint32_t Mix(const GradientVertex& a, const GradientVertex& b, double t) {
  auto c = [&](std::uint16_t u, std::uint16_t v) {
    double x = (u + (static_cast<double>(v) - u) * t) / 256.0;
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(x), 0, 255));
  };
  return (c(a.red, b.red) << 16) | (c(a.green, b.green) << 8) | c(a.blue, b.blue);
}

}  // namespace

void GradientRect(Surface& dst, const GradientVertex& a, const GradientVertex& b, bool vertical,
                  const ClipRects* clip) {
  // The vertices may be any two opposite corners.
  RECT area{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  const GradientVertex& first = vertical ? (a.y <= b.y ? a : b) : (a.x <= b.x ? a : b);
  // Compares addresses, so first must stay a reference; a copy would never equal a.
  const GradientVertex& second = &first == &a ? b : a;
  const int length = vertical ? area.bottom - area.top : area.right - area.left;
  // Also keeps the division below away from zero.
  if (length <= 0) return;
  ForEachRun(dst, area, clip, [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
      // Measured from the full area's edge, so clipping does not shift the colours. Over a length
      // of 4, t runs 0, 0.25, 0.5, 0.75 and never reaches the second colour.
      int pos = vertical ? y - area.top : x - area.left;
      dst.Set(x, y, Mix(first, second, static_cast<double>(pos) / length));
    }
  });
}

void GradientTriangle(Surface& dst, const GradientVertex& a, const GradientVertex& b, const GradientVertex& c,
                      const ClipRects* clip) {
  // Twice the signed area; zero means the corners lie on one line. Either sign works, since
  // dividing by it cancels the winding direction.
  const double det = static_cast<double>(b.y - c.y) * (a.x - c.x) + static_cast<double>(c.x - b.x) * (a.y - c.y);
  if (det == 0) return;
  RECT area{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}) + 1,
            std::max({a.y, b.y, c.y}) + 1};
  ForEachRun(dst, area, clip, [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // l1, l2 and l3 are the shares of a, b and c at the pixel's centre. For corners (0,0),
      // (4,0), (0,4), det is 16 and pixel (0,0) gets 0.75, 0.125 and 0.125.
      double l1 = ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / det;
      double l2 = ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / det;
      double l3 = 1 - l1 - l2;
      // A negative share means the centre is outside. Centres exactly on an edge are drawn, so
      // triangles sharing that edge both paint them.
      if (l1 < 0 || l2 < 0 || l3 < 0) continue;
      auto ch = [&](std::uint16_t u, std::uint16_t v, std::uint16_t w) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>((l1 * u + l2 * v + l3 * w) / 256.0), 0, 255));
      };
      dst.Set(x, y, (ch(a.red, b.red, c.red) << 16) | (ch(a.green, b.green, c.green) << 8) | ch(a.blue, b.blue, c.blue));
    }
  });
}

}  // namespace qv::raster

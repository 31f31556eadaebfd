#include "render/engine/imposition.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/byte_order.h"
#include "render/engine/render_engine.h"

namespace qv::render {

namespace {

bool Finite(const Matrix& m) {
  return std::all_of(m.begin(), m.end(), [](float v) { return std::isfinite(v); });
}

Matrix Move(float e, float f) { return {1, 0, 0, 1, e, f}; }

// The box (x0, y0, x1, y1) that `m` makes of the layout's imageable rectangle.
void PageBox(const Matrix& m, const PageLayout& l, float box[4]) {
  const float xs[2] = {l.x0, l.x1}, ys[2] = {l.y0, l.y1};
  box[0] = box[1] = INFINITY, box[2] = box[3] = -INFINITY;
  for (float x : xs)
    for (float y : ys) {
      const float u = x * m[0] + y * m[2] + m[4], v = x * m[1] + y * m[3] + m[5];
      box[0] = std::min(box[0], u), box[2] = std::max(box[2], u);
      box[1] = std::min(box[1], v), box[3] = std::max(box[3], v);
    }
}

// An attribute as the set-up reads it; -1 when the device lacks it.
struct Reader {
  IRenderDevice* device;
  int32_t operator()(uint16_t id, uint16_t type) const {
    if (!device) return -1;
    const uint16_t size = type == kAttrFlags || type == kAttrNumber ? 4 : type == kAttrByte ? 1 : 2;
    return device->GetEffectiveDeviceAttribute(id, type, size);
  }
  // A listed value; a device without the attribute (-1, or 0 where 0 is not listed, as an absent
  // attribute reads) takes `missing`.
  bool Pick(uint16_t id, uint16_t type, std::initializer_list<int32_t> allowed, int32_t missing, int32_t* out) const {
    const int32_t v = (*this)(id, type);
    const bool listed = std::find(allowed.begin(), allowed.end(), v) != allowed.end();
    if (v == -1 || (v == 0 && !listed)) {
      *out = missing;
      return true;
    }
    *out = v;
    return listed;
  }
  bool Set(uint16_t id) const { return (*this)(id, kAttrFlags) > 0; }
};

bool FitsWord(LONG v) { return v >= 0 && v <= 0xFFFF; }

// A paper record's sizes in tenths of a millimetre; false for sizes that are not positive or do
// not fit. An imageable area past the paper is the paper; an empty one stays so and fails the
// transform. Edge to edge, the whole paper is imageable.
struct RecordSizes {
  LONG width, length, imageWidth, imageLength;
};
bool ReadRecordSizes(const RenderPaperRecord& paper, bool edgeToEdge, RecordSizes* out) {
  const LONG width = InternalUnitsToTenthMm(paper.width), length = InternalUnitsToTenthMm(paper.height);
  if (width <= 0 || length <= 0 || !FitsWord(width) || !FitsWord(length)) return false;
  *out = {width, length, std::clamp<LONG>(InternalUnitsToTenthMm(paper.imageable[2] - paper.imageable[0]), 0, width),
          std::clamp<LONG>(InternalUnitsToTenthMm(paper.imageable[3] - paper.imageable[1]), 0, length)};
  if (edgeToEdge) out->imageWidth = width, out->imageLength = length;
  return true;
}

// The block's sizes as the sheet lies (`turned` exchanges the sides), its imageable area centred.
void SetBlockSizes(PaperBlock& b, RecordSizes z, bool turned) {
  if (turned) std::swap(z.width, z.length), std::swap(z.imageWidth, z.imageLength);
  b.width = static_cast<WORD>(z.width);
  b.length = static_cast<WORD>(z.length);
  b.imageableWidth = static_cast<WORD>(z.imageWidth);
  b.imageableLength = static_cast<WORD>(z.imageLength);
  b.leftOffset = static_cast<WORD>((z.width - z.imageWidth + 1) / 2);
  b.topOffset = static_cast<WORD>((z.length - z.imageLength + 1) / 2);
}

// The page's block from the paper record; -1 for sizes that are not positive or do not fit.
int FillPaperBlocks(RenderPageGeometry& g, const RenderPaperRecord& paper, WORD paperId, bool landscape,
                    const JobSettings& job, const RenderUserMargins* custom) {
  const bool edgeToEdge = job.edgeToEdge && paperId != 256;
  RecordSizes sizes;
  if (!ReadRecordSizes(paper, edgeToEdge, &sizes)) return -1;
  const LONG width = sizes.width, length = sizes.length;
  const LONG imageWidth = sizes.imageWidth, imageLength = sizes.imageLength;
  // Margins stay those of the upright paper: the page transform's base reads them so for both
  // orientations.
  const LONG left = (width - imageWidth + 1) / 2, top = (length - imageLength + 1) / 2;
  PaperBlock b{};
  b.paperId = paperId;
  b.marginLeft = static_cast<WORD>(left);
  b.marginRight = static_cast<WORD>(width - left - imageWidth);
  b.marginTop = static_cast<WORD>(top);
  b.marginBottom = static_cast<WORD>(length - top - imageLength);
  // The user's own margins, unless they leave no page across or down (then the centred ones stay).
  if (job.customMargins && custom && !edgeToEdge && custom->left >= 0 && custom->right >= 0 && custom->top >= 0 &&
      custom->bottom >= 0 && custom->left + custom->right < width && custom->top + custom->bottom < length) {
    b.marginLeft = static_cast<WORD>(custom->left), b.marginRight = static_cast<WORD>(custom->right);
    b.marginTop = static_cast<WORD>(custom->top), b.marginBottom = static_cast<WORD>(custom->bottom);
  }
  SetBlockSizes(b, sizes, landscape);
  g.savedPaper = SavedPaperBlockOf(b);
  b.flag = 1;
  g.paper = b;
  return 0;
}

}  // namespace

PaperBlock SavedPaperBlockOf(const PaperBlock& page) {
  PaperBlock saved = page;
  saved.marginLeft = saved.marginRight = saved.leftOffset;
  saved.marginTop = saved.marginBottom = saved.topOffset;
  saved.flag = 0;
  return saved;
}

int TrayPaperBlock(const RenderPaperRecord& paper, WORD paperId, bool landscape, bool edgeToEdge, DWORD flag,
                   PaperBlock* out) {
  RecordSizes sizes;
  if (!out || !ReadRecordSizes(paper, edgeToEdge, &sizes)) return -1;
  PaperBlock b{};
  b.paperId = paperId;
  // An output paper record may already lie across the sheet (the enable turns it for landscape).
  SetBlockSizes(b, sizes, landscape != (paper.rotated != 0));
  *out = SavedPaperBlockOf(b);
  out->flag = flag;
  return 0;
}

namespace {

int BindingPosition(int32_t v) {
  switch (v) {
    case 1:
    case 3: return 1;
    case 2:
    case 7: return 2;
    case 5:
    case 6: return 3;
    case 4:
    case 8: return 4;
    default: return 0;
  }
}

}  // namespace

Matrix MultiplyMatrix(const Matrix& m1, const Matrix& m2) {
  return {m1[0] * m2[0] + m1[1] * m2[2],         m1[0] * m2[1] + m1[1] * m2[3],
          m1[2] * m2[0] + m1[3] * m2[2],         m1[2] * m2[1] + m1[3] * m2[3],
          m1[4] * m2[0] + m1[5] * m2[2] + m2[4], m1[4] * m2[1] + m1[5] * m2[3] + m2[5]};
}

Matrix Rotate90(float x0, float y0, float, float y1) { return {0, 1, -1, 0, x0 + y1, y0 - x0}; }

Matrix Rotate270(float x0, float y0, float x1, float) { return {0, -1, 1, 0, x0 - y0, y0 + x1}; }

Matrix Rotate180(float x0, float y0, float x1, float y1) { return {-1, 0, 0, -1, x0 + x1, y0 + y1}; }

float TenthMmToPoints(LONG tenthMm) { return static_cast<float>(tenthMm) * 72.0f / 254.0f; }

LONG InternalUnitsToTenthMm(LONG units) {
  return static_cast<LONG>((static_cast<long long>(units) * 254 + 9216) / 18432);
}

void StorePaperBlock(const PaperBlock& b, BYTE out[32]) {
  const WORD words[14] = {b.paperId,    b.width,       b.length,    b.imageableWidth, b.imageableLength,
                          b.leftOffset, b.topOffset,   b.zero[0],   b.zero[1],        b.marginLeft,
                          b.marginRight, b.marginTop, b.marginBottom, b.reserved};
  for (int i = 0; i < 14; ++i) qv::StoreLE<WORD>(out + 2 * i, words[i]);
  qv::StoreLE<DWORD>(out + 28, b.flag);
}

int CellOrder(int pagesPerSheet, int pageOrder, bool turned) {
  if (pagesPerSheet <= 1) return 4;
  const bool firstGroup = pageOrder == 1 || pageOrder == 3 || pageOrder == 4;
  if (pagesPerSheet == 2) return turned ? (firstGroup ? 1 : 5) : (firstGroup ? 5 : 1);
  // Orders 0-2 take order 3's: a page never depends on an earlier job's order.
  if (turned) {
    switch (pageOrder) {
      case 4: return 0;
      case 5: return 5;
      case 6: return 4;
      default: return 1;
    }
  }
  switch (pageOrder) {
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    default: return 4;
  }
}

int CellPosition(int order, int k, int columns, int rows, int* column, int* row) {
  if (!column || !row || columns <= 0 || rows <= 0 || order < 0 || order > 7 || k < 0) return -1;
  const int c = columns, r = rows;
  k %= c * r;
  int col = 0, rw = 0;
  switch (order) {
    case 0: col = k % c, rw = k / c; break;
    case 1: col = k / r, rw = k % r; break;
    case 2: col = c - 1 - k % c, rw = k / c; break;
    case 3: col = c - 1 - k / r, rw = k % r; break;
    case 4: col = k % c, rw = r - 1 - k / c; break;
    case 5: col = k / r, rw = r - 1 - k % r; break;
    case 6: col = c - 1 - k % c, rw = r - 1 - k / c; break;
    default: col = c - 1 - k / r, rw = r - 1 - k % r; break;
  }
  *column = col;
  *row = rw;
  return 0;
}

int MirrorAlignment(int a, int binding, bool turned) {
  // Pairs swapped: (0, x) and (2, y), where x is 1 or 3.
  auto swapPairs = [a](int partnerOfZero) {
    const int partnerOfTwo = partnerOfZero == 1 ? 3 : 1;
    if (a == 0) return partnerOfZero;
    if (a == partnerOfZero) return 0;
    if (a == 2) return partnerOfTwo;
    if (a == partnerOfTwo) return 2;
    return a;
  };
  if (binding == kBindingShortEdge) return swapPairs(turned ? 1 : 3);
  if (binding == kBindingLongEdge) return swapPairs(turned ? 3 : 1);
  return a;
}

int CellAlignment(int sheet, bool turned, int alignment) {
  if (alignment < 0 || alignment > 4) return 4;
  if (sheet % 2 == 0 || alignment == 4) return alignment;
  static constexpr int kTurned[4] = {3, 2, 1, 0};
  static constexpr int kUpright[4] = {1, 0, 3, 2};
  return turned ? kTurned[alignment] : kUpright[alignment];
}

float ComputeFitScale(float w, float h) {
  if (!(w > 0) || !(h > 0)) return 0;
  return std::min(w / h, (h / 2) / w);
}

int ComputeNupCellLayout(LONG resolution, const PaperBlock& block, LONG leftOffset, LONG topOffset, LONG marginA,
                         LONG marginB, CellRect* cell, float sheet[2]) {
  if (!cell || !sheet || resolution <= 0) return -1;
  const float k = static_cast<float>(resolution) / 254.0f;
  auto dev = [k](LONG v) { return static_cast<float>(v) * k; };
  const float w = dev(block.imageableWidth), h = dev(block.imageableLength);
  const float s = ComputeFitScale(w, h);
  if (!(s > 0)) return -1;
  const float left = dev(leftOffset), top = dev(topOffset);
  *cell = {left, top + w / s, left + (h / 2) / s, top};
  sheet[0] = dev(block.marginLeft) + (h / 2) / s + dev(block.marginRight);
  sheet[1] = dev(block.marginTop) + w / s + dev(block.marginBottom);
  for (LONG margin : {marginA, marginB}) {
    if (margin == 0) continue;
    cell->right -= dev(margin) / s;
    sheet[0] -= dev(margin) / s;
  }
  return 0;
}

int ComputeBookletCellLayout(const RenderPageGeometry& g, int sheet, int lastSheet, BookletCellLayout* out) {
  if (!out || g.resolutionX <= 0 || g.resolutionY <= 0 || sheet < 0 || lastSheet < sheet) return -1;
  const PaperBlock& p = g.paper;
  if (p.width == 0 || p.length == 0 || p.imageableWidth == 0 || p.imageableLength == 0) return -1;
  const float kx = static_cast<float>(g.resolutionX) / 254.0f, ky = static_cast<float>(g.resolutionY) / 254.0f;
  // The fold runs across the paper's length: gutter and creep are lengths along it.
  const float k = p.length >= p.width ? ky : kx;
  BookletCellLayout b{};
  b.paper[0] = p.width * kx, b.paper[1] = p.length * ky;
  b.printable[0] = p.leftOffset * kx, b.printable[1] = p.topOffset * ky;
  b.printable[2] = b.printable[0] + p.imageableWidth * kx, b.printable[3] = b.printable[1] + p.imageableLength * ky;
  b.margins[0] = p.marginLeft * kx, b.margins[1] = p.marginRight * kx;
  b.margins[2] = p.marginTop * ky, b.margins[3] = p.marginBottom * ky;
  b.gutter = g.gutterOn ? static_cast<float>(std::max<LONG>(g.gutterWidth, 0)) * k : 0;
  b.creepMargin = g.creepMarginOn ? static_cast<float>(std::max<LONG>(g.creepMargin, 0)) * k : 0;
  b.creepPerSheet = g.creepOn ? static_cast<float>(std::max<LONG>(g.creepSize, 0)) / 10.0f * k : 0;
  b.sheet = sheet, b.lastSheet = lastSheet;
  *out = b;
  return 0;
}

float BookletRoom(const PageLayout& l) {
  const BookletCellLayout& b = l.bookletCell;
  const float half = (l.columns == 2 ? l.area[2] - l.area[0] : l.area[3] - l.area[1]) / 2;
  return half - b.gutter - b.creepMargin - b.creepPerSheet * static_cast<float>(b.lastSheet);
}

const char* LayoutRefusal(const RenderPageGeometry& g) {
  if (!g.booklet) return nullptr;
  if (g.bookletNup)
    return "N-up pages inside a booklet's halves are not printed; choose a booklet or several pages per sheet";
  PageLayout layout;
  if (BuildPageLayout(g, &layout) != 0) return nullptr;
  if (!(BookletRoom(layout) > 0))
    return "the booklet's gutter, creep margin and creep leave its pages no room across their half of the sheet";
  return nullptr;
}

int PagesPerFace(const RenderPageGeometry& g) { return g.booklet ? 2 : std::max<int>(g.pagesPerSheet, 1); }

int BuildPageLayout(const RenderPageGeometry& g, PageLayout* out) {
  if (!out || g.resolutionX <= 0 || g.resolutionY <= 0) return -1;
  const PaperBlock& p = g.paper;
  if (p.width == 0 || p.length == 0 || p.imageableWidth == 0 || p.imageableLength == 0) return -1;
  PageLayout l{};
  const float kx = static_cast<float>(g.resolutionX) / 254.0f, ky = static_cast<float>(g.resolutionY) / 254.0f;
  l.paperWidth = p.width * kx;
  l.paperHeight = p.length * ky;
  l.x0 = p.leftOffset * kx;
  l.y0 = p.topOffset * ky;
  l.x1 = l.x0 + p.imageableWidth * kx;
  l.y1 = l.y0 + p.imageableLength * ky;
  l.area[0] = l.x0, l.area[1] = l.y0, l.area[2] = l.x1, l.area[3] = l.y1;
  l.margins[0] = p.marginLeft * kx, l.margins[1] = p.marginRight * kx;
  l.margins[2] = p.marginTop * ky, l.margins[3] = p.marginBottom * ky;
  l.bindingMargin[0] = static_cast<float>(g.bindingMargin[0]) * kx;
  l.bindingMargin[1] = static_cast<float>(g.bindingMargin[1]) * kx;
  l.shiftX = static_cast<float>(g.shiftX) * kx;
  l.shiftY = static_cast<float>(g.shiftY) * ky;
  l.zoomPercent = static_cast<float>(g.zoomPercent);
  l.scaleX = static_cast<float>(g.scaleX), l.scaleY = static_cast<float>(g.scaleY);
  l.orientation = g.orientation, l.rotate180Rule = g.rotate180Rule, l.zoomMode = g.zoomMode;
  l.separateScales = g.separateScales, l.duplexBinding = g.duplexBinding, l.bindingPosition = g.bindingPosition;
  l.pageOrder = g.pageOrder, l.pagesPerSheet = std::max<LONG>(g.pagesPerSheet, 1), l.gridTurned = g.gridTurned;
  l.columns = std::max<LONG>(g.gridColumns, 1), l.rows = std::max<LONG>(g.gridRows, 1);
  // The grid is the upright sheet's: across a landscape sheet its columns are rows, so that a 2-up
  // or 8-up grid stays turned against the sheet and its cells fit the pages turned into them.
  if (g.orientation == 1) std::swap(l.columns, l.rows);
  l.nupOrientation = g.nupOrientation, l.effectiveNupOrientation = g.effectiveNupOrientation;
  l.fitToPage = g.fitToPage, l.alignment = g.alignment, l.customMargins = g.customMarginsFlag;
  l.imageableArea = g.imageableAreaFlag, l.shiftMode = g.shiftMode, l.quarterTurn = g.quarterTurn;
  l.resolutionX = g.resolutionX, l.resolutionY = g.resolutionY;
  l.toPoints = true;
  if (g.booklet) {
    // A face is a turned 2-up whose pages are fitted, never zoomed or aligned by the N-up settings.
    if (ComputeBookletCellLayout(g, g.bookletSheet, std::max(g.bookletSheet, g.bookletLastSheet), &l.bookletCell) !=
        0)
      return -1;
    l.booklet = true;
    l.bookletBindingSide = g.bookletBindingSide == 2 ? 2 : 1;
    l.pagesPerSheet = 2, l.pageOrder = 1, l.gridTurned = 1;  // cell 0 first when read, as 2-up "left to right"
    l.columns = g.orientation == 1 ? 2 : 1, l.rows = g.orientation == 1 ? 1 : 2;
    l.effectiveNupOrientation = l.nupOrientation ^ 1;
    l.zoomMode = 0, l.separateScales = 0, l.fitToPage = 0, l.alignment = 0;
  }
  *out = l;
  return 0;
}

int PageQuarterTurn(const PageLayout& layout) {
  // A booklet's face is a turned 2-up whose pages turn against their own orientation.
  if (layout.booklet) return layout.gridTurned ? (layout.nupOrientation == 0 ? 1 : -1) : 0;
  if (layout.pagesPerSheet <= 1) return 0;
  // The sheet's orientation code says which way its pages read (the effective N-up orientation):
  // pages read across a sheet laid out upright, or upright on a sheet laid out across, turn a
  // quarter, so that the pages and the code agree whatever the grid.
  const bool across = layout.effectiveNupOrientation != 0, landscapeSheet = layout.orientation == 1;
  if (across == landscapeSheet) return 0;
  return across ? 1 : -1;
}

int LayoutCellOrder(const PageLayout& layout) {
  // The cells are read as the pages in them read: a grid of turned pages in the turned order.
  return CellOrder(layout.pagesPerSheet, layout.pageOrder, PageQuarterTurn(layout) != 0);
}

int LayoutCellPosition(const PageLayout& layout, int cell, int side, int* column, int* row) {
  if (layout.booklet && cell >= 0) {
    // The first cell (the earlier page) lies in the first half of the spread as read on an even face
    // of a left-bound booklet; the later faces and a right binding take the other half.
    cell = (cell & 1) ^ (side == 1 ? 1 : 0) ^ (layout.bookletBindingSide == 2 ? 1 : 0);
  }
  const int order = LayoutCellOrder(layout);
  if (CellPosition(order, cell, layout.columns, layout.rows, column, row) != 0) return -1;
  // The cell orders read a sheet turned so that pages turned one way stand upright; pages turned the
  // other way are read with the sheet turned the other way, where the grid lies a half turn round.
  if (PageQuarterTurn(layout) == -1)
    *column = layout.columns - 1 - *column, *row = layout.rows - 1 - *row;
  return 0;
}

int ComputeLayoutTransform(const PageLayout& layout, int cell, int side, Matrix* out) {
  if (!out || cell < 0 || cell > 31 || side < 0 || side > 1) return -1;
  if (layout.resolutionX <= 0 || layout.resolutionY <= 0) return -1;
  const float W = layout.paperWidth, H = layout.paperHeight;
  const bool landscape = layout.orientation == 1;
  // Steps 1-7 lay the sheet out with y growing upwards, as the paper is read: the first row of a
  // grid is its bottom one and a page hangs from its cell's top edge.
  const Matrix upwards = {1, 0, 0, -1, 0, H};
  const float x0 = layout.x0, y0 = H - layout.y1, x1 = layout.x1, y1 = H - layout.y0;
  // 1. Base: the page moves from its imageable corner to the margins' corner (the same with the
  // centred margins, but not with the user's own).
  const float marginLeft = layout.margins[0], marginTop = layout.margins[2], marginBottom = layout.margins[3];
  Matrix m = MultiplyMatrix(upwards, landscape ? Move(marginBottom - x0, layout.y0 - marginLeft)
                                               : Move(marginLeft - x0, layout.y0 - marginTop));
  float area[4] = {layout.area[0], H - layout.area[3], layout.area[2], H - layout.area[1]};
  // 2. Binding margin: keep the printable area that far from the bound edge.
  if (layout.bindingPosition >= 1 && layout.bindingPosition <= 4) {
    int edge = layout.bindingPosition;
    if (side == 1 && layout.duplexBinding == kBindingLongEdge && (edge == 1 || edge == 2)) edge = 3 - edge;
    if (side == 1 && layout.duplexBinding == kBindingShortEdge && (edge == 3 || edge == 4)) edge = 7 - edge;
    const float margin = layout.bindingMargin[side == 1 && layout.duplexBinding != kBindingSimplex ? 1 : 0];
    const bool shrink = layout.fitToPage != 0;
    float d = 0;
    switch (edge) {
      case 1:
        if ((d = margin - area[0]) > 0) area[0] += d, area[2] += shrink ? 0 : d;
        break;
      case 2:
        if ((d = margin - (W - area[2])) > 0) area[2] -= d, area[0] -= shrink ? 0 : d;
        break;
      case 3:
        if ((d = margin - area[1]) > 0) area[1] += d, area[3] += shrink ? 0 : d;
        break;
      default:
        if ((d = margin - (H - area[3])) > 0) area[3] -= d, area[1] -= shrink ? 0 : d;
        break;
    }
  }
  // Pages read across an upright sheet turn a quarter one way, pages read upright across a
  // landscape sheet the other.
  const int quarter = PageQuarterTurn(layout);
  // 3. Shift: the amounts move the page along its own axes, turned with it.
  if (layout.shiftMode) {
    const float sx = layout.shiftX, sy = layout.shiftY;
    const float dx = quarter == 1 ? -sy : quarter == -1 ? sy : sx;
    const float dy = quarter == 1 ? sx : quarter == -1 ? -sx : sy;
    area[0] += dx, area[2] += dx, area[1] += dy, area[3] += dy;
  }
  // 4. Rotate-180 rule.
  const LONG rule = layout.rotate180Rule;
  if (rule == 3 || (rule == 1 && landscape) || (rule == 2 && !landscape))
    m = MultiplyMatrix(m, Rotate180(x0, y0, x1, y1));
  // A page that step 7 turns a quarter is placed in the area as it lies before that turn (its sides
  // exchanged about its corner), so that it is fitted to the area it ends up in: a 2 x 1 poster's page
  // fills the two sheets instead of keeping its own size.
  if (layout.quarterTurn == 1 || layout.quarterTurn == 2) {
    const float across = area[2] - area[0], down = area[3] - area[1];
    area[2] = area[0] + down, area[3] = area[1] + across;
  }
  // 5. Cell placement: the page's top left corner to the origin, then the page scaled into its cell.
  m = MultiplyMatrix(m, Move(-x0, -y1));
  int column = 0, row = 0;
  if (LayoutCellPosition(layout, cell, side, &column, &row) != 0) return -1;
  const float C = static_cast<float>(layout.columns), R = static_cast<float>(layout.rows);
  float pageWidth = x1 - x0, pageHeight = y1 - y0;
  if (layout.customMargins && layout.imageableArea) {
    pageWidth = W - layout.margins[0] - layout.margins[1];
    pageHeight = H - layout.margins[2] - layout.margins[3];
  }
  float cellLeft = area[0] + column * (area[2] - area[0]) / C;
  float cellRight = area[0] + (column + 1) * (area[2] - area[0]) / C;
  float cellBottom = area[1] + row * (area[3] - area[1]) / R;
  float cellTop = area[1] + (row + 1) * (area[3] - area[1]) / R;
  const bool turnedInCell = quarter != 0;
  float sx = 1, sy = 1;
  if (layout.booklet) {
    // Each half takes the fit of a page turned into half the imageable area. The gutter and the
    // creep of the sheets inside push the page away from the fold, and the creep margin with the
    // creep of the sheets outside keeps it off the half's outer edge: the room left between them is
    // the same on every sheet of the set, and a page too long for it is shrunk to it rather than
    // pushed off the paper.
    const bool foldUpright = layout.columns == 2;
    sx = sy = foldUpright ? ComputeFitScale(pageHeight, pageWidth) : ComputeFitScale(pageWidth, pageHeight);
    if (!(sx > 0)) return -1;
    const float room = BookletRoom(layout);
    // The page is turned into its half: its width lies across the fold on an upright sheet.
    const float pageAcross = sx * (foldUpright ? pageHeight : pageWidth);
    if (!(room > 0)) return -1;
    if (pageAcross > room) sx = sy = sx * room / pageAcross;
  } else if (layout.separateScales) {
    sx = layout.scaleX / 10000.0f, sy = layout.scaleY / 10000.0f;
    if (!landscape) std::swap(sx, sy);
  } else if (layout.zoomMode) {
    sx = sy = layout.zoomPercent / 100.0f;
  } else {
    const float cellWidth = cellRight - cellLeft, cellHeight = cellTop - cellBottom;
    if (!(pageWidth > 0) || !(pageHeight > 0) || !(cellWidth > 0) || !(cellHeight > 0)) return -1;
    sx = sy = turnedInCell ? std::min(cellWidth / pageHeight, cellHeight / pageWidth)
                           : std::min(cellWidth / pageWidth, cellHeight / pageHeight);
  }
  // The page's top left corner goes to the cell's corner that is top left as the page is read.
  if (quarter == 1) m = MultiplyMatrix(m, {0, sx, -sy, 0, cellLeft, cellBottom});
  else if (quarter == -1) m = MultiplyMatrix(m, {0, -sx, sy, 0, cellRight, cellTop});
  else m = MultiplyMatrix(m, {sx, 0, 0, sy, cellLeft, cellTop});
  if (layout.booklet) {
    // The page lies against the fold past the gutter, moved out by the creep of the sheets inside it,
    // and centred along the fold.
    const BookletCellLayout& b = layout.bookletCell;
    const bool foldUpright = layout.columns == 2;
    const bool lowHalf = foldUpright ? column == 0 : row == 0;
    const float creep = b.creepPerSheet * static_cast<float>(b.lastSheet - b.sheet);
    float box[4];
    PageBox(m, layout, box);
    float dx = 0, dy = 0;
    if (foldUpright) {
      const float fold = (area[0] + area[2]) / 2;
      dx = lowHalf ? fold - b.gutter - creep - box[2] : fold + b.gutter + creep - box[0];
      dy = (area[1] + area[3]) / 2 - (box[1] + box[3]) / 2;
    } else {
      const float fold = (area[1] + area[3]) / 2;
      dy = lowHalf ? fold - b.gutter - creep - box[3] : fold + b.gutter + creep - box[1];
      dx = (area[0] + area[2]) / 2 - (box[0] + box[2]) / 2;
    }
    m = MultiplyMatrix(m, Move(dx, dy));
  }
  // 6. Alignment inside the cell, as the page is read: right and down on the page.
  int alignment = layout.booklet ? 0 : layout.alignment;
  if (side == 1 && layout.duplexBinding != kBindingSimplex)
    alignment = MirrorAlignment(alignment, layout.duplexBinding, turnedInCell);
  const float extentX = turnedInCell ? sy * pageHeight : sx * pageWidth;
  const float extentY = turnedInCell ? sx * pageWidth : sy * pageHeight;
  const float freeWidth = (area[2] - area[0]) / C - extentX, freeHeight = (area[3] - area[1]) / R - extentY;
  // Free room across and down the page as it is read.
  const float freeAcross = turnedInCell ? freeHeight : freeWidth, freeDown = turnedInCell ? freeWidth : freeHeight;
  float across = 0, down = 0;
  switch (alignment) {
    case 1: across = freeAcross; break;
    case 2: across = freeAcross, down = freeDown; break;
    case 3: down = freeDown; break;
    case 4: across = freeAcross / 2, down = freeDown / 2; break;
    default: break;
  }
  const float dx = quarter == 1 ? down : quarter == -1 ? -down : across;
  const float dy = quarter == 1 ? across : quarter == -1 ? -across : -down;
  if (dx != 0 || dy != 0) m = MultiplyMatrix(m, Move(dx, dy));
  // 7. A 2 x 1 poster's quarter turn about the printable area.
  if (layout.quarterTurn == 1) m = MultiplyMatrix(m, Rotate90(area[0], area[1], area[2], area[3]));
  else if (layout.quarterTurn == 2) m = MultiplyMatrix(m, Rotate270(area[0], area[1], area[2], area[3]));
  m = MultiplyMatrix(m, upwards);
  // 8. Into the device's points, y growing upwards from the paper's bottom edge. The application
  // draws from the imageable area's corner, so its pixels are first moved there: the cells above are
  // on the whole sheet.
  if (layout.toPoints) {
    const float px = 72.0f / static_cast<float>(layout.resolutionX);
    const float py = 72.0f / static_cast<float>(layout.resolutionY);
    m = MultiplyMatrix(Move(layout.x0, layout.y0), m);
    m = MultiplyMatrix(m, {px, 0, 0, py, 0, 0});
    m = MultiplyMatrix(m, {1, 0, 0, -1, 0, H * py});
  }
  if (!Finite(m)) return -1;
  *out = m;
  return 0;
}

int ComputePageTransform(const PageJobState*, Matrix* out, const RenderPageGeometry& geometry, int cell, int side) {
  PageLayout layout;
  if (!out || BuildPageLayout(geometry, &layout) != 0) return -1;
  return ComputeLayoutTransform(layout, cell, side, out);
}

int GetPageRotationFlag(const RenderPageGeometry& g, const PageJobState* state) {
  int flag = g.nupOrientation != 0;
  if (g.gridTurned) flag ^= 1;
  if (g.pagesPerSheet <= 1) flag = g.booklet ? g.nupOrientation != 0 : g.orientation != 0;
  // The sheet-draw escapes' flags: sheet-level drawing on, and its drawing kept on the sheet.
  const bool sheetDraw = state && (state->sheetDrawMode || state->sheetDrawActive);
  if (g.booklet && (!g.bookletNup || !sheetDraw)) flag ^= 1;
  if (g.posterColumns == 2 && g.posterRows == 1) flag ^= 1;
  return flag;
}

int FillImposition(RenderPageGeometry& g, const RenderPaperRecord& paper, WORD paperId, const JobSettings& job,
                   IRenderDevice* device, const RenderUserMargins* margins, const char** refusal) {
  if (refusal) *refusal = nullptr;
  auto refuse = [&g, refusal] {
    if (refusal) *refusal = LayoutRefusal(g);
    return -1;
  };
  const Reader read{device};
  int32_t v = 0;
  if (!read.Pick(7, kAttrShort, {1, 2}, 1, &v)) return -1;
  const bool landscape = v == 2;
  const int32_t sheetOrientation = v;
  g.orientation = landscape ? 1 : 0;
  if (FillPaperBlocks(g, paper, paperId, landscape, job, margins) != 0) return -1;
  const bool poster = job.poster != 0, booklet = job.booklet != 0;
  if (!read.Pick(437, kAttrByte, {0, 1, 2, 3}, 0, &v)) return -1;
  g.rotate180Rule = v;
  if (!read.Pick(16, kAttrEnum, {1, 2, 3}, 1, &v)) return -1;
  g.duplexBinding = v == 2 ? kBindingLongEdge : v == 3 ? kBindingShortEdge : kBindingSimplex;
  if (poster || booklet || job.printType == kPrintTypeSaveToMailBox) g.duplexBinding = kBindingSimplex;
  if (!read.Pick(267, kAttrEnum, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, &v)) return -1;
  g.bindingPosition = BindingPosition(v);
  if (poster || booklet ||
      (job.printType == kPrintTypeSaveToMailBox && device && device->IsCapSupported(kCapConstBoxPrint)))
    g.bindingPosition = 0;
  g.bindingMargin[0] = g.bindingMargin[1] = 0;
  if (g.bindingPosition) {
    g.bindingMargin[0] = std::max(read(268, kAttrShort), 0);
    g.bindingMargin[1] = std::max(read(269, kAttrShort), 0);
  }
  // Zoom: separate scales, or one percentage.
  g.separateScales = read.Set(29243) ? 1 : 0;
  g.zoomMode = 0;
  g.zoomPercent = 100;
  g.scaleX = g.scaleY = 10000;
  if (g.separateScales) {
    g.scaleX = read(29244, kAttrEnum);
    g.scaleY = read(29245, kAttrEnum);
  } else if (read.Set(1281)) {
    g.zoomMode = 1;
    g.zoomPercent = read(263, kAttrEnum);
  }
  if (g.zoomPercent < 25 || g.zoomPercent > 400) return -1;
  for (LONG scale : {g.scaleX, g.scaleY})
    if (scale < 2500 || scale > 40000) return -1;
  g.fitToPage = read.Set(1283) && !g.zoomMode && !g.separateScales ? 1 : 0;
  if (!read.Pick(264, kAttrEnum, {0, 1, 2, 3, 4, 5, 6}, 0, &v)) return -1;
  g.pageOrder = v;
  if (!read.Pick(295, kAttrEnum, {1, 2, 4, 8, 9, 16, 32}, 1, &v)) return -1;
  g.pagesPerSheet = poster ? 1 : v;
  static constexpr struct {
    LONG pages, columns, rows;
  } kGrids[] = {{2, 1, 2}, {4, 2, 2}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4}, {32, 4, 8}};
  g.gridColumns = g.gridRows = 1;
  for (const auto& grid : kGrids)
    if (grid.pages == g.pagesPerSheet) g.gridColumns = grid.columns, g.gridRows = grid.rows;
  g.gridTurned = g.pagesPerSheet == 2 || g.pagesPerSheet == 8 || g.pagesPerSheet == 32 ? 1 : 0;
  if (!read.Pick(294, kAttrEnum, {0, 1, 2}, 0, &v)) return -1;
  g.nupOrientation = (v == 0 ? sheetOrientation : v) == 2 ? 1 : 0;
  g.effectiveNupOrientation = g.nupOrientation ^ g.gridTurned;
  v = read(382, kAttrEnum);
  g.alignment = !poster && v >= 1 && v <= 4 ? v : 0;
  v = read(459, kAttrByte);
  g.shiftMode = v == 1 || v == 2 ? v : 0;
  g.shiftX = g.shiftY = 0;
  if (g.shiftMode == 1) {
    g.shiftX = static_cast<SHORT>(read(460, kAttrShort));
    g.shiftY = static_cast<SHORT>(read(461, kAttrShort));
  }
  g.customMarginsFlag = job.customMargins ? 1 : 0;
  const auto imageable = device ? device->GetFeatureValue("ImageableAreaSetting") : std::nullopt;
  g.imageableAreaFlag = imageable && *imageable == "On" ? 1 : 0;
  g.posterColumns = poster ? job.posterColumns : 1;
  g.posterRows = poster ? job.posterRows : 1;
  g.quarterTurn = 0;
  g.booklet = booklet ? 1 : 0;
  g.gutterOn = g.gutterWidth = g.creepMarginOn = g.creepMargin = g.bookletNup = g.creepOn = g.creepSize = 0;
  g.bookletBindingSide = 1;
  g.bookletSheet = g.bookletLastSheet = 0;
  if (booklet) {
    g.gutterOn = read.Set(1291) ? 1 : 0;
    if (g.gutterOn) {
      g.gutterWidth = std::max(read(324, kAttrShort), 0);
      g.creepMarginOn = read.Set(1292) ? 1 : 0;
    }
    if (!read.Pick(322, kAttrEnum, {0, 1}, 0, &v)) return -1;
    g.bookletBindingSide = v + 1;
    g.bookletNup = g.pagesPerSheet > 1 ? 1 : 0;
    // N-up cells inside a booklet's halves are not placed: refused rather than printed as plain halves.
    if (g.bookletNup) return refuse();
    g.creepOn = read.Set(1363) ? 1 : 0;
    if (g.creepOn) {
      if (!read.Pick(480, kAttrByte, {0, 1, 2}, 0, &v)) return -1;
      static constexpr struct {
        uint16_t id;
        const char* feature;
      } kCreeps[3] = {{4370, "NormalPaperCreepSize"}, {4371, "ThickPaperCreepSize"}, {481, "CreepSize"}};
      g.creepSize = std::max(read(kCreeps[v].id, kAttrShort), 0);
      if (const auto limits = device ? device->GetFeatureLimits(kCreeps[v].feature) : std::nullopt)
        g.creepSize = std::clamp<LONG>(g.creepSize, limits->first, std::max(limits->first, limits->second));
      // Without creep the margin stays 0, so the two pages of a spread mirror each other at the fold.
      if (g.creepMarginOn) {
        g.creepMargin = read(482, kAttrShort);
        const auto limits = device ? device->GetFeatureLimits("CreepMarginSize") : std::nullopt;
        if (g.creepMargin < 0 || (limits && (g.creepMargin < limits->first || g.creepMargin > limits->second)))
          return -1;
      }
    }
  }
  // N-up pages are always fitted into their cells.
  if (g.pagesPerSheet > 1) {
    g.zoomMode = 0;
    g.zoomPercent = 100;
    g.separateScales = 0;
    g.scaleX = g.scaleY = 10000;
  }
  // A gutter and creep margin that leave a booklet no room are refused at the set-up, not at the end.
  return LayoutRefusal(g) ? refuse() : 0;
}

}  // namespace qv::render

namespace qv::render {

int ComputeSheetOffsetTransform(const RenderPageGeometry& geometry, int side, LONG dx, LONG dy, bool turned,
                                bool sheetDrawWithoutRestore, Matrix* out) {
  if (!out) return -1;
  RenderPageGeometry g = geometry;
  if (g.resolutionX <= 0 || g.resolutionY <= 0) return -1;
  const bool ruleMatched =
      g.pagesPerSheet <= 1 && (g.rotate180Rule == 3 || (g.rotate180Rule == 1 && g.orientation == 1) ||
                               (g.rotate180Rule == 2 && g.orientation == 0));
  const bool booklet = g.booklet != 0;
  // Drawing that goes to the physical sheet is not kept inside a booklet's N-up cell.
  const bool bookletCell = booklet && g.bookletNup && !sheetDrawWithoutRestore;
  g.paper = g.savedPaper;
  g.pagesPerSheet = 1;
  g.gridColumns = g.gridRows = 1;
  g.gridTurned = 0;
  g.nupOrientation = g.effectiveNupOrientation = g.orientation;
  g.zoomMode = 0, g.zoomPercent = 100, g.separateScales = 0, g.scaleX = g.scaleY = 10000;
  g.rotate180Rule = 0, g.shiftMode = 0, g.bindingPosition = 0, g.alignment = 0;
  // The offset is placed on the whole sheet, never in one half of a booklet's spread: the booklet's own
  // placement is its replay's.
  g.booklet = 0;
  PageLayout layout;
  if (BuildPageLayout(g, &layout) != 0) return -1;
  if (bookletCell) {
    CellRect cell;
    float sheet[2];
    if (ComputeNupCellLayout(g.resolutionX, g.savedPaper, g.savedPaper.leftOffset, g.savedPaper.topOffset, 0, 0, &cell,
                             sheet) != 0)
      return -1;
    // The cell's y runs down the sheet from its top offset.
    layout.area[0] = cell.left, layout.area[1] = cell.bottom, layout.area[2] = cell.right, layout.area[3] = cell.top;
  }
  // The device offset moves the printable area the page is placed in (the imageable rectangle
  // itself would cancel out against the base margins); floats keep offsets near the LONG limits
  // from overflowing.
  const float mx = static_cast<float>(turned ? dy : dx);
  // The area runs downwards here (it is turned upwards when laid out), as the device's y does: a
  // turned page's x offset moves it up the sheet, an upright page's y offset down.
  const float my = turned ? -static_cast<float>(dx) : static_cast<float>(dy);
  layout.area[0] += mx, layout.area[2] += mx, layout.area[1] += my, layout.area[3] += my;
  Matrix m;
  if (ComputeLayoutTransform(layout, 0, side, &m) != 0) return -1;
  // A booklet's sheet needs no move of its own: the layout above already places the sheet from its
  // imageable origin, which is where the printable offsets would take it (moved again, a sheet stamp
  // would land one margin further in across and one margin out along). A one-page sheet that the
  // rotate-180 rule turns keeps the move by the printable offsets it has always had.
  if (ruleMatched) {
    m[4] += TenthMmToPoints(g.savedPaper.leftOffset);
    m[5] += TenthMmToPoints(g.savedPaper.topOffset);
  }
  if (!std::isfinite(m[4]) || !std::isfinite(m[5])) return -1;
  *out = m;
  return 0;
}

bool InvertMatrix(const Matrix& m, Matrix* out) {
  const float det = m[0] * m[3] - m[1] * m[2];
  if (!out || det == 0 || !std::isfinite(det)) return false;
  const float a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  *out = {a, b, c, d, -(m[4] * a + m[5] * c), -(m[4] * b + m[5] * d)};
  return Finite(*out);
}

int SheetToCellPlacement(const RenderPageGeometry& geometry, int side, const Matrix& cell, Matrix* out) {
  Matrix sheet, back;
  if (!out || ComputeSheetOffsetTransform(geometry, side, 0, 0, false, false, &sheet) != 0 ||
      !InvertMatrix(sheet, &back))
    return -1;
  *out = MultiplyMatrix(back, cell);
  return Finite(*out) ? 0 : -1;
}

}  // namespace qv::render

int ComputeOffsetPageTransform(RenderPdev* record, qv::render::Matrix* out, LONG dx, LONG dy, bool turned) {
  if (!record || !out) return -1;
  const PageJobState& state = record->state;
  return qv::render::ComputeSheetOffsetTransform(record->pageGeometry, state.facesOnSheet % 2, dx, dy, turned,
                                                 state.sheetDrawMode && !state.sheetDrawActive, out);
}

/*
 * Turns the job settings into the ordered list of small pictures that make up the preview.
 * ReadFinishingPreviewState reduces the settings to small codes, and Build runs set A, B or C by
 * page layout, then set D if that set succeeded. Each step from A1 to D6 joins digits from the
 * Rule functions into a row number of its table, and Add appends that row to out_.layers, so call
 * order is stacking order. A step that does not apply returns true; false means that no row could
 * be chosen. Layers already added stay in the list when a later step fails.
 */
#include "ui/dialogs/finishing_layers.h"

#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/model/device_job_helpers.h"

namespace Qvpf {

namespace {

using finishing::FinishingLayer;
using finishing::LayerTable;

// The first matching text wins and anything else becomes `otherwise`, so that last argument also
// decides what an unlisted or unreadable setting counts as. The numbers must fit T, which is only
// 8 bits wide for some fields.
template <typename T>
T Pick(const std::string& value, std::initializer_list<std::pair<const char*, int>> cases, int otherwise) {
  for (const auto& [text, number] : cases)
    if (value == text) return static_cast<T>(number);
  return static_cast<T>(otherwise);
}

bool OneOf(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

}  // namespace

// A missing data manager or a failed read gives a marker that equals none of the texts compared
// here. It differs from an empty string, so every comparison with a real option fails and the
// caller's fallback applies.
std::string ReadFinishingSetting(IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) return "\x01unreadable";
  return value;
}

// Works without a data manager too: each setting then takes its fallback, for example duplex 3 and
// 32 pages per sheet, while the codes taken from the model and the watermark become 0.
FinishingPreviewState ReadFinishingPreviewState(IDataMgr* dataMgr) {
  FinishingPreviewState s;
  CDeviceModelMgr* model = dataMgr ? dataMgr->GetModelMgr() : nullptr;
  auto value = [dataMgr](const char* feature) { return ReadFinishingSetting(dataMgr, feature); };
  // The side on which the text is tested decides what an unreadable setting becomes: Collate tests
  // for "On" and falls to 0, OHPInsertEnabled tests for "Off" and falls to 1.
  auto is = [&value](const char* feature, const char* text) { return value(feature) == text; };

  s.nupOrientation = Pick<std::int16_t>(value("NupOrientation"), {{"Auto", 0}, {"Portrait", 1}}, 2);
  s.orientation = Pick<std::int16_t>(value("Orientation"), {{"Portrait", 1}}, 2);
  std::string sheet;
  if (model) GetNupOrientationName(model, sheet);
  // 0 stands for an unknown sheet orientation. RuleC and RuleH answer -1 to it, so the steps built
  // on them add no layer.
  s.sheetOrientation = Pick<std::int16_t>(sheet, {{"Portrait", 1}, {"Landscape", 2}}, 0);
  s.collate = is("Collate", "On") ? 1 : 0;
  s.duplex = Pick<std::int16_t>(value("Duplex"), {{"None", 1}, {"DuplexLongEdge", 2}}, 3);
  const std::string colourMode = value("ColorMode");
  // A job in "Color" still counts as monochrome when its output colour is "Gray"; OutputColor is
  // read only in that case.
  s.monochrome = colourMode == "Mono" || (colourMode == "Color" && is("OutputColor", "Gray")) ? 1 : 0;
  s.transparencyInserts = is("OHPInsertEnabled", "Off") ? 0 : 1;
  const std::string nup = value("MultipleUp");
  s.pagesPerSheet =
      Pick<std::int16_t>(nup, {{"None", 1}, {"2Up", 2}, {"4Up", 4}, {"8Up", 8}, {"9Up", 9}, {"16Up", 16}}, 32);
  const std::string order = value("ImageOrder");
  // The codes depend on the page count: 2-up uses 0 to 2, everything else 3 to 6, so
  // "Regular_Horz" is 1 or 3. RuleE relies on this split, so change both together.
  s.imageOrder = nup == "2Up"
                     ? Pick<std::int16_t>(order, {{"Regular_Horz", 1}, {"Converse_Horz", 2}}, 0)
                     : Pick<std::int16_t>(order, {{"Regular_Horz", 3}, {"Regular_Vert", 4}, {"Converse_Horz", 5}}, 6);
  s.pageLayout = Pick<std::int16_t>(value("PageLayout"), {{"None", 0}, {"Poster", 1}}, 2);
  // The code is the first number times 256 plus the second: "1x3" is 1 * 256 + 3 = 259. Any
  // unlisted mode becomes 1028, which is 4 * 256 + 4.
  s.posterGrid = Pick<std::int16_t>(value("PosterMode"),
                                    {{"1x2", 258}, {"1x3", 259}, {"1x4", 260}, {"2x2", 514}, {"3x3", 771}}, 1028);
  s.posterCropMarks = is("PosterCropMarks", "Off") ? 0 : 1;
  std::u16string watermark;
  // A failed read counts as no watermark, whatever it may have left in the text.
  if (dataMgr && dataMgr->GetCurrentOptionW("wmName", watermark) != S_OK) watermark.clear();
  s.watermark = watermark.empty() ? 0 : 1;
  s.staplePosition = static_cast<std::int16_t>(model ? GetStaplePositionCode(model) : 0);
  s.punchPosition = static_cast<std::int16_t>(model ? GetPunchPositionCode(model) : 0);
  s.bindingEdge = is("BindEdge", "LeftTop") ? 0 : 1;
  s.subsets = Pick<std::int8_t>(value("Divide"), {{"NoSubsets", 0}, {"AutoSubsets", 1}}, 2);
  s.imageRotation = Pick<std::int8_t>(value("ImageRotation"), {{"Off", 0}, {"Landscape", 1}, {"Portrait", 2}}, 3);
  s.transparencyPrinting = is("OHPInsertPrint", "Blank") ? 0 : 1;
  s.punchHoles = Pick<std::int8_t>(value("PunchHoleInMenu"), {{"3Hole", 2}, {"4Hole", 1}}, 0);
  s.foldAndStaple = is("BookletFinishing", "FoldAndStaple") ? 1 : 0;
  s.banner = Pick<std::int8_t>(value("BannerSheet"), {{"None", 2}, {"StartPage", 1}}, 0);
  s.frontCover = is("AddFrontCover", "On") ? 1 : 0;
  s.printOnFrontCover = is("PrintOnFrontCover", "On") ? 1 : 0;
  s.backCover = is("AddBackCover", "On") ? 1 : 0;
  s.separators = is("InsertSeparators", "Off") ? 0 : 1;
  s.formOverlay = is("FormOverlay", "On") ? 1 : 0;
  s.mixedSizes = is("EnableMixSizePrint", "False") ? 0 : 1;
  s.foldingPosition = static_cast<std::int8_t>(model ? GetFoldingPositionCode(model) : 0);
  s.zFoldOrientation = is("ZFoldHalfSheetOrientation", "LeftBind") ? 0 : 1;
  const std::string folding = value("FoldingType");
  s.outsideFold =
      folding == "CTriFoldSingleOutside" || folding == "ZTriFoldSingleOutside" || folding == "BiFoldSingleOutside" ? 1
                                                                                                                   : 0;
  s.headerOrFooter = 0;
  // One item set to "On" is enough; the picture does not tell the items apart.
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                           "HFDateToPrint", "HFTimeToPrint"})
    if (is(item, "On")) s.headerOrFooter = 1;
  return s;
}

// The list is written out by hand, so a field added to the state shows up here only when it gets
// its own entry. The names are literals, so the views stay valid after the return.
std::vector<std::pair<std::string_view, int>> DescribeFinishingPreviewState(const FinishingPreviewState& s) {
  return {{"nup-orientation", s.nupOrientation},
          {"orientation", s.orientation},
          {"sheet-orientation", s.sheetOrientation},
          {"collate", s.collate},
          {"duplex", s.duplex},
          {"monochrome", s.monochrome},
          {"transparency-inserts", s.transparencyInserts},
          {"pages-per-sheet", s.pagesPerSheet},
          {"image-order", s.imageOrder},
          {"page-layout", s.pageLayout},
          {"poster-grid", s.posterGrid},
          {"poster-crop-marks", s.posterCropMarks},
          {"watermark", s.watermark},
          {"staple-position", s.staplePosition},
          {"punch-position", s.punchPosition},
          {"binding-edge", s.bindingEdge},
          {"subsets", s.subsets},
          {"image-rotation", s.imageRotation},
          {"transparency-printing", s.transparencyPrinting},
          {"punch-holes", s.punchHoles},
          {"fold-and-staple", s.foldAndStaple},
          {"banner", s.banner},
          {"front-cover", s.frontCover},
          {"print-on-front-cover", s.printOnFrontCover},
          {"back-cover", s.backCover},
          {"separators", s.separators},
          {"form-overlay", s.formOverlay},
          {"mixed-sizes", s.mixedSizes},
          {"folding-position", s.foldingPosition},
          {"z-fold-orientation", s.zFoldOrientation},
          {"outside-fold", s.outsideFold},
          {"header-or-footer", s.headerOrFooter}};
}

// The index is the RuleA digit times 2 plus the binding edge: RuleA 1 with edge 0 gives 2, a shift
// of 29 across and 35 down. An index outside 0 to 3 shifts nothing.
LayerOffset BookletOffset(int index) {
  static constexpr LayerOffset kOffsets[] = {{35, 29}, {-35, 29}, {29, 35}, {29, -35}};
  return index >= 0 && index < 4 ? kOffsets[index] : LayerOffset{0, 0};
}

// An index worked out digit by digit; one digit a rule could not give spoils it.
struct CFinishingLayerBuilder::Index {
  int value = 0;
  bool ok = true;

  // A negative start marks the index as bad at once, so callers pass -1 for a case that has no
  // rows.
  explicit Index(int start) : value(start), ok(start >= 0) {}
  // Appends a digit in a mixed-base number, so the order of the calls must match the row order of
  // the table. From start 1, Digit(2, 0) gives 2 and Digit(4, 2) then gives 10. Once ok is false
  // no later digit restores it.
  Index& Digit(int base, int digit) {
    if (digit < 0 || digit >= base) ok = false;
    else value = value * base + digit;
    return *this;
  }
};

// ---- the rules

int CFinishingLayerBuilder::RuleA() const {
  // With an explicit n-up orientation, 4, 9 and 16 pages give 0 for portrait and 1 for landscape,
  // and 2, 8 and 32 pages give the reverse. With Auto the page orientation takes its place:
  // portrait pages give 0 at 4-up but 1 at 2-up.
  const bool portrait = s_.orientation == 1;
  switch (s_.pagesPerSheet) {
    case 1: return portrait ? 0 : 1;
    case 2:
    case 8:
    case 32: return portrait ? (s_.nupOrientation == 2 ? 0 : 1) : (s_.nupOrientation == 1 ? 1 : 0);
    case 4:
    case 9:
    case 16: return !portrait ? (s_.nupOrientation == 1 ? 0 : 1) : (s_.nupOrientation == 2 ? 1 : 0);
    default: return -1;
  }
}

int CFinishingLayerBuilder::RuleC() const { return s_.sheetOrientation == 1 ? 0 : s_.sheetOrientation == 2 ? 1 : -1; }

int CFinishingLayerBuilder::RuleD() const { return s_.orientation == 1 ? 0 : s_.orientation == 2 ? 1 : -1; }

int CFinishingLayerBuilder::RuleF() const {
  // Answers whether the n-up orientation was set against the page orientation: 1 when they differ,
  // 0 when they agree or when it is Auto.
  switch (s_.nupOrientation) {
    case 0: return 0;
    case 1: return s_.orientation == 2 ? 1 : 0;
    case 2: return s_.orientation == 1 ? 1 : 0;
    default: return -1;
  }
}

int CFinishingLayerBuilder::RuleG() const {
  // Rotation limited to one orientation asks which orientation counts: the n-up one when several
  // pages share a sheet and it is not Auto, otherwise that of the page. Landscape rotation on a
  // 4-up job with portrait pages and landscape n-up therefore gives 1.
  const bool byNup = s_.pagesPerSheet != 1 && s_.nupOrientation != 0;
  switch (s_.imageRotation) {
    case 0: return 0;
    case 3: return 1;
    case 1: return byNup ? (s_.nupOrientation == 2 ? 1 : 0) : (s_.orientation == 2 ? 1 : 0);
    case 2: return byNup ? (s_.nupOrientation == 1 ? 1 : 0) : (s_.orientation == 1 ? 1 : 0);
    default: return -1;
  }
}

int CFinishingLayerBuilder::RuleH() const {
  // Gives 1 when the staple or punch position belongs to the group for this pairing of duplex edge
  // and sheet orientation. Long edge on a portrait sheet shares its group with the other edge on a
  // landscape sheet; staple position 6 is in both groups. One-sided jobs give -1, so callers leave
  // before asking.
  const int d = s_.duplex;
  const int sheet = s_.sheetOrientation;
  if ((d == 2 && sheet == 1) || (d == 3 && sheet == 2))
    return OneOf(s_.staplePosition, {4, 5, 6, 14}) || s_.punchPosition == 3 ? 1 : 0;
  if ((d == 2 && sheet == 2) || (d == 3 && sheet == 1))
    return OneOf(s_.staplePosition, {6, 7, 8, 15}) || s_.punchPosition == 4 ? 1 : 0;
  return -1;
}

int CFinishingLayerBuilder::RuleJ() const {
  // Covers the four grids that have full pictures. 259 and 260 give -1 here and belong to RuleK,
  // so steps must branch on those two before using this digit.
  switch (s_.posterGrid) {
    case 258: return 0;
    case 514: return 1;
    case 771: return 2;
    case 1028: return 3;
    default: return -1;
  }
}

int CFinishingLayerBuilder::RuleK() const { return s_.posterGrid == 259 ? 0 : s_.posterGrid == 260 ? 1 : -1; }

int CFinishingLayerBuilder::RuleL() const {
  // RuleA, turned round for QNT at 2-up and 8-up. A failed RuleA is passed on first, because 1 -
  // (-1) would be 2 and hide the failure's meaning.
  const int d = RuleA();
  if (d < 0) return d;
  return qnt_ && (s_.pagesPerSheet == 2 || s_.pagesPerSheet == 8) ? 1 - d : d;
}

bool CFinishingLayerBuilder::QntNup() const { return qnt_ && OneOf(s_.pagesPerSheet, {2, 4, 8}); }

// The image-order digit: two orders for 2-up, four for the larger grids, none for 1-up.
void CFinishingLayerBuilder::RuleE(Index& index) const {
  if (s_.pagesPerSheet == 1) return;
  // A 2-up order outside 1 and 2 spoils the index. For the other grids 3 to 6 become 0 to 3, so
  // "Converse_Horz" at 4-up is stored as 5 and gives digit 2.
  if (s_.pagesPerSheet == 2) index.Digit(2, s_.imageOrder == 1 ? 0 : s_.imageOrder == 2 ? 1 : -1);
  else index.Digit(4, s_.imageOrder >= 3 && s_.imageOrder <= 6 ? s_.imageOrder - 3 : -1);
}

int CFinishingLayerBuilder::BookletPagesStart() const {
  // The block of page rows for C6 and C7. Anything but QNT with 2, 4 or 8 pages uses block 0, the
  // same as 1-up. Each block spans 8 rows, so 8-up starts at row 24.
  if (!QntNup()) return 0;
  return s_.pagesPerSheet == 2 ? 1 : s_.pagesPerSheet == 4 ? 2 : 3;
}

bool CFinishingLayerBuilder::Add(std::string_view step, const LayerTable& table, const Index& index) {
  // The bounds check keeps a bad index from reading outside the table.
  if (!index.ok || index.value < 0 || static_cast<std::size_t>(index.value) >= table.rows.size()) return false;
  const FinishingLayer& row = table.rows[static_cast<std::size_t>(index.value)];
  // A row with id 0 is a valid "draw nothing": the step succeeds but the list does not grow. C1
  // and CMoved compare the size before and after for this reason.
  if (row.id != 0) out_.layers.push_back({step, index.value, row});
  return true;
}

// ---- the sets

PreviewLayers CFinishingLayerBuilder::Build() {
  // Starts from an empty result, so one builder can build repeatedly without keeping old layers.
  out_ = PreviewLayers{};
  switch (s_.pageLayout) {
    case 0:
      out_.modeSet = 'A';
      out_.modeSetOk = SetA();
      break;
    case 1:
      out_.modeSet = 'B';
      out_.modeSetOk = SetB();
      break;
    case 2:
      out_.modeSet = 'C';
      out_.modeSetOk = SetC();
      break;
    default: return out_;
  }
  // Set D goes on top only of a complete mode set. setDDrawn records that it was tried, setDOk how
  // it ended.
  if (out_.modeSetOk) {
    out_.setDDrawn = true;
    out_.setDOk = SetD();
  }
  return out_;
}

bool CFinishingLayerBuilder::SetA() {
  // The results of A1 to A8 are dropped: a step without a row just leaves its picture out. Only
  // A9, the punching, decides whether the set succeeds and so whether set D follows.
  A1();
  A2();
  A3();
  A4();
  A5OrA6("A5", finishing::kA5_1, finishing::kA5_9, finishing::kA5_n);
  if (!(s_.duplex == 1 || s_.monochrome == 1)) A5OrA6("A6", finishing::kA6_1, finishing::kA6_9, finishing::kA6_n);
  A7();
  A8();
  return A9();
}

bool CFinishingLayerBuilder::SetB() {
  // Each step is called before `&& ok` is evaluated, so a failure still lets the later steps draw.
  // Swapping the operands would skip them.
  bool ok = B1();
  ok = B2() && ok;
  return B3() && ok;
}

bool CFinishingLayerBuilder::SetC() {
  bool ok = C1();
  // C1 to C3 place the shifted second booklet first, so that C5 to C7 stack the unshifted one over
  // it. C2 and C3 reuse C6 and C7 for their pictures, which is why those run again below.
  ok = CMoved("C2", &CFinishingLayerBuilder::C6) && ok;
  ok = (s_.monochrome == 1 || CMoved("C3", &CFinishingLayerBuilder::C7)) && ok;
  ok = C4() && ok;
  ok = C5() && ok;
  ok = C6() && ok;
  ok = C7() && ok;
  ok = C8() && ok;
  return C9() && ok;
}

bool CFinishingLayerBuilder::SetD() {
  // As in set A, the first steps may fail without effect; the folding step D6 alone gives the
  // result.
  D1();
  D2();
  D3();
  D4();
  D5();
  return D6();
}

// ---- set A

bool CFinishingLayerBuilder::A1() { return Add("A1", finishing::kA1, Index(0).Digit(2, RuleC())); }

bool CFinishingLayerBuilder::A2() {
  const int nup = s_.pagesPerSheet;
  // Takes the index by value and returns a copy, since Digit hands back a reference to the local
  // one.
  auto tail = [this](Index index, bool withOrder) {
    index.Digit(2, RuleD());
    if (withOrder) RuleE(index);
    return index.Digit(2, RuleF()).Digit(2, RuleG());
  };
  switch (nup) {
    case 1: return Add("A2", finishing::kA2_1, Index(0).Digit(2, RuleD()).Digit(2, RuleG()));
    case 2: return Add("A2", finishing::kA2_2, tail(Index(0), true));
    case 4:
    case 8:
    // The three grids share one table in blocks of 32 rows. For 8-up, portrait pages, order 5, no
    // turned n-up and no rotation, the index runs 1, 2, 10, 20, 40.
    case 16: return Add("A2", finishing::kA2_4, tail(Index(nup == 4 ? 0 : nup == 8 ? 1 : 2), true));
    case 9: return Add("A2", finishing::kA2_9, tail(Index(0), true));
    // The order digit is left out here because A4 adds the order as a layer of its own for 32-up.
    case 32: return Add("A2", finishing::kA2_32, tail(Index(0), false));
    default: return false;
  }
}

bool CFinishingLayerBuilder::A3() {
  if (s_.monochrome == 1) return true;
  if (s_.pagesPerSheet == 1) return Add("A3", finishing::kA3_1, Index(0).Digit(2, RuleD()).Digit(2, RuleG()));
  // The start picks a block of 8 rows per page count, with 9-up last: 8-up has rows 16 to 23. An
  // unknown count keeps -1 and adds nothing.
  int start = -1;
  switch (s_.pagesPerSheet) {
    case 2: start = 0; break;
    case 4: start = 1; break;
    case 8: start = 2; break;
    case 16: start = 3; break;
    case 32: start = 4; break;
    case 9: start = 5; break;
    default: break;
  }
  return Add("A3", finishing::kA3_n, Index(start).Digit(2, RuleD()).Digit(2, RuleF()).Digit(2, RuleG()));
}

bool CFinishingLayerBuilder::A4() {
  if (s_.pagesPerSheet != 32) return true;
  Index index = Index(0).Digit(2, RuleD());
  RuleE(index);
  return Add("A4", finishing::kA4, index.Digit(2, RuleF()).Digit(2, RuleG()));
}

bool CFinishingLayerBuilder::A5OrA6(std::string_view step, const LayerTable& one, const LayerTable& nine,
                                    const LayerTable& others) {
  if (s_.duplex == 1) return true;
  // The index grows in table order: duplex edge, page-count group, RuleD, RuleH, RuleF, RuleG.
  // 1-up leaves out the group and RuleF. Long edge, 4-up, portrait pages, H 0, F 0 and G 1 run 0,
  // 1, 2, 4, 8, 17.
  Index index(s_.duplex == 2 ? 0 : s_.duplex == 3 ? 1 : -1);
  const int nup = s_.pagesPerSheet;
  if (nup != 1) {
    int digit = -1;
    switch (nup) {
      case 2: digit = 0; break;
      case 4: digit = 1; break;
      case 8: digit = 2; break;
      case 9:
      // 9-up and 16-up share digit 3 but not the table: 9-up looks its row up in `nine` under the
      // same numbering, so its rows sit at 48 to 63 and 128 to 143.
      case 16: digit = 3; break;
      case 32: digit = 4; break;
      default: break;
    }
    index.Digit(5, digit);
  }
  index.Digit(2, RuleD()).Digit(2, RuleH());
  if (nup != 1) index.Digit(2, RuleF());
  index.Digit(2, RuleG());
  return Add(step, nup == 1 ? one : nup == 9 ? nine : others, index);
}

bool CFinishingLayerBuilder::A7() {
  if (s_.duplex == 1) return true;
  return Add("A7", finishing::kA7,
             Index(s_.duplex == 2   ? 0
                   : s_.duplex == 3 ? 1
                                    : -1)
                 .Digit(2, RuleC())
                 .Digit(2, RuleH()));
}

bool CFinishingLayerBuilder::A8() {
  const int p = s_.staplePosition;
  if (p == 0) return true;
  int start = -1;
  // Positions 10 and 9 use the same pictures as 1 and 2; D5 adds the layer that tells them apart.
  // The rest close the gaps: 3 to 8 become 2 to 7 and 11 to 15 become 8 to 12. Position 12 on a
  // landscape sheet is row 9 * 2 + 1 = 19.
  if (p == 1 || p == 10) start = 0;
  else if (p == 2 || p == 9) start = 1;
  else if (p >= 3 && p <= 8) start = p - 1;
  else if (p >= 11 && p <= 15) start = p - 3;
  return Add("A8", finishing::kA8, Index(start).Digit(2, RuleC()));
}

bool CFinishingLayerBuilder::A9() {
  const int p = s_.punchPosition;
  if (p == 0) return true;
  // Position 5 shares the picture of 1. Position 3 with "4Hole" on a portrait sheet runs 2, 7, 14.
  const int start = p == 1 || p == 5 ? 0 : p >= 2 && p <= 4 ? p - 1 : -1;
  return Add("A9", finishing::kA9, Index(start).Digit(3, s_.punchHoles).Digit(2, RuleC()));
}

// ---- set B

bool CFinishingLayerBuilder::B1() {
  Index index(s_.monochrome == 1 ? 0 : 1);
  index.Digit(2, RuleD());
  // Checked before the strip case, which would otherwise go on to set A without looking at this
  // index.
  if (!index.ok) return false;
  // A strip poster is the page itself cut in strips: the plain picture, with B3's strips over it.
  if (s_.posterGrid == 259 || s_.posterGrid == 260) return SetA();
  // Colour, landscape pages, a 2x2 grid and no rotation run 1, 3, 13, 26.
  return Add("B1", finishing::kB1, index.Digit(4, RuleJ()).Digit(2, RuleG()));
}

bool CFinishingLayerBuilder::B2() {
  // Strips leave before RuleJ, which has no digit for them and would turn a normal poster into a
  // failure.
  if (s_.posterGrid == 259 || s_.posterGrid == 260 || s_.posterCropMarks == 0) return true;
  return Add("B2", finishing::kB2, Index(0).Digit(2, RuleD()).Digit(4, RuleJ()));
}

bool CFinishingLayerBuilder::B3() {
  if (s_.posterGrid != 259 && s_.posterGrid != 260) return true;
  return Add("B3", finishing::kB3, Index(0).Digit(2, RuleD()).Digit(2, RuleK()));
}

// ---- set C

bool CFinishingLayerBuilder::C1() {
  if (s_.subsets == 0 || !qnt_) return true;
  const Index index = Index(0).Digit(2, RuleA()).Digit(2, s_.bindingEdge);
  if (!index.ok) return false;
  if (!OneOf(s_.pagesPerSheet, {2, 4, 8})) return Add("C1", finishing::kC1, index);
  const std::size_t before = out_.layers.size();
  // With several pages per sheet, C5's picture stands in for the second booklet's sheet; it is
  // then relabelled as C1 and shifted. 1-up and the other counts have their own table.
  if (!C5()) return false;
  // Without a new layer the shift would hit the last layer of an earlier step, or an empty list.
  if (out_.layers.size() > before) MoveLast("C1", index.value);
  return true;
}

bool CFinishingLayerBuilder::CMoved(std::string_view step, bool (CFinishingLayerBuilder::*inner)()) {
  // Applies only to QNT booklets in subsets at 2-up, 4-up or 8-up; otherwise there is no second
  // set of pages and the step succeeds without a layer.
  if (!qnt_ || s_.subsets == 0 || !OneOf(s_.pagesPerSheet, {2, 4, 8})) return true;
  const Index index = Index(0).Digit(2, RuleA()).Digit(2, s_.bindingEdge);
  if (!index.ok) return false;
  const std::size_t before = out_.layers.size();
  if (!(this->*inner)()) return false;
  if (out_.layers.size() > before) MoveLast(step, index.value);
  return true;
}

void CFinishingLayerBuilder::MoveLast(std::string_view step, int index) {
  // Needs at least one layer in the list. It changes the stored copy, so the table row keeps its
  // place for the unshifted booklet.
  PreviewLayer& last = out_.layers.back();
  const LayerOffset offset = BookletOffset(index);
  last.step = step;
  last.index = index;
  last.layer.x += offset.dx;
  last.layer.y += offset.dy;
}

bool CFinishingLayerBuilder::C4() {
  // Needs both subsets and fold-and-staple, whereas C9 asks for fold-and-staple alone. It runs
  // before C5, so the front booklet's layers stack above it.
  if (s_.subsets == 0 || s_.foldAndStaple == 0) return true;
  return Add("C4", finishing::kC4, Index(0).Digit(2, RuleA()).Digit(2, s_.bindingEdge));
}

bool CFinishingLayerBuilder::C5() {
  return Add("C5", finishing::kC5, Index(QntNup() ? 1 : 0).Digit(2, RuleA()).Digit(2, s_.bindingEdge));
}

bool CFinishingLayerBuilder::C6() {
  return Add("C6", finishing::kC6,
             Index(BookletPagesStart()).Digit(2, RuleL()).Digit(2, s_.bindingEdge).Digit(2, RuleG()));
}

bool CFinishingLayerBuilder::C7() {
  if (s_.monochrome == 1) return true;
  return Add("C7", finishing::kC7,
             Index(BookletPagesStart()).Digit(2, RuleL()).Digit(2, s_.bindingEdge).Digit(2, RuleG()));
}

bool CFinishingLayerBuilder::C8() {
  if (!QntNup()) return true;
  // The order digit has 2 values at 2-up and 4 at the others, so kC8_2 is indexed over 16 rows,
  // kC8_4 and kC8_8 over 32 each.
  Index index = Index(0).Digit(2, RuleL()).Digit(2, s_.bindingEdge);
  RuleE(index);
  index.Digit(2, RuleG());
  const LayerTable& table = s_.pagesPerSheet == 2   ? finishing::kC8_2
                            : s_.pagesPerSheet == 4 ? finishing::kC8_4
                                                    : finishing::kC8_8;
  return Add("C8", table, index);
}

bool CFinishingLayerBuilder::C9() {
  if (s_.foldAndStaple == 0) return true;
  return Add("C9", finishing::kC9, Index(0).Digit(2, RuleA()).Digit(2, s_.bindingEdge));
}

// ---- set D

bool CFinishingLayerBuilder::D1() {
  return Add("D1", finishing::kD1, Index(0).Digit(2, RuleC()).Digit(4, s_.imageRotation));
}

bool CFinishingLayerBuilder::D2() { return Add("D2", finishing::kD2, Index(s_.collate == 1 ? 1 : 0)); }

bool CFinishingLayerBuilder::D3() {
  // Inserts give 0 for none, 1 for blank and 2 for printed, but the front cover gives 1 for
  // printed and 2 for blank. Printed inserts, separators, no back cover, a printed front cover and
  // no start-page banner run 2, 5, 10, 31, 62.
  const int t = s_.transparencyInserts == 1 ? (s_.transparencyPrinting == 1 ? 2 : 1) : 0;
  const int front = s_.frontCover == 1 ? (s_.printOnFrontCover == 1 ? 1 : 2) : 0;
  return Add("D3", finishing::kD3,
             Index(t).Digit(2, s_.separators).Digit(2, s_.backCover).Digit(3, front).Digit(2, s_.banner == 1 ? 1 : 0));
}

bool CFinishingLayerBuilder::D4() {
  // Three yes-or-no digits give rows 0 to 7; a watermark alone is row 2.
  return Add("D4", finishing::kD4, Index(s_.headerOrFooter).Digit(2, s_.watermark).Digit(2, s_.formOverlay));
}

// Staple positions 9 and 10, punch position 5 and folding position 6 count as mixed sizes even
// when the setting is off. They are the positions whose pictures A8, A9 and D6 share with plain
// ones.
bool CFinishingLayerBuilder::D5() {
  if (s_.mixedSizes == 0 && !OneOf(s_.staplePosition, {9, 10}) && s_.punchPosition != 5 && s_.foldingPosition != 6)
    return true;
  return Add("D5", finishing::kD5, Index(0).Digit(2, RuleD()));
}

bool CFinishingLayerBuilder::D6() {
  const int p = s_.foldingPosition;
  if (p == 0) return true;
  const int start = p == 1 || p == 6 ? 0 : p >= 2 && p <= 5 ? p - 1 : -1;
  // The low digit means different things: the Z-fold orientation for positions 1 and 6, always 0
  // for 5, and inside or outside for 2 to 4. Position 3 folded outside is row 2 * 2 + 1 = 5.
  const int low = p == 1 || p == 6 ? s_.zFoldOrientation : p == 5 ? 0 : s_.outsideFold;
  return Add("D6", finishing::kD6, Index(start).Digit(2, low));
}

}  // namespace Qvpf

// The finishing preview's picture as data: the preview state read from the settings, and the layer
// list the state gives through the layer tables (ui/dialogs/finishing/finishing_tables.h).
//
// - FinishingPreviewState holds one number per setting that the picture depends on; a setting that
//   cannot be read compares unequal to every text and takes the value given for all other texts.
// - CFinishingLayerBuilder runs the mode set (A for no page layout, B for a poster, C for a booklet)
//   and, when it succeeded, set D (rotation, collation, covers, overlays, mixed sizes, folding). Each
//   step works out an index from digit rules and adds its table's row at that index. A step that has
//   nothing to show succeeds without a layer, as does a row with id 0; only a value that a rule or a
//   table cannot hold fails the step, which then adds nothing (the layers before it stay).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/finishing/finishing_tables.h"

namespace Qvpf {

class IDataMgr;

struct FinishingPreviewState {
  std::int16_t nupOrientation = 0;
  std::int16_t orientation = 0;
  std::int16_t sheetOrientation = 0;
  std::int32_t collate = 0;
  std::int16_t duplex = 0;
  std::int16_t monochrome = 0;
  std::int32_t transparencyInserts = 0;
  std::int16_t pagesPerSheet = 0;
  std::int16_t imageOrder = 0;
  std::int16_t pageLayout = 0;
  std::int16_t posterGrid = 0;
  std::int32_t posterCropMarks = 0;
  std::int8_t watermark = 0;
  std::int16_t staplePosition = 0;
  std::int16_t punchPosition = 0;
  std::int16_t bindingEdge = 0;
  std::int8_t subsets = 0;
  std::int8_t imageRotation = 0;
  std::int8_t transparencyPrinting = 0;
  std::int8_t punchHoles = 0;
  std::int32_t foldAndStaple = 0;
  std::int8_t banner = 0;
  std::int16_t frontCover = 0;
  std::int32_t printOnFrontCover = 0;
  std::int16_t backCover = 0;
  std::int16_t separators = 0;
  std::int8_t formOverlay = 0;
  std::int32_t mixedSizes = 0;
  std::int8_t foldingPosition = 0;
  std::int8_t zFoldOrientation = 0;
  std::int8_t outsideFold = 0;
  std::int32_t headerOrFooter = 0;

  bool operator==(const FinishingPreviewState&) const = default;
};

// A setting's current option; a text no option has when it cannot be read, so that it falls to
// every "otherwise".
std::string ReadFinishingSetting(IDataMgr* dataMgr, const std::string& feature);

// Reads every field through the data manager (and its device model for the sheet orientation and
// the staple, punch and folding positions).
FinishingPreviewState ReadFinishingPreviewState(IDataMgr* dataMgr);

// Each field by name with its value, in field order.
std::vector<std::pair<std::string_view, int>> DescribeFinishingPreviewState(const FinishingPreviewState& state);

struct PreviewLayer {
  std::string_view step;  // "A1" ... "D6"
  int index = 0;
  finishing::FinishingLayer layer{};
};

struct PreviewLayers {
  std::vector<PreviewLayer> layers;
  char modeSet = 0;  // 'A', 'B', 'C'; 0 for a page layout no set draws
  bool modeSetOk = false;
  bool setDDrawn = false;
  bool setDOk = false;
};

class CFinishingLayerBuilder {
 public:
  // `qnt`: the printer's "PDLKind" is "QNT".
  CFinishingLayerBuilder(const FinishingPreviewState& state, bool qnt) : s_(state), qnt_(qnt) {}

  PreviewLayers Build();

 private:
  struct Index;

  bool SetA();
  bool SetB();
  bool SetC();
  bool SetD();

  bool A1();
  bool A2();
  bool A3();
  bool A4();
  bool A5OrA6(std::string_view step, const finishing::LayerTable& one, const finishing::LayerTable& nine,
              const finishing::LayerTable& others);
  bool A7();
  bool A8();
  bool A9();
  bool B1();
  bool B2();
  bool B3();
  bool C1();
  // C2 and C3: the layer of the step they run, moved by the offset of their own index.
  bool CMoved(std::string_view step, bool (CFinishingLayerBuilder::*inner)());
  void MoveLast(std::string_view step, int index);
  bool C4();
  bool C5();
  bool C6();
  bool C7();
  bool C8();
  bool C9();
  bool D1();
  bool D2();
  bool D3();
  bool D4();
  bool D5();
  bool D6();

  // The row of `table` at the index, when the index was worked out and lies in the table.
  bool Add(std::string_view step, const finishing::LayerTable& table, const Index& index);
  bool QntNup() const;
  // C6 and C7's start: 1, 2, 3 for a QNT booklet of 2, 4, 8 pages per sheet, else 0.
  int BookletPagesStart() const;

  // Digits of the rules; -1 when the rule does not handle the value.
  int RuleA() const;
  int RuleC() const;
  int RuleD() const;
  void RuleE(Index& index) const;
  int RuleF() const;
  int RuleG() const;
  int RuleH() const;
  int RuleJ() const;
  int RuleK() const;
  int RuleL() const;

  const FinishingPreviewState& s_;
  bool qnt_;
  PreviewLayers out_;
};

// The offset a booklet step moves the layer it borrowed by, for an index 0 to 3.
struct LayerOffset {
  int dx;
  int dy;
};
LayerOffset BookletOffset(int index);

}  // namespace Qvpf

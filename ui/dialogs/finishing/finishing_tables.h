// The finishing preview's static layer tables and the mixed-size placement table. Their rows are
// data (tables.json beside this header); ui/dialogs/tools/gen_finishing_tables.py writes them as C++
// arrays at build time, together with the sample's pictures of every id they name.
//
// A row is one layer {bitmap resource id, x, y, layer class}, x and y in pixels of the preview's
// client area from its top-left corner; id 0 stands for no layer. One table's rows share their layer
// class (0 in id-0 rows).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Qvpf::finishing {

struct FinishingLayer {
  std::int32_t id;
  std::int32_t x;
  std::int32_t y;
  std::int32_t layerClass;

  bool operator==(const FinishingLayer&) const = default;
};

struct LayerTable {
  std::string_view name;
  std::span<const FinishingLayer> rows;
};

// One table per step ("A2-4": the A2 rows for 4, 8 and 16 pages per sheet).
extern const LayerTable kA1, kA2_1, kA2_2, kA2_4, kA2_9, kA2_32, kA3_1, kA3_n, kA4, kA5_1, kA5_9, kA5_n, kA6_1, kA6_9,
    kA6_n, kA7, kA8, kA9, kB1, kB2, kB3, kC1, kC4, kC5, kC6, kC7, kC8_2, kC8_4, kC8_8, kC9, kD1, kD2, kD3, kD4, kD5,
    kD6;
// Every table above, in the order of tables.json.
extern const std::span<const LayerTable* const> kLayerTables;

// A row of the mixed-size previews' placement table: a name such as "lA4p" and its layer.
struct PlacementRow {
  std::string_view name;
  FinishingLayer layer;
};
extern const std::span<const PlacementRow> kPlacementRows;

}  // namespace Qvpf::finishing

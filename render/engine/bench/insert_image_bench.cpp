// An application's 4 MB JPEG inserted through escape 0x1072 in pieces of 65,280 bytes into a spool
// job, against memcpy of the same bytes: the pieces go to the sink unchanged, once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "render/engine/bench/bench_page.h"
#include "render/engine/escape_image.h"
#include "render/engine/render_engine.h"

namespace {

using namespace qv::render::bench;

constexpr DWORD kImageBytes = 4 * 1024 * 1024;
constexpr DWORD kHeaderBytes = 112;  // size word, parameter record, image record, bitmap header

// The escape's block of one piece: the records at the start, the piece's bytes after them.
std::vector<BYTE> PieceBlock(DWORD offset, DWORD piece) {
  std::vector<BYTE> b(kHeaderBytes + piece, 0);
  BYTE* p = b.data();
  qv::StoreLE<DWORD>(p, static_cast<DWORD>(b.size()));
  qv::StoreLE<DWORD>(p + 8, 40);  // image record
  qv::StoreLE<DWORD>(p + 12, kImageBytes);
  qv::StoreLE<DWORD>(p + 16, offset);
  qv::StoreLE<DWORD>(p + 20, piece);
  qv::StoreLE<WORD>(p + 56, 2000);  // width and height
  qv::StoreLE<WORD>(p + 58, 1500);
  qv::StoreLE<DWORD>(p + 60, kHeaderBytes);  // data
  qv::StoreLE<DWORD>(p + 64, 72);            // bitmap header
  qv::StoreLE<DWORD>(p + 68, kInsertSourceCopy);
  qv::StoreLE<DWORD>(p + 72, 40);
  qv::StoreLE<DWORD>(p + 76, 2000);
  qv::StoreLE<DWORD>(p + 80, 1500);
  qv::StoreLE<WORD>(p + 86, 24);
  qv::StoreLE<DWORD>(p + 88, kInsertJpeg);
  for (DWORD i = 0; i < piece; ++i) p[kHeaderBytes + i] = static_cast<BYTE>(offset + i);
  return b;
}

std::vector<std::vector<BYTE>> Pieces() {
  std::vector<std::vector<BYTE>> pieces;
  for (DWORD at = 0; at < kImageBytes; at += kInsertPieceLimit)
    pieces.push_back(PieceBlock(at, std::min(kInsertPieceLimit, kImageBytes - at)));
  return pieces;
}

void BM_InsertJpegThroughTheEscape(benchmark::State& state) {
  std::vector<std::vector<BYTE>> pieces = Pieces();
  Page page;
  // The spool job's own sink, not the memory one of the drawing benchmarks.
  page.record->output.writer->sink = page.kept;
  page.record->privateEscapes.qntVersion = kPrivateLevelHighest;
  page.record->privateEscapes.enabled = 1;
  bool refused = false;
  for (auto _ : state) {
    if (refused) break;
    WORD id = 0;
    for (std::vector<BYTE>& block : pieces) {
      qv::StoreLE<WORD>(block.data() + 24, id);
      const ULONG answer = HandleInsertImageEscape(page.record, static_cast<ULONG>(block.size()), block.data(), 0,
                                                   nullptr, FALSE);
      if (answer == 0 || answer > 0x3FFF) {
        state.SkipWithError(("a piece was refused: " + std::to_string(static_cast<LONG>(answer))).c_str());
        refused = true;
        break;
      }
      id = static_cast<WORD>(answer);
    }
  }
  page.record->output.writer->sink = &page.memory;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_InsertJpegThroughTheEscape)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
  const std::vector<std::vector<BYTE>> pieces = Pieces();
  std::vector<BYTE> out(kImageBytes);
  for (auto _ : state) {
    BYTE* at = out.data();
    for (const std::vector<BYTE>& block : pieces) {
      std::memcpy(at, block.data() + kHeaderBytes, block.size() - kHeaderBytes);
      at += block.size() - kHeaderBytes;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

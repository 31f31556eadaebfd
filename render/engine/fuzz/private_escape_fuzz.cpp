// Any bytes as an application's run of private escapes on one job: the function query and the
// identification (0x1071), inserted images (0x1072, as raw blocks and as blocks built from a few
// fields so that the pieces reach the page), per-page colour (0x1073), the duplex and N-up overrides
// (0x1074), the data block (0x1078), the job-information texts and page ends in between. Each
// escape answers a code, reads only its input and writes only the output it was given; whatever
// the run, the job the printer receives reads whole (an image cut short is made up to its size).
//
// Input: a set-up byte (page open at the start, interface on, QNT level, colour device), then
// commands: an operation byte, a 16-bit little-endian length and that many bytes of its input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/device/qnt_reader.h"
#include "platform/testing/fuzz_machine.h"
#include "render/engine/escape_image.h"
#include "render/engine/private_escapes.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

using Input = std::span<const uint8_t>;
namespace test = qv::render::test;

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

constexpr DWORD kLevels[] = {0x01010501, 0x01010601, 0x01010701, 0x01020013};

// A Letter page at 600 dpi on a device of the driver's own feature set; the escapes decide the rest.
struct EscapeRun {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  test::FakeDevice device;
  RenderPdev* record = nullptr;
  bool inPage = false;

  explicit EscapeRun(uint8_t setUp) {
    device = test::FakeDevice({{8205, kLevels[(setUp >> 2) & 3]},
                               {1332, 1},
                               {4103, (setUp >> 5) & 1},
                               {6, 0x1000},
                               {20, 600},
                               {348, 600},
                               {13, 7},
                               {16, 1},
                               {12, 1},
                               {270, 0},
                               {295, 1}},
                              {}, {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "QNT"}});
    device.keywords["*RMColorDevice:"] = (setUp & 0x10) ? 2 : 1;
    test::PrinterBytes().clear();
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = {5100, 6600};
    owner.device = &device;
    owner.services = &test::kHeaderServices;
    record = NewRenderPdev(&owner);
    owner.renderPdev = record;
    record->printer = reinterpret_cast<HANDLE>(0x5A);
    record->pagePaper.width = MicronsToInternalUnits(215900);
    record->pagePaper.height = MicronsToInternalUnits(279400);
    record->pagePaper.imageable[2] = record->pagePaper.width;
    record->pagePaper.imageable[3] = record->pagePaper.height;
    InitPrivateEscapeState(record);
    record->privateEscapes.enabled = (setUp & 2) ? 1 : 0;
    DrvStartDocImpl(&surface, const_cast<LPWSTR>(u"fuzz"), 3);
    if (record->output.sink) record->output.sink->printerWrite = test::TakePrinterWrite;
    if (setUp & 1) NextPage();
  }
  ~EscapeRun() { DrvDisablePDEVImpl(record); }
  EscapeRun(const EscapeRun&) = delete;
  EscapeRun& operator=(const EscapeRun&) = delete;

  void NextPage() {
    if (inPage) DrvSendPageImpl(&surface);
    inPage = DrvStartPageImpl(&surface) != FALSE;
  }

  // The escape with exactly the input's bytes and an output of exactly `outSize` bytes, so that a
  // read or a write past either is seen.
  ULONG Call(ApplicationEscapeHandler handler, Input in, std::size_t outSize = 0, BOOL query = FALSE) {
    std::vector<BYTE> input(in.begin(), in.end());
    std::vector<BYTE> output(outSize, 0xEE);
    return handler(record, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(),
                   static_cast<ULONG>(output.size()), output.empty() ? nullptr : output.data(), query);
  }

  // Ends the job; the printer's bytes read whole (a job that never started a page sends none).
  void End() {
    if (inPage) DrvSendPageImpl(&surface);
    DrvEndDocImpl(&surface, 0);
    const std::string& bytes = test::PrinterBytes();
    if (bytes.empty()) return;
    const qv::device::QntReading reading =
        qv::device::ReadQntJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                               [](qv::device::QntRecord&) {}, qv::device::ImageSamples::kLeavePacked);
    Check(reading.ok);
  }
};

DWORD Read32(Input in, std::size_t at) { return at + 4 <= in.size() ? qv::LoadLE<DWORD>(in.data() + at) : 0; }
WORD Read16(Input in, std::size_t at) { return at + 2 <= in.size() ? qv::LoadLE<WORD>(in.data() + at) : 0; }
uint8_t Read8(Input in, std::size_t at) { return at < in.size() ? in[at] : 0; }

// A 0x1072 block whose layout is sound, its values taken from the input: byte 0 picks JPEG or the
// run-length code, 8 or 24 bits, a clip, the rotation and whether the piece continues the running
// image; then the id, the total, the offset, the piece's size, the image's and the destination's
// sizes, its place and the clip.
std::vector<BYTE> BuildInsertBlock(Input in, const PrivateEscapeState& state) {
  const uint8_t kind = Read8(in, 0);
  const bool continues = (kind & 0x20) && state.runningImageId != 0;
  const WORD id = continues ? state.runningImageId : Read16(in, 1);
  const DWORD total = continues ? state.runningImageTotal : Read32(in, 3) % 0x40000;
  const DWORD offset = continues ? state.runningImageReceived : Read32(in, 7) % (total + 1);
  const DWORD piece = Read16(in, 11) % 0x4000;
  const WORD width = Read16(in, 13), height = Read16(in, 15);
  const bool runLength = kind & 1, eightBits = kind & 2, clip = kind & 4;
  const DWORD palette = runLength && eightBits ? 256 : 0;
  std::vector<BYTE> b(72 + 40 + palette * 4, 0);
  auto put32 = [&](std::size_t at, DWORD v) { qv::StoreLE<DWORD>(b.data() + at, v); };
  auto put16 = [&](std::size_t at, WORD v) { qv::StoreLE<WORD>(b.data() + at, v); };
  put32(8, 40);
  put32(12, total);
  put32(16, offset);
  put32(20, piece);
  put16(24, id);
  put16(26, static_cast<WORD>(90 * ((kind >> 3) & 3)));
  put16(44, Read16(in, 17));
  put16(46, Read16(in, 19));
  put16(48, Read16(in, 21));
  put16(50, Read16(in, 23));
  put16(56, width);
  put16(58, height);
  put32(68, (kind & 0x40) ? Read32(in, 25) : kInsertSourceCopy);
  put32(64, 72);
  put32(72, 40);
  put32(76, width);
  put32(80, height);
  put16(86, eightBits ? 8 : 24);
  put32(88, runLength ? kInsertRunLength : kInsertJpeg);
  if (clip) {
    put32(36, static_cast<DWORD>(b.size()));
    for (std::size_t i = 0; i < 4; ++i) {
      const WORD v = Read16(in, 29 + 2 * i);
      b.insert(b.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)});
    }
  }
  put32(60, static_cast<DWORD>(b.size()));
  b.resize(b.size() + piece, 0x5A);
  put32(0, static_cast<DWORD>(b.size()));
  return b;
}

constexpr ApplicationEscapeHandler kTexts[] = {HandleJobOwnerNameEscape, HandleDaidEscape,
                                               HandleOwnerSecretEscape,  HandleAccountIdEscape,
                                               HandleAccountSecretEscape, HandleLoginUserNameEscape,
                                               HandleAccountNameEscape};

// An escape's answer: done, not enabled, one of the failures, or an image's id.
void CheckAnswer(ULONG answer) {
  const auto value = static_cast<LONG>(answer);
  Check(value >= -6 && value <= 0x3FFF);
}

// The running image never has more written than it declared. (A piece overshooting the total is
// refused and leaves the count past it, so that no later piece continues the image.)
void CheckRunningImage(const PrivateEscapeState& s) {
  if (s.runningImageId == 0) return;
  Check(s.runningImageTotal <= kInsertTotalLimit);
  Check(s.runningImageWritten <= s.runningImageTotal);
}

void Run(EscapeRun& run, uint8_t operation, Input in) {
  const Input rest = in.empty() ? in : in.subspan(1);
  const std::size_t outSize = in.empty() ? 0 : in[0] % 40;
  switch (operation % 16) {
    case 0: CheckAnswer(run.Call(HandleEscapeCapabilityQuery, rest, outSize)); break;
    case 1: CheckAnswer(run.Call(HandleInsertImageEscape, in)); break;
    case 2: {
      const std::vector<BYTE> block = BuildInsertBlock(in, run.record->privateEscapes);
      CheckAnswer(run.Call(HandleInsertImageEscape, block));
      break;
    }
    case 3: CheckAnswer(run.Call(HandleColourModeEscape, in)); break;
    case 4: CheckAnswer(run.Call(HandleNupLayoutEscape, rest, outSize)); break;
    case 5: CheckAnswer(run.Call(HandleDataBlockEscape, in)); break;
    case 6: run.NextPage(); break;
    case 7: {
      // The block reader alone, over any bytes: a block it accepts has a matrix of finite numbers.
      InsertImageBlock block{};
      const std::vector<BYTE> input(in.begin(), in.end());
      if (ReadInsertImageBlock(input.empty() ? nullptr : input.data(), static_cast<ULONG>(input.size()), &block) ==
          0) {
        Check(block.data >= input.data() && block.data + block.partSize <= input.data() + input.size());
        float matrix[6];
        InsertImageMatrix(block, matrix);
        for (float v : matrix) Check(std::isfinite(v));
      }
      break;
    }
    case 8: {
      // QUERYESCSUPPORT of any handler.
      constexpr ApplicationEscapeHandler kQueried[] = {HandleInsertImageEscape, HandleColourModeEscape,
                                                       HandleNupLayoutEscape, HandleDataBlockEscape};
      CheckAnswer(run.Call(kQueried[Read8(in, 0) % std::size(kQueried)], rest, 0, TRUE));
      break;
    }
    default: CheckAnswer(run.Call(kTexts[(operation % 16 - 9) % std::size(kTexts)], in)); break;
  }
  CheckRunningImage(run.record->privateEscapes);
}

}  // namespace

int FuzzPrivateEscapes(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EscapeRun run(data[0]);
  std::size_t at = 1;
  for (int commands = 0; at + 3 <= size && commands < 64; ++commands) {
    const uint8_t operation = data[at];
    const std::size_t length = std::min<std::size_t>(qv::LoadLE<WORD>(data + at + 1), size - at - 3);
    Run(run, operation, Input(data + at + 3, length));
    at += 3 + length;
  }
  run.End();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_private_escape_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return FuzzPrivateEscapes(data, size); }
#endif

// A job for the fuzz targets of the application escapes: a Letter document at 600 dpi on a device of
// the driver's own feature set, its interface, QNT level and colour chosen by a set-up byte, the
// printer taking every byte; it ends by reading the printer's bytes as the device does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/device/qnt_reader.h"
#include "render/engine/escape_image.h"
#include "render/engine/private_escapes.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"
#include "render/engine/tests/drawing_fixture.h"

namespace qv::render::test {

using Input = std::span<const uint8_t>;

// Set-up byte: bit 0 a page is open at the start, bit 1 the private interface is on, bits 2-3 the
// QNT level, bit 4 a colour device, bit 5 attribute 4103 (the N-up orientation may be chosen),
// bits 6-7 the pages per sheet (1, 2, 4 or 1).
constexpr DWORD kLevels[] = {0x01010501, 0x01010601, 0x01010701, 0x01020013};
constexpr int64_t kPagesPerSheet[] = {1, 2, 4, 1};

// A Letter page at 600 dpi on a device of the driver's own feature set; the escapes decide the rest.
struct EscapeRun {
  DEVOBJ devobj{};
  RenderPdevOwner ownOwner;
  RenderPdevOwner& owner;  // the plug-in's object when one is given, else ownOwner
  SURFOBJ surface{};
  FakeDevice device;
  RenderPdev* record = nullptr;
  bool inPage = false;

  explicit EscapeRun(uint8_t setUp, RenderPdevOwner* pluginOwner = nullptr)
      : owner(pluginOwner ? *pluginOwner : ownOwner) {
    device = FakeDevice({{8205, kLevels[(setUp >> 2) & 3]},
                         {1332, 1},
                         {4103, (setUp >> 5) & 1},
                         {6, 0x1000},
                         {20, 600},
                         {348, 600},
                         {13, 7},
                         {16, 1},
                         {12, 1},
                         {270, 0},
                         {295, kPagesPerSheet[setUp >> 6]}},
                        {}, {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "QNT"}});
    device.keywords["*RMColorDevice:"] = (setUp & 0x10) ? 2 : 1;
    record = NewLetterRecord(devobj, surface, owner, device);
    InitPrivateEscapeState(record);
    record->privateEscapes.enabled = (setUp & 2) ? 1 : 0;
    StartLetterDocument(surface, record, u"fuzz");
    if (setUp & 1) NextPage();
  }
  ~EscapeRun() {
    DrvDisablePDEVImpl(record);
    owner.renderPdev = nullptr;
  }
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

  // The same through the plug-in's escape entry (its record escapes and sheet drawing besides).
  ULONG Escape(ULONG code, Input in, std::size_t outSize) {
    std::vector<BYTE> input(in.begin(), in.end());
    std::vector<BYTE> output(outSize, 0xEE);
    return DrvEscapeImpl(&surface, code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(),
                         static_cast<ULONG>(output.size()), output.empty() ? nullptr : output.data());
  }

  // Ends the job: false when it is reported printed but the printer's bytes do not read whole. A job
  // that never started a page sends none; one that failed is reported so, whatever it sent.
  bool EndReadsWhole() {
    if (inPage) DrvSendPageImpl(&surface);
    const bool printed = DrvEndDocImpl(&surface, 0) != FALSE;
    const std::string& bytes = PrinterBytes();
    if (!printed || bytes.empty()) return true;
    const qv::device::QntReading reading = qv::device::ReadQntJob(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), [](qv::device::QntRecord&) {},
        qv::device::ImageSamples::kLeavePacked);
    return reading.ok;
  }
};

inline DWORD Read32(Input in, std::size_t at) { return at + 4 <= in.size() ? qv::LoadLE<DWORD>(in.data() + at) : 0; }
inline WORD Read16(Input in, std::size_t at) { return at + 2 <= in.size() ? qv::LoadLE<WORD>(in.data() + at) : 0; }
inline uint8_t Read8(Input in, std::size_t at) { return at < in.size() ? in[at] : 0; }

// A 0x1072 block whose layout is sound, its values taken from the input: byte 0 picks JPEG or the
// run-length code, 8 or 24 bits, a clip, the rotation and whether the piece continues the running
// image; then the id, the total, the offset, the piece's size, the image's and the destination's
// sizes, its place and the clip.
inline std::vector<BYTE> BuildInsertBlock(Input in, const PrivateEscapeState& state) {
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

// The job of the set-up byte in `data`, then each command after it (an operation byte, a 16-bit
// little-endian length and that many bytes, at most 64 commands) handed to `run`; whether a job
// reported printed reads whole.
template <class Command>
bool RunEscapeCommands(const uint8_t* data, std::size_t size, RenderPdevOwner* pluginOwner, Command run) {
  if (size == 0) return true;
  EscapeRun job(data[0], pluginOwner);
  std::size_t at = 1;
  for (int commands = 0; at + 3 <= size && commands < 64; ++commands) {
    const std::size_t length = std::min<std::size_t>(qv::LoadLE<WORD>(data + at + 1), size - at - 3);
    run(job, data[at], Input(data + at + 3, length));
    at += 3 + length;
  }
  return job.EndReadsWhole();
}

}  // namespace qv::render::test

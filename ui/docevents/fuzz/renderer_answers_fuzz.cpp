// libFuzzer target: the renderer's answers that the Unidrv document events read, as a faulty or
// hostile renderer could give them on the application's printer DC:
// - the two-call blocks of escapes 0x502E and 0x5034: any answer code and any size word (0, up to
//   4 GiB, more or less than the data it then writes), the data answer written up to the buffer;
// - the 44-byte page record of escape 0x5001, any words and any floats (NaN, infinities);
// - the settings list of 'mKRS' {5}: any size, then NUL-terminated feature and option names with
//   names cut off, empty names and no terminator at the end.
//
// A block is kept only with the size the renderer named, up to the largest renderer block, and only
// the renderer's bytes are in it; the page record holds exactly the answer's words; the list sets
// exactly the whole pairs before its first empty name. Nothing is read or written past a buffer,
// and no allocation is sized by an answer beyond that bound.
//
// Input: byte 0: the road (0 the two-call block, 1 the page record, 2 the settings list); for the
// block, byte 1 the first answer (signed), bytes 2-5 the size word, byte 6 the second answer
// (signed), the rest the data the renderer writes; for the page record, the record (zero-padded);
// for the list, bytes 1-4 the size answered (signed), the rest the list the renderer writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/gdi_stamp_drawer.h"

namespace {

// What the renderer answers: to input {0} (or no input) the first answer and its output, to {1}
// the second.
struct Script {
  int firstAnswer = 0;
  std::vector<std::uint8_t> firstOutput;
  int secondAnswer = 0;
  std::vector<std::uint8_t> secondOutput;
  std::size_t largestOutput = 0;  // the largest buffer the driver offered
};
Script* g_script = nullptr;

class AnsweringDevice final : public qv::gdi::PrinterDevice {
 public:
  int StartDoc(const DOCINFOW&) override { return 1; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  int EndDoc() override { return 1; }
  int AbortDoc() override { return 1; }
  int Escape(int, int cjIn, LPCSTR in, int cjOut, LPSTR out) override {
    const bool second = in && cjIn >= 1 && in[0] == 1;
    const auto& output = second ? g_script->secondOutput : g_script->firstOutput;
    if (out && cjOut > 0) {
      g_script->largestOutput = std::max(g_script->largestOutput, static_cast<std::size_t>(cjOut));
      if (!output.empty()) std::memcpy(out, output.data(), std::min(output.size(), static_cast<std::size_t>(cjOut)));
    }
    return second ? g_script->secondAnswer : g_script->firstAnswer;
  }
  bool Reset(const DEVMODEW*) override { return true; }
  void Close() override {}
  std::optional<int> DeviceCaps(int) const override { return std::nullopt; }
  SURFOBJ* DeviceSurface() override { return nullptr; }
  PFN Route(ULONG, FLONG, const char*) override { return nullptr; }
  PFN Find(ULONG, FLONG) override { return nullptr; }
  void Note(const std::string&) override {}
  ULONG PaletteFormat() const override { return PAL_BGR; }
  SIZE PrintableSize() const override { return SIZE{4960, 7016}; }
  ULONG DeviceFontCount() const override { return 0; }
};

std::shared_ptr<qv::gdi::PrinterDevice> MakeAnswering(LPCWSTR, const DEVMODEW*) {
  return std::make_shared<AnsweringDevice>();
}

int Signed(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }

void CheckTwoCallBlock(HDC dc, Script& script, const std::uint8_t* data, std::size_t size) {
  if (size < 7) return;
  script.firstAnswer = Signed(data[1]);
  script.firstOutput.assign(data + 2, data + 6);
  script.secondAnswer = Signed(data[6]);
  script.secondOutput.assign(data + 7, data + size);
  const DWORD named = qv::LoadLE<DWORD>(data + 2);
  const std::vector<BYTE> block = Qvpf::FetchRendererBlock(dc, data[0] & 8 ? 0x5034 : 0x502E);
  if (script.largestOutput > std::max<std::size_t>(4, std::min<DWORD>(named, Qvpf::kMaxRendererBlock)))
    __builtin_trap();
  const bool kept = script.firstAnswer > 0 && named > 0 && named <= Qvpf::kMaxRendererBlock && script.secondAnswer > 0;
  if (block.size() != (kept ? named : 0)) __builtin_trap();
  // The renderer's bytes, then the zeros of a buffer it did not fill.
  for (std::size_t i = 0; i < block.size(); ++i)
    if (block[i] != (i < script.secondOutput.size() ? script.secondOutput[i] : 0)) __builtin_trap();
}

void CheckPageRecord(const std::uint8_t* data, std::size_t size) {
  std::uint8_t record[Qvpf::PageStampInfo::kSize] = {};
  std::memcpy(record, data + 1, std::min(size - 1, sizeof record));
  const Qvpf::PageStampInfo page = Qvpf::PageStampInfo::FromBytes(record);
  if (page.sheet != qv::LoadLE<std::uint32_t>(record) || page.page != qv::LoadLE<std::uint32_t>(record + 4) ||
      page.headerFooter != qv::LoadLE<std::uint32_t>(record + 8))
    __builtin_trap();
  for (std::size_t i = 0; i < 4; ++i)
    if (std::memcmp(&page.rect1[i], record + 12 + 4 * i, 4) != 0 || std::memcmp(&page.rect2[i], record + 28 + 4 * i, 4))
      __builtin_trap();
}

// The (name, option) pairs of a list, read apart from the code that applies them: whole texts in
// twos, up to an empty name.
std::vector<std::pair<std::string, std::string>> PairsOf(const std::vector<BYTE>& list) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto* text = reinterpret_cast<const char*>(list.data());
  const auto next = [&](std::size_t at) {
    return at < list.size() ? std::memchr(text + at, 0, list.size() - at) : nullptr;
  };
  std::size_t at = 0;
  while (const void* nameEnd = next(at)) {
    const std::string name(text + at, static_cast<const char*>(nameEnd));
    const std::size_t valueAt = at + name.size() + 1;
    const void* valueEnd = next(valueAt);
    if (name.empty() || !valueEnd) break;
    pairs.emplace_back(name, std::string(text + valueAt, static_cast<const char*>(valueEnd)));
    at = valueAt + pairs.back().second.size() + 1;
  }
  return pairs;
}

void CheckSettingsList(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return;
  const int named = static_cast<int>(qv::LoadLE<std::uint32_t>(data + 1));
  const std::vector<BYTE> written(data + 5, data + size);
  std::vector<BYTE> list;
  Qvpf::test::CScriptedModelMgr model;
  // As the document events take it: a size that a renderer block can have, then that many bytes.
  if (named > 0 && Qvpf::SizeRendererBuffer(list, static_cast<std::size_t>(named))) {
    if (!written.empty()) std::memcpy(list.data(), written.data(), std::min(written.size(), list.size()));
    Qvpf::ApplyFeatureOptionBlock(&model, static_cast<DWORD>(list.size()), list.data());
  } else if (named > 0 && static_cast<DWORD>(named) <= Qvpf::kMaxRendererBlock) {
    __builtin_trap();
  }
  if (model.writes != PairsOf(list)) __builtin_trap();
}

}  // namespace

int FuzzRendererAnswers(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  switch (data[0] % 3) {
    case 0: {
      Script script;
      g_script = &script;
      const auto previous = qv::gdi::SetPrinterDeviceMaker(&MakeAnswering);
      HDC dc = CreateDCW(u"WINSPOOL", u"Fuzz", nullptr, nullptr);
      if (!dc) __builtin_trap();
      CheckTwoCallBlock(dc, script, data, size);
      DeleteDC(dc);
      qv::gdi::SetPrinterDeviceMaker(previous);
      g_script = nullptr;
      break;
    }
    case 1: CheckPageRecord(data, size); break;
    default: CheckSettingsList(data, size); break;
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_renderer_answers_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRendererAnswers(data, size);
}
#endif

// A job for the drawing benchmarks: its first page open and its writer on a memory sink, so that
// what is measured is the drawing and its writes.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "platform/gdi/ddi_objects.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace qv::render::bench {

// Lends the writer a buffer and starts it again when full: the writes are what is measured.
class MemorySink : public ByteSink {
 public:
  MemorySink() : buffer_(64 * 1024) { SetWindow(buffer_.data(), Size()); }

 protected:
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    if (length >= Size()) {
      SetWindow(buffer_.data(), Size());
      return 0;
    }
    std::memcpy(buffer_.data(), data, length);
    SetWindow(buffer_.data() + length, Size() - length);
    return 0;
  }

 private:
  uint32_t Size() const { return static_cast<uint32_t>(buffer_.size()); }
  std::vector<uint8_t> buffer_;
};

inline BOOL TakeAll(HANDLE, LPVOID, DWORD size, LPDWORD written) {
  *written = size;
  return TRUE;
}
inline BOOL Header(RenderPdevOwner*, BYTE** buffer, DWORD* size, BOOL, LONG) {
  static BYTE block[] = "\x1B%-12345X@PJL ENTER LANGUAGE=QNT\n";
  *buffer = block;
  *size = sizeof block - 1;
  return TRUE;
}
inline BOOL KeepHeader(BYTE*) { return TRUE; }
inline const RenderOwnerServices kServices = {Header, KeepHeader, nullptr, nullptr};

// A device record on a fake device with the Letter page at 600 dpi, its owner and surface wired;
// `attributes` are added to (or over) a colour device at 600 dpi.
struct JobRecord {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  test::FakeDevice device;
  RenderPdev* record = nullptr;

  explicit JobRecord(const std::map<uint16_t, int64_t>& attributes = {}) {
    std::map<uint16_t, int64_t> numbers = {{8205, 0x01020013}, {20, 600}, {348, 600}, {13, 7},
                                           {16, 1},           {12, 1},   {270, 1},  {295, 1}};
    for (const auto& [id, value] : attributes) numbers[id] = value;
    device = test::FakeDevice(numbers);
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
    surface.iType = STYPE_DEVICE;
    owner.device = &device;
    owner.services = &kServices;
    record = NewRenderPdev(&owner);
    owner.renderPdev = record;
    record->printer = reinterpret_cast<HANDLE>(0x5A);
    record->pagePaper.width = MicronsToInternalUnits(215900);
    record->pagePaper.height = MicronsToInternalUnits(279400);
    record->pagePaper.imageable[2] = record->pagePaper.width;
    record->pagePaper.imageable[3] = record->pagePaper.height;
  }
  ~JobRecord() {
    DrvEndDocImpl(&surface, ED_ABORTDOC);
    DrvDisablePDEVImpl(record);
  }
  JobRecord(const JobRecord&) = delete;
  JobRecord& operator=(const JobRecord&) = delete;
};

// A job with its first page open and its writer on a memory sink.
struct Page : JobRecord {
  MemorySink memory;
  ByteSink* kept = nullptr;

  explicit Page(const std::map<uint16_t, int64_t>& attributes = {}) : JobRecord(attributes) {
    DrvStartDocImpl(&surface, const_cast<LPWSTR>(u"bench"), 1);
    record->output.sink->printerWrite = TakeAll;
    DrvStartPageImpl(&surface);
    RECTL nothing{0, 0, 1, 1};
    DrvBitBltImpl(&surface, 0, 0, 0, 0, &nothing, 0, 0, 0, 0, 0xAAAA);  // starts the page
    kept = record->output.writer->sink;
    record->output.writer->sink = &memory;
  }
  ~Page() { record->output.writer->sink = kept; }
};

}  // namespace qv::render::bench

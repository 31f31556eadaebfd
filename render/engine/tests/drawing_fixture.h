// A job on the device surface for the drawing tests: the document and its first page are open, the
// printer takes every byte, and Ops() ends the job and answers the page's drawing operators as the
// device's reader lists them ("AL kind=1 value=13").
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/device/qnt_reader.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/record/byte_sink.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace qv::render::test {

inline std::string& PrinterBytes() {
  static std::string bytes;
  return bytes;
}

inline BOOL TakePrinterWrite(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
  PrinterBytes().append(static_cast<const char*>(data), size);
  *written = size;
  return TRUE;
}

inline BOOL BuildHeader(RenderPdevOwner*, BYTE** buffer, DWORD* size, BOOL, LONG) {
  static constexpr char kHeader[] = "\x1B%-12345X@PJL ENTER LANGUAGE=QNT\n";
  *size = sizeof kHeader - 1;
  *buffer = new BYTE[*size];
  std::copy(kHeader, kHeader + *size, *buffer);
  return TRUE;
}
inline BOOL FreeHeader(BYTE* buffer) {
  delete[] buffer;
  return TRUE;
}
inline const RenderOwnerServices kHeaderServices = {BuildHeader, FreeHeader, nullptr, nullptr};

// The owner's path of the outside compression library (kind 5): the stand-in a test copied to C:\qv.
inline LPWSTR CompressionLibraryPath(RenderPdevOwner*, DWORD kind) {
  static constexpr char16_t kPath[] = u"C:\\qv\\qvmmr.dll";
  if (kind != 5) return nullptr;
  auto* path = static_cast<LPWSTR>(GlobalAlloc(GPTR, sizeof kPath));
  if (path) std::copy(std::begin(kPath), std::end(kPath), path);
  return path;
}

// A record of `owner` on `device` for a Letter page on the device surface, the printer taking every
// byte once the document starts (the surface and the owner point at each other).
inline RenderPdev* NewLetterRecord(DEVOBJ& devobj, SURFOBJ& surface, RenderPdevOwner& owner, IRenderDevice& device) {
  PrinterBytes().clear();
  devobj.pdevOEM = &owner;
  surface.dhpdev = &devobj;
  surface.iType = STYPE_DEVICE;
  surface.sizlBitmap = {5100, 6600};
  owner.device = &device;
  owner.services = &kHeaderServices;
  RenderPdev* record = NewRenderPdev(&owner);
  owner.renderPdev = record;
  record->printer = reinterpret_cast<HANDLE>(0x5A);
  record->pagePaper.width = MicronsToInternalUnits(215900);
  record->pagePaper.height = MicronsToInternalUnits(279400);
  record->pagePaper.imageable[2] = record->pagePaper.width;
  record->pagePaper.imageable[3] = record->pagePaper.height;
  return record;
}

// Starts the record's document with the printer taking every byte.
inline void StartLetterDocument(SURFOBJ& surface, RenderPdev* record, const char16_t* name) {
  DrvStartDocImpl(&surface, const_cast<LPWSTR>(name), 3);
  if (record->output.sink) record->output.sink->printerWrite = TakePrinterWrite;
}

// A Letter page at 600 dpi (the attributes overridable) whose both transparency entries are hooked.
struct DrawingJob {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  FakeDevice device;
  RenderPdev* record = nullptr;

  explicit DrawingJob(std::map<uint16_t, int64_t> attributes = {},
                      std::map<std::string, std::string> features = {{"TransparentProcessMethod", "Type2"}},
                      std::map<std::string, uint32_t> keywords = {}) {
    std::map<uint16_t, int64_t> numbers = {{8205, 0x01020013}, {20, 600}, {348, 600}, {13, 7}, {16, 1}, {12, 1}, {270, 1}, {295, 1}};
    for (const auto& [id, value] : attributes) numbers[id] = value;
    device = FakeDevice(numbers, {}, features);
    device.keywords = std::move(keywords);
    record = NewLetterRecord(devobj, surface, owner, device);
    StartLetterDocument(surface, record, u"drawing");
    DrvStartPageImpl(&surface);
  }
  ~DrawingJob() { DrvDisablePDEVImpl(record); }
  DrawingJob(const DrawingJob&) = delete;
  DrawingJob& operator=(const DrawingJob&) = delete;

  // Ends the page and the job; the operators between each page's set-up and its end.
  std::vector<std::string> Ops() {
    DrvSendPageImpl(&surface);
    DrvEndDocImpl(&surface, 0);
    records = qv::device::ReadQntJob(
                  std::span(reinterpret_cast<const uint8_t*>(PrinterBytes().data()), PrinterBytes().size()))
                  .records;
    std::vector<std::string> ops;
    bool inPage = false;
    for (const qv::device::QntRecord& r : records) {
      if (r.kind == "EP") inPage = false;
      if (inPage) ops.push_back(r.fields.empty() ? r.kind : r.kind + " " + r.fields);
      if (r.kind == "AI") inPage = true;
    }
    return ops;
  }
  // The raw bytes that end the first operator of `kind` after the page's set-up (its data).
  std::string TailOf(const std::string& kind, std::size_t length) const {
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
      if (records[i].kind == kind)
        return PrinterBytes().substr(records[i + 1].offset - length, length);
    return {};
  }

  std::vector<qv::device::QntRecord> records;
};

// How many of the operators start with `prefix`.
// A sink that takes every write but the `failing`-th, which it refuses; what it takes goes nowhere.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(int failing) : failing_(failing) {}

 protected:
  int32_t Overflow(const uint8_t*, uint32_t) override { return ++writes_ == failing_ ? -1 : 0; }

 private:
  int failing_;
  int writes_ = 0;
};

// While it lives, the colour pipeline and the image writer are stand-ins that keep what the drawing
// hands them: the images (with the page's image-rotation flag as the writer sees it) and the colours
// counted for the page's colour detection. Colours pass unchanged, or as grey when asked.
class SeenColourAndImages {
 public:
  struct Image {
    ImageBlit blit;
    DWORD rotateImages;
    bool stencil;  // written as the one-bit stencil image
  };
  SeenColourAndImages() {
    images().clear();
    counted().clear();
    blackWhite() = 0;
    grey() = false;
    earlier_ = SetDrawingColourAndImages(&kOps);
  }
  ~SeenColourAndImages() { SetDrawingColourAndImages(earlier_); }
  SeenColourAndImages(const SeenColourAndImages&) = delete;
  SeenColourAndImages& operator=(const SeenColourAndImages&) = delete;

  static std::vector<Image>& images() {
    static std::vector<Image> seen;
    return seen;
  }
  // Each colour counted, as 0xRRGGBB.
  static std::vector<ULONG>& counted() {
    static std::vector<ULONG> seen;
    return seen;
  }
  // What the black-and-white test answers.
  static int& blackWhite() {
    static int answer = 0;
    return answer;
  }
  static bool& grey() {
    static bool answer = false;
    return answer;
  }

 private:
  static int Convert(RenderPdev*, const BYTE* in, BYTE* out, DWORD count, DWORD lines, int, BOOL detect) {
    const std::size_t n = static_cast<std::size_t>(count) * lines;
    for (std::size_t i = 0; i < n; ++i) {
      if (detect) counted().push_back(in[i * 3] | in[i * 3 + 1] << 8 | static_cast<ULONG>(in[i * 3 + 2]) << 16);
      if (grey()) out[i] = in[i * 3 + 1];
      else std::copy(in + i * 3, in + i * 3 + 3, out + i * 3);
    }
    return grey() ? 2 : 1;
  }
  static int Prepare(RenderPdev*, LONG, LONG, ULONG, int, int) { return 0; }
  static int Write(RenderPdev* record, const ImageBlit& image) {
    images().push_back({image, record->state.rotateImages, false});
    return 1;
  }
  static int WriteStencil(RenderPdev* record, const ImageBlit& image) {
    images().push_back({image, record->state.rotateImages, true});
    return 1;
  }
  static int BlackWhite(SURFOBJ*, LONG, LONG, POINTL, XLATEOBJ*, ULONG, int, ULONG) { return blackWhite(); }
  static bool NoScaler(RenderPdev*, LONG, LONG, LONG, LONG, LONG, LONG*, LONG*) { return false; }
  static constexpr ColourAndImageOps kOps = {Convert, Prepare, Write, WriteStencil, BlackWhite, NoScaler};

  const ColourAndImageOps* earlier_ = nullptr;
};

// The numbers of field `name` in a reader's field list: "matrix=1,0,0,1,0,0" or "x=10 y=20".
inline std::vector<float> FieldNumbers(const std::string& fields, const std::string& name) {
  std::vector<float> out;
  const std::size_t at = fields.find(name + "=");
  if (at == std::string::npos) return out;
  std::string list = fields.substr(at + name.size() + 1);
  list = list.substr(0, list.find(' '));
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t end = std::min(list.find(',', from), list.size());
    out.push_back(std::stof(list.substr(from, end - from)));
    from = end + 1;
  }
  return out;
}

inline CLIPOBJ RectClip(RECTL rect) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = rect;
  return clip;
}

inline std::size_t CountOps(const std::vector<std::string>& ops, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::count_if(ops.begin(), ops.end(), [&](const std::string& op) { return op.rfind(prefix, 0) == 0; }));
}

// A sheet-draw state the escapes can leave (sheet drawing on or a restore pending, the mode words,
// the flag that keeps the overlay clipped, the sheet-draw value) and how the drawing entries read it.
struct SheetDrawCase {
  const char* name;
  DWORD mode, active, front;
  int32_t flag, value;
  bool clipped;  // the drawing sets its clip
  bool stipple;  // a solid colour goes out as the stipple colour
  void Apply(RenderPdev* record) const {
    record->state.sheetDrawMode = mode;
    record->state.sheetDrawActive = active;
    record->jobSettings.sheetDrawFront = front;
    record->jobSettings.sheetDrawFlag = flag;
    record->jobSettings.sheetDrawValue = value;
  }
  static void Clear(RenderPdev* record) { SheetDrawCase{}.Apply(record); }
};

inline const std::vector<SheetDrawCase>& SheetDrawCases() {
  static const std::vector<SheetDrawCase> cases = {
      {"no sheet drawing", 0, 0, 0, 0, 0, true, false},
      {"the overlay unclipped with a value", 1, 0, 1, 0, 5, false, true},
      {"the overlay without a value", 1, 1, 1, 0, 0, false, false},
      {"sheet drawing on without a mode word", 1, 1, 0, 0, 5, true, false},
      {"a restore pending", 0, 1, 0, 0, 5, false, false},
      {"a restore pending, kept clipped", 0, 1, 0, 1, 5, true, false},
      {"front-side settings outside the overlay", 0, 0, 1, 0, 5, false, false},
  };
  return cases;
}

}  // namespace qv::render::test

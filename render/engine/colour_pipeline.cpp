#include "render/engine/colour_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/image_compress.h"
#include "render/engine/image_queue.h"
#include "render/engine/image_spool.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/support/resource_string_library.h"
#include "ui/controls/coloradjust/color_adjust_matrix.h"

namespace {

using qv::render::IRenderDevice;

constexpr std::size_t kMaxProfilePathBytes = 258;
constexpr DWORD kMaxSolidColours = 65535;

// Attributes as their types read them: bytes (the output mode, the engine mode, the black and grey
// rules, the series join), 16-bit switches (the input image's profile, separate sets, grey curves),
// signed 16-bit numbers (the adjustments, white point and tone), else 32 bits.
int32_t Number(IRenderDevice* device, uint16_t id) {
  if (id == 270 || id == 291 || id == 454 || id == 455 || id == 1862) return device->GetEffectiveDeviceAttribute(id, 8, 1);
  if (id == 1305 || id == 1314 || id == 1326 || id == 1327) return device->GetEffectiveDeviceAttribute(id, 3, 2);
  if (id >= 274 && id <= 288) return static_cast<SHORT>(device->GetEffectiveDeviceAttribute(id, 2, 2));
  return device->GetEffectiveDeviceAttribute(id, 1, 4);
}
int Adjustment(IRenderDevice* device, uint16_t id) { return Number(device, id); }

// An adjustment that asks for a step: non-zero, and read. A failed read answers -1 as a lightness
// of -1 does; only the raw value, 0 for a failed read, tells them apart.
bool AdjustmentSet(IRenderDevice* device, uint16_t id) {
  const int v = Adjustment(device, id);
  return v != 0 && (v != -1 || device->GetDeviceAttributeByType(id, 2) == 0xFFFF);
}

bool AnyNonZero(IRenderDevice* device, const uint16_t (&ids)[3]) {
  return AdjustmentSet(device, ids[0]) || AdjustmentSet(device, ids[1]) || AdjustmentSet(device, ids[2]);
}

// Lightness, saturation, contrast of each set.
constexpr uint16_t kTextSet[3] = {275, 279, 283}, kGraphicsSet[3] = {276, 280, 284}, kImageSet[3] = {277, 281, 285},
                   kOneSet[3] = {274, 278, 282};

// The preset white point and tone for attributes 287 and 288; false for an index past the lists
// (the device accepts larger indexes; they make no preset).
bool PresetChoice(IRenderDevice* device, LONG* white, LONG* tone) {
  static const LONG kWhites[] = {5000, 6500, 9300};
  static const LONG kTones[] = {10, 14, 18, 22, 26};
  const int32_t w = Number(device, 287), t = Number(device, 288);
  if (w < 0 || w >= 3 || t < 0 || t >= 5) return false;
  *white = kWhites[w];
  *tone = kTones[t];
  return true;
}

bool HasProfilePath(IRenderDevice* device, uint16_t id) { return !device->GetDeviceAttributeText(id).empty(); }

// The profile path of attribute 1832 or 1833 in the ANSI code page; empty when none is set, nullopt
// when a character has no ANSI form of its own: a look-alike (a yen sign as '\' under 932, an
// accented letter as a plain one under 1252) would name another file.
std::optional<std::string> ProfilePath(IRenderDevice* device, uint16_t id) {
  const std::u16string wide = device->GetDeviceAttributeText(id);
  if (wide.empty()) return std::string();
  const auto* text = reinterpret_cast<LPCWSTR>(wide.data());
  const int length = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr, &lossy);
  if (needed <= 0 || lossy) return std::nullopt;
  std::string path(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, path.data(), needed, nullptr, &lossy) != needed ||
      lossy)
    return std::nullopt;
  return path;
}

// A path that can name its file: set, converted exactly, and no longer than 258 bytes.
bool UsablePath(const std::optional<std::string>& path) {
  return path && !path->empty() && path->size() <= kMaxProfilePathBytes;
}

AdjustMatrix BuildMatrix(IRenderDevice* device, const uint16_t (&set)[3]) {
  AdjustMatrix m{};
  BuildColorAdjustMatrix(m.m, static_cast<SHORT>(Adjustment(device, set[0])), static_cast<SHORT>(Adjustment(device, set[1])),
                         static_cast<SHORT>(Adjustment(device, set[2])));
  return m;
}

std::u16string LoadString16(HMODULE module, UINT id) {
  if (!module) return {};
  WCHAR buffer[512];
  const int n = LoadStringW(module, id, buffer, 512);
  return n > 0 ? std::u16string(buffer, static_cast<std::size_t>(n)) : std::u16string();
}

// Asks whether the job goes on without the profile at `path` that failed: true for OK. The file
// name is cut from the wide path: in a double-byte code page (932) a character's second byte may be
// a backslash, so the ANSI path could name a wrong file.
bool AskToContinue(const ColourPipelineContext& context, const std::u16string& path) {
  const std::u16string caption = LoadString16(context.stringLibrary, 4089);
  std::u16string text;
  const std::size_t slash = path.find_last_of(u'\\');
  const std::u16string file = slash == std::u16string::npos ? path : path.substr(slash + 1);
  if (!file.empty() && !caption.empty()) {
    // Only %1 is replaced; anything else of the format, and any '%' of the file name, stays as it is.
    const std::u16string format = LoadString16(context.stringLibrary, 4090);
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'1') {
        text += file;
        ++i;
      } else {
        text += format[i];
      }
    }
  }
  if (text.empty()) text = u"ICCプロファイルが使用できません。\r\n色補正を実施せず印刷処理を続行します。";
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

// The profile's table, or the path's failure: a path that cannot name its file fails as an unusable
// profile.
bool LoadProfile(const std::optional<std::string>& path, ColourLut* lut) {
  if (!UsablePath(path)) {
    FreeColourLut(lut);
    return false;
  }
  return LoadIccProfileLut(path->c_str(), lut) == 0;
}

BYTE Clamp255(int64_t v) { return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255)); }

// One triple (blue, green, red) through the matrix.
void ApplyMatrix(const AdjustMatrix& m, BYTE* bgr) {
  const int64_t r = bgr[2] * 257, g = bgr[1] * 257, b = bgr[0] * 257;
  BYTE out[3];
  for (int row = 0; row < 3; ++row) {
    const int64_t sum = (m.m[row * 3] >> 2) * r + (m.m[row * 3 + 1] >> 2) * g + (m.m[row * 3 + 2] >> 2) * b;
    out[row] = Clamp255((m.m[9 + row] >> 16) + (sum >> 22));
  }
  bgr[0] = out[2];
  bgr[1] = out[1];
  bgr[2] = out[0];
}

BYTE ApplyCurve(const GreyCurve& c, BYTE v) {
  return Clamp255((c.offset >> 16) + ((int64_t{v} * 257 * (c.gain >> 2)) >> 22));
}

template <typename Proc>
bool Find(HMODULE library, const char* name, Proc* proc) {
  *proc = reinterpret_cast<Proc>(GetProcAddress(library, name));
  return *proc != nullptr;
}

// Loads the interface library and, when all seven entry points exist, the engine. An engine that
// cannot be loaded leaves the handle 0; that is not an error.
void LoadEngine(ColourPipeline* p, const ColourPipelineContext& context) {
  if (context.engineInterface.empty()) return;
  ColourEngine e;
  e.library = LoadLibraryW(context.engineInterface.c_str());
  if (!e.library) return;
  const bool all = Find(e.library, "TAV_LoadTAV32", &e.load) & Find(e.library, "TAV_FreeTAV32", &e.free) &
                   Find(e.library, "TAV_CreateParam_Begin32", &e.begin) &
                   Find(e.library, "TAV_CreateParam32", &e.createParam) &
                   Find(e.library, "TAV_CreateParam_End32", &e.end) &
                   Find(e.library, "TAV_ColorConvert32", &e.convert) &
                   Find(e.library, "TAV_DeleteParam32", &e.deleteParam);
  p->engine = e;
  if (all) p->engineHandle = e.load(context.engineFile.c_str());
}

void FreeEngine(ColourPipeline* p) {
  if (p->engineHandle && p->engine.free) {
    if (p->engine.deleteParam) p->engine.deleteParam(p->engineHandle);
    p->engine.free(p->engineHandle);
  }
  if (p->engine.library) FreeLibrary(p->engine.library);
  p->engine = ColourEngine{};
  p->engineHandle = 0;
}

}  // namespace

GreyCurve BuildGreyCurve(int brightness, int contrast) {
  const int b = std::clamp(brightness, -100, 100), c = std::clamp(contrast, -100, 100);
  const double f = 1 + c * 0.003;
  return {static_cast<int32_t>(f * 65536), static_cast<int32_t>(((1 - f) * 255 + b * 0.5) * 65536)};
}

ColourAdjustRequest ReadColourAdjustRequest(IRenderDevice* device) {
  ColourAdjustRequest request;
  if (!device) return request;
  // A governing attribute that cannot be read (-1) asks for nothing, rather than for every part.
  for (uint16_t id : {270, 1314, 273, 286, 1326, 1327, 291})
    if (Number(device, id) < 0) return request;
  WORD& requests = request.flags;
  const bool mono = Number(device, 270) == 1;
  const int32_t which = Number(device, 273);
  if (Number(device, 1314) == 1) {
    if ((which & 1) && AnyNonZero(device, kTextSet)) {
      requests |= kColourTextMatrix;
      if (!mono && Number(device, 1326) == 1) requests |= kColourTextCurve;
    }
    if ((which & 2) && AnyNonZero(device, kGraphicsSet)) {
      requests |= kColourGraphicsMatrix;
      if (!mono && Number(device, 1327) == 1) requests |= kColourGraphicsCurve;
    }
    if ((which & 4) && AnyNonZero(device, kImageSet)) requests |= kColourImageMatrix;
  } else if ((which & 7) && AnyNonZero(device, kOneSet)) {
    requests |= kColourOneMatrix;
    if (!mono && (Number(device, 1326) == 1 || Number(device, 1327) == 1)) requests |= kColourOneCurve;
  }
  const int32_t kind = Number(device, 286);
  if (kind == 1 && PresetChoice(device, &request.whitePoint, &request.gamma)) requests |= kColourPreset;
  if (kind == 2) {
    // The profiles are named by their paths: the attributes' numbers read 0 on a device whose
    // settings hold the paths as texts.
    const bool first = Number(device, 1303) == 1 && HasProfilePath(device, 1832);
    if (first) requests |= kColourFirstIcc;
    // The input image's table is the monitor's (1305 = 1: no name of its own needed) or its own file.
    const int32_t same = Number(device, 1305);
    if (Number(device, 1304) == 1 && ((same == 1 && first) || (same == 0 && HasProfilePath(device, 1833))))
      requests |= kColourSecondIcc;
  }
  if (Number(device, 291) != 0) requests |= kColourEngine;
  return request;
}

int CreateColourPipeline(ColourPipeline* pipeline, IRenderDevice* device, const ColourPipelineContext& context) {
  if (!pipeline || !device) return -1;
  DestroyColourPipeline(pipeline);
  ColourPipeline& p = *pipeline;
  const ColourAdjustRequest request = ReadColourAdjustRequest(device);
  const WORD requests = request.flags;
  WORD met = 0;
  if (requests & kColourTextMatrix) {
    p.matrices[0] = BuildMatrix(device, kTextSet);
    p.textMatrix = &p.matrices[0];
    met |= kColourTextMatrix;
  }
  if (requests & kColourTextCurve) {
    p.curves[0] = BuildGreyCurve(Adjustment(device, 275), Adjustment(device, 283));
    p.textCurve = &p.curves[0];
    met |= kColourTextCurve;
  }
  if (requests & kColourGraphicsMatrix) {
    p.matrices[1] = BuildMatrix(device, kGraphicsSet);
    p.graphicsMatrix = &p.matrices[1];
    met |= kColourGraphicsMatrix;
  }
  if (requests & kColourGraphicsCurve) {
    p.curves[1] = BuildGreyCurve(Adjustment(device, 276), Adjustment(device, 284));
    p.graphicsCurve = &p.curves[1];
    met |= kColourGraphicsCurve;
  }
  if (requests & kColourImageMatrix) {
    p.matrices[2] = BuildMatrix(device, kImageSet);
    p.imageMatrix = &p.matrices[2];
    met |= kColourImageMatrix;
  }
  if (requests & kColourOneMatrix) {
    p.matrices[0] = BuildMatrix(device, kOneSet);
    p.textMatrix = p.graphicsMatrix = p.imageMatrix = &p.matrices[0];
    met |= kColourOneMatrix;
  }
  if (requests & kColourOneCurve) {
    p.curves[0] = BuildGreyCurve(Adjustment(device, 274), Adjustment(device, 282));
    p.textCurve = p.graphicsCurve = &p.curves[0];
    met |= kColourOneCurve;
  }
  if ((requests & kColourPreset) && BuildPresetLut(&p.luts[0], request.whitePoint, request.gamma) == 0) {
    p.preset = &p.luts[0];
    met |= kColourPreset;
  }
  bool firstFailed = false;
  if (requests & kColourFirstIcc) {
    if (LoadProfile(ProfilePath(device, 1832), &p.luts[1])) {
      p.firstIcc = &p.luts[1];
      met |= kColourFirstIcc;
    } else {
      firstFailed = true;
      if (!AskToContinue(context, device->GetDeviceAttributeText(1832))) {
        DestroyColourPipeline(pipeline);
        return -3;
      }
    }
  }
  if ((requests & kColourSecondIcc) && !firstFailed) {
    if (Number(device, 1305) == 1) {
      p.secondIcc = p.firstIcc;
      met |= kColourSecondIcc;
    } else {
      if (LoadProfile(ProfilePath(device, 1833), &p.luts[2])) {
        p.secondIcc = &p.luts[2];
        met |= kColourSecondIcc;
      } else if (!AskToContinue(context, device->GetDeviceAttributeText(1833))) {
        DestroyColourPipeline(pipeline);
        return -4;
      }
    }
  }
  p.engineMode = static_cast<BYTE>(Number(device, 291));
  if ((requests & kColourEngine) && !p.engineHandle) {
    LoadEngine(&p, context);
    if (p.engineHandle) met |= kColourEngine;
  }
  p.requests = met;
  return 0;
}

void DestroyColourPipeline(ColourPipeline* pipeline) {
  if (!pipeline) return;
  FreeEngine(pipeline);
  for (ColourLut& lut : pipeline->luts) FreeColourLut(&lut);
  *pipeline = ColourPipeline{};
}

int ConvertPipelineColours(ColourPipeline* pipeline, IRenderDevice* device, const DWORD* colourResult,
                           const BYTE* source, BYTE* destination, DWORD count, int kind, BOOL detect) {
  if (!pipeline || !device || !source || !destination || count > kMaxSolidColours) return -1;
  const bool mono = Number(device, 270) == 1;
  const int32_t greyRule = Number(device, 455), blackRule = Number(device, 454);
  const int bit = kind == 0 ? 1 : 2;
  const bool grey = !mono && (greyRule == bit || greyRule == 3);
  const bool black = mono && (blackRule == bit || blackRule == 3);
  const AdjustMatrix* matrix = kind == 0 ? pipeline->textMatrix : pipeline->graphicsMatrix;
  const GreyCurve* curve = kind == 0 ? pipeline->textCurve : pipeline->graphicsCurve;

  bool greyColours = false;
  if (grey) {
    if (colourResult && *colourResult == 2) {
      greyColours = true;
    } else if (!(detect && colourResult && *colourResult == 1)) {
      greyColours = true;
      for (DWORD i = 0; i < count && greyColours; ++i)
        greyColours = source[3 * i] == source[3 * i + 1] && source[3 * i + 1] == source[3 * i + 2];
    }
  }
  WORD steps = 0;
  if (greyColours) {
    steps = kSolidStepGrey | (curve ? kSolidStepCurve : 0);
  } else if (!mono || !black) {
    if (matrix) steps |= kSolidStepMatrix;
    if (pipeline->preset) steps |= kSolidStepPreset;
    if (pipeline->firstIcc) steps |= kSolidStepIcc;
  }
  if (black) steps |= kSolidStepBlack;
  (kind == 0 ? pipeline->textSteps : pipeline->graphicsSteps) = steps;

  if (steps & kSolidStepGrey) {
    for (DWORD i = 0; i < count; ++i) {
      const BYTE b = source[3 * i], g = source[3 * i + 1], r = source[3 * i + 2];
      BYTE v = b == g && g == r ? g : static_cast<BYTE>(((b + r) * 85 + g * 86) >> 8);
      if (curve) v = ApplyCurve(*curve, v);
      destination[i] = static_cast<BYTE>(255 - v);
    }
    return 2;
  }
  std::memmove(destination, source, std::size_t{count} * 3);
  if (steps & kSolidStepPreset) ApplyColourLut(pipeline->preset, destination, destination, count);
  if (steps & kSolidStepIcc) ApplyColourLut(pipeline->firstIcc, destination, destination, count);
  if (steps & kSolidStepMatrix)
    for (DWORD i = 0; i < count; ++i) ApplyMatrix(*matrix, destination + 3 * i);
  if (steps & kSolidStepBlack) {
    for (DWORD i = 0; i < count; ++i) {
      BYTE* c = destination + 3 * i;
      if (!(c[0] == 255 && c[1] == 255 && c[2] == 255)) c[0] = c[1] = c[2] = 0;
    }
  }
  return 1;
}

int PreparePipelineImage(ColourPipeline* pipeline, IRenderDevice* device) {
  if (!pipeline || !device) return -1;
  const int32_t output = Number(device, 270);
  if (output == -1) return -1;
  // Every step but the engine's is chosen afresh: the output may have left monochrome since the last
  // picture, and a black-and-white mark's grey conversion comes with each conversion call.
  WORD steps = pipeline->imageSteps & kImageStepEngine;
  if (pipeline->imageMatrix) steps |= kImageStepMatrix;
  if (pipeline->preset) steps |= kImageStepPreset;
  if (pipeline->secondIcc && Number(device, 1304) != 0) {
    const bool same = Number(device, 1305) != 0;
    std::optional<std::string> path;
    if (!same) {
      path = ProfilePath(device, 1833);
    } else if (Number(device, 1303) != 0) {
      path = ProfilePath(device, 1832);
    }
    const int kind = UsablePath(path) ? CheckIccProfileHeader(path->c_str()) : 0;
    if (kind == 1) steps |= kImageStepIccBeforeEngine;
    if (kind == 2) steps |= kImageStepIccAfterEngine;
  }
  if (output == 1) steps |= kImageStepGrey;
  pipeline->imageSteps = steps;
  return 0;
}

bool ContinuesImageSeries(ImageSeries* s, bool joinAll, ULONG bits, LONG width, LONG height) {
  if (s->kind == 3) {
    if (joinAll) return true;
    if (s->width && s->height) {
      // Bands of one picture share a width (or a height); the other side is free from then on.
      if (width == s->width && height == s->height) return true;
      if (width == s->width) {
        s->height = 0;
        return true;
      }
      if (height == s->height) {
        s->width = 0;
        return true;
      }
    } else if ((s->width && width == s->width) || (s->height && height == s->height)) {
      return true;
    }
    if (width == s->firstWidth || height == s->firstHeight) {
      s->width = width;
      s->height = height;
      return true;
    }
  }
  *s = ImageSeries{3, bits, width, height, width, height};
  return false;
}

int ConvertPipelineImage(ColourPipeline* pipeline, BYTE* data, DWORD pixels, bool greyMark) {
  if (!pipeline || (!data && pixels)) return -1;
  if (greyMark) pipeline->imageSteps |= kImageStepGrey;
  const WORD steps = pipeline->imageSteps;
  if (steps & kImageStepPreset) ApplyColourLut(pipeline->preset, data, data, pixels);
  if (steps & (kImageStepIccBeforeEngine | kImageStepIccAfterEngine))
    ApplyColourLut(pipeline->secondIcc, data, data, pixels);
  if ((steps & kImageStepMatrix) && pipeline->imageMatrix)
    for (DWORD i = 0; i < pixels; ++i) ApplyMatrix(*pipeline->imageMatrix, data + 3 * i);
  if (!(steps & kImageStepGrey)) return 1;
  for (DWORD i = 0; i < pixels; ++i) {
    const BYTE* c = data + 3 * i;
    data[i] = static_cast<BYTE>(255 - ((c[1] * 151 + c[0] * 28 + c[2] * 77) >> 8));
  }
  return 2;
}

// ---- the record's pipeline, as the drawing and the image writer reach it -------------------------

namespace {

IRenderDevice* DeviceOf(RenderPdev* record) { return record->owner ? record->owner->device : nullptr; }

}  // namespace

int CreateJobColourPipeline(RenderPdev* record) {
  if (!record) return -1;
  DestroyJobColourPipeline(record);
  IRenderDevice* device = DeviceOf(record);
  if (!device) return 0;  // nothing asks for a step: colours pass unchanged
  auto* pipeline = new (std::nothrow) ColourPipeline;
  if (!pipeline) return -2;
  ColourPipelineContext context;
  context.stringLibrary = GetResourceStringLibrary();
  const RenderOwnerServices* services = record->owner->services;
  if (services && services->buildDriverLibraryPath) {
    for (auto [kind, path] : {std::pair{DWORD{4}, &context.engineInterface}, std::pair{DWORD{1}, &context.engineFile}}) {
      if (LPWSTR built = services->buildDriverLibraryPath(record->owner, kind)) {
        *path = built;
        GlobalFree(built);
      }
    }
  }
  const int result = CreateColourPipeline(pipeline, device, context);
  if (result != 0) {
    delete pipeline;
    return result;
  }
  record->output.colourPipeline = pipeline;
  return 0;
}

void DestroyJobColourPipeline(RenderPdev* record) {
  if (!record || !record->output.colourPipeline) return;
  DestroyColourPipeline(record->output.colourPipeline);
  delete record->output.colourPipeline;
  record->output.colourPipeline = nullptr;
}

int ConvertColours(RenderPdev* record, const BYTE* source, BYTE* destination, DWORD count, DWORD lines, int kind,
                   BOOL detect) {
  if (!record || !source || !destination) return -1;
  ColourPipeline* pipeline = record->output.colourPipeline;
  IRenderDevice* device = DeviceOf(record);
  const uint64_t total = uint64_t{count} * lines;
  // Sheet-level drawing (marks of the sheet-draw escapes) takes no colour steps.
  if (!pipeline || !device || record->state.sheetDrawActive) {
    std::memmove(destination, source, static_cast<std::size_t>(total) * 3);
    return 1;
  }
  if (total > kMaxSolidColours) return -1;
  const DWORD* cell = record->output.imageSpool ? &record->output.imageSpool->colourResult : nullptr;
  return ConvertPipelineColours(pipeline, device, cell, source, destination, static_cast<DWORD>(total), kind, detect);
}

int PrepareImageColour(RenderPdev* record, LONG width, LONG height, ULONG bits, int ropKind, int ropValue) {
  if (!record) return -1;
  ColourPipeline* pipeline = record->output.colourPipeline;
  IRenderDevice* device = DeviceOf(record);
  if (!pipeline || !device) return 0;
  if (!pipeline->engineMode || !pipeline->engineHandle) return PreparePipelineImage(pipeline, device);
  const bool candidate = (bits == 16 || bits == 24 || bits == 32) && ropKind == 2 && ropValue == 204;
  bool flush = !candidate;
  if (candidate) {
    const bool joinAll = Number(device, 1862) == 1;
    flush = !ContinuesImageSeries(&pipeline->series, joinAll, bits, width, height);
  } else {
    pipeline->series = ImageSeries{};
  }
  // The previous series goes out with the steps it was queued under. A series that fails is
  // discarded by the flush, and this blit fails with it so the lost pictures fail the job.
  if (flush && FlushPendingImages(record, 1) != 0) return -1;
  if (PreparePipelineImage(pipeline, device) != 0) return -1;
  if (candidate) {
    pipeline->imageSteps |= kImageStepEngine;
  } else {
    pipeline->imageSteps &= ~kImageStepEngine;
  }
  return 0;
}

int IsImageQueueing(RenderPdev* record) {
  if (!record) return -1;
  const ColourPipeline* pipeline = record->output.colourPipeline;
  return pipeline && (pipeline->imageSteps & kImageStepEngine) ? 4 : 3;
}

int ConvertImage(RenderPdev* record, uint8_t* data, uint32_t pixels, uint8_t* palette, uint32_t entries) {
  if (!record) return -1;
  ColourPipeline* pipeline = record->output.colourPipeline;
  if (!pipeline) return 1;
  const bool greyMark = record->output.imageSpool && record->output.imageSpool->greyConversion;
  return palette ? ConvertPipelineImage(pipeline, palette, entries, greyMark)
                 : ConvertPipelineImage(pipeline, data, pixels, greyMark);
}

int ConvertQueuedImages(ColourPipeline* pipeline, PageImageQueue* queue, BOOL useEngine) {
  if (!queue) return -1;
  if (!pipeline) return 0;
  if (!useEngine) pipeline->imageSteps &= ~kImageStepEngine;
  const WORD steps = pipeline->imageSteps;
  const bool engineAtStart = (steps & kImageStepEngine) && pipeline->engineHandle;
  bool engine = engineAtStart;
  ColourEngine& e = pipeline->engine;
  const DWORD handle = pipeline->engineHandle;
  auto finish = [&](int result) {
    if (engineAtStart) e.deleteParam(handle);
    return result;
  };
  if (engine && e.begin(handle, pipeline->engineMode) != 0) return finish(-6);
  auto pixelsOf = [](const QueuedImage* q) { return static_cast<uint64_t>(q->header.width) * q->header.height; };
  // Only deep images take the series' steps; others are written as they were queued.
  auto deep = [](const QueuedImage* q) {
    return q->header.format == kImageFormatRgb && q->header.dataFlag == qv::render::kQntSamples;
  };
  for (QueuedImage* q = queue->head; q; q = q->next) {
    if (!deep(q)) continue;
    if (q->data.Empty() || pixelsOf(q) * 3 > q->data.Size()) return finish(-1);
    BYTE* data = q->data.Lock();
    if (!data) return finish(-1);
    const DWORD pixels = static_cast<DWORD>(pixelsOf(q));
    if (steps & kImageStepPreset) ApplyColourLut(pipeline->preset, data, data, pixels);
    if (steps & kImageStepIccBeforeEngine) ApplyColourLut(pipeline->secondIcc, data, data, pixels);
    const int made = engine ? e.createParam(handle, data, q->header.width, q->header.height) : 0;
    q->data.Unlock();
    if (made != 0) return finish(-6);
  }
  if (engine) {
    const int end = e.end(handle);
    if (end == qv::outside::kTavNoConversion) {
      engine = false;
      pipeline->imageSteps &= ~kImageStepEngine;
    } else if (end != 0) {
      return finish(-6);
    }
  }
  std::vector<BYTE> converted;
  for (QueuedImage* q = queue->head; q; q = q->next) {
    if (!deep(q)) continue;
    const DWORD pixels = static_cast<DWORD>(pixelsOf(q));
    BYTE* data = q->data.Lock();
    if (!data) return finish(-1);
    int result = 0;
    if (engine) {
      try {
        converted.resize(std::size_t{pixels} * 3);
      } catch (const std::bad_alloc&) {
        q->data.Unlock();
        return finish(-2);
      }
      result = e.convert(handle, data, converted.data(), q->header.width, q->header.height) == 0 ? 0 : -6;
      if (result == 0) std::memcpy(data, converted.data(), converted.size());
    }
    if (result == 0) {
      if (steps & kImageStepIccAfterEngine) ApplyColourLut(pipeline->secondIcc, data, data, pixels);
      if ((steps & kImageStepMatrix) && pipeline->imageMatrix)
        for (DWORD i = 0; i < pixels; ++i) ApplyMatrix(*pipeline->imageMatrix, data + 3 * i);
    }
    q->data.Unlock();
    if (result != 0) return finish(result);
  }
  return finish(0);
}

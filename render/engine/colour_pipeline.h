// The job's colour pipeline: what the device attributes ask for at job start (adjustment matrices,
// grey tone curves, a preset white point, ICC look-up tables), built once, then applied to solid
// colours of text and graphics and to the pixels of images.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"
#include "platform/outside/qvtavif/qvtavif.h"
#include "render/engine/colour/icc_profile.h"
#include "render/engine/record/render_device.h"

// Request flags, set once at job start.
inline constexpr WORD kColourTextMatrix = 0x01, kColourTextCurve = 0x02, kColourGraphicsMatrix = 0x04,
                      kColourGraphicsCurve = 0x08, kColourImageMatrix = 0x10, kColourOneMatrix = 0x20,
                      kColourOneCurve = 0x40, kColourPreset = 0x80, kColourFirstIcc = 0x100,
                      kColourSecondIcc = 0x200, kColourEngine = 0x400;
// Image step flags.
inline constexpr WORD kImageStepMatrix = 0x02, kImageStepPreset = 0x08, kImageStepIccBeforeEngine = 0x10,
                      kImageStepGrey = 0x20, kImageStepIccAfterEngine = 0x40, kImageStepEngine = 0x100;
// Solid-colour step flags.
inline constexpr WORD kSolidStepGrey = 0x01, kSolidStepMatrix = 0x02, kSolidStepCurve = 0x04,
                      kSolidStepPreset = 0x08, kSolidStepIcc = 0x10, kSolidStepBlack = 0x20;

// Nine 16.16 coefficients (rows red, green, blue output) and three equal 16.16 offsets.
struct AdjustMatrix {
  int32_t m[12];
};
// A grey tone curve: 16.16 gain and offset.
struct GreyCurve {
  int32_t gain, offset;
};

// The outside colour engine's interface library and its seven entry points.
struct ColourEngine {
  HMODULE library = nullptr;
  qv::outside::TavLoadTAV32Proc load = nullptr;
  qv::outside::TavFreeTAV32Proc free = nullptr;
  qv::outside::TavCreateParamBegin32Proc begin = nullptr;
  qv::outside::TavCreateParam32Proc createParam = nullptr;
  qv::outside::TavCreateParamEnd32Proc end = nullptr;
  qv::outside::TavColorConvert32Proc convert = nullptr;
  qv::outside::TavDeleteParam32Proc deleteParam = nullptr;
};

// The image series the outside engine converts together: kind 3 while one is open, 0 free.
struct ImageSeries {
  DWORD kind = 0, bits = 0;
  LONG width = 0, height = 0;  // current; 0 = free
  LONG firstWidth = 0, firstHeight = 0;
};

struct ColourPipeline {
  WORD requests = 0;
  WORD textSteps = 0, graphicsSteps = 0, imageSteps = 0;
  ColourLut* preset = nullptr;
  ColourLut* firstIcc = nullptr;
  ColourLut* secondIcc = nullptr;  // may be firstIcc
  AdjustMatrix* textMatrix = nullptr;
  AdjustMatrix* graphicsMatrix = nullptr;
  AdjustMatrix* imageMatrix = nullptr;
  GreyCurve* textCurve = nullptr;
  GreyCurve* graphicsCurve = nullptr;
  DWORD engineHandle = 0;  // 0 = not loaded
  BYTE engineMode = 0;     // attribute 291
  ColourEngine engine;
  ImageSeries series;
  // Storage the references above point into.
  ColourLut luts[3];  // preset, first and second ICC
  AdjustMatrix matrices[3];
  GreyCurve curves[2];
};

// What the job's attributes ask of the pipeline: the request flags and, with the preset (0x80), its
// white point (kelvin) and tone (tenths).
struct ColourAdjustRequest {
  WORD flags = 0;
  LONG whitePoint = 0;
  LONG gamma = 0;
};
// A governing attribute or an adjustment that cannot be read asks for nothing.
ColourAdjustRequest ReadColourAdjustRequest(qv::render::IRenderDevice* device);
// The curve of brightness `b` and contrast `c` (each clamped to -100..100).
GreyCurve BuildGreyCurve(int brightness, int contrast);

// How the pipeline reaches the user when a profile cannot be used.
struct ColourPipelineContext {
  HMODULE stringLibrary = nullptr;  // strings 4089 (caption) and 4090 (text); may be null
  // The outside engine's interface library ("*RMTavIFDLL:") and engine file ("*RMTavDLL:") as full
  // paths; empty when the device names none.
  std::u16string engineInterface, engineFile;
};

// Builds the pipeline for the job's attributes: 0; -3 / -4 when the first / second profile could not
// be used and the user cancelled the warning; -1 without pipeline or device. A failed build leaves
// the pipeline empty.
int CreateColourPipeline(ColourPipeline* pipeline, qv::render::IRenderDevice* device,
                         const ColourPipelineContext& context);
// Frees the look-up tables and empties the pipeline.
void DestroyColourPipeline(ColourPipeline* pipeline);

// Solid colours (three bytes blue, green, red each) through the steps of `kind` (0 text, 1
// graphics). `colourResult` is the image spool's colour-result cell (may be null). 1 colours, 2 grey
// darkness bytes (one per colour), -1 for missing data or more than 65535 colours.
int ConvertPipelineColours(ColourPipeline* pipeline, qv::render::IRenderDevice* device, const DWORD* colourResult,
                           const BYTE* source, BYTE* destination, DWORD count, int kind, BOOL detect);
// The image steps before a blit with a source: 0, or -1 when an attribute cannot be read.
int PreparePipelineImage(ColourPipeline* pipeline, qv::render::IRenderDevice* device);
// Whether an image continues the open series (true) or starts a new one (false, the series is then
// this image); `joinAll` is device attribute 1862.
bool ContinuesImageSeries(ImageSeries* series, bool joinAll, ULONG bits, LONG width, LONG height);
// Converts 24-bit pixels (or a palette of `entries` triples) in place by the image steps; `greyMark`
// adds the grey conversion for the rest of the job. 2 when the result is grey (one darkness byte
// each, at the start of the buffer), 1 otherwise, -1 for missing data.
int ConvertPipelineImage(ColourPipeline* pipeline, BYTE* data, DWORD pixels, bool greyMark);

struct RenderPdev;
// The record's pipeline for the job (the device of the record's owner, the resource-string
// library): 0, or the failure of CreateColourPipeline (-2 without memory).
int CreateJobColourPipeline(RenderPdev* record);
// Frees the record's pipeline.
void DestroyJobColourPipeline(RenderPdev* record);
// The pipeline's image steps as the image writer needs them: 3 when images are written at once
// (4 while they queue for the engine).
int IsImageQueueing(RenderPdev* record);
// Converts the pixels (or, for an indexed image, the palette of `entries` entries) in place: 1 when
// they stay colours, 2 when they became grey (one darkness byte per pixel or entry); negative on failure.
int ConvertImage(RenderPdev* record, uint8_t* data, uint32_t pixels, uint8_t* palette, uint32_t entries);
struct PageImageQueue;
// Converts the queued images of the current series in place before they are written (a null
// pipeline converts nothing). Without `useEngine` (a flush forced by low memory) the engine is left
// out until the next blit. 0, or -1 for a locked-data or header problem, -2 without memory, -6 when
// the engine fails.
int ConvertQueuedImages(ColourPipeline* pipeline, PageImageQueue* queue, BOOL useEngine);

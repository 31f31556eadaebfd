// Stand-in of the outside colour engine, over LittleCMS 2.
#include "platform/outside/qvtavif/qvtavif.h"

#include <lcms2.h>

#include <cstring>
#include <type_traits>

#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

// The file name goes into the record of each call and the key into the knob name
// "standin.qvtavif.fail". Call keeps only a reference, so this object has to outlive every call.
const qvout::Library kLibrary{"qvtavif.dll", "qvtavif"};

// One opened engine file with at most one series. The series moves from none (mode 0) to
// collecting (mode set, ended false) to ready (ended true); only a ready series converts, through
// the transform or, when that is null, as a plain copy.
struct Engine {
  cmsHPROFILE profile = nullptr;
  BYTE mode = 0;  // 0: no series begun
  bool colour = false;
  bool ended = false;
  cmsHTRANSFORM transform = nullptr;  // null after End answered "no conversion"

  // Keeps the profile, so a new series can begin without loading the file again. The pointer is
  // cleared because the destructor comes here too and must not delete a transform twice.
  void EndSeries() {
    if (transform) cmsDeleteTransform(transform);
    transform = nullptr;
    mode = 0;
    colour = false;
    ended = false;
  }
  ~Engine() {
    EndSeries();
    if (profile) cmsCloseProfile(profile);
  }
};

// Built at first use. When it is destroyed, the engines still open go with it and their tokens are
// released.
qvout::HandleTable<Engine>& Engines() {
  static qvout::HandleTable<Engine> table;
  return table;
}

// Three bytes a pixel, unpadded; false when the count does not fit the engine's arithmetic.
bool PixelBytes(DWORD width, DWORD height, std::size_t& bytes) {
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The largest count let
  // through is 1431655765 pixels, whose 4294967295 bytes just fit 32 bits. A zero side gives 0
  // bytes and succeeds.
  std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > 0xFFFFFFFFu / 3) return false;
  bytes = static_cast<std::size_t>(pixels * 3);
  return true;
}

// Begin admits only modes 1 to 3, so the last branch stands for kTavSaturation alone.
cmsUInt32Number IntentOf(BYTE mode) {
  return mode == kTavPerceptual ? INTENT_PERCEPTUAL
         : mode == kTavRelative ? INTENT_RELATIVE_COLORIMETRIC
                                : INTENT_SATURATION;
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT DWORD TAV_LoadTAV32(LPCWSTR engineFile) {
  qvout::Call call(kLibrary, "TAV_LoadTAV32", 0);
  call.Arg("file", engineFile);
  if (call.Failed()) return call.Fail<DWORD>();
  // A null path has no host path, so it ends here with handle 0 as well.
  auto host = qvout::HostPathOf(engineFile, true);
  if (!host) return call.Return(DWORD{0});
  cmsHPROFILE profile = cmsOpenProfileFromFile(host->c_str(), "r");
  if (!profile) return call.Return(DWORD{0});
  // End builds its transform with three-channel BGR output, which needs an RGB profile. No Engine
  // owns the profile yet, so it is closed by hand.
  if (cmsGetColorSpace(profile) != cmsSigRgbData) {
    cmsCloseProfile(profile);
    return call.Return(DWORD{0});
  }
  auto engine = std::make_unique<Engine>();
  // From here the engine closes the profile, also when Add gets no token and drops the object.
  engine->profile = profile;
  return call.Return(Engines().Add(std::move(engine)));
}

QV_STANDIN_EXPORT INT TAV_FreeTAV32(DWORD handle) {
  qvout::Call call(kLibrary, "TAV_FreeTAV32", kTavBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  return call.Return(Engines().Remove(handle) ? 0 : kTavBadHandle);
}

QV_STANDIN_EXPORT INT TAV_CreateParam_Begin32(DWORD handle, BYTE mode) {
  qvout::Call call(kLibrary, "TAV_CreateParam_Begin32", kTavBadArgument);
  call.Arg("handle", handle).Arg("mode", mode);
  if (call.Failed()) return call.Fail<INT>();
  Engine* engine = Engines().Find(handle);
  if (!engine) return call.Return(kTavBadHandle);
  // Checked before EndSeries, so an unknown mode leaves a running series as it was. A valid mode
  // discards that series, ended or not.
  if (mode < kTavPerceptual || mode > kTavSaturation) return call.Return(kTavBadArgument);
  engine->EndSeries();
  engine->mode = mode;
  return call.Return(0);
}

QV_STANDIN_EXPORT INT TAV_CreateParam32(DWORD handle, const BYTE* pixels, DWORD width, DWORD height) {
  qvout::Call call(kLibrary, "TAV_CreateParam32", kTavBadArgument);
  call.Arg("handle", handle).Arg("pixels", pixels).Arg("width", width).Arg("height", height);
  if (call.Failed()) return call.Fail<INT>();
  Engine* engine = Engines().Find(handle);
  if (!engine) return call.Return(kTavBadHandle);
  if (!engine->mode || engine->ended) return call.Return(kTavWrongState);
  std::size_t bytes = 0;
  if (!PixelBytes(width, height, bytes) || (bytes && !pixels)) return call.Return(kTavBadArgument);
  // A pixel is grey when its three bytes are equal: 10,10,10 is grey, 10,10,11 is colour. The flag
  // stays set for the whole series, so the scan stops at the first colour pixel and later images
  // are not read.
  for (std::size_t i = 0; i < bytes && !engine->colour; i += 3)
    engine->colour = pixels[i] != pixels[i + 1] || pixels[i + 1] != pixels[i + 2];
  call.Note("colour", engine->colour ? "1" : "0");
  return call.Return(0);
}

QV_STANDIN_EXPORT INT TAV_CreateParam_End32(DWORD handle) {
  qvout::Call call(kLibrary, "TAV_CreateParam_End32", kTavBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Engine* engine = Engines().Find(handle);
  if (!engine) return call.Return(kTavBadHandle);
  if (!engine->mode || engine->ended) return call.Return(kTavWrongState);
  // A series without any image ends here too. It counts as ended with no transform, which makes
  // TAV_ColorConvert32 copy the pixels.
  if (!engine->colour) {
    engine->ended = true;
    return call.Return(kTavNoConversion);
  }
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  engine->transform = srgb ? cmsCreateTransform(srgb, TYPE_BGR_8, engine->profile, TYPE_BGR_8,
                                                IntentOf(engine->mode), 0)
                           : nullptr;
  // LittleCMS lets a profile be closed once the transform is built. If building failed, ended
  // stays false and the series stays open, so End may be called again.
  if (srgb) cmsCloseProfile(srgb);
  if (!engine->transform) return call.Return(kTavEngineFailed);
  engine->ended = true;
  return call.Return(0);
}

QV_STANDIN_EXPORT INT TAV_DeleteParam32(DWORD handle) {
  qvout::Call call(kLibrary, "TAV_DeleteParam32", kTavBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Engine* engine = Engines().Find(handle);
  if (!engine) return call.Return(kTavBadHandle);
  if (!engine->mode) return call.Return(kTavWrongState);
  engine->EndSeries();
  return call.Return(0);
}

QV_STANDIN_EXPORT INT TAV_ColorConvert32(DWORD handle, const BYTE* source, BYTE* destination, DWORD width,
                                         DWORD height) {
  qvout::Call call(kLibrary, "TAV_ColorConvert32", kTavBadArgument);
  call.Arg("handle", handle).Arg("source", source).Arg("destination", destination).Arg("width", width);
  call.Arg("height", height);
  if (call.Failed()) return call.Fail<INT>();
  Engine* engine = Engines().Find(handle);
  if (!engine) return call.Return(kTavBadHandle);
  if (!engine->ended) return call.Return(kTavWrongState);
  std::size_t bytes = 0;
  if (!PixelBytes(width, height, bytes) || (bytes && (!source || !destination))) return call.Return(kTavBadArgument);
  if (!bytes) return call.Return(0);
  // The rows have no padding, so the image is converted as one run of bytes / 3 pixels. The copy
  // uses memmove, which allows source and destination to overlap.
  if (engine->transform) cmsDoTransform(engine->transform, source, destination, static_cast<cmsUInt32Number>(bytes / 3));
  else std::memmove(destination, source, bytes);
  return call.Return(0);
}

// Exported C names carry no parameter types, so a signature that drifted from the header would
// still load; these checks stop the build instead.
static_assert(std::is_same_v<decltype(&TAV_LoadTAV32), TavLoadTAV32Proc>);
static_assert(std::is_same_v<decltype(&TAV_FreeTAV32), TavFreeTAV32Proc>);
static_assert(std::is_same_v<decltype(&TAV_CreateParam_Begin32), TavCreateParamBegin32Proc>);
static_assert(std::is_same_v<decltype(&TAV_CreateParam32), TavCreateParam32Proc>);
static_assert(std::is_same_v<decltype(&TAV_CreateParam_End32), TavCreateParamEnd32Proc>);
static_assert(std::is_same_v<decltype(&TAV_DeleteParam32), TavDeleteParam32Proc>);
static_assert(std::is_same_v<decltype(&TAV_ColorConvert32), TavColorConvert32Proc>);

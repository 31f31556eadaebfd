// Build tool: writes the colour engine's file, an RGB output profile of our own: tone curves of
// gamma 1.8 and primaries 5 % closer to the D65 white than sRGB's, so a little smaller a gamut.
#include <lcms2.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  auto inward = [&](double x, double y) { return cmsCIExyY{white.x + 0.95 * (x - white.x), white.y + 0.95 * (y - white.y), 1.0}; };
  const cmsCIExyYTRIPLE primaries = {inward(0.64, 0.33), inward(0.30, 0.60), inward(0.15, 0.06)};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = gamma ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
  if (gamma) cmsFreeToneCurve(gamma);
  if (!profile) {
    std::fprintf(stderr, "%s: the profile cannot be made\n", argv[0]);
    return 1;
  }
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  bool described = description && cmsMLUsetASCII(description, "en", "US", "QV engine RGB (gamma 1.8)") &&
                   cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  if (description) cmsMLUfree(description);
  bool saved = described && cmsSaveProfileToFile(profile, argv[1]);
  cmsCloseProfile(profile);
  if (!saved) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}

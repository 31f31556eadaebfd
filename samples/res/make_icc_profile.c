/* Writes the sample printer's monitor profile with LittleCMS: an RGB display profile with the sRGB
 * primaries and D65 white, and tone curves of 256 entries each (the curve form every profile
 * reader takes), so that a job can use it as its colour profile. The profile is committed beside
 * this file as qvsample_monitor.icm; run again only to change it:
 *   cc make_icc_profile.c -llcms2 -lm -o /tmp/make_icc && /tmp/make_icc qvsample_monitor.icm
 */
#include <lcms2.h>
#include <math.h>
#include <stdio.h>

/* The sRGB encoding curve: code value (0 to 1) to linear light (0 to 1). */
static double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT.icm\n", argv[0]);
    return 2;
  }
  cmsUInt16Number table[256];
  for (int i = 0; i < 256; ++i) table[i] = (cmsUInt16Number)lround(SrgbToLinear(i / 255.0) * 65535.0);
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(NULL, 256, table);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (!profile) return 1;
  /* Version 2, whose white point tag holds the display's own white (the colorants stay adapted to
   * D50): readers of the older form adapt from it themselves, and the adaptation record goes. */
  cmsSetProfileVersion(profile, 2.1);
  cmsCIEXYZ whiteXyz;
  cmsxyY2XYZ(&whiteXyz, &white);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, &whiteXyz);
  cmsWriteTag(profile, cmsSigChromaticAdaptationTag, NULL);
  cmsMLU* text = cmsMLUalloc(NULL, 1);
  cmsMLUsetASCII(text, "en", "US", "QV Sample Monitor (sRGB primaries)");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUsetASCII(text, "en", "US", "No copyright, use freely");
  cmsWriteTag(profile, cmsSigCopyrightTag, text);
  cmsMLUfree(text);
  const int saved = cmsSaveProfileToFile(profile, argv[1]);
  cmsCloseProfile(profile);
  return saved ? 0 : 1;
}

// Colour look-up objects: an RGB input or display ICC profile, or a preset white point and tone,
// turned into a map from device-order bytes (blue, green, red) to sRGB-encoded bytes. Built in double
// precision, applied in integers. Profiles are user files: every read is checked against the file's
// size, and a table that does not fit its tag refuses the profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/win_types.h"

inline constexpr int kLutGridPoints = 17;
inline constexpr std::size_t kLutGridValues = kLutGridPoints * kLutGridPoints * kLutGridPoints * 3;

inline constexpr LONG kLutNone = -1;  // colours pass unchanged
inline constexpr LONG kLutMatrix = 0;
inline constexpr LONG kLutGrid = 1;

struct ColourLut {
  WORD curves[3][256] = {};  // red, green, blue input curves, indexed by the input byte
  LONG matrix[9] = {};       // 16.16; rows red, green, blue output; columns red, green, blue input
  // Grid mode: 17 x 17 x 17 points of red, green, blue output; red input slowest, blue fastest.
  std::vector<WORD> grid;
  LONG mode = kLutNone;
  // The outputs at the eight corners of the top cell (corner = red high | green high << 1 | blue
  // high << 2; three outputs each), used in matrix mode when whiteCornerFlag is set.
  LONG whiteCorners[24] = {};
  LONG whiteCornerFlag = 0;
};

// Header check of the profile at `fileName` (ANSI path): 1 a standard profile ("acsp"), 2 the colour
// engine's own variant ("ticc" or "nicc", platform/outside/qvtavif/icc_signature.h); -2 cannot open,
// -3 short read, -5 other signature, -6 colour space not RGB or class neither display nor scanner, -7
// connection space neither XYZ nor Lab.
int CheckIccProfileHeader(const char* fileName);
// Builds `lut` from the profile: 0, or -2 cannot open, -3 short read or a tag table or tag past the
// file's end, -5 bad signature, -6 colour space, class or class/connection-space pair not accepted,
// -7 connection space not accepted, no usable model, or a table that does not fit its tag, -8 out of
// memory. On failure the mode is kLutNone. `bytesRead`, when given, receives how many bytes the load
// took from the file: the header, the tag table and each tag used, read once however often the table
// names it.
int LoadIccProfileLut(const char* fileName, ColourLut* lut, uint64_t* bytesRead = nullptr);
// The same over a profile already in memory (the fuzz target and tests without a machine).
int LoadIccProfileLutFromBytes(const BYTE* bytes, std::size_t size, ColourLut* lut);
// White point 5000, 6500 or 9300 and tone 10, 14, 18, 22 or 26: 0; -1 (mode kLutNone) for others.
int BuildPresetLut(ColourLut* lut, int whitePoint, int tone);
// Converts `count` triples; without an object or in mode kLutNone they are copied.
void ApplyColourLut(const ColourLut* lut, const BYTE* source, BYTE* destination, DWORD count);
// Releases the grid; the mode becomes kLutNone.
void FreeColourLut(ColourLut* lut);

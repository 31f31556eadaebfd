#include "render/engine/colour/icc_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/outside/qvtavif/icc_signature.h"

namespace {

constexpr std::size_t kHeaderSize = 132;
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
constexpr double kWhiteX = 0.3127035830618893, kWhiteY = 0.32902313032606195;
constexpr double kAdaptBasis[3][3] = {
    {0.7465, -5.9428, 0.1748}, {0.2535, 6.914, 0.0044}, {-5.551115123125783e-17, 0.0288, 0.8208}};
constexpr double kXyzToSrgb[3][3] = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};

using Mat3 = std::array<std::array<double, 3>, 3>;

uint32_t Sig(const char (&s)[5]) {
  return uint32_t(BYTE(s[0])) << 24 | uint32_t(BYTE(s[1])) << 16 | uint32_t(BYTE(s[2])) << 8 | BYTE(s[3]);
}
uint32_t Be32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const BYTE* p) { return uint16_t(p[0] << 8 | p[1]); }

// Where a profile's bytes come from; every read names its range and fails past the end.
class ProfileSource {
 public:
  virtual ~ProfileSource() = default;
  virtual uint64_t Size() const = 0;
  // False for a range past the end or a failed read.
  virtual bool Read(uint64_t offset, BYTE* out, std::size_t count) = 0;
};

class MemorySource : public ProfileSource {
 public:
  MemorySource(const BYTE* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, BYTE* out, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) return false;
    if (count) std::memcpy(out, bytes_ + offset, count);
    return true;
  }

 private:
  const BYTE* bytes_;
  std::size_t size_;
};

class FileSource : public ProfileSource {
 public:
  explicit FileSource(HANDLE file) : file_(file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    size_ = low == INVALID_FILE_SIZE ? 0 : (uint64_t{high} << 32 | low);
  }
  ~FileSource() override { CloseHandle(file_); }
  uint64_t Size() const override { return size_; }
  uint64_t BytesRead() const { return bytesRead_; }
  bool Read(uint64_t offset, BYTE* out, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) return false;
    bytesRead_ += count;
    LONG high = static_cast<LONG>(offset >> 32);
    if (SetFilePointer(file_, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
      return false;
    while (count) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(file_, out, chunk, &got, nullptr) || got != chunk) return false;
      out += chunk;
      count -= chunk;
    }
    return true;
  }

 private:
  HANDLE file_;
  uint64_t size_ = 0;
  uint64_t bytesRead_ = 0;
};

// Opens an ANSI path through the machine's files; null when it cannot be opened (a folder included).
std::optional<FileSource> OpenProfile(const char* fileName) {
  if (!fileName || !*fileName) return std::nullopt;
  const auto wide = qv::MultiByteToWide(CP_ACP, fileName);
  if (!wide) return std::nullopt;
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  return std::optional<FileSource>(std::in_place, file);
}

struct Header {
  uint32_t deviceClass, colourSpace, connection;
  qv::outside::IccSignature signature;
  uint32_t tagCount;
};

Header ReadHeader(const BYTE* h) {
  return {Be32(h + 12), Be32(h + 16), Be32(h + 20), qv::outside::IccSignatureOf(h + 36), Be32(h + 128)};
}

int CheckHeader(const Header& h) {
  if (h.signature == qv::outside::IccSignature::kOther) return -5;
  if (h.colourSpace != Sig("RGB ") || (h.deviceClass != Sig("mntr") && h.deviceClass != Sig("scnr"))) return -6;
  if (h.connection != Sig("XYZ ") && h.connection != Sig("Lab ")) return -7;
  return h.signature == qv::outside::IccSignature::kStandard ? 1 : 2;
}

// ---- curves -------------------------------------------------------------------------------------

// `n` values resampled to `out.size()` entries: the ends exact, linear between, truncated.
template <typename Get>
void Resample(std::size_t n, Get value, WORD* out, std::size_t outCount) {
  const std::size_t last = outCount - 1;
  out[0] = value(0);
  out[last] = value(n - 1);
  for (std::size_t i = 1; i < last; ++i) {
    const double pos = static_cast<double>(i) * static_cast<double>(n - 1) / static_cast<double>(last);
    const std::size_t k = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(k);
    const double a = value(k), b = value(std::min(k + 1, n - 1));
    out[i] = static_cast<WORD>(a + (b - a) * f);
  }
}

// A "curv" tag into 256 entries; false when it is another type or its entries do not fit the tag.
bool ReadCurve(const std::vector<BYTE>& tag, WORD* out) {
  if (tag.size() < 12 || Be32(tag.data()) != Sig("curv")) return false;
  const uint64_t count = Be32(tag.data() + 8);
  if (12 + count * 2 > tag.size()) return false;
  const BYTE* v = tag.data() + 12;
  if (count == 0) {
    for (int i = 0; i < 256; ++i) out[i] = static_cast<WORD>(i * 257);
  } else if (count == 1) {
    const double g = Be16(v) / 256.0;
    for (int i = 0; i < 256; ++i) {
      const double e = std::clamp(std::pow(i / 255.0, g), 0.0, 1.0);
      out[i] = static_cast<WORD>(e * 65535.0);
    }
  } else if (count == 256) {
    for (int i = 0; i < 256; ++i) out[i] = Be16(v + 2 * i);
  } else {
    Resample(count, [v](std::size_t i) { return Be16(v + 2 * i); }, out, 256);
  }
  return true;
}

// ---- matrices -----------------------------------------------------------------------------------

Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Mat3 FromArray(const double (&m)[3][3]) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}

std::optional<Mat3> Inverse(const Mat3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Mat3 r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

bool Finite(const Mat3& m) {
  for (const auto& row : m)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// From XYZ under the white (X, Y, Z) to linear sRGB; none for a white that gives no chromaticity.
std::optional<Mat3> AdaptationMatrix(const double white[3]) {
  const double sum = white[0] + white[1] + white[2];
  if (!(sum > 0)) return std::nullopt;
  const double x = white[0] / sum, y = white[1] / sum;
  const Mat3 a = FromArray(kAdaptBasis);
  auto inv = Inverse(a);
  if (!inv) return std::nullopt;
  const double target[3] = {kWhiteX, kWhiteY, 1 - kWhiteX - kWhiteY};
  const double source[3] = {x, y, 1 - x - y};
  for (auto& row : *inv) {
    const double below = row[0] * source[0] + row[1] * source[1] + row[2] * source[2];
    if (below == 0) return std::nullopt;
    const double gain = y * (row[0] * target[0] + row[1] * target[1] + row[2] * target[2]) / below / kWhiteY;
    for (double& v : row) v *= gain;
  }
  const Mat3 r = Multiply(Multiply(FromArray(kXyzToSrgb), a), *inv);
  if (!Finite(r)) return std::nullopt;
  return r;
}

LONG ToFixed(double v) {
  const double f = v * 65536.0;
  return static_cast<LONG>(std::clamp(f, double(std::numeric_limits<LONG>::min()), double(std::numeric_limits<LONG>::max())));
}

// ---- grids --------------------------------------------------------------------------------------

// Tetrahedral interpolation of three outputs at fractions f1, f2, f3 over the cell's corners
// c[first][second][third], `one` being the weight of a whole step.
template <typename T, typename Corner>
void Tetrahedral(T f1, T f2, T f3, T one, Corner c, T out[3]) {
  for (int o = 0; o < 3; ++o) {
    T v;
    if (f1 >= f2 && f2 >= f3)
      v = (one - f1) * c(0, 0, 0, o) + (f1 - f2) * c(1, 0, 0, o) + (f2 - f3) * c(1, 1, 0, o) + f3 * c(1, 1, 1, o);
    else if (f1 >= f3 && f3 > f2)
      v = (one - f1) * c(0, 0, 0, o) + (f1 - f3) * c(1, 0, 0, o) + (f3 - f2) * c(1, 0, 1, o) + f2 * c(1, 1, 1, o);
    else if (f3 > f1 && f1 >= f2)
      v = (one - f3) * c(0, 0, 0, o) + (f3 - f1) * c(0, 0, 1, o) + (f1 - f2) * c(1, 0, 1, o) + f2 * c(1, 1, 1, o);
    else if (f2 > f1 && f1 > f3)
      v = (one - f2) * c(0, 0, 0, o) + (f2 - f1) * c(0, 1, 0, o) + (f1 - f3) * c(1, 1, 0, o) + f3 * c(1, 1, 1, o);
    else if (f2 > f3 && f3 >= f1)
      v = (one - f2) * c(0, 0, 0, o) + (f2 - f3) * c(0, 1, 0, o) + (f3 - f1) * c(0, 1, 1, o) + f1 * c(1, 1, 1, o);
    else
      v = (one - f3) * c(0, 0, 0, o) + (f3 - f2) * c(0, 0, 1, o) + (f2 - f1) * c(0, 1, 1, o) + f1 * c(1, 1, 1, o);
    out[o] = v;
  }
}

// The parts of an "mft1" or "mft2" tag, checked against the tag's size.
struct LutTag {
  bool wide = false;  // 16-bit tables
  uint32_t gridPoints = 0, inEntries = 0, outEntries = 0;
  const BYTE* input = nullptr;
  const BYTE* grid = nullptr;
  const BYTE* output = nullptr;
  uint32_t Value(const BYTE* table, std::size_t i) const { return wide ? Be16(table + 2 * i) : uint32_t(table[i]) << 8; }
};

// False when the tag is neither type; -7 through `bad` when it is one but does not fit.
bool ReadLutTag(const std::vector<BYTE>& tag, LutTag* out, bool* bad) {
  *bad = false;
  if (tag.size() < 4) return false;
  const uint32_t type = Be32(tag.data());
  if (type != Sig("mft1") && type != Sig("mft2")) return false;
  *bad = true;
  LutTag t;
  t.wide = type == Sig("mft2");
  if (tag.size() < (t.wide ? 52u : 48u)) return false;
  if (tag[8] != 3 || tag[9] != 3 || tag[10] < 2) return false;
  t.gridPoints = tag[10];
  t.inEntries = t.wide ? Be16(tag.data() + 48) : 256;
  t.outEntries = t.wide ? Be16(tag.data() + 50) : 256;
  if (t.inEntries < 2 || t.outEntries < 2) return false;
  const uint64_t unit = t.wide ? 2 : 1;
  const uint64_t in = uint64_t{t.inEntries} * 3 * unit;
  const uint64_t grid = uint64_t{t.gridPoints} * t.gridPoints * t.gridPoints * 3 * unit;
  const uint64_t outBytes = uint64_t{t.outEntries} * 3 * unit;
  const uint64_t start = t.wide ? 52 : 48;
  if (start + in + grid + outBytes > tag.size()) return false;
  t.input = tag.data() + start;
  t.grid = t.input + in;
  t.output = t.grid + grid;
  *out = t;
  *bad = false;
  return true;
}

// Lab (D50) to XYZ by the CIE formulas.
void LabToXyz(double L, double a, double b, double xyz[3]) {
  const double g = L >= 8 ? (L + 16) / 116 : 7.787 * (L / 903.29) + 16.0 / 116;
  const double Y = L >= 8 ? g * g * g : L / 903.29;
  auto f = [](double p) { return p > 0.206893 ? p * p * p : (p - 16.0 / 116) / 7.787; };
  xyz[0] = kD50[0] * f(g + a / 500);
  xyz[1] = Y;
  xyz[2] = kD50[2] * f(g - b / 200);
}

int BuildGrid(const LutTag& t, bool lab, const double white[3], const Mat3& adapt, ColourLut* lut) {
  for (int ch = 0; ch < 3; ++ch) {
    const BYTE* table = t.input + static_cast<std::size_t>(ch) * t.inEntries * (t.wide ? 2 : 1);
    Resample(t.inEntries, [&](std::size_t i) { return t.Value(table, i); }, lut->curves[ch], 256);
  }
  std::vector<WORD> outTables;
  try {
    outTables.resize(3 * 4096);
    lut->grid.assign(kLutGridValues, 0);
  } catch (const std::bad_alloc&) {
    return -8;
  }
  for (int ch = 0; ch < 3; ++ch) {
    const BYTE* table = t.output + static_cast<std::size_t>(ch) * t.outEntries * (t.wide ? 2 : 1);
    Resample(t.outEntries, [&](std::size_t i) { return t.Value(table, i); }, outTables.data() + ch * 4096, 4096);
  }
  const uint32_t n = t.gridPoints;
  auto at = [&](uint32_t i, uint32_t j, uint32_t k, int o) -> double {
    return t.Value(t.grid, ((std::size_t{i} * n + j) * n + k) * 3 + o);
  };
  std::size_t index = 0;
  for (int i = 0; i < kLutGridPoints; ++i) {
    for (int j = 0; j < kLutGridPoints; ++j) {
      for (int k = 0; k < kLutGridPoints; ++k, index += 3) {
        const double p[3] = {i / 16.0 * (n - 1), j / 16.0 * (n - 1), k / 16.0 * (n - 1)};
        uint32_t cell[3];
        double f[3];
        for (int d = 0; d < 3; ++d) {
          cell[d] = std::min(static_cast<uint32_t>(p[d]), n - 1);
          f[d] = p[d] - cell[d];
        }
        auto corner = [&](int a, int b, int c, int o) {
          return at(std::min(cell[0] + a, n - 1), std::min(cell[1] + b, n - 1), std::min(cell[2] + c, n - 1), o);
        };
        double v[3];
        Tetrahedral(f[0], f[1], f[2], 1.0, corner, v);
        double s[3];
        for (int o = 0; o < 3; ++o) {
          const int code = std::clamp(static_cast<int>(std::lround(v[o])), 0, 65535) / 16;
          s[o] = outTables[o * 4096 + code];
        }
        double xyz[3];
        if (lab) {
          LabToXyz(s[0] / 652.8, s[1] / 256 - 128, s[2] / 256 - 128, xyz);
        } else {
          for (int o = 0; o < 3; ++o) xyz[o] = s[o] / 32768;
        }
        xyz[0] *= white[0] / kD50[0];
        xyz[1] *= white[1];
        xyz[2] *= white[2] / kD50[2];
        for (int o = 0; o < 3; ++o) {
          const double linear = adapt[o][0] * xyz[0] + adapt[o][1] * xyz[1] + adapt[o][2] * xyz[2];
          lut->grid[index + o] = static_cast<WORD>(std::clamp(linear * 65535.0, 0.0, 65535.0));
        }
      }
    }
  }
  lut->mode = kLutGrid;
  return 0;
}

enum Tag { kA2B0, kRTrc, kGTrc, kBTrc, kRXyz, kGXyz, kBXyz, kWtpt, kTagKinds };

int Load(ProfileSource& src, ColourLut* lut) {
  BYTE head[kHeaderSize];
  if (!src.Read(0, head, sizeof head)) return -3;
  const Header h = ReadHeader(head);
  if (h.signature == qv::outside::IccSignature::kOther) return -5;
  if (h.colourSpace != Sig("RGB ")) return -6;
  const bool lab = h.connection == Sig("Lab ");
  if (!lab && h.connection != Sig("XYZ ")) return -7;
  const bool scanner = h.deviceClass == Sig("scnr");
  if (!(scanner || (h.deviceClass == Sig("mntr") && !lab))) return -6;

  const uint64_t tableBytes = uint64_t{h.tagCount} * 12;
  if (kHeaderSize + tableBytes > src.Size()) return -3;
  static const uint32_t kSigs[kTagKinds] = {Sig("A2B0"), Sig("rTRC"), Sig("gTRC"), Sig("bTRC"),
                                            Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ"), Sig("wtpt")};
  std::vector<BYTE> tags[kTagKinds];
  bool read[kTagKinds] = {};
  try {
    std::vector<BYTE> table(static_cast<std::size_t>(tableBytes));
    if (!src.Read(kHeaderSize, table.data(), table.size())) return -3;
    // The last entry of a kind counts; each tag is read once, so a table naming one tag over and
    // over costs no more than the table itself.
    uint64_t offsets[kTagKinds] = {}, sizes[kTagKinds] = {};
    for (std::size_t e = 0; e < table.size(); e += 12) {
      const uint32_t sig = Be32(&table[e]);
      const auto* kind = std::find(std::begin(kSigs), std::end(kSigs), sig);
      if (kind == std::end(kSigs)) continue;
      const uint64_t offset = Be32(&table[e + 4]), size = Be32(&table[e + 8]);
      if (offset + size > src.Size()) return -3;
      const auto k = kind - std::begin(kSigs);
      offsets[k] = offset;
      sizes[k] = size;
      read[k] = true;
    }
    for (int k = 0; k < kTagKinds; ++k) {
      if (!read[k]) continue;
      tags[k].resize(static_cast<std::size_t>(sizes[k]));
      if (!src.Read(offsets[k], tags[k].data(), tags[k].size())) return -3;
    }
  } catch (const std::bad_alloc&) {
    return -8;
  }

  double xyz[kTagKinds][3] = {};
  for (int k = kRXyz; k <= kWtpt; ++k) {
    if (!read[k]) continue;
    if (tags[k].size() < 20) return -7;
    for (int c = 0; c < 3; ++c) xyz[k][c] = Be32(tags[k].data() + 8 + 4 * c) / 65536.0;
  }
  LutTag a2b0;
  bool badLut = false;
  const bool haveLut = read[kA2B0] && ReadLutTag(tags[kA2B0], &a2b0, &badLut);
  if (badLut) return -7;
  const double* white = xyz[kWtpt];

  if (haveLut && read[kWtpt] && scanner) {
    const auto adapt = AdaptationMatrix(white);
    if (!adapt) return -7;
    return BuildGrid(a2b0, lab, white, *adapt, lut);
  }
  for (int k = kRTrc; k <= kWtpt; ++k)
    if (!read[k]) return -7;
  for (int c = 0; c < 3; ++c)
    if (!ReadCurve(tags[kRTrc + c], lut->curves[c])) return -7;
  Mat3 n{};
  for (int row = 0; row < 3; ++row) {
    const double sum = xyz[kRXyz][row] + xyz[kGXyz][row] + xyz[kBXyz][row];
    if (!(sum > 0)) return -7;
    for (int col = 0; col < 3; ++col) n[row][col] = xyz[kRXyz + col][row] * white[row] / sum;
  }
  const auto adapt = AdaptationMatrix(white);
  if (!adapt) return -7;
  const Mat3 m = Multiply(*adapt, n);
  for (int i = 0; i < 9; ++i) lut->matrix[i] = ToFixed(m[i / 3][i % 3]);
  lut->mode = kLutMatrix;
  return 0;
}

int LoadInto(ProfileSource& src, ColourLut* lut) {
  FreeColourLut(lut);
  lut->whiteCornerFlag = 0;
  const int result = Load(src, lut);
  if (result != 0) FreeColourLut(lut);
  return result;
}

// sRGB encoding of 12-bit linear values.
const std::array<BYTE, 4096>& SrgbCodes() {
  static const std::array<BYTE, 4096> codes = [] {
    std::array<BYTE, 4096> c{};
    for (int v = 0; v < 4096; ++v) {
      const double x = v / 4095.0;
      const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      c[v] = static_cast<BYTE>(std::lround(std::clamp(e, 0.0, 1.0) * 255));
    }
    return c;
  }();
  return codes;
}

}  // namespace

int CheckIccProfileHeader(const char* fileName) {
  auto src = OpenProfile(fileName);
  if (!src) return -2;
  BYTE head[kHeaderSize];
  if (!src->Read(0, head, sizeof head)) return -3;
  return CheckHeader(ReadHeader(head));
}

int LoadIccProfileLut(const char* fileName, ColourLut* lut, uint64_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!lut) return -8;
  auto src = OpenProfile(fileName);
  if (!src) {
    FreeColourLut(lut);
    return -2;
  }
  const int result = LoadInto(*src, lut);
  if (bytesRead) *bytesRead = src->BytesRead();
  return result;
}

int LoadIccProfileLutFromBytes(const BYTE* bytes, std::size_t size, ColourLut* lut) {
  if (!lut) return -8;
  MemorySource src(bytes, bytes ? size : 0);
  return LoadInto(src, lut);
}

int BuildPresetLut(ColourLut* lut, int whitePoint, int tone) {
  if (!lut) return -1;
  FreeColourLut(lut);
  lut->whiteCornerFlag = 0;
  static const double kPrimaries[3][3][3] = {
      {{0.4333, 0.3961, 0.1349}, {0.2178, 0.7125, 0.0697}, {0.0147, 0.0911, 0.7236}},
      {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}},
      {{0.3918, 0.3208, 0.2368}, {0.2074, 0.7177, 0.0749}, {0.0249, 0.1534, 1.2275}}};
  const int which = whitePoint == 5000 ? 0 : whitePoint == 6500 ? 1 : whitePoint == 9300 ? 2 : -1;
  if (which < 0 || tone < 10 || tone > 26 || (tone - 10) % 4 != 0) return -1;
  for (int i = 0; i < 256; ++i) {
    const WORD v = static_cast<WORD>(std::lround(65535.0 * std::pow(i / 255.0, tone / 10.0)));
    lut->curves[0][i] = lut->curves[1][i] = lut->curves[2][i] = v;
  }
  const Mat3 m = Multiply(FromArray(kXyzToSrgb), FromArray(kPrimaries[which]));
  for (int i = 0; i < 9; ++i) lut->matrix[i] = ToFixed(m[i / 3][i % 3]);
  if (whitePoint != 6500) {
    // Near white the matrix would tint paper white; the top cell ends in white instead.
    for (int corner = 0; corner < 7; ++corner) {
      const int64_t in[3] = {corner & 1 ? 0xFFFF : 0xEFFF, corner & 2 ? 0xFFFF : 0xEFFF, corner & 4 ? 0xFFFF : 0xEFFF};
      for (int o = 0; o < 3; ++o) {
        const int64_t sum = (lut->matrix[o * 3] >> 2) * in[0] + (lut->matrix[o * 3 + 1] >> 2) * in[1] +
                            (lut->matrix[o * 3 + 2] >> 2) * in[2];
        lut->whiteCorners[corner * 3 + o] = static_cast<LONG>(sum >> 14);
      }
    }
    for (int o = 0; o < 3; ++o) lut->whiteCorners[21 + o] = 0xFFFF;
    lut->whiteCornerFlag = 1;
  }
  lut->mode = kLutMatrix;
  return 0;
}

void ApplyColourLut(const ColourLut* lut, const BYTE* source, BYTE* destination, DWORD count) {
  if (!source || !destination) return;
  if (!lut || (lut->mode != kLutMatrix && lut->mode != kLutGrid) ||
      (lut->mode == kLutGrid && lut->grid.size() != kLutGridValues)) {
    std::memmove(destination, source, std::size_t{count} * 3);
    return;
  }
  const auto& codes = SrgbCodes();
  const LONG m[9] = {lut->matrix[0] >> 2, lut->matrix[1] >> 2, lut->matrix[2] >> 2,
                     lut->matrix[3] >> 2, lut->matrix[4] >> 2, lut->matrix[5] >> 2,
                     lut->matrix[6] >> 2, lut->matrix[7] >> 2, lut->matrix[8] >> 2};
  for (DWORD p = 0; p < count; ++p, source += 3, destination += 3) {
    const int64_t r = lut->curves[0][source[2]], g = lut->curves[1][source[1]], b = lut->curves[2][source[0]];
    int64_t out[3];
    if (lut->mode == kLutGrid) {
      const std::size_t cell[3] = {std::size_t(r >> 12), std::size_t(g >> 12), std::size_t(b >> 12)};
      const WORD* grid = lut->grid.data();
      auto corner = [&](int a, int bb, int c, int o) -> int64_t {
        const std::size_t i = std::min<std::size_t>(cell[0] + a, 16), j = std::min<std::size_t>(cell[1] + bb, 16),
                          k = std::min<std::size_t>(cell[2] + c, 16);
        return grid[((i * 17 + j) * 17 + k) * 3 + o];
      };
      Tetrahedral<int64_t>(r & 4095, g & 4095, b & 4095, 4096, corner, out);
      for (int64_t& v : out) v >>= 16;
    } else if (lut->whiteCornerFlag && r > 0xEFFF && g > 0xEFFF && b > 0xEFFF) {
      auto corner = [&](int a, int bb, int c, int o) -> int64_t { return lut->whiteCorners[(a | bb << 1 | c << 2) * 3 + o]; };
      Tetrahedral<int64_t>(r & 4095, g & 4095, b & 4095, 4096, corner, out);
      for (int64_t& v : out) v >>= 16;
    } else {
      // 64-bit sums: wide-gamut coefficients above 131071 overflow 32 bits.
      for (int o = 0; o < 3; ++o) out[o] = (m[o * 3] * r + m[o * 3 + 1] * g + m[o * 3 + 2] * b) >> 18;
    }
    destination[0] = codes[std::clamp<int64_t>(out[2], 0, 4095)];
    destination[1] = codes[std::clamp<int64_t>(out[1], 0, 4095)];
    destination[2] = codes[std::clamp<int64_t>(out[0], 0, 4095)];
  }
}

void FreeColourLut(ColourLut* lut) {
  if (!lut) return;
  std::vector<WORD>().swap(lut->grid);
  lut->mode = kLutNone;
}

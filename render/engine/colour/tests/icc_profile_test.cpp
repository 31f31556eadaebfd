/*
 * Builds small ICC profiles byte by byte, damages some of them, and checks which code the reader
 * answers and which table it leaves behind. The tag helpers make tag bodies, Profile lays them out
 * as a file image, and the fixture stores that image on the test machine's drive so the reader
 * opens it by path. Results are compared with values worked out by hand, with a second profile
 * describing the same colours in another model, or with LittleCMS. Colours are written here as
 * red, green, blue, and the Apply helpers turn them into the blue, green, red order of the
 * converter.
 */
#include "render/engine/colour/icc_profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// ICC numbers are big-endian, so the highest byte goes first: 0x0233 becomes 00 00 02 33. It
// overwrites in place and grows the buffer only when the field would not fit, which lets tests
// patch a finished profile without moving what follows.
void Put32(Bytes& b, std::size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (24 - 8 * i));
}
void Add16(Bytes& b, uint32_t v) {
  b.push_back(BYTE(v >> 8));
  b.push_back(BYTE(v));
}
void Add32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (24 - 8 * i)));
}
void AddSig(Bytes& b, const char* s) { b.insert(b.end(), s, s + 4); }

// ICC's signed 16.16 number: 0.9642 x 65536 rounds to 63190, or 0xF6D6.
uint32_t Fixed(double v) { return static_cast<uint32_t>(std::lround(v * 65536)); }

Bytes XyzTag(double x, double y, double z) {
  Bytes t;
  AddSig(t, "XYZ ");
  Add32(t, 0);
  for (double v : {x, y, z}) Add32(t, Fixed(v));
  return t;
}

// The count decides what the values mean: none is the identity, one is an exponent in 8.8 fixed
// point (0x0233 is 563 / 256), more are a sampled table. The count sits at byte 8 of the tag and
// the values start at byte 12, offsets the damage cases rely on.
Bytes CurveTag(std::vector<uint16_t> values) {
  Bytes t;
  AddSig(t, "curv");
  Add32(t, 0);
  Add32(t, static_cast<uint32_t>(values.size()));
  for (uint16_t v : values) Add16(t, v);
  return t;
}

// sRGB's primaries adapted to D50 (summing to the D50 white).
constexpr double kPrimaries[3][3] = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
// Serves both as the white point tag and as the reference white of the Lab conversion, which must
// be the same white for greys to come out with a and b near 0.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

// A profile of the given header and tags (signature, body), laid out in order after the table.
struct Profile {
  // Each field is exactly four characters, because Build copies four bytes from it; the trailing
  // spaces in "RGB " and "XYZ " are part of the signature.
  std::string deviceClass = "mntr", space = "RGB ", connection = "XYZ ", signature = "acsp";
  std::vector<std::pair<std::string, Bytes>> tags;

  // Writes the tag table first, with offsets worked out ahead, then the bodies in the same order;
  // the two loops must agree or entries point at the wrong bodies. With the seven matrix tags the
  // first body starts at 132 + 84 = 216. Bodies are not padded, so a 14-byte curve at 296 puts the
  // next one at 310, off a four-byte boundary.
  Bytes Build() const {
    Bytes b(128, 0);
    std::memcpy(&b[12], deviceClass.data(), 4);
    std::memcpy(&b[16], space.data(), 4);
    std::memcpy(&b[20], connection.data(), 4);
    std::memcpy(&b[36], signature.data(), 4);
    Add32(b, static_cast<uint32_t>(tags.size()));
    // 128 bytes of header, 4 of tag count and 12 for each table entry.
    std::size_t offset = 132 + 12 * tags.size();
    for (const auto& [sig, body] : tags) {
      AddSig(b, sig.c_str());
      Add32(b, static_cast<uint32_t>(offset));
      Add32(b, static_cast<uint32_t>(body.size()));
      offset += body.size();
    }
    for (const auto& tag : tags) b.insert(b.end(), tag.second.begin(), tag.second.end());
    // The total size goes into the header last, when the length is known.
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
  }
  // Gives the first tag of that name for editing before Build, or null. The pointer goes stale
  // once tags are added or removed.
  Bytes* Tag(const std::string& sig) {
    for (auto& t : tags)
      if (t.first == sig) return &t.second;
    return nullptr;
  }
};

// A display profile of the matrix model: sRGB's primaries, a gamma 2.2 curve on every channel.
Profile MatrixProfile() {
  Profile p;
  p.tags = {{"rXYZ", XyzTag(kPrimaries[0][0], kPrimaries[0][1], kPrimaries[0][2])},
            {"gXYZ", XyzTag(kPrimaries[1][0], kPrimaries[1][1], kPrimaries[1][2])},
            {"bXYZ", XyzTag(kPrimaries[2][0], kPrimaries[2][1], kPrimaries[2][2])},
            {"wtpt", XyzTag(kD50[0], kD50[1], kD50[2])},
            {"rTRC", CurveTag({0x0233})},
            {"gTRC", CurveTag({0x0233})},
            {"bTRC", CurveTag({0x0233})}};
  return p;
}

// The same exponent as the curve value 0x0233, so grid and matrix profiles describe the same
// colours.
double Gamma(double v) { return std::pow(v, 563 / 256.0); }

// The colorimetry of MatrixProfile as a scanner's A2B0: the gamma in the input tables, the grid
// holding XYZ (or Lab) of the linear inputs, identity output tables.
Bytes LutTag(bool wide, bool lab, int gridPoints = 9) {
  // Lays the tag out as signature, reserved word, four bytes of sizes, 3 x 3 matrix, then for mft2
  // two entry counts, and finally input tables, grid and output tables. The damage cases address
  // these bytes by number: input channels at 8, output channels at 9, grid points at 10, and the
  // low byte of the output entry count at 51.
  Bytes t;
  AddSig(t, wide ? "mft2" : "mft1");
  Add32(t, 0);
  t.insert(t.end(), {3, 3, BYTE(gridPoints), 0});
  // Entries 0, 4 and 8 are the diagonal, so this is the identity in 16.16.
  for (int i = 0; i < 9; ++i) Add32(t, i % 4 == 0 ? 0x10000 : 0);
  // An mft1 table has 256 entries by definition and stores no count; mft2 states its own. Two
  // output entries, 0 and 65535, are enough for a straight line.
  const int inEntries = wide ? 1024 : 256, outEntries = wide ? 2 : 256;
  if (wide) {
    Add16(t, inEntries);
    Add16(t, outEntries);
  }
  // Takes a value from 0 to 1 and stores it in the tag's width; the clamp keeps a value slightly
  // outside the range from wrapping to the other end.
  auto add = [&](double unit) {
    if (wide) {
      Add16(t, static_cast<uint32_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 65535)));
    } else {
      t.push_back(BYTE(std::lround(std::clamp(unit, 0.0, 1.0) * 255)));
    }
  };
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < inEntries; ++i) add(Gamma(i / double(inEntries - 1)));
  // Red varies slowest and blue fastest, the order the format prescribes for the first and last
  // channel.
  for (int r = 0; r < gridPoints; ++r) {
    for (int g = 0; g < gridPoints; ++g) {
      for (int b = 0; b < gridPoints; ++b) {
        const double rgb[3] = {r / double(gridPoints - 1), g / double(gridPoints - 1), b / double(gridPoints - 1)};
        double xyz[3];
        // Grid inputs have already passed the gamma tables, so they are linear and XYZ is a plain
        // weighted sum of the primaries.
        for (int o = 0; o < 3; ++o) xyz[o] = kPrimaries[0][o] * rgb[0] + kPrimaries[1][o] * rgb[1] + kPrimaries[2][o] * rgb[2];
        if (!lab) {
          // u1.15 in 16 bits: 1.0 is 32768 of 65535.
          for (double v : xyz) add(v * 32768 / 65535);
          continue;
        }
        // The CIE Lab function: a cube root, with a straight line near black where the root is too
        // steep. The two pieces meet at 0.008856, where both give about 0.2069.
        auto f = [](double q) { return q > 0.008856 ? std::cbrt(q) : 7.787 * q + 16.0 / 116; };
        const double fx = f(xyz[0] / kD50[0]), fy = f(xyz[1]), fz = f(xyz[2] / kD50[2]);
        const double L = 116 * fy - 16, a = 500 * (fx - fy), bb = 200 * (fy - fz);
        // The older 16-bit Lab encoding used by mft2: L 100 is 65280 (0xFF00), and a or b of 0 is
        // 32768 (0x8000).
        add(L * 652.8 / 65535);
        add((a + 128) * 256 / 65535);
        add((bb + 128) * 256 / 65535);
      }
    }
  }
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < outEntries; ++i) add(i / double(outEntries - 1));
  return t;
}

// Keeps the matrix tags beside A2B0. A load in grid mode therefore shows that A2B0 wins, and a
// refused A2B0 shows that the reader does not fall back to the matrix.
Profile GridProfile(bool wide, bool lab) {
  Profile p = MatrixProfile();
  p.deviceClass = "scnr";
  p.connection = lab ? "Lab " : "XYZ ";
  // Lab is not linear in the inputs: a finer grid keeps its interpolation close.
  p.tags.push_back({"A2B0", LutTag(wide, lab, lab ? 33 : 9)});
  return p;
}

// The converter takes and gives blue first, so the triple is reversed on the way in and again on
// the way out.
std::array<BYTE, 3> Apply(const ColourLut& lut, BYTE r, BYTE g, BYTE b) {
  const BYTE in[3] = {b, g, r};
  BYTE out[3];
  ApplyColourLut(&lut, in, out, 1);
  return {out[2], out[1], out[0]};
}

class IccProfileTest : public qv::test::MachineTest {
 protected:
  // Stores the bytes as C:\profiles\<name> and answers that path.
  std::string Store(const std::string& name, const Bytes& bytes) {
    const auto dir = machine().DriveC() / "profiles";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the reader opens it. An earlier file of the same name is replaced, which lets the
    // loops reuse one name.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return "C:\\profiles\\" + name;
  }
  // A system profile copied into the machine.
  std::string System(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    EXPECT_TRUE(in) << hostPath << " is missing: scripts/install-deps installs the colour profile packages";
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Store(std::filesystem::path(hostPath).filename().string(), b);
  }
};

// Both entry points see the same file, since they differ on purpose for a display profile over
// Lab: the header check gives 1 and the load -6.
TEST_F(IccProfileTest, HeaderCheckAndLoadAnswerByClassSpaceAndSignature) {
  struct Case {
    const char* what;
    const char *cls, *space, *connection, *signature;
    int header, load;
  } cases[] = {
      {"display over XYZ", "mntr", "RGB ", "XYZ ", "acsp", 1, 0},
      {"engine variant", "mntr", "RGB ", "XYZ ", "ticc", 2, 0},
      {"display over Lab: the header passes, the reader refuses", "mntr", "RGB ", "Lab ", "acsp", 1, -6},
      {"scanner without A2B0 uses the matrix", "scnr", "RGB ", "Lab ", "acsp", 1, 0},
      {"engine variant by its other name, as the settings page takes it", "mntr", "RGB ", "XYZ ", "nicc", 2, 0},
      {"no signature", "mntr", "RGB ", "XYZ ", "nicd", -5, -5},
      {"grey space", "mntr", "GRAY", "XYZ ", "acsp", -6, -6},
      {"printer class", "prtr", "RGB ", "XYZ ", "acsp", -6, -6},
      {"CMYK connection", "mntr", "RGB ", "CMYK", "acsp", -7, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p = MatrixProfile();
    p.deviceClass = c.cls;
    p.space = c.space;
    p.connection = c.connection;
    p.signature = c.signature;
    const std::string path = Store("p.icc", p.Build());
    EXPECT_EQ(CheckIccProfileHeader(path.c_str()), c.header);
    ColourLut lut;
    EXPECT_EQ(LoadIccProfileLut(path.c_str(), &lut), c.load);
    // These profiles carry no A2B0, so a successful load is in matrix mode, scanner class
    // included.
    EXPECT_EQ(lut.mode, c.load == 0 ? kLutMatrix : kLutNone);
  }
}

TEST_F(IccProfileTest, FilesThatCannotBeReadGiveTheirCodes) {
  std::filesystem::create_directories(machine().DriveC() / "folder.icc");
  // One byte short of the 132 that the header and the tag count take.
  const std::string shortFile = Store("short.icc", Bytes(131, 0));
  ColourLut lut;
  for (const char* path : {"C:\\profiles\\missing.icc", "C:\\folder.icc", ""}) {
    EXPECT_EQ(CheckIccProfileHeader(path), -2) << path;
    EXPECT_EQ(LoadIccProfileLut(path, &lut), -2) << path;
  }
  EXPECT_EQ(CheckIccProfileHeader(nullptr), -2);
  EXPECT_EQ(CheckIccProfileHeader(shortFile.c_str()), -3);
  EXPECT_EQ(LoadIccProfileLut(shortFile.c_str(), &lut), -3);
  EXPECT_EQ(lut.mode, kLutNone);
}

// Separates the two codes: an entry or table reaching past the file is -3, while a tag inside the
// file whose content does not fit or is not understood is -7. Several values are picked to wrap in
// 32 bits: 0xFFFFFFFF entries give 132 + 12 x count = 120, and a curve count of 0x80000001 doubles
// to 2 bytes, just what the tag holds.
TEST_F(IccProfileTest, BrokenTablesAndTagsAreRefused) {
  struct Case {
    const char* what;
    // Either patches the built bytes, where 132 + 4 and 132 + 8 are the offset and size of the
    // first entry, or edits a tag and builds again so that the table still matches the bodies.
    void (*spoil)(Profile&, Bytes&);
    int want;
  } cases[] = {
      {"tag table past the end", [](Profile&, Bytes& b) { Put32(b, 128, 0x10000000); }, -3},
      {"tag count overflowing 32 bits", [](Profile&, Bytes& b) { Put32(b, 128, 0xFFFFFFFF); }, -3},
      {"tag past the end", [](Profile&, Bytes& b) { Put32(b, 132 + 4, static_cast<uint32_t>(b.size())); }, -3},
      {"huge tag size", [](Profile&, Bytes& b) { Put32(b, 132 + 8, 0xFFFFFFF0); }, -3},
      {"zero-sized colorant", [](Profile&, Bytes& b) { Put32(b, 132 + 8, 0); }, -7},
      {"missing curve", [](Profile& p, Bytes& b) { p.tags.pop_back(); b = p.Build(); }, -7},
      {"parametric curve", [](Profile& p, Bytes& b) { std::memcpy(p.Tag("gTRC")->data(), "para", 4); b = p.Build(); }, -7},
      {"curve count past its tag", [](Profile& p, Bytes& b) { Put32(*p.Tag("rTRC"), 8, 1000); b = p.Build(); }, -7},
      {"curve count overflowing", [](Profile& p, Bytes& b) { Put32(*p.Tag("rTRC"), 8, 0x80000001); b = p.Build(); }, -7},
      {"zero white", [](Profile& p, Bytes& b) { *p.Tag("wtpt") = XyzTag(0, 0, 0); b = p.Build(); }, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p = MatrixProfile();
    Bytes b = p.Build();
    c.spoil(p, b);
    ColourLut lut;
    EXPECT_EQ(LoadIccProfileLut(Store("bad.icc", b).c_str(), &lut), c.want);
    EXPECT_EQ(lut.mode, kLutNone);
  }
}

TEST_F(IccProfileTest, BrokenColourTablesAreRefused) {
  struct Case {
    const char* what;
    std::size_t at;  // byte of the A2B0 tag
    int value;       // a byte, or -1 to cut the tag short by 10 bytes
  } cases[] = {
      {"two input channels", 8, 2}, {"four output channels", 9, 4}, {"one grid point", 10, 1},
      {"grid larger than the tag", 10, 255}, {"no output entries", 51, 0}, {"cut short", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 16-bit XYZ, because byte 51 is an entry count only in mft2.
    Profile p = GridProfile(true, false);
    Bytes& tag = *p.Tag("A2B0");
    if (c.value < 0) {
      // The profile is built afterwards, so its table states the shortened size; the tag lies
      // within the file but its tables overrun it, hence -7 and not -3.
      tag.resize(tag.size() - 10);
    } else {
      tag[c.at] = BYTE(c.value);
    }
    ColourLut lut;
    EXPECT_EQ(LoadIccProfileLut(Store("bad.icc", p.Build()).c_str(), &lut), -7);
    EXPECT_EQ(lut.mode, kLutNone);
    EXPECT_TRUE(lut.grid.empty());
  }
}

TEST_F(IccProfileTest, ProfilesCutAnywhereFailWithoutATable) {
  for (const Profile& p : {MatrixProfile(), GridProfile(false, true)}) {
    const Bytes whole = p.Build();
    // Each length below 400 is tried, which covers the whole 338-byte matrix profile and, in the
    // grid profile, the table, the matrix tags and the head of A2B0. Steps of 97 then keep the run
    // over the large grid short.
    for (std::size_t size = 0; size < whole.size(); size += size < 400 ? 1 : 97) {
      ColourLut lut;
      const int got = LoadIccProfileLutFromBytes(whole.data(), size, &lut);
      // Only the sign is checked, as the code depends on where the cut falls.
      ASSERT_LT(got, 0) << "cut at " << size;
      ASSERT_EQ(lut.mode, kLutNone);
    }
  }
}

// A user's file can name one tag many times over the whole file: each tag is read once, so the
// load stays linear in the file's size, and the last entry of a kind is the one that counts. The
// bytes the load takes from the file show it: only the longer table over the plain profile's.
TEST_F(IccProfileTest, RepeatedTagEntriesAreReadOnce) {
  constexpr std::size_t kRepeats = 100000, kPad = 2 << 20;
  Profile p = MatrixProfile();
  ColourLut plain;
  const Bytes plainBytes = p.Build();
  uint64_t plainRead = 0;
  ASSERT_EQ(LoadIccProfileLut(Store("plain.icc", plainBytes).c_str(), &plain, &plainRead), 0);
  // Guards the comparison below: a counter stuck at zero would make it meaningless.
  ASSERT_GT(plainRead, plainBytes.size() / 2);
  // Placed in front, so the real rTRC entry comes last and is the one that must count.
  p.tags.insert(p.tags.begin(), kRepeats, {"rTRC", Bytes{}});
  p.tags.push_back({"pad ", Bytes(kPad, 0)});
  Bytes b = p.Build();
  // Points each repeated entry at the whole file, about 3.3 MB. Reading it once per entry would
  // come to some 330 GB.
  for (std::size_t i = 0; i < kRepeats; ++i) {
    Put32(b, 132 + 12 * i + 4, 0);
    Put32(b, 132 + 12 * i + 8, static_cast<uint32_t>(b.size()));
  }
  const std::string path = Store("repeated.icc", b);
  ColourLut lut;
  uint64_t read = 0;
  ASSERT_EQ(LoadIccProfileLut(path.c_str(), &lut, &read), 0);
  // The longer table costs 12 x 100001 = 1200012 bytes more; neither the padding's body nor the
  // repeated ranges may add to that.
  EXPECT_EQ(read, plainRead + 12 * (kRepeats + 1)) << "the repeated entries and the padding's entry";
  EXPECT_EQ(std::memcmp(lut.curves, plain.curves, sizeof lut.curves), 0);
  EXPECT_EQ(std::memcmp(lut.matrix, plain.matrix, sizeof lut.matrix), 0);
}

TEST_F(IccProfileTest, CurvesFollowTheirCount) {
  Profile p = MatrixProfile();
  std::vector<uint16_t> full(256);
  // A falling table, from 65535 to 14535, with each value different: a reversed, shifted or
  // smoothed copy would show.
  for (int i = 0; i < 256; ++i) full[i] = static_cast<uint16_t>(65535 - i * 200);
  *p.Tag("gTRC") = CurveTag({});
  *p.Tag("bTRC") = CurveTag(full);
  ColourLut lut;
  ASSERT_EQ(LoadIccProfileLut(Store("c.icc", p.Build()).c_str(), &lut), 0);
  EXPECT_EQ(lut.curves[0][128], 14393);  // exponent 0x0233 / 256 = 2.19921875
  EXPECT_EQ(lut.curves[0][0], 0);
  EXPECT_EQ(lut.curves[0][255], 65535);
  for (int i = 0; i < 256; ++i) {
    // The empty curve is the identity, widened from 8 to 16 bits: 255 x 257 = 65535.
    ASSERT_EQ(lut.curves[1][i], i * 257);
    ASSERT_EQ(lut.curves[2][i], full[i]);
  }
  // Three values: ends exact, linear between, truncated.
  *p.Tag("rTRC") = CurveTag({0, 1000, 60000});
  ASSERT_EQ(LoadIccProfileLut(Store("c.icc", p.Build()).c_str(), &lut), 0);
  EXPECT_EQ(lut.curves[0][0], 0);
  EXPECT_EQ(lut.curves[0][255], 60000);
  // Input 64 falls at 0.50196 of the first segment: 501.96, stored as 501.
  EXPECT_EQ(lut.curves[0][64], static_cast<int>(64 * 2.0 / 255 * 1000));
  // Input 200 falls at 1.5686, in the second segment: 1000 + 0.5686 x 59000 gives 34549.
  EXPECT_EQ(lut.curves[0][200], static_cast<int>(1000 + (200 * 2.0 / 255 - 1) * 59000));
}

TEST_F(IccProfileTest, GridProfilesAgreeWithTheMatrixOfTheSameColours) {
  ColourLut matrix;
  ASSERT_EQ(LoadIccProfileLut(Store("m.icc", MatrixProfile().Build()).c_str(), &matrix), 0);
  struct Case {
    bool wide, lab;
    int tolerance;
  } cases[] = {// 8-bit input tables lose the darkest steps of the gamma (greys from 48 on).
               {false, false, 6}, {true, false, 2}, {false, true, 8}, {true, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.wide ? "mft2" : "mft1") << (c.lab ? " Lab" : " XYZ"));
    ColourLut grid;
    ASSERT_EQ(LoadIccProfileLut(Store("g.icc", GridProfile(c.wide, c.lab).Build()).c_str(), &grid), 0);
    ASSERT_EQ(grid.mode, kLutGrid);
    // Saturated colours leave the sRGB gamut, where the grid clamps at its points and the matrix
    // after interpolating; the colours inside it agree.
    int worst = 0;
    // Nine levels from 119 to 255 for each channel, 729 colours in all.
    for (int r = 119; r < 256; r += 17)
      for (int g = 119; g < 256; g += 17)
        for (int b = 119; b < 256; b += 17) {
          const auto want = Apply(matrix, BYTE(r), BYTE(g), BYTE(b));
          const auto got = Apply(grid, BYTE(r), BYTE(g), BYTE(b));
          for (int o = 0; o < 3; ++o) worst = std::max(worst, std::abs(want[o] - got[o]));
        }
    EXPECT_LE(worst, c.tolerance);
    // Greys are checked separately because they stay inside the gamut down to black, so the
    // darkest steps can be compared too.
    for (int v = c.wide ? 0 : 48; v < 256; ++v) {
      const auto want = Apply(matrix, BYTE(v), BYTE(v), BYTE(v));
      const auto got = Apply(grid, BYTE(v), BYTE(v), BYTE(v));
      for (int o = 0; o < 3; ++o) ASSERT_NEAR(want[o], got[o], c.tolerance) << "grey " << v;
    }
    // Red, green and blue stay apart: the axes are not swapped.
    const auto red = Apply(grid, 255, 0, 0), green = Apply(grid, 0, 255, 0), blue = Apply(grid, 0, 0, 255);
    // Greys cannot reveal swapped channels, since equal inputs look the same in any order; pure
    // colours can. The limits are loose because these colours lie at the gamut's edge.
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 40);
    EXPECT_GT(green[1], 240);
    EXPECT_LT(green[0], 100);
    EXPECT_GT(blue[2], 240);
    EXPECT_LT(blue[1], 40);
    FreeColourLut(&grid);
    EXPECT_EQ(grid.mode, kLutNone);
    EXPECT_TRUE(grid.grid.empty());
  }
}

TEST(ColourLutTest, PresetsMapGreysAndKeepWhite) {
  ColourLut lut;
  ASSERT_EQ(BuildPresetLut(&lut, 6500, 10), 0);
  EXPECT_EQ(lut.mode, kLutMatrix);
  // The sRGB encoding lightens mid-tones: 128 is 2056 of 4095 linear, code 188.
  EXPECT_EQ(Apply(lut, 128, 128, 128), (std::array<BYTE, 3>{188, 188, 188}));
  EXPECT_EQ(Apply(lut, 0, 0, 0), (std::array<BYTE, 3>{0, 0, 0}));
  for (int white : {5000, 6500, 9300}) {
    for (int tone : {10, 14, 18, 22, 26}) {
      // The same object is built again for each pair, so a build has to replace the earlier table
      // completely.
      ASSERT_EQ(BuildPresetLut(&lut, white, tone), 0);
      EXPECT_EQ(Apply(lut, 255, 255, 255), (std::array<BYTE, 3>{255, 255, 255})) << white << "/" << tone;
    }
  }
  // The cooler white gives a bluer grey.
  ASSERT_EQ(BuildPresetLut(&lut, 9300, 10), 0);
  const auto cool = Apply(lut, 200, 200, 200);
  EXPECT_GT(cool[2], cool[0]);
  const struct {
    int white, tone;
  } refused[] = {{6500, 12}, {6501, 10}, {0, 0}, {9300, 30}, {-1, 10}};
  for (const auto& r : refused) {
    // A valid table is built first, so that kLutNone afterwards proves the refusal cleared it and
    // is not just the initial value.
    ASSERT_EQ(BuildPresetLut(&lut, 6500, 10), 0);
    EXPECT_EQ(BuildPresetLut(&lut, r.white, r.tone), -1);
    EXPECT_EQ(lut.mode, kLutNone);
    EXPECT_EQ(Apply(lut, 10, 20, 30), (std::array<BYTE, 3>{10, 20, 30}));
  }
}

TEST(ColourLutTest, WithoutATableColoursAreCopied) {
  const BYTE in[6] = {1, 2, 3, 250, 251, 252};
  BYTE out[6] = {};
  // The count is in triples, so 2 covers all six bytes.
  ApplyColourLut(nullptr, in, out, 2);
  EXPECT_EQ(0, std::memcmp(in, out, 6));
}

TEST(ColourLutTest, WideCoefficientsDoNotWrap) {
  ColourLut lut;
  ASSERT_EQ(BuildPresetLut(&lut, 6500, 10), 0);
  // Replaces only the matrix and keeps the preset's curves. Pure red picks the first column:
  // 200000 (about 3.05 in 16.16) clips to 255, -10000 clips to 0, and 0 stays 0.
  const LONG wide[9] = {200000, -70000, -5000, -10000, 90000, -5000, 0, -9000, 80000};
  std::copy(std::begin(wide), std::end(wide), lut.matrix);
  // 200000 / 4 x 65535 passes 2^31: summed in 32 bits, pure red came out black.
  EXPECT_EQ(Apply(lut, 255, 0, 0), (std::array<BYTE, 3>{255, 0, 0}));
}

// ---- the system's profiles, against LittleCMS -------------------------------------------------

struct Reference {
  cmsHTRANSFORM transform = nullptr;
  // Opens the host's file with the relative colorimetric intent, which maps white to white. The
  // profiles can be closed once the transform exists. If either cannot be opened the transform
  // stays null, so callers check it before Apply.
  explicit Reference(const std::string& hostPath) {
    cmsHPROFILE in = cmsOpenProfileFromFile(hostPath.c_str(), "r");
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    if (in && out) transform = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
  }
  ~Reference() {
    if (transform) cmsDeleteTransform(transform);
  }
  std::array<BYTE, 3> Apply(BYTE r, BYTE g, BYTE b) const {
    const BYTE in[3] = {b, g, r};
    BYTE out[3];
    cmsDoTransform(transform, in, out, 1);
    return {out[2], out[1], out[0]};
  }
};

// The largest difference from LittleCMS over a 17 x 17 x 17 grid of inputs, printed for the record.
void ReportGridDifference(const std::string& name, const ColourLut& lut, const Reference& ref) {
  int worst = 0;
  // Spreads 17 steps over the byte range in whole numbers: 0, 15, 31 and so on up to 255.
  auto at = [](int i) { return static_cast<BYTE>(i * 255 / 16); };
  for (int r = 0; r <= 16; ++r)
    for (int g = 0; g <= 16; ++g)
      for (int b = 0; b <= 16; ++b) {
        const auto mine = Apply(lut, at(r), at(g), at(b));
        const auto theirs = ref.Apply(at(r), at(g), at(b));
        for (int o = 0; o < 3; ++o) worst = std::max(worst, std::abs(mine[o] - theirs[o]));
      }
  // Printed without a check; the limits against LittleCMS are set on greys in the caller.
  std::printf("%s: largest difference from LittleCMS over 17^3 inputs: %d\n", name.c_str(), worst);
}

TEST_F(IccProfileTest, SystemProfilesKeepGreysAsLittleCmsDoes) {
  const struct {
    const char* path;
    int header;
  } profiles[] = {{"/usr/share/color/icc/sRGB.icc", 1},
                  {"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", 1},
                  {"/usr/share/color/icc/ghostscript/rommrgb.icc", 1},
                  {"/usr/share/color/icc/ghostscript/scrgb.icc", 1}};
  for (const auto& p : profiles) {
    SCOPED_TRACE(p.path);
    const std::string path = System(p.path);
    EXPECT_EQ(CheckIccProfileHeader(path.c_str()), p.header);
    ColourLut lut;
    ASSERT_EQ(LoadIccProfileLut(path.c_str(), &lut), 0);
    Reference ref(p.path);
    ASSERT_NE(ref.transform, nullptr);
    // This profile's curve is linear, and the sRGB encoding is steep near black: input 1 already
    // comes out near code 13. Small rounding differences weigh more there, so two codes are
    // allowed.
    const bool linearGreys = std::string(p.path).find("scrgb") != std::string::npos;
    for (int v = 0; v < 256; ++v) {
      const auto mine = Apply(lut, BYTE(v), BYTE(v), BYTE(v));
      const auto theirs = ref.Apply(BYTE(v), BYTE(v), BYTE(v));
      for (int o = 0; o < 3; ++o) {
        ASSERT_NEAR(mine[o], theirs[o], linearGreys ? 2 : 1) << "grey " << v << " output " << o;
      }
    }
    ReportGridDifference(p.path, lut, ref);
  }
}

TEST_F(IccProfileTest, SystemProfilesGiveTheirKnownValues) {
  ColourLut lut;
  const std::string adobe = System("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
  ASSERT_EQ(LoadIccProfileLut(adobe.c_str(), &lut), 0);
  EXPECT_EQ(lut.curves[0][128], 14393);
  for (int g = 0; g < 256; ++g) {
    // Worked out directly: the profile's exponent, then the sRGB encoding. The matrix plays no
    // part, because white maps to white and a grey keeps equal channels.
    const double linear = std::pow(g / 255.0, 2.19921875);
    const double e = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    ASSERT_NEAR(Apply(lut, BYTE(g), BYTE(g), BYTE(g))[1], e * 255, 1.5) << g;
  }
  ASSERT_EQ(LoadIccProfileLut(System("/usr/share/color/icc/ghostscript/rommrgb.icc").c_str(), &lut), 0);
  // Red of this wide space lies outside sRGB, so green and blue clip to 0.
  EXPECT_EQ(Apply(lut, 255, 0, 0), (std::array<BYTE, 3>{255, 0, 0}));
  ASSERT_EQ(LoadIccProfileLut(System("/usr/share/color/icc/ghostscript/scrgb.icc").c_str(), &lut), 0);
  // The same 188 as the preset of tone 10, which shows the curve is linear.
  EXPECT_EQ(Apply(lut, 128, 128, 128)[1], 188);

  // Profiles of other spaces, and the v4 profile whose curves are parametric.
  const struct {
    const char* path;
    int header, load;
  } refused[] = {{"/usr/share/color/icc/Gray.icc", -6, -6},
                 {"/usr/share/color/icc/ITULab.icc", -6, -6},
                 {"/usr/share/color/icc/LCMSLABI.ICM", -6, -6},
                 {"/usr/share/color/icc/ghostscript/default_cmyk.icc", -6, -6},
                 {"/usr/share/color/icc/colord/sRGB.icc", 1, -7}};
  // The object still holds the last accepted table when the first of these loads, so the refusal
  // has to clear it.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    const std::string path = System(r.path);
    EXPECT_EQ(CheckIccProfileHeader(path.c_str()), r.header);
    EXPECT_EQ(LoadIccProfileLut(path.c_str(), &lut), r.load);
    EXPECT_EQ(lut.mode, kLutNone);
  }
}

}  // namespace

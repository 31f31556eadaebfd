#include "framework/description/support/locale_text_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/support/device_codes.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class LocaleTextHelpersTest : public qv::test::MachineTest {};

WORD Checksum(const std::string& bytes) {
  return FormNameChecksum(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// The same checksum computed bit by bit: each byte's bits, last bit first, shifted through the
// register and reduced by the polynomial.
WORD BitwiseChecksum(const std::vector<BYTE>& bytes) {
  unsigned reg = 0;
  for (BYTE byte : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool top = reg & 0x8000;
      reg = ((reg << 1) | ((byte >> bit) & 1)) & 0xFFFF;
      if (top) reg ^= 0x1021;
    }
  }
  return static_cast<WORD>(reg);
}

TEST(FormNameChecksumTest, MatchesKnownValuesAndTheBitwiseCrc) {
  EXPECT_EQ(Checksum("abc"), 0xB788);
  EXPECT_EQ(Checksum(""), 0);
  const std::u16string a4 = u"A4";
  EXPECT_EQ(FormNameChecksum(reinterpret_cast<const BYTE*>(a4.data()), a4.size() * 2), 0x51FA);
  EXPECT_EQ(FormNameChecksum(nullptr, 4), 0);

  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<BYTE> bytes(random() % 40);
    for (BYTE& byte : bytes) byte = static_cast<BYTE>(random());
    ASSERT_EQ(FormNameChecksum(bytes.data(), bytes.size()), BitwiseChecksum(bytes)) << round;
  }
}

TEST(AcceleratorCodeTest, DigitsAndLettersExceptDAndH) {
  const struct {
    WCHAR character;
    WORD code;
  } cases[] = {{u'1', 0x31}, {u'0', 0x30}, {u'9', 0x39}, {u'k', 0x4B}, {u'K', 0x4B},  {u'x', 0x58},
               {u'X', 0x58}, {u'z', 0x5A}, {u'Z', 0x5A}, {u'a', 0x41}, {u'd', 0},     {u'D', 0},
               {u'h', 0},    {u'H', 0},    {u'-', 0},    {u' ', 0},    {u'\u00E4', 0}};
  for (const auto& c : cases) EXPECT_EQ(GetAcceleratorCode(c.character), c.code) << char(c.character);
  EXPECT_TRUE(ContainsAcceleratorCode("Paper &Size", 0x53));
  EXPECT_FALSE(ContainsAcceleratorCode("Hide", 0x48));
}

TEST(TextHelpersTest, BlankAndPaperFromTray) {
  EXPECT_TRUE(IsBlankText(u""));
  EXPECT_TRUE(IsBlankText(u" \u3000 "));
  EXPECT_FALSE(IsBlankText(u" \t"));
  EXPECT_FALSE(IsBlankText(u" x"));
  EXPECT_TRUE(LacksPaperFromTray("Tray1"));
  EXPECT_FALSE(LacksPaperFromTray("Tray1PaperFromTray"));
}

TEST(TextHelpersTest, SelectTextVariantTakesMatchingKeyThenEmptyKeyThenLead) {
  const struct {
    const char* key;
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {"B", u"x\rA\raa\rB\rbb", u"bb"},
      {"A", u"x\rA\raa\rB\rbb", u"aa"},
      {"C", u"x\r\rdd\rE\ree", u"dd"},
      {"C", u"x\rA\raa\rB\rbb", u"x"},
      {"C", u"x\r\r\rE\ree", u"x"},  // an empty variant of the empty key does not count
      {"C", u"x", u"x"},
      {"A", u"x\rA\raa\r\rzz\rA\rsecond", u"aa"},
      {"A", u"x\r", u"x"},    // separator as last character
      {"A", u"x\rA", u"x"},   // key without a variant
      {"A", u"x\rA\r", u""},  // key with an empty variant at the end
      {"", u"x\rA\raa\r\rzz", u"zz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectTextVariant(c.key, c.text), c.expected) << c.key;
  }
}

TEST_F(LocaleTextHelpersTest, TruncateToByteLengthCountsCodePageBytes) {
  std::u16string text = u"ab\u00E9cd";
  EXPECT_TRUE(TruncateToByteLength(text, CP_UTF8, 4));
  EXPECT_EQ(text, u"ab\u00E9");
  EXPECT_FALSE(TruncateToByteLength(text, CP_UTF8, 4));
  EXPECT_EQ(text, u"ab\u00E9");

  std::u16string ansi = u"ab\u00E9cd";
  EXPECT_TRUE(TruncateToByteLength(ansi, 1252, 4));
  EXPECT_EQ(ansi, u"ab\u00E9c");

  std::u16string pair = u"a\U0001F600";  // one character in two units, four bytes in UTF-8
  EXPECT_TRUE(TruncateToByteLength(pair, CP_UTF8, 3));
  EXPECT_EQ(pair, u"a");

  std::u16string all = u"abc";
  EXPECT_TRUE(TruncateToByteLength(all, CP_UTF8, 0));
  EXPECT_EQ(all, u"");

  // A pair at the limit stays whole where it makes one byte; a long text is cut without a
  // conversion per dropped character (that took minutes at this length).
  std::u16string atLimit = u"aaa\U0001F600bc";
  EXPECT_TRUE(TruncateToByteLength(atLimit, 1252, 4));
  EXPECT_EQ(atLimit, u"aaa\U0001F600");
  std::u16string longName(200000, u'\u65E5');
  EXPECT_TRUE(TruncateToByteLength(longName, 932, 260));
  EXPECT_EQ(longName, std::u16string(130, u'\u65E5'));
}

TEST_F(LocaleTextHelpersTest, CountriesByLocale) {
  const struct {
    const char* country;
    bool letter;
    bool russiaGreeceBulgaria;
  } cases[] = {{"1", true, false},  {"2", true, false},   {"3", false, false},   {"49", false, false},
               {"50", true, false}, {"55", false, false}, {"593", false, false}, {"599", true, false},
               {"7", false, true},  {"30", false, true},  {"359", false, true}};
  for (const auto& c : cases) {
    machine().SetKnob("locale.LOCALE_ICOUNTRY", c.country);
    EXPECT_EQ(IsLetterPaperCountry(), c.letter) << c.country;
    EXPECT_EQ(IsCountryRussiaGreeceBulgaria(), c.russiaGreeceBulgaria) << c.country;
  }
  machine().SetKnob("locale.LOCALE_IMEASURE", "0");
  EXPECT_FALSE(IsInchMeasurement());
  machine().SetKnob("locale.LOCALE_IMEASURE", "1");
  EXPECT_TRUE(IsInchMeasurement());
}

// The folder comes from the machine's variables (no user token), so by default it is the machine's
// temporary folder, and a user's own TMP plays no part.
TEST_F(LocaleTextHelpersTest, TempFolderTakesTheFirstSystemVariableThatExpands) {
  std::u16string folder;
  machine().SetKnob("env.TMP", "C:\\UsersOwn");
  ASSERT_TRUE(GetUserTempFolder(folder));
  EXPECT_EQ(folder, u"C:\\Windows\\TEMP\\");

  machine().SetKnob("sysenv.TMP", "C:\\tmpdir");
  ASSERT_TRUE(GetUserTempFolder(folder));
  EXPECT_EQ(folder, u"C:\\tmpdir\\");

  machine().SetKnob("sysenv.TMP", "");
  machine().SetKnob("sysenv.TEMP", "");
  ASSERT_TRUE(GetUserTempFolder(folder));
  EXPECT_EQ(folder, u"C:\\Windows\\");

  machine().SetKnob("sysenv.WINDIR", "");
  folder = u"unchanged";
  EXPECT_FALSE(GetUserTempFolder(folder));
  EXPECT_EQ(folder, u"unchanged");
}

void SetWinlogonUser(const std::u16string* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (name) {
    RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name->c_str()),
                   static_cast<DWORD>((name->size() + 1) * 2));
  }
  RegCloseKey(key);
}

TEST_F(LocaleTextHelpersTest, UserNameFallsBackToWinlogonThenUnknown) {
  const std::u16string winlogon = u"Alice";
  const std::u16string tooLong(200, u'x');  // 402 bytes: refused
  const struct {
    const char* user;
    const std::u16string* winlogonName;
    std::u16string expected;
  } cases[] = {
      {"Bob", &winlogon, u"Bob"},           {"system", &winlogon, u"Alice"},    {"SyStEm", nullptr, u"UnknownUser"},
      {"SYSTEM", &tooLong, u"UnknownUser"}, {"   ", &winlogon, u"UnknownUser"},
  };
  for (const auto& c : cases) {
    machine().SetKnob("user", c.user);
    HKEY hklm = HKEY_LOCAL_MACHINE;
    SHDeleteKeyW(hklm, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
    SetWinlogonUser(c.winlogonName);
    std::u16string name;
    EXPECT_TRUE(GetUserNameOrUnknown(name));
    EXPECT_EQ(name, c.expected) << c.user;
  }
}

TEST_F(LocaleTextHelpersTest, ComputerNameOrUnknownHost) {
  machine().SetKnob("computer", "PRINTHOST");
  std::u16string name;
  EXPECT_TRUE(GetComputerNameOrUnknown(name));
  EXPECT_EQ(name, u"PRINTHOST");
}

// A description whose string library holds the size formats: metric, inch, decimal.
class SizeTextTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    CResourceAccess::Unload();
    std::vector<std::u16string> block3133(16), block3134(16);
    block3133[14] = u"%1 (%2 x %3 mm)";  // 50126
    block3133[15] = u"%1 (%2 x %3 in)";  // 50127
    block3134[0] = u"%1.%2";             // 50128
    qv::test::ResBuilder res;
    res.Add(std::uint16_t{6}, std::uint16_t{3133}, qv::test::ResBuilder::StringBlock(block3133));
    res.Add(std::uint16_t{6}, std::uint16_t{3134}, qv::test::ResBuilder::StringBlock(block3134));
    const auto host = qv::HostPathFromWindows(u"C:\\drv\\sizes.dll");
    ASSERT_TRUE(host);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
    description_.SetFolder(u"C:\\drv\\");
  }
  void TearDown() override {
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }
  CDeviceDescription_PlugIn_bin description_{
      qv::test::PackText("*ModelID: 0x7B3\n*DefaultStringDLL: Main\n*Feature: RESDLL\n{\n  *Option: Main\n  {\n"
                         "    *Name: \"sizes.dll\"\n  }\n}\n")};
};

TEST_F(SizeTextTest, ShowsMillimetresOrInchesWithTheLocaleSeparator) {
  const struct {
    const char* measure;
    long width;
    long length;
    std::u16string expected;
  } rows[] = {
      {"0", 210000, 297000, u"A4 (210 x 297 mm)"},
      {"0", 210999, 297500, u"A4 (210 x 297 mm)"},  // whole millimetres, truncated
      {"1", 215900, 279400, u"A4 (8,5 x 11 in)"},
      {"1", 210000, 297000, u"A4 (8,2 x 11,6 in)"},  // 8.27 and 11.69 inches, cut to tenths
      {"1", 101600, 152400, u"A4 (4 x 6 in)"},
  };
  for (const auto& row : rows) {
    machine().SetKnob("locale.LOCALE_IMEASURE", row.measure);
    EXPECT_EQ(FormatSizeText(&description_, u"A4", row.width, row.length, u","), row.expected) << row.width;
  }
}

TEST_F(SizeTextTest, MissingStringsGiveEmptyText) {
  CDeviceDescription_PlugIn_bin bare{qv::test::PackText("*Feature: Other\n{\n  *Option: A\n}\n")};
  bare.SetFolder(u"C:\\drv\\");
  EXPECT_EQ(FormatSizeText(&bare, u"A4", 210000, 297000, u"."), u"");
  EXPECT_EQ(FormatSizeText(nullptr, u"A4", 210000, 297000, u"."), u"");
}

TEST_F(SizeTextTest, ModelIdOfTheDescription) {
  EXPECT_EQ(GetDescriptionModelId(&description_), 0x7B0u);
  CDeviceDescription_PlugIn_bin decimal{qv::test::PackText("*ModelID: 2100\n")};
  EXPECT_EQ(GetDescriptionModelId(&decimal), 2096u);
  CDeviceDescription_PlugIn_bin none{qv::test::PackText("*Feature: Other\n")};
  EXPECT_EQ(GetDescriptionModelId(&none), 0u);
  EXPECT_EQ(GetDescriptionModelId(nullptr), 0u);
}

}  // namespace
}  // namespace Qvpf

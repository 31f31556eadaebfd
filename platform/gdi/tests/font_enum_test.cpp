/*
 * Enumerates fonts through a callback and compares what it was shown with a small installed set.
 * The fixture installs three families and opens a display context; Enum starts an enumeration, and
 * Collect turns each font into one line of text in a Seen record passed through LPARAM. An
 * enumeration without a family name gives one face per family, one with a name gives that family's
 * faces. Printer contexts take their extra fonts from a lister function set for the whole process,
 * which its test has to remove again.
 */
#include "platform/gdi/font_enum.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::gdi::InstalledFace;
using qv::gdi::InstalledFamily;

class FontEnumTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The two flags of a face decide its line in Collect: the first gives "tt" instead of
    // "device", the second adds "ps". Only Minion has two faces, so it tells family lists from
    // face lists.
    qv::gdi::SetInstalledFonts({
        {u"Courier", {InstalledFace{u"Regular", u"Courier", false, false}}},
        {u"Minion",
         {InstalledFace{u"Regular", u"Minion Regular", true, true},
          InstalledFace{u"Bold", u"Minion Bold", true, true}}},
        {u"Arial", {InstalledFace{u"Regular", u"Arial", true, false}}},
    });
    dc_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Closed while the machine is still up, the reverse of the order in SetUp.
    DeleteDC(dc_);
    MachineTest::TearDown();
  }
  struct Seen {
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> pitches;  // lfPitchAndFamily, tmPitchAndFamily
    // Far above the number of fonts here, so an enumeration runs to its end unless a test lowers
    // it.
    int stopAfter = 1000;
  };
  // Runs once per font. The callback type names the base structures, but the enumeration passes
  // the larger ones that begin with them, hence the casts to reach the full name and the flags.
  static int Collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lParam) {
    auto* seen = reinterpret_cast<Seen*>(lParam);
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    const auto* ntm = reinterpret_cast<const NEWTEXTMETRICEXW*>(tm);
    // Gives, for example, "Minion/Minion Regular tt ps": face name, full name, font type and the
    // PostScript OpenType flag.
    std::string line = qv::Utf16ToUtf8(lf->lfFaceName) + "/" + qv::Utf16ToUtf8(elf->elfFullName) +
                       (type == TRUETYPE_FONTTYPE ? " tt"
                        : type == DEVICE_FONTTYPE ? " device"
                                                  : " ?") +
                       (ntm->ntmTm.ntmFlags & NTM_PS_OPENTYPE ? " ps" : "");
    seen->lines.push_back(line);
    seen->pitches.emplace_back(lf->lfPitchAndFamily, tm->tmPitchAndFamily);
    // With stopAfter at 2 the first font answers 1 (1 < 2) and the second 0, which ends the
    // enumeration.
    return static_cast<int>(seen->lines.size()) < seen->stopAfter ? 1 : 0;
  }
  int Enum(const char16_t* face, Seen& seen, BYTE charset = DEFAULT_CHARSET) {
    LOGFONTW lf{};
    lf.lfCharSet = charset;
    // Copies at most LF_FACESIZE - 1 units, so the zeroed structure always keeps a terminator.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return EnumFontFamiliesExW(dc_, &lf, &Collect, reinterpret_cast<LPARAM>(&seen), 0);
  }
  HDC dc_ = nullptr;
};

TEST_F(FontEnumTest, FamiliesThenFacesOfOneFamilyFromTheKnob) {
  Seen families;
  EXPECT_EQ(Enum(u"", families), 1);
  EXPECT_EQ(families.lines,
            (std::vector<std::string>{"Courier/Courier device", "Minion/Minion Regular tt ps", "Arial/Arial tt"}));
  Seen faces;
  // The installed name is "Minion": family names match in any letter case.
  EXPECT_EQ(Enum(u"minion", faces), 1);
  EXPECT_EQ(faces.lines, (std::vector<std::string>{"Minion/Minion Regular tt ps", "Minion/Minion Bold tt ps"}));
  Seen none;
  // Finding nothing is not a failure. The answer stays 1 because no callback asked to stop, and
  // the same record stays empty for an unknown family and an unmatched charset.
  EXPECT_EQ(Enum(u"Nothing", none), 1);
  EXPECT_EQ(Enum(u"", none, 128), 1);
  EXPECT_TRUE(none.lines.empty());
}

TEST_F(FontEnumTest, PitchAndTechnologyBitsAgreeWithTheFontType) {
  Seen seen;
  ASSERT_EQ(Enum(u"", seen), 1);
  // Variable pitch everywhere (TMPF_FIXED_PITCH set); the device face is TMPF_DEVICE, TrueType faces
  // TMPF_VECTOR | TMPF_TRUETYPE.
  EXPECT_EQ(seen.pitches, (std::vector<std::pair<int, int>>{{2, 0x09}, {2, 0x07}, {2, 0x07}}));
}

TEST_F(FontEnumTest, ACallbackAnsweringZeroStopsAndBadArgumentsFail) {
  Seen seen;
  seen.stopAfter = 2;
  // The enumeration answers with the callback's last value, here the 0 that stopped it.
  EXPECT_EQ(Enum(u"", seen), 0);
  EXPECT_EQ(seen.lines.size(), 2u);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesExW(dc_, &lf, nullptr, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(EnumFontFamiliesExW(dc_, nullptr, &Collect, 0, 0), 0);
  HDC gone = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  DeleteDC(gone);
  // The font request and the callback are both valid, so the deleted context alone causes the
  // failure.
  EXPECT_EQ(EnumFontFamiliesExW(gone, &lf, &Collect, reinterpret_cast<LPARAM>(&seen), 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The printers the information-context tests know: a PostScript one with two fonts of its own and
// a Unidrv one with none.
std::optional<qv::gdi::PrinterFonts> TestPrinterFonts(LPCWSTR name) {
  if (std::u16string_view(name) == u"PS") return qv::gdi::PrinterFonts{true, {u"Helvetica", u"Times-Roman"}};
  if (std::u16string_view(name) == u"Uni") return qv::gdi::PrinterFonts{false, {}};
  // No value means an unknown printer, which CreateICW reports as ERROR_INVALID_PRINTER_NAME.
  return std::nullopt;
}

TEST_F(FontEnumTest, FamilyEnumerationGivesFamiliesOrFacesWithFullNames) {
  Seen families;
  EXPECT_EQ(EnumFontFamiliesW(dc_, nullptr, &Collect, reinterpret_cast<LPARAM>(&families)), 1);
  EXPECT_EQ(families.lines,
            (std::vector<std::string>{"Courier/Courier device", "Minion/Minion Regular tt ps", "Arial/Arial tt"}));
  Seen faces;
  EXPECT_EQ(EnumFontFamiliesW(dc_, u"MINION", &Collect, reinterpret_cast<LPARAM>(&faces)), 1);
  EXPECT_EQ(faces.lines, (std::vector<std::string>{"Minion/Minion Regular tt ps", "Minion/Minion Bold tt ps"}));
  Seen empty;
  // An empty name acts like a null one: three families, one face each.
  EXPECT_EQ(EnumFontFamiliesW(dc_, u"", &Collect, reinterpret_cast<LPARAM>(&empty)), 1);
  EXPECT_EQ(empty.lines.size(), 3u);
  EXPECT_EQ(EnumFontFamiliesW(dc_, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FontEnumTest, PrinterInformationContextAddsThePrintersFonts) {
  qv::gdi::SetPrinterFontLister(&TestPrinterFonts);
  HDC ps = CreateICW(nullptr, u"PS", nullptr, nullptr);
  ASSERT_NE(ps, nullptr);
  Seen seen;
  EXPECT_EQ(EnumFontFamiliesW(ps, nullptr, &Collect, reinterpret_cast<LPARAM>(&seen)), 1);
  // The PostScript OpenType face becomes a device font there; the printer's fonts come last.
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"Courier/Courier device", "Minion/Minion Regular device ps",
                                                  "Arial/Arial tt", "Helvetica/Helvetica device",
                                                  "Times-Roman/Times-Roman device"}));
  // The call answers the previous mode, so setting the same mode twice shows that the first call
  // took effect.
  EXPECT_EQ(SetGraphicsMode(ps, GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_EQ(SetGraphicsMode(ps, GM_ADVANCED), GM_ADVANCED);
  EXPECT_EQ(SetGraphicsMode(ps, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(DeleteDC(ps));
  EXPECT_EQ(SetGraphicsMode(ps, GM_ADVANCED), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HDC uni = CreateICW(u"WINSPOOL", u"Uni", nullptr, nullptr);
  ASSERT_NE(uni, nullptr);
  // This printer is not a PostScript one and has no fonts, so the list equals the display's and
  // Minion stays a TrueType font.
  Seen plain;
  EnumFontFamiliesW(uni, nullptr, &Collect, reinterpret_cast<LPARAM>(&plain));
  EXPECT_EQ(plain.lines,
            (std::vector<std::string>{"Courier/Courier device", "Minion/Minion Regular tt ps", "Arial/Arial tt"}));
  DeleteDC(uni);

  // An unknown name and no name at all are told apart by their error codes.
  EXPECT_EQ(CreateICW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(CreateICW(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The lister outlives the test unless it is removed here.
  qv::gdi::SetPrinterFontLister(nullptr);
}

}  // namespace

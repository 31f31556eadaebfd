/*
 * Exercises the private part that a printer driver keeps in a DEVMODE's driver extra: its packed
 * version, its header and state bytes, finding it, converting it between versions, and loading
 * stored defaults. The helpers build byte buffers by hand, so a test can make the header claim one
 * thing while the buffer holds another, and then compares whole buffers afterwards. Conversion
 * tests start from the same default output and state how many bytes must move and from where. Log
 * settings, the core-driver flag and the module check outlive a single handler, so tests that
 * touch them reset them. The last tests add an installed printer and look for defaults in its
 * printer data and driver files.
 */
#include "framework/settings/devmode/devmode_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/win_path.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::GetDriverVersionDword;
using Qvpf::GetPrivateDevmodeBlock;
using Qvpf::IsUserLocalePaperLetter;
using Qvpf::PackDriverVersion;
using Qvpf::ReadPrivatePartHeader;

namespace {

using Bytes = std::vector<BYTE>;

constexpr DWORD kVersion = 0x64130000;  // "6.4.19.1"
constexpr DWORD kFeatureBytes = 20;     // what the description would give: parts of 48 bytes
// The 28 bytes before the features are two 12-byte headers, the state bytes at 24 and 25, and
// bytes 26 and 27. With 20 feature bytes a whole part is 48 bytes.
constexpr DWORD kPartSize = kFeatureBytes + 28;

// Nothing checks the range here: the caller must leave four bytes from `offset` on. Values are
// stored little-endian whatever the machine.
void PutDword(Bytes& bytes, std::size_t offset, DWORD value) { qv::StoreLE<DWORD>(bytes.data() + offset, value); }

// A part of `length` bytes with the given header; content bytes count up from `fill`.
Bytes Part(std::size_t length, DWORD size, DWORD signature, DWORD version, bool headerCopy, BYTE fill = 0x40) {
  // `length` is what the buffer really holds and `size` is what the header claims, so a test can
  // let the two disagree. At least 12 bytes are needed, because the first three fields are written
  // unconditionally. The header copy is left out without notice when there are fewer than 24.
  Bytes part(length);
  for (std::size_t i = 0; i < length; ++i) part[i] = static_cast<BYTE>(fill + i);
  PutDword(part, 0, size);
  PutDword(part, 4, signature);
  PutDword(part, 8, version);
  if (headerCopy && length >= 24) {
    PutDword(part, 12, size);
    PutDword(part, 16, signature);
    PutDword(part, 20, version);
  }
  return part;
}

// The default part a core driver hands in as Out: this version, state bytes 0, features 0x2C.. (no 0xA5).
Bytes DefaultOut() {
  // Filling from 0x10 puts 0x2C at offset 28 and 0x3F at offset 47. These differ from the
  // 0x40-based inputs, so a copied byte can be told from a kept one. A 0xA5 byte would matter
  // because conversion takes it as a limit for some copies.
  Bytes out = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true, 0x10);
  out[24] = out[25] = 0;
  return out;
}

// Base for the handler tests, on top of the simulated machine the printer and locale calls run
// against.
class DevmodeHandlerTest : public qv::test::MachineTest {
 protected:
  // The callable stands in for the description and reports 20 feature bytes, which makes the
  // handler's part size 48. With no printer handle, as by default, a handler has no printer to
  // take a stored default from.
  CDevmodeHandler Handler(DWORD host = Qvpf::kCoreDriverKindUnidrv, HANDLE printer = nullptr) {
    return CDevmodeHandler(printer, CDevmodeHandler::kUserInterface, host, [] { return kFeatureBytes; });
  }
};

// Builds a driver folder, printer and handler for each row, writes one trace line and compares the
// whole log file with what the row allows.
TEST_F(DevmodeHandlerTest, TheDriversConfigurationFileSwitchesTheSupportLogOn) {
  // The handler names the driver's ".cfg" to the log before any log line is written, as each
  // plug-in's first DevMode request does.
  const struct {
    const char* logLine;
    bool written;
  } rows[] = {{"Log=0", false}, {"Log=0x4000000", true}};
  // Numbers the folder, printer and driver so the second pass cannot pick up the first one's
  // configuration. It is raised only in the last use, in the driver name, so all three names in a
  // pass agree.
  int printerNumber = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.logLine);
    // Log settings are process-wide. Without the reset the second pass could go on with the switch
    // read in the first.
    Qvpf::ResetLogStateForTest();
    const auto folder = Root() / ("driver" + std::to_string(printerNumber));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "qvlog.cfg") << "[Log]\r\n" << row.logLine << "\r\n";
    std::ofstream(folder / "qvlog.dxd") << "*Feature: Duplex\r\n";
    std::ofstream(folder / "qvlog.gpd") << "*GPD\r\n";
    qv::spooler::PrinterInstall install;
    install.printerName = u"Log " + qv::Utf8ToUtf16(std::to_string(printerNumber));
    install.driverName = u"Log Driver " + qv::Utf8ToUtf16(std::to_string(printerNumber++));
    install.driverFolder = folder;
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(install.printerName.c_str(), &printer, nullptr));

    // No method is called on this handler. Constructing it is what names the configuration file to
    // the log, so it has to come before the trace.
    CDevmodeHandler handler(printer, CDevmodeHandler::kUserInterface, Qvpf::kCoreDriverKindUnidrv,
                            [] { return kFeatureBytes; });
    Qvpf::LogTrace(Qvpf::kLogUiDocumentPropertySheets, "<IOemUI::DocumentPropertySheets> in");
    ClosePrinter(printer);

    const auto logFile = *qv::HostPathFromWindows(u"C:\\DEBUG_LOG\\DEBUG_LOG.txt");
    std::ifstream in(logFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Both passes look at the same path, and the row that logs nothing comes first, so it cannot
    // see the other's line. If the file does not exist, the stream yields no characters and the
    // text is empty, as expected.
    EXPECT_EQ(text.str(), row.written ? "<IOemUI::DocumentPropertySheets> in\r\n" : "");
  }
  // Leaves no configuration behind for tests that run later in this process.
  Qvpf::ResetLogStateForTest();
}

TEST_F(DevmodeHandlerTest, PacksTheDriverVersionText) {
  const struct {
    const char* text;
    DWORD version;
  } cases[] = {
      {"6.4.19.1", 0x64130000},
      {"6.4.19", 0x64000000},
      {"6.4.19.", 0x64130000},
      {"17.18.300.5", 0x122C0000},
      {"1.2.3.4.5", 0x12030004},
      {"1.2.3.70000.", 0x12031170},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PackDriverVersion(c.text), c.version) << c.text;
  // Ties the constant used throughout these tests to the driver's real version. When the driver's
  // version changes, this line fails and `kVersion` must follow.
  EXPECT_EQ(GetDriverVersionDword(), kVersion);
  // The low 16 bits do not count: 0x6413FFFF and 0x64130000 are the same version, but one step in
  // the upper half makes a different one.
  EXPECT_TRUE(CDevmodeHandler::IsSameDriverVersion(0x6413FFFF, kVersion));
  EXPECT_FALSE(CDevmodeHandler::IsSameDriverVersion(0x64140000, kVersion));
}

TEST_F(DevmodeHandlerTest, HeaderAndStateBytesFollowTheLayout) {
  auto handler = Handler();
  // The 0xEE filler shows which bytes the two writers leave alone.
  Bytes part(kPartSize, 0xEE);
  ASSERT_TRUE(handler.WriteHeader(part));
  ASSERT_TRUE(CDevmodeHandler::WriteStateBytes(part));
  // 0x30 is the part size of 48. The same twelve bytes of size, signature and version appear
  // twice, then the two state bytes are 1. Bytes 26 and 27 belong to neither writer and keep the
  // filler.
  const Bytes header = {0x30, 0x00, 0x00, 0x00, 0x46, 0x50, 0x56, 0x51, 0x00, 0x00, 0x13, 0x64, 0x30, 0x00,
                        0x00, 0x00, 0x46, 0x50, 0x56, 0x51, 0x00, 0x00, 0x13, 0x64, 0x01, 0x01, 0xEE, 0xEE};
  EXPECT_EQ(Bytes(part.begin(), part.begin() + 28), header);
  EXPECT_EQ(Bytes(part.begin() + 28, part.end()), Bytes(kFeatureBytes, 0xEE));

  // The Letter flag follows the user's locale paper size.
  const struct {
    const char* paper;
    BYTE letter;
  } locales[] = {{"1", 1}, {"9", 0}, {"10", 0}};
  for (const auto& locale : locales) {
    machine().SetKnob("locale.LOCALE_IPAPERSIZE", locale.paper);
    // Puts the filler back, so a flag left from the previous locale cannot pass for a newly
    // written one.
    part[25] = 0xEE;
    ASSERT_TRUE(CDevmodeHandler::WriteStateBytes(part));
    EXPECT_EQ(part[25], locale.letter) << locale.paper;
    EXPECT_EQ(IsUserLocalePaperLetter(), locale.letter == 1);
  }

  // The Letter flag sits at offset 25, so 26 bytes are the least that will do. With 25 the call
  // must fail before it writes even the first state byte.
  Bytes small(25, 0xEE);
  EXPECT_FALSE(CDevmodeHandler::WriteStateBytes(small));
  EXPECT_EQ(small, Bytes(25, 0xEE));
  // One byte short of the 24 that the header and its copy take. Again nothing may be written in
  // part.
  Bytes tiny(23, 0xEE);
  EXPECT_FALSE(handler.WriteHeader(tiny));
  EXPECT_EQ(tiny, Bytes(23, 0xEE));
}

// Checks that the reader tells the 24-byte header with its repeated fields from the plain 12-byte
// one.
TEST_F(DevmodeHandlerTest, ReadsBothHeaderLayouts) {
  const auto current = ReadPrivatePartHeader(Part(48, 48, kPrivatePartSignature, kVersion, true));
  ASSERT_TRUE(current);
  EXPECT_TRUE(current->hasHeaderCopy);
  EXPECT_EQ(current->repeatedSize, 48u);
  EXPECT_EQ(current->repeatedVersion, kVersion);

  // The older 12-byte layout: size, signature, version, then content.
  const Bytes old = {0x14, 0x00, 0x00, 0x00, 0x46, 0x50, 0x56, 0x51, 0x00, 0x00, 0x00, 0x5F, 1, 2, 3, 4, 5, 6, 7, 8};
  const auto older = ReadPrivatePartHeader(old);
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->hasHeaderCopy);
  EXPECT_EQ(older->size, 20u);
  EXPECT_EQ(older->signature, kPrivatePartSignature);
  EXPECT_EQ(older->version, 0x5F000000u);

  // Eleven bytes cannot hold size, signature and version, so there is no header to return at all.
  EXPECT_FALSE(ReadPrivatePartHeader(Bytes(11, 0)));
  // Bytes that happen to repeat the signature do not make a copy of a header that is too small for one.
  Bytes shortPart = Part(24, 20, kPrivatePartSignature, kVersion, true);
  PutDword(shortPart, 0, 20);
  // The buffer has all 24 bytes, but the size field says 20, which ends inside the repeated
  // fields. The claimed size decides, not the bytes that happen to be there.
  EXPECT_FALSE(ReadPrivatePartHeader(shortPart)->hasHeaderCopy);
}

// ---- Where the part sits ----

qv::coredriver::CoreDescription CoreOf(qv::coredriver::CoreKind kind) {
  // One feature with two options is enough for a core driver to build a DEVMODE. Only the kind
  // differs between callers, and it decides how the driver extra is laid out.
  qv::coredriver::CoreDescription description;
  description.kind = kind;
  qv::coredriver::CoreFeature duplex;
  duplex.name = "Duplex";
  duplex.defaultOption = "NONE";
  duplex.uiType = "PickOne";
  duplex.options.resize(2);
  duplex.options[0].name = "NONE";
  duplex.options[1].name = "VERTICAL";
  description.features.push_back(duplex);
  return description;
}

// Lets each core driver build a real DEVMODE, plants a part where that core's offset word points
// and checks that every lookup form agrees.
TEST_F(DevmodeHandlerTest, FindsThePartInBothCoreDriversDevmodes) {
  // `offsetField` counts from the end of the public part to the WORD that holds the part's offset:
  // 8 for one core driver, 114 for the other. That offset counts from the same place.
  const struct {
    qv::coredriver::CoreKind kind;
    DWORD host;
    std::size_t offsetField;
  } hosts[] = {{qv::coredriver::CoreKind::Unidrv, Qvpf::kCoreDriverKindUnidrv, 8},
               {qv::coredriver::CoreKind::PostScript, Qvpf::kCoreDriverKindPScript, 114}};
  for (const auto& host : hosts) {
    SCOPED_TRACE(host.host);
    auto core = qv::coredriver::CoreDriver::FromDescription(CoreOf(host.kind), u"Office");
    // Must come before the default DEVMODE is built, so that the core reserves 48 bytes for the
    // part.
    core->SetPluginSize(kPartSize);
    Bytes devmode = core->DefaultDevmode();
    // The public size is read from the buffer, since the core's value, not this program's
    // structure size, says where the driver extra begins.
    const WORD publicSize = qv::LoadLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize));
    const WORD offset = qv::LoadLE<WORD>(devmode.data() + publicSize + host.offsetField);
    ASSERT_GT(offset, host.offsetField);
    // Nothing there yet: the core leaves the plug-in area zeroed.
    EXPECT_TRUE(GetPrivateDevmodeBlock(std::span<BYTE>(devmode), host.host).empty());

    const Bytes part = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true);
    // Stops the test before the copy below could write past the DEVMODE.
    ASSERT_LE(publicSize + offset + part.size(), devmode.size());
    std::memcpy(devmode.data() + publicSize + offset, part.data(), part.size());
    std::span<BYTE> found = GetPrivateDevmodeBlock(std::span<BYTE>(devmode), host.host);
    EXPECT_EQ(found.data(), devmode.data() + publicSize + offset);
    EXPECT_EQ(found.size(), kPartSize);
    EXPECT_EQ(GetPrivateDevmodeBlock(reinterpret_cast<PDEVMODEW>(devmode.data()), host.host),
              reinterpret_cast<POEM_DMEXTRAHEADER>(found.data()));
    // The other host's offset field does not lead to it.
    EXPECT_TRUE(GetPrivateDevmodeBlock(std::span<BYTE>(devmode), 1 - host.host).empty());
    // 2 names neither host, so there is no offset field to read.
    EXPECT_TRUE(GetPrivateDevmodeBlock(std::span<BYTE>(devmode), 2).empty());
    // Without a host kind the process-wide core-driver flag decides.
    auto* dm = reinterpret_cast<PDEVMODEW>(devmode.data());
    // The flag belongs to the process, so the unknown case is set explicitly first, and the flag
    // is put back to unknown after use for the next pass and later tests.
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
    EXPECT_EQ(GetPrivateDevmodeBlock(dm), nullptr);
    Qvpf::SetCoreDriverKindFlag(host.host);
    EXPECT_EQ(GetPrivateDevmodeBlock(dm), reinterpret_cast<POEM_DMEXTRAHEADER>(found.data()));
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnknown);
  }
  EXPECT_EQ(GetPrivateDevmodeBlock(static_cast<PDEVMODEW>(nullptr), Qvpf::kCoreDriverKindUnidrv), nullptr);
}

// A 220-byte public part followed by `extra` driver-extra bytes.
Bytes DevmodeWithExtra(WORD extra) {
  // Everything else stays zero, so the offset word reads 0 and no part is present until a test
  // writes them.
  Bytes devmode(sizeof(DEVMODEW) + extra, 0);
  qv::StoreLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize), sizeof(DEVMODEW));
  qv::StoreLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), extra);
  return devmode;
}

void PutPart(Bytes& devmode, std::size_t offset, DWORD size, DWORD signature = kPrivatePartSignature) {
  // Writes only the size and signature, which is what the lookup cases vary. `offset` counts from
  // the end of the public part, and the caller makes sure eight bytes fit there.
  PutDword(devmode, sizeof(DEVMODEW) + offset, size);
  PutDword(devmode, sizeof(DEVMODEW) + offset + 4, signature);
}

// Walks the limits of the lookup: the smallest and largest values that still fit, and those just
// beyond.
TEST_F(DevmodeHandlerTest, FindsNoPartThatDoesNotFitTheDriverExtra) {
  struct Case {
    const char* name;
    DWORD host;
    WORD extra;
    int offsetWord;  // -1: none written
    // Where the test puts the part, counted from the end of the public part, and where a
    // successful lookup must point.
    std::size_t partAt;
    DWORD size;
    DWORD signature;
    std::size_t truncate;  // bytes cut off the buffer's end
    bool found;
  };
  // A part fits if at least 28 bytes remain after its offset and its size, itself no less than 28,
  // ends inside the extra. With an extra of 64 and offset 12, size 52 ends exactly at 64 and 53 is
  // one too many; offset 40 leaves only 24. For 0xFFFFFFFF a 32-bit sum with 12 would wrap to 11
  // and seem to fit. The 116-byte PostScript case has a word of 60 in place, yet offset 0 is used.
  const Case cases[] = {
      {"postscript below 117 reads offset 0", Qvpf::kCoreDriverKindPScript, 116, 60, 0, 28, kPrivatePartSignature, 0,
       true},
      {"postscript from 117 uses the word", Qvpf::kCoreDriverKindPScript, 117, 60, 60, 57, kPrivatePartSignature, 0,
       true},
      {"unidrv uses the word", Qvpf::kCoreDriverKindUnidrv, 64, 12, 12, 52, kPrivatePartSignature, 0, true},
      {"unidrv extra 10 is too small for a part", Qvpf::kCoreDriverKindUnidrv, 10, -1, 0, 28, kPrivatePartSignature, 0,
       false},
      {"offset word past the extra", Qvpf::kCoreDriverKindUnidrv, 64, 0xFFF0, 0, 28, kPrivatePartSignature, 0, false},
      {"offset leaves less than a header", Qvpf::kCoreDriverKindUnidrv, 64, 40, 40, 24, kPrivatePartSignature, 0,
       false},
      {"size reaches past the extra", Qvpf::kCoreDriverKindUnidrv, 64, 12, 12, 53, kPrivatePartSignature, 0, false},
      {"size below the header", Qvpf::kCoreDriverKindUnidrv, 64, 12, 12, 27, kPrivatePartSignature, 0, false},
      {"huge size", Qvpf::kCoreDriverKindUnidrv, 64, 12, 12, 0xFFFFFFFF, kPrivatePartSignature, 0, false},
      {"foreign signature", Qvpf::kCoreDriverKindUnidrv, 64, 12, 12, 52, 0x12345678, 0, false},
      {"truncated devmode", Qvpf::kCoreDriverKindUnidrv, 64, 12, 12, 52, kPrivatePartSignature, 1, false},
      {"unknown host", 2, 64, 12, 12, 52, kPrivatePartSignature, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes devmode = DevmodeWithExtra(c.extra);
    if (c.offsetWord >= 0) {
      const std::size_t field = c.host == Qvpf::kCoreDriverKindPScript ? 114 : 8;
      qv::StoreLE<WORD>(devmode.data() + sizeof(DEVMODEW) + field, static_cast<WORD>(c.offsetWord));
    }
    if (c.partAt + 8 <= c.extra) PutPart(devmode, c.partAt, c.size, c.signature);
    // Cut only after the fields are written, so the DEVMODE still claims its full length while the
    // buffer is shorter.
    devmode.resize(devmode.size() - c.truncate);
    // The buffer is exactly the DEVMODE, so any read past it shows up under the sanitizers.
    std::span<const BYTE> found = GetPrivateDevmodeBlock(std::span<const BYTE>(devmode), c.host);
    EXPECT_EQ(!found.empty(), c.found);
    if (c.found) {
      EXPECT_EQ(found.data(), devmode.data() + sizeof(DEVMODEW) + c.partAt);
      EXPECT_EQ(found.size(), c.size);
    }
  }
}

// ---- Conversion ----

// Out after a conversion that copied `count` bytes of `in` from `from` to offset 24.
Bytes Copied(const Bytes& in, std::size_t from, std::size_t count) {
  // Starting from the default output states that conversion keeps Out's header and the features
  // beyond the copied range. A count of two or more also replaces both state bytes, since they lie
  // at the start of the target.
  Bytes out = DefaultOut();
  std::memcpy(out.data() + 24, in.data() + from, count);
  return out;
}

TEST_F(DevmodeHandlerTest, ConvertsPartsOfEveryVersionAndLayout) {
  const Bytes same = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true);
  Bytes sameShortCopy = same;
  // The first size field stays 48 and the repeated one becomes 40, so the result shows which is
  // used: 40 - 24 gives 16 bytes, not 24.
  PutDword(sameShortCopy, 12, 40);
  const Bytes sameNoCopy = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, false);
  const Bytes old = Part(20, 20, kPrivatePartSignature, 0x5F000000, false);
  const Bytes newer = Part(40, 40, kPrivatePartSignature, 0x64000000, true);
  // Counting from 0x00 gives 0x18 and 0x19 at offsets 24 and 25. These differ from the zeros in
  // the default output, so the copied state bytes can be seen.
  const Bytes stateOnly = Part(kPartSize, kPartSize, kPrivatePartSignature, 0x0F000000, true, 0x00);
  const Bytes tooBig = Part(80, 80, kPrivatePartSignature, 0x64000000, true);

  Bytes stateOut = DefaultOut();
  stateOut[24] = stateOnly[24];
  stateOut[25] = stateOnly[25];

  // With the header copy, content starts at 24 and the count is the repeated size less 24. The
  // 12-byte layout starts at 12, so 20 bytes carry 8. The same-version part without a copy also
  // starts at 12 but is held to the 24 bytes Out has room for. Content of 80 - 24 = 56 bytes is
  // too much and is not copied at all, rather than cut to fit, and the call still succeeds.
  const struct {
    const char* name;
    Bytes in;
    Bytes out;
  } cases[] = {
      {"same version and size with the header copy", same, Copied(same, 24, 24)},
      {"the repeated size gives the count", sameShortCopy, Copied(sameShortCopy, 24, 16)},
      {"same version and size without the header copy", sameNoCopy, Copied(sameNoCopy, 12, 24)},
      {"older 12-byte layout", old, Copied(old, 12, 8)},
      {"another version of the current layout", newer, Copied(newer, 24, 16)},
      {"very old repeated version carries only the state bytes", stateOnly, stateOut},
      {"content larger than Out", tooBig, DefaultOut()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handler = Handler();
    Bytes out = DefaultOut();
    EXPECT_EQ(handler.ConvertPart(c.in, out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out, c.out);
  }
}

// The count is the position of the last 0xA5 less 24, so a mark at 44 lets 20 bytes into offsets
// 24 to 43. A mark right at 24 leaves nothing to copy, which still counts as success.
TEST_F(DevmodeHandlerTest, TrailerOfOutLimitsACopyWithoutTheHeaderCopy) {
  const Bytes in = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, false);
  const struct {
    std::size_t markAt;  // where Out's last 0xA5 byte lies
    std::size_t count;
  } cases[] = {{44, 20}, {47, 23}, {26, 2}, {24, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markAt);
    auto handler = Handler();
    Bytes out = DefaultOut();
    out[c.markAt] = 0xA5;
    // Taken after the mark is set, so the comparison also proves that the 0xA5 byte and what
    // follows it survive.
    Bytes expected = out;
    std::memcpy(expected.data() + 24, in.data() + 12, c.count);
    EXPECT_EQ(handler.ConvertPart(in, out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out, expected);
  }
}

TEST_F(DevmodeHandlerTest, ForeignOrUnreadableInputGivesAFreshHeaderAndKeepsFeatureBytes) {
  // Out holds an older default; the answer has this driver's header, the fresh flag, the Letter flag
  // of the user's locale (United States) and Out's feature bytes.
  Bytes olderOut = DefaultOut();
  // Both version fields are made older, so the test sees that the header and its copy are
  // rewritten, not merely left in place.
  PutDword(olderOut, 8, 0x64120000);
  PutDword(olderOut, 20, 0x64120000);
  Bytes fresh = DefaultOut();
  fresh[24] = 1;
  fresh[25] = 1;
  // The builder writes twelve bytes of header, so the part is made with 12 and then cut to 11.
  // Asking it for 11 would write past the vector.
  Bytes cutShort = Part(12, 11, kPrivatePartSignature, kVersion, false);
  cutShort.resize(11);

  const struct {
    const char* name;
    Bytes in;
  } cases[] = {
      {"foreign signature", Part(kPartSize, kPartSize, 0x58585858, kVersion, true)},
      {"size beyond the bytes there", Part(kPartSize, 200, kPrivatePartSignature, kVersion, true)},
      {"size below the header", Part(kPartSize, 8, kPrivatePartSignature, kVersion, false)},
      {"header cut short", cutShort},
      {"nothing at all", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handler = Handler();
    Bytes out = olderOut;
    EXPECT_EQ(handler.ConvertPart(c.in, out, nullptr, nullptr), S_OK);
    // Comparing the whole part also checks that feature bytes from offset 28 on still come from
    // Out, whatever the input held.
    EXPECT_EQ(out, fresh);
  }
}

// These inputs have a good signature and a size that fits, so they are not treated as foreign: no
// fresh header or flags are written, and Out stays exactly as it was.
TEST_F(DevmodeHandlerTest, SizesThatLieInsideAGoodPartCopyNothing) {
  Bytes hugeRepeat = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true);
  // Less 24 this asks for 0xFFFFFFD8 bytes, far beyond the 24 that follow Out's header.
  PutDword(hugeRepeat, 12, 0xFFFFFFF0);
  Bytes repeatBeyondSize = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true);
  // 52 - 24 = 28 bytes would run four past the end of both the input and Out.
  PutDword(repeatBeyondSize, 12, kPartSize + 4);
  const struct {
    const char* name;
    Bytes in;
  } cases[] = {
      {"repeated size wrapping the count", hugeRepeat},
      {"repeated size beyond the part", repeatBeyondSize},
      {"current layout below its header", Part(20, 20, kPrivatePartSignature, 0x64000000, false)},
      {"older layout of only its header", Part(12, 12, kPrivatePartSignature, 0x5F000000, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto handler = Handler();
    Bytes out = DefaultOut();
    EXPECT_EQ(handler.ConvertPart(c.in, out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out, DefaultOut());
  }
}

TEST_F(DevmodeHandlerTest, ConvertRefusesOutputsThatCannotHoldThePart) {
  auto handler = Handler();
  const Bytes in = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true);
  Bytes small = DefaultOut();
  // One byte under the handler's 48 is refused outright, and the buffer must come back untouched.
  small.resize(kPartSize - 1);
  const Bytes before = small;
  EXPECT_EQ(handler.ConvertPart(in, small, nullptr, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(small, before);
  EXPECT_EQ(handler.ConvertDevmode(nullptr), E_FAIL);
  // A zeroed request names no output part, so it fails just as a null request does.
  OEMDMPARAM param{};
  EXPECT_EQ(handler.ConvertDevmode(&param), E_FAIL);

  // Out's own size field lies: the handler's size bounds the copy.
  Bytes out = DefaultOut();
  // The buffer really has room for the 40 content bytes of the 64-byte input, and its size field
  // claims even more. The handler's own part size still allows only 24, so nothing is copied.
  out.resize(64, 0x77);
  PutDword(out, 0, 0xFFFF);
  const Bytes big = Part(64, 64, kPrivatePartSignature, 0x64000000, true);
  const Bytes unchanged = out;
  EXPECT_EQ(handler.ConvertPart(big, out, nullptr, nullptr), S_OK);
  EXPECT_EQ(out, unchanged);
}

Bytes PublicDevmode(WORD size = sizeof(DEVMODEW)) {
  // The buffer has the full structure size whatever `size` claims. A test can therefore store
  // fields beyond a short public part without leaving the buffer.
  Bytes devmode(sizeof(DEVMODEW), 0);
  qv::StoreLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize), size);
  return devmode;
}

TEST_F(DevmodeHandlerTest, NegativePrintQualityTakesTheYResolution) {
  // The quality is replaced only if it is negative, the Y resolution is not zero and that field
  // lies inside the public part. `dmYResolution` starts at offset 96, so a public size of 96 ends
  // just before it, while `dmPrintQuality` at 90 is still inside.
  const struct {
    SHORT quality;
    SHORT yResolution;
    WORD publicSize;
    SHORT expected;
  } cases[] = {{-2, 600, sizeof(DEVMODEW), 600},
               {-2, 0, sizeof(DEVMODEW), -2},
               {300, 600, sizeof(DEVMODEW), 300},
               {-2, 600, 96, -2}};  // dmYResolution lies beyond a short public part
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    auto handler = Handler();
    Bytes publicOut = PublicDevmode(c.publicSize);
    qv::StoreLE<SHORT>(publicOut.data() + offsetof(DEVMODEW, dmPrintQuality), c.quality);
    qv::StoreLE<SHORT>(publicOut.data() + offsetof(DEVMODEW, dmYResolution), c.yResolution);
    Bytes out = DefaultOut();
    // The input part is empty, so this also shows that the public fields are adjusted when there
    // is no private part to convert.
    EXPECT_EQ(handler.ConvertPart({}, out, reinterpret_cast<PDEVMODEW>(publicOut.data()), nullptr), S_OK);
    EXPECT_EQ(qv::LoadLE<SHORT>(publicOut.data() + offsetof(DEVMODEW, dmPrintQuality)), c.expected);
  }
}

// Goes through the request structure instead of spans, so the handler has to work out the input's
// limits from the input DEVMODE itself.
TEST_F(DevmodeHandlerTest, ConvertReadsTheInputOnlyInsideItsDevmode) {
  auto core = qv::coredriver::CoreDriver::FromDescription(CoreOf(qv::coredriver::CoreKind::Unidrv), u"Office");
  core->SetPluginSize(kPartSize);
  Bytes devmode = core->DefaultDevmode();
  const WORD publicSize = qv::LoadLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize));
  const WORD offset = qv::LoadLE<WORD>(devmode.data() + publicSize + 8);
  BYTE* inPart = devmode.data() + publicSize + offset;
  const Bytes newer = Part(kPartSize, kPartSize, kPrivatePartSignature, 0x64000000, true);
  std::memcpy(inPart, newer.data(), newer.size());

  auto handler = Handler();
  Bytes out = DefaultOut();
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  // The input pointer carries no length of its own. This DEVMODE supplies the bounds it is checked
  // against, and `cbBufSize` does the same for the output.
  param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(devmode.data());
  param.pOEMDMIn = inPart;
  param.pOEMDMOut = out.data();
  param.cbBufSize = static_cast<DWORD>(out.size());
  ASSERT_EQ(handler.ConvertDevmode(&param), S_OK);
  EXPECT_EQ(out, Copied(newer, 24, 24));

  // The same part, its size now reaching past the DEVMODE's end: treated as foreign.
  qv::StoreLE<DWORD>(inPart, kPartSize + 1);
  out = DefaultOut();
  // Assigning a vector may move its storage, so the pointer is taken again each time the output is
  // reset.
  param.pOEMDMOut = out.data();
  ASSERT_EQ(handler.ConvertDevmode(&param), S_OK);
  // The fresh flag is 0 in the default output, so a 1 here shows the input was rejected and a new
  // header written.
  EXPECT_EQ(out[24], 1);
  const Bytes defaults = DefaultOut();
  EXPECT_EQ(Bytes(out.begin() + 28, out.end()), Bytes(defaults.begin() + 28, defaults.end()));

  // An input pointer outside the input DEVMODE's driver extra is not read.
  qv::StoreLE<DWORD>(inPart, kPartSize);
  out = DefaultOut();
  param.pOEMDMOut = out.data();
  // The pointer is inside the DEVMODE but at its public start, before the driver extra, so being
  // within the buffer is not enough.
  param.pOEMDMIn = devmode.data();
  ASSERT_EQ(handler.ConvertDevmode(&param), S_OK);
  EXPECT_EQ(out[24], 1);
}

// Checks each condition of the media type change on its own: the host, the input's version, the
// module and the range of values.
TEST_F(DevmodeHandlerTest, OldLayoutOfHighResolutionModelsShiftsMediaTypes) {
  // A module whose name marks one of the high-resolution models: an empty resource file.
  const std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvlhrui.dll";
  // `CreateDirectoryW` makes one level at a time, so the parents must be created in this order.
  CreateDirectoryW(u"C:\\Windows\\System32\\spool", nullptr);
  CreateDirectoryW(u"C:\\Windows\\System32\\spool\\drivers", nullptr);
  CreateDirectoryW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86", nullptr);
  CreateDirectoryW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3", nullptr);
  // The initializer lists 16 bytes and the language sets the other 16 to zero. All 32 are written.
  const BYTE emptyResource[32] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, emptyResource, sizeof emptyResource, &written, nullptr));
  CloseHandle(file);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, 0);
  ASSERT_NE(module, nullptr) << GetLastError();

  // Values 263 to 499 go up by one when the part comes from a version before 0x64070000. The
  // neighbours 262 and 500 stay, so 499 and 500 both end as 500.
  const struct {
    const char* name;
    DWORD host;
    DWORD inVersion;
    DWORD mediaType;
    HMODULE module;
    DWORD expected;
  } cases[] = {
      {"older part, shifted range", Qvpf::kCoreDriverKindUnidrv, 0x64060000, 263, module, 264},
      {"top of the range", Qvpf::kCoreDriverKindUnidrv, 0x64060000, 499, module, 500},
      {"below the range", Qvpf::kCoreDriverKindUnidrv, 0x64060000, 262, module, 262},
      {"above the range", Qvpf::kCoreDriverKindUnidrv, 0x64060000, 500, module, 500},
      {"part of the fixed version", Qvpf::kCoreDriverKindUnidrv, 0x64070000, 300, module, 300},
      {"postscript host", Qvpf::kCoreDriverKindPScript, 0x64060000, 300, module, 300},
      {"another module", Qvpf::kCoreDriverKindUnidrv, 0x64060000, 300, nullptr, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result of the module check is remembered across handlers. Without this the last row,
    // which passes no module, could be answered from the rows before it.
    CDevmodeHandler::ForgetModuleCheck();
    auto handler = Handler(c.host);
    Bytes publicOut = PublicDevmode();
    qv::StoreLE<DWORD>(publicOut.data() + offsetof(DEVMODEW, dmMediaType), c.mediaType);
    const Bytes in = Part(kPartSize, kPartSize, kPrivatePartSignature, c.inVersion, true);
    Bytes out = DefaultOut();
    EXPECT_EQ(handler.ConvertPart(in, out, reinterpret_cast<PDEVMODEW>(publicOut.data()), c.module), S_OK);
    EXPECT_EQ(qv::LoadLE<DWORD>(publicOut.data() + offsetof(DEVMODEW, dmMediaType)), c.expected);
  }
  // Dropped before the library is freed, so no later test gets an answer remembered for a handle
  // that is gone.
  CDevmodeHandler::ForgetModuleCheck();
  FreeLibrary(module);
}

// ---- Stored defaults ----

class StoredDefaultTest : public DevmodeHandlerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because `Root()` and the spooler calls below depend on the test
    // machine.
    DevmodeHandlerTest::SetUp();
    driverFolder_ = Root() / "driver";
    std::filesystem::create_directories(driverFolder_);
    // The driver folder needs its file before the installation, which is given the folder.
    WriteHostFile(driverFolder_ / "qvoffice.gpd", Bytes{'*', 'G', 'P', 'D', '\n'});
    qv::spooler::PrinterInstall install;
    install.printerName = u"Office";
    install.driverFolder = driverFolder_;
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults = {};
    // Full access is requested because the tests also write printer data through this handle.
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
  }
  void TearDown() override {
    // The handle is closed while the test machine still exists, so the base tear-down must come
    // last.
    ClosePrinter(printer_);
    DevmodeHandlerTest::TearDown();
  }
  static void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes) {
    // Binary mode keeps the bytes as given. A failed assertion leaves only this helper, not the
    // test that called it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void StoreInPrinterData(const Bytes& part) {
    // Storing again replaces the value, so a loop can try one default after another on the same
    // printer.
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"Default OEM Devmode", REG_BINARY, part.data(),
                                static_cast<DWORD>(part.size())),
              ERROR_SUCCESS);
  }
  std::filesystem::path driverFolder_;
  HANDLE printer_ = nullptr;
};

TEST_F(StoredDefaultTest, AcceptsOnlyWholeDefaultsOfThisDriverVersionAndTheDescribedSize) {
  // A stored part is taken if the signature matches, the upper half of the version agrees, the
  // size field is exactly 48 and that many bytes are there. 64 stored bytes that claim 48 pass,
  // while 48 stored bytes that claim 49 do not.
  const struct {
    const char* name;
    Bytes stored;
    bool accepted;  // else the handler answers the 48 bytes the description gives
  } cases[] = {
      {"this driver version, the described size", Part(48, 48, kPrivatePartSignature, kVersion, true), true},
      {"28 bytes", Part(28, 28, kPrivatePartSignature, kVersion, true), false},
      {"same driver version", Part(48, 48, kPrivatePartSignature, 0x6413FFFF, true), true},
      {"another driver version", Part(48, 48, kPrivatePartSignature, 0x64140000, true), false},
      {"size field beyond the bytes stored", Part(48, 49, kPrivatePartSignature, kVersion, true), false},
      {"size field of the header only", Part(64, 28, kPrivatePartSignature, kVersion, true), false},
      {"size field below the bytes stored", Part(64, 48, kPrivatePartSignature, kVersion, true), true},
      {"foreign signature", Part(48, 48, 0x58585858, kVersion, true), false},
      {"larger than the largest default", Part(0x10001, 0x10001, kPrivatePartSignature, kVersion, true), false},
      // Stored before the description grew (or after it shrank): its features would not fit.
      {"smaller than the description's part", Part(40, 40, kPrivatePartSignature, kVersion, true), false},
      {"larger than the description's part", Part(64, 64, kPrivatePartSignature, kVersion, true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreInPrinterData(c.stored);
    auto handler = Handler(Qvpf::kCoreDriverKindUnidrv, printer_);
    // The answer is 48 for every row, because a rejected default has no say and an accepted one
    // has that size anyway.
    EXPECT_EQ(handler.GetPrivateDevmodeSize(), kPartSize);
    const BYTE* part = handler.ReadDefaultFromPrinterData();
    EXPECT_EQ(part != nullptr, c.accepted);
    if (part && c.accepted) {
      // Only the first 48 bytes are compared, since in the 64-byte row the rest lies beyond the
      // claimed size.
      EXPECT_EQ(Bytes(part, part + kPartSize), Bytes(c.stored.begin(), c.stored.begin() + kPartSize));
    }
  }
}

// A printer whose stored default is of an older, smaller description: the default request finds
// none to copy, so the core has one of the description's size built.
TEST_F(StoredDefaultTest, ADefaultOfAnotherSizeIsBuiltAnew) {
  StoreInPrinterData(Part(40, 40, kPrivatePartSignature, kVersion, true));
  auto handler = Handler(Qvpf::kCoreDriverKindUnidrv, printer_);
  Bytes out(kPartSize, 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.pOEMDMOut = out.data();
  param.cbBufSize = static_cast<DWORD>(out.size());
  EXPECT_EQ(handler.CopyDefaultDevmode(&param, false), E_FAIL);
  // The stored part has room for only 40 - 28 = 12 feature bytes. The size reported must still be
  // the description's, so that the part built anew holds all 20.
  EXPECT_EQ(handler.GetPrivateDevmodeSize(), kPartSize);
}

TEST_F(StoredDefaultTest, FallsBackToTheDefaultFileAndKeepsTheFirstFound) {
  // Reinstall with a ".dxdm" file among the driver's files.
  ClosePrinter(printer_);
  // The two defaults differ only in their fill, so the content bytes tell which source an answer
  // came from.
  const Bytes fromFile = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true, 0x40);
  const Bytes fromPrinterData = Part(kPartSize, kPartSize, kPrivatePartSignature, kVersion, true, 0x60);
  // The file has to be in the folder before the printer is installed, so that it is among the
  // driver's files.
  WriteHostFile(driverFolder_ / "qvoffice.dxdm", fromFile);
  qv::spooler::PrinterInstall install;
  install.printerName = u"Office 2";
  install.driverName = u"Office driver 2";
  install.driverFolder = driverFolder_;
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  PRINTER_DEFAULTSW defaults = {};
  defaults.DesiredAccess = PRINTER_ALL_ACCESS;
  // Replaces the fixture's handle, which is why the first one was closed above. Tear-down closes
  // this one.
  ASSERT_TRUE(OpenPrinterW(u"Office 2", &printer_, &defaults));

  auto handler = Handler(Qvpf::kCoreDriverKindUnidrv, printer_);
  // Loading the file first makes this the part the handler keeps, which the next step relies on.
  const BYTE* part = handler.ReadDefaultFromFile();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Bytes(part, part + kPartSize), fromFile);

  // A later default in printer data does not replace the one the handler keeps.
  StoreInPrinterData(fromPrinterData);
  Bytes out(kPartSize, 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pOEMDMOut = out.data();
  param.cbBufSize = kPartSize;
  ASSERT_EQ(handler.CopyDefaultDevmode(&param, false), S_OK);
  EXPECT_EQ(out, fromFile);
  // A new handler finds printer data first.
  ASSERT_EQ(Handler(Qvpf::kCoreDriverKindUnidrv, printer_).CopyDefaultDevmode(&param, false), S_OK);
  // The request still points to the same buffer, so the file's content must have been overwritten
  // by the new handler's answer.
  EXPECT_EQ(out, fromPrinterData);

  // A file default whose size field reaches past the file is refused.
  Bytes cut = fromFile;
  // The size field still says 48 while only 40 bytes remain in the file.
  cut.resize(40);
  WriteHostFile(driverFolder_ / "qvoffice.dxdm", cut);
  install.printerName = u"Office 3";
  install.driverName = u"Office driver 3";
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  // A separate handle, because the fixture's own is still open and is closed in tear-down.
  HANDLE third = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office 3", &third, &defaults));
  auto refusing = Handler(Qvpf::kCoreDriverKindUnidrv, third);
  EXPECT_EQ(refusing.ReadDefaultFromFile(), nullptr);
  // Refusing the file leaves the size given by the description in force.
  EXPECT_EQ(refusing.GetPrivateDevmodeSize(), kPartSize);
  ClosePrinter(third);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& bytes, std::size_t offset, unsigned value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A Unidrv-shaped DEVMODE: 220-byte public part, 12 bytes of the core's private data whose WORD at
// byte 8 gives the plug-in area's offset (12), then a 40-byte private part.
Bytes SavedDevmode() {
  Bytes devmode(220 + 12 + 40, 0);
  const char16_t name[] = u"Office";
  for (std::size_t i = 0; name[i]; ++i) Put(devmode, i * 2, name[i], 2);
  Put(devmode, 64, 0x0401, 2);  // dmSpecVersion
  Put(devmode, 68, 220, 2);     // dmSize
  Put(devmode, 70, 52, 2);      // dmDriverExtra
  Put(devmode, 72, 0x2, 4);     // dmFields
  Put(devmode, 78, 9, 2);       // dmPaperSize
  Put(devmode, 90, 0xFFFE, 2);  // dmPrintQuality -2
  Put(devmode, 196, 263, 4);    // dmMediaType
  Put(devmode, 220 + 8, 12, 2);
  const std::size_t part = 220 + 12;
  for (std::size_t at : {std::size_t{0}, std::size_t{12}}) {
    Put(devmode, part + at, 40, 4);
    Put(devmode, part + at + 4, 0x51565046, 4);
    Put(devmode, part + at + 8, 0x64130000, 4);
  }
  devmode[part + 24] = 1;
  devmode[part + 28] = 0xAB;
  devmode[part + 39] = 0x01;
  return devmode;
}

class DevmodeCliTest : public qv::test::MachineTest {
 protected:
  qvhost::test::RunResult Dump(const Bytes& devmode, std::vector<std::string> extra = {}) {
    const auto file = Root() / "saved.devmode";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(devmode.data()), devmode.size());
    std::vector<std::string> args = {"devmode", "dump", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return qvhost::test::RunQvhost(QvhostPath(), machine().Root(), args);
  }
};

TEST_F(DevmodeCliTest, DumpsPublicFieldsAndThePrivatePart) {
  const auto run = Dump(SavedDevmode());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* line : {"dmDeviceName=Office\n", "dmSpecVersion=0x0401\n", "dmSize=220\n", "dmDriverExtra=52\n",
                           "dmFields=0x00000002\n", "dmPaperSize=9\n", "dmPrintQuality=-2\n", "dmFormName=\n",
                           "dmMediaType=263\n", "dmPanningHeight=0\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  const std::string privatePart =
      "private.core=unidrv\n"
      "private.offset=12\n"
      "private.size=40\n"
      "private.signature=QVPF\n"
      "private.version=0x64130000\n"
      "private.headerCopy=yes\n"
      "private.repeatedSize=40\n"
      "private.repeatedVersion=0x64130000\n"
      "private.fresh=1\n"
      "private.letter=0\n"
      "private.features=ab0000000000000000000001\n";
  EXPECT_EQ(run.out.substr(run.out.find("private.")), privatePart);
}

TEST_F(DevmodeCliTest, DumpsAPartOfTheOlderLayoutAsContentAfterItsTwelveByteHeader) {
  // Bytes 12.. of an older part are its content: no repeated header, no state bytes at 24 and 25,
  // even where bytes 12.. look like a repeated header.
  struct Case {
    const char* name;
    unsigned version;
    bool headerCopy;
    std::string tail;
  };
  const std::string bytes24On = "18191a1b1c1d1e1f2021222324252627";
  const std::vector<Case> cases = {
      {"no header copy", 0x64130000, false,
       "private.version=0x64130000\nprivate.layout=older\n"
       "private.content=0c0d0e0f1011121314151617" +
           bytes24On + "\n"},
      {"version before the repeated header", 0x5F000000, true,
       "private.version=0x5F000000\nprivate.layout=older\n"
       "private.content=28000000465056510000005f" +
           bytes24On + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes devmode = SavedDevmode();
    const std::size_t part = 220 + 12;
    for (std::size_t i = 12; i < 40; ++i) devmode[part + i] = static_cast<unsigned char>(i);
    Put(devmode, part + 8, c.version, 4);
    if (c.headerCopy) {
      Put(devmode, part + 12, 40, 4);
      Put(devmode, part + 16, 0x51565046, 4);
      Put(devmode, part + 20, c.version, 4);
    }
    const auto run = Dump(devmode);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(run.out.find("private.version=")), c.tail);
  }
}

TEST_F(DevmodeCliTest, ReportsMissingPartsAndBrokenFiles) {
  // The PScript5 offset word lies beyond this driver extra, so offset 0 is tried and holds no part.
  auto ps = Dump(SavedDevmode(), {"--core", "ps"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_NE(ps.out.find("\nprivate=none\n"), std::string::npos);

  // A part whose size reaches past the driver extra is not shown.
  Bytes lying = SavedDevmode();
  Put(lying, 220 + 12, 41, 4);
  auto none = Dump(lying);
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("\nprivate=none\n"), std::string::npos);

  // A file cut inside the driver extra, and no file at all.
  Bytes truncated = SavedDevmode();
  truncated.resize(truncated.size() - 1);
  auto cut = Dump(truncated);
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("does not hold a whole DEVMODE"), std::string::npos) << cut.err;
  auto missing = qvhost::test::RunQvhost(QvhostPath(), machine().Root(),
                                         {"devmode", "dump", (Root() / "nothing.devmode").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(DevmodeCliTest, FoldersAndEndlessFilesAreClearErrors) {
  // A folder is no file (as CreateFile answers for one), and a file that never ends is read only up
  // to the largest DEVMODE there can be.
  for (const std::string& file : {Root().string(), std::string("/dev/zero")}) {
    auto r = qvhost::test::RunQvhost(QvhostPath(), machine().Root(), {"devmode", "dump", file});
    EXPECT_EQ(r.status, 2) << file;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("error: " + file + ": ", 0), 0u) << r.err;
  }
  auto folder = qvhost::test::RunQvhost(QvhostPath(), machine().Root(), {"devmode", "dump", Root().string()});
  EXPECT_NE(folder.err.find("access denied (5): a folder, not a file"), std::string::npos) << folder.err;
  auto zero = qvhost::test::RunQvhost(QvhostPath(), machine().Root(), {"devmode", "dump", "/dev/zero"});
  EXPECT_NE(zero.err.find("longer than 131070 bytes"), std::string::npos) << zero.err;
}

TEST_F(DevmodeCliTest, NamesInTheDevmodeCannotForgeLines) {
  Bytes devmode = SavedDevmode();
  const char16_t name[] = u"A\nprivate=none";
  for (std::size_t i = 0; i < 32; ++i) Put(devmode, i * 2, i < 15 ? name[i] : 0, 2);
  auto r = Dump(devmode);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("dmDeviceName=A\\nprivate=none\n", 0), 0u) << r.out;
}

}  // namespace

namespace {

// `devmode default` and `devmode merge` on the sample printer: the requests the core driver sends,
// the pushes into its own features and the DEVMODE it ends with.
class DevmodeRequestsCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    const std::string driver = (SamplesBuildDir() / "driver").string();
    const qvhost::test::RunResult added = qvhost::test::InstallPrinters(
        QvhostPath(), root_,
        {{"printer", "add", "Office", "--driver", driver}, {"printer", "add", "Office PS", "--driver", driver, "--core", "ps"}});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  static std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  std::filesystem::path root_;
};

TEST_F(DevmodeRequestsCliTest, DefaultIsBuiltOnceThenCopied) {
  // Adding the printer built and stored its default part: the first request copies it.
  // --full: the private parts are compared byte for byte.
  const auto atInstall = Run({"devmode", "default", "Office", "--full"});
  ASSERT_EQ(atInstall.status, 0) << atInstall.err;
  EXPECT_TRUE(LinesStartingWith(atInstall.out, "core").empty()) << atInstall.out;
  EXPECT_EQ(LinesStartingWith(atInstall.out, "stored.printerData=13838 bytes").size(), 1u) << atInstall.out;
  // Without a stored default the request builds one.
  ASSERT_EQ(Run({"printer", "data", "delete", "Office", "PrinterDriverData", "Default OEM Devmode"}).status, 0);
  const auto built = Run({"devmode", "default", "Office", "--full"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out.rfind("request SIZE -> 0x00000000 size=13838\nrequest DEFAULT -> 0x00000000\n", 0), 0u)
      << built.out;
  EXPECT_FALSE(LinesStartingWith(built.out, "core SetOptions resolve=0").empty());
  for (const char* line : {"stored.printerData=13838 bytes", "private.size=13838", "private.fresh=1", "private.letter=1"})
    EXPECT_EQ(LinesStartingWith(built.out, line).size(), 1u) << line;

  const auto copied = Run({"devmode", "default", "Office", "--full"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_TRUE(LinesStartingWith(copied.out, "core").empty()) << copied.out;
  EXPECT_EQ(LinesStartingWith(copied.out, "private.features="), LinesStartingWith(built.out, "private.features="));
  EXPECT_EQ(LinesStartingWith(atInstall.out, "private.features="), LinesStartingWith(built.out, "private.features="));
}

// A printer installed before the private part grew keeps a stored default of the older, smaller
// size: it is built anew at the description's size, so the features of the part stay readable.
TEST_F(DevmodeRequestsCliTest, AStoredDefaultOfTheOlderSizeIsBuiltAnew) {
  const auto got = Run({"printer", "data", "get", "Office", "PrinterDriverData", "Default OEM Devmode", "--full"});
  ASSERT_EQ(got.status, 0) << got.err;
  const std::string hex = got.out.substr(got.out.rfind('\t') + 1, got.out.size() - got.out.rfind('\t') - 2);
  ASSERT_GE(hex.size(), 2u * 64);
  const auto dword = [](const std::string& text) {
    unsigned long value = 0;
    for (int i = 3; i >= 0; --i) value = value * 256 + std::stoul(text.substr(2 * i, 2), nullptr, 16);
    return value;
  };
  const unsigned long size = dword(hex);
  ASSERT_EQ(hex.size(), 2 * size);
  // The same part, 16 bytes shorter, its two size fields saying so.
  std::string older = hex.substr(0, hex.size() - 32);
  char field[9];
  std::snprintf(field, sizeof field, "%02lx%02lx%02lx%02lx", (size - 16) & 0xFF, ((size - 16) >> 8) & 0xFF,
                ((size - 16) >> 16) & 0xFF, ((size - 16) >> 24) & 0xFF);
  for (std::size_t at : {0u, 24u}) older.replace(at, 8, field);
  ASSERT_EQ(Run({"printer", "data", "set", "Office", "PrinterDriverData", "Default OEM Devmode", older, "--type",
                 "REG_BINARY"})
                .status,
            0);
  const auto built = Run({"devmode", "default", "Office"});
  ASSERT_EQ(built.status, 0) << built.err;
  for (const std::string& line : {"stored.printerData=" + std::to_string(size) + " bytes",
                                  "private.size=" + std::to_string(size)})
    EXPECT_EQ(LinesStartingWith(built.out, line).size(), 1u) << line << "\n" << built.out;
  // A feature of the part is set and read as before.
  const auto header = Run({"header", "Office", "--set", "StapleInMenu=Staple1"});
  ASSERT_EQ(header.status, 0) << header.err;
  EXPECT_NE(header.out.find("@PJL SET STAPLE="), std::string::npos) << header.out;
}

// Adding the printer kept the core's default DEVMODE merged once: the fresh part's defaults (the
// sample's ".cfg" pre-configures long-edge duplex and the grey colour mode) were pushed into the
// core then, so merging the stored DEVMODE again pushes nothing and keeps them.
TEST_F(DevmodeRequestsCliTest, TheStoredDefaultHoldsAFreshPartsPushesAndAMergeAddsNone) {
  for (const char* printer : {"Office", "Office PS"}) {
    SCOPED_TRACE(printer);
    const auto merged = Run({"devmode", "merge", printer});
    ASSERT_EQ(merged.status, 0) << merged.err;
    const std::string afterMerge = merged.out.substr(merged.out.find("merge\n"));
    EXPECT_EQ(LinesStartingWith(afterMerge, "request"),
              (std::vector<std::string>{"request SIZE -> 0x00000000 size=13838", "request DEFAULT -> 0x00000000",
                                        "request CONVERT -> 0x00000000", "request MERGE -> 0x00000000"}));
    EXPECT_EQ(LinesStartingWith(afterMerge, "core"), std::vector<std::string>{});
    EXPECT_EQ(LinesStartingWith(afterMerge, "private.fresh="), std::vector<std::string>{"private.fresh=0"});
    EXPECT_EQ(LinesStartingWith(afterMerge, "dmDuplex="), std::vector<std::string>{"dmDuplex=2"});
  }
  const auto shown = Run({"model", "show", "Office PS"});
  EXPECT_NE(shown.out.find("feature OutputColor\tColor Mode\tcurrent=Gray\t"), std::string::npos) << shown.out;
}

TEST_F(DevmodeRequestsCliTest, BadInputIsAClearError) {
  const auto file = root_ / "short.devmode";
  std::ofstream(file, std::ios::binary) << "not a DEVMODE";
  const auto broken = Run({"devmode", "merge", "Office", file.string()});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find(file.string() + " does not hold a whole DEVMODE"), std::string::npos) << broken.err;
  const auto unknown = Run({"devmode", "default", "Nobody"});
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("Nobody"), std::string::npos) << unknown.err;
}

}  // namespace

// Hostile or damaged stored settings on the sample printer, each driven through qvhost as an
// application, a user or a driver package would leave them: the driver refuses or repairs them,
// reads nothing outside its buffers, and writes or deletes nothing outside its own folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/machine/settings_lock.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spool_files.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;
using qvhost::test::RunResult;

constexpr const char* kPrinter = "QV Office MFP C4500";
constexpr const char16_t* kPrinterW = u"QV Office MFP C4500";

class HostileInputCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // Runs `body` with the machine open in this process, between qvhost runs.
  void WithMachine(const std::function<void()>& body) {
    qv::Machine::Open(root_);
    body();
    qv::Machine::Close();
  }
  std::vector<BYTE> UserDevmode() {
    std::vector<BYTE> bytes;
    WithMachine([&] {
      HANDLE printer = nullptr;
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, nullptr));
      DWORD needed = 0;
      GetPrinterW(printer, 9, nullptr, 0, &needed);
      std::vector<BYTE> info(needed);
      if (needed && GetPrinterW(printer, 9, info.data(), needed, &needed)) {
        const auto* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
        if (devmode) {
          const auto* begin = reinterpret_cast<const BYTE*>(devmode);
          bytes.assign(begin, begin + devmode->dmSize + devmode->dmDriverExtra);
        }
      }
      ClosePrinter(printer);
    });
    return bytes;
  }
  void SetUserDevmode(std::vector<BYTE> bytes) {
    WithMachine([&] {
      HANDLE printer = nullptr;
      PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, &access));
      PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(bytes.data())};
      EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0));
      ClosePrinter(printer);
    });
  }
  fs::path HostPath(const std::u16string& windows) {
    fs::path host;
    WithMachine([&] { host = qv::HostPathFromWindows(windows).value_or(fs::path()); });
    return host;
  }
  std::string UserKey() {
    const auto path = Run({"printer", "data", "get", kPrinter, "PrinterDriverData", "UserEntrySubPath"});
    EXPECT_EQ(path.status, 0) << path.err;
    std::string key = "HKCU\\" + path.out.substr(path.out.rfind('\t') + 1);
    key.pop_back();
    return key;
  }
  static bool Sanitized(const RunResult& run) { return run.err.find("Sanitizer") == std::string::npos; }
};

std::string Slurp(const fs::path& file) { return qvhost::test::ReadAll(file); }

TEST_F(HostileInputCliTest, StoredUserDevmodeWhoseCorePartSizeLiesIsReadInsideItsBytes) {
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--do", "ok"}).status, 0);
  const std::vector<BYTE> kept = UserDevmode();
  ASSERT_GT(kept.size(), sizeof(DEVMODEW) + 12);
  const std::size_t field = qv::LoadLE<WORD>(kept.data() + offsetof(DEVMODEW, dmSize)) + 8;
  const WORD honest = qv::LoadLE<WORD>(kept.data() + field);
  for (WORD lie : {WORD(honest + 1), WORD(honest + 4), WORD(honest + 12), WORD(honest + 16)}) {
    std::vector<BYTE> damaged = kept;
    qv::StoreLE<WORD>(damaged.data() + field, lie);
    SetUserDevmode(damaged);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ui", "sheet", kPrinter}, std::vector<std::string>{"model", "show", kPrinter}}) {
      const auto run = Run(command);
      EXPECT_TRUE(Sanitized(run)) << "core part of " << lie << " bytes: " << run.err;
      EXPECT_EQ(run.status, 0) << "core part of " << lie << " bytes: " << run.err;
    }
  }
}

TEST_F(HostileInputCliTest, DocPropFileNameOutsideTheTemporaryFolderIsNeverWritten) {
  const fs::path victim = HostPath(u"C:\\Users\\Public\\Documents\\report.ini");
  fs::create_directories(victim.parent_path());
  { std::ofstream(victim) << "[Mine]\nkept=1\n"; }
  for (const std::string& name : {std::string("C:\\Users\\Public\\Documents\\report.ini"),
                                  std::string("..\\..\\Users\\Public\\Documents\\report.ini")}) {
    // The settings never answer such a name: `model set` finds it does not read back and keeps
    // nothing; the bytes put in the DEVMODE below the model read as no name either.
    const auto set = Run({"model", "set", kPrinter, "DocPropFileName=" + name});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("reads back as"), std::string::npos) << set.err;
    const auto planted = Run({"settings", "set", kPrinter, "DocPropFileName=" + name});
    ASSERT_EQ(planted.status, 0) << planted.err;
    const auto sheet = Run({"ui", "sheet", kPrinter, "--from", "app", "--do", "ok"});
    EXPECT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(Slurp(victim), "[Mine]\nkept=1\n") << name;
    const auto line = sheet.out.find("document-property file: ");
    ASSERT_NE(line, std::string::npos) << sheet.out;
    const std::string used = sheet.out.substr(line + 24, sheet.out.find('\n', line) - line - 24);
    EXPECT_NE(used.find("\\Temp\\qv"), std::string::npos) << "settings go to a fresh file of the temporary folder: "
                                                         << used;
  }
}

TEST_F(HostileInputCliTest, TempFileListDeletesOnlyItsOwnStaleFiles) {
  const std::string list = UserKey();
  const std::string base = list.substr(0, list.find("\\Printers"));  // the user's base key of the driver
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--from", "app", "--do", "ok"}).status, 0);
  const fs::path document = HostPath(u"C:\\Users\\Public\\Documents\\letter.txt");
  fs::create_directories(document.parent_path());
  { std::ofstream(document) << "mine"; }
  // A list value for the document, with an owner window that never was.
  const auto query = Run({"reg", "export", "HKCU\\Software"});
  std::string tempFileKey;
  for (const auto& line : Lines(query.out))
    if (line.size() > 9 && line.rfind("\\TempFile") == line.size() - 9 && line.find('\t') == std::string::npos)
      tempFileKey = line;
  ASSERT_FALSE(tempFileKey.empty()) << query.out;
  ASSERT_EQ(Run({"reg", "set", tempFileKey, "C:\\Users\\Public\\Documents\\letter.txt", "0000000000000000", "--type",
                 "REG_BINARY"})
                .status,
            0);
  // Ten days on, every listed file of a gone owner is stale.
  ASSERT_EQ(Run({"machine", "set", "clock=2036-01-01T00:00:00"}).status, 0);
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--from", "app"}).status, 0);
  EXPECT_EQ(Slurp(document), "mine");
  const auto after = Run({"reg", "query", tempFileKey});
  EXPECT_EQ(after.out.find("letter.txt"), std::string::npos) << "a file not of ours leaves the list: " << after.out;
}

TEST_F(HostileInputCliTest, CachedListCountsThatCannotBeTrueAreAnsweredFromTheModel) {
  const std::vector<std::string> asked = {"ui", "caps", kPrinter, "DC_BINS", "DC_BINNAMES", "DC_ENUMRESOLUTIONS"};
  // The printer's own entries, as its set-up stores them, are answered from the cache.
  ASSERT_EQ(Run({"ui", "caps", kPrinter, "--refresh"}).status, 0);
  const auto honest = Run(asked);
  ASSERT_EQ(honest.status, 0) << honest.err;
  std::vector<std::string> expected;
  for (const auto& line : Lines(honest.out)) {
    if (line.rfind("DC_", 0) != 0) continue;
    expected.push_back(line.substr(0, line.find(" status=")));
    EXPECT_NE(line.find(" source=long-entry"), std::string::npos) << line;
  }
  ASSERT_EQ(expected.size(), 3u) << honest.out;
  // Counts the sample cannot have: two that wrap to 0 bytes in 32 bits (2 bytes a bin, 8 a
  // resolution) without their "Data", and 256 bins with all their "Data" bytes.
  const struct {
    const char* entry;
    const char* count;
    std::size_t dataBytes;  // 0: no "Data"
  } stored[] = {{"DC_BINS_LONGTIME", "0x100", 0x100 * 2},
                {"DC_BINNAMES_LONGTIME", "0x10000000", 0},
                {"DC_ENUMRESOLUTIONS_LONGTIME", "0x20000000", 0}};
  for (const auto& s : stored) {
    const std::string key = std::string("PrinterDriverData\\DriverSettings\\Capabilities\\") + s.entry;
    if (s.dataBytes == 0) Run({"printer", "data", "delete", kPrinter, key, "Data"});
    else
      ASSERT_EQ(Run({"printer", "data", "set", kPrinter, key, "Data", std::string(2 * s.dataBytes, '7'), "--type",
                     "REG_BINARY"})
                    .status,
                0);
    ASSERT_EQ(Run({"printer", "data", "set", kPrinter, key, "Result", s.count, "--type", "REG_DWORD"}).status, 0)
        << s.entry;
  }
  const auto again = Run(asked);
  ASSERT_EQ(again.status, 0) << again.err;
  std::vector<std::string> got;
  for (const auto& line : Lines(again.out))
    if (line.rfind("DC_", 0) == 0) got.push_back(line.substr(0, line.find(" status=")));
  EXPECT_EQ(got, expected) << again.out;
  EXPECT_EQ(again.out.find("source=long-entry"), std::string::npos) << again.out;
}

// A damaged stored value reads as its default and does not fail the change that repairs it.
TEST_F(HostileInputCliTest, ADamagedStoredValueIsRepairedByTheNextChange) {
  const std::string key = "PrinterDriverData\\DriverSettings\\DeviceOptions";
  ASSERT_EQ(Run({"printer", "data", "set", kPrinter, key, "PaperTrays", "NoSuchTrays"}).status, 0);
  const auto set = Run({"model", "set", kPrinter, "PaperTrays=TwoTrays"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Sanitized(set)) << set.err;
  const auto shown = Run({"model", "show", kPrinter});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("\tcurrent=TwoTrays\t"), std::string::npos) << shown.out;
}

TEST_F(HostileInputCliTest, CustomSizeOutsideTheDescriptionsLimitsIsRefused) {
  for (const char* width : {"2147483647", "-2147483648", "99999999"}) {
    const auto set = Run({"model", "set", kPrinter, std::string("CustomPageWidth=") + width});
    EXPECT_NE(set.status, 0) << width << ": " << set.out;
    EXPECT_NE(set.err.find("nothing was saved"), std::string::npos) << set.err;
    EXPECT_TRUE(Sanitized(set)) << set.err;
  }
  // The custom size chosen answers its kept dimensions, untouched by the refused values.
  const auto chosen = Run({"model", "set", kPrinter, "PaperSize=SpecifySize"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const auto caps = Run({"ui", "caps", kPrinter, "DC_PAPERSIZE"});
  EXPECT_EQ(caps.status, 0) << caps.err;
  EXPECT_TRUE(Sanitized(caps)) << caps.err;
  EXPECT_EQ(caps.out.find("result=-1"), std::string::npos) << caps.out;
  EXPECT_NE(caps.out.find(" 2100 2970\n"), std::string::npos) << caps.out;
}

TEST_F(HostileInputCliTest, ConcurrentChangesOfDifferentFeaturesAreAllKept) {
  // Each writer owns a few features, of the DEVMODE's public fields, its private part and the
  // printer's device options, and sets all of them in each of its changes, alternating between two
  // options; its last change sets each to an option other than the feature's default, and every
  // one of those must be what the printer keeps.
  struct Owned {
    const char* feature;
    const char* last;
    const char* other;
  };
  const std::vector<std::vector<Owned>> writers = {
      {{"Duplex", "None", "DuplexLongEdge"}, {"FaxResolution", "Superfine600dpi", "Standard"}},
      {{"Collate", "Off", "On"}, {"BannerSheet", "None", "StartPage"}},
      {{"Orientation", "Landscape", "Portrait"},
       {"FaxPrintReport", "Always", "NoReport"},
       {"HFUserNamePosition", "RightBottom", "RightTop"}},
      {{"Resolution", "DPI1200", "DPI600"}, {"PaperTrays", "TwoTrays", "OneTray"}, {"FaxSendMarker", "Off", "On"}}};
  constexpr int kRounds = 10;  // each a qvhost process; enough for the writers to overlap
  std::vector<pid_t> children;
  for (const auto& owned : writers) {
    const pid_t child = fork();
    if (child == 0) {
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> command = {"model", "set", kPrinter};
        for (const Owned& o : owned)
          command.push_back(std::string(o.feature) + "=" + ((kRounds - 1 - round) % 2 == 0 ? o.last : o.other));
        const auto run = Run(command);
        if (run.status != 0 && failures++ == 0) std::fprintf(stderr, "%s: %s", owned[0].feature, run.err.c_str());
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's change was refused";
  }
  const auto shown = Run({"model", "show", kPrinter});
  ASSERT_EQ(shown.status, 0) << shown.err;
  for (const auto& owned : writers) {
    for (const Owned& o : owned) {
      bool found = false;
      for (const auto& line : Lines(shown.out)) {
        if (line.rfind("feature " + std::string(o.feature) + "\t", 0) != 0) continue;
        found = true;
        EXPECT_NE(line.find("\tcurrent=" + std::string(o.last) + "\t"), std::string::npos) << line;
      }
      EXPECT_TRUE(found) << o.feature << " in\n" << shown.out;
    }
  }
}

// The printing preferences read the stored settings when they open and store them on OK, and a
// driver upgrade loads every store and saves it back: each, started while another process changes
// the settings, waits for that change, and keeps it.
TEST_F(HostileInputCliTest, AWriterWaitsForAChangeInProgressAndKeepsIt) {
  const struct {
    std::vector<std::string> args;
    SHORT orientation;  // what the change made meanwhile turns the printer's default to
    const char* shown;
  } writers[] = {
      {{"printer", "upgrade", kPrinter}, DMORIENT_LANDSCAPE, "\tcurrent=Landscape\t"},
      // The sheet's OK keeps the user's own default, which `model show` reads from then on.
      {{"ui", "sheet", kPrinter, "--do", "ok"}, DMORIENT_PORTRAIT, "\tcurrent=Portrait\t"},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.args[0] + " " + w.args[1]);
    qv::Machine::Open(root_);
    std::optional<qv::SettingsLock> lock(std::in_place);
    const fs::path lockFile = fs::canonical(root_ / "settings.lock");
    qvhost::test::QvhostProcess writer(QvhostPath(), root_, w.args);
    // Whether qvhost (not the forked copy of this process before its exec) has the lock file open.
    const fs::path process = fs::path("/proc") / std::to_string(writer.Pid());
    const fs::path qvhost = fs::canonical(QvhostPath());
    const auto holds = [&] {
      std::error_code ec;
      if (fs::read_symlink(process / "exe", ec) != qvhost) return false;
      for (fs::directory_iterator it(process / "fd", ec), end; !ec && it != end; it.increment(ec))
        if (fs::read_symlink(it->path(), ec) == lockFile) return true;
      return false;
    };
    const auto ended = [&] {
      std::ifstream stat(process / "stat");
      std::string pid, name, state;
      stat >> pid >> name >> state;
      return !stat || state == "Z";
    };
    bool waits = false;
    while (!(waits = holds()) && !ended()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waits) {
      // The change another process makes meanwhile, under the lock: the printer's default orientation.
      HANDLE printer = nullptr;
      PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, &access));
      DWORD needed = 0;
      GetPrinterW(printer, 8, nullptr, 0, &needed);
      std::vector<BYTE> info(needed);
      ASSERT_TRUE(GetPrinterW(printer, 8, info.data(), needed, &needed));
      DEVMODEW* devmode = reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode;
      ASSERT_NE(devmode, nullptr);
      devmode->dmOrientation = w.orientation;
      devmode->dmFields |= DM_ORIENTATION;
      EXPECT_TRUE(SetPrinterW(printer, 8, info.data(), 0));
      ClosePrinter(printer);
    }
    lock.reset();
    qv::Machine::Close();
    const RunResult ran = writer.Wait();
    ASSERT_TRUE(waits) << "it ran without waiting for the settings lock";
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto shown = Run({"model", "show", kPrinter, "Orientation"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(w.shown), std::string::npos) << shown.out;
  }
}

// A writer that went away, waited for by its parent or not yet (a zombie), leaves no job behind.
TEST_F(HostileInputCliTest, JobOfAWriterThatWentAwayIsRemovedWithItsSpoolFile) {
  for (const bool reaped : {true, false}) {
    SCOPED_TRACE(reaped ? "waited for" : "not yet waited for");
    DWORD id = 0;
    fs::path spool;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
      // A printing process that dies after StartDoc.
      qv::Machine::Open(root_);
      HANDLE printer = nullptr;
      DWORD job = 0;
      if (OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, nullptr)) {
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Killed"), nullptr, nullptr};
        job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        DWORD written = 0;
        StartPagePrinter(printer);
        WritePrinter(printer, const_cast<char*>("bytes"), 5, &written);
      }
      [[maybe_unused]] auto sent = write(pipeEnds[1], &job, sizeof job);
      _exit(0);
    }
    close(pipeEnds[1]);
    ASSERT_EQ(read(pipeEnds[0], &id, sizeof id), static_cast<ssize_t>(sizeof id));
    close(pipeEnds[0]);
    int status = 0;
    siginfo_t ended{};
    // Without WNOWAIT the child is reaped; with it, it stays a zombie until the waitpid below.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &ended, reaped ? WEXITED : WEXITED | WNOWAIT), 0);
    ASSERT_NE(id, 0u);
    WithMachine([&] { spool = qv::spooler::SpoolFilePath(id); });
    ASSERT_TRUE(fs::exists(spool));
    const auto list = Run({"jobs", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.find("Killed"), std::string::npos) << list.out;
    EXPECT_FALSE(fs::exists(spool));
    EXPECT_NE(Run({"jobs", "show", std::to_string(id)}).status, 0);
    if (!reaped) {
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
  }
}

TEST_F(HostileInputCliTest, TicketWhoseRootIsNoPrintSchemaDocumentIsRefusedByName) {
  const fs::path file = root_ / "not_a_ticket.xml";
  const std::string psf = "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"";
  // The plug-in decides which document each call takes; qvhost names the root it refused.
  const struct {
    std::string xml;
    const char* mode;
    std::string named;
  } cases[] = {
      {"<html><body/></html>", nullptr, "root element is html"},
      {"<psf:PrintTickets " + psf + "/>", nullptr, "root element is psf:PrintTickets"},
      {"<PrintTicket xmlns=\"urn:other\"/>", "--to-devmode", "root element is {urn:other}PrintTicket"},
      {"<psf:PrintCapabilities " + psf + "/>", nullptr, "root element is psf:PrintCapabilities"},
      {"<psf:PrintCapabilities " + psf + "/>", "--to-devmode", "root element is psf:PrintCapabilities"},
      {"<psf:PrintTicket " + psf + "/>", "--caps", "root element is psf:PrintTicket"},
  };
  for (const auto& c : cases) {
    { std::ofstream(file) << c.xml; }
    std::vector<std::string> args{"ui", "ticket", kPrinter, file.string()};
    if (c.mode) args.emplace_back(c.mode);
    const auto run = Run(args);
    EXPECT_NE(run.status, 0) << c.xml;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(": E_INVALIDARG"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("document:"), std::string::npos) << "no document printed after a refusal";
  }
}

}  // namespace

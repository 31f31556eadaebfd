#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "host/tests/qvhost_runner.h"
#include "platform/base/utf.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spooler_store.h"

extern char** environ;

namespace {

using qvhost::test::Lines;

class PrinterCliTest : public qvhost::test::CliTest {
 protected:
  std::filesystem::path DriverFolder() {
    auto dir = Root() / "driver";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "qv7.gpd") << "*GPDFileName: qv7.gpd\n";
    std::ofstream(dir / "qv7.ppd") << "*PPD-Adobe: \"4.3\"\n";
    std::ofstream(dir / "qvres.dll", std::ios::binary) << std::string("MZ\0\0", 4);
    return dir;
  }
  void Add(const std::string& name) {
    auto r = Run({"printer", "add", name, "--driver", DriverFolder().string(), "--driver-name", "QV Model 7"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

TEST_F(PrinterCliTest, AddListAndRemovePrinters) {
  Add("Office");
  auto r = Run({"printer", "add", "Lab", "--driver", DriverFolder().string(), "--core", "ps"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3/qv7.gpd"));
  EXPECT_EQ(r.out, "added printer \"Lab\" (driver \"Lab\", core ps) from " + DriverFolder().string() + "\n");
  EXPECT_EQ(Lines(Run({"printer", "list"}).out),
            (std::vector<std::string>{"NAME\tDRIVER\tPORT\tATTRIBUTES", "Office\tQV Model 7\tFILE:\tlocal",
                                      "Lab\tLab\tFILE:\tlocal"}));

  r = Run({"printer", "add", "OFFICE", "--driver", DriverFolder().string()});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
  r = Run({"printer", "add", "X", "--driver", (Root() / "missing").string()});
  EXPECT_NE(r.status, 0);
  r = Run({"printer", "add", "X", "--driver", DriverFolder().string(), "--core", "pcl"});
  EXPECT_NE(r.status, 0);

  r = Run({"printer", "remove", "office"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "removed printer \"office\"\n");
  EXPECT_EQ(Run({"printer", "list"}).out, "NAME\tDRIVER\tPORT\tATTRIBUTES\nLab\tLab\tFILE:\tlocal\n");
  r = Run({"printer", "remove", "Office"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no such printer"), std::string::npos) << r.err;
}

TEST_F(PrinterCliTest, PrinterDataSetGetListAndDelete) {
  Add("Office");
  ASSERT_EQ(
      Run({"printer", "data", "set", "Office", "PrinterDriverData", "a", "1", "b", "2", "--type", "dword"}).status, 0);
  ASSERT_EQ(Run({"printer", "data", "set", "Office", "PrinterDriverData\\DriverSettings", "Default OEM Devmode",
                 "0102ff", "--type", "binary"})
                .status,
            0);
  EXPECT_EQ(Run({"printer", "data", "list", "Office", "PrinterDriverData"}).out,
            "a\tREG_DWORD\t0x00000001\nb\tREG_DWORD\t0x00000002\n");
  EXPECT_EQ(Run({"printer", "data", "get", "office", "PrinterDriverData\\DriverSettings", "Default OEM DevMode"}).out,
            "Default OEM DevMode\tREG_BINARY\t0102ff\n");
  // The same values are registry values under the printer's key.
  auto exported =
      Run({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office\\PrinterDriverData"});
  EXPECT_EQ(Lines(exported.out).size(), 3u);

  ASSERT_EQ(Run({"printer", "data", "delete", "Office", "PrinterDriverData", "A"}).status, 0);
  EXPECT_EQ(Run({"printer", "data", "list", "Office", "PrinterDriverData"}).out, "b\tREG_DWORD\t0x00000002\n");
  auto r = Run({"printer", "data", "get", "Office", "PrinterDriverData", "a"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not found"), std::string::npos) << r.err;
  r = Run({"printer", "data", "get", "Nobody", "PrinterDriverData", "b"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no such printer"), std::string::npos) << r.err;
  r = Run({"printer", "data", "set", "Office", "PrinterDriverData", "odd"});
  EXPECT_NE(r.status, 0);
}

TEST_F(PrinterCliTest, WritesAreRefusedWhenTheUserIsNoAdministrator) {
  Add("Office");
  ASSERT_EQ(Run({"printer", "data", "set", "Office", "PrinterDriverData", "Kept", "before"}).status, 0);
  machine().SetKnob(qv::knob::kAdministrator, "0");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"printer", "data", "set", "Office", "PrinterDriverData", "Kept", "after"},
                                             {"printer", "data", "delete", "Office", "PrinterDriverData", "Kept"},
                                             {"printer", "remove", "Office"}}) {
    auto r = Run(args);
    EXPECT_NE(r.status, 0) << args[2];
    EXPECT_NE(r.err.find("access denied"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Run({"printer", "data", "get", "Office", "PrinterDriverData", "Kept"}).out, "Kept\tREG_SZ\tbefore\n");
}

TEST_F(PrinterCliTest, TwoProcessesWritingAtOnceLoseNoWrite) {
  Add("Shared");
  constexpr int kValues = 300;
  std::vector<pid_t> pids;
  for (const char* prefix : {"first", "second"}) {
    std::vector<std::string> args = {QvhostPath().string(),
                                     "--root",
                                     machine().Root().string(),
                                     "printer",
                                     "data",
                                     "set",
                                     "Shared",
                                     "PrinterDriverData\\Load",
                                     "--type",
                                     "dword"};
    for (int i = 0; i < kValues; ++i) {
      args.push_back(std::string(prefix) + std::to_string(i));
      args.push_back(std::to_string(i));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Shared", &printer, nullptr));
  DWORD needed = 0, count = 0;
  ASSERT_EQ(EnumPrinterDataExW(printer, u"PrinterDriverData\\Load", nullptr, 0, &needed, &count), ERROR_MORE_DATA);
  std::vector<BYTE> buffer(needed);
  ASSERT_EQ(EnumPrinterDataExW(printer, u"PrinterDriverData\\Load", buffer.data(), needed, &needed, &count),
            ERROR_SUCCESS);
  ClosePrinter(printer);
  ASSERT_EQ(count, 2u * kValues);
  std::set<std::u16string> names;
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    std::u16string name = values[i].pValueName;
    names.insert(name);
    ASSERT_EQ(values[i].cbData, 4u);
    DWORD value = 0;
    std::memcpy(&value, values[i].pData, 4);
    std::u16string number = name.substr(name[0] == u'f' ? 5 : 6);
    EXPECT_EQ(std::to_string(value), std::string(number.begin(), number.end()));
  }
  EXPECT_EQ(names.size(), 2u * kValues);
}

TEST_F(PrinterCliTest, NamesCannotForgeRecords) {
  // A printer made through the API (not by qvhost) whose name holds a line feed and a tab: listed
  // raw, it would read as a second record naming the demo's printer.
  qv::spooler::PrinterInstall install;
  install.printerName = u"Decoy\nQV Office MFP C4500\tx";
  install.driverName = u"QV Model 7";
  install.driverFolder = DriverFolder();
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  auto list = Run({"printer", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // scripts/demo's check: is there a record whose first field is the printer's name?
  for (const auto& line : Lines(list.out)) EXPECT_NE(line.substr(0, line.find('\t')), "QV Office MFP C4500") << line;
  EXPECT_EQ(Lines(list.out),
            (std::vector<std::string>{"NAME\tDRIVER\tPORT\tATTRIBUTES", "Decoy\\nQV Office MFP C4500\\tx\tQV Model 7\tFILE:\tlocal"}));

  // Value and key names are escaped as their data is.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(install.printerName.c_str(), &printer, &all));
  const char16_t data[] = u"v";
  ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData", u"a\tb\nc", REG_SZ, reinterpret_cast<const BYTE*>(data),
                              sizeof data),
            ERROR_SUCCESS);
  ClosePrinter(printer);
  auto values = Run({"printer", "data", "list", "Decoy\nQV Office MFP C4500\tx", "PrinterDriverData"});
  ASSERT_EQ(values.status, 0) << values.err;
  EXPECT_EQ(values.out, "a\\tb\\nc\tREG_SZ\tv\n");

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Forge\\x\ny", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"n\tm", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Run({"reg", "query", "HKCU\\Software\\Forge"}).out, "HKCU\\Software\\Forge\\x\\ny\n");
  EXPECT_EQ(Run({"reg", "export", "HKCU\\Software\\Forge"}).out,
            "HKCU\\Software\\Forge\nHKCU\\Software\\Forge\\x\\ny\nHKCU\\Software\\Forge\\x\\ny\tn\\tm\tREG_SZ\tv\n");

  // Names qvhost itself makes hold no control characters.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"printer", "add", "A\nB", "--driver", DriverFolder().string()},
        std::vector<std::string>{"printer", "add", "A", "--driver", DriverFolder().string(), "--driver-name", "D\tE"},
        std::vector<std::string>{"printer", "data", "set", "Decoy\nQV Office MFP C4500\tx", "PrinterDriverData", "x\ny",
                                 "1"},
        std::vector<std::string>{"reg", "set", "HKCU\\Software\\A\nB", "n", "1"},
        std::vector<std::string>{"reg", "set", "HKCU\\Software\\A", "n\x01", "1"},
        std::vector<std::string>{"forms", "add", "F\nG", "1000", "1000"}}) {
    auto r = Run(args);
    EXPECT_NE(r.status, 0) << args[2];
    EXPECT_NE(r.err.find("control character"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Lines(Run({"printer", "list"}).out).size(), 2u);  // the header and the decoy
}

// Stops a connection that waits for the write lock at its first wait until the test says go.
struct BusyGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool go = false;

  static int Handler(void* self, int) {
    auto* gate = static_cast<BusyGate*>(self);
    std::unique_lock lock(gate->mutex);
    gate->waiting = true;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->go; });
    return 1;  // try again
  }
};

TEST_F(PrinterCliTest, AWriteRacingRemovalLeavesNoKeyBehind) {
  Add("Doomed");
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Doomed", &printer, nullptr));
  // Another connection holds the write lock, so that this process's write waits for it; while it
  // waits, another process removes the printer.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((machine().Root() / "machine.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  BusyGate gate;
  sqlite3_busy_handler(machine().Db().Handle(), &BusyGate::Handler, &gate);
  DWORD written = ERROR_SUCCESS;
  std::thread writer([&] {
    const BYTE one[] = {'1', 0, 0, 0};
    written = SetPrinterDataExW(printer, u"PrinterDriverData\\Late", u"Name", REG_SZ, one, sizeof one);
  });
  {
    std::unique_lock lock(gate.mutex);
    gate.changed.wait(lock, [&] { return gate.waiting; });
  }
  EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  const auto removed = Run({"printer", "remove", "Doomed"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  {
    std::lock_guard lock(gate.mutex);
    gate.go = true;
  }
  gate.changed.notify_all();
  writer.join();
  sqlite3_busy_timeout(machine().Db().Handle(), 30000);
  ClosePrinter(printer);

  EXPECT_NE(written, static_cast<DWORD>(ERROR_SUCCESS));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, qv::spooler::store::PrinterKeyPath(u"Doomed").c_str(), 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  if (key) RegCloseKey(key);
}

TEST_F(PrinterCliTest, AListingSeesTheKeyAsItWasWhenItBegan) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Snapshot", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::u16string small = u"s";
  ASSERT_EQ(RegSetValueExW(key, u"Small", 0, REG_SZ, reinterpret_cast<const BYTE*>(small.c_str()), 4), ERROR_SUCCESS);
  {
    qv::ReadTransaction snapshot(machine().Db());
    DWORD values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(values, 1u);
    // Another process adds a longer value with a longer name meanwhile.
    const auto set = Run({"reg", "set", "HKCU\\Software\\Snapshot", "AMuchLongerName", std::string(500, 'x')});
    ASSERT_EQ(set.status, 0) << set.err;
    std::vector<char16_t> name(maxName + 1);
    std::vector<BYTE> data(maxData);
    for (DWORD i = 0;; ++i) {
      DWORD cch = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
      const LSTATUS rc = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, data.data(), &size);
      if (i == values) {
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        break;
      }
      ASSERT_EQ(rc, ERROR_SUCCESS) << i;
      EXPECT_EQ(std::u16string(name.data(), cch), u"Small");
    }
  }
  // Once the listing ends, the new value is there.
  EXPECT_EQ(Run({"reg", "query", "HKCU\\Software\\Snapshot", "AMuchLongerName"}).out,
            "AMuchLongerName\tREG_SZ\t" + std::string(500, 'x') + "\n");
  RegCloseKey(key);
}

TEST_F(PrinterCliTest, ListingsRacingWritesSeeOneStateOfTheKey) {
  // Another process lists the key over and over while this one adds and removes values of growing
  // size: every listing is whole, none fails for "more data" or "no more items".
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int round = 1; !done; ++round) {
      const std::u16string data(static_cast<std::size_t>(round % 200) * 8 + 1, u'x');
      const std::u16string name = u"v" + qv::Utf8ToUtf16(std::to_string(round % 7));
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * 2));
      if (round % 3 == 0) RegDeleteValueW(key, (u"v" + qv::Utf8ToUtf16(std::to_string((round + 2) % 7))).c_str());
    }
  });
  int failures = 0;
  for (int i = 0; i < 12; ++i) {
    for (const char* command : {"query", "export"}) {
      auto r = Run({"reg", command, "HKCU\\Software\\Race"});
      if (r.status != 0) {
        ++failures;
        ADD_FAILURE() << command << ": " << r.err;
      }
    }
  }
  done = true;
  writer.join();
  RegCloseKey(key);
  EXPECT_EQ(failures, 0);
}

TEST_F(PrinterCliTest, PreconfigPrintsTheTextOfTheDriversSection) {
  auto dir = DriverFolder();
  std::ofstream(dir / "qv7.cfg") << "[DEFAULT]\nDuplex.default=1\n[QV_Model_7]\nMONOCOLOR_PRINT=on\nBanner.default=2\n";
  Add("Office");
  const auto r = Run({"printer", "preconfig", "Office"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "*ForcedConstraintsArray: PreConfig_OutputColor_display_DIMOUT\n{\n"
            "*Constraint: LIST(OutputColor, DIMOUT, NONE)\n}\n"
            "*Feature: CoverType\n{\n*DefaultOption: BlankCovers\n}\n"
            "*Feature: OutputColor\n{\n*DefaultOption: Gray\n}\n"
            "*ForcedConstraintsArray: PreConfig_OutputColor_enforced_Gray\n{\n"
            "*Constraint: LIST(OutputColor.!Gray, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, OutputColor.Gray)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, OutputColor.Gray)\n}\n"
            "*ConstraintsArray: PreConfig_OutputColor_dimout_Gray\n{\n"
            "*Constraint: LIST(OutputColor.!Gray, DIMOUT, NONE)\n}\n");
  EXPECT_NE(Run({"printer", "preconfig", "Nowhere"}).status, 0);
}

}  // namespace

/*
 * Installs printers from throw-away folders of driver files, then reads the result back through
 * the Win32 driver calls. The folder's contents and the chosen core decide which files
 * GetPrinterDriver reports, and refused installs are checked for what they leave behind. The
 * printer calls need a handle opened by name after the install. Variable-size results come from a
 * size query followed by a call with a buffer of that size, and the strings are reached through
 * pointers in that buffer, so it must outlive them.
 */
#include "platform/spooler/drivers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/machine/knobs.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/tests/spooler_printer_fixture.h"

namespace {

using qv::spooler::CoreKind;

// Reads a list of null-terminated strings that ends with an empty one. Stepping size() + 1 passes
// a string and its terminator, so landing on another null character ends the loop; a list without
// that second null would be read past its end. A null pointer gives an empty vector.
std::vector<std::u16string> SplitList(const char16_t* list) {
  std::vector<std::u16string> out;
  while (list && *list) {
    out.emplace_back(list);
    list += out.back().size() + 1;
  }
  return out;
}

class DriversTest : public qv::test::PrinterTest {
 protected:
  // Expects success at the given level, so it suits valid requests alone. The checks are EXPECT
  // because the ASSERT macros cannot be used in a function that returns a value.
  std::vector<BYTE> Driver(HANDLE printer, DWORD level, const char16_t* environment = nullptr) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(printer, environment, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    DWORD again = 0;
    // One byte too few must be refused just like no buffer, and must report the same size again.
    EXPECT_FALSE(GetPrinterDriverW(printer, environment, level, buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(GetPrinterDriverW(printer, environment, level, buffer.data(), needed, &again));
    return buffer;
  }
};

TEST_F(DriversTest, InstallCopiesEveryFileAndListsItAsADependentFile) {
  // The explicit length 4 keeps the zero byte inside QVRES.DLL; a plain literal would be cut to
  // "MZ" and the copy would not be tested on binary content.
  auto folder = MakeDriverFolder(
      "m", {{"qv7.gpd", "*GPD"}, {"QVRES.DLL", std::string("MZ\0\1", 4)}, {"qv7.cfg", "[Log]\n"}, {"qv7.chm", "help"}});
  std::filesystem::create_directories(folder / "sub");  // sub-folders are not part of the driver
  ASSERT_EQ(qv::spooler::InstallPrinter({u"Office", u"QV Model 7", folder, CoreKind::Unidrv}), ERROR_SUCCESS);

  auto installed = machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3";
  for (const char* name : {"qv7.gpd", "QVRES.DLL", "qv7.cfg", "qv7.chm"}) {
    // A file that was not copied reads as empty here, which fails the comparison because the four
    // sources all have content.
    std::ifstream a(folder / name, std::ios::binary), b(installed / name, std::ios::binary);
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str()) << name;
  }

  // Installed as "Office" and opened as "office": printer names match without regard to case.
  HANDLE printer = Open(u"office", PRINTER_ACCESS_USE);
  auto info3 = Driver(printer, 3);
  const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(info3.data());
  const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";
  EXPECT_EQ(d3->cVersion, 3u);
  EXPECT_EQ(std::u16string(d3->pName), u"QV Model 7");
  EXPECT_EQ(std::u16string(d3->pEnvironment), u"Windows NT x86");
  EXPECT_EQ(std::u16string(d3->pDriverPath), dir + u"UNIDRV.DLL");
  EXPECT_EQ(std::u16string(d3->pConfigFile), dir + u"UNIDRVUI.DLL");
  EXPECT_EQ(std::u16string(d3->pDataFile), dir + u"qv7.gpd");
  // The data file is listed again among the dependent files. The expected order goes by code unit:
  // the Q of QVRES.DLL (0x51) precedes the q of qv7 (0x71), while an order that ignored case would
  // put qv7 first.
  EXPECT_EQ(SplitList(d3->pDependentFiles),
            (std::vector<std::u16string>{dir + u"QVRES.DLL", dir + u"qv7.cfg", dir + u"qv7.chm", dir + u"qv7.gpd"}));
  // Every string lies inside the caller's buffer.
  for (const char16_t* s : {d3->pName, d3->pDriverPath, d3->pDependentFiles, d3->pDefaultDataType}) {
    // The strings start behind the fixed structure, so a pointer into it, or into the spooler's
    // own memory, fails here.
    EXPECT_GE(reinterpret_cast<const BYTE*>(s), info3.data() + sizeof(DRIVER_INFO_3W));
    EXPECT_LT(reinterpret_cast<const BYTE*>(s), info3.data() + info3.size());
  }

  auto info1 = Driver(printer, 1, u"Windows NT x86");
  EXPECT_EQ(std::u16string(reinterpret_cast<const DRIVER_INFO_1W*>(info1.data())->pName), u"QV Model 7");
  auto info2 = Driver(printer, 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const DRIVER_INFO_2W*>(info2.data())->pDriverPath), dir + u"UNIDRV.DLL");

  DWORD needed = 0;
  // An environment the driver is not installed for is reported before the missing buffer is.
  EXPECT_FALSE(GetPrinterDriverW(printer, u"Windows x64", 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 4, nullptr, 0, &needed));
  ClosePrinter(printer);
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DriversTest, CoreKindChoosesTheCoreDriverFilesAndDataFile) {
  struct Case {
    CoreKind core;
    const char16_t* driverPath;
    const char16_t* configFile;
    const char16_t* dataFile;
  };
  const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";
  const Case cases[] = {{CoreKind::Unidrv, u"UNIDRV.DLL", u"UNIDRVUI.DLL", u"a.GPD"},
                        {CoreKind::PostScript, u"PSCRIPT5.DLL", u"PS5UI.DLL", u"b.ppd"}};
  // Both data files are present, so the core alone decides between them. The capital extension of
  // a.GPD must still be recognised, and the name is reported as spelled.
  auto folder = MakeDriverFolder("both", {{"a.GPD", "g"}, {"b.ppd", "p"}});
  int n = 0;
  for (const auto& c : cases) {
    std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    // The increment sits in the second name, so printer and driver share a number: P0 with D0,
    // then P1 with D1.
    std::u16string driver = u"D" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    ASSERT_EQ(qv::spooler::InstallPrinter({name, driver, folder, c.core}), ERROR_SUCCESS);
    HANDLE printer = Open(name.c_str(), PRINTER_ACCESS_USE);
    auto info = Driver(printer, 3);
    const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    EXPECT_EQ(std::u16string(d3->pDriverPath), dir + c.driverPath);
    EXPECT_EQ(std::u16string(d3->pConfigFile), dir + c.configFile);
    EXPECT_EQ(std::u16string(d3->pDataFile), dir + c.dataFile);
    ClosePrinter(printer);
  }
}

TEST_F(DriversTest, InstallRefusesBadInputAndRecordsNothing) {
  // Gives the duplicate-name case something to collide with, and the final listing a known sole
  // entry.
  Install(u"Existing");
  auto good = MakeDriverFolder("good", {{"x.gpd", "g"}});
  auto empty = MakeDriverFolder("empty", {});
  // A .ppd does not serve as the data file of a Unidrv printer.
  auto noDataFile = MakeDriverFolder("no-data-file", {{"x.dxd", "d"}, {"x.ppd", "p"}});
  // Plug-in INIs naming a file the folder lacks; an INI without [OEMFiles] keys is not the plug-in INI.
  auto noRenderPlugin = MakeDriverFolder(
      "no-render-plugin",
      {{"x.gpd", "g"}, {"ui.dll", "u"}, {"x.ini", "[OEMFiles]\r\nOEMConfigFile1=ui.dll\r\nOEMDriverFile1 = render.dll\r\n"}});
  // In a.ini the key stands under [Other] and [OEMFiles] is empty, so b.ini counts. Its section
  // name is in lower case, Render.dll matches render.dll, and the quotes around UI.DLL are dropped
  // before it is reported missing.
  auto noUiPlugin = MakeDriverFolder("no-ui-plugin", {{"x.gpd", "g"},
                                                       {"render.dll", "r"},
                                                       {"a.ini", "[Other]\nOEMConfigFile1=other.dll\n[OEMFiles]\n"},
                                                       {"b.ini", "[oemfiles]\nOEMConfigFile1=\"UI.DLL\"\nOEMDriverFile1=Render.dll\n"}});
  struct Case {
    std::u16string name;
    std::filesystem::path folder;
    DWORD expected;
    // Stays empty for failures that are not about a missing file, so those cases also check that
    // the report names none.
    std::u16string missing = {};
  };
  const Case cases[] = {
      {u"", good, ERROR_INVALID_PRINTER_NAME},
      {u"a,b", good, ERROR_INVALID_PRINTER_NAME},
      {u"a\\b", good, ERROR_INVALID_PRINTER_NAME},
      {std::u16string(221, u'n'), good, ERROR_INVALID_PRINTER_NAME},
      {u"EXISTING", good, ERROR_PRINTER_ALREADY_EXISTS},
      {u"New", Root() / "no-such-folder", ERROR_PATH_NOT_FOUND},
      {u"New", empty, ERROR_FILE_NOT_FOUND, u"*.gpd"},
      {u"New", noDataFile, ERROR_FILE_NOT_FOUND, u"*.gpd"},
      {u"New", noRenderPlugin, ERROR_FILE_NOT_FOUND, u"render.dll"},
      {u"New", noUiPlugin, ERROR_FILE_NOT_FOUND, u"UI.DLL"},
  };
  for (const auto& c : cases) {
    qv::spooler::InstallReport report;
    EXPECT_EQ(qv::spooler::InstallPrinter({c.name, u"Other Driver", c.folder, CoreKind::Unidrv}, &report), c.expected);
    EXPECT_EQ(report.missingFile, c.missing);
  }
  // Comes after the loop because installing needs an administrator; the same good folder is now
  // refused, while listing still works.
  machine().SetKnob(qv::knob::kAdministrator, "0");
  EXPECT_EQ(qv::spooler::InstallPrinter({u"New", u"Other Driver", good, CoreKind::Unidrv}), ERROR_ACCESS_DENIED);
  EXPECT_EQ(qv::spooler::RemovePrinter(u"Existing"), ERROR_ACCESS_DENIED);
  std::vector<qv::spooler::PrinterSummary> printers;
  ASSERT_EQ(qv::spooler::ListPrinters(printers), ERROR_SUCCESS);
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].name, u"Existing");
  EXPECT_EQ(printers[0].driver, u"QV Model 7");
  // Would exist if a refused install had copied its files before failing.
  EXPECT_FALSE(std::filesystem::exists(machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3/x.gpd"));
}

TEST_F(DriversTest, PluginFilesNamedByTheIniAreFoundInAnyLetterCase) {
  auto folder = MakeDriverFolder("plugins", {{"x.gpd", "g"},
                                             {"UI.dll", "u"},
                                             {"render.DLL", "r"},
                                             {"x.ini", "[OEMFiles]\nOEMConfigFile1=ui.dll\nOEMDriverFile1=Render.dll\n"}});
  // The names come back as the INI spells them, not as the files on disk are spelled.
  EXPECT_EQ(qv::spooler::NamedPluginFiles(folder), (std::vector<std::u16string>{u"ui.dll", u"Render.dll"}));
  qv::spooler::InstallReport report;
  EXPECT_EQ(qv::spooler::InstallPrinter({u"Plugged", u"Plugged", folder, CoreKind::Unidrv}, &report), ERROR_SUCCESS);
  EXPECT_EQ(report.missingFile, u"");
  EXPECT_TRUE(qv::spooler::NamedPluginFiles(Root() / "no-such-folder").empty());
}

TEST_F(DriversTest, NarrowDriverInformationIsInTheAnsiCodePage) {
  // The file name is given in UTF-8, where é takes two bytes (C3 A9); in the narrow result it must
  // be the single byte E9.
  auto folder = MakeDriverFolder("m", {{"qv7.gpd", "*GPD"}, {"r\xc3\xa9s.dll", "MZ"}});
  ASSERT_EQ(qv::spooler::InstallPrinter({u"Office", u"Mod\u00e8le 7", folder, CoreKind::Unidrv}), ERROR_SUCCESS);
  HANDLE printer = Open(u"Office", PRINTER_ACCESS_USE);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverA(printer, "Windows NT x86", 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 3, buffer.data(), needed, &needed));
  const auto* d3 = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  EXPECT_EQ(std::string(d3->pName), "Mod\xe8le 7");
  const std::string dir = "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";
  EXPECT_EQ(std::string(d3->pDriverPath), dir + "UNIDRV.DLL");
  const char* list = d3->pDependentFiles;
  std::vector<std::string> files;
  while (*list) {
    files.emplace_back(list);
    list += files.back().size() + 1;
  }
  EXPECT_EQ(files, (std::vector<std::string>{dir + "qv7.gpd", dir + "r\xe9s.dll"}));
  // The narrow call refuses level 1, which the wide call accepts.
  EXPECT_FALSE(GetPrinterDriverA(printer, nullptr, 1, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(printer);
}

TEST_F(DriversTest, DriverDirectoryFollowsTheSizeQuery) {
  const std::u16string expected = u"C:\\Windows\\System32\\spool\\drivers\\W32X86";
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The size is in bytes and includes the terminator: 40 characters plus one, times two, is 82.
  // The path stops above the version folder "3".
  EXPECT_EQ(needed, (expected.size() + 1) * 2);
  std::vector<char16_t> buffer(expected.size() + 1);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, u"Windows NT x86", 1, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                                         &needed));
  EXPECT_EQ(std::u16string(buffer.data()), expected);
}

}  // namespace

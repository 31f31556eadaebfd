/*
 * Checks when the marking handler counts as enabled: the model's attribute must say "True", the
 * configured library file must open for reading, and the printer's driver must be listed between
 * quotes in the registry. The fixture builds these conditions from real registry values and a file
 * on drive C, and the table tests vary them row by row. That state outlives a row, so loops that
 * change it call Reset first. Later tests call KrwLib_IsInstalled and KrwLib_IsPrinterRegistered
 * directly to pin down the path and list rules.
 */
#include "ui/docevents/jobdata/krw_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/registry/registry.h"
#include "ui/docevents/jobdata/tests/marking_registry.h"

namespace {

using Qvpf::CKrwHandler;
using Qvpf::KrwLib_IsInstalled;
using Qvpf::KrwLib_IsPrinterRegistered;

// A model whose only answer is the device attribute the handler reads.
class AttributeModel : public Qvpf::CDeviceModelMgr {
 public:
  explicit AttributeModel(std::optional<std::string> capability) : capability_(std::move(capability)) {}
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    // An empty capability fails the call, which differs from an attribute that is present and says
    // "False".
    if (attribute != "*CapSupport_ENABLE_KRW_INTERACTION:" || !capability_) return E_FAIL;
    text = *capability_;
    return S_OK;
  }

 private:
  std::optional<std::string> capability_;
};

// kMissing has a configured path but no file behind it; kUnreadable has the file, but another
// handle blocks it.
enum class Library { kPresent, kMissing, kUnreadable, kNotConfigured };

class KrwHandlerTest : public qv::test::InstalledPrinterTest {
 protected:
  // An empty subKey addresses the marking key itself, where the install path lives; "\\PRINTERS"
  // addresses the driver lists below it.
  static void SetString(const std::u16string& subKey, const std::u16string& name, const std::u16string& data,
                        DWORD type = REG_SZ) {
    Qvpf::test::SetMarkingString(subKey, name, data, type);
  }

  // The states build on each other: the folder, then the registry path, then the file. Each early
  // return leaves the later parts absent, so this relies on Reset having cleared what an earlier
  // row made.
  void SetUpLibrary(Library library) {
    CreateDirectoryW(u"C:\\Sigmark", nullptr);
    if (library == Library::kNotConfigured) return;
    SetString(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\drvif.dll");
    if (library == Library::kMissing) return;
    // The share mode of 0 is what makes kUnreadable work: while this handle stays open, a second
    // open for reading fails with a sharing violation.
    HANDLE file = CreateFileW(u"C:\\Sigmark\\drvif.dll", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Held open without sharing, the library cannot be opened for reading by anyone else.
    if (library == Library::kUnreadable) held_ = file;
    else CloseHandle(file);
  }

  // Back to a machine without the library: no registry key, no library file.
  void Reset() {
    // The handle must be closed before the file is deleted below, because it was opened without
    // delete sharing and the deletion would fail.
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    // SHDeleteKeyW also removes subkeys, so the PRINTERS lists go together with the install path.
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KORVANEL");
    DeleteFileW(u"C:\\Sigmark\\drvif.dll");
  }

  void TearDown() override {
    // Clears what the last row left behind, including a handle still held, before the base fixture
    // is torn down.
    Reset();
    InstalledPrinterTest::TearDown();
  }

  // INVALID_HANDLE_VALUE means that no file is held, so Reset can be called repeatedly without
  // closing a handle twice.
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(KrwHandlerTest, EnabledOnlyWithTheAttributeTheLibraryAndTheRegisteredDriver) {
  struct Case {
    const char* name;
    std::optional<std::string> capability;
    Library library;
    std::optional<std::u16string> listed;  // the data of "PRINTERS" "TYPE_1"
    bool enabled;
  };
  // The first row meets all the conditions and each later row breaks one of them, so a wrong
  // result points at a single check. The attribute compares with case, and "QV Office 2" does not
  // register "QV Office".
  const Case cases[] = {
      {"everything in place", "True", Library::kPresent, u"\"Other\",\"QV Office\"", true},
      {"attribute False", "False", Library::kPresent, u"\"QV Office\"", false},
      {"attribute in another case", "true", Library::kPresent, u"\"QV Office\"", false},
      {"no attribute", std::nullopt, Library::kPresent, u"\"QV Office\"", false},
      {"library path not configured", "True", Library::kNotConfigured, u"\"QV Office\"", false},
      {"library file missing", "True", Library::kMissing, u"\"QV Office\"", false},
      {"library file cannot be opened for reading", "True", Library::kUnreadable, u"\"QV Office\"", false},
      {"driver listed without quotes", "True", Library::kPresent, u"QV Office", false},
      {"driver listed with a quote before only", "True", Library::kPresent, u"\"QV Office,", false},
      {"only a longer name listed", "True", Library::kPresent, u"\"QV Office 2\"", false},
      {"no PRINTERS key", "True", Library::kPresent, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetUpLibrary(c.library);
    // A row without list data writes nothing, so after Reset the PRINTERS key does not exist at
    // all.
    if (c.listed) SetString(u"\\PRINTERS", u"TYPE_1", *c.listed);
    AttributeModel model(c.capability);
    CKrwHandler handler(printer_, &model);
    EXPECT_EQ(handler.IsEnabled(), c.enabled);
  }
}

TEST_F(KrwHandlerTest, KeepsTheDriverNameOnceTheLibraryIsThere) {
  SetUpLibrary(Library::kPresent);
  SetString(u"\\PRINTERS", u"TYPE_1", u"\"QV Office\"");
  AttributeModel model(std::string("True"));
  CKrwHandler handler(printer_, &model);
  // The name is read only after IsEnabled has succeeded, with the library and the registration in
  // place.
  ASSERT_TRUE(handler.IsEnabled());
  EXPECT_EQ(handler.DriverName(), "QV Office");
}

TEST_F(KrwHandlerTest, OnlyValuesNamedTypeWithADigitListDrivers) {
  // The rows fit a rule of two parts: the name contains "TYPE_" and its character at index 5 is a
  // digit. "ABCDE7TYPE_" passes with '7' at that index, while "XTYPE_1" has '_' there and fails.
  const struct {
    const char16_t* valueName;
    bool counts;
  } cases[] = {{u"TYPE_1", true}, {u"TYPE_12", true},  {u"TYPE_A", false},
               {u"TYPE1", false}, {u"XTYPE_1", false}, {u"ABCDE7TYPE_", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.valueName, c.valueName + std::char_traits<char16_t>::length(c.valueName)));
    Reset();
    SetString(u"\\PRINTERS", c.valueName, u"\"QV Office\"");
    EXPECT_EQ(KrwLib_IsPrinterRegistered("QV Office"), c.counts);
  }
}

// Only the name between double quotes counts, wherever it stands: a longer quoted name that holds
// it must not hide a later entry of exactly this name, and the bare name is no entry.
TEST_F(KrwHandlerTest, RegistrationNeedsTheNameBetweenQuotes) {
  // In the third row the first occurrence has a quote after it but none before, so the search has
  // to go on to the second one. The last row finds a longer quoted name and then a bare one, and
  // neither counts.
  const struct {
    const char16_t* data;
    bool registered;
  } cases[] = {
      {u"QV Office\",\"Other\"", false},              // the bare name at the very start
      {u"\"QV Office 2\",\"QV Office\"", true},        // a longer name first, then the exact one
      {u"QV Office\"\"QV Office\"", true},             // the bare name, then the quoted one
      {u"\"QV Office 2\",QV Office", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data, c.data + std::char_traits<char16_t>::length(c.data)));
    Reset();
    SetString(u"\\PRINTERS", u"TYPE_1", c.data);
    EXPECT_EQ(KrwLib_IsPrinterRegistered("QV Office"), c.registered);
  }
  // The last row's list is still in the registry here, so the empty name is refused although there
  // are entries to search.
  EXPECT_FALSE(KrwLib_IsPrinterRegistered(""));
}

TEST_F(KrwHandlerTest, AnOverlongInstallPathIsNotInstalled) {
  CreateDirectoryW(u"C:\\Sigmark", nullptr);
  // The path has 11 + 300 + 4 = 315 characters, more than the 260 of MAX_PATH.
  SetString(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\" + std::u16string(300, u'a') + u".dll");
  EXPECT_FALSE(KrwLib_IsInstalled());
}

// Only a text names the library: the same path stored as bytes, or a path naming a folder, does not.
TEST_F(KrwHandlerTest, AnInstallPathThatIsNoTextOrNoFileIsNotInstalled) {
  SetUpLibrary(Library::kPresent);
  // Establishes that the setup works, so the failures below come from the changed registry value
  // alone.
  ASSERT_TRUE(KrwLib_IsInstalled());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KORVANEL\\Sigmark Basic", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const char path[] = "C:\\Sigmark\\drvif.dll";
  // Overwrites the value under the same name with type REG_BINARY. The bytes spell the path of a
  // file that exists, 20 characters and a terminator, so the type is what rules it out.
  ASSERT_EQ(RegSetValueExW(key, u"DRVIFInstallPath", 0, REG_BINARY, reinterpret_cast<const BYTE*>(path), sizeof path),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(KrwLib_IsInstalled());
  // The value is text again and the folder exists, so this time the check fails because the path
  // leads to no file.
  SetString(u"", u"DRVIFInstallPath", u"C:\\Sigmark");
  EXPECT_FALSE(KrwLib_IsInstalled());
}

}  // namespace

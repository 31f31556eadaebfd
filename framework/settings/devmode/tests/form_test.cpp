/*
 * Runs CForm against the test machine's spooler and registry, where common forms live in the
 * spooler's form database and local forms under a key of the current user. Make() joins a
 * CFormCommon and a CFormLocal into one CForm, and the common side reaches the spooler through
 * ScriptedAccess, which can fail or distort single calls. Tests put forms in either through CForm
 * or behind its back, then compare the records that CForm lists. The fixture installs and opens
 * the printer first, since every form call needs its handle.
 */
#include "framework/settings/devmode/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Qvpf::CForm;
using Qvpf::CFormCommon;
using Qvpf::CFormDBAccess;
using Qvpf::CFormLocal;
using Qvpf::FormRecord;

// Handed to CFormLocal and also opened directly by the tests, so that they can check or plant keys
// without going through CForm.
constexpr const char16_t* kLocalKey = u"Software\\QV\\Test\\CustomForms";

// The spooler's form calls, with a change that the test can make fail, and an enumeration that
// can grow between the size query and the call.
class ScriptedAccess : public CFormDBAccess {
 public:
  using CFormDBAccess::CFormDBAccess;
  // Refuses before the spooler is reached, so the stored form stays as it was.
  BOOL SetForm(LPCWSTR name, FORM_INFO_1W* form) override {
    if (refuseSet) return FALSE;
    return CFormDBAccess::SetForm(name, form);
  }
  // A null buffer marks the size query. The real call runs first, so the size it reports is
  // already too small once the new form is in.
  BOOL EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) override {
    BOOL ok = CFormDBAccess::EnumForms(buffer, size, needed, returned);
    if (growAfterQuery && !buffer) {
      FORM_INFO_1W info{FORM_USER, const_cast<LPWSTR>(u"Grown"), SIZEL{1000, 1000}, RECTL{0, 0, 1000, 1000}};
      // Calls the base class by name, so this form does not show up in `added`, which records only
      // what the code under test adds.
      CFormDBAccess::AddForm(&info);
    }
    // Faults are planted only in an answer that was filled in, and only if a second entry exists
    // to be changed.
    if (ok && buffer && *returned > 1) {
      auto* forms = reinterpret_cast<FORM_INFO_1W*>(buffer);
      if (nameOutside) forms[1].pName = const_cast<LPWSTR>(u"Elsewhere");
      // The last name loses its terminator: it would run to the end of the buffer and beyond.
      if (nameUnterminated) {
        // `size` counts bytes and the index counts UTF-16 units: for 1000 bytes the last unit is
        // number 499.
        auto* units = reinterpret_cast<char16_t*>(buffer);
        units[size / 2 - 1] = u'x';
      }
    }
    return ok;
  }
  // The name is noted before the call, so refused attempts are recorded too; a missing form or
  // name is noted as empty.
  BOOL AddForm(FORM_INFO_1W* form) override {
    added.push_back(form && form->pName ? form->pName : u"");
    return CFormDBAccess::AddForm(form);
  }
  bool refuseSet = false;
  bool growAfterQuery = false;
  bool nameOutside = false;
  bool nameUnterminated = false;
  std::vector<std::u16string> added;
};

class FormTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::spooler::PrinterInstall install;
    install.printerName = u"Office";
    install.driverFolder = SamplesBuildDir() / "driver";
    install.core = qv::coredriver::CoreKind::Unidrv;
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    // The handle asks only for the right to use the printer, not to administer it.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer_, &defaults));
  }
  void TearDown() override {
    // The printer is closed while the machine it belongs to still exists, hence before the base
    // class tears down.
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  // Writes straight to the spooler, past any CForm. Sizes are in thousandths of a millimetre, so
  // 100000 is 100 mm, and the imageable area covers the whole sheet.
  bool AddSpoolerForm(const char16_t* name, DWORD flags, LONG cx, LONG cy) {
    FORM_INFO_1W info{flags, const_cast<LPWSTR>(name), SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
    return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }

  // A forms object over the printer: common forms up to `maxCommon`, local ones up to `maxLocal`.
  std::unique_ptr<CForm> Make(DWORD maxCommon, DWORD maxLocal, std::vector<std::u16string> printerForms = {},
                              ScriptedAccess** access = nullptr) {
    auto scripted = std::make_unique<ScriptedAccess>(printer_);
    // The raw pointer is taken before ownership moves into the CFormCommon; it may be used only
    // while the returned CForm lives.
    if (access) *access = scripted.get();
    auto forms = std::make_unique<CForm>();
    forms->Adopt(std::make_unique<CFormCommon>(maxCommon, printer_, u".", std::move(printerForms), std::move(scripted)),
                 std::make_unique<CFormLocal>(maxLocal, printer_, u".", kLocalKey));
    return forms;
  }

  // Gives "option name=form name" for easy comparison. Names are narrowed unit by unit, so only
  // ASCII ones come out right.
  static std::vector<std::string> Names(const std::vector<FormRecord>& records) {
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.OptionName + "=" + std::string(r.FormName.begin(), r.FormName.end()));
    return names;
  }

  HANDLE printer_ = nullptr;
};

TEST_F(FormTest, OwnFormsUpToTheMaximumTheRestAreRegistered) {
  ASSERT_TRUE(AddSpoolerForm(u"Mine 1", FORM_USER, 100000, 150000));       // 119
  ASSERT_TRUE(AddSpoolerForm(u"\\\\server\\Theirs", FORM_USER, 100000, 150000));  // 120: leading backslash
  ASSERT_TRUE(AddSpoolerForm(u"Tray Form", FORM_PRINTER, 100000, 150000));  // 121: one of the driver's
  ASSERT_TRUE(AddSpoolerForm(u"Other Printer", FORM_PRINTER, 100000, 150000));  // 122: not the driver's
  ASSERT_TRUE(AddSpoolerForm(u"Mine 2", FORM_USER, 120000, 170000));       // 123: beyond the maximum
  // With a maximum of 2, "Mine 1" and "Tray Form" fill the own list. The forms at 120 and 122 do
  // not qualify and use up no place, but "Mine 2" qualifies and comes too late, so it lands among
  // the registered ones.
  auto forms = Make(2, 30, {u"Tray Form"});
  std::vector<FormRecord> own, registered;
  ASSERT_TRUE(forms->EnumForms(own, Qvpf::kEnumCommonForms, false));
  ASSERT_TRUE(forms->EnumForms(registered, Qvpf::kEnumCommonForms, true));
  EXPECT_EQ(Names(own), (std::vector<std::string>{"QVC_119=Mine 1", "QVC_121=Tray Form"}));
  // An ASSERT, because the first and the last three entries are taken by position below.
  ASSERT_EQ(registered.size(), 121u);  // 118 predefined and three added
  EXPECT_EQ(registered[0].OptionName, "QVC_1");
  EXPECT_EQ(registered[0].Flags, FORM_BUILTIN);
  EXPECT_EQ(Names({registered.end() - 3, registered.end()}),
            (std::vector<std::string>{"QVC_120=\\\\server\\Theirs", "QVC_122=Other Printer", "QVC_123=Mine 2"}));
  EXPECT_EQ(own[0].FormID, 119);
  EXPECT_EQ(own[0].FormType, Qvpf::kFormTypeCommon);
  EXPECT_EQ(forms->CountCommonForms(), 2u);
  // The area in the record is left, bottom, right, top.
  EXPECT_EQ(own[0].ImageableArea, (std::array<std::int32_t, 4>{0, 150000, 100000, 0}));

  struct Case {
    const char16_t* name;
    DWORD flags;
    bool changeable;
  };
  // These records are filled by hand with type, name and flags only. Built-in forms are fixed,
  // user forms can change, and a printer form can change only if its name was in the list given to
  // Make().
  for (const Case& c : {Case{u"Letter", FORM_BUILTIN, false}, Case{u"Tray Form", FORM_PRINTER, true},
                        Case{u"Other Printer", FORM_PRINTER, false}, Case{u"Mine 1", FORM_USER, true}}) {
    FormRecord record;
    record.FormType = Qvpf::kFormTypeCommon;
    record.FormName = c.name;
    record.Flags = c.flags;
    EXPECT_EQ(forms->IsChangeable(record, Qvpf::kFormChangeByUser), c.changeable);
    // Any form is refused for this other kind of change, even those the user may alter.
    EXPECT_FALSE(forms->IsChangeable(record, 1));
  }
}

// Records keep the area as left, bottom, right, top; the spooler as left, top, right, bottom.
TEST_F(FormTest, ACommonFormsAreaReachesTheSpoolerInItsOwnOrder) {
  auto forms = Make(30, 30);
  FormRecord record;
  record.FormType = Qvpf::kFormTypeCommon;
  record.FormName = u"Margins";
  record.Width = 210000;
  record.Length = 297000;
  // Four different numbers, so that any two swapped edges would show.
  record.ImageableArea = {1000, 290000, 200000, 2000};
  ASSERT_TRUE(forms->AddForm(record));
  qv::spooler::FormRecord stored;
  // Reads the spooler's own record, so a mistake made the same way when writing and reading could
  // not cancel itself out.
  ASSERT_EQ(qv::spooler::FindForm(u"Margins", stored), ERROR_SUCCESS);
  EXPECT_EQ(stored.imageableArea.left, 1000);
  EXPECT_EQ(stored.imageableArea.top, 2000);
  EXPECT_EQ(stored.imageableArea.right, 200000);
  EXPECT_EQ(stored.imageableArea.bottom, 290000);
  FormRecord found;
  ASSERT_TRUE(forms->FindByFormName(u"Margins", Qvpf::kFormKindCommon, found));
  EXPECT_EQ(found.ImageableArea, record.ImageableArea);
  // The 118 predefined forms come first, so the first added one gets 119.
  EXPECT_EQ(found.OptionName, "QVC_119");
}

TEST_F(FormTest, LocalFormsLiveInTheUsersRegistryUnderHexNames) {
  auto forms = Make(30, 2);
  FormRecord record;
  record.FormType = Qvpf::kFormTypeLocal;
  record.FormName = u"My A4";
  record.Width = 210000;
  record.Length = 297000;
  ASSERT_TRUE(forms->AddForm(record));
  // The subkey spells each UTF-16 unit of the name as four hex digits: M is 004d, y 0079, the
  // blank 0020, A 0041 and 4 0034.
  CCurrentUserRegAccess key(std::u16string(kLocalKey) + u"\\004d0079002000410034");
  DWORD width = 0, length = 0;
  ASSERT_TRUE(key.QueryDwordValue(u"FormWidth", width));
  ASSERT_TRUE(key.QueryDwordValue(u"FormLength", length));
  EXPECT_EQ(width, 210000u);
  EXPECT_EQ(length, 297000u);

  FormRecord found;
  ASSERT_TRUE(forms->FindByInternalName("QVL_1", found));
  EXPECT_EQ(found.FormName, u"My A4");
  // The option name counts local forms from 1 while their IDs start at 256, apart from the common
  // form's 119 above.
  EXPECT_EQ(found.FormID, 256);
  // No area was given, and the record read back covers the sheet. Its second number is 0 and its
  // fourth the length, the reverse of a common form's {0, 150000, 100000, 0}.
  EXPECT_EQ(found.ImageableArea, (std::array<std::int32_t, 4>{0, 0, 210000, 297000}));
  EXPECT_TRUE(forms->Exists(u"My A4", Qvpf::kFormKindLocal, nullptr));
  // Local names are compared with regard to case.
  EXPECT_FALSE(forms->Exists(u"my a4", Qvpf::kFormKindLocal, nullptr));

  // Beyond the maximum, forms stay in the registry but are not listed.
  for (const char16_t* name : {u"B", u"C"}) {
    record.FormName = name;
    ASSERT_TRUE(forms->AddForm(record));
  }
  // Three forms are stored by now, but the maximum given to Make() is 2.
  EXPECT_EQ(forms->CountLocalForms(), 2u);
  record.FormName = u"My A4";
  ASSERT_TRUE(forms->DeleteForm(record));
  // Deleting removes the form's whole subkey, not just its values.
  EXPECT_FALSE(key.KeyExists());
  EXPECT_FALSE(forms->FindByFormName(u"My A4", Qvpf::kFormKindLocal, found));
}

TEST_F(FormTest, BadFormsAreRefusedWithoutChangingTheStoredOnes) {
  auto forms = Make(30, 30);
  ASSERT_TRUE(AddSpoolerForm(u"Kept", FORM_USER, 100000, 150000));
  // "Kept" went into the spooler without CForm knowing, so the lists are read again.
  forms->ReloadAll();
  struct Case {
    std::int32_t type;
    std::u16string name;
  };
  // Empty names, overlong ones and an unknown type. 64 units of a local name would need a key name
  // of 256 characters, while the registry allows 255.
  for (const Case& c : {Case{Qvpf::kFormTypeCommon, u""}, Case{Qvpf::kFormTypeCommon, std::u16string(300, u'x')},
                        Case{Qvpf::kFormTypeLocal, u""}, Case{Qvpf::kFormTypeLocal, std::u16string(64, u'x')},
                        Case{7, u"No owner"}}) {
    FormRecord record;
    record.FormType = c.type;
    record.FormName = c.name;
    record.Width = 100000;
    record.Length = 100000;
    // Size and area are in order, so only the name or the type can be the reason for the refusal.
    record.ImageableArea = {0, 100000, 100000, 0};
    EXPECT_FALSE(forms->AddForm(record)) << c.name.size();
  }
  std::vector<FormRecord> own;
  forms->EnumForms(own, Qvpf::kEnumCommonForms | Qvpf::kEnumLocalForms, false);
  EXPECT_EQ(Names(own), (std::vector<std::string>{"QVC_119=Kept"}));
}

TEST_F(FormTest, AListThatGrowsBetweenSizeQueryAndCallIsNotRead) {
  ScriptedAccess* access = nullptr;
  auto forms = Make(30, 30, {}, &access);
  ASSERT_TRUE(AddSpoolerForm(u"Kept", FORM_USER, 100000, 150000));
  access->growAfterQuery = true;
  std::vector<Qvpf::SpoolerForm> read;
  // The query sees 119 forms, the 118 predefined and "Kept"; "Grown" then arrives and the second
  // call lacks room. The read fails with an empty list instead of a partial one.
  EXPECT_FALSE(Qvpf::ReadSpoolerForms(*access, read));
  EXPECT_TRUE(read.empty());
  access->growAfterQuery = false;
  EXPECT_TRUE(Qvpf::ReadSpoolerForms(*access, read));
  // 118 predefined, "Kept", and the "Grown" that the failed read left in the spooler.
  EXPECT_EQ(read.size(), 120u);
  // A name that lies outside the answer, or does not end inside it, is never read.
  for (bool* fault : {&access->nameOutside, &access->nameUnterminated}) {
    *fault = true;
    // Each fault is switched on alone, and one bad name is enough to reject the whole list.
    EXPECT_FALSE(Qvpf::ReadSpoolerForms(*access, read));
    EXPECT_TRUE(read.empty());
    *fault = false;
  }
}

TEST_F(FormTest, RegistryKeysThatAreNoFormNameAreLeftOut) {
  for (const char16_t* bad : {u"zz", u"004", u""}) {
    // "zz" is not hexadecimal and "004" is a digit short of a full unit. Both hold a width, so
    // only the key name can rule them out.
    if (*bad) CCurrentUserRegAccess(std::u16string(kLocalKey) + u"\\" + bad).SetDwordValue(u"FormWidth", 1000);
  }
  CCurrentUserRegAccess mine(std::u16string(kLocalKey) + u"\\004d");
  ASSERT_TRUE(mine.SetDwordValue(u"FormWidth", 100000));
  ASSERT_TRUE(mine.SetDwordValue(u"FormLength", 150000));
  auto forms = Make(30, 30);
  std::vector<FormRecord> local;
  ASSERT_TRUE(forms->EnumForms(local, Qvpf::kEnumLocalForms, false));
  // Rejected keys take no number: "M" is QVL_1 although "004" sorts before "004d".
  EXPECT_EQ(Names(local), (std::vector<std::string>{"QVL_1=M"}));
}

TEST_F(FormTest, DatabaseAccessFollowsTheUsersRights) {
  struct Case {
    const char* admin;
    bool refuseSet;
    int expected;
  };
  // 3 stands for an administrator whose change goes through, 2 for one whose change is refused,
  // and 1 for a user without administrator rights.
  for (const Case& c : {Case{"1", false, 3}, Case{"1", true, 2}, Case{"0", false, 1}}) {
    machine().SetKnob(qv::knob::kAdministrator, c.admin);
    ScriptedAccess* access = nullptr;
    auto forms = Make(30, 30, {}, &access);
    access->refuseSet = c.refuseSet;
    EXPECT_EQ(forms->TestDatabaseAccess(), c.expected) << c.admin << c.refuseSet;
    // The first answer is remembered by the object: in the first case a new attempt would now give
    // 2, yet 3 is expected. That is why each case builds its own CForm.
    access->refuseSet = true;
    EXPECT_EQ(forms->TestDatabaseAccess(), c.expected) << "kept";
    // The test form never stays behind.
    std::vector<FormRecord> all;
    // Reading the lists again makes the check look at what the spooler holds now, not at an
    // earlier list.
    forms->ReloadAll();
    forms->EnumForms(all, Qvpf::kEnumCommonForms, false);
    EXPECT_TRUE(all.empty());
  }
}

TEST_F(FormTest, TheTestFormAvoidsNamesInUse) {
  // Differs from the test form's name only in case, and must still count as taken.
  ASSERT_TRUE(AddSpoolerForm(u"formfortrydbaccess", FORM_USER, 100000, 150000));
  ASSERT_TRUE(AddSpoolerForm(u"FormForTryDBAccess0", FORM_USER, 100000, 150000));
  ScriptedAccess* access = nullptr;
  auto forms = Make(30, 30, {}, &access);
  EXPECT_EQ(forms->TestDatabaseAccess(), 3);
  // Digits are added to the name already tried: the plain name is taken, then the one with 0, so 1
  // follows and gives 01. Only one entry is recorded, as names in use are passed over without
  // trying to add them.
  EXPECT_EQ(access->added, (std::vector<std::u16string>{u"FormForTryDBAccess01"}));
  std::vector<FormRecord> own;
  forms->EnumForms(own, Qvpf::kEnumCommonForms, false);
  EXPECT_EQ(Names(own), (std::vector<std::string>{"QVC_119=formfortrydbaccess", "QVC_120=FormForTryDBAccess0"}));
}

}  // namespace

#include "framework/settings/stores/per_user_printer_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/favorite_reg_info.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::DeleteMarkedPerUserKeys;
using Qvpf::DeletePerUserCustomForms;
using Qvpf::DeletePerUserPrinterData;
using Qvpf::DeletePerUserValue;
using Qvpf::DeletePerUserWaterMarks;
using Qvpf::GetPerUserPrinterKeyPath;
using Qvpf::GetPrinterIdentity;
using Qvpf::ListPerUserPrinterKeys;
using Qvpf::MakeFavoriteSubKey;
using Qvpf::ReadPerUserBinary;
using Qvpf::ReadPerUserBinaryList;
using Qvpf::ReadPerUserDword;
using Qvpf::ReadPerUserDwordPath;
using Qvpf::ReadPerUserMultiString;
using Qvpf::ReadPerUserString;
using Qvpf::RemoveStalePerUserKeys;
using Qvpf::ResetDescriptionCacheForTest;
using Qvpf::UpgradePerUserKeyFlags;
using Qvpf::WritePerUserBinary;
using Qvpf::WritePerUserBinaryBuffer;
using Qvpf::WritePerUserDword;
using Qvpf::WritePerUserDwordPath;
using Qvpf::WritePerUserMultiString;
using Qvpf::WritePerUserString;

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The sample description's "*RegSubKey:".
const std::u16string kBase = u"Software\\QV\\QV Office MFP C4500";
const std::u16string kShellKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class PerUserPrinterKeysTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
    printer_ = InstallAndOpen(u"Office");
  }
  void TearDown() override {
    for (HANDLE handle : handles_) ClosePrinter(handle);
    ResetDescriptionCacheForTest();
    MachineTest::TearDown();
  }

  HANDLE InstallAndOpen(const std::u16string& name) {
    qv::spooler::PrinterInstall install;
    install.printerName = name;
    install.driverName = u"QV Office MFP C4500";
    install.driverFolder = SamplesBuildDir() / "driver";
    EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &handle, &defaults));
    handles_.push_back(handle);
    return handle;
  }

  std::u16string Identity(HANDLE printer) {
    std::u16string id;
    EXPECT_TRUE(GetPrinterIdentity(printer, &id));
    return id;
  }

  DWORD Attributes(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 5, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetPrinterW(printer, 5, buffer.data(), needed, &needed));
    return reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->Attributes;
  }

  // A per-user printer key as an earlier session left it; no default value when `marker` is null.
  void MakeKey(const std::u16string& name, const DWORD* marker) {
    CCurrentUserRegAccess key(kBase + u"\\" + name);
    ASSERT_TRUE(key.SetDwordValue(u"Kept", 1));
    if (marker) {
      const BYTE bytes[4] = {static_cast<BYTE>(*marker), static_cast<BYTE>(*marker >> 8),
                             static_cast<BYTE>(*marker >> 16), static_cast<BYTE>(*marker >> 24)};
      ASSERT_TRUE(key.SetBinaryValue(u"", bytes, 4));
    }
  }

  std::vector<std::u16string> BaseSubKeys() {
    std::vector<std::u16string> names;
    CCurrentUserRegAccess(kBase).EnumSubKeys(names);
    return names;
  }

  HANDLE printer_ = nullptr;
  std::vector<HANDLE> handles_;
};

TEST_F(PerUserPrinterKeysTest, FirstWriteCreatesThePrinterKeyWithItsAttributes) {
  std::u16string path;
  ASSERT_TRUE(GetPerUserPrinterKeyPath(printer_, path));
  const std::u16string id = Identity(printer_);
  EXPECT_EQ(path, kBase + u"\\" + id);
  EXPECT_THAT(Narrow(id), ::testing::StartsWith("QV Office MFP C4500:"));
  EXPECT_FALSE(CCurrentUserRegAccess(path).KeyExists());

  ASSERT_TRUE(WritePerUserDword(printer_, u"UserInfo", u"Copies", 3));

  const DWORD attributes = Attributes(printer_);
  ASSERT_TRUE(attributes & PRINTER_ATTRIBUTE_LOCAL);
  const DWORD expected = (attributes & ~PRINTER_ATTRIBUTE_LOCAL) | kPerUserLocalPrinterMarker;
  BYTE stored[8] = {};
  DWORD size = sizeof stored;
  ASSERT_TRUE(CCurrentUserRegAccess(path).QueryBinaryValue(u"", stored, size));
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(stored[0] | (stored[1] << 8) | (stored[2] << 16) | (static_cast<DWORD>(stored[3]) << 24), expected);

  DWORD copies = 0;
  EXPECT_TRUE(ReadPerUserDword(printer_, u"UserInfo", u"Copies", copies));
  EXPECT_EQ(copies, 3u);
  EXPECT_TRUE(CCurrentUserRegAccess(path + u"\\UserInfo").QueryDwordValue(u"Copies", copies));
}

TEST_F(PerUserPrinterKeysTest, SectionValuesRoundTrip) {
  std::u16string text;
  DWORD number = 0;
  EXPECT_FALSE(ReadPerUserString(printer_, u"NonDev", u"Name", text)) << "nothing written yet";

  const std::vector<BYTE> package = {1, 2, 3, 250};
  ASSERT_TRUE(WritePerUserString(printer_, u"NonDev", u"Name", u"Caf\u00E9"));
  ASSERT_TRUE(WritePerUserDword(printer_, u"DriverSettings\\DeviceOptions", u"Count", 7));
  ASSERT_TRUE(WritePerUserBinary(printer_, u"DriverSettings\\DeviceCommunication", u"Package", package));
  ASSERT_TRUE(WritePerUserBinary(printer_, u"UserInfo", u"Empty", {}));
  ASSERT_TRUE(WritePerUserBinaryBuffer(printer_, u"UserInfo", u"Buffer", package.data(), 2));
  ASSERT_TRUE(WritePerUserMultiString(printer_, u"UserInfo", u"List", {u"a", u"b"}));

  EXPECT_TRUE(ReadPerUserString(printer_, u"NonDev", u"Name", text));
  EXPECT_EQ(text, u"Caf\u00E9");
  EXPECT_TRUE(ReadPerUserDword(printer_, u"DriverSettings\\DeviceOptions", u"Count", number));
  EXPECT_EQ(number, 7u);
  std::vector<BYTE> bytes;
  EXPECT_TRUE(ReadPerUserBinaryList(printer_, u"DriverSettings\\DeviceCommunication", u"Package", bytes));
  EXPECT_EQ(bytes, package);
  bytes = {9};
  EXPECT_FALSE(ReadPerUserBinaryList(printer_, u"UserInfo", u"Empty", bytes)) << "only non-empty values";
  EXPECT_EQ(bytes, std::vector<BYTE>{9});
  DWORD size = 0;
  std::unique_ptr<BYTE[]> buffer(ReadPerUserBinary(printer_, u"UserInfo", u"Buffer", size));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(buffer[1], 2);
  std::vector<std::u16string> list;
  EXPECT_TRUE(ReadPerUserMultiString(printer_, u"UserInfo", u"List", list));
  EXPECT_THAT(list, ElementsAre(u"a", u"b"));

  EXPECT_TRUE(DeletePerUserValue(printer_, u"NonDev", u"Name"));
  EXPECT_FALSE(ReadPerUserString(printer_, u"NonDev", u"Name", text));

  // A full-path DWORD, as the forms database keeps its change counter.
  ASSERT_TRUE(WritePerUserDwordPath(kBase + u"\\CustomForms", u"Serial", 5));
  EXPECT_TRUE(ReadPerUserDwordPath(kBase + u"\\CustomForms", u"Serial", number));
  EXPECT_EQ(number, 5u);
}

TEST_F(PerUserPrinterKeysTest, FirstWriteRemovesKeysOfVanishedPrintersOnly) {
  HANDLE other = InstallAndOpen(u"Second");
  const std::u16string otherId = Identity(other);
  const DWORD marked = kPerUserLocalPrinterMarker | 0x4;
  const DWORD unmarked = PRINTER_ATTRIBUTE_LOCAL;
  const std::u16string vanished = u"QV Office MFP C4500:{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  const std::u16string oldStyle = u"0123456789ABCDEF0123456789ABCDEF";  // 32 characters
  const std::u16string unmarkedKey = u"QV Office MFP C4500:{11111111-2222-3333-4444-555555555555}";
  const std::u16string noDefault = u"QV Office MFP C4500:{66666666-7777-8888-9999-AAAAAAAAAAAA}";
  MakeKey(vanished, &marked);
  MakeKey(otherId, &marked);
  MakeKey(oldStyle, &marked);
  MakeKey(unmarkedKey, &unmarked);
  MakeKey(noDefault, nullptr);
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + u"\\WaterMark\\Mark1").SetStringValue(u"Text", u"DRAFT"));

  ASSERT_TRUE(WritePerUserString(printer_, u"UserInfo", u"Owner", u"me"));

  EXPECT_THAT(BaseSubKeys(),
              UnorderedElementsAre(Identity(printer_), otherId, oldStyle, unmarkedKey, noDefault, u"WaterMark"));
}

TEST_F(PerUserPrinterKeysTest, NothingIsRemovedWhileAPrintersIdentityIsUnknown) {
  HANDLE other = InstallAndOpen(u"Second");
  // A "PRNID" that cannot be read as an identity: the key of that printer cannot be told apart
  // from a stale one, so no key may go.
  const BYTE oversized[20] = {};
  ASSERT_EQ(SetPrinterDataExW(other, u"PrinterDriverData", u"PRNID", REG_BINARY, oversized, sizeof oversized),
            ERROR_SUCCESS);
  const DWORD marked = kPerUserLocalPrinterMarker;
  const std::u16string vanished = u"QV Office MFP C4500:{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  MakeKey(vanished, &marked);

  ASSERT_TRUE(WritePerUserString(printer_, u"UserInfo", u"Owner", u"me"));
  EXPECT_THAT(BaseSubKeys(), UnorderedElementsAre(Identity(printer_), vanished));

  // With every identity known again, the stale key goes on the next clean-up.
  ASSERT_EQ(DeletePrinterDataExW(other, u"PrinterDriverData", u"PRNID"), ERROR_SUCCESS);
  RemoveStalePerUserKeys(printer_);
  EXPECT_THAT(BaseSubKeys(), UnorderedElementsAre(Identity(printer_)));
}

TEST_F(PerUserPrinterKeysTest, MarkedKeysAreDeletedOnlyWhenLongAndMarked) {
  const DWORD marked = kPerUserLocalPrinterMarker;
  const DWORD unmarked = 0x1;
  const std::u16string longMarked = u"Driver:{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";
  const std::u16string longUnmarked = u"Driver:{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}";
  const std::u16string shortMarked = u"012345678901234567890123456789012";  // 33 characters
  MakeKey(longMarked, &marked);
  MakeKey(longUnmarked, &unmarked);
  MakeKey(shortMarked, &marked);

  EXPECT_TRUE(DeleteMarkedPerUserKeys({longMarked, u"NoSuchKey"}, printer_));
  EXPECT_FALSE(DeleteMarkedPerUserKeys({longUnmarked, shortMarked}, printer_));
  EXPECT_THAT(BaseSubKeys(), UnorderedElementsAre(longUnmarked, shortMarked));
  EXPECT_THAT(ListPerUserPrinterKeys(printer_), UnorderedElementsAre(longUnmarked, shortMarked));
}

TEST_F(PerUserPrinterKeysTest, UpgradeMarksOldIdentityKeys) {
  const DWORD local = PRINTER_ATTRIBUTE_LOCAL | 0x1;
  const std::u16string oldStyle = u"0123456789ABCDEF0123456789ABCDEF";
  const std::u16string newStyle = u"Driver:{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";
  MakeKey(oldStyle, &local);
  MakeKey(newStyle, &local);
  EXPECT_TRUE(UpgradePerUserKeyFlags(printer_));
  DWORD value = 0;
  EXPECT_TRUE(CCurrentUserRegAccess(kBase + u"\\" + oldStyle).QueryDwordValue(u"", value));
  EXPECT_EQ(value, kPerUserLocalPrinterMarker | 0x1);
  EXPECT_TRUE(CCurrentUserRegAccess(kBase + u"\\" + newStyle).QueryDwordValue(u"", value));
  EXPECT_EQ(value, local);
}

TEST_F(PerUserPrinterKeysTest, FavoritesKeepNonAsciiNames) {
  const std::u16string names[] = {u"Office", u"R\u00E9union \u4F1A\u8B70", u"\U0001F5A8 emoji"};
  for (const auto& name : names) {
    ASSERT_TRUE(WritePerUserDword(printer_, MakeFavoriteSubKey(name), u"Copies", 2));
  }
  EXPECT_EQ(MakeFavoriteSubKey(u"A\u00E9"), u"Favorite\\004100e9");

  CFavoriteRegInfo favorites(printer_);
  ASSERT_EQ(favorites.GetCount(), 3u);
  std::vector<std::u16string> listed;
  for (size_t i = 0; i < favorites.GetCount(); ++i) listed.push_back(favorites.GetName(i));
  EXPECT_THAT(listed, UnorderedElementsAre(names[0], names[1], names[2]));
  EXPECT_EQ(favorites.GetName(favorites.GetCount()), u"");
  size_t index = 99;
  ASSERT_TRUE(favorites.FindName(names[1], index));
  EXPECT_EQ(favorites.GetName(index), names[1]);
  EXPECT_FALSE(favorites.FindName(u"r\u00E9union \u4F1A\u8B70", index)) << "exact comparison";

  // Saved settings of the entry read back through its key.
  DWORD copies = 0;
  EXPECT_TRUE(ReadPerUserDword(printer_, MakeFavoriteSubKey(names[1]), u"Copies", copies));
  EXPECT_EQ(copies, 2u);

  EXPECT_TRUE(favorites.Delete(names[1]));
  EXPECT_EQ(favorites.GetCount(), 2u);
  EXPECT_FALSE(favorites.FindName(names[1], index));
  EXPECT_EQ(CFavoriteRegInfo(printer_).GetCount(), 2u);
}

TEST_F(PerUserPrinterKeysTest, FavoritesOfAPrinterWithoutKeyAreEmpty) {
  CFavoriteRegInfo favorites(printer_);
  EXPECT_EQ(favorites.GetCount(), 0u);
  EXPECT_EQ(favorites.GetName(0), u"");
  EXPECT_FALSE(favorites.Delete(u"Office"));
}

TEST_F(PerUserPrinterKeysTest, SharedListsAreRemovedWhole) {
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + u"\\WaterMark\\Mark1").SetStringValue(u"Text", u"DRAFT"));
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + u"\\CustomForms\\Form1").SetDwordValue(u"Width", 1000));
  EXPECT_TRUE(DeletePerUserWaterMarks(printer_));
  EXPECT_FALSE(DeletePerUserWaterMarks(printer_));
  EXPECT_THAT(BaseSubKeys(), ElementsAre(u"CustomForms"));
  EXPECT_TRUE(DeletePerUserCustomForms(printer_));
  EXPECT_TRUE(BaseSubKeys().empty());
}

TEST_F(PerUserPrinterKeysTest, PrinterWithoutDescriptionGetsNoPerUserKeys) {
  ResetDescriptionCacheForTest();
  qv::test::TempDir folder;
  std::ofstream(folder.Path() / "readme.txt") << "no description here";
  std::ofstream(folder.Path() / "bare.gpd") << "*GPD";
  qv::spooler::PrinterInstall install;
  install.printerName = u"Bare";
  install.driverName = u"Bare Driver";
  install.driverFolder = folder.Path();
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  HANDLE bare = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Bare", &bare, nullptr));
  handles_.push_back(bare);

  std::u16string path;
  DWORD value = 0;
  EXPECT_FALSE(GetPerUserPrinterKeyPath(bare, path));
  EXPECT_FALSE(WritePerUserDword(bare, u"UserInfo", u"Copies", 1));
  EXPECT_FALSE(ReadPerUserDword(bare, u"UserInfo", u"Copies", value));
  EXPECT_FALSE(DeletePerUserWaterMarks(bare));
  EXPECT_TRUE(ListPerUserPrinterKeys(bare).empty());
  EXPECT_EQ(CFavoriteRegInfo(bare).GetCount(), 0u);
  std::vector<std::u16string> software;
  CCurrentUserRegAccess(u"Software").EnumSubKeys(software);
  EXPECT_TRUE(software.empty());
}

TEST_F(PerUserPrinterKeysTest, DeletingAPrintersDataRemovesItsKeyAndAnswers) {
  EXPECT_FALSE(DeletePerUserPrinterData(printer_)) << "no identity yet";

  ASSERT_TRUE(WritePerUserDword(printer_, u"UserInfo", u"Copies", 1));
  const std::u16string id = Identity(printer_);
  CCurrentUserRegAccess shell(kShellKey);
  ASSERT_TRUE(shell.SetStringValue(id, u"no"));
  ASSERT_TRUE(shell.SetStringValue(id + u"IsInitialized", u"On"));
  ASSERT_TRUE(shell.SetStringValue(u"SomethingElse", u"x"));

  EXPECT_TRUE(DeletePerUserPrinterData(printer_));
  EXPECT_TRUE(BaseSubKeys().empty());
  std::vector<std::u16string> names;
  shell.EnumValueNames(names);
  EXPECT_THAT(names, ElementsAre(u"SomethingElse"));
}

}  // namespace

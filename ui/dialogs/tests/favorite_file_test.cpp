// The saved-settings exchange file over the sample printer: the file an export writes, read back;
// the model and customisation checks; hostile and damaged files, which add nothing; and the
// constraint check an imported entry passes, which leaves the sheet's settings as they were.
#include "ui/dialogs/favorite_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/printer_identity.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/recorder.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/favorite_file_flow.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

const std::u16string kFolder = u"C:\\Shared\\";
const std::u16string kFile = kFolder + u"mine.vqj";

// The sample's data manager, with the printer, the customisation and the product id replaceable.
class FileTestData : public CDataMgr {
 public:
  class Customised : public CDeviceModelMgr {
   public:
    bool IsCustomizedDriver() override { return true; }
  };

  CDeviceModelMgr* GetModelMgr() override { return customised ? &customisedModel : CDataMgr::GetModelMgr(); }
  HANDLE GetPrinterHandle() override { return printer ? printer : CDataMgr::GetPrinterHandle(); }
  HRESULT GetGlobalKeyword(const std::string& keyword, std::string& value) override {
    if (keyword != "*PDCTID:" || !customised) return CDataMgr::GetGlobalKeyword(keyword, value);
    value = productId;
    return productId.empty() ? E_FAIL : S_OK;
  }

  bool customised = false;
  Customised customisedModel;
  HANDLE printer = nullptr;
  std::string productId;
};

std::string ReadBytes(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

void WriteBytes(const std::u16string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(file);
}

// UTF-16LE with its byte-order mark, for texts outside the ANSI code page.
std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::vector<std::string> Captions() {
  std::vector<std::string> captions;
  for (const auto& call : Recorder::Calls())
    if (call.function == "MessageBoxW" && call.texts.size() > 1) captions.push_back(qv::Utf16ToUtf8(call.texts[1]));
  return captions;
}

class FavoriteFileTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetModelMgr(&Manager());
    data_.SetLayoutHandler(&layout_);
    data_.SetCstHandler(cst_.get());
    data_.SetResourceHandler(resources_.get());
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared", nullptr));
    store_ = std::make_unique<CUICmd_Favorite>(&data_);
    driverName_ = DriverName();
    Recorder::Clear();
  }
  void TearDown() override {
    store_.reset();
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::TearDown();
  }

  const PRINTER_INFO_2W* Level2() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    level2_.assign(needed, 0);
    if (!GetPrinterW(printer_, 2, level2_.data(), needed, &needed)) return nullptr;
    return reinterpret_cast<const PRINTER_INFO_2W*>(level2_.data());
  }
  std::u16string DriverName() { return Level2() ? Level2()->pDriverName : u""; }
  std::string Header() {
    return "[Header]\r\nModel Name=" + qv::Utf16ToUtf8(driverName_) + "\r\nDRVVersion=1\r\nLang=1033\r\n";
  }
  // A file of this model with the given name, then the given sections.
  void WriteOwnFile(const std::string& name, const std::string& rest, const std::u16string& path = kFile) {
    WriteBytes(path, Header() + "Sel Name=" + name + "\r\n[Sel Comment]\r\nString1=\r\n" + rest);
  }
  FavoriteReadResult Read(CStoreSavedSettingList& list, const std::u16string& path = kFile) {
    CFavoriteFileFlow flow(&data_, nullptr, *store_, list);
    const FavoriteReadResult result = flow.ReadFile(path);
    shown_ = flow.ShownMessages();
    read_ = flow.LastEntry();
    return result;
  }
  std::u16string Current(const char* feature) {
    std::u16string value;
    data_.GetCurrentOptionW(feature, value);
    return value;
  }
  // Every setting of the sheet, to tell that a check left all of them as they were.
  std::map<std::string, std::u16string> Sheet() {
    std::map<std::string, std::u16string> sheet;
    FeatureList features;
    if (data_.EnumFeatures(features) != S_OK) return sheet;
    for (const auto& feature : features) {
      std::u16string value;
      if (data_.GetCurrentOptionW(feature, value) == S_OK) sheet[feature] = value;
    }
    return sheet;
  }

  std::unique_ptr<CResourceHandler> resources_;
  FileTestData data_;
  std::unique_ptr<CUICmd_Favorite> store_;
  std::u16string driverName_;
  std::vector<BYTE> level2_;
  std::vector<std::string> shown_;
  SavedSettingEntry read_;
};

TEST_F(FavoriteFileTest, ExportWritesEveryPartInOrderAndReadsBackEqual) {
  ASSERT_TRUE(store_->AddEntry(u"Mine"));
  ASSERT_TRUE(store_->SetComment(u"Mine", u"a\r\nb\r\nc"));
  ASSERT_TRUE(store_->SetEntryValue(u"Mine", "OutputColor", u"Auto"));
  ASSERT_TRUE(store_->SetEntryValue(u"Mine", "Duplex", u"DuplexShortEdge"));
  CStoreSavedSettingList list(*store_, u"Mine");
  CFavoriteFileFlow flow(&data_, nullptr, *store_, list);
  ASSERT_EQ(flow.ExportTo(kFile), 2);

  ASSERT_NE(Level2(), nullptr);
  // A printer without a default DEVMODE writes 0.
  const std::string version = std::to_string(Level2()->pDevMode ? Level2()->pDevMode->dmDriverVersion : 0);
  EXPECT_EQ(ReadBytes(kFile), "[Header]\r\nModel Name=" + qv::Utf16ToUtf8(driverName_) + "\r\nDRVVersion=" + version +
                                  "\r\nLang=1033\r\nSel Name=Mine\r\n[Sel Comment]\r\nString1=a\r\nString2=b\r\n"
                                  "String3=c\r\n[Duplex]\r\nKeyword=DuplexShortEdge\r\n[OutputColor]\r\nKeyword=Auto\r\n");

  // Read back under another name, as another user of the model would.
  ASSERT_TRUE(store_->RenameEntry(u"Mine", u"Theirs"));
  CStoreSavedSettingList other(*store_, u"Theirs");
  ASSERT_EQ(Read(other), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.name, u"Mine");
  EXPECT_EQ(read_.storedName, u"Mine");
  EXPECT_EQ(read_.comment, u"a\r\nb\r\nc");
  EXPECT_EQ(read_.values, (std::map<std::string, std::u16string>{{"Duplex", u"DuplexShortEdge"}, {"OutputColor", u"Auto"}}));
  ASSERT_EQ(other.Appended().size(), 1u);
  EXPECT_EQ(other.Current(), u"Theirs");
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(store_->Exists(u"Mine"));

  // An empty comment is one empty line, and reads back empty.
  ASSERT_TRUE(store_->SetComment(u"Theirs", u""));
  CFavoriteFileFlow again(&data_, nullptr, *store_, other);
  ASSERT_EQ(again.ExportTo(kFile), 2);
  EXPECT_NE(ReadBytes(kFile).find("[Sel Comment]\r\nString1=\r\n[Duplex]"), std::string::npos) << ReadBytes(kFile);
  CStoreSavedSettingList fresh(*store_, u"");
  ASSERT_EQ(Read(fresh), FavoriteReadResult::kDuplicate);
  EXPECT_EQ(read_.comment, u"");
}

TEST_F(FavoriteFileTest, TheExportDialogStartsInTheSharedFolderWithTheFileTypeFilter) {
  ASSERT_TRUE(store_->AddEntry(u" My/Set: A"));
  CStoreSavedSettingList list(*store_, u" My/Set: A");
  CFavoriteFileFlow flow(&data_, nullptr, *store_, list);
  qv::user::SetFileDialogScript("mine");
  ASSERT_TRUE(flow.ExportWithDialog());
  const auto calls = Recorder::Calls();
  ASSERT_FALSE(calls.empty());
  const auto& dialog = calls.back();
  ASSERT_EQ(dialog.function, "GetSaveFileNameW");
  ASSERT_EQ(dialog.texts.size(), 4u);
  EXPECT_EQ(dialog.texts[0], u"Export Saved Setting");
  EXPECT_TRUE(dialog.texts[1].ends_with(u"\\Saved Settings")) << qv::Utf16ToUtf8(dialog.texts[1]);
  EXPECT_NE(dialog.texts[2].find(u"Saved Settings (*.vqj)"), std::u16string::npos) << qv::Utf16ToUtf8(dialog.texts[2]);
  EXPECT_EQ(dialog.flags, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
  // The folder was made for the dialog, and the file has the extension.
  EXPECT_NE(ReadBytes(dialog.texts[1] + u"\\mine.vqj").find("Sel Name= My/Set: A\r\n"), std::string::npos);
}

// A printer whose level-2 information names no driver.
class NamelessDriverFile : public CFavoriteINIFileInfo {
 public:
  using CFavoriteINIFileInfo::CFavoriteINIFileInfo;

 protected:
  std::u16string DriverName() override { return {}; }
};

TEST_F(FavoriteFileTest, ExportLeavesNoPartialFile) {
  WriteBytes(kFile, "old");
  SavedSettingEntry entry{u"Mine", u"Mine", u"", {{"Duplex", u"DuplexShortEdge"}}};
  // A printer whose driver name cannot be read: the old file stays.
  data_.printer = reinterpret_cast<HANDLE>(0x4711);
  EXPECT_FALSE(CFavoriteINIFileInfo(kFile, &data_).Export(entry));
  EXPECT_EQ(ReadBytes(kFile), "old");
  data_.printer = nullptr;
  // An empty driver name: nothing is written, and no file is of that model.
  EXPECT_FALSE(NamelessDriverFile(kFile, &data_).Export(entry));
  EXPECT_EQ(ReadBytes(kFile), "old");
  WriteBytes(kFolder + u"nameless.vqj", "[Header]\r\nModel Name=\r\nSel Name=X\r\n");
  EXPECT_FALSE(NamelessDriverFile(kFolder + u"nameless.vqj", &data_).IsSameModel());
  // A read-only file in the way stays as it was.
  ASSERT_TRUE(SetFileAttributesW(kFile.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(CFavoriteINIFileInfo(kFile, &data_).Export(entry));
  EXPECT_EQ(ReadBytes(kFile), "old");
  ASSERT_TRUE(SetFileAttributesW(kFile.c_str(), FILE_ATTRIBUTE_NORMAL));

  // A value that would break the file's lines: what was written goes.
  entry.values["Duplex"] = u"a\nb";
  EXPECT_FALSE(CFavoriteINIFileInfo(kFile, &data_).Export(entry));
  EXPECT_EQ(ReadBytes(kFile), "<missing>");
  EXPECT_FALSE(CFavoriteINIFileInfo(u"C:\\NoSuchFolder\\x.vqj", &data_).Export({u"M", u"M", u"", {}}));
  EXPECT_EQ(ReadBytes(u"C:\\NoSuchFolder\\x.vqj"), "<missing>");
}

TEST_F(FavoriteFileTest, CustomisationDecidesWhichFilesBelong) {
  const struct {
    const char* name;
    bool customised;
    std::string productId;
    std::string fileId;  // empty: no "CustomizeID"
    bool same;
  } rows[] = {
      {"plain driver, plain file", false, "", "", true},
      {"plain driver, customised file", false, "", "PDX-1", false},
      {"customised driver, plain file", true, "PDX-1", "", false},
      {"customised driver, its own file", true, "PDX-1", "PDX-1", true},
      {"customised driver, another customisation", true, "PDX-1", "PDX-2", false},
      // Read as far as the reader's room: still an identity, which a plain driver does not take.
      {"plain driver, over-long identity", false, "", std::string(300, 'x'), false},
      {"customised driver, its identity with more after it", true, std::string(255, 'x'), std::string(300, 'x'), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    data_.customised = row.customised;
    data_.printer = printer_;
    data_.productId = row.productId;
    const std::string id = row.fileId.empty() ? "" : "CustomizeID=" + row.fileId + "\r\n";
    WriteBytes(kFile, Header() + id + "Sel Name=X\r\n");
    EXPECT_EQ(CFavoriteINIFileInfo(kFile, &data_).IsSameModel(), row.same);
  }
  // A customised driver writes its product id, and takes its own file.
  data_.customised = true;
  data_.productId = "PDX-1";
  ASSERT_TRUE(CFavoriteINIFileInfo(kFile, &data_).Export({u"X", u"X", u"", {}}));
  EXPECT_NE(ReadBytes(kFile).find("CustomizeID=PDX-1\r\n"), std::string::npos);
  EXPECT_TRUE(CFavoriteINIFileInfo(kFile, &data_).IsSameModel());
  // Without a product id the printer's identity stands for the customisation.
  data_.productId.clear();
  std::u16string identity;
  ASSERT_TRUE(GetPrinterIdentity(printer_, &identity));
  ASSERT_FALSE(identity.empty());
  std::u16string id;
  EXPECT_TRUE(CFavoriteINIFileInfo(kFile, &data_).GetCustomizeID(id));
  EXPECT_EQ(id, identity);
  ASSERT_TRUE(CFavoriteINIFileInfo(kFile, &data_).Export({u"X", u"X", u"", {}}));
  EXPECT_NE(ReadBytes(kFile).find("CustomizeID=" + qv::Utf16ToUtf8(identity) + "\r\n"), std::string::npos);
  EXPECT_TRUE(CFavoriteINIFileInfo(kFile, &data_).IsSameModel());
  data_.customised = false;
  EXPECT_FALSE(CFavoriteINIFileInfo(kFile, &data_).GetCustomizeID(id));
  EXPECT_EQ(id, u"");
}

TEST_F(FavoriteFileTest, ALongDriverNameMatchesItsOwnExportAndAnotherModelAsksAgain) {
  const std::u16string longName = u"QV Office MFP C4500 Series Extended PCL Driver";  // 46 characters
  ASSERT_EQ(qv::spooler::InstallPrinter({u"QV Long", longName, SamplesBuildDir() / "driver"}), ERROR_SUCCESS);
  HANDLE longPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"QV Long", &longPrinter, nullptr));
  data_.printer = longPrinter;
  ASSERT_TRUE(CFavoriteINIFileInfo(kFile, &data_).Export({u"X", u"X", u"", {}}));
  EXPECT_TRUE(CFavoriteINIFileInfo(kFile, &data_).IsSameModel());
  // The same name cut at 41 characters is another model.
  WriteBytes(kFolder + u"cut.vqj", "[Header]\r\nModel Name=" + qv::Utf16ToUtf8(longName.substr(0, 41)) + "\r\n");
  EXPECT_FALSE(CFavoriteINIFileInfo(kFolder + u"cut.vqj", &data_).IsSameModel());
  data_.printer = nullptr;

  // The sample printer takes neither: message 10, and the dialog opens again until cancelled.
  qv::user::SetFileDialogScript("C:\\Shared\\mine.vqj;cancel");
  CStoreSavedSettingList list(*store_, u"");
  CFavoriteFileFlow flow(&data_, nullptr, *store_, list);
  flow.ImportWithDialog();
  EXPECT_EQ(flow.ShownMessages(), std::vector<std::string>{kFileOtherModelMessage});
  int dialogs = 0;
  for (const auto& call : Recorder::Calls()) dialogs += call.function == "GetOpenFileNameW";
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Saved Settings"});
  EXPECT_TRUE(list.Appended().empty());
  ClosePrinter(longPrinter);
}

TEST_F(FavoriteFileTest, ImportedNamesAreCutToTheNameBoxLimit) {
  CStoreSavedSettingList list(*store_, u"");
  // 40 characters against "*MaxLength: 30"; in the device code page (932) full-width letters take two
  // bytes each, so 30 bytes hold 15 of them.
  WriteOwnFile(std::string(40, 'n'), "[Duplex]\r\nValue=DuplexLongEdge\r\n");
  ASSERT_EQ(Read(list), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.name, std::u16string(30, u'n'));
  // A feature section's first pair gives the value whatever its key.
  EXPECT_EQ(read_.values.at("Duplex"), u"DuplexLongEdge");

  WriteBytes(kFile, Utf16File(qv::Utf8ToUtf16(Header()) + u"Sel Name=" + std::u16string(20, u'\xFF21') + u"\r\n"));
  ASSERT_EQ(Read(list), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.name, std::u16string(15, u'\xFF21'));
}

TEST_F(FavoriteFileTest, DamagedFilesAddNothing) {
  std::string manySections;
  for (int i = 0; i < 10000; ++i) manySections += "[Duplex" + std::to_string(i) + "]\r\nKeyword=x\r\n";
  const struct {
    const char* name;
    std::string bytes;
    FavoriteReadResult result;
  } rows[] = {
      {"no name", Header() + "[Duplex]\r\nKeyword=DuplexLongEdge\r\n", FavoriteReadResult::kDamaged},
      {"blank name", Header() + "Sel Name=   \r\n", FavoriteReadResult::kDamaged},
      {"control character in the name", Header() + "Sel Name=a\x01" "b\r\n", FavoriteReadResult::kDamaged},
      // The name box's own character rules: a name it would refuse cannot be taken over either.
      {"inhibited character in the name", Header() + "Sel Name=a\"b\r\n", FavoriteReadResult::kDamaged},
      {"name outside the device's code page", Utf16File(qv::Utf8ToUtf16(Header()) + u"Sel Name=caf\u00E9\r\n"),
       FavoriteReadResult::kDamaged},
      {"feature section without =", Header() + "Sel Name=X\r\n[Duplex]\r\nDuplexLongEdge\r\n",
       FavoriteReadResult::kDamaged},
      {"empty feature section", Header() + "Sel Name=X\r\n[Duplex]\r\n[OutputColor]\r\nKeyword=Auto\r\n",
       FavoriteReadResult::kDamaged},
      {"value over the section buffer", Header() + "Sel Name=X\r\n[Duplex]\r\nKeyword=" + std::string(3000, 'd') + "\r\n",
       FavoriteReadResult::kDamaged},
      {"section list over its buffer", Header() + "Sel Name=X\r\n" + manySections, FavoriteReadResult::kDamaged},
      {"binary", std::string("\x00\x01\xFE[\xFF]\x00=\x80", 10), FavoriteReadResult::kOtherModel},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Recorder::Clear();
    WriteBytes(kFile, row.bytes);
    CStoreSavedSettingList list(*store_, u"");
    EXPECT_EQ(Read(list), row.result);
    EXPECT_TRUE(list.Appended().empty());
    EXPECT_EQ(shown_, std::vector<std::string>{row.result == FavoriteReadResult::kDamaged ? kFileDamagedMessage
                                                                                          : kFileOtherModelMessage});
    EXPECT_EQ(Captions(), std::vector<std::string>{"Saved Settings"});
  }
  // UTF-16 without its mark is still recognised as text: the file as it is meant.
  WriteBytes(kFile, Utf16File(qv::Utf8ToUtf16(Header() + "Sel Name=X\r\n")).substr(2));
  CStoreSavedSettingList list(*store_, u"");
  EXPECT_EQ(Read(list), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.name, u"X");
  // A file that is not there is not read as an empty file of another model.
  EXPECT_EQ(Read(list, kFolder + u"missing.vqj"), FavoriteReadResult::kUnreadable);
  EXPECT_EQ(shown_, std::vector<std::string>{kFileUnreadableMessage});
}

TEST_F(FavoriteFileTest, OnlySavedFeaturesTheModelAcceptsBecomeValues) {
  CStoreSavedSettingList list(*store_, u"");
  // Sections that name no saved feature go silently; a repeated section counts once.
  WriteOwnFile("X",
               "[Order]\r\nKeyword=0\r\n[Foo]\r\nKeyword=1\r\n[Comment]\r\nKeyword=c\r\n[Duplex]\r\nKeyword=DuplexLongEdge"
               "\r\n[duplex]\r\nKeyword=None\r\n");
  ASSERT_EQ(Read(list), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.values, (std::map<std::string, std::u16string>{{"Duplex", u"DuplexLongEdge"}}));
  EXPECT_TRUE(shown_.empty());

  // A value the model refuses goes with message 112; the rest stays.
  const struct {
    const char* name;
    std::string section;
  } refused[] = {
      {"not an option", "[PaperSize]\r\nKeyword=Bogus\r\n"},
      {"a text longer than the feature holds", "[SecurePrintUserID]\r\nKeyword=" + std::string(40, 'u') + "\r\n"},
      {"a number over its range", "[wmScale]\r\nKeyword=100000\r\n"},
      {"a number under its range", "[LightnessAll]\r\nKeyword=-1000\r\n"},
      {"no number", "[wmScale]\r\nKeyword=big\r\n"},
  };
  const auto sheet = Sheet();
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    Recorder::Clear();
    WriteOwnFile("Y", row.section + "[OutputColor]\r\nKeyword=Auto\r\n");
    CStoreSavedSettingList fresh(*store_, u"");
    ASSERT_EQ(Read(fresh), FavoriteReadResult::kAdded);
    EXPECT_EQ(read_.values, (std::map<std::string, std::u16string>{{"OutputColor", u"Auto"}}));
    EXPECT_EQ(shown_, std::vector<std::string>{kNotAcceptedMessage});
    EXPECT_EQ(Captions(), std::vector<std::string>{"Settings Not Accepted"});
    EXPECT_EQ(fresh.Appended().size(), 1u);
  }
  EXPECT_EQ(Sheet(), sheet);
}

// Values that are no option name, as the store holds them: a text the user emptied (whose default is
// not empty) and the byte-array features, as hexadecimal text.
TEST_F(FavoriteFileTest, EmptyTextsAndByteArraysSurviveExportAndImport) {
  std::u16string font = Current("wmLogfont"), pages = Current("SpecialPagesSummary");
  ASSERT_GE(font.size(), 8u);
  ASSERT_GE(pages.size(), 8u);
  font.replace(0, 2, u"24");  // another height
  pages.replace(0, 2, u"01");
  const SavedSettingEntry entry{u"Mine", u"Mine", u"", {{"wmText", u""}, {"wmLogfont", font}, {"SpecialPagesSummary", pages}}};
  ASSERT_TRUE(CFavoriteINIFileInfo(kFile, &data_).Export(entry));
  EXPECT_NE(ReadBytes(kFile).find("[wmText]\r\nKeyword=\r\n"), std::string::npos) << ReadBytes(kFile);
  const auto sheet = Sheet();
  CStoreSavedSettingList list(*store_, u"");
  ASSERT_EQ(Read(list), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.values, entry.values);
  EXPECT_TRUE(shown_.empty()) << shown_.front();
  EXPECT_EQ(Sheet(), sheet);
}

TEST_F(FavoriteFileTest, AConflictingEntryIsShownAndChangedOnlyWithConsent) {
  const auto sheet = Sheet();
  for (const char* answer : {"IDOK", "IDCANCEL"}) {
    SCOPED_TRACE(answer);
    Recorder::Clear();
    Recorder::SetMessageBoxScript(answer);
    WriteOwnFile("Labels", "[Duplex]\r\nKeyword=DuplexShortEdge\r\n[PaperType]\r\nKeyword=Labels\r\n");
    CStoreSavedSettingList list(*store_, u"");
    ASSERT_EQ(Read(list), FavoriteReadResult::kAdded);
    EXPECT_EQ(shown_, std::vector<std::string>{kChangedOnImportMessage});
    ASSERT_EQ(list.Appended().size(), 1u);
    const auto& values = list.Appended().front().values;
    // With consent the conflict's solution replaces the file's value.
    EXPECT_EQ(values.at("Duplex"), std::string(answer) == "IDOK" ? u"None" : u"DuplexShortEdge");
    EXPECT_EQ(values.at("PaperType"), u"Labels");
    EXPECT_EQ(Sheet(), sheet);
  }
}

TEST_F(FavoriteFileTest, ADuplicateNameJoinsAsTheCurrentEntryToBeRenamed) {
  ASSERT_TRUE(store_->AddEntry(u"Mine"));
  WriteOwnFile("Mine", "[Duplex]\r\nKeyword=DuplexLongEdge\r\n");
  CStoreSavedSettingList list(*store_, u"Standard");
  ASSERT_EQ(Read(list), FavoriteReadResult::kDuplicate);
  EXPECT_EQ(shown_, std::vector<std::string>{kNameInUseMessage});
  EXPECT_EQ(Captions(), std::vector<std::string>{"Name in Use"});
  EXPECT_EQ(list.Current(), u"Mine");
  ASSERT_EQ(list.Appended().size(), 1u);
  std::vector<std::string> stored;
  ASSERT_TRUE(store_->GetStoredFeatures(u"Mine", stored));
  EXPECT_TRUE(stored.empty());
}

// A customised build of the sample (no product id) that locks the orientation to its default.
class CustomisedFavoriteFileTest : public FavoriteFileTest {
 protected:
  std::filesystem::path DriverFolder() override { return CustomisedSampleDriver("customised", "Orientation"); }
};

// A value only the customisation refuses stays in the entry as the file has it; the box says that
// some settings have no effect here, and the conflict check's box does not follow it.
TEST_F(CustomisedFavoriteFileTest, AValueOnlyTheCustomisationRefusesStaysWithMessage112) {
  ASSERT_TRUE(Manager().IsCustomizedDriver());
  const SavedSettingEntry entry{
      u"Locked", u"Locked", u"", {{"Orientation", u"Landscape"}, {"Duplex", u"DuplexShortEdge"}, {"PaperType", u"Labels"}}};
  ASSERT_TRUE(CFavoriteINIFileInfo(kFile, &data_).Export(entry));
  std::u16string identity;
  ASSERT_TRUE(GetPrinterIdentity(printer_, &identity));
  EXPECT_NE(ReadBytes(kFile).find("CustomizeID=" + qv::Utf16ToUtf8(identity) + "\r\n"), std::string::npos);
  const auto sheet = Sheet();
  Recorder::SetMessageBoxScript("IDOK");
  CStoreSavedSettingList list(*store_, u"");
  ASSERT_EQ(Read(list), FavoriteReadResult::kAdded);
  EXPECT_EQ(read_.values, entry.values);
  EXPECT_EQ(shown_, std::vector<std::string>{kNotAcceptedMessage});
  std::vector<std::u16string> texts;
  for (const auto& call : Recorder::Calls())
    if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(call.texts[0]);
  EXPECT_EQ(texts, std::vector<std::u16string>{u"Some settings cannot be used with this printer and have no effect."});
  EXPECT_EQ(Sheet(), sheet);
}

TEST(FavoriteFileNameTest, ProposedNamesAndTheExtension) {
  const struct {
    std::u16string name, proposed;
  } rows[] = {
      {u" My/Set: A", u"MySet A"},
      {u"a\\b,c;d*e?f\"g<h>i|j", u"abcdefghij"},
      {u"  ", u""},
      {u"tab\there", u"tabhere"},
      {u"\u3000 Wide\u3000blank \u3000", u"Wide\u3000blank"},
  };
  for (const auto& row : rows) EXPECT_EQ(ProposedFavoriteFileName(row.name), row.proposed);
  EXPECT_EQ(WithFavoriteFileExtension(u"mine"), u"mine.vqj");
  EXPECT_EQ(WithFavoriteFileExtension(u"mine.vqj"), u"mine.vqj");
  EXPECT_EQ(WithFavoriteFileExtension(u"a.vqj.txt"), u"a.vqj.txt");
}

TEST(FavoriteFileNameTest, SectionLinesSplitAtTheFirstEqualsUntilALineWithout) {
  ProfilePairs pairs;
  EXPECT_TRUE(CFavoriteINIFileInfo::ParseSectionLines(std::u16string(u"a=b=c\0k=\0stray\0x=y\0\0", 21), pairs));
  EXPECT_EQ(pairs, (ProfilePairs{{"a", u"b=c"}, {"k", u""}}));
  EXPECT_FALSE(CFavoriteINIFileInfo::ParseSectionLines(std::u16string(u"stray\0\0", 7), pairs));
}

}  // namespace
}  // namespace Qvpf

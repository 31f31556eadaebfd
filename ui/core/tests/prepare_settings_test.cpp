// The settings work of the first page to open: skipped once the settings are loaded; otherwise the
// store kind of whoever opened the sheet is computed and kept, the settings of that kind are
// loaded, stale document-property files go, and the user's decimal separator is stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/qv_file.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "platform/user/window.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/dsp_base.h"
#include "ui/core/system_ui_info.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

// Stands in for the data manager: the test sets whether settings count as loaded, and the loads
// and option texts asked for are recorded.
class CPrepareData : public test::CScriptedSheetData {
 public:
  bool loaded = false;
  std::vector<std::string> loads;  // "KIND mark reset"
  std::map<std::string, std::u16string> texts;
  bool IsSettingsLoaded() override { return loaded; }
  int LoadSettings(HANDLE, int storeKind, bool markLoaded, bool reset) override {
    // Store kind 3 loaded with the mark and without a reset is logged as "3 mark".
    loads.push_back(std::to_string(storeKind) + (markLoaded ? " mark" : "") + (reset ? " reset" : ""));
    // Answering with the requested kind tells the caller that this kind was loaded.
    return storeKind;
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
    texts[feature] = value;
    return S_OK;
  }
};

// Adds nothing to CDspTab, so the tests see the base page's own PrepareSettings.
class CPlainPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
};

class PrepareSettingsTest : public qv::test::MachineTest {
 protected:
  // The caller owns the window and has to destroy it.
  HWND Window() {
    return CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  CPrepareData data_;
};

TEST_F(PrepareSettingsTest, TheFirstPageLoadsTheSettingsOfWhoeverOpenedTheSheet) {
  // The flags are zero, so DM_USER_DEFAULT is not set and a document sheet counts as an
  // application's document, kind 3.
  OEMUIPSPARAM params{};
  struct Case {
    const char* name;
    OEMUIPSPARAM* params;
    int sheet;
    int kind;
  } cases[] = {
      {"an application's document", &params, kDocumentSheet, 3},
      {"the device sheet", &params, kDeviceSheet, 0},
      {"no sheet parameters", nullptr, kDocumentSheet, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // data_ is shared by the cases, so the previous case's load must be cleared for the exact
    // comparison below.
    data_.loads.clear();
    // The context keeps the store kind once it is computed, so each case needs a new one.
    CSystemUIInfo context(nullptr, c.params, nullptr, c.sheet);
    CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
    HWND window = Window();
    page.PrepareSettings(true, window);
    EXPECT_EQ(context.Window(), window);
    EXPECT_EQ(context.StoreKind(), c.kind);
    // Exactly one load is expected, marked as loaded and without a reset.
    EXPECT_EQ(data_.loads, std::vector<std::string>{std::to_string(c.kind) + " mark"});
    DestroyWindow(window);
  }
}

// A security-marking block that records the loads asked of it.
class CRecordingKrw : public CKrwInfo {
 public:
  CRecordingKrw() : CKrwInfo(nullptr) {}
  std::vector<int> media;
  bool Load(HANDLE, int medium) override {
    media.push_back(medium);
    return true;
  }
};

class CKrwModel : public CDeviceModelMgr {
 public:
  // Not owned: the test points it at a block on its own stack, or leaves it null.
  CRecordingKrw* krw = nullptr;  // none: the model has no block
  CKrwInfo* GetKrwInfo() override { return krw; }
};

TEST_F(PrepareSettingsTest, TheSecurityMarkingBlockIsLoadedForTheSameStoreKind) {
  // A separator that is not stored keeps the forms out of this model.
  machine().SetKnob("locale.LOCALE_SDECIMAL", ",,");
  OEMUIPSPARAM params{};
  CRecordingKrw krw;
  CKrwModel model;
  class CData : public CPrepareData {
   public:
    CDeviceModelMgr* manager = nullptr;
    CDeviceModelMgr* GetModelMgr() override { return manager; }
  } data;
  data.manager = &model;
  // The second round has no block. The settings are loaded again all the same, while the block's
  // log keeps its single entry from the first round.
  for (CRecordingKrw* block : {&krw, static_cast<CRecordingKrw*>(nullptr)}) {
    model.krw = block;
    CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
    CPlainPage page(&context, &data, "TAB_T099_Extra", true);
    page.PrepareSettings(true, nullptr);
  }
  EXPECT_EQ(krw.media, std::vector<int>{3});
  EXPECT_EQ(data.loads, (std::vector<std::string>{"3 mark", "3 mark"}));
}

TEST_F(PrepareSettingsTest, LaterPagesFindTheSettingsLoadedAndDoNothing) {
  // With the settings reported as loaded, neither the window nor the store kind may reach the
  // context, and no separator is stored.
  data_.loaded = true;
  CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
  CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
  HWND window = Window();
  page.PrepareSettings(true, window);
  EXPECT_TRUE(data_.loads.empty());
  EXPECT_EQ(context.Window(), nullptr);
  EXPECT_EQ(context.StoreKind(), kStoreKindNotComputed);
  EXPECT_TRUE(data_.texts.empty());
  // Without the check the work runs even so.
  page.PrepareSettings(false, window);
  EXPECT_EQ(data_.loads.size(), 1u);
  DestroyWindow(window);
}

TEST_F(PrepareSettingsTest, OnlyAOneCharacterSingleByteDecimalSeparatorIsStored) {
  struct Case {
    const char* separator;
    const char* codePage;
    std::u16string stored;
  } cases[] = {
      {",", "1252", u","},
      {".", "1252", u"."},
      {",,", "1252", u""},
      // A full-width comma begins with a byte that is a lead byte in Japanese.
      {"\xef\xbc\x8c", "932", u""},
      {"\xef\xbc\x8c", "1252", u"\uff0c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.separator) + " in " + c.codePage);
    // The knobs set the separator and the ANSI code page the page will read, so they must be in
    // place before PrepareSettings runs.
    machine().SetKnob("locale.LOCALE_SDECIMAL", c.separator);
    machine().SetKnob("acp", c.codePage);
    // A separator stored by an earlier case would otherwise pass for this one's.
    data_.texts.clear();
    CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
    CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
    page.PrepareSettings(true, nullptr);
    auto it = data_.texts.find("DecimalComma");
    // A missing entry compares as empty text, so u"" in the table means that nothing was stored.
    EXPECT_EQ(it == data_.texts.end() ? u"" : it->second, c.stored);
  }
}

TEST_F(PrepareSettingsTest, StaleDocumentPropertyFilesGoWhenTheFirstPageOpens) {
  const std::u16string path = u"C:\\qvstale.tmp";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The high word alone gives 2^56 units of 100 ns since 1601, about 228 years, so the file dates
  // from around 1829 and is stale by any measure.
  const FILETIME old{0, 0x01000000};
  // The last pointer is the last-write time. It is set after creation, which would have stamped
  // the file with the current time.
  SetFileTime(file, nullptr, nullptr, &old);
  CloseHandle(file);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Undefined\\Print Driver Data\\TempFile", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The value is named by the file's path and carries eight bytes of data. The file on disk and
  // this entry must both exist before the page opens.
  const BYTE record[8] = {};
  RegSetValueExW(key, path.c_str(), 0, REG_BINARY, record, 8);
  RegCloseKey(key);
  CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
  CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
  page.PrepareSettings(true, nullptr);
  EXPECT_FALSE(PathExists(path));
}

}  // namespace
}  // namespace Qvpf

// DeviceCapabilities answers and their stored entries, over a scripted model and an installed
// printer (printer data, the user's printer key, the spooler's forms database and a fixed clock).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/settings/devmode/dme_table.h"
#include "framework/settings/devmode/form.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/devmode.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/forms.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/core/devcaps/dev_caps_lists.h"

namespace Qvpf {
namespace {

std::vector<BYTE> Pair(std::int32_t a, std::int32_t b) {
  std::vector<BYTE> bytes(8);
  std::memcpy(bytes.data(), &a, 4);
  std::memcpy(bytes.data() + 4, &b, 4);
  return bytes;
}

std::vector<BYTE> Dword(DWORD value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

std::vector<BYTE> Wide(const std::u16string& text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2);
  std::memcpy(bytes.data(), text.c_str(), bytes.size());
  return bytes;
}

std::vector<BYTE> Narrow(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end() + 1); }

// A model answered from tables; counts how often the option lists are asked (a model computation).
class ScriptedModel : public CDeviceModelMgr {
 public:
  std::map<std::string, std::vector<std::string>> options;
  std::map<std::tuple<std::string, std::string>, std::vector<BYTE>> attributes;  // PaperSize option, keyword
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> values;
  std::map<std::tuple<std::string, std::string>, std::u16string> names;
  std::map<std::string, std::string> current;
  std::vector<std::string> defaultPaper;
  int listQuestions = 0;

  void AddPaper(const std::string& option, DWORD formId, std::int32_t w, std::int32_t l, DWORD formType = 1,
                const std::u16string& display = u"") {
    options["PaperSize"].push_back(option);
    values[{"PaperSize", option, "FormID"}] = {std::to_string(formId)};
    names[{"PaperSize", option}] = display.empty() ? std::u16string(option.begin(), option.end()) : display;
    attributes[{option, "FormName"}] = Wide(u"Form " + std::u16string(option.begin(), option.end()));
    attributes[{option, "PaperDimension"}] = Pair(w, l);
    attributes[{option, "FormType"}] = Dword(formType);
  }
  void AddBin(const std::string& option, const std::string& number, const std::u16string& display) {
    options["InputBin"].push_back(option);
    values[{"InputBin", option, "*DdmMap:"}] = {number};
    names[{"InputBin", option}] = display;
  }

  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& out, int) override {
    ++listQuestions;
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& keyword,
                                   std::vector<std::string>& out) override {
    auto it = values.find({feature, option, keyword});
    if (it == values.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string&, const std::string& keyword,
                                    std::vector<std::string>& out) override {
    if (keyword != "DefaultOption" || defaultPaper.empty()) return E_FAIL;
    out = defaultPaper;
    return S_OK;
  }
  HRESULT GetOptionAttribute(LPCSTR, LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data,
                             DWORD* size) override {
    auto it = attributes.find({option, keyword});
    if (it == attributes.end()) return E_FAIL;
    *type = 0;
    *data = it->second.data();
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& out) override {
    auto it = names.find({feature, option});
    if (it == names.end()) return false;
    out = it->second;
    return true;
  }
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR feature, LPCSTR* option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    current[feature] = option;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string&, std::u16string&) override { return E_FAIL; }
  // The forms database is reloaded for the printer the model is set up for.
  static inline HANDLE printer = nullptr;
  HANDLE GetPrinterHandle() override { return printer; }
  CDmeTable* dme = nullptr;
  CDmeTable* GetDmeTable() override { return dme; }
  CDeviceDescription_PlugIn* GetDescription() override { return nullptr; }
};

SYSTEMTIME At(WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 4;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

class DevCapsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::SetFixedClock(At(10, 0, 0));
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
              ERROR_SUCCESS);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"QV", &printer_, &all));
    ScriptedModel::printer = printer_;
    model_.AddPaper("A4", 9, 210000, 297000);
    model_.AddPaper("Letter", 1, 215900, 279400);
  }
  void TearDown() override {
    CForm::ResetForTest();
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  // The user's key of the printer, which the stored user entries need.
  std::u16string MakeUserKey() {
    std::u16string path;
    EXPECT_TRUE(GetPerUserPrinterKeyPath(printer_, path));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    return path;
  }
  void SetLocal(bool local) {
    std::vector<BYTE> buffer(1024);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(printer_, 5, buffer.data(), 1024, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
    info->Attributes = local ? (info->Attributes | PRINTER_ATTRIBUTE_LOCAL) : (info->Attributes & ~PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_TRUE(SetPrinterW(printer_, 5, buffer.data(), 0));
  }
  void AddForm(const std::u16string& name) {
    FORM_INFO_1W form{};
    std::u16string text = name;
    form.Flags = 0;
    form.pName = text.data();
    form.Size = {100000, 100000};
    form.ImageableArea = {0, 0, 100000, 100000};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
  }
  std::vector<WORD> Papers(CDevCaps_Handler& handler, int phase, bool* answered) {
    std::vector<WORD> numbers(16, 0xEEEE);
    DWORD count = 0;
    *answered = handler.Query(phase, kDcPapers, numbers.data(), 0, &count);
    numbers.resize(*answered ? count : 0);
    return numbers;
  }

  HANDLE printer_ = nullptr;
  ScriptedModel model_;
};

// The ten-second rule of short entries: same hour, at most ten seconds, never from the future.
TEST_F(DevCapsTest, ShortEntriesAreFreshForTenSecondsWithinTheHour) {
  MakeUserKey();
  struct Case {
    SYSTEMTIME written, asked;
    bool fresh;
  } cases[] = {
      {At(10, 0, 0), At(10, 0, 10), true},   {At(10, 0, 0), At(10, 0, 11), false},
      {At(10, 59, 58), At(11, 0, 3), false}, {At(10, 5, 50), At(10, 6, 0), true},
      {At(10, 0, 5), At(10, 0, 0), false},
  };
  for (const Case& c : cases) {
    CDevCapsCache cache(printer_, true);
    qv::SetFixedClock(c.written);
    ASSERT_TRUE(cache.WriteUserEntry(u"DC_DUPLEX", nullptr, 0, 1, true));
    qv::SetFixedClock(c.asked);
    EXPECT_EQ(cache.IsShortEntryFresh(u"DC_DUPLEX"), c.fresh)
        << qv::FormatClockText(c.written) << " -> " << qv::FormatClockText(c.asked);
  }
}

// On a printer connection (papers have no long entries there): count, then numbers from the model;
// the next question within ten seconds comes from the short entry (a handler over an empty model
// answers it), after eleven seconds it needs the model again.
TEST_F(DevCapsTest, PapersComeFromTheModelThenFromTheShortEntryForTenSeconds) {
  const std::u16string userKey = MakeUserKey();
  SetLocal(false);
  CDevCaps_Handler handler(&model_, false, printer_, true);
  DWORD count = 0;
  EXPECT_FALSE(handler.Query(0, kDcPapers, nullptr, 0, &count));
  ASSERT_TRUE(handler.Query(1, kDcPapers, nullptr, 0, &count));
  EXPECT_EQ(count, 2u);
  // The count-only answer left its entry unstamped: the question with a buffer is not answered from it.
  bool answered = false;
  EXPECT_TRUE(Papers(handler, 0, &answered).empty());
  EXPECT_FALSE(answered);
  EXPECT_EQ(Papers(handler, 1, &answered), (std::vector<WORD>{9, 1}));
  EXPECT_EQ(handler.LastSource(kDcPapers), CDevCaps::Source::Model);

  ScriptedModel empty;
  CDevCaps_Handler later(&empty, false, printer_, true);
  qv::SetFixedClock(At(10, 0, 9));
  EXPECT_EQ(Papers(later, 0, &answered), (std::vector<WORD>{9, 1}));
  EXPECT_EQ(later.LastSource(kDcPapers), CDevCaps::Source::ShortEntry);
  EXPECT_EQ(empty.listQuestions, 0);
  qv::SetFixedClock(At(10, 0, 12));
  Papers(later, 0, &answered);
  EXPECT_FALSE(answered);

  // The short entry's bytes: "Data" 2 bytes per paper, "Result" the count, a 16-byte SYSTEMTIME.
  CCurrentUserRegAccess entry(userKey + u"\\DriverSettings\\Capabilities\\DC_PAPERS");
  BYTE data[8] = {};
  DWORD size = sizeof data;
  ASSERT_TRUE(entry.QueryBinaryValue(u"Data", data, size));
  EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{9, 0, 1, 0}));
  DWORD result = 0;
  ASSERT_TRUE(entry.QueryDwordValue(u"Result", result));
  EXPECT_EQ(result, 2u);
  size = 0;
  ASSERT_TRUE(entry.QueryBinaryValue(u"UpdateTime", nullptr, size));
  EXPECT_EQ(size, 16u);
}

// A count-only question of a list answer rewrites its short entry's "Result" but neither its "Data"
// nor its time stamp, so the entry does not look fresher than the data it holds.
TEST_F(DevCapsTest, ACountOnlyQuestionLeavesTheShortEntryUnstamped) {
  const std::u16string userKey = MakeUserKey();
  SetLocal(false);
  CCurrentUserRegAccess entry(userKey + u"\\DriverSettings\\Capabilities\\DC_PAPERS");
  const auto stamp = [&] {
    std::vector<BYTE> bytes(32);
    DWORD size = static_cast<DWORD>(bytes.size());
    bytes.resize(entry.QueryBinaryValue(u"UpdateTime", bytes.data(), size) ? size : 0);
    return bytes;
  };
  CDevCaps_Handler handler(&model_, false, printer_, true);
  DWORD count = 0;
  ASSERT_TRUE(handler.Query(1, kDcPapers, nullptr, 0, &count));
  EXPECT_TRUE(stamp().empty());
  std::vector<WORD> numbers(2);
  ASSERT_TRUE(handler.Query(1, kDcPapers, numbers.data(), 0, &count));
  const std::vector<BYTE> written = stamp();
  ASSERT_EQ(written.size(), 16u);
  qv::SetFixedClock(At(10, 0, 5));
  model_.AddPaper("Legal", 5, 215900, 355600);  // a new handler's list has three papers
  CDevCaps_Handler later(&model_, false, printer_, true);
  ASSERT_TRUE(later.Query(1, kDcPapers, nullptr, 0, &count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(stamp(), written);
  DWORD result = 0;
  ASSERT_TRUE(entry.QueryDwordValue(u"Result", result));
  EXPECT_EQ(result, 3u);
  BYTE data[8] = {};
  DWORD size = sizeof data;
  ASSERT_TRUE(entry.QueryBinaryValue(u"Data", data, size));
  EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{9, 0, 1, 0}));
  // The count no longer matches the data: the entry answers nothing, not even the count.
  ScriptedModel empty;
  CDevCaps_Handler reader(&empty, false, printer_, true);
  EXPECT_FALSE(reader.Query(0, kDcPapers, nullptr, 0, &count));
}

// Extents write nothing to the output buffer: their entries hold the value alone and answer with
// it, from printer data and from the user's short entry, leaving an application's buffer alone.
TEST_F(DevCapsTest, ExtentsAreAnsweredFromTheirEntries) {
  qv::SetFixedClock(At(10, 0, 0), 1000);
  {
    CDevCaps_Handler refresh(&model_, false, printer_, true);
    refresh.Refresh(kDeviceRefreshList, 8, 1, false);
  }
  const auto ask = [&](WORD index, DWORD* value, std::vector<BYTE>& buffer) {
    ScriptedModel empty;
    CDevCaps_Handler handler(&empty, false, printer_, true);
    const bool answered = handler.Query(0, index, buffer.data(), 0, value);
    EXPECT_EQ(empty.listQuestions, 0);
    return answered ? handler.LastSource(index) : CDevCaps::Source::None;
  };
  std::vector<BYTE> buffer(8, 0xEE);
  DWORD value = 0;
  EXPECT_EQ(ask(kDcMaxExtent, &value, buffer), CDevCaps::Source::LongEntry);
  EXPECT_EQ(value, (2970u << 16) | 2159u);
  EXPECT_EQ(ask(kDcMinExtent, &value, buffer), CDevCaps::Source::LongEntry);
  EXPECT_EQ(value, (2794u << 16) | 2100u);
  EXPECT_EQ(buffer, std::vector<BYTE>(8, 0xEE));
  std::vector<BYTE> data;
  EXPECT_FALSE(GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities\\DC_MAXEXTENT_LONGTIME", u"Data", &data));

  // The user's copy, made by a question with a buffer that phase 0 could not answer, holds the
  // value without the buffer's bytes, and answers later questions.
  const std::u16string userKey = MakeUserKey();
  {
    CDevCaps_Handler handler(&model_, false, printer_, true);
    EXPECT_FALSE(handler.Query(0, kDcMaxExtent, buffer.data(), 0, &value));
    ASSERT_TRUE(handler.Query(1, kDcMaxExtent, buffer.data(), 0, &value));
  }
  DWORD size = 0;
  EXPECT_FALSE(CCurrentUserRegAccess(userKey + u"\\DriverSettings\\Capabilities\\DC_MAXEXTENT_LONGTIME")
                   .QueryBinaryValue(u"Data", nullptr, size));
  value = 0;
  EXPECT_EQ(ask(kDcMaxExtent, &value, buffer), CDevCaps::Source::LongEntry);
  EXPECT_EQ(value, (2970u << 16) | 2159u);
  EXPECT_EQ(buffer, std::vector<BYTE>(8, 0xEE));
}

// Stored values that do not fit what the answer asks for are treated as missing.
TEST_F(DevCapsTest, StoredEntriesOfTheWrongShapeAreNotUsed) {
  const std::u16string base = MakeUserKey() + u"\\DriverSettings\\Capabilities\\DC_PAPERS";
  const SYSTEMTIME now = At(10, 0, 0);
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    bool resultIsDword;
    DWORD updateSize;
  } cases[] = {
      {"data of another size than its count", {9, 0, 1, 0, 7, 0}, true, 16},
      {"result of another type", {9, 0, 1, 0}, false, 16},
      {"update time of eight bytes", {9, 0, 1, 0}, true, 8},
  };
  for (const Case& c : cases) {
    CCurrentUserRegAccess key(base);
    key.SetBinaryValue(u"Data", c.data.data(), static_cast<DWORD>(c.data.size()));
    if (c.resultIsDword) key.SetDwordValue(u"Result", 2);
    else key.SetStringValue(u"Result", u"2");
    key.SetBinaryValue(u"UpdateTime", reinterpret_cast<const BYTE*>(&now), c.updateSize);
    ScriptedModel empty;
    CDevCaps_Handler handler(&empty, false, printer_, true);
    bool answered = true;
    Papers(handler, 0, &answered);
    EXPECT_FALSE(answered) << c.what;
    key.DeleteValue(u"Result");
  }
}

// Long entries in printer data: written by a mode-1 refresh, refused after a form is added until the
// next mode-1 refresh writes the new forms time, and never used for a printer that is not local.
TEST_F(DevCapsTest, PaperLongEntriesFollowTheFormsDatabaseAndLocalPrinters) {
  qv::SetFixedClock(At(10, 0, 0), 1000);  // every reading a second later: a key written is soon in the past
  AddForm(u"Seed");                        // the forms key exists from the first form on
  {
    CDevCaps_Handler refresh(&model_, false, printer_, true);
    refresh.Refresh(kDeviceRefreshList, 8, 1, false);
  }
  DWORD count = 0;
  EXPECT_TRUE(GetPrinterDataDword(printer_, u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME", u"Result", &count));
  EXPECT_EQ(count, 2u);
  std::vector<BYTE> names;
  ASSERT_TRUE(GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities\\DC_PAPERNAMES_LONGTIME", u"Data", &names));
  EXPECT_EQ(names.size(), 2u * 128);
  std::vector<BYTE> stamp;
  ASSERT_TRUE(GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME", u"UpdateTime", &stamp));
  EXPECT_EQ(stamp.size(), 8u);
  EXPECT_TRUE(GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities", u"FormDBTime", &stamp));

  const auto ask = [&] {
    ScriptedModel empty;
    CDevCaps_Handler handler(&empty, false, printer_, true);
    bool answered = false;
    auto numbers = Papers(handler, 0, &answered);
    return answered ? numbers : std::vector<WORD>{};
  };
  EXPECT_EQ(ask(), (std::vector<WORD>{9, 1}));
  AddForm(u"Postcard big");
  EXPECT_TRUE(ask().empty());
  {
    CDevCaps_Handler refresh(&model_, false, printer_, true);
    refresh.Refresh(kDeviceRefreshList, 8, 1, false);
  }
  EXPECT_EQ(ask(), (std::vector<WORD>{9, 1}));
  SetLocal(false);
  EXPECT_TRUE(ask().empty());
}

// A user long entry counts only while its "UpdateTime" is the printer entry's.
TEST_F(DevCapsTest, UserLongEntriesMustMatchThePrinterEntry) {
  qv::SetFixedClock(At(10, 0, 0), 1000);
  model_.current["DuplexOption"] = "True";
  const std::u16string userKey = MakeUserKey();
  {
    CDevCaps_Handler refresh(&model_, false, printer_, true);
    refresh.Refresh(kDeviceRefreshList, 8, 1, false);
  }
  {
    // No user entry yet: phase 0 finds none, phase 1 computes and stores the user's copy against the
    // printer entry it saw.
    CDevCaps_Handler handler(&model_, false, printer_, true);
    DWORD value = 0;
    EXPECT_FALSE(handler.Query(0, kDcDuplex, nullptr, 0, &value));
    EXPECT_TRUE(handler.Query(1, kDcDuplex, nullptr, 0, &value));
  }
  std::vector<BYTE> printerStamp;
  ASSERT_TRUE(GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME", u"UpdateTime",
                                  &printerStamp));
  BYTE userStamp[8] = {};
  DWORD size = sizeof userStamp;
  ASSERT_TRUE(CCurrentUserRegAccess(userKey + u"\\DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME")
                  .QueryBinaryValue(u"UpdateTime", userStamp, size));
  EXPECT_EQ(std::vector<BYTE>(userStamp, userStamp + 8), printerStamp);
  const auto duplex = [&](DWORD* value) {
    ScriptedModel empty;
    CDevCaps_Handler handler(&empty, false, printer_, true);
    *value = 77;
    return handler.Query(0, kDcDuplex, nullptr, 0, value);
  };
  DWORD value = 0;
  EXPECT_TRUE(duplex(&value));
  EXPECT_EQ(value, 1u);
  const FILETIME other{1, 2};
  CCurrentUserRegAccess(userKey + u"\\DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME")
      .SetBinaryValue(u"UpdateTime", reinterpret_cast<const BYTE*>(&other), sizeof other);
  EXPECT_FALSE(duplex(&value));
}

// A refresh of changed answers only: each answer is stored when its change feature is "On" (the
// papers also when the printer's forms time does not hold, in mode 1), and afterwards all four
// change features are "Off".
TEST_F(DevCapsTest, AChangedOnlyRefreshStoresTheChangedAnswersAndClearsTheFlags) {
  const std::u16string userKey = MakeUserKey();
  model_.AddBin("Tray1", "7", u"Tray 1");
  model_.current = {{"DuplexOption", "True"},        {"Finisher", "None"},
                    {"CapsOtherChanged", "Off"},     {"CapsInputBinsChanged", "On"},
                    {"CapsExtentChanged", "Off"},    {"CapsPapersChanged", "Off"}};
  const auto printerHas = [&](const char16_t* entry) {
    DWORD value = 0;
    return GetPrinterDataDword(printer_, std::u16string(u"DriverSettings\\Capabilities\\") + entry, u"Result", &value);
  };
  const auto userHas = [&](const char16_t* entry) {
    DWORD value = 0;
    return CCurrentUserRegAccess(userKey + u"\\DriverSettings\\Capabilities\\" + entry).QueryDwordValue(u"Result", value);
  };
  {
    CDevCaps_Handler handler(&model_, false, printer_, true);
    handler.Refresh(kSettingsRefreshList, 6, 1, true);
  }
  // No forms time was ever stored: the papers count as changed in mode 1.
  EXPECT_TRUE(printerHas(u"DC_PAPERS_LONGTIME"));
  EXPECT_TRUE(printerHas(u"DC_BINS_LONGTIME"));
  EXPECT_TRUE(printerHas(u"DC_BINNAMES_LONGTIME"));
  EXPECT_FALSE(printerHas(u"DC_MAXEXTENT_LONGTIME"));
  EXPECT_FALSE(printerHas(u"DC_DUPLEX_LONGTIME"));
  EXPECT_FALSE(printerHas(u"DC_STAPLE_LONGTIME"));
  for (const char* feature : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
    EXPECT_EQ(model_.current[feature], "Off") << feature;

  // The user's copies in mode 2: the other answers changed; the papers follow their own flag only.
  model_.current["CapsOtherChanged"] = "On";
  {
    CDevCaps_Handler handler(&model_, false, printer_, true);
    handler.Refresh(kSettingsRefreshList, 6, 2, true);
  }
  EXPECT_TRUE(userHas(u"DC_DUPLEX_LONGTIME"));
  EXPECT_TRUE(userHas(u"DC_STAPLE_LONGTIME"));
  EXPECT_FALSE(userHas(u"DC_PAPERS_LONGTIME"));
  EXPECT_FALSE(userHas(u"DC_BINS_LONGTIME"));
  EXPECT_FALSE(userHas(u"DC_MAXEXTENT_LONGTIME"));
  EXPECT_EQ(model_.current["CapsOtherChanged"], "Off");
}

// The stamp flag: a cache without it rewrites a printer entry's value but keeps the entry's earlier
// "UpdateTime", so the users' copies made against that time stay valid.
TEST_F(DevCapsTest, APrinterEntryStoredWithoutTheStampFlagKeepsItsUpdateTime) {
  const auto stamp = [&] {
    std::vector<BYTE> bytes;
    GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME", u"UpdateTime", &bytes);
    return bytes;
  };
  const auto refresh = [&](const char* duplex, bool stampFlag) {
    model_.current["DuplexOption"] = duplex;
    CDevCaps_Handler handler(&model_, false, printer_, stampFlag);
    handler.Refresh(kDeviceRefreshList, 8, 1, false);
  };
  refresh("True", true);
  const std::vector<BYTE> first = stamp();
  ASSERT_EQ(first.size(), 8u);
  qv::SetFixedClock(At(10, 0, 5));
  refresh("False", false);
  EXPECT_EQ(stamp(), first);
  DWORD value = 7;
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME", u"Result", &value));
  EXPECT_EQ(value, 0u);
  qv::SetFixedClock(At(10, 0, 9));
  refresh("False", true);
  EXPECT_NE(stamp(), first);
}

// A cache that once found the forms key's time unusable (not yet in the past) keeps refusing the
// forms time; a new cache asked later accepts it.
TEST_F(DevCapsTest, ACacheThatDistrustedTheFormsTimeKeepsDistrustingIt) {
  AddForm(u"Seed");
  {
    CDevCaps_Handler refresh(&model_, false, printer_, true);
    refresh.Refresh(kDeviceRefreshList, 8, 1, false);
  }
  CDevCapsCache early(printer_, true);
  EXPECT_FALSE(early.IsPrinterFormsTimeValid());  // the forms key was written this very moment
  EXPECT_TRUE(early.IsFormsTimeSuspect());
  qv::SetFixedClock(At(10, 0, 5));
  EXPECT_FALSE(early.IsPrinterFormsTimeValid());
  EXPECT_TRUE(early.IsFormsTimeSuspect());
  CDevCapsCache later(printer_, true);
  EXPECT_TRUE(later.IsPrinterFormsTimeValid());
  EXPECT_FALSE(later.IsFormsTimeSuspect());
}

// The property sheet refreshes the answers when a change feature says so or when the printer's
// forms time no longer holds.
TEST_F(DevCapsTest, NeedsCapabilityRefreshFollowsTheFlagsAndTheFormsTime) {
  qv::SetFixedClock(At(10, 0, 0), 1000);
  EXPECT_TRUE(NeedsCapabilityRefresh(printer_, &model_)) << "no forms time stored yet";
  AddForm(u"Seed");
  {
    CDevCaps_Handler refresh(&model_, false, printer_, true);
    refresh.Refresh(kDeviceRefreshList, 8, 1, false);
  }
  EXPECT_FALSE(NeedsCapabilityRefresh(printer_, &model_));
  for (const char* feature : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"}) {
    model_.current = {{feature, "On"}};
    EXPECT_TRUE(NeedsCapabilityRefresh(printer_, &model_)) << feature;
  }
  model_.current = {{"CapsPapersChanged", "Off"}};
  AddForm(u"Postcard big");
  EXPECT_TRUE(NeedsCapabilityRefresh(printer_, &model_));
}

// Running out of memory while an answer is built leaves the question to the core driver and skips
// that entry in a refresh; nothing is thrown at the caller, a COM method.
TEST_F(DevCapsTest, AnAllocationFailureLeavesTheQuestionToTheCore) {
  struct OutOfMemory : ScriptedModel {
    HRESULT GetOptionNames(const std::string&, std::vector<std::string>&, int) override { throw std::bad_alloc(); }
  } model;
  model.current["DuplexOption"] = "True";
  CDevCaps_Handler handler(&model, false, printer_, true);
  DWORD count = 0;
  bool answered = true;
  EXPECT_NO_THROW(answered = handler.Query(1, kDcPapers, nullptr, 0, &count));
  EXPECT_FALSE(answered);
  EXPECT_NO_THROW(handler.Refresh(kDeviceRefreshList, 8, 1, false));
  DWORD value = 0;
  EXPECT_TRUE(handler.Query(1, kDcDuplex, nullptr, 0, &value)) << "other answers still work";
  EXPECT_EQ(value, 1u);

  // A refresh whose first answer (the papers) cannot be built still rewrites the entries after it,
  // and keeps the change flags for the next refresh.
  const auto stored = [&](const char16_t* entry) {
    DWORD result = 7;
    return GetPrinterDataDword(printer_, std::u16string(u"DriverSettings\\Capabilities\\") + entry, u"Result", &result)
               ? result
               : 7u;
  };
  model.current["CapsOtherChanged"] = "On";
  for (const char* duplex : {"False", "True"}) {
    SCOPED_TRACE(duplex);
    model.current["DuplexOption"] = duplex;
    CDevCaps_Handler refresh(&model, false, printer_, true);
    EXPECT_NO_THROW(refresh.Refresh(kDeviceRefreshList, 8, 1, false));
    EXPECT_EQ(stored(u"DC_DUPLEX_LONGTIME"), std::string(duplex) == "True" ? 1u : 0u);
    EXPECT_NO_THROW(refresh.Refresh(kSettingsRefreshList, 6, 1, true));
    EXPECT_EQ(model.current["CapsOtherChanged"], "On");
  }

  // A list cut short by the failure is not kept: the next question builds it whole.
  struct FailsOnce : ScriptedModel {
    HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& keyword,
                                     std::vector<std::string>& out) override {
      if (option == "Letter" && !failed) {
        failed = true;
        throw std::bad_alloc();
      }
      return ScriptedModel::GetOptionAttributeValues(feature, option, keyword, out);
    }
    bool failed = false;
  } once;
  once.AddPaper("A4", 9, 210000, 297000);
  once.AddPaper("Letter", 1, 215900, 279400);
  CDevCaps_Handler papers(&once, false, printer_, true);
  EXPECT_FALSE(papers.Query(1, kDcPapers, nullptr, 0, &count));
  ASSERT_TRUE(papers.Query(1, kDcPapers, nullptr, 0, &count));
  EXPECT_EQ(count, 2u);
}

// Without the user's key nothing is written below it and long entries come from printer data only.
TEST_F(DevCapsTest, WithoutTheUserKeyNothingIsWrittenThere) {
  std::u16string path;
  ASSERT_TRUE(GetPerUserPrinterKeyPath(printer_, path));
  CDevCaps_Handler handler(&model_, false, printer_, true);
  DWORD count = 0;
  ASSERT_TRUE(handler.Query(1, kDcPapers, nullptr, 0, &count));
  handler.Refresh(kDeviceRefreshList, 8, 2, false);
  EXPECT_FALSE(CCurrentUserRegAccess(path).KeyExists());
}

// How the lists are built from the options, and what is left out.
TEST_F(DevCapsTest, PaperListsAreBuiltFromTheOptions) {
  model_.AddPaper("Long", 70, 100000, 100000, 1, std::u16string(80, u'x'));
  model_.AddPaper("NoId", 71, 100000, 100000);
  model_.values.erase({"PaperSize", "NoId", "FormID"});
  model_.AddPaper("ShortDim", 72, 100000, 100000);
  model_.attributes[{"ShortDim", "PaperDimension"}].resize(6);
  model_.AddPaper("NoType", 73, 100000, 100000);
  model_.attributes.erase({"NoType", "FormType"});
  CDevCaps_Handler handler(&model_, false, printer_, true);
  std::vector<std::int32_t> sizes(32, -1);
  DWORD count = 0;
  ASSERT_TRUE(handler.Query(1, kDcPaperSize, sizes.data(), 0, &count));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(std::vector<std::int32_t>(sizes.begin(), sizes.begin() + 6),
            (std::vector<std::int32_t>{2100, 2970, 2159, 2794, 1000, 1000}));
  EXPECT_EQ(sizes[6], -1);
  std::vector<char16_t> names(4 * 64, u'#');
  ASSERT_TRUE(handler.Query(1, kDcPaperNames, names.data(), 0, &count));
  EXPECT_EQ(std::u16string(names.data()), u"A4");
  EXPECT_EQ(std::u16string(names.data() + 128), std::u16string(63, u'x'));
  EXPECT_EQ(names[3 * 64], u'#');  // nothing written past the third entry
}

// A printer whose options give no paper answers 0 papers and stores no paper entries.
TEST_F(DevCapsTest, AnEmptyPaperListAnswersZeroAndStoresNothing) {
  ScriptedModel none;
  none.options["PaperSize"] = {};
  CDevCaps_Handler handler(&none, false, printer_, true);
  DWORD count = 7;
  ASSERT_TRUE(handler.Query(1, kDcPapers, nullptr, 0, &count));
  EXPECT_EQ(count, 0u);
  handler.Refresh(kDeviceRefreshList, 8, 1, false);
  EXPECT_FALSE(GetPrinterDataDword(printer_, u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME", u"Result", &count));
}

TEST_F(DevCapsTest, PostScriptPapersEndWithTheCustomSizeAndAddSpoolerForms) {
  model_.AddPaper("Spare", 300, 100000, 150000, 0);
  model_.attributes[{"Spare", "*dmPaperSize:"}] = Narrow("9");
  // No second entry for a spooler form of the entry's own number, none beyond the spooler's forms.
  model_.AddPaper("Own", 5, 100000, 150000, 0);
  model_.attributes[{"Own", "*dmPaperSize:"}] = Narrow("5");
  model_.AddPaper("Beyond", 301, 100000, 150000, 0);
  model_.attributes[{"Beyond", "*dmPaperSize:"}] = Narrow("9999");
  model_.defaultPaper = {"A4"};
  model_.names[{"PaperSize", "SpecifySize"}] = u"Custom size";
  CDevCaps_Handler handler(&model_, true, printer_, true);
  std::vector<WORD> numbers(10);
  DWORD count = 0;
  ASSERT_TRUE(handler.Query(1, kDcPapers, numbers.data(), 0, &count));
  numbers.resize(count);
  EXPECT_EQ(numbers, (std::vector<WORD>{9, 1, 300, 9, 5, 301, 256}));
  std::vector<char16_t> names(7 * 64);
  ASSERT_TRUE(handler.Query(1, kDcPaperNames, names.data(), 0, &count));
  DWORD needed = 0, forms = 0;
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &forms);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &forms));
  const auto* ninth = reinterpret_cast<const FORM_INFO_1W*>(buffer.data()) + 8;
  EXPECT_EQ(std::u16string(names.data() + 3 * 64), std::u16string(ninth->pName));
  EXPECT_EQ(std::u16string(names.data() + 6 * 64), u"Custom size");
  // Without a display name for the custom size the list is not answered.
  ScriptedModel noCustom;
  noCustom.AddPaper("A4", 9, 210000, 297000);
  noCustom.defaultPaper = {"A4"};
  CDevCaps_Handler other(&noCustom, true, printer_, true);
  EXPECT_FALSE(other.Query(1, kDcPapers, nullptr, 0, &count));
}

TEST_F(DevCapsTest, ExtentsBinsAndResolutions) {
  CDevCaps_Handler handler(&model_, false, printer_, true);
  DWORD value = 0;
  ASSERT_TRUE(handler.Query(1, kDcMaxExtent, nullptr, 0, &value));
  EXPECT_EQ(value, (2970u << 16) | 2159u);
  ASSERT_TRUE(handler.Query(1, kDcMinExtent, nullptr, 0, &value));
  EXPECT_EQ(value, (2794u << 16) | 2100u);
  ScriptedModel none;
  none.options["PaperSize"] = {};
  CDevCaps_Handler empty(&none, false, printer_, true);
  ASSERT_TRUE(empty.Query(1, kDcMaxExtent, nullptr, 0, &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(empty.Query(1, kDcMinExtent, nullptr, 0, &value));
  EXPECT_EQ(value, 0xFFFFFFFFu);

  model_.options["Resolution"] = {"DPI1200", "DPI999", "DPI600"};
  std::vector<std::int32_t> dpi(8, -1);
  ASSERT_TRUE(handler.Query(1, kDcEnumResolutions, dpi.data(), 0, &value));
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(std::vector<std::int32_t>(dpi.begin(), dpi.begin() + 5), (std::vector<std::int32_t>{1200, 1200, 600, 600, -1}));

  struct Case {
    const char* method;
    std::vector<WORD> bins;
  } cases[] = {{"Auto", {15, 7, 260}}, {"Application", {7, 260}}};
  for (const Case& c : cases) {
    ScriptedModel bins;
    bins.current["PaperTraySelectionMethod"] = c.method;
    bins.names[{"DefaultSource", "FormSource"}] = u"Automatically select";
    bins.AddBin("Tray1", "7", u"Tray 1 with a name far longer than the field");
    bins.AddBin("Tray2", "0x104", u"Tray 2");
    bins.AddBin("NoNumber", "", u"x");
    bins.values.erase({"InputBin", "NoNumber", "*DdmMap:"});
    CDevCaps_Handler binHandler(&bins, false, printer_, true);
    std::vector<WORD> numbers(8);
    ASSERT_TRUE(binHandler.Query(1, kDcBins, numbers.data(), 0, &value));
    numbers.resize(value);
    EXPECT_EQ(numbers, c.bins) << c.method;
    std::vector<char16_t> names(value * 24 + 24, u'#');
    ASSERT_TRUE(binHandler.Query(1, kDcBinNames, names.data(), 0, &value));
    EXPECT_EQ(std::u16string(names.data() + (value - 2) * 24), u"Tray 1 with a name far ");
    EXPECT_EQ(names[value * 24], u'#');
  }
}

// With the emulation table's bin map {(260, 7)}: the option numbered 260 first (no pair emulates
// it), then an entry numbered 7 with that option's name; the option numbered 7 is left out.
TEST_F(DevCapsTest, TheEmulationMapRenumbersBins) {
  std::ofstream(machine().DriveC() / "dme.cfg") << "[DME,1]\nbin.MANUAL_CONFIRM=7\n";
  CDmeTable table(u"C:\\dme.cfg", 1);
  ASSERT_TRUE(table.IsLoaded());
  struct Case {
    const char* emulation;
    std::vector<WORD> bins;
    std::u16string lastName;
  } cases[] = {{"On", {260, 7}, u"Manual"}, {"Off", {7, 260}, u"Manual"}};
  for (const Case& c : cases) {
    ScriptedModel bins;
    bins.dme = &table;
    bins.current["DevmodeEmulation"] = c.emulation;
    bins.current["PaperTraySelectionMethod"] = "Application";
    bins.AddBin("Tray7", "7", u"Tray 7");
    bins.AddBin("Manual", "260", u"Manual");
    CDevCaps_Handler handler(&bins, false, printer_, true);
    std::vector<WORD> numbers(4);
    DWORD count = 0;
    ASSERT_TRUE(handler.Query(1, kDcBins, numbers.data(), 0, &count));
    numbers.resize(count);
    EXPECT_EQ(numbers, c.bins) << c.emulation;
    std::vector<char16_t> names(2 * 24);
    ASSERT_TRUE(handler.Query(1, kDcBinNames, names.data(), 0, &count));
    EXPECT_EQ(std::u16string(names.data() + 24), c.lastName) << c.emulation;
  }
}

TEST_F(DevCapsTest, SingleValuesAndWhatEachHostAnswers) {
  struct Case {
    bool postScript;
    WORD index;
    std::map<std::string, std::string> current;
    bool answered;
    DWORD value;
    HRESULT status;
  } cases[] = {
      {false, kDcDuplex, {{"DuplexOption", "True"}}, true, 1, S_OK},
      {false, kDcDuplex, {{"DuplexOption", "False"}}, true, 0, S_OK},
      {false, kDcDuplex, {}, false, 55, S_OK},
      {false, kDcStaple, {{"Finisher", "None"}}, true, 0, S_OK},
      {false, kDcStaple, {{"Finisher", "Staple"}}, true, 1, S_OK},
      {false, kDcStaple, {}, true, 55, S_OK},
      {false, kDcColorDevice, {{"pfsst_ImagerType", "Mono"}}, true, 0, S_OK},
      {false, kDcColorDevice, {{"pfsst_ImagerType", "Color"}}, true, 1, S_OK},
      {false, kDcCollate, {}, true, 1, S_OK},
      {false, kDcTrueType, {}, true, 7, S_OK},
      {false, kDcOrientation, {}, true, 90, S_OK},
      {true, kDcCollate, {{"%MetafileSpooling", "False"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, true, 0, S_OK},
      {true, kDcCollate, {{"%MetafileSpooling", "False"}, {"RamDisk", "False"}}, true, 1, S_OK},
      {true, kDcColorDevice, {}, false, 55, E_NOTIMPL},
  };
  for (const Case& c : cases) {
    ScriptedModel model;
    model.current = c.current;
    CDevCaps_Handler handler(&model, c.postScript, printer_, true);
    DWORD value = 55;
    EXPECT_EQ(handler.GetStatus(c.index), c.status) << c.index;
    EXPECT_EQ(handler.Query(1, c.index, nullptr, 0, &value), c.answered) << c.index;
    EXPECT_EQ(value, c.value) << c.index;
  }
  // PostScript collate is never answered from stored entries.
  ScriptedModel model;
  CDevCaps_Handler ps(&model, true, printer_, true);
  DWORD value = 0;
  EXPECT_FALSE(ps.Query(0, kDcCollate, nullptr, 0, &value));
  // N-up writes 1 and answers with the list status.
  CDevCaps_Handler uni(&model, false, printer_, true);
  DWORD out = 0;
  EXPECT_TRUE(uni.Query(0, kDcNup, &out, 0, &value));
  EXPECT_EQ(out, 1u);
  EXPECT_EQ(uni.GetStatus(kDcNup), kDevCapsListStatus);
  for (WORD index : {4, 5, 6, 12, 13, 15, 17, 32, 33}) EXPECT_FALSE(IsDevCapsIndexServed(index, true)) << index;
  for (WORD index : {2, 3, 7, 16, 22, 30}) EXPECT_TRUE(IsDevCapsIndexServed(index, true)) << index;
}

// The device-level handler answers from a model of its own over the printer's default DEVMODE, not
// from the caller's settings; it takes the caller's change flags and clears them in its own model.
class DevCapsDeviceHandlerTest : public test::ModelStateTest {
 protected:
  void TearDown() override {
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ModelStateTest::TearDown();
  }
  HANDLE printer_ = nullptr;
  IPrintCoreHelper* helper_ = nullptr;
  std::vector<BYTE> devmode_;
  std::unique_ptr<COpenedPrinter> opened_;
};

TEST_F(DevCapsDeviceHandlerTest, AnswersFromThePrintersDefaultsWithTheCallersChangeFlags) {
  ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"QV", &printer_, &all));
  const auto core = qv::coredriver::CoreDriver::ForPrinter(u"QV");
  devmode_ = core->DefaultDevmode();
  PRINTER_INFO_8W defaults{reinterpret_cast<DEVMODEW*>(devmode_.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<BYTE*>(&defaults), 0));
  helper_ = core->CreateHelper();
  opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
  CDeviceModelMgr& caller = opened_->Manager();
  caller.LoadSettings(printer_, 0, false, false);
  ASSERT_EQ(caller.SetCurrentOption("DuplexOption", "False"), S_OK);
  ASSERT_EQ(caller.SetCurrentOption("CapsOtherChanged", "On"), S_OK);
  const std::u16string entry = u"DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME";
  DeletePrinterDataValue(printer_, entry, u"Result");
  {
    CDevCaps_HandlerForDevice handler(&caller, false, printer_, true);
    ASSERT_TRUE(handler.HasOwnModel());
    ASSERT_NE(handler.Model(), &caller);
    std::string flag;
    ASSERT_EQ(handler.Model()->GetCurrentOption("CapsOtherChanged", flag), S_OK);
    EXPECT_EQ(flag, "On");
    handler.Refresh(kSettingsRefreshList, 6, 1, true);
    ASSERT_EQ(handler.Model()->GetCurrentOption("CapsOtherChanged", flag), S_OK);
    EXPECT_EQ(flag, "Off");
  }
  DWORD value = 7;
  ASSERT_TRUE(GetPrinterDataDword(printer_, entry, u"Result", &value));
  EXPECT_EQ(value, 1u) << "the printer's duplex unit, not the caller's setting";
  std::string flag;
  ASSERT_EQ(caller.GetCurrentOption("CapsOtherChanged", flag), S_OK);
  EXPECT_EQ(flag, "On");
}

// The plug-in's part is located only inside the DEVMODE's driver extra.
TEST(DevCapsPrivatePart, LocatedOnlyInsideTheDriverExtra) {
  struct Case {
    bool postScript;
    WORD extra;
    WORD coreSize;
    DWORD partSize;
    std::optional<std::size_t> offset;
  } cases[] = {
      {false, 100, 40, 60, 220 + 40},
      {false, 100, 40, 61, std::nullopt},     // the part would end beyond the driver extra
      {false, 100, 100, 8, std::nullopt},     // the core size reaches past it
      {false, 100, 0xFFFF, 8, std::nullopt},
      {false, 10, 0, 10, 220},                // too short for a core size word: the part follows at once
      {true, 200, 120, 80, 220 + 120},
      {true, 116, 0, 116, 220},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> devmode(220 + c.extra + 16, 0);
    const WORD size = 220;
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    std::memcpy(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), &c.extra, 2);
    const std::size_t word = c.postScript ? 114 : 8;
    if (c.extra > word + 2) std::memcpy(devmode.data() + 220 + word, &c.coreSize, 2);
    const std::size_t start = 220 + (c.extra > (c.postScript ? 116 : 10) ? c.coreSize : 0);
    if (start + 4 <= devmode.size()) std::memcpy(devmode.data() + start, &c.partSize, 4);
    EXPECT_EQ(CDevCaps_HandlerForDevice::PrivatePartOffset(devmode.data(), 220 + c.extra, c.postScript), c.offset)
        << c.extra << " " << c.coreSize << " " << c.partSize;
    // Sizes that claim more than the copy holds give no part at all.
    EXPECT_EQ(CDevCaps_HandlerForDevice::PrivatePartOffset(devmode.data(), 220 + c.extra - 1, c.postScript),
              std::nullopt);
  }
  const std::vector<BYTE> tiny(40, 0);
  EXPECT_EQ(CDevCaps_HandlerForDevice::PrivatePartOffset(tiny.data(), tiny.size(), false), std::nullopt);
}

}  // namespace
}  // namespace Qvpf

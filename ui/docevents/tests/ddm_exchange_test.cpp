#include "ui/docevents/ddm_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/ddm_id_map.h"
#include "framework/settings/devmode/ddm_adapter.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "platform/registry/registry.h"
#include "platform/spooler/document_events.h"
#include "platform/spooler/printers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/font_substitute.h"
#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_cache.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/watermarks/watermark_defs.h"
#include "ui/docevents/watermarks/watermark_info.h"

namespace Qvpf {
namespace {

constexpr INT kUntouched = 0x5A5A;
constexpr WORD kIdValuesForTest = 1;

struct Reply {
  bool recognised = false;
  INT result = 0;
  DWORD answer = 0;
  std::vector<BYTE> data;
};

std::vector<BYTE> Text(const std::string& text) { return {text.begin(), text.end() + 0}; }
std::vector<BYTE> Terminated(const std::string& text) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}
std::vector<BYTE> Margins(WORD l, WORD t, WORD r, WORD b) {
  std::vector<BYTE> bytes(8);
  const WORD values[] = {l, t, r, b};
  for (int i = 0; i < 4; ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, values[i]);
  return bytes;
}
std::vector<BYTE> Numbers(std::initializer_list<std::pair<WORD, LONG>> values) {
  DdmValueListWriter list;
  for (const auto& [id, value] : values) {
    BYTE bytes[4];
    qv::StoreLE<LONG>(bytes, value);
    list.Add(id, kDdmValueNumber, bytes);
  }
  return list.Bytes();
}

class DdmExchangeTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenSamplePrinter(&all, SamplesBuildDir() / "driver", core_);
    if (HasFatalFailure()) return;
    // The printer's default as the settings plug-in would have made it: with the plug-in's part.
    PRINTER_INFO_8W global{reinterpret_cast<DEVMODEW*>(devmode_.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&global), 0));
  }

  // One command block: `data` at the start of an area of `area` bytes (its size by default), whose
  // size field says `declared` (the area by default). The buffer holds exactly what is declared to
  // the escape, so any byte the exchange touched beyond it would be caught.
  Reply Send(CDdmExchange& exchange, WORD cls, WORD id, DWORD flags, const std::vector<BYTE>& data = {},
             std::optional<std::size_t> area = std::nullopt, std::optional<DWORD> declared = std::nullopt) {
    const std::size_t areaSize = area.value_or(data.size());
    std::vector<BYTE> buffer(kDdmHeaderSize + areaSize, 0);
    qv::StoreLE<INT>(buffer.data(), kUntouched);
    qv::StoreLE<WORD>(buffer.data() + 4, cls);
    qv::StoreLE<WORD>(buffer.data() + 6, id);
    qv::StoreLE<DWORD>(buffer.data() + 8, flags);
    qv::StoreLE<DWORD>(buffer.data() + 12, declared.value_or(static_cast<DWORD>(areaSize)));
    if (!data.empty()) std::memcpy(buffer.data() + kDdmHeaderSize, data.data(), std::min(data.size(), areaSize));
    DdmCommandBlock block(buffer.data(), buffer.size());
    Reply reply;
    reply.recognised = exchange.Dispatch(helper_, kDdmEscape, block);
    reply.result = qv::LoadLE<INT>(buffer.data());
    reply.answer = qv::LoadLE<DWORD>(buffer.data() + 12);
    reply.data.assign(buffer.begin() + kDdmHeaderSize, buffer.end());
    return reply;
  }
  std::unique_ptr<CDdmExchange> Open(DWORD flags = 0) {
    std::vector<BYTE> buffer(kDdmHeaderSize, 0);
    qv::StoreLE<WORD>(buffer.data() + 6, kDdmOpenId);
    qv::StoreLE<DWORD>(buffer.data() + 8, flags);
    DdmCommandBlock block(buffer.data(), buffer.size());
    auto exchange = CDdmExchange::Open(printer_, helper_, hostKind_, kDdmEscape, block);
    EXPECT_EQ(qv::LoadLE<INT>(buffer.data()), 1);
    return exchange;
  }
  std::unique_ptr<CDdmExchange> Loaded(DWORD flags = 0) {
    auto exchange = Open(flags);
    EXPECT_EQ(Send(*exchange, 0, kDdmLoadId, 0).result, 1);
    return exchange;
  }
  // A read as an application makes it: the size first, then an area of exactly that size.
  Reply Read(CDdmExchange& exchange, WORD id, DWORD flags = 0) {
    const Reply size = Send(exchange, 1, id, flags);
    EXPECT_EQ(size.result, 1);
    return Send(exchange, 2, id, flags, {}, size.answer);
  }
  static std::vector<std::string> Names(const std::vector<BYTE>& bytes) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < bytes.size() && bytes[at];) {
      names.emplace_back(reinterpret_cast<const char*>(bytes.data() + at));
      at += names.back().size() + 1;
    }
    return names;
  }
  std::string Current(CDdmExchange& exchange, const std::string& feature) {
    std::string option;
    return exchange.Model()->GetCurrentOption(feature, option) == S_OK ? option : "<none>";
  }

  // The refreshed answers are the user's long entries: a count without data is enough to see them.
  bool UserCapabilityStored(WORD index) {
    CDevCapsCache cache(printer_, false);
    DWORD size = 0, count = 0;
    return cache.ReadUserEntry(DevCapsEntryName(index) + u"_LONGTIME", nullptr, [](DWORD) { return 0u; }, size,
                               count);
  }

  qv::spooler::CoreKind core_ = qv::spooler::CoreKind::Unidrv;
  DWORD hostKind_ = kDocEventHostUnidrv;
};

TEST_F(DdmExchangeTest, OpensOnlyForItsEscapeAndLoadsOnce) {
  std::vector<BYTE> buffer(kDdmHeaderSize, 0);
  qv::StoreLE<INT>(buffer.data(), kUntouched);
  qv::StoreLE<WORD>(buffer.data() + 6, kDdmOpenId);
  DdmCommandBlock other(buffer.data(), buffer.size());
  EXPECT_EQ(CDdmExchange::Open(printer_, helper_, kDocEventHostUnidrv, 0x1201, other), nullptr);
  DdmCommandBlock shortBlock(buffer.data(), kDdmHeaderSize - 1);
  EXPECT_EQ(CDdmExchange::Open(printer_, helper_, kDocEventHostUnidrv, kDdmEscape, shortBlock), nullptr);
  EXPECT_EQ(qv::LoadLE<INT>(buffer.data()), kUntouched);

  auto exchange = Loaded();
  ASSERT_NE(exchange->Model(), nullptr);
  EXPECT_EQ(Send(*exchange, 0, kDdmLoadId, 0).result, kDdmFailed);
  EXPECT_NE(exchange->Model(), nullptr);  // the first load's model stays
  // Open again on an open exchange, an unknown class or id: not recognised, the result word kept.
  for (const auto& [cls, id] : std::vector<std::pair<WORD, WORD>>{{0, kDdmOpenId}, {0, 999}, {1, 7}, {2, 6}, {3, 5},
                                                                    {4, 1}, {0xFFFF, 1}}) {
    const Reply reply = Send(*exchange, cls, id, 0, {}, 8);
    EXPECT_FALSE(reply.recognised) << cls << "/" << id;
    EXPECT_EQ(reply.result, kUntouched) << cls << "/" << id;
  }
}


std::vector<BYTE> PrinterDevmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  if (!devmode) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return {bytes, bytes + devmode->dmSize + devmode->dmDriverExtra};
}

// Printer-wide settings are written only with the printer opened for full access (flags bit 0).
TEST_F(DdmExchangeTest, PrinterWideSettingsAreSavedOnlyWithFullAccess) {
  auto exchange = Loaded(1);
  ASSERT_EQ(Send(*exchange, 3, kIdValuesForTest, 0, Numbers({{0x0007, 2}})).result, 1);  // landscape
  const std::vector<BYTE> before = PrinterDevmode(printer_, 8);
  EXPECT_EQ(Send(*exchange, 0, kDdmSaveId, 0).result, kDdmFailed);
  EXPECT_EQ(PrinterDevmode(printer_, 8), before);
  EXPECT_EQ(Send(*exchange, 0, kDdmSaveId, 1).result, 1);
  EXPECT_EQ(PrinterDevmode(printer_, 8), exchange->Devmode());
  EXPECT_NE(PrinterDevmode(printer_, 8), before);
}

// The user's settings go to the user's own default DEVMODE, marked as the user's preference, and the
// DeviceCapabilities answers of the user are refreshed.
TEST_F(DdmExchangeTest, AUserSaveWritesTheUsersDevmodeAndRefreshesItsCapabilities) {
  ASSERT_TRUE(PrinterDevmode(printer_, 9).empty());
  auto exchange = Loaded(0);
  auto stored = [&](WORD index) { return UserCapabilityStored(index); };
  EXPECT_FALSE(stored(kDcMaxExtent));
  EXPECT_EQ(Send(*exchange, 0, kDdmSaveId, 0).result, 1);
  std::vector<BYTE> saved = PrinterDevmode(printer_, 9);
  ASSERT_EQ(saved, exchange->Devmode());
  LPCSTR preference = nullptr;
  ASSERT_EQ(exchange->Model()->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(saved.data()),
                                                    static_cast<DWORD>(saved.size()), "PrinterPreference", &preference),
            S_OK);
  EXPECT_STREQ(preference, "True");
  for (WORD index : {kDcMaxExtent, kDcDuplex}) EXPECT_TRUE(stored(index)) << index;
}

TEST_F(DdmExchangeTest, AllValuesAreReadOnlyWithAnAreaOfTheAnsweredSize) {
  auto exchange = Loaded();
  const Reply size = Send(*exchange, 1, kIdValuesForTest, 0);
  ASSERT_EQ(size.result, 1);
  EXPECT_EQ(Send(*exchange, 2, kIdValuesForTest, 0, {}, size.answer + 1).result, kDdmFailed);
  EXPECT_EQ(Send(*exchange, 2, kIdValuesForTest, 0, {}, size.answer - 1).result, kDdmFailed);
  // A size field that claims the right size over a shorter buffer is bounded by the buffer.
  EXPECT_EQ(Send(*exchange, 2, kIdValuesForTest, 0, {}, size.answer - 1, size.answer).result, kDdmFailed);
  const Reply values = Send(*exchange, 2, kIdValuesForTest, 0, {}, size.answer);
  ASSERT_EQ(values.result, 1);
  DdmValueList list;
  ASSERT_TRUE(list.Parse(values.data));
  ASSERT_FALSE(list.Entries().empty());
  // The orientation (interface id 7) reads as its "*DdmMap:" number.
  bool orientation = false;
  for (const auto& entry : list.Entries())
    if (entry.interfaceId == 7) orientation = qv::LoadLE<LONG>(list.ValueOf(entry).data()) == 1;
  EXPECT_TRUE(orientation);
}

// A list is checked whole before any of it is written: its sizes must add up, every entry must lie
// inside its values and a structure must be 60 bytes.
TEST_F(DdmExchangeTest, AValueListThatDoesNotHoldTogetherWritesNothing) {
  auto exchange = Loaded();
  const std::vector<BYTE> landscape = Numbers({{0x0007, 2}});
  auto mend = [&](std::size_t at, DWORD value) {
    std::vector<BYTE> bytes = landscape;
    qv::StoreLE<DWORD>(bytes.data() + at, value);
    return bytes;
  };
  // The number's entry says two bytes and lies at the very end of the area.
  auto TwoByteNumber = [] {
    std::vector<BYTE> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    return bytes;
  };
  auto withKind = [&](WORD kind, DWORD size) {
    std::vector<BYTE> bytes = Numbers({{0x0007, 2}});
    qv::StoreLE<WORD>(bytes.data() + 10, kind);
    qv::StoreLE<DWORD>(bytes.data() + 12, size);
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<BYTE> list;
    std::optional<DWORD> declared = std::nullopt;
  } cases[] = {
      {"a block size field beyond the buffer", landscape, static_cast<DWORD>(landscape.size() + 4)},
      {"declared data size too large", mend(4, 8)},
      {"declared data size too small", mend(4, 0)},
      {"more entries than the area holds", mend(0, 40)},
      {"an offset beyond the values", mend(16, 4)},
      {"an offset that wraps round", mend(16, 0xFFFFFFFE)},
      {"a size beyond the values", mend(12, 8)},
      {"a structure of four bytes", withKind(kDdmValueStruct, 4)},
      {"a number of two bytes at the end", TwoByteNumber()},
      {"shorter than a list header", {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(*exchange, 3, kIdValuesForTest, 0, c.list, std::nullopt, c.declared).result, kDdmFailed);
    LPCSTR orientation = nullptr;
    ASSERT_EQ(exchange->Model()->GetOptionFromDevmode(reinterpret_cast<const DEVMODEW*>(exchange->Devmode().data()),
                                                      static_cast<DWORD>(exchange->Devmode().size()), "Orientation",
                                                      &orientation),
              S_OK);
    EXPECT_STREQ(orientation, "Portrait");
  }
  EXPECT_EQ(Send(*exchange, 3, kIdValuesForTest, 0, landscape).result, 1);
  EXPECT_EQ(Send(*exchange, 3, kIdValuesForTest, 0, Numbers({})).result, 1);
}

// The document events hand the escape over only as far as the application declared its buffer.
TEST_F(DdmExchangeTest, TheDocumentEventTakesOnlyTheDeclaredBlock) {
  ASSERT_NE(CreateDocEvent(printer_, kDocEventHostUnidrv), nullptr);
  std::vector<BYTE> open(kDdmHeaderSize, 0);
  qv::StoreLE<INT>(open.data(), kUntouched);
  qv::StoreLE<WORD>(open.data() + 6, kDdmOpenId);
  auto send = [&](int escape, int declared, void* data) {
    DOCEVENT_ESCAPE event{escape, declared, data};
    return HandleDocumentEvent(printer_, nullptr, DOCUMENTEVENT_ESCAPE, sizeof event, &event, 0, nullptr, helper_,
                               kDocEventHostUnidrv);
  };
  EXPECT_EQ(send(kDdmEscape, static_cast<int>(kDdmHeaderSize) - 1, open.data()), 0);
  EXPECT_EQ(send(kDdmEscape, -1, open.data()), 0);
  EXPECT_EQ(send(kDdmEscape, static_cast<int>(kDdmHeaderSize), nullptr), 0);
  EXPECT_EQ(send(0x1201, static_cast<int>(kDdmHeaderSize), open.data()), 0);
  EXPECT_EQ(qv::LoadLE<INT>(open.data()), kUntouched);
  EXPECT_EQ(send(kDdmEscape, static_cast<int>(kDdmHeaderSize), open.data()), 1);
  EXPECT_EQ(qv::LoadLE<INT>(open.data()), 1);
  std::vector<BYTE> load = open;
  qv::StoreLE<WORD>(load.data() + 6, kDdmLoadId);
  EXPECT_EQ(send(kDdmEscape, static_cast<int>(kDdmHeaderSize), load.data()), 1);
  EXPECT_EQ(qv::LoadLE<INT>(load.data()), 1);
  EXPECT_TRUE(DeleteDocEvent(printer_));
}

// ---- on the PostScript host

class DdmExchangePSTest : public DdmExchangeTest {
 protected:
  DdmExchangePSTest() {
    core_ = qv::spooler::CoreKind::PostScript;
    hostKind_ = kDocEventHostPScript;
  }
};

// The PostScript core's DEVMODE keeps the plug-in's part further in: the exchange finds it there,
// binds the PostScript helper, and a save refreshes the answers of the PostScript capabilities.
TEST_F(DdmExchangePSTest, LoadsChangesAndSavesThroughThePostScriptCore) {
  auto exchange = Loaded();
  ASSERT_NE(exchange->Model(), nullptr);
  EXPECT_GE(reinterpret_cast<const DEVMODEW*>(exchange->Devmode().data())->dmDriverExtra, 117);
  void* bound = nullptr;
  ASSERT_EQ(helper_->QueryInterface(IID_IPrintCoreHelperPS, &bound), S_OK);
  EXPECT_EQ(exchange->Model()->GetPpdHelper(), bound);
  static_cast<IUnknown*>(bound)->Release();

  // The private part is where the model reads and writes: margins kept there come back after a save.
  ASSERT_EQ(Send(*exchange, 3, 11, 0, Margins(11, 12, 13, 14)).result, 1);
  ASSERT_EQ(Send(*exchange, 3, 10, 2, Terminated("0")).result, 1);
  ASSERT_EQ(Send(*exchange, 3, kIdValuesForTest, 0, Numbers({{0x0007, 1}})).result, 1);
  auto refreshed = [&](WORD index) { return UserCapabilityStored(index); };
  EXPECT_FALSE(refreshed(kDcDuplex));
  EXPECT_EQ(Send(*exchange, 0, kDdmSaveId, 0).result, 1);
  EXPECT_TRUE(refreshed(kDcDuplex));
  EXPECT_FALSE(refreshed(kDcMaxExtent));  // the PostScript core answers that one itself
  exchange.reset();
  auto again = Loaded();
  ASSERT_EQ(Send(*again, 3, 11, 0, Margins(0, 0, 0, 0)).result, 1);
  EXPECT_EQ(Send(*again, 3, 10, 1, Terminated("0")).result, 1);
  EXPECT_EQ(Send(*again, 2, 11, 0, {}, 8).data, Margins(11, 12, 13, 14));

  // Another helper on a later command: the model is bound to it.
  const auto core = qv::coredriver::CoreDriver::ForPrinter(u"QV Sample");
  IPrintCoreHelper* other = core->CreateHelper();
  std::swap(helper_, other);
  EXPECT_EQ(Send(*again, 1, 2, 0).result, 1);
  std::swap(helper_, other);
  bound = nullptr;
  ASSERT_EQ(other->QueryInterface(IID_IPrintCoreHelperPS, &bound), S_OK);
  EXPECT_EQ(again->Model()->GetPpdHelper(), bound);
  static_cast<IUnknown*>(bound)->Release();
  again.reset();
  other->Release();
}

// ---- the paper size of a value list

// The paper size by its number (id 8), and a setting (id 0x19) whose write moves the paper size, as
// a paper-dependent setting of a device may.
class PaperBySize : public CDdmAdapter {
 public:
  explicit PaperBySize(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
  void GetIds(std::vector<WORD>& ids) override { ids.push_back(8); }
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) override {
    std::string paper;
    if (ReadOption(devmode, size, "PaperSize", paper) != S_OK) return E_FAIL;
    *value = paper == "A4" ? 9 : paper == "A3" ? 8 : 1;
    return S_OK;
  }
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) override {
    return WriteOption(devmode, size, "PaperSize", value == 9 ? "A4" : value == 8 ? "A3" : "Letter");
  }
};
class PaperMover : public CDdmAdapter {
 public:
  explicit PaperMover(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
  void GetIds(std::vector<WORD>& ids) override { ids.push_back(0x19); }
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG) override {
    return WriteOption(devmode, size, "PaperSize", "A3");
  }
};
class PaperMoverModel : public CDeviceModelMgrDdm {
 protected:
  void CreateAdapters() override {
    RegisterAdapter(std::make_unique<PaperBySize>(this));
    RegisterAdapter(std::make_unique<PaperMover>(this));
    CDeviceModelMgrDdm::CreateAdapters();
  }
};
class PaperMoverExchange : public CDdmExchange {
 public:
  using CDdmExchange::CDdmExchange;

 protected:
  std::unique_ptr<CDeviceModelMgrDdm> MakeModel() override { return std::make_unique<PaperMoverModel>(); }
};

TEST_F(DdmExchangeTest, TheListsPaperSizeWinsOverALaterValueThatMovesIt) {
  PaperMoverExchange exchange(printer_, helper_, kDocEventHostUnidrv, 0);
  ASSERT_EQ(Send(exchange, 0, kDdmLoadId, 0).result, 1);
  auto paper = [&] {
    LPCSTR option = nullptr;
    exchange.Model()->GetOptionFromDevmode(reinterpret_cast<const DEVMODEW*>(exchange.Devmode().data()),
                                           static_cast<DWORD>(exchange.Devmode().size()), "PaperSize", &option);
    return std::string(option ? option : "<none>");
  };
  EXPECT_EQ(Send(exchange, 3, kIdValuesForTest, 0, Numbers({{0x19, 1}})).result, 1);
  EXPECT_EQ(paper(), "A3");
  EXPECT_EQ(Send(exchange, 3, kIdValuesForTest, 0, Numbers({{8, 9}, {0x19, 1}})).result, 1);
  EXPECT_EQ(paper(), "A4");
  EXPECT_EQ(Send(exchange, 3, kIdValuesForTest, 0, Numbers({{8, 9}, {8, 1}, {0x19, 1}})).result, 1);
  EXPECT_EQ(paper(), "Letter");  // the last paper of the list
}

// ---- what a value list writes

// Serves the given adapter ids, answers `current` for reads and notes every write as a text.
class RecordingAdapter : public CDdmAdapter {
 public:
  RecordingAdapter(CDeviceModelMgr* manager, std::vector<WORD> ids, std::map<WORD, LONG> current,
                   std::vector<std::string>* writes)
      : CDdmAdapter(manager, kDdmTypeInteger), ids_(std::move(ids)), current_(std::move(current)), writes_(writes) {}
  void GetIds(std::vector<WORD>& ids) override { ids.insert(ids.end(), ids_.begin(), ids_.end()); }
  HRESULT GetValue(DEVMODEW*, DWORD, WORD id, LONG* value) override {
    auto it = current_.find(id);
    if (it == current_.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetValue(DEVMODEW*, DWORD, WORD id, LONG value) override {
    writes_->push_back(Hex(id) + " number " + std::to_string(value));
    return S_OK;
  }
  HRESULT SetStringA(DEVMODEW*, DWORD, WORD id, LPCSTR text, DWORD length) override {
    writes_->push_back(Hex(id) + " bytes " + std::string(text, length));
    return S_OK;
  }
  HRESULT SetFontA(WORD id, LOGFONTA font) override {
    writes_->push_back(Hex(id) + " font " + std::to_string(font.lfHeight) + " " + font.lfFaceName);
    return S_OK;
  }
  static std::string Hex(WORD id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
  }

 private:
  std::vector<WORD> ids_;
  std::map<WORD, LONG> current_;
  std::vector<std::string>* writes_;
};

constexpr LONG kTrayNow = 5;      // the current value behind interface id 0x0323
constexpr LONG kFinisherNow = 7;  // the current value behind interface id 0x0594
constexpr WORD kBytesId = 0x0427;
constexpr WORD kFontId = 0x0428;

class RecordingExchange : public CDdmExchange {
 public:
  using CDdmExchange::CDdmExchange;
  std::vector<std::string> writes;

 protected:
  std::unique_ptr<CDeviceModelMgrDdm> MakeModel() override {
    class Model : public CDeviceModelMgrDdm {
     public:
      explicit Model(std::vector<std::string>* writes) : writes_(writes) {}

     protected:
      void CreateAdapters() override {
        std::vector<WORD> ids = {MapDdmFunctionId(0x0323),   0x1103,
                                 MapDdmFunctionId(0x0594),   0x2012,
                                 MapDdmFunctionId(kBytesId), MapDdmFunctionId(kFontId)};
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        RegisterAdapter(std::make_unique<RecordingAdapter>(
            this, ids, std::map<WORD, LONG>{{0x1103, kTrayNow}, {0x2012, kFinisherNow}}, writes_));
        CDeviceModelMgrDdm::CreateAdapters();
      }

     private:
      std::vector<std::string>* writes_;
    };
    return std::make_unique<Model>(&writes);
  }
};

// Each kind reaches its adapter; on Unidrv the two guarded ids are written only when they change
// what the copy holds, and a kind the exchange does not know writes nothing.
TEST_F(DdmExchangeTest, EachKindOfValueReachesItsAdapter) {
  const std::string tray = RecordingAdapter::Hex(MapDdmFunctionId(0x0323));
  const std::string finisher = RecordingAdapter::Hex(MapDdmFunctionId(0x0594));
  auto one = [](WORD id, WORD kind, std::vector<BYTE> value) {
    DdmValueListWriter list;
    list.Add(id, kind, value);
    return list.Bytes();
  };
  std::vector<BYTE> font(60, 0);
  qv::StoreLE<LONG>(font.data(), -12);
  std::memcpy(font.data() + 28, "Arial", 5);
  const struct {
    const char* name;
    std::vector<BYTE> list;
    std::vector<std::string> writes;
  } cases[] = {
      {"0x0323 as it is", Numbers({{0x0323, kTrayNow}}), {}},
      {"0x0323 changed", Numbers({{0x0323, kTrayNow + 1}}), {tray + " number 6"}},
      {"0x0594 as it is", Numbers({{0x0594, kFinisherNow}}), {}},
      {"0x0594 changed", Numbers({{0x0594, 1}}), {finisher + " number 1"}},
      {"a byte block",
       one(kBytesId, kDdmValueBytes, {'A', 'B', 0}),
       {RecordingAdapter::Hex(MapDdmFunctionId(kBytesId)) + " bytes " + std::string("AB\0", 3)}},
      {"a font",
       one(kFontId, kDdmValueStruct, font),
       {RecordingAdapter::Hex(MapDdmFunctionId(kFontId)) + " font -12 Arial"}},
      {"a kind of its own", one(kBytesId, 9, {1, 2, 3, 4}), {}},
  };
  RecordingExchange exchange(printer_, helper_, kDocEventHostUnidrv, 0);
  ASSERT_EQ(Send(exchange, 0, kDdmLoadId, 0).result, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exchange.writes.clear();
    EXPECT_EQ(Send(exchange, 3, kIdValuesForTest, 0, c.list).result, 1);
    EXPECT_EQ(exchange.writes, c.writes);
  }
}

// ---- watermarks

TEST_F(DdmExchangeTest, WatermarksAreChosenFromTheMapsAndStoredOnlyAtSave) {
  // A user watermark stored under a predefined name, with a text of its own.
  CDataMgr data;
  data.SetModelMgr(&Manager());
  data.SetPrinterHandle(printer_);
  ASSERT_EQ(Manager().SetCurrentOption("wmText", "MINE"), S_OK);
  CWaterMarkUserDef store(&data, u"WaterMark");
  ASSERT_EQ(store.Write(&data, u"Draft"), S_OK);

  auto exchange = Loaded();
  auto text = [&] { return Current(*exchange, "wmText"); };
  EXPECT_EQ(Send(*exchange, 3, 6, 1, Terminated("Draft")).result, 1);
  EXPECT_EQ(text(), "DRAFT");
  EXPECT_EQ(Current(*exchange, "wmName"), "Draft");
  const struct {
    const char* name;
    DWORD flags;
    std::vector<BYTE> area;
    INT result;
  } cases[] = {
      {"select an unknown name", 1, Terminated("Nope"), kDdmNoWatermark},
      {"add a predefined name", 2, Terminated("Confidential"), kDdmFailed},
      {"delete an unknown name", 4, Terminated("Nope"), kDdmNoWatermark},
      {"a name without its NUL", 1, Text("Draft"), kDdmFailed},
      {"no operation", 8, Terminated("Draft"), kDdmFailed},
      {"add a new name", 2, Terminated("Mine"), 1},
      // Adding a predefined name fails: only the select can answer 1.
      {"select first wins over add", 3, Terminated("Copy"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(*exchange, 3, 6, c.flags, c.area).result, c.result);
  }
  const Reply names = Read(*exchange, 5);
  EXPECT_EQ(Names(names.data),
            (std::vector<std::string>{"Confidential", "Copy", "Date", "Draft", "Logo", "Draft", "Mine"}));
  std::vector<std::u16string> stored;
  store.Enumerate(stored);
  EXPECT_EQ(stored, std::vector<std::u16string>{u"Draft"});  // nothing reached the store yet
  EXPECT_EQ(Send(*exchange, 3, 6, 4, Terminated("Draft")).result, 1);
  EXPECT_EQ(Send(*exchange, 0, kDdmSaveId, 0).result, 1);
  stored.clear();
  store.Enumerate(stored);
  EXPECT_EQ(stored, std::vector<std::u16string>{u"Mine"});
}

// Names the ANSI code page cannot hold are shown to the application in that code page, but the
// stores keep them as they were: a save writes back neither "?" copies nor merged names.
TEST_F(DdmExchangeTest, NamesOutsideTheAnsiCodePageKeepTheirTextThroughASave) {
  CDataMgr data;
  data.SetModelMgr(&Manager());
  data.SetPrinterHandle(printer_);
  CWaterMarkUserDef store(&data, u"WaterMark");
  ASSERT_EQ(Manager().SetCurrentOption("wmText", "SNOW"), S_OK);
  ASSERT_EQ(store.Write(&data, u"Entwurf \u2603"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("wmText", "STAR"), S_OK);
  ASSERT_EQ(store.Write(&data, u"Entwurf \u2605"), S_OK);
  const FontSubTable fonts = {{u"\u6E38\u660E\u671D", u"Courier (Printer)"},
                                {u"\u660E\u671D\u4F53", u"Courier (Printer)"},
                                {u"Arial", u"Helvetica (Printer)"}};
  {
    std::unique_ptr<CFontSubstitute> table(CreateFontSubstitute(&data, printer_));
    ASSERT_NE(table, nullptr);
    table->SetTable(fonts);
    ASSERT_TRUE(table->Save());
  }

  auto exchange = Loaded();
  EXPECT_EQ(Names(Read(*exchange, 5).data),
            (std::vector<std::string>{"Confidential", "Copy", "Date", "Draft", "Logo", "Entwurf ?", "Entwurf ?"}));
  // The application's name in its code page selects the first stored name it stands for.
  EXPECT_EQ(Send(*exchange, 3, 6, 1, Terminated("Entwurf ?")).result, 1);
  EXPECT_EQ(qv::Utf8ToUtf16(Current(*exchange, "wmName")), u"Entwurf \u2603");
  EXPECT_EQ(Current(*exchange, "wmText"), "SNOW");
  // A pair the application writes joins the table; the others stay as stored.
  EXPECT_EQ(Send(*exchange, 3, 3, 0, Terminated(std::string("Tahoma") + '\0' + "Times (Printer)" + '\0')).result, 1);
  // A new substitute for a name shown in the code page goes to the first stored name it stands for,
  // under that name's own text; the other name that reads the same keeps its pair.
  EXPECT_EQ(Send(*exchange, 3, 3, 0, Terminated(std::string("???") + '\0' + "Times (Printer)" + '\0')).result, 1);
  EXPECT_EQ(Send(*exchange, 0, kDdmSaveId, 0).result, 1);

  std::vector<std::u16string> stored;
  store.Enumerate(stored);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::u16string>{u"Entwurf \u2603", u"Entwurf \u2605"}));
  std::unique_ptr<CFontSubstitute> table(CreateFontSubstitute(&data, printer_));
  table->Load();
  FontSubTable saved;
  table->GetTable(saved);
  FontSubTable expected = fonts;
  expected[u"Tahoma"] = u"Times (Printer)";
  expected[u"\u660E\u671D\u4F53"] = u"Times (Printer)";
  EXPECT_EQ(saved, expected);
}

// ---- margins

TEST_F(DdmExchangeTest, MarginsArePerPaperAndFollowTheOrientation) {
  auto exchange = Loaded();
  CDeviceModelMgr* model = exchange->Model();
  const char* sides[] = {"Margins_Left", "Margins_Top", "Margins_Right", "Margins_Bottom"};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(model->SetCurrentOptionInt(sides[i], 10 * (i + 1)), S_OK);
  const struct {
    LONG orientation;  // the "*DdmMap:" number of interface id 7
    std::vector<BYTE> block;
  } rows[] = {{1, Margins(10, 20, 30, 40)}, {2, Margins(40, 10, 20, 30)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.orientation);
    ASSERT_EQ(Send(*exchange, 3, kIdValuesForTest, 0, Numbers({{0x0007, row.orientation}})).result, 1);
    EXPECT_EQ(Send(*exchange, 3, 10, 1, Terminated("0")).result, 1);
    EXPECT_EQ(Send(*exchange, 2, 11, 0, {}, 8).data, row.block);
  }
  // Writing the other sizes' margins in landscape sets them back by the same rows.
  ASSERT_EQ(Send(*exchange, 3, 11, 0, Margins(1, 2, 3, 4)).result, 1);
  EXPECT_EQ(Send(*exchange, 3, 10, 2, Terminated("0")).result, 1);
  LONG left = 0, bottom = 0;
  model->GetCurrentOptionValue("Margins_Left", &left);
  model->GetCurrentOptionValue("Margins_Bottom", &bottom);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(bottom, 1);
}

TEST_F(DdmExchangeTest, ThePaperListNamesTheDefinedEntriesThenTheOtherSizes) {
  auto exchange = Loaded();
  // The sample defines its first entry for Letter (paper 1).
  EXPECT_EQ(Read(*exchange, 9).data, (std::vector<BYTE>{'1', 0, '0', 0, 0}));
  EXPECT_EQ(Send(*exchange, 3, 10, 4, Terminated("1")).result, 1);
  EXPECT_EQ(Send(*exchange, 3, 10, 4, Terminated("1")).result, kDdmFailed);
  const Reply empty = Read(*exchange, 9);
  EXPECT_EQ(empty.data, (std::vector<BYTE>{'0', 0, 0}));
  // A new paper takes the first free entry; a paper number without a paper size is refused.
  ASSERT_EQ(Send(*exchange, 3, 11, 0, Margins(5, 6, 7, 8)).result, 1);
  EXPECT_EQ(Send(*exchange, 3, 10, 2, Terminated("9")).result, 1);
  EXPECT_EQ(Current(*exchange, "MarginsEntry1_PaperSize"), "A4");
  EXPECT_EQ(Send(*exchange, 3, 10, 2, Terminated("4242")).result, kDdmNoPaperOption);
  EXPECT_EQ(Send(*exchange, 3, 10, 1, Terminated("4242")).result, kDdmFailed);
  EXPECT_EQ(Send(*exchange, 3, 10, 1, Text("9")).result, kDdmFailed);
  EXPECT_EQ(Send(*exchange, 3, 11, 0, Margins(5, 6, 7, 8), 7).result, kDdmAreaTooSmall);
  EXPECT_EQ(Send(*exchange, 2, 11, 0, {}, 7).result, kDdmAreaTooSmall);
}

// ---- the DEVMODE

TEST_F(DdmExchangeTest, ADevmodeReadWithANewPropertyFileReusesOneFile) {
  std::u16string file;
  {
    auto exchange = Loaded();
    const Reply first = Read(*exchange, 2, 2);
    ASSERT_EQ(first.result, 1);
    file = exchange->DocPropFile();
    ASSERT_FALSE(file.empty());
    const std::u16string name = file.substr(file.find_last_of(u'\\') + 1);
    EXPECT_EQ(name.substr(0, 3), u"ddm");
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    const Reply second = Read(*exchange, 2, 2);
    EXPECT_EQ(exchange->DocPropFile(), file);
    EXPECT_EQ(second.data, first.data);
    // The copy handed out names the file; the kept copy does not.
    LPCSTR named = nullptr;
    ASSERT_EQ(exchange->Model()->GetOptionFromDevmode(reinterpret_cast<const DEVMODEW*>(first.data.data()),
                                                      static_cast<DWORD>(first.data.size()), "DocPropFileName", &named),
              S_OK);
    EXPECT_EQ(qv::Utf8ToUtf16(named), file);
    EXPECT_NE(first.data, exchange->Devmode());
    // A short area, a DEVMODE of another size.
    EXPECT_EQ(Send(*exchange, 2, 2, 0, {}, first.data.size() - 1).result, kDdmAreaTooSmall);
    std::vector<BYTE> shorter(first.data.begin(), first.data.end() - 1);
    EXPECT_EQ(Send(*exchange, 3, 2, 0, shorter).result, kDdmWrongDevmodeSize);
    EXPECT_EQ(Send(*exchange, 3, 2, 0, exchange->Devmode()).result, 1);
  }
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);  // gone with the exchange
}

// A DEVMODE must describe itself as the kept one does: sizes moved inside the same total would
// shift where its private part is looked for. With bit 0 the property file it names is loaded.
TEST_F(DdmExchangeTest, AWrittenDevmodeMustSplitAsTheKeptOne) {
  auto exchange = Loaded();
  const std::vector<BYTE> kept = exchange->Devmode();
  std::vector<BYTE> shifted = kept;
  auto* fields = reinterpret_cast<DEVMODEW*>(shifted.data());
  fields->dmSize = static_cast<WORD>(fields->dmSize + 2);
  fields->dmDriverExtra = static_cast<WORD>(fields->dmDriverExtra - 2);
  EXPECT_EQ(Send(*exchange, 3, 2, 0, shifted).result, kDdmWrongDevmodeSize);
  EXPECT_EQ(exchange->Devmode(), kept);

  const Reply named = Read(*exchange, 2, 2);
  ASSERT_EQ(named.result, 1);
  EXPECT_EQ(Send(*exchange, 3, 2, 1, named.data).result, 1);
  EXPECT_EQ(exchange->Devmode(), named.data);
}

// ---- the rest of the queries

TEST_F(DdmExchangeTest, SupportedIdsAndTheUsageFeedbackQuestion) {
  auto exchange = Loaded();
  auto ids = [](const std::vector<BYTE>& bytes) {
    std::vector<WORD> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(qv::LoadLE<WORD>(bytes.data() + i));
    return words;
  };
  // The sample's text ids: the watermark's name and text (the renderer's stamp texts), then two more.
  EXPECT_EQ(ids(Read(*exchange, 14, 2).data), (std::vector<WORD>{0x0129, 0x012B, 0x012D, 0x01C7}));
  EXPECT_EQ(ids(Read(*exchange, 14, 4).data), (std::vector<WORD>{0x0221, 0x0222, 0x0223, 0x0224}));
  EXPECT_EQ(Send(*exchange, 1, 14, 3).result, kDdmFailed);
  EXPECT_EQ(Send(*exchange, 2, 14, 3, {}, 8).result, kDdmBadFlags14);
  // The answer must fit the area: the supported ids are never written past it.
  EXPECT_EQ(Send(*exchange, 2, 14, 4, {}, 7).result, kDdmAreaTooSmall);
  EXPECT_EQ(Send(*exchange, 2, 13, 1).result, 1);
  EXPECT_EQ(Send(*exchange, 2, 13, 0x10001).result, 1);
  EXPECT_EQ(Send(*exchange, 2, 13, 2).result, kDdmBadFlags13);
  ASSERT_EQ(exchange->Model()->SetCurrentOption("SWSupportInfo_PUFC", "False"), S_OK);
  EXPECT_EQ(Send(*exchange, 2, 13, 1).result, kDdmNoPufc);
}

// Texts are looked for only inside the area the application declared.
TEST_F(DdmExchangeTest, FontPairsAndTheMarkingBlockStayInsideTheirArea) {
  auto exchange = Loaded();
  const std::vector<BYTE> pairs = {'A', 0, 'B', 0, 'C', 0, 'D', 0, 0};
  EXPECT_EQ(Send(*exchange, 3, 3, 0, pairs).result, 1);
  EXPECT_EQ(exchange->FontTable().at("A"), "B");
  EXPECT_EQ(exchange->FontTable().at("C"), "D");
  // No final empty name: the pairs read so far stay, the command fails.
  EXPECT_EQ(Send(*exchange, 3, 3, 0, {'E', 0, 'F', 0, 'G', 0, 'H'}).result, kDdmFailed);
  EXPECT_EQ(exchange->FontTable().at("E"), "F");
  EXPECT_EQ(exchange->FontTable().count("G"), 0u);
  EXPECT_EQ(Send(*exchange, 3, 3, 0, {}).result, kDdmFailed);
  // A size field larger than the buffer: the area is the buffer's.
  EXPECT_EQ(Send(*exchange, 3, 3, 0, {'X', 0, 'Y'}, 3, 4000).result, kDdmFailed);
  EXPECT_EQ(Send(*exchange, 2, 3, 0, {}, 4, 4000).result, kDdmAreaTooSmall);
  const Reply fonts = Read(*exchange, 3);
  EXPECT_EQ(fonts.result, 1);
  EXPECT_EQ(fonts.data.back(), 0);

  EXPECT_EQ(Send(*exchange, 1, 4, 0).answer, 0u);
  EXPECT_EQ(Send(*exchange, 3, 4, 0, {1, 2, 3}).result, 1);
  EXPECT_EQ(Read(*exchange, 4).data, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(Send(*exchange, 2, 4, 0, {}, 2).result, kDdmAreaTooSmall);
  // An address field of its full 512 bytes and a community name, both needing their NUL.
  EXPECT_EQ(Send(*exchange, 3, 12, 0, std::vector<BYTE>(512, 'a')).result, kDdmFailed);
  std::vector<BYTE> noCommunityNul(513, 0);
  noCommunityNul[512] = 'x';
  EXPECT_EQ(Send(*exchange, 3, 12, 0, noCommunityNul).result, kDdmFailed);
}

// Before load only the sizes of what is empty can be asked; nothing that needs the settings runs.
TEST_F(DdmExchangeTest, CommandsBeforeLoadFailWithoutTouchingTheSettings) {
  auto exchange = Open();
  EXPECT_EQ(Send(*exchange, 1, 2, 0).answer, 0u);
  for (const auto& [cls, id, flags] : std::vector<std::tuple<WORD, WORD, DWORD>>{
           {1, 1, 0}, {1, 9, 0}, {1, 14, 2}, {2, 1, 0}, {2, 9, 0}, {2, 14, 2}, {3, 1, 0}, {3, 6, 1}, {3, 10, 1},
           {3, 12, 0}, {0, kDdmSaveId, 0}, {3, 2, 0}}) {
    const Reply reply = Send(*exchange, cls, id, flags, Terminated("x"));
    EXPECT_TRUE(reply.recognised);
    EXPECT_LT(reply.result, 0) << cls << "/" << id;
  }
}

}  // namespace
}  // namespace Qvpf

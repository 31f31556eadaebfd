#include "ui/docevents/doc_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/description/model/dm_lite_access.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/krw_info.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/sync.h"
#include "platform/machine/knobs.h"
#include "platform/outside/tests/account_tool_install.h"
#include "platform/registry/registry.h"
#include "platform/spooler/document_events.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_handles.h"
#include "platform/spooler/printers.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/dialogs/dialog_classes.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/fax_cover_sheet.h"
#include "ui/docevents/gdi_stamp_drawer.h"
#include "ui/docevents/header_footer_record.h"
#include "ui/docevents/header_footer_stamp.h"
#include "ui/docevents/jobdata/job_info_file_name.h"
#include "ui/docevents/jobdata/tests/marking_registry.h"
#include "ui/docevents/jobdata/tests/monitor_library_fixture.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/tests/busy_graphics.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {
namespace {

// ---- the filter and the event objects ----

std::vector<DWORD> Filter(DWORD host, UINT allocated, UINT* needed) {
  std::vector<BYTE> buffer(16 + 4 * 16, 0xCD);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
  filter->cbSize = static_cast<UINT>(buffer.size());
  filter->cElementsAllocated = allocated;
  EXPECT_EQ(HandleDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                static_cast<ULONG>(buffer.size()), filter, nullptr, host),
            1);
  *needed = filter->cElementsNeeded;
  std::vector<DWORD> codes(filter->aDocEventCall, filter->aDocEventCall + filter->cElementsReturned);
  // Nothing is written past the allocated entries.
  for (UINT i = allocated; i < 16; ++i) EXPECT_EQ(qv::LoadLE<DWORD>(buffer.data() + 16 + 4 * i), 0xCDCDCDCDu) << i;
  return codes;
}

class DocEventFilterTest : public qv::test::MachineTest {};

TEST_F(DocEventFilterTest, EachHostListsItsEventsWithinTheAllocatedEntries) {
  const struct {
    const char* name;
    DWORD host;
    const char16_t* mutex;
    UINT allocated;
    std::vector<DWORD> codes;
    UINT needed;
  } cases[] = {
      {"PScript5", kDocEventHostPScript, nullptr, 16, {1, 4, 5, 6, 10, 13, 14}, 7},
      {"PScript5 with its mutex", kDocEventHostPScript, u"Local\\Mutex for DDM IF", 16, {1, 4, 5, 6, 10, 11, 13, 14}, 8},
      {"PScript5, three entries", kDocEventHostPScript, nullptr, 3, {1, 4, 5}, 7},
      {"Unidrv", kDocEventHostUnidrv, nullptr, 16, {1, 4, 5, 7, 8, 10, 13, 14}, 8},
      {"Unidrv with its mutex", kDocEventHostUnidrv, u"Local\\Mutex for UniDrv DDM IF", 16,
       {1, 4, 5, 7, 8, 10, 11, 13, 14}, 9},
      {"Unidrv, the other host's mutex", kDocEventHostUnidrv, u"Local\\Mutex for DDM IF", 16,
       {1, 4, 5, 7, 8, 10, 13, 14}, 8},
      {"Unidrv, no entries", kDocEventHostUnidrv, nullptr, 0, {}, 8},
      {"another host", 2, nullptr, 16, {1, 10}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE mutex = c.mutex ? CreateMutexW(nullptr, TRUE, c.mutex) : nullptr;
    UINT needed = 0;
    EXPECT_EQ(Filter(c.host, c.allocated, &needed), c.codes);
    EXPECT_EQ(needed, c.needed);
    if (mutex) CloseHandle(mutex);
  }
  // The question leaves no mutex behind: without the holder the event is not wanted.
  EXPECT_FALSE(IsEventWanted(kDocEventHostUnidrv, DOCUMENTEVENT_ESCAPE));
  // A filter without room for its header is refused.
  BYTE tiny[8] = {};
  EXPECT_EQ(HandleDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof tiny, tiny, nullptr,
                                kDocEventHostUnidrv),
            -1);
}

TEST_F(DocEventFilterTest, AnObjectLivesFromCreateDcPreToDeleteDc) {
  const auto handle = reinterpret_cast<HANDLE>(0x4711);
  auto send = [&](INT code, ULONG inSize = 0, PVOID in = nullptr) {
    return HandleDocumentEvent(handle, nullptr, code, inSize, in, 0, nullptr, nullptr, kDocEventHostUnidrv);
  };
  CDocEventMap& map = CDocEventMap::Instance();
  const std::size_t before = map.Size();
  // An information context makes nothing; the handle's later events are not handled.
  DOCEVENT_CREATEDCPRE ic{nullptr, nullptr, nullptr, TRUE};
  EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPRE, sizeof ic, &ic), 1);
  EXPECT_EQ(map.Find(handle), nullptr);
  EXPECT_EQ(send(DOCUMENTEVENT_RESETDCPOST), 0);
  EXPECT_EQ(send(DOCUMENTEVENT_DELETEDC), 0);

  // A printer DC, with and without its input; the first keeps the DC's DEVMODE.
  std::vector<BYTE> devmode(kBareDevmodeSize + 16, 0);
  qv::StoreLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmSize), static_cast<WORD>(kBareDevmodeSize));
  qv::StoreLE<WORD>(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), 16);
  DOCEVENT_CREATEDCPRE dc{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), FALSE};
  EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPRE, sizeof dc, &dc), 1);
  CDocEvent* first = map.Find(handle);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->Devmode(), nullptr);
  EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPOST), 1);
  // A second CREATEDCPRE replaces the object: the new one holds no DEVMODE.
  EXPECT_EQ(send(DOCUMENTEVENT_CREATEDCPRE), 1);
  EXPECT_EQ(map.Size(), before + 1);
  ASSERT_NE(map.Find(handle), nullptr);
  EXPECT_EQ(map.Find(handle)->Devmode(), nullptr);
  // Codes outside the table are not handled; the object stays.
  EXPECT_EQ(send(DOCUMENTEVENT_QUERYFILTER + 7), 0);
  EXPECT_EQ(send(0), 0);
  // DELETEDC answers 1 although the object's DeleteDC answers 0, and the object is gone.
  EXPECT_EQ(send(DOCUMENTEVENT_DELETEDC), 1);
  EXPECT_EQ(map.Find(handle), nullptr);
  EXPECT_EQ(map.Size(), before);
  EXPECT_FALSE(map.Delete(handle));
  EXPECT_EQ(send(DOCUMENTEVENT_STARTPAGE), 0);
  // Only the two hosts have objects.
  EXPECT_EQ(CreateDocEvent(handle, 2), nullptr);
  EXPECT_EQ(map.Find(handle), nullptr);

  // The map's operations by themselves: a second object for a handle replaces the first.
  auto object = std::make_unique<CDocEventPS>(handle);
  EXPECT_TRUE(RegisterDocEvent(handle, std::make_unique<CDocEventPCLQNT>(handle)));
  CDocEvent* second = object.get();
  EXPECT_FALSE(RegisterDocEvent(handle, std::move(object)));
  EXPECT_EQ(FindDocEvent(handle), second);
  EXPECT_EQ(map.Size(), before + 1);
  EXPECT_TRUE(DeleteDocEvent(handle));
  EXPECT_FALSE(DeleteDocEvent(handle));
  EXPECT_EQ(FindDocEvent(handle), nullptr);
}

// ---- a scripted renderer on the printer DC ----

struct SeenEscape {
  int dc;  // 1 the application's DC, 2 the relay job's
  int code;
  std::vector<BYTE> in;
  int outSize;
};

struct Renderer {
  std::vector<BYTE> devmode;        // answered to 'mKRS' {3}
  std::optional<int> sizeAnswer;    // a size answered instead of the DEVMODE's
  std::optional<int> settingsSize;  // answered to 'mKRS' {5} without a buffer (none: refused)
  DWORD confirm = 0;                // the first word answered to 'mKRS' {2}
  DWORD started = 0;                // the first word answered to 'mKRS' {6}
  std::map<int, int> refusals;      // answers other than 1 to escapes outside the queries, by code
  std::vector<SeenEscape> escapes;
  std::vector<std::vector<BYTE>> createdWith;  // the DEVMODE of each DC made
  // Answers of the renderer's own escapes by code: (input, output buffer) -> answer.
  std::map<int, std::function<int(std::span<const BYTE>, std::span<BYTE>)>> answerers;
  std::function<void()> onEndPage;  // the device's EndPage, as the core would send ENDPAGE
  int pagesStarted = 0;
  int dcs = 0;
  DWORD lastJob = 0;
};
Renderer* g_renderer = nullptr;

class ScriptedDevice final : public qv::gdi::PrinterDevice {
 public:
  ScriptedDevice(LPCWSTR name, int number) : number_(number) { OpenPrinterW(name, &printer_, nullptr); }
  ~ScriptedDevice() override { Close(); }
  int StartDoc(const DOCINFOW& info) override {
    DOC_INFO_1W doc{const_cast<LPWSTR>(info.lpszDocName), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    g_renderer->lastJob = job;
    return job ? static_cast<int>(job) : SP_ERROR;
  }
  int StartPage() override {
    ++g_renderer->pagesStarted;
    return StartPagePrinter(printer_) ? 1 : SP_ERROR;
  }
  int EndPage() override {
    if (g_renderer->onEndPage) g_renderer->onEndPage();
    return EndPagePrinter(printer_) ? 1 : SP_ERROR;
  }
  int EndDoc() override { return EndDocPrinter(printer_) ? 1 : SP_ERROR; }
  int AbortDoc() override { return AbortPrinter(printer_) ? 1 : SP_ERROR; }
  int Escape(int code, int cjIn, LPCSTR in, int cjOut, LPSTR out) override {
    const auto* bytes = reinterpret_cast<const BYTE*>(in);
    g_renderer->escapes.push_back(
        {number_, code, bytes ? std::vector<BYTE>(bytes, bytes + cjIn) : std::vector<BYTE>(), cjOut});
    if (const auto answerer = g_renderer->answerers.find(code); answerer != g_renderer->answerers.end())
      return answerer->second(
          bytes ? std::span<const BYTE>(bytes, static_cast<std::size_t>(cjIn)) : std::span<const BYTE>(),
          out ? std::span<BYTE>(reinterpret_cast<BYTE*>(out), static_cast<std::size_t>(cjOut)) : std::span<BYTE>());
    if (code != kEscapeQuery) {
      const auto refused = g_renderer->refusals.find(code);
      return refused == g_renderer->refusals.end() ? 1 : refused->second;
    }
    if (!bytes || cjIn != 8) return -1;
    const DWORD item = qv::LoadLE<DWORD>(bytes);
    if (item == 2 || item == 6) {
      const DWORD answer = item == 2 ? g_renderer->confirm : g_renderer->started;
      if (cjOut == 8) qv::StoreLE<DWORD>(reinterpret_cast<BYTE*>(out), answer);
      return 8;
    }
    if (item == 5) return out ? -1 : g_renderer->settingsSize.value_or(-1);
    if (item != 3 && item != 4) return -1;  // the DEVMODE: item 3 for Unidrv, 4 for PScript5
    const int size = g_renderer->sizeAnswer.value_or(static_cast<int>(g_renderer->devmode.size()));
    if (out && cjOut >= size && size >= 0 && static_cast<std::size_t>(size) <= g_renderer->devmode.size())
      std::memcpy(out, g_renderer->devmode.data(), static_cast<std::size_t>(size));
    return size;
  }
  bool Reset(const DEVMODEW*) override { return true; }
  void Close() override {
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
  }
  std::optional<int> DeviceCaps(int) const override { return std::nullopt; }
  SURFOBJ* DeviceSurface() override { return nullptr; }
  PFN Route(ULONG, FLONG, const char*) override { return nullptr; }
  PFN Find(ULONG, FLONG) override { return nullptr; }
  void Note(const std::string&) override {}
  ULONG PaletteFormat() const override { return PAL_BGR; }
  SIZE PrintableSize() const override { return SIZE{4960, 7016}; }
  ULONG DeviceFontCount() const override { return 0; }

 private:
  HANDLE printer_ = nullptr;
  int number_;
};

std::shared_ptr<qv::gdi::PrinterDevice> MakeScripted(LPCWSTR name, const DEVMODEW* devmode) {
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  g_renderer->createdWith.push_back(
      devmode ? std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra) : std::vector<BYTE>());
  return std::make_shared<ScriptedDevice>(name, ++g_renderer->dcs);
}

std::vector<BYTE> Word2(DWORD first) {
  std::vector<BYTE> bytes(8, 0);
  qv::StoreLE<DWORD>(bytes.data(), first);
  return bytes;
}

class DocEventRoadTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    OpenSamplePrinter(nullptr, SamplesBuildDir() / "driver", core_);
    if (HasFatalFailure()) return;
    renderer_.devmode = devmode_;
    g_renderer = &renderer_;
    previousMaker_ = qv::gdi::SetPrinterDeviceMaker(&MakeScripted);
    dc_ = CreateDCW(u"WINSPOOL", u"QV Sample", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    if (dc_) {
      Send(DOCUMENTEVENT_DELETEDC);
      DeleteDC(dc_);
    }
    qv::gdi::SetPrinterDeviceMaker(previousMaker_);
    g_renderer = nullptr;
    SamplePrinterTest::TearDown();
  }
  INT Send(INT code, ULONG inSize = 0, PVOID in = nullptr) {
    return HandleDocumentEvent(printer_, dc_, code, inSize, in, 0, nullptr, helper_, host_);
  }
  // CREATEDCPRE with the sample's DEVMODE, then the application's StartDoc with a real spooler job.
  CDocEvent* StartDocument() {
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
    EXPECT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
    DOCINFOW doc{sizeof(DOCINFOW), u"letter.txt", nullptr, nullptr, 0};
    job_ = static_cast<DWORD>(StartDocW(dc_, &doc));
    EXPECT_GT(job_, 0u);
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job_, &job_), 1);
    return CDocEventMap::Instance().Find(printer_);
  }
  std::vector<SeenEscape> EscapesOn(int dc, int code) const {
    std::vector<SeenEscape> found;
    for (const SeenEscape& e : renderer_.escapes)
      if (e.dc == dc && e.code == code) found.push_back(e);
    return found;
  }
  std::u16string JobInfoFilePath() {
    DWORD needed = 0;
    GetJobW(printer_, job_, 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetJobW(printer_, job_, 1, buffer.data(), needed, &needed));
    CJobInfoFileName name;
    name.SetFromJob(*reinterpret_cast<const JOB_INFO_1W*>(buffer.data()));
    std::u16string file, folder;
    EXPECT_EQ(name.GetFileName(file), S_OK);
    EXPECT_TRUE(GetUserTempFolder(folder));
    return folder + file;
  }
  void MakeSharedNetworkPrinter(std::optional<DWORD> despooling) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &admin, &all));
    DWORD needed = 0;
    GetPrinterW(admin, 5, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(admin, 5, info.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_5W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    ASSERT_TRUE(SetPrinterW(admin, 5, info.data(), 0));
    if (despooling) {
      BYTE value[4];
      qv::StoreLE<DWORD>(value, *despooling);
      ASSERT_EQ(SetPrinterDataExW(admin, u"PrinterDriverData", u"EMFDespoolingSetting", REG_DWORD, value, 4),
                ERROR_SUCCESS);
    }
    ClosePrinter(admin);
  }

  qv::spooler::CoreKind core_ = qv::spooler::CoreKind::Unidrv;
  DWORD host_ = kDocEventHostUnidrv;
  Renderer renderer_;
  qv::gdi::PrinterDeviceMaker previousMaker_ = nullptr;
  HDC dc_ = nullptr;
  DWORD job_ = 0;
};

std::vector<BYTE> PackageBlock(const std::vector<BYTE>& package, DWORD id) {
  std::size_t at = 20;
  while (at + 8 <= package.size()) {
    const DWORD blockId = qv::LoadLE<DWORD>(package.data() + at);
    const DWORD size = qv::LoadLE<DWORD>(package.data() + at + 4);
    if (blockId == kRenderDataEndId) break;
    if (blockId == id) return std::vector<BYTE>(package.begin() + at + 8, package.begin() + at + 8 + size);
    at += 8 + ((size + 3) & ~3u);
  }
  return {};
}

TEST_F(DocEventRoadTest, StartOfDocumentAnnouncesFetchesAndSendsThePackageByEscape) {
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  const auto announce = EscapesOn(1, kEscapeAnnounce);
  ASSERT_EQ(announce.size(), 1u);
  EXPECT_EQ(announce[0].in, Word2(1));
  // The DEVMODE is asked for twice: its size, then its bytes; the connection query once.
  const auto queries = EscapesOn(1, kEscapeQuery);
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[0].in, Word2(3));
  EXPECT_EQ(queries[0].outSize, 0);
  EXPECT_EQ(queries[1].in, Word2(3));
  EXPECT_EQ(queries[1].outSize, static_cast<int>(devmode_.size()));
  EXPECT_EQ(queries[2].in, Word2(2));
  EXPECT_EQ(events->ConnectionState(), kConnectionUnconfirmed);
  EXPECT_EQ(events->JobId(), job_);
  // The package: the job's record and the stamp's start record, 768 bytes.
  const auto packages = EscapesOn(1, kEscapeRenderData);
  ASSERT_EQ(packages.size(), 1u);
  const std::vector<BYTE>& package = packages[0].in;
  ASSERT_GE(package.size(), 28u);
  EXPECT_EQ(qv::LoadLE<DWORD>(package.data()), kRenderDataStartId);
  const std::vector<BYTE> record = PackageBlock(package, kRenderBlockJobInfo);
  ASSERT_FALSE(record.empty());
  const std::string text(record.begin(), record.end());
  EXPECT_NE(text.find("letter.txt"), std::string::npos);
  EXPECT_NE(text.find("NormalPrint"), std::string::npos);
  EXPECT_EQ(record, events->JobInfo().Serialise());
  EXPECT_EQ(PackageBlock(package, kRenderBlockHeaderFooter).size(), HeaderFooterRecord::kSize);
  // The private model works on the fetched DEVMODE and its block.
  ASSERT_NE(events->PrivateBlock(), nullptr);
  EXPECT_GE(events->PrivateBlock(), reinterpret_cast<const BYTE*>(events->Devmode()));
  EXPECT_LT(events->PrivateBlock(), reinterpret_cast<const BYTE*>(events->Devmode()) + events->DevmodeSize());
}

TEST_F(DocEventRoadTest, RendererDevmodeAnswersOutsideTheBufferAreRefused) {
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  CDocEvent* events = CDocEventMap::Instance().Find(printer_);
  ASSERT_NE(events, nullptr);
  const DWORD stored = events->DevmodeSize();
  ASSERT_EQ(stored, devmode_.size());
  std::vector<BYTE> bigger = devmode_;
  bigger.resize(bigger.size() + 64, 0);
  qv::StoreLE<WORD>(bigger.data() + offsetof(DEVMODEW, dmDriverExtra),
                    static_cast<WORD>(qv::LoadLE<WORD>(bigger.data() + offsetof(DEVMODEW, dmDriverExtra)) + 64));
  std::vector<BYTE> lying = devmode_;  // says it has more driver-extra bytes than it gives
  qv::StoreLE<WORD>(lying.data() + offsetof(DEVMODEW, dmDriverExtra),
                    static_cast<WORD>(qv::LoadLE<WORD>(lying.data() + offsetof(DEVMODEW, dmDriverExtra)) + 100));
  const struct {
    const char* name;
    std::vector<BYTE> answer;
    std::optional<int> size;
    DWORD expected;
  } cases[] = {
      {"no answer", {}, -1, stored},
      {"below a bare DEVMODE", devmode_, 219, stored},
      {"own sizes beyond the answer", lying, std::nullopt, stored},
      {"a whole DEVMODE with a longer driver-extra part", bigger, std::nullopt, static_cast<DWORD>(bigger.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_.devmode = c.answer;
    renderer_.sizeAnswer = c.size;
    events->FetchRendererDevmode(false);
    EXPECT_EQ(events->DevmodeSize(), c.expected);
  }
  // A size beyond any renderer block is not asked for: no buffer of that size, no second query.
  renderer_.devmode = devmode_;
  renderer_.sizeAnswer = 0x7FFFFFFF;
  const DWORD kept = events->DevmodeSize();
  const auto queries = [&] {
    return std::count_if(renderer_.escapes.begin(), renderer_.escapes.end(),
                         [](const SeenEscape& e) { return e.code == kEscapeQuery; });
  };
  const auto before = queries();
  events->FetchRendererDevmode(false);
  EXPECT_EQ(queries(), before + 1);
  EXPECT_EQ(events->DevmodeSize(), kept);
}

TEST_F(DocEventRoadTest, AResetRefreshesTheModelAtTheNextPageWithoutADanglingBlock) {
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  const std::size_t fetchesBefore = EscapesOn(1, kEscapeQuery).size();
  // A DEVMODE with a longer driver-extra part: the copy is replaced and its block found again.
  std::vector<BYTE> longer = devmode_;
  const WORD extra = qv::LoadLE<WORD>(longer.data() + offsetof(DEVMODEW, dmDriverExtra));
  longer.resize(longer.size() + 40, 0);
  qv::StoreLE<WORD>(longer.data() + offsetof(DEVMODEW, dmDriverExtra), static_cast<WORD>(extra + 40));
  renderer_.devmode = longer;
  EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
  EXPECT_TRUE(events->ResetPending());
  EXPECT_EQ(EscapesOn(1, kEscapeQuery).size(), fetchesBefore);
  EXPECT_EQ(Send(DOCUMENTEVENT_ENDPAGE), 1);
  EXPECT_FALSE(events->ResetPending());
  // The DEVMODE's size and bytes, then the renderer's settings list ('mKRS' {5}).
  EXPECT_EQ(EscapesOn(1, kEscapeQuery).size(), fetchesBefore + 3);
  EXPECT_EQ(events->DevmodeSize(), longer.size());
  ASSERT_NE(events->PrivateBlock(), nullptr);
  EXPECT_LT(events->PrivateBlock(), reinterpret_cast<const BYTE*>(events->Devmode()) + events->DevmodeSize());
  // A copy of another driver-extra size replaces a kept one: the block is not left in the old copy.
  EXPECT_EQ(events->StoreDevmode(reinterpret_cast<const DEVMODEW*>(devmode_.data()), true), devmode_.size());
  ASSERT_NE(events->PrivateBlock(), nullptr);
  EXPECT_GE(events->PrivateBlock(), reinterpret_cast<const BYTE*>(events->Devmode()));
  EXPECT_LT(events->PrivateBlock(), reinterpret_cast<const BYTE*>(events->Devmode()) + events->DevmodeSize());
  EXPECT_EQ(events->SetUpModel(), 1);
  // The model reads the new copy (ASan sees a read of the old one).
  LONG jobType = -1;
  EXPECT_EQ(events->Model().GetCurrentOptionValue("DocEventCreateJobType", &jobType), S_OK);
  EXPECT_EQ(jobType, 0);
  std::string orientation;
  EXPECT_EQ(events->Model().GetCurrentOption("Orientation", orientation), S_OK);
}

// A renderer answering a DEVMODE without a private block: the model lets go of the old copy (ASan
// sees any read of it) and has no private options to answer.
TEST_F(DocEventRoadTest, ARendererDevmodeWithoutABlockLeavesTheModelNothingFreed) {
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  ASSERT_NE(events->PrivateBlock(), nullptr);
  std::vector<BYTE> bare(devmode_.begin(), devmode_.begin() + kBareDevmodeSize);
  qv::StoreLE<WORD>(bare.data() + offsetof(DEVMODEW, dmSize), static_cast<WORD>(kBareDevmodeSize));
  qv::StoreLE<WORD>(bare.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
  renderer_.devmode = bare;
  EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
  EXPECT_EQ(Send(DOCUMENTEVENT_ENDPAGE), 1);
  EXPECT_EQ(events->DevmodeSize(), bare.size());
  EXPECT_EQ(events->PrivateBlock(), nullptr);
  EXPECT_EQ(events->Model().GetPublicDevmode(), events->Devmode());
  std::string orientation;
  EXPECT_EQ(events->Model().GetCurrentOption("Orientation", orientation), S_OK);
  LONG jobType = -1;
  EXPECT_NE(events->Model().GetCurrentOptionValue("DocEventCreateJobType", &jobType), S_OK);
}

// The renderer's settings list is asked at each page until one is applied: a size no list can have
// is not allocated, and the page's event still answers.
TEST_F(DocEventRoadTest, ARendererSettingsListOfNoSensibleSizeIsNotFetched) {
  ASSERT_NE(StartDocument(), nullptr);
  for (const int size : {0x7FFFFFFF, static_cast<int>(kMaxRendererBlock) + 1, 0, -5}) {
    SCOPED_TRACE(size);
    renderer_.settingsSize = size;
    renderer_.escapes.clear();
    EXPECT_EQ(Send(DOCUMENTEVENT_ENDPAGE), 1);
    std::size_t asked = 0;
    for (const SeenEscape& e : EscapesOn(1, kEscapeQuery))
      if (e.in.size() == 8 && e.in[0] == 5) {
        ++asked;
        EXPECT_EQ(e.outSize, 0) << "no buffer is offered for the list";
      }
    EXPECT_EQ(asked, 1u);
  }
}

TEST_F(DocEventRoadTest, ShortOrMissingInputsAreTakenAsAbsent) {
  EXPECT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, 4, devmode_.data()), 1);
  CDocEvent* events = CDocEventMap::Instance().Find(printer_);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->Devmode(), nullptr);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  const BYTE shortJob[3] = {7, 0, 0};
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof shortJob, const_cast<BYTE*>(shortJob)), 1);
  EXPECT_EQ(events->JobId(), 0u);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST), 1);
  EXPECT_EQ(events->JobId(), 0u);
}

// A renderer that refuses the package prints without it: the job goes on and nothing is retried.
TEST_F(DocEventRoadTest, ARefusedPackageIsNotRetriedAndTheJobGoesOn) {
  for (const int answer : {0, -1}) {
    SCOPED_TRACE(answer);
    renderer_.escapes.clear();
    renderer_.refusals[kEscapeRenderData] = answer;
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
    EXPECT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
    DWORD job = 7;
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job), 1);
    EXPECT_EQ(EscapesOn(1, kEscapeRenderData).size(), 1u);
  }
}

// A ResetDC inside the job starts the renderer afresh: a renderer that confirmed the job hears the
// package again, the same record; one that did not, or one the helper process cannot reach, does not.
TEST_F(DocEventRoadTest, AResetDcSendsThePackageAgainToTheRendererThatConfirmedTheJob) {
  const struct {
    const char* name;
    DWORD confirm;
    bool helperProcess;
    std::size_t packages;
  } cases[] = {
      {"confirmed", 2, false, 2},
      {"not confirmed", 0, false, 1},
      {"confirmed, inside the helper process", 2, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine().SetKnob(qv::knob::kProcessCommandLine, c.helperProcess ? "C:\\Windows\\splwow64.exe 8192" : "");
    renderer_.confirm = c.confirm;
    renderer_.escapes.clear();
    CDocEvent* events = StartDocument();
    ASSERT_NE(events, nullptr);
    const std::size_t atStart = EscapesOn(1, kEscapeRenderData).size();
    EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
    const auto packages = EscapesOn(1, kEscapeRenderData);
    ASSERT_EQ(packages.size(), atStart + c.packages - 1);
    if (c.packages == 2) {
      EXPECT_EQ(PackageBlock(packages.back().in, kRenderBlockJobInfo), events->JobInfo().Serialise());
      EXPECT_EQ(PackageBlock(packages.back().in, kRenderBlockJobInfo),
                PackageBlock(packages[0].in, kRenderBlockJobInfo));
    }
    EndDoc(dc_);
  }
}

// A ResetDC before the document: a renderer whose job has started ('mKRS' {6} answers 1) gives the
// DEVMODE the job runs with, taken whole with its block; otherwise the copy is refreshed as kept.
TEST_F(DocEventRoadTest, AResetBeforeTheDocumentAsksWhetherTheRenderersJobHasStarted) {
  for (const DWORD started : {1u, 0u}) {
    SCOPED_TRACE(started);
    renderer_.started = started;
    renderer_.escapes.clear();
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
    ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    CDocEvent* events = CDocEventMap::Instance().Find(printer_);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->PrivateBlock(), nullptr) << "the copy of CREATEDCPRE is kept as it came";
    EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
    const auto queries = EscapesOn(1, kEscapeQuery);
    ASSERT_GE(queries.size(), 1u);
    EXPECT_EQ(queries[0].in, Word2(6));
    EXPECT_EQ(queries[0].outSize, 8);
    EXPECT_EQ(events->DocumentOpen(), started == 1);
    EXPECT_EQ(events->ConnectionState(), started == 1 ? kConnectionConfirmed : kConnectionNone);
    EXPECT_EQ(events->PrivateBlock() != nullptr, started == 1);
    EXPECT_FALSE(events->ResetPending());
    EXPECT_TRUE(EscapesOn(1, kEscapeRenderData).empty()) << "no document, no package";
  }
}

// A relay DC that refuses the file's name gets no package; the application's job goes on.
TEST_F(DocEventRoadTest, ARelayRefusingTheFileNameGetsNoPackage) {
  machine().SetKnob(qv::knob::kProcessCommandLine, "C:\\Windows\\splwow64.exe 8192");
  renderer_.confirm = 2;
  MakeSharedNetworkPrinter(1);
  renderer_.refusals[kEscapeJobFileName] = 0;
  renderer_.createdWith.clear();  // the fixture's own DC
  ASSERT_NE(StartDocument(), nullptr);
  ASSERT_EQ(renderer_.createdWith.size(), 1u);
  const int relayDc = renderer_.dcs;
  EXPECT_EQ(EscapesOn(relayDc, kEscapeJobFileName).size(), 1u);
  EXPECT_TRUE(EscapesOn(relayDc, kEscapeRenderData).empty());
  EXPECT_TRUE(EscapesOn(1, kEscapeRenderData).empty());
}

// A DEVMODE whose own size leaves out the public fields the copy's sizes are read from is not taken.
TEST_F(DocEventRoadTest, ACreateDcDevmodeShorterThanItsPublicFieldsIsNotStored) {
  std::vector<BYTE> shortOne(devmode_.begin(), devmode_.begin() + 80);  // room for the size words
  qv::StoreLE<WORD>(shortOne.data() + offsetof(DEVMODEW, dmSize), 40);
  qv::StoreLE<WORD>(shortOne.data() + offsetof(DEVMODEW, dmDriverExtra), 8);
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(shortOne.data()), FALSE};
  EXPECT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  CDocEvent* events = CDocEventMap::Instance().Find(printer_);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->Devmode(), nullptr);
}

// Each document's record starts afresh: nothing of the previous job on the DC goes to the renderer.
TEST_F(DocEventRoadTest, ASecondDocumentOnTheDcKeepsNothingOfTheFirstJobsRecord) {
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  ASSERT_TRUE(events->JobInfo().SetString(kJobInfoMailAddress, "first@example.com"));
  ASSERT_EQ(Send(DOCUMENTEVENT_ENDDOCPRE), 1);
  EndDoc(dc_);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  EXPECT_EQ(events->JobInfo().GetValueSize(kJobInfoMailAddress), 0u);
  EXPECT_STREQ(events->JobInfo().GetStringA(kJobInfoJobType), "NormalPrint");
}

// Inside "splwow64" with a confirmed renderer the package goes by the job-info file or a relay job.
TEST_F(DocEventRoadTest, InsideTheHelperProcessThePackageTakesTheFileOrTheRelayJob) {
  const struct {
    const char* name;
    bool sharedNetwork;
    std::optional<DWORD> despooling;
    bool relay;
  } cases[] = {
      {"local printer", false, std::nullopt, false},
      {"shared network printer, no despooling value", true, std::nullopt, false},
      {"shared network printer, despooling 0", true, 0, false},
      {"shared network printer, despooling 1", true, 1, true},
  };
  machine().SetKnob(qv::knob::kProcessCommandLine, "C:\\Windows\\splwow64.exe 8192");
  renderer_.confirm = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sharedNetwork) MakeSharedNetworkPrinter(c.despooling);
    renderer_.escapes.clear();
    renderer_.createdWith.clear();
    CDocEvent* events = StartDocument();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->ConnectionState(), kConnectionConfirmed);
    EXPECT_TRUE(EscapesOn(1, kEscapeRenderData).empty());
    const std::u16string path = JobInfoFilePath();
    std::vector<BYTE> written;
    if (HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        file != INVALID_HANDLE_VALUE) {
      written.resize(GetFileSize(file, nullptr));
      DWORD read = 0;
      ReadFile(file, written.data(), static_cast<DWORD>(written.size()), &read, nullptr);
      CloseHandle(file);
      DeleteFileW(path.c_str());
    }
    if (!c.relay) {
      ASSERT_GE(written.size(), 28u);
      EXPECT_EQ(qv::LoadLE<DWORD>(written.data()), kRenderDataStartId);
      EXPECT_EQ(qv::LoadLE<DWORD>(written.data() + written.size() - 8), kRenderDataEndId);
      // The file holds the package itself: the job's record and the stamp's start record.
      EXPECT_EQ(PackageBlock(written, kRenderBlockJobInfo), events->JobInfo().Serialise());
      EXPECT_EQ(PackageBlock(written, kRenderBlockHeaderFooter).size(), HeaderFooterRecord::kSize);
      EXPECT_EQ(renderer_.createdWith.size(), 0u);
    } else {
      EXPECT_TRUE(written.empty());
      // The relay DC: made with our DEVMODE saying the job is the document events' own.
      ASSERT_EQ(renderer_.createdWith.size(), 1u);
      const std::vector<BYTE>& relayDevmode = renderer_.createdWith[0];
      ASSERT_FALSE(relayDevmode.empty());
      const int relayDc = renderer_.dcs;
      const auto names = EscapesOn(relayDc, kEscapeJobFileName);
      ASSERT_EQ(names.size(), 1u);
      std::u16string name;
      for (std::size_t i = 0; i + 1 < names[0].in.size(); i += 2)
        name += static_cast<char16_t>(qv::LoadLE<std::uint16_t>(names[0].in.data() + i));
      EXPECT_EQ(names[0].in.size(), 342u);
      EXPECT_EQ(name.size(), 171u);  // 170 characters and the NUL
      EXPECT_EQ(path.substr(path.size() - 170), name.substr(0, 170));
      const auto packages = EscapesOn(relayDc, kEscapeRenderData);
      ASSERT_EQ(packages.size(), 1u);
      EXPECT_EQ(qv::LoadLE<DWORD>(packages[0].in.data()), kRenderDataStartId);
      EXPECT_EQ(PackageBlock(packages[0].in, kRenderBlockJobInfo), events->JobInfo().Serialise());
      // The file's name goes before the package.
      std::vector<int> relayCodes;
      for (const SeenEscape& e : renderer_.escapes)
        if (e.dc == relayDc && (e.code == kEscapeJobFileName || e.code == kEscapeRenderData)) relayCodes.push_back(e.code);
      EXPECT_EQ(relayCodes, (std::vector<int>{kEscapeJobFileName, kEscapeRenderData}));
      // The relay job has priority 99.
      DWORD needed = 0;
      GetJobW(printer_, renderer_.lastJob, 1, nullptr, 0, &needed);
      std::vector<BYTE> job(needed);
      ASSERT_TRUE(GetJobW(printer_, renderer_.lastJob, 1, job.data(), needed, &needed));
      EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(job.data())->Priority, kRelayJobPriority);
      // Its DEVMODE says "DocEventCreateJobType" 1.
      CDocEventPCLQNT relay(printer_);
      relay.StoreDevmode(reinterpret_cast<const DEVMODEW*>(relayDevmode.data()), false);
      ASSERT_EQ(relay.Dispatch(DOCUMENTEVENT_CREATEDCPOST, nullptr, 0, nullptr, 0, nullptr, helper_), 1);
      LONG created = 0;
      ASSERT_EQ(relay.Model().GetCurrentOptionValue("DocEventCreateJobType", &created), S_OK);
      EXPECT_EQ(created, 1);
    }
    EndDoc(dc_);
  }
}

// A job the document events made themselves sends no package and runs nothing of its own.
TEST_F(DocEventRoadTest, ARelayJobSendsNoPackageOfItsOwn) {
  std::vector<BYTE> relay = devmode_;
  {
    auto* devmode = reinterpret_cast<DEVMODEW*>(relay.data());
    std::span<BYTE> block = GetPrivateDevmodeBlock(std::span<BYTE>(relay), kCoreDriverKindUnidrv);
    ASSERT_FALSE(block.empty());
    CDMLiteAccess access(printer_, Manager().GetDescription(), devmode, block.data(), nullptr);
    ASSERT_TRUE(access.CollectCacheFeatures());
    ASSERT_EQ(access.SetOptionByNumber("DocEventCreateJobType", 1), S_OK);
  }
  devmode_ = relay;
  renderer_.devmode = relay;
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(EscapesOn(1, kEscapeRenderData).empty());
  EXPECT_EQ(events->JobInfo().GetStringA(kJobInfoJobType), std::string());
}

// With the monitor switched on, the job goes to the monitor at STARTDOCPOST and the renderer's
// record carries the monitor's key; a library that cannot be used lets the job go on.
TEST_F(DocEventRoadTest, TheJobMonitorGetsTheJobAndTheRendererItsKey) {
  ASSERT_EQ(Manager().SetCurrentOption("UseTallyglass", "On"), S_OK);
  renderer_.devmode = devmode_;
  test::CopyMonitorLibrary(SamplesBuildDir(), machine().DriveC() / "Tools");
  test::SetMonitorFolderValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\Tools");
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  const auto sets = test::MonitorLibraryTest::CallsOf("Dorrik_SetW");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_NE(sets[0].find("printer=\"QV Sample\""), std::string::npos) << sets[0];
  EXPECT_NE(sets[0].find("document=\"letter.txt\""), std::string::npos) << sets[0];
  const auto packages = EscapesOn(1, kEscapeRenderData);
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_STREQ(events->JobInfo().GetStringA(kJobInfoMonitorJobId), "QVCLIENT01.J0001");
  EXPECT_EQ(PackageBlock(packages[0].in, kRenderBlockJobInfo), events->JobInfo().Serialise());
  EndDoc(dc_);

  // A library without "Dorrik_Send": traced, nothing reported, the package still goes.
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "DORRIK32.DLL:Dorrik_Send");
  renderer_.escapes.clear();
  events = StartDocument();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(test::MonitorLibraryTest::CallsOf("Dorrik_SetW").size(), 1u);
  const auto traces = test::MonitorLibraryTest::Traces();
  EXPECT_NE(std::find(traces.begin(), traces.end(), "DorrikDll::DorrikDll: GetProcAddress(Send) failed"), traces.end());
  EXPECT_EQ(EscapesOn(1, kEscapeRenderData).size(), 1u);
  EXPECT_EQ(events->JobInfo().GetValueSize(kJobInfoMonitorJobId), 0u);
  EndDoc(dc_);
}

// A form job for a printer shared over the network asks first; OK tells the renderer (0x502B {1}),
// cancel refuses the job without calling it a user's cancel of printing.
TEST_F(DocEventRoadTest, AFormJobOnASharedNetworkPrinterAsksBeforeGoingOut) {
  ASSERT_EQ(Manager().SetCurrentOption("JobType", "Form"), S_OK);
  renderer_.devmode = devmode_;
  renderer_.confirm = 2;
  MakeSharedNetworkPrinter(std::nullopt);
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  EXPECT_STREQ(events->JobInfo().GetStringA(kJobInfoJobType), "Form");
  const auto formJob = EscapesOn(1, kEscapeFormJob);
  ASSERT_EQ(formJob.size(), 1u);
  EXPECT_EQ(formJob[0].in, (std::vector<BYTE>{1, 0, 0, 0}));
  // A ResetDC within the job tells the renderer again; a renderer that refuses fails the ResetDC.
  EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
  ASSERT_EQ(EscapesOn(1, kEscapeFormJob).size(), 2u);
  EXPECT_EQ(EscapesOn(1, kEscapeFormJob)[1].in, (std::vector<BYTE>{1, 0, 0, 0}));
  renderer_.refusals[kEscapeFormJob] = 0;
  EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), -1);
  renderer_.refusals.clear();
  EndDoc(dc_);

  renderer_.escapes.clear();
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job_, &job_), -1);
  EXPECT_TRUE(EscapesOn(1, kEscapeFormJob).empty());
  EXPECT_NE(GetLastError(), ERROR_PRINT_CANCELLED);
  std::vector<std::u16string> shown;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "MessageBoxW") shown.push_back(call.texts[0]);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], u"The form will be stored on a printer shared over the network. Print anyway?");
  EXPECT_EQ(shown[1], shown[0]);

  // PCL cannot carry the form there: message 104 refuses it, with no escape.
  ASSERT_EQ(events->Model().SetCurrentOption("PDLKind", "PCL"), S_OK);
  qv::user::Recorder::Clear();
  renderer_.escapes.clear();
  EXPECT_FALSE(events->CheckFormJobOnNetwork());
  EXPECT_TRUE(EscapesOn(1, kEscapeFormJob).empty());
  shown.clear();
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "MessageBoxW") shown.push_back(call.texts[0]);
  EXPECT_EQ(shown, std::vector<std::u16string>{u"A PCL form job cannot go to a printer shared over the network."});
}

// "Standard" accounting with the popup on: the user-details dialog asks inside the application; a
// cancel refuses the job as the user's cancel, after message 76. "UseTool" without the tool installed
// asks nothing and refuses nothing.
TEST_F(DocEventRoadTest, TheAccountPopupAsksForTheJobsAccountAndItsCancelCancelsTheJob) {
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  RegisterDialogClasses();
  for (const auto& [feature, option] : {std::pair{"AccountingSystem", "Standard"}, {"AccountMode", "User"},
                                        {"AccountPopup_User", "On"}, {"AccountIDSelection", "UserID"},
                                        {"SelectAccountingID", "UserID"}})
    ASSERT_EQ(events->Model().SetCurrentOption(feature, option), S_OK) << feature;
  const auto messages = [] {
    std::vector<std::u16string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(call.texts[0]);
    return texts;
  };
  qv::user::Recorder::Clear();
  qv::user::SetDialogScripts("cancel");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(events->RunPrintTimeDialogs(), -1);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(messages(), std::vector<std::u16string>{u"The job was cancelled: the user details were not entered."});

  qv::user::Recorder::Clear();
  qv::user::SetDialogScripts("type:#1216=alice;ok");
  EXPECT_EQ(events->RunPrintTimeDialogs(), 1);
  EXPECT_TRUE(messages().empty());
  std::u16string owner;
  ASSERT_EQ(events->Model().GetCurrentOptionW("JobOwnerName_Popup", owner), S_OK);
  EXPECT_EQ(owner, u"alice");

  ASSERT_EQ(events->Model().SetCurrentOption("AccountingSystem", "UseTool"), S_OK);
  qv::user::Recorder::Clear();
  qv::user::SetDialogScripts("cancel");
  EXPECT_EQ(events->RunPrintTimeDialogs(), 1);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(machine().Knob(qv::user::kDialogScript).value_or(""), "cancel") << "no dialog ran";
  EndDoc(dc_);
}

// "UseTool" with the accounting tool installed: the tool's answer becomes the job's account in the
// package (marked as the tool's, the password scrambled); a cancel in the tool cancels the job as the
// user's cancel and leaves no answer of the document before.
TEST_F(DocEventRoadTest, TheInstalledAccountingToolsAnswerGoesWithTheJobAndItsCancelCancelsIt) {
  qv::test::InstallAccountTool(machine().DriveC(), SamplesBuildDir());
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  EndDoc(dc_);
  ASSERT_EQ(events->Model().SetCurrentOption("AccountingSystem", "UseTool"), S_OK);

  machine().SetKnob("standin.qvacct.answer", "UserID=toolu;Password=pw12;AccountID=acc9");
  renderer_.escapes.clear();
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  DOCINFOW doc{sizeof(DOCINFOW), u"letter.txt", nullptr, nullptr, 0};
  job_ = static_cast<DWORD>(StartDocW(dc_, &doc));
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job_, &job_), 1);
  const AccountBlock block = events->JobInfo().GetAccountBlock();
  EXPECT_NE(block.flags & kAccountFlagFromTool, 0u);
  EXPECT_EQ(block.sets[0][AccountBlock::kOwner], u"toolu");
  EXPECT_EQ(block.sets[0][1], u"acc9");
  EXPECT_EQ(block.sets[0][2].size(), 8u) << "the password goes scrambled";
  const auto packages = EscapesOn(1, kEscapeRenderData);
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_EQ(PackageBlock(packages[0].in, kRenderBlockJobInfo), events->JobInfo().Serialise());
  EndDoc(dc_);

  machine().SetKnob("standin.qvacct.answer", "cancel");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), -1);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(events->JobInfo().GetAccountBlock().flags & kAccountFlagFromTool, 0u);
}

// The job's model takes the security-marking block with the job's settings.
TEST_F(DocEventRoadTest, TheJobsModelLoadsTheSecurityMarkingBlock) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"QV Sample", &admin, &all));
  const std::vector<BYTE> block{'Q', 'V', 1, 2, 3};
  CKrwInfo stored(nullptr);
  stored.SetData(block.data(), static_cast<DWORD>(block.size()));
  ASSERT_TRUE(stored.Save(admin, kKrwMediumPrinterData));
  ClosePrinter(admin);
  CDocEvent* events = StartDocument();
  ASSERT_NE(events, nullptr);
  ASSERT_NE(events->Model().GetKrwInfo(), nullptr);
  EXPECT_EQ(events->Model().GetKrwInfo()->GetData(), block);
  EndDoc(dc_);
}

// ---- the Unidrv host: the renderer's blocks, the page stamps and the refusals ----

using Answerer = std::function<int(std::span<const BYTE>, std::span<BYTE>)>;

// A two-call block: input {0} answers the size word, input {1} the bytes.
Answerer TwoCall(int sizeAnswer, DWORD size, int dataAnswer, std::vector<BYTE> data) {
  return [=](std::span<const BYTE> in, std::span<BYTE> out) {
    if (in.size() != 2) return -1;
    if (in[0] == 0) {
      if (out.size() >= 4) qv::StoreLE<DWORD>(out.data(), size);
      return sizeAnswer;
    }
    if (out.size() < data.size()) return -1;
    std::copy(data.begin(), data.end(), out.begin());
    return dataAnswer;
  };
}

// The renderer's page record: the three words and both rectangles over an A4 page at 600 dpi.
Answerer PageRecord(DWORD sheet, DWORD page, DWORD headerFooter, int answer = 1) {
  return [=](std::span<const BYTE>, std::span<BYTE> out) {
    if (out.size() < PageStampInfo::kSize) return -1;
    std::fill(out.begin(), out.end(), 0);
    qv::StoreLE<DWORD>(out.data(), sheet);
    qv::StoreLE<DWORD>(out.data() + 4, page);
    qv::StoreLE<DWORD>(out.data() + 8, headerFooter);
    const float corners[8] = {0, 0, 4960, 7016, 0, 0, 4960, 7016};
    std::memcpy(out.data() + 12, corners, sizeof corners);
    return answer;
  };
}

class UnidrvDocEventTest : public DocEventRoadTest {
 protected:
  CDocEventPCLQNT* Unidrv() { return dynamic_cast<CDocEventPCLQNT*>(CDocEventMap::Instance().Find(printer_)); }
  std::vector<BYTE> LastPackage() const {
    const auto packages = EscapesOn(1, kEscapeRenderData);
    return packages.empty() ? std::vector<BYTE>() : packages.back().in;
  }
  // The stamping escapes made since `from`, as "CODE WORD" (the first input word, if any).
  std::vector<std::string> StampSteps(std::size_t from) const {
    std::vector<std::string> steps;
    for (std::size_t i = from; i < renderer_.escapes.size(); ++i) {
      const SeenEscape& e = renderer_.escapes[i];
      if (e.code != kEscapePageStampInfo && e.code != kEscapeSheetDraw && e.code != kEscapeHeaderFooterDraw &&
          e.code != kEscapeAddedPage)
        continue;
      char code[8];
      std::snprintf(code, sizeof code, "%04X", e.code);
      steps.push_back(std::string(code) +
                      (e.in.size() >= 4 ? " " + std::to_string(qv::LoadLE<DWORD>(e.in.data())) : ""));
    }
    return steps;
  }
  void SelectWatermark() {
    CDataMgr data;
    data.SetModelMgr(&Manager());
    CWaterMarkPreDef* predefined = GetWaterMarkPreDef(&data);
    ASSERT_NE(predefined, nullptr);
    ASSERT_EQ(predefined->Apply(&data, u"Confidential"), S_OK);
    renderer_.devmode = devmode_;
  }
  // The texts of the message boxes shown (message 111 is the only one these events show).
  static std::vector<std::string> RefusalTexts() {
    std::vector<std::string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(qv::Utf16ToUtf8(call.texts[0]));
    return texts;
  }
  static constexpr const char* kRefusalText = "The job could not be sent to the device.";
  void StoreMarkingBlock(const std::vector<BYTE>& block) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &admin, &all));
    CKrwInfo stored(nullptr);
    stored.SetData(block.data(), static_cast<DWORD>(block.size()));
    ASSERT_TRUE(stored.Save(admin, kKrwMediumPrinterData));
    ClosePrinter(admin);
  }
};

// What the renderer gives with the two-call escapes is taken only when both calls answer and the
// size is one a block can have; no answer stops the job. The state of 0x5028 always goes back.
TEST_F(UnidrvDocEventTest, RendererBlocksAreTakenOnlyAsTheTwoCallsGiveThem) {
  const std::vector<BYTE> five{1, 2, 3, 4, 5};
  const struct {
    const char* name;
    int sizeAnswer;
    DWORD size;
    int dataAnswer;
    bool taken;
    bool secondCall;
  } cases[] = {
      {"size refused", -1, 5, 1, false, false},
      {"size answered 0", 0, 5, 1, false, false},
      {"size 0", 1, 0, 1, false, false},
      {"negative size", 1, 0xFFFFFFFBu, 1, false, false},
      {"size above 16 MiB", 1, kMaxRendererBlock + 1, 1, false, false},
      {"data refused", 1, 5, -1, false, true},
      {"data not answered", 1, 5, 0, false, true},
      {"five bytes", 1, 5, 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_.escapes.clear();
    renderer_.answerers[kEscapeMarkingData] = TwoCall(c.sizeAnswer, c.size, c.dataAnswer, five);
    renderer_.answerers[kEscapeExtraRendererData] = TwoCall(c.sizeAnswer, c.size, c.dataAnswer, five);
    ASSERT_NE(StartDocument(), nullptr);
    CDocEventPCLQNT* events = Unidrv();
    ASSERT_NE(events, nullptr);
    const std::vector<BYTE> expected = c.taken ? five : std::vector<BYTE>();
    EXPECT_EQ(events->MarkingData(), expected);
    EXPECT_EQ(events->ExtraRendererData(), expected);
    EXPECT_EQ(EscapesOn(1, kEscapeExtraRendererData).size(), c.secondCall ? 2u : 1u);
    const std::vector<BYTE> package = LastPackage();
    EXPECT_EQ(PackageBlock(package, kRenderBlockExtraRendererData), expected);
    // Without the marking library the marking data is not sent.
    EXPECT_TRUE(PackageBlock(package, kRenderBlockMarkingData).empty());
    EXPECT_EQ(PackageBlock(package, kRenderBlockRendererState), std::vector<BYTE>(12, 0));
    EndDoc(dc_);
  }

  // The renderer's state goes back as it gave it; a refusal leaves it zero.
  const std::vector<BYTE> state{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  for (const int answer : {1, -1}) {
    SCOPED_TRACE(answer);
    renderer_.answerers[kEscapeRendererState] = [&](std::span<const BYTE>, std::span<BYTE> out) {
      if (out.size() != 12) return -1;
      std::fill(out.begin(), out.end(), 0xEE);
      if (answer > 0) std::copy(state.begin(), state.end(), out.begin());
      return answer;
    };
    ASSERT_NE(StartDocument(), nullptr);
    EXPECT_EQ(PackageBlock(LastPackage(), kRenderBlockRendererState), answer > 0 ? state : std::vector<BYTE>(12, 0));
    EndDoc(dc_);
  }
}

// The application's document name reaches the stamp, at most 260 characters; a DOCINFOW without a
// name, too short to hold one, or none at all gives the empty name.
TEST_F(UnidrvDocEventTest, TheDocumentNameReachesTheStampCut) {
  const std::u16string longName(300, u'n');
  const struct {
    const char* name;
    bool input;
    int cbSize;
    const char16_t* docName;
    std::u16string expected;
  } cases[] = {
      {"300 characters", true, sizeof(DOCINFOW), longName.c_str(), longName.substr(0, 260)},
      {"a short name", true, sizeof(DOCINFOW), u"memo.txt", u"memo.txt"},
      {"no name", true, sizeof(DOCINFOW), nullptr, u""},
      {"a DOCINFOW too short for the name", true, 4, u"memo.txt", u""},
      {"no input", false, 0, nullptr, u""},
  };
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DOCINFOW info{c.cbSize, c.docName, nullptr, nullptr, 0};
    const DOCINFOW* pointer = &info;
    EXPECT_EQ(c.input ? Send(DOCUMENTEVENT_STARTDOCPRE, sizeof pointer, &pointer) : Send(DOCUMENTEVENT_STARTDOCPRE), 1);
    ASSERT_NE(Unidrv()->Stamp(), nullptr);
    EXPECT_EQ(Unidrv()->Stamp()->DocumentName(), c.expected);
  }
}

// Each page is stamped as the renderer's record says, between the sheet escapes; at end of
// document a stamp still due goes on one page added for it, whose own ENDPAGE stamps nothing.
TEST_F(UnidrvDocEventTest, PagesAreStampedAsTheRenderersRecordSays) {
  SelectWatermark();
  ASSERT_EQ(Manager().SetCurrentOption("HFUserNameToPrint", "On"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("HFUserNamePosition", "Bottom"), S_OK);
  renderer_.devmode = devmode_;
  // The record is built locally from the spooler's job.
  renderer_.refusals[kEscapeReadHeaderFooter] = -1;
  renderer_.answerers[kEscapeJobId] = [this](std::span<const BYTE>, std::span<BYTE> out) {
    if (out.size() < 4) return -1;
    qv::StoreLE<DWORD>(out.data(), job_);
    return 1;
  };
  using Steps = std::vector<std::string>;
  const struct {
    const char* name;
    INT event;
    Answerer record;
    std::optional<int> addedPageAnswer;
    Steps steps;
    int pagesAdded;
  } cases[] = {
      {"nothing due", DOCUMENTEVENT_ENDPAGE, PageRecord(0, 0, 0), std::nullopt, {"5001 0"}, 0},
      {"record refused", DOCUMENTEVENT_ENDPAGE, PageRecord(1, 1, 1, -1), std::nullopt, {"5001 0"}, 0},
      {"page watermark", DOCUMENTEVENT_ENDPAGE, PageRecord(0, 1, 0), std::nullopt, {"5001 0", "5003 1", "5003 0"}, 0},
      {"sheet watermark and header/footer",
       DOCUMENTEVENT_ENDPAGE,
       PageRecord(1, 0, 1),
       std::nullopt,
       {"5001 0", "5003 1", "5003 0", "5008 1", "5008 0"},
       0},
      {"end of document, header/footer",
       DOCUMENTEVENT_ENDDOCPRE,
       PageRecord(0, 0, 1),
       std::nullopt,
       {"5001 1", "5044 1", "5008 1", "5008 0", "5044 0"},
       1},
      {"end of document, sheet and header/footer",
       DOCUMENTEVENT_ENDDOCPRE,
       PageRecord(1, 0, 1),
       std::nullopt,
       {"5001 1", "5044 1", "5003 1", "5003 0", "5008 1", "5008 0", "5044 0"},
       1},
      {"end of document, the added page refused",
       DOCUMENTEVENT_ENDDOCPRE,
       PageRecord(0, 0, 1),
       -1,
       {"5001 1", "5044 1", "5044 0"},
       1},
  };
  ASSERT_NE(StartDocument(), nullptr);
  // The core sends the added page's ENDPAGE from inside its EndPage.
  int nestedEndPages = 0;
  renderer_.onEndPage = [&] {
    ++nestedEndPages;
    EXPECT_EQ(Send(DOCUMENTEVENT_ENDPAGE), 1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_.answerers[kEscapePageStampInfo] = c.record;
    if (c.addedPageAnswer) {
      const int answer = *c.addedPageAnswer;
      renderer_.answerers[kEscapeAddedPage] = [answer](std::span<const BYTE> in, std::span<BYTE>) {
        return in.size() == 4 && in[0] == 1 ? answer : 1;
      };
    } else {
      renderer_.answerers.erase(kEscapeAddedPage);
    }
    const std::size_t from = renderer_.escapes.size();
    const int pagesBefore = renderer_.pagesStarted;
    nestedEndPages = 0;
    Send(c.event);
    EXPECT_EQ(StampSteps(from), c.steps);
    EXPECT_EQ(renderer_.pagesStarted - pagesBefore, c.pagesAdded);
    EXPECT_EQ(nestedEndPages, c.pagesAdded);
  }
}

// After start of document a reset hands the renderer the stamp's record again; a refusal fails it.
TEST_F(UnidrvDocEventTest, AResetAfterTheStartResendsTheHeaderFooterRecord) {
  ASSERT_NE(StartDocument(), nullptr);
  EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
  const auto sent = EscapesOn(1, kEscapeSetHeaderFooter);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].in.size(), HeaderFooterRecord::kSize);
  renderer_.refusals[kEscapeSetHeaderFooter] = 0;
  EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), -1);
}

// With the marking library enabled, the stored id list, the renderer's marking data and the
// library's count of outputs go to the renderer; a library that refuses the settings cancels the job.
TEST_F(UnidrvDocEventTest, SecurityMarkingGoesToTheRendererOrCancelsTheJob) {
  const std::vector<BYTE> ids{'Q', 'V', 1, 2, 3};
  StoreMarkingBlock(ids);
  ASSERT_EQ(Manager().SetCurrentOption("Sigmark", "On"), S_OK);
  renderer_.devmode = devmode_;
  test::InstallMarkingLibrary(machine().DriveC(), SamplesBuildDir(), GetPrinterDriverName(printer_));
  const std::vector<BYTE> data{9, 8, 7};
  renderer_.answerers[kEscapeMarkingData] = TwoCall(1, 3, 1, data);
  ASSERT_NE(StartDocument(), nullptr);
  const std::vector<BYTE> package = LastPackage();
  EXPECT_EQ(PackageBlock(package, kRenderBlockMarkingIds), ids);
  EXPECT_EQ(PackageBlock(package, kRenderBlockMarkingData), data);
  EXPECT_EQ(PackageBlock(package, kRenderBlockMarkingOutputs), (std::vector<BYTE>{1, 0, 0, 0, 1, 0, 0, 0}));
  // The blocks in the renderer's order (this renderer holds no 0x5034 data).
  std::vector<DWORD> order;
  for (std::size_t at = 20; at + 8 <= package.size();) {
    const DWORD id = qv::LoadLE<DWORD>(package.data() + at);
    if (id == kRenderDataEndId) break;
    order.push_back(id);
    at += 8 + ((qv::LoadLE<DWORD>(package.data() + at + 4) + 3) & ~3u);
  }
  EXPECT_EQ(order, (std::vector<DWORD>{kRenderBlockJobInfo, kRenderBlockOemData, kRenderBlockHeaderFooter,
                                       kRenderBlockMarkingIds, kRenderBlockMarkingData, kRenderBlockMarkingOutputs,
                                       kRenderBlockRendererState}));
  EndDoc(dc_);

  machine().SetKnob("standin.qvkrw.fail", "QVKRW_SetKRWSettings=0");
  renderer_.escapes.clear();
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  DWORD job = 7;
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job), -1);
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_TRUE(EscapesOn(1, kEscapeRenderData).empty());
}

// Inside "splwow64" without a confirmed renderer the stamps cannot be drawn: such a job is refused;
// marking that is on but cannot work is switched off and the job goes on.
TEST_F(UnidrvDocEventTest, InsideTheHelperProcessWithoutARendererStampedJobsAreRefused) {
  machine().SetKnob(qv::knob::kProcessCommandLine, "C:\\Windows\\splwow64.exe 8192");
  qv::user::Recorder::Clear();
  DOCEVENT_CREATEDCPRE start{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof start, &start), 1);
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  ASSERT_EQ(Unidrv()->Model().SetCurrentOption("PDLKind", "QNT"), S_OK);
  ASSERT_EQ(Unidrv()->Model().SetCurrentOption("Sigmark", "On"), S_OK);
  DWORD first = 6;
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof first, &first), 1);
  std::string marking;
  ASSERT_EQ(Unidrv()->Model().GetCurrentOption("Sigmark", marking), S_OK);
  EXPECT_EQ(marking, "Off");
  EXPECT_TRUE(RefusalTexts().empty());

  // Marking the library can do needs the renderer: the job is refused with message 111.
  test::InstallMarkingLibrary(machine().DriveC(), SamplesBuildDir(), GetPrinterDriverName(printer_));
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof start, &start), 1);
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  ASSERT_EQ(Unidrv()->Model().SetCurrentOption("PDLKind", "QNT"), S_OK);
  ASSERT_EQ(Unidrv()->Model().SetCurrentOption("Sigmark", "On"), S_OK);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof first, &first), -1);
  EXPECT_EQ(RefusalTexts(), std::vector<std::string>{kRefusalText});
  ASSERT_EQ(Unidrv()->Model().GetCurrentOption("Sigmark", marking), S_OK);
  EXPECT_EQ(marking, "On");

  qv::user::Recorder::Clear();
  SelectWatermark();
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  DWORD job = 7;
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job), -1);
  EXPECT_EQ(RefusalTexts(), std::vector<std::string>{kRefusalText});
  // A renderer that confirms the job takes the stamps: nothing is refused.
  renderer_.confirm = 2;
  ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
  ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job), 1);
}

// A fax job whose send information asks for a cover sheet carries the page in block 0x2003, in the
// job's language; a language without a framing carries none.
TEST_F(UnidrvDocEventTest, ACoverSheetAskedForGoesInThePackage) {
  const struct {
    const char* name;
    INT cover;
    const char* pdl;
    bool block;
  } cases[] = {
      {"PostScript", 1, "PS", true},
      {"PCL XL", 1, "PCL", true},
      {"no cover sheet asked", 0, "PCL", false},
      {"QNT", 1, "QNT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_.escapes.clear();
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
    ASSERT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
    ASSERT_EQ(Unidrv()->Model().SetCurrentOption("PDLKind", c.pdl), S_OK);
    FaxSendFields fields;
    fields.coverSheet = c.cover;
    fields.recipients = {u"Bob"};
    Unidrv()->SetFaxSendInfo(MakeFaxSendInfo(fields));
    DOCINFOW doc{sizeof(DOCINFOW), u"fax.txt", nullptr, nullptr, 0};
    job_ = static_cast<DWORD>(StartDocW(dc_, &doc));
    ASSERT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job_, &job_), 1);
    const std::vector<BYTE> block = PackageBlock(LastPackage(), kRenderBlockFaxCoverSheet);
    EndDoc(dc_);
    if (!c.block) {
      EXPECT_TRUE(block.empty());
      continue;
    }
    ASSERT_GT(block.size(), 12u);
    EXPECT_EQ(block.size(), qv::LoadLE<DWORD>(block.data() + 4) + 12u);
    const std::string page(block.begin() + 8, block.begin() + 8 + qv::LoadLE<DWORD>(block.data()));
    EXPECT_EQ(page.rfind(c.pdl == std::string("PS") ? "%%DFax Cover Sheet\r\n" : "\xC0\x00\xF8\x28", 0), 0u);
  }
}

// ---- the PostScript watermark across pages ----

// The sample on the PostScript core with the predefined "Confidential" watermark in its DEVMODE.
class DocEventPSWatermarkTest : public DocEventRoadTest {
 protected:
  DocEventPSWatermarkTest() {
    core_ = qv::spooler::CoreKind::PostScript;
    host_ = kDocEventHostPScript;
  }
  void SetUp() override {
    DocEventRoadTest::SetUp();
    if (HasFatalFailure()) return;
    CDataMgr data;
    data.SetModelMgr(&Manager());
    CWaterMarkPreDef* predefined = GetWaterMarkPreDef(&data);
    ASSERT_NE(predefined, nullptr);
    ASSERT_EQ(predefined->Apply(&data, u"Confidential"), S_OK);
  }
  std::vector<BYTE> WithQuality(short quality) const {
    std::vector<BYTE> copy = devmode_;
    qv::StoreLE<short>(copy.data() + offsetof(DEVMODEW, dmPrintQuality), quality);
    return copy;
  }
  // The joined text of each watermark piece sent so far, as "kind page" -> text.
  std::map<std::string, std::string> Pieces() const {
    std::map<std::string, std::string> pieces;
    for (const SeenEscape& e : EscapesOn(1, kEscapeWatermarkPacket)) {
      if (e.in.size() != kWatermarkPacketSize) continue;
      const std::string key = std::to_string(qv::LoadLE<WORD>(e.in.data() + 8)) + " " +
                              std::to_string(qv::LoadLE<WORD>(e.in.data() + 10));
      const char* text = reinterpret_cast<const char*>(e.in.data() + kWatermarkPacketHeader);
      pieces[key] += std::string(text, strnlen(text, kWatermarkPacketText));
    }
    return pieces;
  }
  // A job's document started at `quality`, up to its first page.
  void StartJob(short quality) {
    std::vector<BYTE> start = WithQuality(quality);
    renderer_.devmode = start;
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(start.data()), FALSE};
    EXPECT_EQ(Send(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre), 1);
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPRE), 1);
    DOCINFOW doc{sizeof(DOCINFOW), u"letter.ps", nullptr, nullptr, 0};
    job_ = static_cast<DWORD>(StartDocW(dc_, &doc));
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTDOCPOST, sizeof job_, &job_), 1);
  }
  // Page 0 printed at `first`, then a reset to `second` and page 1.
  std::map<std::string, std::string> TwoPages(short first, short second) {
    StartJob(first);
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(Send(DOCUMENTEVENT_ENDPAGE), 1);
    renderer_.devmode = WithQuality(second);
    EXPECT_EQ(Send(DOCUMENTEVENT_RESETDCPOST), 1);
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTPAGE), 1);
    return Pieces();
  }
};

bool CallsProcedureByName(const std::string& text) {
  return text.find("\r\nDrawWatermark\r\n") != std::string::npos;
}
bool DrawsWordInLine(const std::string& text) { return text.find("%%DrawWatermark\r\n") != std::string::npos; }

// A later page calls the procedure by name when page 0 defined it.
TEST_F(DocEventPSWatermarkTest, ALaterPageCallsTheProcedurePageZeroDefined) {
  const auto pieces = TwoPages(600, 600);
  ASSERT_EQ(pieces.count("17 0"), 1u);
  EXPECT_NE(pieces.at("17 0").find("/DrawWatermark"), std::string::npos);
  EXPECT_EQ(pieces.count("17 1"), 0u);
  ASSERT_EQ(pieces.count("105 1"), 1u);
  EXPECT_TRUE(CallsProcedureByName(pieces.at("105 1"))) << pieces.at("105 1");
  EXPECT_FALSE(DrawsWordInLine(pieces.at("105 1")));
}

// A page 0 without a resolution sends an empty procedure: the later page, at a real resolution
// again, draws the word in line instead of calling a name the printer never saw.
TEST_F(DocEventPSWatermarkTest, AfterAnEmptyProcedureALaterPageDrawsTheWordInLine) {
  const auto pieces = TwoPages(0, 600);
  ASSERT_EQ(pieces.count("17 0"), 1u);
  EXPECT_EQ(pieces.at("17 0").find("/DrawWatermark"), std::string::npos) << pieces.at("17 0");
  ASSERT_EQ(pieces.count("105 1"), 1u);
  EXPECT_TRUE(DrawsWordInLine(pieces.at("105 1"))) << pieces.at("105 1");
  EXPECT_FALSE(CallsProcedureByName(pieces.at("105 1")));
}

// A page whose watermark cannot be drawn because a preview keeps the graphics fails, sending no
// piece, rather than printing without it; once the preview ends the page prints whole.
TEST_F(DocEventPSWatermarkTest, APageRacingAPreviewIsNotSentWithoutItsWatermark) {
  StartJob(600);
  {
    test::BusyGraphics preview;
    ASSERT_TRUE(preview.Holding());
    EXPECT_EQ(Send(DOCUMENTEVENT_STARTPAGE), -1);
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    EXPECT_TRUE(Pieces().empty());
  }
  EXPECT_EQ(Send(DOCUMENTEVENT_STARTPAGE), 1);
  const auto pieces = Pieces();
  ASSERT_EQ(pieces.count("17 0"), 1u) << "the page retried is still the job's first";
  EXPECT_NE(pieces.at("17 0").find("/DrawWatermark"), std::string::npos);
}

}  // namespace
}  // namespace Qvpf

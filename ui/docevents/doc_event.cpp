/*
 * Answers the spooler's document events for the two hosts, with one object per printer handle that
 * is made when a DC is created and dropped when the DC is deleted. HandleDocumentEvent answers the
 * filter query itself and passes other events to the handle's object, whose Dispatch notes the DC
 * and helper before it calls the handler. The handlers share a DEVMODE copy, a settings model
 * pointing into that copy, and a job record. StartDocPre fetches the settings and asks the user;
 * StartDocPost completes the record and sends it to the renderer by escape, by file or through a
 * relay job.
 */
#include "ui/docevents/doc_event.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/model/feature_computed.h"
#include "framework/description/model/unused_settings_notice.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/device_codes.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/settings/stores/doc_prop_file.h"
#include "framework/settings/stores/krw_info.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/oem_ids.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"
#include "platform/spooler/document_events.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printers.h"
#include "platform/user/window.h"
#include "ui/core/data/ui_support.h"
#include "ui/controls/outside/fax_send_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/enter_user_details.h"
#include "ui/docevents/jobdata/account_tool_client.h"
#include "ui/docevents/fax_cover_sheet.h"
#include "ui/docevents/header_footer_stamp.h"
#include "ui/docevents/job_info_fill.h"
#include "ui/docevents/jobdata/dorrik_job_record.h"
#include "ui/docevents/jobdata/job_info_file_name.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/print_time_checks.h"
#include "ui/docevents/print_time_dialogs.h"
#include "ui/docevents/render_send_data.h"

namespace Qvpf {
namespace {

constexpr char16_t kPsMutex[] = u"Local\\Mutex for DDM IF";
constexpr char16_t kUnidrvMutex[] = u"Local\\Mutex for UniDrv DDM IF";
constexpr INT kLastEventCode = 14;
constexpr DWORD kMaxPathChars = 260;

// Creating the mutex is the test: an existing name still gives a handle but sets
// ERROR_ALREADY_EXISTS. The error is read before CloseHandle can change it, and the handle is
// closed at once so that the probe does not keep the name alive for later probes.
bool MutexExists(const char16_t* name) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
  if (mutex) CloseHandle(mutex);
  return exists;
}

struct Query {
  DWORD item;
  DWORD zero;
};

// Only the low byte of the item is sent, so items must stay below 256. With a null buffer and size
// 0 the result serves as the size the answer needs.
int QueryEscape(HDC dc, DWORD item, void* out, std::size_t outSize) {
  const BYTE query[8] = {static_cast<BYTE>(item), 0, 0, 0, 0, 0, 0, 0};
  return SendEscape(dc, kEscapeQuery, query, sizeof query, out, outSize);
}

// The module of this plug-in (the tests' own process has none).
HMODULE OwnModule() {
  HMODULE module = GetUiPluginModule();
  return module ? module : qv::ModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
}

// Loads the plug-in once more by its file name; null when it is not a loaded module.
HMODULE HoldOwnModule() {
  // LoadLibraryW raises the module's reference count, so the code stays mapped while an object
  // registered with that reference exists. ReleaseHeldModule gives it back. A path that fills the
  // buffer may be cut short and is refused, as loading a truncated name could find another file or
  // none.
  HMODULE module = OwnModule();
  if (!module) return nullptr;
  char16_t path[kMaxPathChars + 1] = {};
  const DWORD length = GetModuleFileNameW(module, path, kMaxPathChars);
  if (length == 0 || length >= kMaxPathChars) return nullptr;
  return LoadLibraryW(path);
}

// Holders of the module references, one per object, by handle.
std::map<HANDLE, HMODULE>& HeldModules() {
  // Has no lock of its own: Register and Delete touch it while they hold the event map's lock.
  static std::map<HANDLE, HMODULE> held;
  return held;
}

// Frees the module reference the handle's object held (the caller holds the map's lock).
void ReleaseHeldModule(HANDLE printer) {
  auto it = HeldModules().find(printer);
  if (it == HeldModules().end()) return;
  if (it->second) FreeLibrary(it->second);
  HeldModules().erase(it);
}

bool IsBareWord(const BYTE* in, ULONG inSize) { return in && inSize >= 4; }

// The spooler's structure of that level with its strings; empty when it does not give it.
std::vector<BYTE> PrinterInfo(HANDLE printer, DWORD level) {
  // The first call has no buffer and only reports the size. The strings lie in the same buffer as
  // the structure, so pointers read from it are good only while the returned vector lives. If the
  // data grows between the calls, the second one fails and the result is empty.
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// Same two calls as PrinterInfo, with the same lifetime rule for the strings.
std::vector<BYTE> JobInfo1(HANDLE printer, DWORD job) {
  DWORD needed = 0;
  GetJobW(printer, job, 1, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer, job, 1, buffer.data(), needed, &needed)) return {};
  return buffer;
}

}  // namespace

// The size comes from the renderer, so it is bounded before the allocation, and running out of
// memory becomes false instead of an exception leaving the event handler. On false the buffer is
// empty, whatever it held before.
bool SizeRendererBuffer(std::vector<BYTE>& buffer, std::size_t size) {
  buffer.clear();
  if (size == 0 || size > kMaxRendererBlock) return false;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// ExtEscape gives a positive number for success, 0 for an escape the driver does not know and a
// negative one for an error, so callers that need success test for more than 0.
int SendEscape(HDC dc, int code, const void* in, std::size_t inSize, void* out, std::size_t outSize) {
  return ExtEscape(dc, code, static_cast<int>(inSize), static_cast<LPCSTR>(in), static_cast<int>(outSize),
                   static_cast<LPSTR>(out));
}

// The numbers are the DOCUMENTEVENT codes. Both hosts take 1, 4, 5, 10, 13 and 14; PostScript adds
// 6 (start page), Unidrv adds 7 and 8 (end page, end of document). Escapes (11) are taken only if
// the host's mutex exists at the moment of asking.
bool IsEventWanted(DWORD hostKind, INT code) {
  switch (hostKind) {
    case kDocEventHostPScript:
      switch (code) {
        case 1: case 4: case 5: case 6: case 10: case 13: case 14: return true;
        case 11: return MutexExists(kPsMutex);
        default: return false;
      }
    case kDocEventHostUnidrv:
      switch (code) {
        case 1: case 4: case 5: case 7: case 8: case 10: case 13: case 14: return true;
        case 11: return MutexExists(kUnidrvMutex);
        default: return false;
      }
    default: return false;
  }
}

// ---- the map ----

CDocEventMap& CDocEventMap::Instance() {
  // An object of the module, not of the heap: the plug-in can be unloaded and loaded again.
  static CDocEventMap map;
  return map;
}

CDocEventMap::CDocEventMap() { InitializeCriticalSection(&lock_); }

CDocEventMap::~CDocEventMap() { DeleteCriticalSection(&lock_); }

// Takes ownership of the object and of the module reference. A handle registered twice loses its
// old object and that object's reference first, and the result is then false.
bool CDocEventMap::Register(HANDLE printer, std::unique_ptr<CDocEvent> object, HMODULE held) {
  EnterCriticalSection(&lock_);
  bool fresh = true;
  auto it = objects_.find(printer);
  if (it != objects_.end()) {
    fresh = false;
    // The object goes before its module reference: its destructor is code of that module.
    it->second.reset();
    ReleaseHeldModule(printer);
  }
  objects_[printer] = std::move(object);
  if (held) HeldModules()[printer] = held;
  LeaveCriticalSection(&lock_);
  return fresh;
}

// The pointer stays the map's and is used after the lock is released. It is good until the handle
// is deleted or registered again.
CDocEvent* CDocEventMap::Find(HANDLE printer) {
  EnterCriticalSection(&lock_);
  auto it = objects_.find(printer);
  CDocEvent* found = it == objects_.end() ? nullptr : it->second.get();
  LeaveCriticalSection(&lock_);
  return found;
}

// Destroys the object under the lock and only then frees its module reference, in the same order
// as Register. False for a handle without an object.
bool CDocEventMap::Delete(HANDLE printer) {
  EnterCriticalSection(&lock_);
  bool removed = false;
  auto it = objects_.find(printer);
  if (it != objects_.end()) {
    objects_.erase(it);
    removed = true;
    ReleaseHeldModule(printer);
  }
  LeaveCriticalSection(&lock_);
  return removed;
}

std::size_t CDocEventMap::Size() {
  EnterCriticalSection(&lock_);
  const std::size_t size = objects_.size();
  LeaveCriticalSection(&lock_);
  return size;
}

// For an unknown host nothing is registered and no module reference is taken. The raw pointer is
// read before the move, since afterwards the map owns the object.
CDocEvent* CreateDocEvent(HANDLE printer, DWORD hostKind) {
  std::unique_ptr<CDocEvent> object;
  if (hostKind == kDocEventHostPScript) object = std::make_unique<CDocEventPS>(printer);
  else if (hostKind == kDocEventHostUnidrv) object = std::make_unique<CDocEventPCLQNT>(printer);
  if (!object) return nullptr;
  CDocEvent* made = object.get();
  CDocEventMap::Instance().Register(printer, std::move(object), HoldOwnModule());
  return made;
}

bool RegisterDocEvent(HANDLE printer, std::unique_ptr<CDocEvent> object) {
  return CDocEventMap::Instance().Register(printer, std::move(object));
}

CDocEvent* FindDocEvent(HANDLE printer) { return CDocEventMap::Instance().Find(printer); }

bool DeleteDocEvent(HANDLE printer) { return CDocEventMap::Instance().Delete(printer); }

INT HandleDocumentEvent(HANDLE printer, HDC dc, INT code, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        IUnknown* helper, DWORD hostKind) {
  // The filter query needs no object, so it is answered before any lookup.
  if (code == DOCUMENTEVENT_QUERYFILTER) {
    constexpr std::size_t kHeader = offsetof(DOCEVENT_FILTER, aDocEventCall);
    if (!out || outSize < kHeader) return DOCUMENTEVENT_FAILURE;
    auto* filter = static_cast<DOCEVENT_FILTER*>(out);
    // Never past the entries the caller allocated, nor past its buffer.
    const std::size_t room =
        std::min<std::size_t>(filter->cElementsAllocated, (outSize - kHeader) / sizeof(DWORD));
    // Counts the wanted events even when they no longer fit, so the caller learns how large a list
    // to bring. With room for 3 and a PostScript host without the mutex, the list holds 1, 4 and
    // 5, cElementsReturned is 3 and cElementsNeeded is 7.
    UINT needed = 0;
    filter->cElementsReturned = 0;
    for (INT c = 1; c <= kLastEventCode; ++c) {
      // Creation and deletion are asked for whatever the host: without them objects would not be
      // made, or would stay in the map after their DC.
      if (c != DOCUMENTEVENT_CREATEDCPRE && c != DOCUMENTEVENT_DELETEDC && !IsEventWanted(hostKind, c)) continue;
      if (needed < room) {
        filter->aDocEventCall[needed] = static_cast<DWORD>(c);
        filter->cElementsReturned = needed + 1;
      }
      ++needed;
    }
    filter->cElementsNeeded = needed;
    return DOCUMENTEVENT_SUCCESS;
  }
  if (code == DOCUMENTEVENT_CREATEDCPRE) {
    // An information context prints nothing, so it gets no object. Later events on a handle that
    // has none are answered as unsupported.
    if (in && inSize >= sizeof(DOCEVENT_CREATEDCPRE) && static_cast<const DOCEVENT_CREATEDCPRE*>(in)->bIC)
      return DOCUMENTEVENT_SUCCESS;
    if (!CreateDocEvent(printer, hostKind)) return DOCUMENTEVENT_UNSUPPORTED;
  }
  // Looked up after the creation above, so that CREATEDCPRE also runs through the new object's
  // Dispatch.
  CDocEvent* object = FindDocEvent(printer);
  if (!object) return DOCUMENTEVENT_UNSUPPORTED;
  const INT result = object->Dispatch(code, dc, inSize, in, outSize, out, helper);
  // The result is taken before the object is destroyed, and nothing may use the object after
  // DeleteDocEvent. A handler's plain 0 would read as unsupported, so it is turned into success.
  if (code != DOCUMENTEVENT_DELETEDC) return result;
  DeleteDocEvent(printer);
  return result == 0 ? DOCUMENTEVENT_SUCCESS : result;
}

// ---- CDocEvent ----

CDocEvent::CDocEvent(HANDLE printer, DWORD hostKind) : printer_(printer), hostKind_(hostKind) {}

CDocEvent::~CDocEvent() = default;

// The DC is noted on each event because the escapes go to it. A changed helper pointer is bound to
// the model before the handler runs, so that the handler does not work through the previous one.
INT CDocEvent::Dispatch(INT code, HDC dc, ULONG inSize, PVOID in, ULONG outSize, PVOID out, IUnknown* helper) {
  dc_ = dc;
  if (helper != helper_) {
    helper_ = helper;
    SetUpModel();
  }
  switch (code) {
    case DOCUMENTEVENT_CREATEDCPRE: return CreateDCPre(inSize, in);
    case DOCUMENTEVENT_CREATEDCPOST: return CreateDCPost(inSize, in);
    case DOCUMENTEVENT_RESETDCPRE: return ResetDCPre(inSize, in);
    case DOCUMENTEVENT_RESETDCPOST: return ResetDCPost(inSize, in);
    case DOCUMENTEVENT_STARTDOCPRE: return StartDocPre(inSize, in);
    case DOCUMENTEVENT_STARTPAGE: return StartPage();
    case DOCUMENTEVENT_ENDPAGE: return EndPage();
    case DOCUMENTEVENT_ENDDOCPRE: return EndDocPre();
    case DOCUMENTEVENT_ABORTDOC: return AbortDoc();
    case DOCUMENTEVENT_DELETEDC: return DeleteDC();
    case DOCUMENTEVENT_ESCAPE: return Escape(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDDOCPOST: return EndDocPost();
    case DOCUMENTEVENT_STARTDOCPOST: return StartDocPost(inSize, in);
    default: return 0;
  }
}

// Only a DEVMODE with a private part is worth keeping, as the driver's own settings lie there. A
// first copy is stored as it came and its private block is not located, so the model is not
// initialized from it; that waits for the renderer's DEVMODE. The answer is 1 in either case.
INT CDocEvent::CreateDCPre(ULONG inSize, PVOID in) {
  if (!in || inSize < sizeof(DOCEVENT_CREATEDCPRE)) return 1;
  const DEVMODEW* devmode = static_cast<const DOCEVENT_CREATEDCPRE*>(in)->pdm;
  if (devmode && devmode->dmDriverExtra) StoreDevmode(devmode, true);
  return 1;
}

INT CDocEvent::CreateDCPost(ULONG, PVOID) { return 1; }
INT CDocEvent::ResetDCPre(ULONG, PVOID) { return 0; }
INT CDocEvent::StartPage() { return 0; }
INT CDocEvent::AbortDoc() { return 0; }
INT CDocEvent::EndDocPre() { return 0; }
INT CDocEvent::EndDocPost() { return 0; }
INT CDocEvent::DeleteDC() { return 0; }
// The settings exchange: the first command must open it; later ones go to it. 1 when the command was
// recognised. Only the bytes the application declared (cjInput) are ever touched.
INT CDocEvent::Escape(ULONG inSize, PVOID in, ULONG, PVOID) {
  if (!in || inSize < sizeof(DOCEVENT_ESCAPE)) return 0;
  const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
  if (escape->cjInput < 0) return 0;
  DdmCommandBlock block(escape->pvInData, static_cast<std::size_t>(escape->cjInput));
  // Once an exchange is open, later commands go to it and it is not opened again. While Open
  // refuses, the pointer stays null and the next escape may try again.
  if (settingsExchange_) return settingsExchange_->Dispatch(helper_, escape->iEscape, block) ? 1 : 0;
  settingsExchange_ = CDdmExchange::Open(printer_, helper_, hostKind_, escape->iEscape, block);
  return settingsExchange_ ? 1 : 0;
}
// Runs the fax, secure-print and accounting steps in that order and stops at the first that fails.
// 1 lets the job go on, -1 stops it; ERROR_PRINT_CANCELLED is set only where the user cancelled,
// so that the application can tell a cancel from a failure.
INT CDocEvent::RunPrintTimeDialogs() {
  HWND owner = GetActiveWindow();
  const std::string jobType = jobInfo_.GetStringA(kJobInfoJobType);
  // A fax job file that can be read takes the place of the dialog, which is shown only when there
  // is none to read.
  if (jobType == "Fax" && !ReadFaxJobFile(model_, jobInfo_)) {
    bool cancelled = false;
    if (RunFaxDialog(model_, printer_, owner, jobInfo_, faxSendInfo_, cancelled) != 1) {
      if (cancelled) SetLastError(ERROR_PRINT_CANCELLED);
      return -1;
    }
  }
  {
    // The inner block ends this step's data manager and message boxes before the accounting step
    // makes a data manager of its own.
    CPrintTimeDataMgr step(model_, printer_, false);
    CPrintTimeMessageBoxes messages(&step.Data(), owner);
    if (!CheckSecurePrint(model_, jobInfo_, jobTypeLocked_ != 0, messages)) return -1;
  }
  std::string accounting;
  if (model_.GetCurrentOption("AccountingSystem", accounting) != S_OK) return 1;
  if (accounting == "UseTool") {
    // A tool that does not answer the probe does not hold up printing: the job goes on without it.
    // Once the tool has been asked, anything but 1 stops the job.
    if (!IsAccountToolAvailable(kAccountToolProbeMs)) return 1;
    bool cancelled = false;
    const INT answered = AskAccountTool(cancelled);
    if (answered != 1 && cancelled) SetLastError(ERROR_PRINT_CANCELLED);
    return answered;
  }
  if (accounting == "Standard" && IsAccountPopupNeeded(model_, jobInfo_.GetStringA(kJobInfoJobType))) {
    CPrintTimeDataMgr step(model_, printer_, true);
    // Only an explicit cancel stops the job. Without constraints the dialog is not shown and
    // printing goes on.
    if (step.HasConstraints() && ShowEnterUserDetails(&step.Data(), printer_, owner) == kUserDetailsCancelled) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return -1;
    }
  }
  return 1;
}

INT CDocEvent::AskAccountTool(bool& cancelled) {
  // The tool is told the number the printer library of this printer's driver carries.
  accountAnswered_ = Qvpf::AskAccountTool(model_, printer_, GetActiveWindow(), accountAnswer_, cancelled) ? 1 : 0;
  return accountAnswered_ ? 1 : -1;
}

// Means something only after the connection has been confirmed, which StartDocPost asks for first.
// Both attributes must be set: a printer that is shared but local, or networked but not shared,
// does not count. A printer whose attributes cannot be read counts as neither.
bool CDocEvent::IsFormJobOnNetworkPrinter() {
  if (std::string_view(jobInfo_.GetStringA(kJobInfoJobType)) != "Form" || connection_ != kConnectionConfirmed)
    return false;
  const std::vector<BYTE> buffer = PrinterInfo(printer_, 5);
  if (buffer.empty()) return false;
  constexpr DWORD kSharedNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  return (reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->Attributes & kSharedNetwork) == kSharedNetwork;
}

// True lets the job go on, at once when it is not a form job on such a printer. A missing
// "PDLKind" stops it, since the PCL rule below could not be decided.
bool CDocEvent::CheckFormJobOnNetwork() {
  if (!IsFormJobOnNetworkPrinter()) return true;
  std::string pdl;
  if (model_.GetCurrentOption("PDLKind", pdl) != S_OK) return false;
  CPrintTimeDataMgr step(model_, printer_, false);
  CPrintTimeMessageBoxes messages(&step.Data(), GetActiveWindow());
  // PCL cannot carry a form to a printer reached through another computer.
  if (pdl == "PCL") {
    messages.Show(104);
    return false;
  }
  if (messages.Show(44) == 2) return false;
  return TellFormJob();
}

// Unlike most escapes here, a refusal matters: the callers stop the job on false.
bool CDocEvent::TellFormJob() {
  const DWORD formJob = 1;
  return SendEscape(dc_, kEscapeFormJob, &formJob, sizeof formJob, nullptr, 0) > 0;
}

// Does the work a reset put off: ResetDCPost only sets the flag while a document is open, and the
// new DEVMODE is fetched here once the page has ended.
INT CDocEvent::EndPage() {
  if (resetPending_) {
    FetchRendererDevmode(false);
    SetUpModel();
    resetPending_ = 0;
  }
  return 1;
}

// Gives a pointer into the buffer passed in, not into the object's own copy, so it is good only as
// long as that buffer. Null when no block is found.
BYTE* CDocEvent::LocateBlock(BYTE* devmode, DWORD size) const {
  std::span<BYTE> block = GetPrivateDevmodeBlock(std::span<BYTE>(devmode, size), CoreKindOfHost(hostKind_));
  return block.empty() ? nullptr : block.data();
}

// Replaces the copy and returns its size, or 0 when nothing was taken. With `keep` the private
// settings already held are carried over to the new public part; without it everything comes from
// the new DEVMODE. A dmSize of 220 with 1000 extra bytes makes a copy of 1220, and all of them
// must be readable at `devmode`.
DWORD CDocEvent::StoreDevmode(const DEVMODEW* devmode, bool keep) {
  // The copy's sizes are read from its public fields: a DEVMODE too short to hold them is not taken.
  if (!devmode || devmode->dmSize < qv::kDevmodeMinPublicSize) return 0;
  const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  auto copy = std::make_unique<BYTE[]>(size);
  std::memcpy(copy.get(), devmode, size);
  if (devmode_) {
    const auto* old = reinterpret_cast<const DEVMODEW*>(devmode_.get());
    // Carried over only when a block had been located and both private parts have the same length:
    // otherwise the old bytes would not fit the space behind the new public part. Clearing `keep`
    // makes the block be located again below.
    if (keep && private_ && old->dmDriverExtra == devmode->dmDriverExtra) {
      std::memcpy(copy.get() + devmode->dmSize, devmode_.get() + old->dmSize, old->dmDriverExtra);
      keep = false;
    }
  }
  // The block pointed into the copy that goes: it is located again in the new one, also when the
  // copy is kept as it came.
  const bool hadBlock = private_ != nullptr;
  private_ = nullptr;
  devmode_ = std::move(copy);
  devmodeSize_ = size;
  if (!keep || hadBlock) {
    const auto* stored = reinterpret_cast<const DEVMODEW*>(devmode_.get());
    // An offset outside the private part means there is no block to look for. With dmDriverExtra 0
    // the PostScript host gives 0, 0 < 0 is false, and private_ stays null.
    if (ExtraSettingsOffset(stored) < stored->dmDriverExtra) CheckPrivateDevmode();
  }
  BindModelToCopy();
  return size;
}

void CDocEvent::BindModelToCopy() {
  model_.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode_.get()));
  std::span<BYTE> block;
  if (private_)
    block = GetPrivateDevmodeBlock(std::span<BYTE>(devmode_.get(), devmodeSize_), CoreKindOfHost(hostKind_));
  model_.SetPrivateDevmode(block);
  // A built model holds pointers into the copy that went: they follow the new one at once, a missing
  // block as none, so that no later read finds freed bytes.
  if (model_.IsInitialized()) model_.Reinitialize(model_.GetInitMode());
}

// Asks for the size, then for the data. Any refusal or mismatch leaves the former copy in place:
// if the first answer is 1220 and the second 1200, the DEVMODE changed in between or was cut, and
// it is dropped.
void CDocEvent::FetchRendererDevmode(bool keep) {
  const Query query{DevmodeQueryItem(), 0};
  const int size = SendEscape(dc_, kEscapeQuery, &query, sizeof query, nullptr, 0);
  if (size < static_cast<int>(kBareDevmodeSize) || static_cast<DWORD>(size) > kMaxRendererBlock) return;
  std::vector<BYTE> answer(static_cast<std::size_t>(size));
  if (SendEscape(dc_, kEscapeQuery, &query, sizeof query, answer.data(), answer.size()) != size) return;
  // The answer's own sizes must lie within what it gave.
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(answer.data());
  // StoreDevmode copies dmSize + dmDriverExtra bytes. An answer of 1220 bytes that claims 220 +
  // 1100 would make it read 100 bytes past the end.
  if (devmode->dmSize < qv::kDevmodeMinPublicSize ||
      static_cast<std::size_t>(devmode->dmSize) + devmode->dmDriverExtra > answer.size())
    return;
  StoreDevmode(devmode, keep);
}

// The description and printer handle are set once per object; the helper and the DEVMODE are bound
// on each call, since both can change. The model is initialized only when a copy, a located block
// and a description are all there. A missing part is no failure: -1 comes only from an
// initialization that failed.
INT CDocEvent::SetUpModel() {
  if (!modelSetUp_) {
    try {
      // A description that cannot be read leaves the model uninitialized instead of letting an
      // exception out to the host. The lookup is not repeated for this object.
      description_ = CDXDSingleton::GetInstance()->GetDescription(printer_);
    } catch (const std::exception&) {
      description_ = nullptr;
    }
    if (description_) model_.SetDescription(description_);
    model_.SetPrinterHandle(printer_);
  }
  BindCoreHelper(model_, helper_, hostKind_);
  HRESULT rc = S_OK;
  if (devmode_) BindModelToCopy();
  if (devmode_ && private_ && description_) {
    rc = model_.Initialize(1);
    // Saved settings are loaded once, so that later calls, after a reset or with a new helper, do
    // not load them over the job's values again.
    if (!model_.IsSettingsLoaded()) {
      model_.LoadSettings(printer_, 4, true, false);
      if (CKrwInfo* marking = model_.GetKrwInfo()) marking->Load(printer_, 4);
      // On Unidrv the rendering plug-in says which saved settings the job goes without; the
      // PostScript core renders on its own, so these events are the driver's only say in its jobs.
      if (hostKind_ == kDocEventHostPScript) SayUnusedSavedSettings(model_, "qvui");
    }
  }
  modelSetUp_ = 1;
  return rc < 0 ? -1 : 1;
}

void CDocEvent::AnnounceStartDoc() {
  const Query query{1, 0};
  SendEscape(dc_, kEscapeAnnounce, &query, sizeof query, nullptr, 0);
  connection_ = kConnectionAnnounced;
}

// The answer starts as zeros, so a refused escape reads as 0 and counts as unconfirmed.
void CDocEvent::QueryConnection() {
  BYTE answer[8] = {};
  QueryEscape(dc_, 2, answer, sizeof answer);
  connection_ = qv::LoadLE<DWORD>(answer) == 2 ? kConnectionConfirmed : kConnectionUnconfirmed;
}

// A refused escape leaves 0 here too and reads as no reset.
bool CDocEvent::QueryReset() {
  BYTE answer[8] = {};
  QueryEscape(dc_, 6, answer, sizeof answer);
  return qv::LoadLE<DWORD>(answer) == 1;
}

// Applies the renderer's option block at most once per document. The flag is set only after
// success, so a failed attempt is made again on the next call; StartDocPre clears it.
void CDocEvent::ApplyRendererSettings() {
  if (!documentOpen_) {
    FetchRendererDevmode(false);
    SetUpModel();
    documentOpen_ = 1;
  }
  if (rendererSettingsApplied_) return;
  const int size = QueryEscape(dc_, 5, nullptr, 0);
  std::vector<BYTE> block;
  // The sign is checked before the cast: a negative result would become a huge size.
  if (size <= 0 || !SizeRendererBuffer(block, static_cast<std::size_t>(size))) return;
  if (QueryEscape(dc_, 5, block.data(), block.size()) <= 0) return;
  ApplyFeatureOptionBlock(&model_, static_cast<DWORD>(block.size()), block.data());
  rendererSettingsApplied_ = 1;
}

// False when the option cannot be read, with the value 0. StartDocPre and StartDocPost ignore the
// result and so treat such a job as ordinary; ResetDCPost takes it as a failure. A value other
// than 0 marks a job made by RunRelayJob, which must neither ask the user nor send a package of
// its own.
bool CDocEvent::CreateJobType(LONG& value) {
  value = 0;
  return model_.GetCurrentOptionValue("DocEventCreateJobType", &value) == S_OK;
}

bool CDocEvent::IsSplwow64() {
  // 0 is not asked yet, 1 is no and 2 is yes, so the host process is examined only once per
  // object.
  if (!hostProcess_) hostProcess_ = IsSplwow64Host() ? 2 : 1;
  return hostProcess_ == 2;
}

// The previous document's flags are cleared first; then the renderer's DEVMODE is fetched before
// the model is set up, because the model reads its options from that copy. An ordinary job then
// gets its job type, which the dialogs depend on.
INT CDocEvent::StartDocPre(ULONG, PVOID) {
  startDocDone_ = 0;
  rendererSettingsApplied_ = 0;
  documentOpen_ = 1;
  resetPending_ = 0;
  CDocPropFile(printer_).RemoveStaleFiles();
  AnnounceStartDoc();
  FetchRendererDevmode(false);
  INT result = SetUpModel();
  // A new job's record: nothing of the DC's previous document goes with it, nor its answers.
  jobInfo_.Reset();
  accountAnswer_.fill(u'\0');
  accountAnswered_ = 0;
  faxSendInfo_.reset();
  jobInfo_.Bind(&model_);
  LONG created = 0;
  CreateJobType(created);
  if (created == 0) {
    bool locked = false;
    jobInfo_.SetString(kJobInfoJobType, ResolveJobType(model_, CPreConfigInfo(printer_), locked));
    jobTypeLocked_ = locked ? 1 : 0;
    result = RunPrintTimeDialogs();
    // The settings check comes last and only when the dialogs let the job go on, so that it judges
    // what the user chose in them.
    if (result == 1) {
      CPrintTimeDataMgr step(model_, printer_, false);
      CPrintTimeMessageBoxes messages(&step.Data(), GetActiveWindow());
      result = CheckPrintSettings(model_, jobInfo_.GetStringA(kJobInfoJobType), locked, messages);
    }
  }
  return result;
}

INT CDocEvent::StartDocPost(ULONG inSize, PVOID in) {
  // Asked first, since the form check and the way the package is sent both depend on the
  // connection. Without a full DWORD from the spooler, jobId_ keeps its value.
  QueryConnection();
  if (IsBareWord(static_cast<const BYTE*>(in), inSize)) jobId_ = qv::LoadLE<DWORD>(static_cast<const BYTE*>(in));
  LONG created = 0;
  CreateJobType(created);
  if (created == 0) {
    if (!CheckFormJobOnNetwork()) return -1;
    jobInfo_.SetLong(kJobInfoJobId, jobId_);
    FillOutputDestination(jobInfo_, printer_);
    if (accountAnswered_) MarkAccountFromTool(jobInfo_);
    FillFromJob(jobInfo_, printer_, jobId_);
    if (accountAnswered_) MergeAccountToolAnswer(jobInfo_, AccountToolAnswerOf(accountAnswer_));
    // The monitor's key lands in the record before the record goes to the renderer.
    SendToJobMonitor(jobInfo_, model_);
    if (SendRenderData() == -1) return -1;
    std::string browser;
    if (model_.GetCurrentOption("LaunchWebBrowser", browser) == S_OK && browser == "On")
      OpenAccountingPage(model_, jobInfo_);
  }
  // Reached only when nothing stopped the job. ResetDCPost sends render data again only after this
  // flag is set.
  startDocDone_ = 1;
  return 1;
}

// With a document open, the new DEVMODE waits for the end of the page. Otherwise the renderer is
// asked: if it reports a reset, its DEVMODE is taken whole and the document counts as open; if
// not, only the public part is new and the private settings are kept.
INT CDocEvent::ResetDCPost(ULONG, PVOID) {
  if (documentOpen_) {
    resetPending_ = 1;
  } else {
    if (QueryReset()) {
      documentOpen_ = 1;
      connection_ = kConnectionConfirmed;
      FetchRendererDevmode(false);
    } else {
      FetchRendererDevmode(true);
    }
    SetUpModel();
  }
  if (!startDocDone_) return 1;
  // The package is sent again because the reset renderer has lost it. In splwow64 this is skipped,
  // as there the package travels by file or relay job and not through this DC.
  if (connection_ == kConnectionConfirmed && !IsSplwow64()) {
    LONG created = 0;
    if (!CreateJobType(created)) return -1;
    if (created == 0 && SendRenderData() == -1) return -1;
  }
  // A reset DC starts the renderer's state afresh: it must hear again that the job is a form for a
  // printer reached through another computer. StartDocPost refused such a job without a "PDLKind".
  if (IsFormJobOnNetworkPrinter()) {
    std::string pdl;
    if (model_.GetCurrentOption("PDLKind", pdl) != S_OK) return -1;
    if (pdl != "PCL" && !TellFormJob()) return -1;
  }
  return 1;
}

void CDocEvent::AddJobInfoBlock(CRenderSendData& package) {
  const std::vector<BYTE> record = jobInfo_.Serialise();
  package.AddBlock(kRenderBlockJobInfo, static_cast<DWORD>(record.size()), record.data());
}

bool CDocEvent::CollectOemData(std::vector<BYTE>& out) { return Qvpf::CollectOemData(&model_, out); }

void CDocEvent::AddOemDataBlock(CRenderSendData& package) {
  std::vector<BYTE> data;
  if (CollectOemData(data)) package.AddBlock(kRenderBlockOemData, static_cast<DWORD>(data.size()), data.data());
}

// True also when there is no cover sheet to add. False only when the drawing was refused; the job
// then stops with ERROR_BUSY. After another failure of the generator the block is left out and the
// job goes on.
bool CDocEvent::AddFaxCoverSheetBlock(CRenderSendData& package) {
  INT wanted = 0;
  if (!faxSendInfo_ || !faxSendInfo_->GetNumber(wanted) || wanted == 0) return true;
  CDataMgr data;
  data.SetModelMgr(&model_);
  data.SetPrinterHandle(printer_);
  CXSpooler output;
  CFaxCoverSheetJobGenerator<CDeviceModelMgr> generator;
  if (!generator.Generate(&data, printer_, *faxSendInfo_, Devmode(), output)) {
    if (!generator.DrawingRefused()) return true;
    SetLastError(ERROR_BUSY);
    return false;
  }
  const auto buffer = output.Buffer();
  package.AddBlock(kRenderBlockFaxCoverSheet, static_cast<DWORD>(buffer.size()), buffer.data());
  return true;
}

// -1 comes only from the cover sheet. How SendPackage fares does not affect the result.
INT CDocEvent::SendRenderData() {
  CRenderSendData package;
  AddJobInfoBlock(package);
  AddOemDataBlock(package);
  // A fax whose cover page could not be drawn is not sent without it.
  if (!AddFaxCoverSheetBlock(package)) return -1;
  SendPackage(package);
  return 1;
}

void CDocEvent::SendPackage(CRenderSendData& package) {
  DWORD size = 0;
  const BYTE* bytes = nullptr;
  // The bytes belong to the package, so they are used only while it lives.
  if (package.GetBuffer(&size, &bytes) == 0 || !bytes) return;
  const std::span<const BYTE> whole(bytes, size);
  if (!IsSplwow64() || connection_ != kConnectionConfirmed) {
    // A refusal is not retried: the renderer prints without the package.
    SendEscape(dc_, kEscapeRenderData, bytes, size, nullptr, 0);
    return;
  }
  // The file is tried first. If it is not allowed or not fully written, the relay job carries the
  // same bytes instead.
  if (MayUseJobInfoFile() && WriteJobInfoFile(whole)) return;
  RunRelayJob(whole);
}

// Says no only for a printer that is both shared and networked and whose "EMFDespoolingSetting" is
// a REG_DWORD other than 0. Whatever cannot be read counts as a yes: a missing value gives true, a
// DWORD of 1 gives false.
bool CDocEvent::MayUseJobInfoFile() {
  if (connection_ != kConnectionConfirmed) return true;
  const std::vector<BYTE> buffer = PrinterInfo(printer_, 5);
  if (buffer.empty()) return true;
  const DWORD attributes = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->Attributes;
  constexpr DWORD kSharedNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  if ((attributes & kSharedNetwork) != kSharedNetwork) return true;
  DWORD type = 0;
  DWORD value = 0;
  DWORD got = 0;
  const DWORD status = GetPrinterDataExW(printer_, u"PrinterDriverData", u"EMFDespoolingSetting", &type,
                                         reinterpret_cast<LPBYTE>(&value), sizeof value, &got);
  return status != ERROR_SUCCESS || type != REG_DWORD || value == 0;
}

// The file and the relay job both take their name from here, so the package goes under the same
// name whichever way it travels. Read from the spooler's entry for jobId_, so StartDocPost must
// have stored the id.
bool CDocEvent::JobInfoFileName(std::u16string& name) {
  const std::vector<BYTE> buffer = JobInfo1(printer_, jobId_);
  if (buffer.empty()) return false;
  CJobInfoFileName fileName;
  return fileName.SetFromJob(*reinterpret_cast<const JOB_INFO_1W*>(buffer.data())) == S_OK &&
         fileName.GetFileName(name) == S_OK && !name.empty();
}

bool CDocEvent::WriteJobInfoFile(std::span<const BYTE> package) {
  std::u16string name, folder;
  if (!JobInfoFileName(name) || !GetUserTempFolder(folder)) return false;
  const std::u16string path = folder + name;
  // Share mode 0 keeps others from opening the file while it is half written, and CREATE_ALWAYS
  // replaces one of the same name. A short write counts as a failure and sends the package by
  // relay job.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, package.data(), static_cast<DWORD>(package.size()), &written, nullptr) &&
                     written == package.size();
  CloseHandle(file);
  return whole;
}

// Prints a second job with one empty page on the same printer and passes the file name and the
// package through its DC by escape. True only when both escapes and every closing call succeeded.
bool CDocEvent::RunRelayJob(std::span<const BYTE> package) {
  if (!devmode_ || !description_) return false;
  std::u16string name;
  if (!JobInfoFileName(name)) return false;
  // The relay job's DEVMODE: ours, saying the job is the document events' own.
  std::vector<BYTE> relayDevmode(devmode_.get(), devmode_.get() + devmodeSize_);
  auto* relay = reinterpret_cast<DEVMODEW*>(relayDevmode.data());
  // Located in the relay's copy: private_ points into the object's own DEVMODE, and setting the
  // option there would mark the user's job as a relay job.
  BYTE* block = LocateBlock(relayDevmode.data(), devmodeSize_);
  if (!block) return false;
  {
    CDMLiteAccess access(printer_, description_, relay, block, nullptr);
    if (!access.CollectCacheFeatures() || access.SetOptionByNumber("DocEventCreateJobType", 1) != S_OK) return false;
  }
  const std::vector<BYTE> info = PrinterInfo(printer_, 4);
  if (info.empty()) return false;
  // Points into `info`, which must therefore outlive CreateDCW and StartDocW.
  const LPWSTR printerName = reinterpret_cast<const PRINTER_INFO_4W*>(info.data())->pPrinterName;
  if (!printerName) return false;
  HDC dc = CreateDCW(u"WINSPOOL", printerName, nullptr, relay);
  if (!dc) return false;
  DOCINFOW doc{static_cast<int>(sizeof(DOCINFOW)), printerName, nullptr, u"emf", 0};
  const int job = StartDocW(dc, &doc);
  // The global functions need the :: because members of this class carry the same names and would
  // be found first.
  if (job <= 0 || ::StartPage(dc) <= 0) {
    ::DeleteDC(dc);
    return false;
  }
  std::vector<BYTE> jobInfo = JobInfo1(printer_, static_cast<DWORD>(job));
  // Raising or lowering the priority is only an attempt: the relay job goes on if its entry cannot
  // be read or changed. JOB_POSITION_UNSPECIFIED leaves its place in the queue alone.
  if (!jobInfo.empty()) {
    auto* entry = reinterpret_cast<JOB_INFO_1W*>(jobInfo.data());
    entry->Priority = kRelayJobPriority;
    entry->Position = JOB_POSITION_UNSPECIFIED;
    SetJobW(printer_, static_cast<DWORD>(job), 1, jobInfo.data(), 0);
  }
  // Bytes, not characters, with the terminator: a name of 10 characters gives 22.
  const std::size_t nameBytes = 2 * name.size() + 2;
  const bool sent = SendEscape(dc, kEscapeJobFileName, name.c_str(), nameBytes, nullptr, 0) > 0 &&
                    SendEscape(dc, kEscapeRenderData, package.data(), package.size(), nullptr, 0) > 0;
  // Each closing call runs even if an earlier one failed. Joined in a single && chain, a refused
  // escape would leave the page, the document and the DC open.
  const bool pageEnded = ::EndPage(dc) > 0;
  const bool docEnded = EndDoc(dc) > 0;
  const bool deleted = ::DeleteDC(dc) != FALSE;
  return sent && pageEnded && docEnded && deleted;
}

// ---- the hosts ----

DWORD CDocEventPS::ExtraSettingsOffset(const DEVMODEW* devmode) const {
  // Reads a little-endian WORD at byte 114 of the private part, which is byte 334 of the DEVMODE
  // when dmSize is 220. A private part below 117 bytes is not read and gives 0.
  if (!devmode || devmode->dmDriverExtra < 117) return 0;
  return qv::LoadLE<WORD>(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + 114);
}

// Sets private_ to null when no block is found, so the pointer is not left on an earlier copy.
void CDocEventPS::CheckPrivateDevmode() { private_ = LocateBlock(devmode_.get(), devmodeSize_); }

}  // namespace Qvpf

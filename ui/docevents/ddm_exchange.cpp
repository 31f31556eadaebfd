/*
 * Answers an application's settings commands against a copy of the printer's DEVMODE and a device
 * model bound to that copy. Open creates the exchange; the load command then fetches the copy,
 * binds the model and fills the font, marking, watermark and margin stores. Later queries, reads
 * and writes work on this state, and the save command sends the DEVMODE first and the stores after
 * it. Auto-configuration writes to the printer at once, without a save. Handlers return an empty
 * optional for a command they do not know, and Dispatch then leaves the block as it was.
 */
#include "ui/docevents/ddm_exchange.h"

#include <algorithm>
#include <cstring>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/ddm_id_map.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/base/devmode.h"
#include "framework/settings/stores/krw_info.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/temp_files.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/printers.h"
#include "ui/controls/adc_info_control.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/font_substitute.h"
#include "ui/core/data/layout_handler.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/docevents/model_helper.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

enum : WORD { kClassControl = 0, kClassQuery = 1, kClassRead = 2, kClassWrite = 3 };
enum : WORD {
  kIdValues = 1,
  kIdDevmode = 2,
  kIdFonts = 3,
  kIdMarking = 4,
  kIdWatermarkNames = 5,
  kIdWatermark = 6,
  kIdMarginPapers = 9,
  kIdMarginEntry = 10,
  kIdMarginBlock = 11,
  kIdAutoConfigure = 12,
  kIdPufc = 13,
  kIdSupportedIds = 14,
};

// WriteValues sets this id a second time after the whole list has been applied.
constexpr WORD kPaperSizeInterfaceId = 8;
// Candidates for the answer to flag 2 of kIdSupportedIds; SupportedIds drops those the model does
// not enumerate.
constexpr WORD kFixedNine[] = {0x0129, 0x012B, 0x012C, 0x012D, 0x012E, 0x012F, 0x0130, 0x01C7, 0x01C8};
constexpr WORD kPaperInterfaceIds[] = {0x0221, 0x0222, 0x0223, 0x0224};
// On Unidrv these interface ids are written only when they change the value the copy had.
constexpr WORD kUnidrvGuardedIds[][2] = {{0x0323, 0x1103}, {0x0594, 0x2012}};
constexpr WORD kCapabilities[] = {kDcPapers, kDcBins, kDcMaxExtent, kDcCollate, kDcDuplex, kDcNup};
constexpr DWORD kMarginBlockSize = 8;
constexpr char kNotDefined[] = "NotDefined";
// Index i of either table belongs to margins_[i], so the order is the mapping: when the
// orientation is not portrait, margins_[0] stands for the "_Bottom" setting.
constexpr const char* kPortraitSides[] = {"_Left", "_Top", "_Right", "_Bottom"};
constexpr const char* kTurnedSides[] = {"_Bottom", "_Left", "_Top", "_Right"};
constexpr int kAdcLastFailure = 8;

// A failed conversion gives an empty text, the same as empty input, so callers have no separate
// error to handle.
std::string ToAnsi(const std::u16string& text) {
  return text.empty() ? std::string() : qv::WideToMultiByte(CP_ACP, text).value_or(std::string());
}
std::u16string FromAnsi(const std::string& text) {
  return text.empty() ? std::u16string() : qv::MultiByteToWide(CP_ACP, text).value_or(std::u16string());
}

// A NUL-terminated text at the start of `bytes`; nullopt when no NUL lies inside.
std::optional<std::string> TextAt(std::span<const BYTE> bytes) {
  // The NUL is not part of the result, so a caller walking a list steps on by size + 1. An empty
  // span has no NUL and gives nullopt.
  const auto end = std::find(bytes.begin(), bytes.end(), BYTE{0});
  if (end == bytes.end()) return std::nullopt;
  return std::string(bytes.begin(), end);
}

void AppendText(std::vector<BYTE>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Copies `bytes` to the start of the area; -5 when it does not fit.
INT Deliver(std::span<BYTE> area, const std::vector<BYTE>& bytes) {
  // A larger area is accepted, and its bytes past the delivered ones keep what they held.
  if (area.size() < bytes.size()) return kDdmAreaTooSmall;
  if (!bytes.empty()) std::memcpy(area.data(), bytes.data(), bytes.size());
  return kDdmOk;
}

// The printer's DEVMODE of an information level (2 the user's, 8 the global default), whole.
std::vector<BYTE> FetchDevmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  // This call has no buffer and is there only to learn the size, so its return value says nothing
  // useful.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return {};
  if (needed < (level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_8W))) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  const DEVMODEW* devmode = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode
                                       : reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  const auto* start = reinterpret_cast<const BYTE*>(devmode);
  // pDevMode must point into the same buffer. Without this test the length computed for the view
  // below could be negative or reach outside the answer.
  if (!devmode || start < info.data() || start >= info.data() + info.size()) return {};
  // The DEVMODE's own sizes must stay inside what the spooler answered.
  const qv::DevmodeView view(std::span<const BYTE>(start, info.data() + info.size() - start));
  if (!view.IsValid()) return {};
  // Returned as a copy of its own, because the buffer it lies in ends with this function.
  return {start, start + view.TotalSize()};
}

// The printer opened by its name with full access, closed with the object.
class CFullAccessPrinter {
 public:
  explicit CFullAccessPrinter(const std::u16string& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // A refused open leaves the handle null; callers test get() before using the printer.
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle_, &defaults)) handle_ = nullptr;
  }
  ~CFullAccessPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  CFullAccessPrinter(const CFullAccessPrinter&) = delete;
  CFullAccessPrinter& operator=(const CFullAccessPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Keeps the watermark settings and "wmName" aside and puts them back when it ends.
class CWatermarkSettingsKeeper {
 public:
  // LoadStores and SaveStores pass each watermark through the model's current settings, one after
  // the other. Without the keeper the last one handled would be left selected in the user's
  // settings. It must be created before the first of them is applied, and the model must outlive
  // it.
  explicit CWatermarkSettingsKeeper(CDeviceModelMgr* model) : model_(model), info_(model) {
    kept_ = info_.GetRecord(record_);
    if (model_->GetCurrentOption("wmName", name_) != S_OK) name_.clear();
  }
  ~CWatermarkSettingsKeeper() {
    if (kept_) info_.SetRecord(record_);
    model_->SetCurrentOption("wmName", name_);
  }
  CWatermarkSettingsKeeper(const CWatermarkSettingsKeeper&) = delete;
  CWatermarkSettingsKeeper& operator=(const CWatermarkSettingsKeeper&) = delete;

 private:
  CDeviceModelMgr* model_;
  CWatermarkInfo info_;
  WatermarkRecord record_{};
  std::string name_;
  bool kept_ = false;
};

}  // namespace

// Only a valid class 0 block with the open id starts an exchange; anything else returns null with
// the block unwritten. Bit 0 of the flags becomes the mode for the whole exchange: mode 0 loads
// the DEVMODE at level 2 and saves it at level 9, mode 1 loads and saves at level 8. Nothing is
// fetched from the printer here.
std::unique_ptr<CDdmExchange> CDdmExchange::Open(HANDLE printer, IUnknown* helper, DWORD hostKind, int escape,
                                                 DdmCommandBlock& block) {
  if (escape != kDdmEscape || !block.Valid() || block.Class() != kClassControl || block.Id() != kDdmOpenId)
    return nullptr;
  auto exchange = std::make_unique<CDdmExchange>(printer, helper, hostKind, block.Flags() & 1);
  block.SetResult(kDdmOk);
  return exchange;
}

CDdmExchange::CDdmExchange(HANDLE printer, IUnknown* helper, DWORD hostKind, DWORD mode)
    : printer_(printer), helper_(helper), hostKind_(hostKind), mode_(mode) {}

CDdmExchange::~CDdmExchange() {
  // The model was given addresses inside devmode_, so it goes while that buffer still exists, and
  // before the temporary file is deleted.
  model_.reset();
  if (!docPropFile_.empty()) DeleteFileW(docPropFile_.c_str());
}

bool CDdmExchange::Dispatch(IUnknown* helper, int escape, DdmCommandBlock& block) {
  if (escape != kDdmEscape || !block.Valid()) return false;
  // A different helper replaces the kept one before the command runs. A bound model is handed it
  // and initialised again, so that its calls do not go on through the previous pointer.
  if (helper != helper_) {
    helper_ = helper;
    if (model_) {
      HandHelperToModel();
      model_->Initialize(1);
    }
  }
  std::optional<INT> result;
  switch (block.Class()) {
    case kClassControl: result = Control(block.Id(), block.Flags()); break;
    case kClassQuery: {
      DWORD answer = 0;
      result = Query(block.Id(), block.Flags(), answer);
      // The answer shares offset 12 with the size field, so a query that fails leaves there what
      // the application sent.
      if (result && *result == kDdmOk) block.SetAnswer(answer);
      break;
    }
    case kClassRead: result = Read(block.Id(), block.Flags(), block.Data(), block); break;
    case kClassWrite: result = Write(block.Id(), block.Flags(), block.Data(), block); break;
    default: break;
  }
  if (!result) return false;
  block.SetResult(*result);
  return true;
}

void CDdmExchange::HandHelperToModel() { BindCoreHelper(*model_, helper_, hostKind_); }

// ---- exchange control

std::optional<INT> CDdmExchange::Control(WORD id, DWORD flags) {
  if (id == kDdmLoadId) return Load();
  if (id == kDdmSaveId) return Save(flags);
  return std::nullopt;
}

// Worked out again from the copy's current bytes on each call; the host kind decides which core's
// layout is used to find the part. The span may be empty, and it points into devmode_.
std::span<BYTE> CDdmExchange::PrivatePart() {
  return GetPrivateDevmodeBlock(std::span<BYTE>(devmode_.data(), devmode_.size()), CoreKindOfHost(hostKind_));
}

INT CDdmExchange::Load() {
  // One load per exchange: a second would replace the buffer whose addresses the model holds. The
  // copy stays even when binding fails, so a new attempt needs a new exchange.
  if (!devmode_.empty()) return kDdmFailed;
  devmode_ = FetchDevmode(printer_, mode_ == 0 ? 2 : 8);
  if (devmode_.empty()) return kDdmFailed;
  std::span<BYTE> part = PrivatePart();
  {
    // The merge comes before BindCopy, so the model is initialised from the merged settings. The
    // block ends both helper objects before the model gets the core helper.
    CDevmodeHandler merge(printer_, CDevmodeHandler::kUserInterface);
    CCoreHelperRef core(helper_, hostKind_);
    merge.MergeDevmode(CopyDevmode(), part.empty() ? nullptr : part.data(), core.get());
  }
  const INT result = BindCopy() ? kDdmOk : kDdmFailed;
  // Runs even when binding failed: the marking block needs only the printer handle, and LoadStores
  // stops by itself before the parts that need a model.
  LoadStores();
  return result;
}

bool CDdmExchange::BindCopy() {
  CDeviceDescription_PlugIn* description = nullptr;
  // An exception from the description lookup must not reach the host through the escape; it counts
  // as a missing description, which fails the binding below.
  try {
    description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  } catch (const std::exception&) {
    description = nullptr;
  }
  auto model = MakeModel();
  if (description) model->SetDescription(description);
  model_ = std::move(model);
  HandHelperToModel();
  model_->SetPublicDevmode(CopyDevmode());
  model_->SetPrivateDevmode(PrivatePart());
  model_->SetPrinterHandle(printer_);
  // The description, helper, both DEVMODE parts and the printer handle are all set before this
  // call, since initialising works from them. On failure the model is dropped, and commands that
  // need one answer kDdmFailed.
  if (!description || FAILED(model_->Initialize(1))) {
    model_.reset();
    return false;
  }
  // The medium number, 2 for mode 0 and 1 for mode 1, is the one Save uses for its last
  // SaveSettings call; the two must stay the same.
  model_->LoadSettings(printer_, mode_ == 0 ? 2 : 1, true, false);
  return true;
}

std::unique_ptr<CDeviceModelMgrDdm> CDdmExchange::MakeModel() { return std::make_unique<CDeviceModelMgrDdm>(); }

// The result refers to model_ without owning it, so it must not outlive the model. The caller
// picks the handle: the exchange's own for loading, the one opened for writing when saving.
std::unique_ptr<CDataMgr> CDdmExchange::MakeDataMgr(HANDLE printer) {
  auto data = std::make_unique<CDataMgr>();
  data->SetModelMgr(model_.get());
  data->SetPrinterHandle(printer);
  return data;
}

void CDdmExchange::LoadStores() {
  const int medium = mode_ == 0 ? kKrwMediumUser : kKrwMediumPrinterData;
  CKrwInfo marking(nullptr);
  // Without a stored block krwBlock_ stays empty, and SaveStores then writes none.
  if (marking.Load(printer_, medium)) krwBlock_ = marking.GetData();
  if (!model_) return;
  auto data = MakeDataMgr(printer_);
  if (std::unique_ptr<CFontSubstitute> fonts{CreateFontSubstitute(data.get(), printer_)}) {
    fonts->Load();
    fonts->GetTable(wideFonts_);
    // The table as loaded is kept for comparison, so that SaveStores writes fonts only when the
    // application changed them.
    storedFonts_ = wideFonts_;
    RefreshFontView();
  }
  {
    CWatermarkSettingsKeeper keep(model_.get());
    CWatermarkInfo info(model_.get());
    CWaterMarkPreDef predefined(data.get(), "WaterMarkDefaultList");
    for (const std::u16string& name : predefined.GetNames()) {
      WatermarkRecord record{};
      // Apply puts the watermark into the model's current settings and GetRecord reads it back
      // from there; one that fails either step is not offered to the application.
      if (predefined.Apply(data.get(), name) == S_OK && info.GetRecord(record)) predefined_[name] = record;
    }
    CWaterMarkUserDef stored(data.get(), u"WaterMark");
    std::vector<std::u16string> names;
    stored.Enumerate(names);
    for (const std::u16string& name : names) {
      WatermarkRecord record{};
      if (stored.Load(data.get(), name) == S_OK && info.GetRecord(record)) user_[name] = record;
    }
  }
  marginEntries_.clear();
  model_->GetOptionNames("MarginsEntryList", marginEntries_, 0);
}

// Bit 0 asks for a handle opened anew by printer name with full access. Mode 1 changes the default
// for all users and is refused without that bit, while mode 0 may go through the exchange's own
// handle. A name that cannot be found falls back to that handle, but a failed open ends the save
// before anything is written.
INT CDdmExchange::Save(DWORD flags) {
  if (!HasModel()) return kDdmFailed;
  std::unique_ptr<CFullAccessPrinter> opened;
  HANDLE printer = printer_;
  if (flags & 1) {
    const std::u16string name = GetPrinterNameLevel4(printer_);
    if (!name.empty()) {
      opened = std::make_unique<CFullAccessPrinter>(name);
      if (!opened->get()) return kDdmFailed;
      printer = opened->get();
    }
  } else if (mode_ == 1) {
    return kDdmFailed;
  }
  BOOL written = FALSE;
  if (mode_ == 0) {
    // Set in the copy before it is sent, so the stored DEVMODE carries the mark.
    model_->SetOptionInDevmode(CopyDevmode(), CopySize(), "PrinterPreference", "True");
    PRINTER_INFO_9W info{CopyDevmode()};
    written = SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0);
  } else {
    PRINTER_INFO_8W info{CopyDevmode()};
    written = SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  // The DEVMODE goes first: when the spooler refuses it, no settings or stores have been touched.
  if (!written) return kDdmFailed;
  model_->SaveSettings(printer, 0);
  model_->SaveSettings(printer, 4);
  model_->SaveSettings(printer, mode_ == 0 ? 2 : 1);
  // The stores go through the handle chosen above: the device context's own handle may only print.
  const bool stored = SaveStores(printer);
  // Refreshed even when a store failed, because the DEVMODE is already written by now. A
  // kDdmFailed from the next line therefore does not mean that nothing changed.
  RefreshCapabilities(printer, (flags & 1) ? 1 : 2);
  return stored ? kDdmOk : kDdmFailed;
}

bool CDdmExchange::SaveStores(HANDLE printer) {
  bool stored = true;
  auto data = MakeDataMgr(printer);
  std::unique_ptr<CFontSubstitute> fonts;
  if (wideFonts_ != storedFonts_) fonts.reset(CreateFontSubstitute(data.get(), printer));
  if (fonts) {
    fonts->SetTable(wideFonts_);
    // The comparison table moves on only after a successful save, so the next save command tries a
    // failed one again.
    if (fonts->Save()) storedFonts_ = wideFonts_;
    else stored = false;
  }
  {
    CWatermarkSettingsKeeper keep(model_.get());
    CWatermarkInfo info(model_.get());
    CWaterMarkUserDef stored(data.get(), u"WaterMark");
    std::vector<std::u16string> names;
    // The store is brought in line with user_: with A and B stored and B and C in user_, A is
    // deleted and B and C are written. Unlisted names are added to the enumerated ones so that
    // they are cleared too.
    stored.Enumerate(names);
    for (const std::u16string& name : stored.GetUnlisted()) names.push_back(name);
    for (const std::u16string& name : names)
      if (!user_.contains(name)) stored.Delete(name);
    for (const auto& [name, record] : user_)
      if (info.SetRecord(record)) stored.Write(data.get(), name);
  }
  if (!krwBlock_.empty()) {
    CKrwInfo marking(nullptr);
    marking.SetData(krwBlock_.data(), static_cast<DWORD>(krwBlock_.size()));
    // Save stands to the left of the && so that the marking is written even when the fonts failed;
    // an earlier failure is still reported.
    stored = marking.Save(printer, mode_ == 0 ? kKrwMediumUser : kKrwMediumPrinterData) && stored;
  }
  return stored;
}

void CDdmExchange::RefreshCapabilities(HANDLE printer, int scope) {
  // Scope 1 follows a save with bit 0 or an auto-configuration, and scope 2 a save through the
  // exchange's own handle.
  CDevCaps_Handler caps(model_.get(), hostKind_ == kDocEventHostPScript, printer, scope == 2);
  caps.Refresh(kCapabilities, static_cast<DWORD>(std::size(kCapabilities)), scope, false);
}

// ---- sizes and scalars

std::optional<INT> CDdmExchange::Query(WORD id, DWORD flags, DWORD& answer) {
  switch (id) {
    case kIdValues: {
      if (!HasModel()) return kDdmFailed;
      auto list = ValueList();
      if (!list) return kDdmFailed;
      // The whole list is built just to measure it. The read builds it again and demands exactly
      // this size, so a value whose length changes in between makes the read fail.
      answer = static_cast<DWORD>(list->size());
      return kDdmOk;
    }
    case kIdDevmode: answer = CopySize(); return kDdmOk;
    case kIdFonts: answer = static_cast<DWORD>(FontList().size()); return kDdmOk;
    case kIdMarking: answer = static_cast<DWORD>(krwBlock_.size()); return kDdmOk;
    case kIdWatermarkNames: answer = static_cast<DWORD>(WatermarkNames().size()); return kDdmOk;
    case kIdMarginPapers:
      if (!HasModel()) return kDdmFailed;
      answer = static_cast<DWORD>(MarginPapers().size());
      return kDdmOk;
    case kIdSupportedIds:
      if (!HasModel()) return kDdmFailed;
      // Two bytes for each id, so flag 4 answers 2 * 4 = 8. Other flags give kDdmFailed here but
      // kDdmBadFlags14 in the read.
      if (flags == 2) answer = static_cast<DWORD>(2 * SupportedIds().size());
      else if (flags == 4) answer = 2 * std::size(kPaperInterfaceIds);
      else return kDdmFailed;
      return kDdmOk;
    default: return std::nullopt;
  }
}

// ---- reads

std::optional<INT> CDdmExchange::Read(WORD id, DWORD flags, std::span<BYTE> area, const DdmCommandBlock& block) {
  switch (id) {
    case kIdValues: {
      if (!HasModel()) return kDdmFailed;
      auto list = ValueList();
      // Stricter than Deliver: the declared size and the bytes present must both equal the list,
      // where the other reads accept a larger area.
      if (!list || !block.DataSizeIs(list->size())) return kDdmFailed;
      return Deliver(area, *list);
    }
    case kIdDevmode: return ReadDevmode(flags, area);
    case kIdFonts: return Deliver(area, FontList());
    case kIdMarking: return Deliver(area, krwBlock_);
    case kIdWatermarkNames: return Deliver(area, WatermarkNames());
    case kIdMarginPapers:
      if (!HasModel()) return kDdmFailed;
      return Deliver(area, MarginPapers());
    case kIdMarginBlock: {
      std::vector<BYTE> bytes(kMarginBlockSize);
      // These are the values left by the last successful margin read or block write, not a fresh
      // look at the model.
      for (int i = 0; i < 4; ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, margins_[i]);
      return Deliver(area, bytes);
    }
    case kIdPufc: {
      // Only the low 16 bits of the flags are compared, so 0x00010001 passes as well.
      if ((flags & 0xFFFF) != 1) return kDdmBadFlags13;
      std::string value;
      return model_ && model_->GetCurrentOption("SWSupportInfo_PUFC", value) == S_OK && value == "True" ? kDdmOk
                                                                                                        : kDdmNoPufc;
    }
    case kIdSupportedIds: {
      if (flags != 2 && flags != 4) return kDdmBadFlags14;
      if (!HasModel()) return kDdmFailed;
      std::vector<WORD> ids = flags == 2 ? SupportedIds()
                                         : std::vector<WORD>(std::begin(kPaperInterfaceIds), std::end(kPaperInterfaceIds));
      std::vector<BYTE> bytes(2 * ids.size());
      for (std::size_t i = 0; i < ids.size(); ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, ids[i]);
      return Deliver(area, bytes);  // the area must hold them: the size query told how much
    }
    default: return std::nullopt;
  }
}

// Builds the list from the ids the model enumerates. One value of an unknown class, or larger than
// the variable it is read into, fails the whole list, so the application does not get a partial
// one.
std::optional<std::vector<BYTE>> CDdmExchange::ValueList() {
  std::vector<WORD> ids;
  model_->DdmGetIds(ids);
  DdmValueListWriter list;
  for (WORD id : ids) {
    int valueClass = 0;
    const DWORD size = model_->DdmGetValueSize(id, &valueClass);
    std::vector<BYTE> value(size, 0);
    WORD kind = 0;
    if (valueClass == kDdmClassNumber) {
      kind = kDdmValueNumber;
      LONG number = 0;
      if (size > sizeof number) return std::nullopt;
      model_->DdmGetValue(CopyDevmode(), CopySize(), id, &number);
      BYTE bytes[sizeof number];
      // The number is laid out little-endian first and then cut to the size the model gave, so a
      // shorter value keeps its low-order bytes.
      qv::StoreLE<LONG>(bytes, number);
      std::memcpy(value.data(), bytes, size);
    } else if (valueClass == kDdmClassText) {
      kind = kDdmValueBytes;
      // The length goes in as the room in the buffer. The buffer was zeroed, so bytes the call
      // does not fill are sent as zeros.
      DWORD length = size;
      if (size) model_->DdmGetStringA(CopyDevmode(), CopySize(), id, reinterpret_cast<LPSTR>(value.data()), &length);
    } else if (valueClass == kDdmClassFont) {
      kind = kDdmValueStruct;
      LOGFONTA font{};
      if (size > sizeof font) return std::nullopt;
      model_->DdmGetFontA(id, &font);
      std::memcpy(value.data(), &font, size);
    } else {
      return std::nullopt;
    }
    // The model works with adapter ids and the application with interface ids; they are translated
    // here on the way out and by MapDdmFunctionId on the way in.
    list.Add(MapDdmAdapterId(id), kind, value);
  }
  return list.Bytes();
}

std::vector<WORD> CDdmExchange::SupportedIds() {
  std::vector<WORD> enumerated;
  model_->DdmGetIds(enumerated);
  std::vector<WORD> supported;
  for (WORD id : kFixedNine) {
    const WORD adapterId = MapDdmFunctionId(id);
    // An adapter id of 0 means the interface id has no counterpart. The ids are reported in the
    // order of kFixedNine.
    if (adapterId && std::find(enumerated.begin(), enumerated.end(), adapterId) != enumerated.end())
      supported.push_back(id);
  }
  return supported;
}

// Each pair is two NUL-terminated texts, and one more NUL ends the list: "A" replaced by "Bc"
// gives 2 + 3 + 1 = 6 bytes, an empty table a single zero byte. WriteFonts reads the same form.
std::vector<BYTE> CDdmExchange::FontList() const {
  std::vector<BYTE> bytes;
  for (const auto& [name, substitute] : fonts_) {
    AppendText(bytes, name);
    AppendText(bytes, substitute);
  }
  bytes.push_back(0);
  return bytes;
}

std::vector<BYTE> CDdmExchange::WatermarkNames() const {
  std::vector<BYTE> bytes;
  for (const auto& entry : predefined_) AppendText(bytes, ToAnsi(entry.first));
  for (const auto& entry : user_) AppendText(bytes, ToAnsi(entry.first));
  bytes.push_back(0);
  return bytes;
}

// Bit 1 delivers a DEVMODE that names a temporary file holding the settings, and bit 0 alone saves
// to the file the copy already names. With neither bit the bytes go out as they are, which needs
// no model. The area is measured first, so one that is too small causes no file to be written.
INT CDdmExchange::ReadDevmode(DWORD flags, std::span<BYTE> area) {
  if (area.size() < devmode_.size()) return kDdmAreaTooSmall;
  if (devmode_.empty()) return Deliver(area, devmode_);
  if (!(flags & 3)) return Deliver(area, devmode_);
  if (!model_) return kDdmFailed;
  LPCSTR named = nullptr;
  if (model_->GetOptionFromDevmode(CopyDevmode(), CopySize(), "DocPropFileName", &named) != S_OK) return kDdmFailed;
  // Kept as a text of its own, because the pointer may lead into the DEVMODE that is changed next.
  const std::string previous = named ? named : "";
  if (flags & 2) {
    // One file serves the whole exchange: later reads use it again and the destructor deletes it.
    if (docPropFile_.empty()) {
      WCHAR folder[qv::kMaxPath] = {}, file[qv::kMaxPath] = {};
      if (!GetTempPathW(qv::kMaxPath, folder) || !GetTempFileNameW(folder, u"ddm", 0, file)) return kDdmFailed;
      docPropFile_ = file;
    }
    if (model_->SetOptionInDevmode(CopyDevmode(), CopySize(), "DocPropFileName",
                                   qv::Utf16ToUtf8(docPropFile_).c_str()) != S_OK)
      return kDdmFailed;
    // The kept copy gets its own file name back even when the file could not be written: a later
    // save must not name a temporary file that goes with the exchange.
    const INT result = SUCCEEDED(model_->SaveSettings(printer_, 6)) ? Deliver(area, devmode_) : kDdmFailed;
    // Deliver has already copied the bytes with the temporary name, so this changes only the kept
    // copy.
    if (model_->SetOptionInDevmode(CopyDevmode(), CopySize(), "DocPropFileName", previous.c_str()) != S_OK)
      return kDdmFailed;
    return result;
  }
  // Without a file name there is nowhere to save to, and the DEVMODE is delivered alone.
  if (!previous.empty()) model_->SaveSettings(printer_, 6);
  return Deliver(area, devmode_);
}

// ---- writes

std::optional<INT> CDdmExchange::Write(WORD id, DWORD flags, std::span<BYTE> area, const DdmCommandBlock& block) {
  switch (id) {
    // The list's sizes must add up to the block's own size field, not only to the buffer it got.
    case kIdValues: return HasModel() && block.DataSizeIs(area.size()) ? WriteValues(area) : kDdmFailed;
    case kIdDevmode: return WriteDevmode(flags, area);
    case kIdFonts: return WriteFonts(area);
    // Taken at any length and not checked. After an empty write SaveStores skips the marking, so
    // the stored one stays.
    case kIdMarking: krwBlock_.assign(area.begin(), area.end()); return kDdmOk;
    case kIdWatermark: return Watermark(flags, area);
    case kIdMarginEntry: return Margins(flags, area);
    case kIdMarginBlock:
      if (area.size() < kMarginBlockSize) return kDdmAreaTooSmall;
      for (int i = 0; i < 4; ++i) margins_[i] = qv::LoadLE<WORD>(area.data() + 2 * i);
      return kDdmOk;
    case kIdAutoConfigure: return HasModel() ? AutoConfigure(area) : kDdmFailed;
    default: return std::nullopt;
  }
}

INT CDdmExchange::WriteValues(std::span<const BYTE> area) {
  DdmValueList list;
  // The whole list is checked before the first value is set, so a malformed one changes nothing.
  if (!list.Parse(area)) return kDdmFailed;
  // On Unidrv two ids are written only when they change what the copy holds.
  std::optional<LONG> guarded[std::size(kUnidrvGuardedIds)];
  if (hostKind_ == kDocEventHostUnidrv) {
    for (std::size_t i = 0; i < std::size(kUnidrvGuardedIds); ++i) {
      LONG value = 0;
      // Read before any entry is applied, so the comparison is with the copy as it was. With 5
      // held, an entry of 5 is skipped and one of 6 is written. A slot left empty, on another host
      // or after a failed read, equals no number, and the value is then written.
      if (model_->DdmGetValue(CopyDevmode(), CopySize(), kUnidrvGuardedIds[i][1], &value) == S_OK) guarded[i] = value;
    }
  }
  std::optional<LONG> paper;
  for (const DdmValueEntry& entry : list.Entries()) {
    const WORD adapterId = MapDdmFunctionId(entry.interfaceId);
    const std::span<const BYTE> value = list.ValueOf(entry);
    if (entry.kind == kDdmValueNumber) {
      const LONG number = qv::LoadLE<LONG>(value.data());
      bool unchanged = false;
      for (std::size_t i = 0; i < std::size(kUnidrvGuardedIds); ++i)
        if (entry.interfaceId == kUnidrvGuardedIds[i][0] && guarded[i] == number) unchanged = true;
      if (!unchanged) model_->DdmSetValue(CopyDevmode(), CopySize(), adapterId, number);
      // When the list holds the paper size more than once, the last one counts.
      if (entry.interfaceId == kPaperSizeInterfaceId) paper = number;
    } else if (entry.kind == kDdmValueBytes) {
      model_->DdmSetStringA(CopyDevmode(), CopySize(), adapterId, reinterpret_cast<LPCSTR>(value.data()),
                            entry.size);
    } else if (entry.kind == kDdmValueStruct) {
      LOGFONTA font{};
      // Parse accepts this kind only with 60 bytes, which is sizeof(LOGFONTA): five LONGs, eight
      // single bytes and a 32-byte face name.
      std::memcpy(&font, value.data(), sizeof font);
      model_->DdmSetFontA(adapterId, font);
    }
  }
  // A later value may have moved the paper size (a paper-dependent setting): the list's own paper wins.
  if (paper) model_->DdmSetValue(CopyDevmode(), CopySize(), MapDdmFunctionId(kPaperSizeInterfaceId), *paper);
  return kDdmOk;
}

INT CDdmExchange::WriteDevmode(DWORD flags, std::span<const BYTE> area) {
  if (devmode_.empty() || area.size() != devmode_.size()) return kDdmWrongDevmodeSize;
  // The new copy must describe itself as the kept one did: its sizes decide every later bound, and a
  // split moved inside the same total would shift where the private part is looked for.
  const auto* incoming = reinterpret_cast<const DEVMODEW*>(area.data());
  const auto* kept = reinterpret_cast<const DEVMODEW*>(devmode_.data());
  // The minimum is tested first, because dmSize and dmDriverExtra may be read only once the area
  // is known to reach them.
  if (area.size() < qv::kDevmodeMinPublicSize || incoming->dmSize != kept->dmSize ||
      incoming->dmDriverExtra != kept->dmDriverExtra)
    return kDdmWrongDevmodeSize;
  // Copied into the existing buffer, not into a new one, so addresses handed out earlier stay
  // valid.
  std::memcpy(devmode_.data(), area.data(), area.size());
  if (!model_) return kDdmFailed;
  model_->SetPublicDevmode(CopyDevmode());
  model_->SetPrivateDevmode(PrivatePart());
  // The model is initialised again so that its settings follow the new bytes and not the former
  // copy.
  if (FAILED(model_->Reinitialize(1))) return kDdmFailed;
  if (flags & 1) {
    LPCSTR named = nullptr;
    if (model_->GetOptionFromDevmode(CopyDevmode(), CopySize(), "DocPropFileName", &named) != S_OK) return kDdmFailed;
    // The counterpart of a read with bit 1: the settings saved to the file come back from the name
    // inside the DEVMODE.
    if (named && *named) model_->LoadSettings(printer_, 6, true, false);
  }
  return kDdmOk;
}

// Pairs are applied as they are read, up to an empty name; bytes after that are ignored. For "A",
// "B" and the closing NUL, at goes 0, 2, 4 and the empty name at 4 ends the list. Without the
// closing NUL the command fails, but the pair read before it stays set.
INT CDdmExchange::WriteFonts(std::span<const BYTE> area) {
  std::size_t at = 0;
  while (true) {
    const auto name = TextAt(area.subspan(at));
    if (!name) return kDdmFailed;
    if (name->empty()) return kDdmOk;
    at += name->size() + 1;
    const auto substitute = TextAt(area.subspan(at));
    if (!substitute) return kDdmFailed;
    at += substitute->size() + 1;
    SetFontPair(*name, *substitute);
  }
}

// Keeps three maps in step: wideFonts_ is the table that gets saved, fonts_ is the ANSI view the
// application sees, and fontKeys_ leads from a name in that view to the stored name. Skipping an
// unchanged pair matters because a stored substitute may hold characters the ANSI text has lost,
// and writing it back would lose them in the table too.
void CDdmExchange::SetFontPair(const std::string& name, const std::string& substitute) {
  const auto shown = fonts_.find(name);
  if (shown != fonts_.end() && shown->second == substitute) return;  // a stored pair stays as stored
  // The stored name the application's text stands for keeps its own text; a name the table does not
  // hold is taken as the application wrote it. Only this one pair changes, so a long write stays linear.
  const auto key = fontKeys_.find(name);
  const std::u16string stored = key != fontKeys_.end() ? key->second : FromAnsi(name);
  wideFonts_[stored] = FromAnsi(substitute);
  fontKeys_.emplace(name, stored);
  fonts_[name] = substitute;
}

void CDdmExchange::RefreshFontView() {
  fonts_.clear();
  fontKeys_.clear();
  for (const auto& [name, substitute] : wideFonts_) {
    const std::string ansi = ToAnsi(name);
    // The name that is exactly the application's text wins over another that only reads the same.
    if (FromAnsi(ansi) == name) fontKeys_[ansi] = name;
    else fontKeys_.emplace(ansi, name);
  }
  for (const auto& [ansi, name] : fontKeys_) fonts_.emplace(ansi, ToAnsi(wideFonts_.at(name)));
}

// Tries the name converted back first, then looks for one that only reads the same in ANSI, such
// as a stored name with characters the code page lacks. The application knows just the ANSI text,
// so both must lead to the entry.
CDdmExchange::WatermarkMap::iterator CDdmExchange::FindWatermark(WatermarkMap& map, const std::string& ansi) {
  if (auto same = map.find(FromAnsi(ansi)); same != map.end()) return same;
  return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return ToAnsi(entry.first) == ansi; });
}

// The lowest set bit decides: 1 selects a watermark, 2 adds the current settings under the name, 4
// deletes it; flags of 6 add. Adding and deleting change only user_, and the store follows at the
// next save.
INT CDdmExchange::Watermark(DWORD flags, std::span<const BYTE> area) {
  if (!(flags & 7)) return kDdmFailed;
  const auto name = TextAt(area);
  if (!name) return kDdmFailed;
  if (flags & 1) {
    if (!model_) return kDdmFailed;
    // Predefined watermarks are searched first, in the same order in which WatermarkNames lists
    // them.
    auto found = FindWatermark(predefined_, *name);
    if (found == predefined_.end()) {
      found = FindWatermark(user_, *name);
      if (found == user_.end()) return kDdmNoWatermark;
    }
    CWatermarkInfo info(model_.get());
    if (!info.SetRecord(found->second)) return kDdmFailed;
    return model_->SetCurrentOption("wmName", qv::Utf16ToUtf8(found->first)) == S_OK ? kDdmOk : kDdmFailed;
  }
  if (flags & 2) {
    if (!model_ || FindWatermark(predefined_, *name) != predefined_.end()) return kDdmFailed;
    WatermarkRecord record{};
    // The record comes from the model's current settings, so the application must write the
    // watermark's values before it adds the name.
    if (!CWatermarkInfo(model_.get()).GetRecord(record)) return kDdmFailed;
    // Adding under a name the application was shown replaces that watermark.
    const auto known = FindWatermark(user_, *name);
    user_[known != user_.end() ? known->first : FromAnsi(*name)] = record;
    return kDdmOk;
  }
  // Only user_ is searched, so a predefined name is answered with kDdmNoWatermark and cannot be
  // deleted.
  const auto known = FindWatermark(user_, *name);
  if (known == user_.end()) return kDdmNoWatermark;
  user_.erase(known);
  return kDdmOk;
}

// ---- margins per paper size

bool CDdmExchange::MarginEntry(const std::string& name, std::string& prefix, std::string& paper) {
  // The other-size entry has no paper of its own and is addressed as "0". For the rest, the text
  // before "_PaperSize" is the prefix of the four side settings: "Margins3_PaperSize" would lead
  // to "Margins3_Left". The paper becomes the DEVMODE code of the chosen option, or "NotDefined"
  // for a slot nobody uses.
  if (name.find("_OtherSize") != std::string::npos) {
    prefix = "Margins";
    paper = "0";
    return true;
  }
  const std::size_t at = name.find("_PaperSize");
  if (at == std::string::npos) return false;
  prefix = name.substr(0, at);
  std::string option;
  if (model_->GetCurrentOption(name, option) != S_OK) return false;
  if (option == kNotDefined) paper = kNotDefined;
  else GetDmPaperSizeForOption(paper, model_.get(), option);
  return true;
}

// Lists the codes of the slots in use, then "0" for the other sizes, then a closing NUL: papers 9
// and 11 give 2 + 3 + 2 + 1 = 8 bytes.
std::vector<BYTE> CDdmExchange::MarginPapers() {
  std::vector<BYTE> bytes;
  for (const std::string& name : marginEntries_) {
    std::string prefix, paper;
    if (name.find("_PaperSize") == std::string::npos || !MarginEntry(name, prefix, paper) || paper == kNotDefined)
      continue;
    AppendText(bytes, paper);
  }
  AppendText(bytes, "0");
  bytes.push_back(0);
  return bytes;
}

INT CDdmExchange::Margins(DWORD flags, std::span<const BYTE> area) {
  if (!(flags & 7)) return kDdmFailed;
  const auto wanted = TextAt(area);
  if (!wanted || *wanted == kNotDefined || !HasModel()) return kDdmFailed;
  // The first set bit wins: read, write, delete.
  const bool read = flags & 1, write = !read && (flags & 2);
  const std::string* free = nullptr;
  // Looks for the entry of the wanted paper and on the way remembers the first unused slot, which
  // a write takes when the paper has no entry yet.
  for (const std::string& name : marginEntries_) {
    std::string prefix, paper;
    if (!MarginEntry(name, prefix, paper)) continue;
    const bool numbered = name.find("_PaperSize") != std::string::npos;
    if (paper == *wanted) {
      if (read) return ReadMargins(prefix);
      if (write) return WriteMargins(prefix);
      // Deleting means marking the slot as unused. The other-size entry is not a numbered slot, so
      // it is passed over here and is not removed.
      if (numbered) return model_->SetCurrentOption(name, kNotDefined) == S_OK ? kDdmOk : kDdmFailed;
    }
    if (numbered && paper == kNotDefined && !free) free = &name;
  }
  if (!write || !free) return kDdmFailed;
  std::string option;
  GetPaperSizeOptionForDmCode(option, model_.get(), *wanted);
  if (option.empty() || option == kNotDefined) return kDdmNoPaperOption;
  // The slot must name the paper before its margins are written, since later commands find the
  // margins through that paper.
  if (model_->SetCurrentOption(*free, option) != S_OK) return kDdmFailed;
  return WriteMargins(free->substr(0, free->find("_PaperSize")));
}

INT CDdmExchange::ReadMargins(const std::string& prefix) {
  LPCSTR orientation = nullptr;
  if (model_->GetOptionFromDevmode(CopyDevmode(), CopySize(), "Orientation", &orientation) != S_OK || !orientation)
    return kDdmFailed;
  const auto& sides = std::string(orientation) == "Portrait" ? kPortraitSides : kTurnedSides;
  WORD read[4] = {};
  for (int i = 0; i < 4; ++i) {
    LONG value = 0;
    if (model_->GetCurrentOptionValue(prefix + sides[i], &value) != S_OK) return kDdmFailed;
    read[i] = static_cast<WORD>(value);
  }
  // Copied over only when all four sides were read, so a failure leaves margins_ as it was. The
  // application then fetches them with the margin block read.
  std::copy(std::begin(read), std::end(read), margins_);
  return kDdmOk;
}

// Writes the four values in margins_, so the application must send the margin block before this
// command. The orientation in the copy decides which side each value goes to.
INT CDdmExchange::WriteMargins(const std::string& prefix) {
  LPCSTR orientation = nullptr;
  if (model_->GetOptionFromDevmode(CopyDevmode(), CopySize(), "Orientation", &orientation) != S_OK || !orientation)
    return kDdmFailed;
  const auto& sides = std::string(orientation) == "Portrait" ? kPortraitSides : kTurnedSides;
  for (int i = 0; i < 4; ++i)
    if (model_->SetCurrentOptionInt(prefix + sides[i], margins_[i]) != S_OK) return kDdmFailed;
  return kDdmOk;
}

// ---- device auto-configuration

INT CDdmExchange::AutoConfigure(std::span<const BYTE> area) {
  // A fixed field of kDdmAddressField bytes holds the address and the rest holds the community;
  // each needs its own NUL inside its part. An area that ends with the first field has no
  // community and is refused.
  if (area.size() <= kDdmAddressField) return kDdmFailed;
  const auto address = TextAt(area.first(kDdmAddressField));
  const auto community = TextAt(area.subspan(kDdmAddressField));
  if (!address || !community) return kDdmFailed;
  CDeviceDescription_PlugIn* description = model_->GetDescription();
  if (!description) return kDdmFailed;
  CResourceHandler resources(description->GetFolder());
  CLayoutHandler layout;
  layout.Initialize(description, model_.get());
  std::unique_ptr<CCstHandler> constraints(CreateCstHandler(description, model_.get()));
  // Holds plain pointers to the resources, layout and constraints above. Being declared after
  // them, it is destroyed before them.
  auto data = MakeDataMgr(printer_);
  data->SetResourceHandler(&resources);
  data->SetLayoutHandler(&layout);
  data->SetCstHandler(constraints.get());
  CADCInfomationControl request(nullptr, data.get());
  const INT run = request.RunForAddress(*address, *community);
  // The control's failures 1 to 8 become separate codes: 1 gives -27 and 8 gives -27 - 7 = -34.
  // Any other nonzero result is a plain kDdmFailed.
  if (run >= 1 && run <= kAdcLastFailure) return kDdmAdcFirstFailure - (run - 1);
  if (run != 0) return kDdmFailed;
  const std::u16string name = GetPrinterNameLevel4(printer_);
  if (name.empty()) return kDdmFailed;
  // The result is saved to the printer right away, which needs more access than the exchange's own
  // handle may have. The printer is opened only after the device has answered.
  CFullAccessPrinter printer(name);
  if (!printer.get()) return kDdmPrinterNotOpened;
  data->SaveSettings(printer.get(), 10);
  RefreshCapabilities(printer.get(), 1);
  return kDdmOk;
}

}  // namespace Qvpf

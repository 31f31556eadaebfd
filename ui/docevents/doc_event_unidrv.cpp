// The document events on the Unidrv host: the renderer is qvrender, reached by private escapes on
// the application's DC.
#include <algorithm>
#include <cstring>
#include <string>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/printer_dc.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/gdi_stamp_drawer.h"
#include "ui/docevents/gdi_watermark_stamp.h"
#include "ui/docevents/header_footer_stamp.h"
#include "ui/docevents/jobdata/krw_handler.h"
#include "ui/docevents/render_send_data.h"

namespace Qvpf {
namespace {

// The longest document name the stamp keeps, in UTF-16 units.
constexpr std::size_t kDocumentNameUnits = 260;

// Sends one little-endian DWORD and hands back the result of SendEscape; callers in this namespace
// take zero or less as failure.
int SendWord(HDC dc, int code, DWORD value, void* out = nullptr, std::size_t outSize = 0) {
  BYTE in[4];
  qv::StoreLE<DWORD>(in, value);
  return SendEscape(dc, code, in, sizeof in, out, outSize);
}

// The document name of STARTDOCPRE's input (a pointer to the DOCINFOW), read no further than the
// stamp keeps: the application's text need not end where the stamp's does.
std::u16string DocumentNameOf(ULONG inSize, PVOID in) {
  // The input holds a pointer to the structure, not the structure itself, so the size to check is
  // that of a pointer.
  if (!in || inSize < sizeof(const DOCINFOW*)) return {};
  const DOCINFOW* info = *static_cast<const DOCINFOW* const*>(in);
  constexpr std::size_t kNameEnd = offsetof(DOCINFOW, lpszDocName) + sizeof(LPCWSTR);
  // cbSize must reach past the name field before that field is read: with 8-byte pointers the
  // field starts at 8, so kNameEnd is 16.
  if (!info || info->cbSize < static_cast<int>(kNameEnd) || !info->lpszDocName) return {};
  std::u16string name;
  // The count is tested before the character, so no unit past the limit is read even when the text
  // has no terminator there.
  for (std::size_t i = 0; i < kDocumentNameUnits && info->lpszDocName[i]; ++i) name.push_back(info->lpszDocName[i]);
  return name;
}

}  // namespace

// Asks twice with the same escape: a first byte of 0 gets the block's size, a first byte of 1 gets
// its bytes. A failure in either round, or a size that SizeRendererBuffer turns down, gives an
// empty block, which callers treat as no data.
std::vector<BYTE> FetchRendererBlock(HDC dc, int code) {
  const BYTE askSize[2] = {0, 0};
  BYTE sizeBytes[4] = {};
  if (SendEscape(dc, code, askSize, sizeof askSize, sizeBytes, sizeof sizeBytes) <= 0) return {};
  std::vector<BYTE> block;
  if (!SizeRendererBuffer(block, qv::LoadLE<DWORD>(sizeBytes))) return {};
  const BYTE askData[2] = {1, 0};
  if (SendEscape(dc, code, askData, sizeof askData, block.data(), block.size()) <= 0) return {};
  return block;
}

CDocEventPCLQNT::CDocEventPCLQNT(HANDLE printer) : CDocEvent(printer, kDocEventHostUnidrv) {}

CDocEventPCLQNT::~CDocEventPCLQNT() = default;

DWORD CDocEventPCLQNT::ExtraSettingsOffset(const DEVMODEW* devmode) const {
  // The WORD read below takes bytes 8 and 9 of the private part that follows dmSize, so a shorter
  // private part, or no DEVMODE, gives offset 0.
  if (!devmode || devmode->dmDriverExtra < 11) return 0;
  return qv::LoadLE<WORD>(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + 8);
}

void CDocEventPCLQNT::CheckPrivateDevmode() { private_ = LocateBlock(devmode_.get(), devmodeSize_); }

// The stamp is made on first use and then kept, so the document name set in StartDocPre and the
// record sent in ResetDCPost belong to the same object.
CHeaderFooterStamp& CDocEventPCLQNT::StampFor() {
  if (!stamp_) stamp_ = std::make_unique<CHeaderFooterStamp>(&model_, Devmode(), printer_);
  // The copy of the DEVMODE changes with the renderer's: the stamp always draws with the current one.
  stamp_->SetJob(&model_, Devmode(), printer_);
  return *stamp_;
}

INT CDocEventPCLQNT::StartDocPre(ULONG inSize, PVOID in) {
  const INT result = CDocEvent::StartDocPre(inSize, in);
  StampFor().SetDocumentName(DocumentNameOf(inSize, in));
  // The state the renderer restores from block 0x2008; zero when it gives none.
  rendererState_.fill(0);
  // The answer goes to a local buffer first, so a failed escape cannot leave part of a state in
  // rendererState_, which stays all zero.
  BYTE state[kRendererStateSize] = {};
  if (SendEscape(dc_, kEscapeRendererState, nullptr, 0, state, sizeof state) > 0)
    std::copy(std::begin(state), std::end(state), rendererState_.begin());
  return result;
}

INT CDocEventPCLQNT::StartDocPost(ULONG inSize, PVOID in) {
  // Both blocks are fetched before the base class runs, so they are in place for SendRenderData,
  // which packs them.
  markingData_ = FetchRendererBlock(dc_, kEscapeMarkingData);
  extraData_ = FetchRendererBlock(dc_, kEscapeExtraRendererData);
  const INT result = CDocEvent::StartDocPost(inSize, in);
  // The refusal is considered only when the base class succeeded; its own -1 is passed on without
  // a message.
  if (result != -1 && MustRefuseInSplwow64()) {
    ShowRefusal();
    return -1;
  }
  return result;
}

void CDocEventPCLQNT::ShowRefusal() {
  // The message's texts come from the printer's string library: no layout is loaded at print time.
  CDeviceDescription_PlugIn* description = model_.GetDescription();
  // Without a description there is no message, but StartDocPost still refuses the job.
  if (!description) return;
  CResourceHandler resources(description->GetFolder());
  std::u16string library;
  GetDefaultResourceDll(description, u"String", library);
  CDataMgr data;
  data.SetModelMgr(&model_);
  data.SetPrinterHandle(printer_);
  data.SetResourceHandler(&resources);
  CCstMessage_111 message(&data, library, GetActiveWindow());
  message.Show();
}

// Outside splwow64, or with a confirmed connection, nothing is refused. Otherwise a header and
// footer, a watermark or enabled marking refuses the job. The call is not a pure query: it can
// change "Sigmark" in the model, so it matters when it is made.
bool CDocEventPCLQNT::MustRefuseInSplwow64() {
  if (!IsSplwow64() || connection_ == kConnectionConfirmed) return false;
  if (IsHeaderFooterOn(&model_) || HasWatermarkName(&model_)) return true;
  std::string pdl, marking;
  if (model_.GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "QNT" &&
      model_.GetCurrentOption("Sigmark", marking) == S_OK && marking == "On") {
    CKrwHandler handler(printer_, &model_);
    if (handler.IsEnabled()) return true;
    // Marking that cannot work here is switched off rather than refusing the job.
    model_.SetCurrentOption("Sigmark", "Off");
  }
  return false;
}

INT CDocEventPCLQNT::ResetDCPost(ULONG inSize, PVOID in) {
  const INT result = CDocEvent::ResetDCPost(inSize, in);
  // Once the document has started, the renderer is given the stamp's record again after the reset.
  // If it does not take the record, the result is -1 whatever the base class returned.
  if (startDocDone_ && stamp_) {
    const auto record = stamp_->Record().ToBytes();
    if (SendEscape(dc_, kEscapeSetHeaderFooter, record.data(), record.size(), nullptr, 0) <= 0) return -1;
  }
  return result;
}

// The base class does its part and the renderer settings are applied before the stamp is drawn,
// and the result is that of the stamp.
INT CDocEventPCLQNT::EndPage() {
  // The page StampPage adds at end of document is stamped there, and is no page of the document.
  if (addingPage_) return 1;
  CDocEvent::EndPage();
  ApplyRendererSettings();
  return StampPage(0);
}

// With no document open there is nothing to stamp, and 1 lets the end of document go on.
INT CDocEventPCLQNT::EndDocPre() { return documentOpen_ ? StampPage(1) : 1; }

// The flag goes up before ::StartPage so that the page events of this page can be told from the
// document's own. On false no added page is left open, so the caller must not call EndAddedPage.
bool CDocEventPCLQNT::BeginAddedPage() {
  addingPage_ = true;
  if (::StartPage(dc_) <= 0) {
    addingPage_ = false;
    return false;
  }
  if (SendWord(dc_, kEscapeAddedPage, 1) > 0) return true;
  EndAddedPage();
  return false;
}

void CDocEventPCLQNT::EndAddedPage() {
  ::EndPage(dc_);
  SendWord(dc_, kEscapeAddedPage, 0);
  // Cleared last, because EndPage tests this flag to leave the added page alone while it is being
  // closed.
  addingPage_ = false;
}

// The renderer decides what is due: its answer says whether the page, the sheet or the header and
// footer is to be drawn. No answer means nothing to stamp and counts as success. At the end of the
// document, sheet and header drawing first need a page of their own.
INT CDocEventPCLQNT::StampPage(DWORD endOfDocument) {
  if (!dc_) return -1;
  BYTE answer[PageStampInfo::kSize] = {};
  if (SendWord(dc_, kEscapePageStampInfo, endOfDocument, answer, sizeof answer) <= 0) return 1;
  const PageStampInfo page = PageStampInfo::FromBytes(std::span<const BYTE, PageStampInfo::kSize>(answer));
  INT result = 1;
  bool added = false;
  if (HasWatermarkName(&model_)) {
    if (page.page) result = DrawSheetWatermark(page);
    if (page.sheet) {
      if (endOfDocument) {
        // When no page can be added, the result so far is returned rather than an error.
        if (!BeginAddedPage()) return result;
        added = true;
      }
      result = DrawSheetWatermark(page);
    }
  }
  if (page.headerFooter) {
    CHeaderFooterStamp& stamp = StampFor();
    // Watermark and header share one added page: if the watermark already opened it, a second one
    // would put them on different sheets.
    if (endOfDocument && !added) {
      if (!BeginAddedPage()) return result;
      added = true;
    }
    result = stamp.DrawHeaderFooter(dc_, page, endOfDocument);
  }
  // Reached after a failed drawing as well, so a page that was opened is closed again.
  if (added) EndAddedPage();
  return result;
}

// The drawing is bracketed by two escapes, 1 to open and 0 to close. The closing one is sent even
// when opening failed, and 1 is returned only when both the drawing and the closing succeeded.
INT CDocEventPCLQNT::DrawSheetWatermark(const PageStampInfo& page) {
  BYTE state[4] = {};
  if (SendWord(dc_, kEscapeSheetDraw, 1, state, sizeof state) <= 0) {
    SendWord(dc_, kEscapeSheetDraw, 0, state, sizeof state);
    return -1;
  }
  // The stamp is a temporary, destroyed at the end of this statement and therefore before the
  // closing escape goes out.
  const bool drawn = CGdiWatermarkStamp(&model_, Devmode(), dc_).DrawOnPage(page);
  const bool closed = SendWord(dc_, kEscapeSheetDraw, 0, state, sizeof state) > 0;
  return drawn && closed ? 1 : -1;
}

bool CDocEventPCLQNT::AddSecurityMarkingBlocks(CRenderSendData& package) {
  std::string marking;
  model_.GetCurrentOption("Sigmark", marking);
  std::vector<BYTE> ids;
  if (!markingData_.empty() || marking == "On")
    if (CKrwInfo* info = model_.GetKrwInfo()) ids = info->GetData();
  // The model's ids come first; the renderer's own marking data stands in when the model gives
  // none.
  if (ids.empty()) ids = markingData_;
  CKrwHandler handler(printer_, &model_);
  const bool enabled = handler.IsEnabled();
  INT outputs = 0;
  // Settings that cannot be applied cancel the job through the last error and the false return,
  // which SendRenderData turns into -1.
  if (enabled && !handler.ApplySettings(ids, markingData_, &outputs)) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }
  // Without ids, or with the handler disabled, the job goes on and the package simply carries no
  // marking blocks.
  if (ids.empty() || !enabled) return true;
  package.AddBlock(kRenderBlockMarkingIds, static_cast<DWORD>(ids.size()), ids.data());
  if (!markingData_.empty())
    package.AddBlock(kRenderBlockMarkingData, static_cast<DWORD>(markingData_.size()), markingData_.data());
  BYTE pair[8];
  // The block is a fixed 1 followed by the outputs that ApplySettings reported: for 2 outputs the
  // bytes are 01 00 00 00 02 00 00 00.
  qv::StoreLE<DWORD>(pair, 1);
  qv::StoreLE<DWORD>(pair + 4, static_cast<DWORD>(outputs));
  package.AddBlock(kRenderBlockMarkingOutputs, sizeof pair, pair);
  return true;
}

INT CDocEventPCLQNT::SendRenderData() {
  CRenderSendData package;
  AddJobInfoBlock(package);
  AddOemDataBlock(package);
  if (!AddFaxCoverSheetBlock(package)) return -1;
  // The record the renderer starts the job's header and footer from; made even when the start
  // record is incomplete (the renderer fills the positions).
  CHeaderFooterStamp& stamp = StampFor();
  // Has to come before Record is read below, or the block would carry the stamp's earlier record.
  stamp.MakeStartRecord();
  const auto record = stamp.Record().ToBytes();
  package.AddBlock(kRenderBlockHeaderFooter, static_cast<DWORD>(record.size()), record.data());
  const bool marked = AddSecurityMarkingBlocks(package);
  package.AddBlock(kRenderBlockRendererState, static_cast<DWORD>(rendererState_.size()), rendererState_.data());
  if (!extraData_.empty())
    package.AddBlock(kRenderBlockExtraRendererData, static_cast<DWORD>(extraData_.size()), extraData_.data());
  // A failed marking leaves the whole package unsent, just as a failed cover sheet does above.
  if (!marked) return -1;
  SendPackage(package);
  return 1;
}

}  // namespace Qvpf

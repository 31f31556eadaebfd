// The document events of the settings plug-in: the answer to IOemUI::DocumentEvent.
//
// HandleDocumentEvent:
// - QUERYFILTER fills the DOCEVENT_FILTER of the output with CREATEDCPRE, DELETEDC and the events
//   the host wants (IsEventWanted), ascending, at most cElementsAllocated of them; cElementsNeeded
//   says how many there were. 1.
// - CREATEDCPRE of an information context answers 1 and makes nothing; else a new event object for
//   the printer handle (a second one replaces the first), 0 when none can be made.
// - Any other event goes to the handle's object (0 without one); DELETEDC then removes the object
//   and answers 1 when the object answered 0.
// An object keeps the plug-in's module loaded once more while it lives.
//
// CDocEvent keeps a private model of the job over the DEVMODE it last saw and talks to the renderer
// through private escapes on the application's DC (connection state 0 none, 1 announced, 2 the
// renderer did not confirm, 3 it did). At start of document it sends the render data package:
// by 'jKRS' on the DC, or, inside "splwow64" with a confirmed renderer, through the job's job-info
// file, written directly or by a relay job of priority 99 whose DEVMODE says
// "DocEventCreateJobType" 1 (such a job sends nothing of its own).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/jobheader/job_info.h"
#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/com/unknown.h"
#include "platform/kernel/sync.h"
#include "ui/docevents/ddm_exchange.h"
#include "ui/docevents/model_helper.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

class CRenderSendData;
class CHeaderFooterStamp;
class CFaxSendInfo;
struct PageStampInfo;


// Private escapes of the document events, as the little-endian words of their four bytes.
inline constexpr int kEscapeAnnounce = 0x53524B6C;    // 'lKRS'
inline constexpr int kEscapeQuery = 0x53524B6D;       // 'mKRS'
inline constexpr int kEscapeRenderData = 0x53524B6A;  // 'jKRS'
inline constexpr int kEscapeJobFileName = 0x53524B6E; // 'nKRS'
inline constexpr int kEscapeFormJob = 0x502B;
inline constexpr int kEscapeWatermarkPacket = 0x53524B6F;  // 'oKRS'

// The watermark packet of the PScript5 host: u32 continued, u32 0x00010000, u16 kind, u16 page
// index, the text bytes (the rest zero), a NUL.
inline constexpr std::size_t kWatermarkPacketSize = 65548;
inline constexpr std::size_t kWatermarkPacketText = 65535;
inline constexpr std::size_t kWatermarkPacketHeader = 12;
inline constexpr DWORD kWatermarkPacketVersion = 0x00010000;
inline constexpr WORD kWatermarkPieceBackground = 102;
inline constexpr WORD kWatermarkPieceProcedure = 17;
inline constexpr WORD kWatermarkPieceForeground = 105;
static_assert(kWatermarkPacketHeader + kWatermarkPacketText + 1 == kWatermarkPacketSize);

// The page index of a job's page `counter` (0 the first) as the packet and the watermark pieces
// carry it: it stops at 65535, as the renderer's page count does, so that no later page is taken
// for the first one again (no second procedure, no first-page-only watermark on page 65537).
inline WORD WatermarkPageIndex(DWORD counter) { return static_cast<WORD>(counter < 0xFFFF ? counter : 0xFFFF); }

inline constexpr DWORD kRenderBlockHeaderFooter = 0x2004;
// The smallest answer that can be a DEVMODE: a bare public part.
inline constexpr DWORD kBareDevmodeSize = 220;
inline constexpr DWORD kRelayJobPriority = 99;

// Connection states.
inline constexpr BYTE kConnectionNone = 0;
inline constexpr BYTE kConnectionAnnounced = 1;
inline constexpr BYTE kConnectionUnconfirmed = 2;
inline constexpr BYTE kConnectionConfirmed = 3;

// The whole answer of IOemUI::DocumentEvent (host kind 1 PScript5, 3 Unidrv): 1 success, 0 not
// handled, -1 failure.
INT HandleDocumentEvent(HANDLE printer, HDC dc, INT code, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        IUnknown* helper, DWORD hostKind);

// Whether the host (1 PScript5, 3 Unidrv) wants the event; ESCAPE only while the host's settings
// exchange mutex exists.
bool IsEventWanted(DWORD hostKind, INT code);

// Renderer data fetched with the two-call escapes.
inline constexpr int kEscapeMarkingData = 0x502E;
inline constexpr int kEscapeExtraRendererData = 0x5034;
inline constexpr int kEscapeRendererState = 0x5028;
inline constexpr int kEscapeSetHeaderFooter = 0x5007;
inline constexpr int kEscapeAddedPage = 0x5044;
inline constexpr std::size_t kRendererStateSize = 12;
// No renderer block is that large: a bigger size is a fault of the answer, not a block to allocate.
inline constexpr DWORD kMaxRendererBlock = 16u << 20;

// ExtEscape with sizes as the escapes' tables give them.
int SendEscape(HDC dc, int code, const void* in, std::size_t inSize, void* out, std::size_t outSize);

// A zeroed buffer for `size` bytes a renderer named; false (and no buffer) for a size of 0 or above
// kMaxRendererBlock, or memory that cannot be had.
bool SizeRendererBuffer(std::vector<BYTE>& buffer, std::size_t size);

// The renderer's block of a two-call escape (input u16 0: the u32 size; input u16 1: the data);
// empty when the renderer has none or gave it wrongly.
std::vector<BYTE> FetchRendererBlock(HDC dc, int code);

class CDocEvent {
 public:
  CDocEvent(HANDLE printer, DWORD hostKind);
  CDocEvent(const CDocEvent&) = delete;
  CDocEvent& operator=(const CDocEvent&) = delete;
  virtual ~CDocEvent();

  virtual INT Dispatch(INT code, HDC dc, ULONG inSize, PVOID in, ULONG outSize, PVOID out, IUnknown* helper);
  virtual INT CreateDCPre(ULONG inSize, PVOID in);
  virtual INT CreateDCPost(ULONG inSize, PVOID in);
  virtual INT ResetDCPre(ULONG inSize, PVOID in);
  virtual INT ResetDCPost(ULONG inSize, PVOID in);
  virtual INT StartDocPre(ULONG inSize, PVOID in);
  virtual INT StartDocPost(ULONG inSize, PVOID in);
  virtual INT StartPage();
  virtual INT EndPage();
  virtual INT Escape(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual INT AbortDoc();
  virtual INT EndDocPre();
  virtual INT EndDocPost();
  virtual INT DeleteDC();
  // Locates the plug-in block in the DEVMODE copy and keeps it (null when there is none).
  virtual void CheckPrivateDevmode() = 0;
  // Offset of the plug-in block inside the driver-extra part of `devmode` (0 when too short).
  virtual DWORD ExtraSettingsOffset(const DEVMODEW* devmode) const = 0;
  virtual INT SendRenderData();
  // The 'mKRS' selector that answers the renderer's DEVMODE.
  virtual DWORD DevmodeQueryItem() const = 0;
  virtual void AddOemDataBlock(CRenderSendData& package);
  virtual void AddJobInfoBlock(CRenderSendData& package);
  virtual bool CollectOemData(std::vector<BYTE>& out);
  // False (last error ERROR_BUSY) when the cover page could not be drawn because another drawing
  // kept the graphics.
  virtual bool AddFaxCoverSheetBlock(CRenderSendData& package);
  virtual void SendPackage(CRenderSendData& package);
  // The fax dialog, the secure-print checks and the account questions of a new job: 1, or -1 with
  // ERROR_PRINT_CANCELLED as last error where the user cancelled.
  virtual INT RunPrintTimeDialogs();
  // A form job on a shared network printer asks before going out (escape 0x502B); false refuses.
  bool CheckFormJobOnNetwork();
  bool IsFormJobOnNetworkPrinter();
  // Escape 0x502B {1}: the renderer treats the job as a form job; false when it did not take it.
  bool TellFormJob();

  // Copies `devmode` (dmSize + dmDriverExtra bytes); see the keep rule in the source.
  DWORD StoreDevmode(const DEVMODEW* devmode, bool keep);
  void FetchRendererDevmode(bool keep);
  INT SetUpModel();
  // Points the model at the current copy and its block (none when the copy has no block).
  void BindModelToCopy();

  void AnnounceStartDoc();
  void QueryConnection();
  bool QueryReset();
  void ApplyRendererSettings();

  HANDLE Printer() const { return printer_; }
  HDC Dc() const { return dc_; }
  BYTE ConnectionState() const { return connection_; }
  DWORD JobId() const { return jobId_; }
  CDeviceModelMgr& Model() { return model_; }
  CJobInfo& JobInfo() { return jobInfo_; }
  const DEVMODEW* Devmode() const { return reinterpret_cast<const DEVMODEW*>(devmode_.get()); }
  DWORD DevmodeSize() const { return devmodeSize_; }
  const BYTE* PrivateBlock() const { return private_; }
  bool ResetPending() const { return resetPending_ != 0; }
  bool DocumentOpen() const { return documentOpen_ != 0; }
  // The fax dialog's send information (null: no fax data).
  void SetFaxSendInfo(std::shared_ptr<CFaxSendInfo> info) { faxSendInfo_ = std::move(info); }
  const CFaxSendInfo* FaxSendInfo() const { return faxSendInfo_.get(); }

 protected:
  // The accounting tool's questions: 1, or -1 when it gave no answer.
  INT AskAccountTool(bool& cancelled);
  // The current option of "DocEventCreateJobType" as a number; false when it cannot be read.
  bool CreateJobType(LONG& value);
  bool IsSplwow64();
  // Hand-over roads of the package.
  bool MayUseJobInfoFile();
  bool WriteJobInfoFile(std::span<const BYTE> package);
  bool RunRelayJob(std::span<const BYTE> package);
  bool JobInfoFileName(std::u16string& name);
  // The plug-in block of a DEVMODE copy of `size` bytes by this host's rule; null when none.
  BYTE* LocateBlock(BYTE* devmode, DWORD size) const;

  BYTE* private_ = nullptr;
  std::unique_ptr<BYTE[]> devmode_;
  DWORD devmodeSize_ = 0;
  HANDLE printer_;
  HDC dc_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
  CDeviceModelMgr model_;
  IUnknown* helper_ = nullptr;
  BYTE startDocDone_ = 0;
  BYTE documentOpen_ = 0;
  BYTE resetPending_ = 0;
  BYTE jobTypeLocked_ = 0;
  BYTE connection_ = kConnectionNone;
  BYTE hostProcess_ = 0;
  DWORD hostKind_;
  CJobInfo jobInfo_;
  std::array<char16_t, 83> accountAnswer_{};
  BYTE accountAnswered_ = 0;
  // The fax library's send information, filled by the fax dialog; read for the cover sheet.
  std::shared_ptr<CFaxSendInfo> faxSendInfo_;
  DWORD jobId_ = 0;
  BYTE modelSetUp_ = 0;
  BYTE rendererSettingsApplied_ = 0;
  // The settings exchange of escape 0x1200, made by its open command.
  std::unique_ptr<CDdmExchange> settingsExchange_;
};

// Unidrv (doc_event_unidrv.cpp): the block's offset is the WORD at driver-extra + 8. Besides the
// common sequence it keeps the job's header/footer stamp, the renderer's state (0x5028) and the
// marking and extra data the renderer holds (0x502E, 0x5034), sends them back in the package, and
// stamps each page between the renderer's sheet escapes.
// - The two-call escapes ask the size, then the data; a failed answer, a size of 0 or above
//   kMaxRendererBlock, memory that cannot be had or a failed second call leave the data empty, and
//   the job goes on.
// - Inside "splwow64" without a confirmed renderer the stamps cannot reach the renderer: a job that
//   needs them (or enabled security marking) is refused with message 111 at StartDocPost.
// - At end of document a stamp still due goes on a page added for it, between 0x5044 {1} and {0};
//   that page's own ENDPAGE event does not stamp it again.
class CDocEventPCLQNT : public CDocEvent {
 public:
  explicit CDocEventPCLQNT(HANDLE printer);
  ~CDocEventPCLQNT() override;
  void CheckPrivateDevmode() override;
  DWORD ExtraSettingsOffset(const DEVMODEW* devmode) const override;
  DWORD DevmodeQueryItem() const override { return 3; }
  INT ResetDCPost(ULONG inSize, PVOID in) override;
  INT StartDocPre(ULONG inSize, PVOID in) override;
  INT StartDocPost(ULONG inSize, PVOID in) override;
  INT EndPage() override;
  INT EndDocPre() override;
  INT SendRenderData() override;

  // The watermark and header/footer stamps the renderer says are due (flag 1 at end of document):
  // 1, or -1 without a DC or when a stamp failed.
  INT StampPage(DWORD endOfDocument);
  // The watermark between 0x5003 {1} and {0}: 1 when drawn and closed, else -1.
  INT DrawSheetWatermark(const PageStampInfo& page);
  bool MustRefuseInSplwow64();

  const std::array<BYTE, kRendererStateSize>& RendererState() const { return rendererState_; }
  const std::vector<BYTE>& MarkingData() const { return markingData_; }
  const std::vector<BYTE>& ExtraRendererData() const { return extraData_; }
  // Null until the start of document or the package made it.
  const CHeaderFooterStamp* Stamp() const { return stamp_.get(); }

 protected:
  // The security-marking blocks 0x2005-0x2007; false when the marking library refused the job.
  bool AddSecurityMarkingBlocks(CRenderSendData& package);

 private:
  CHeaderFooterStamp& StampFor();
  // StartPage and 0x5044 {1} of a page added at end of document; false (the page closed again)
  // when the renderer refuses it.
  bool BeginAddedPage();
  void EndAddedPage();
  void ShowRefusal();

  std::unique_ptr<CHeaderFooterStamp> stamp_;
  std::array<BYTE, kRendererStateSize> rendererState_{};
  std::vector<BYTE> markingData_;
  std::vector<BYTE> extraData_;
  // Set while a page added at end of document is open: its ENDPAGE event is not a page of the job.
  bool addingPage_ = false;
};

// PScript5: the block's offset is the WORD at driver-extra + 114. At every page the watermark goes
// into the job as PostScript pieces in 'oKRS' packets (doc_event_ps.cpp).
class CDocEventPS : public CDocEvent {
 public:
  explicit CDocEventPS(HANDLE printer) : CDocEvent(printer, kDocEventHostPScript) {}
  ~CDocEventPS() override;
  void CheckPrivateDevmode() override;
  DWORD ExtraSettingsOffset(const DEVMODEW* devmode) const override;
  DWORD DevmodeQueryItem() const override { return 4; }
  INT StartPage() override;

  // The three pieces of the current page (102, 17 on page 0 only, 105), each sent even when empty;
  // nothing without a watermark name or the paper's imageable area. False, sending nothing, when
  // the watermark could not be drawn because another drawing kept the graphics.
  bool SendWatermarkPages();
  // The imageable area of the copy's "PaperSize" option (micrometres); false when unreadable.
  bool ReadPaperImageableArea(LONG& left, LONG& top, LONG& right, LONG& bottom);
  // `text` in packets of at most kWatermarkPacketText bytes; an empty text is one packet.
  void SendWatermarkPacket(WORD kind, std::string_view text, WORD pageIndex);
  DWORD PageCounter() const { return pageCounter_; }

 private:
  // The copy's "PaperSize" option; false when it cannot be read.
  bool CopyPaper(std::string& paper);
  DWORD pageCounter_ = 0;
  // Page 0's procedure piece held the definition: later pieces may call it by name.
  bool procedureSent_ = false;
  std::unique_ptr<BYTE[]> packet_;
};

// The process-wide objects by printer handle.
class CDocEventMap {
 public:
  static CDocEventMap& Instance();
  // Deletes an object already there for the handle, with the module reference it held (false
  // then), and keeps `object` and `held` (a module reference to free with it, or null).
  bool Register(HANDLE printer, std::unique_ptr<CDocEvent> object, HMODULE held = nullptr);
  CDocEvent* Find(HANDLE printer);
  // Removes and deletes the handle's object, releasing the module reference it held.
  bool Delete(HANDLE printer);
  std::size_t Size();

 private:
  CDocEventMap();
  ~CDocEventMap();
  CRITICAL_SECTION lock_;
  std::map<HANDLE, std::unique_ptr<CDocEvent>> objects_;
};

// A new object of the host's class (null for another kind), registered, with the plug-in's
// module loaded once more.
CDocEvent* CreateDocEvent(HANDLE printer, DWORD hostKind);

// The process-wide map's operations, as the entry uses them: registering deletes an object already
// there for the handle (false then); deleting frees the module reference the object held (false
// when the handle had none).
bool RegisterDocEvent(HANDLE printer, std::unique_ptr<CDocEvent> object);
CDocEvent* FindDocEvent(HANDLE printer);
bool DeleteDocEvent(HANDLE printer);

}  // namespace Qvpf

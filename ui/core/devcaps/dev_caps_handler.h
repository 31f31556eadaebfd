// ui/core/devcaps: the DeviceCapabilities answers, from stored entries or the device model, and the
// refresh of those entries; it needs nothing else of the UI core.
//
// CDevCaps_Handler: answers DeviceCapabilities questions through one answer object per kind of
// answer (made on first need, kept for the handler's life) and refreshes their stored entries.
// CDevCaps_HandlerForDevice answers from a model of its own over the printer's default DEVMODE.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_cache.h"

namespace Qvpf {

class CDeviceModelMgr;
struct DevCapsQuestion;

// The indices a host serves: on PScript5 only papers, duplex, collate and staple.
bool IsDevCapsIndexServed(WORD index, bool postScript);

// The lists the refreshes pass: the device level's, and the apply's and the DEVMODE exchange's.
inline constexpr WORD kDeviceRefreshList[] = {kDcPapers, kDcBins, kDcMaxExtent, kDcCollate,
                                              kDcDuplex, kDcStaple, kDcEnumResolutions, kDcColorDevice};
inline constexpr WORD kSettingsRefreshList[] = {kDcPapers, kDcBins, kDcMaxExtent, kDcCollate, kDcDuplex, kDcStaple};

class CDevCaps_Handler {
 public:
  CDevCaps_Handler(CDeviceModelMgr* model, bool postScript, HANDLE printer, bool stamp);
  CDevCaps_Handler(const CDevCaps_Handler&) = delete;
  CDevCaps_Handler& operator=(const CDevCaps_Handler&) = delete;
  virtual ~CDevCaps_Handler();

  // Phase 0 uses stored entries (and constants) only; phase 1 computes from the model.
  virtual bool Query(int phase, WORD index, void* output, DWORD oldValue, DWORD* result);
  virtual void Refresh(const WORD* indices, DWORD count, int mode, bool changedOnly);
  // The answer from the model as it is set up, with no stored entry read or written: for the answers
  // kept beside the one asked (CDevCapsKeptAnswers). False for an index the host does not serve.
  bool ComputeOnly(WORD index, void* output, DWORD* result);
  // E_NOTIMPL for an index no class answers.
  virtual HRESULT GetStatus(WORD index);

  // Where the last Query's answer came from (for qvhost).
  CDevCaps::Source LastSource(WORD index);
  CDeviceModelMgr* Model() const { return model_; }
  CDevCapsCache* Cache() const { return cache_.get(); }

 protected:
  // For the device variant, which builds its model before the cache.
  CDevCaps_Handler(bool postScript, HANDLE printer);
  CDevCaps* Find(WORD index);
  // Drops the answer object of `index`, so that its list is built anew.
  void Forget(WORD index);
  void ResetChangeFlags();

  CDeviceModelMgr* model_ = nullptr;
  std::vector<std::unique_ptr<CDevCaps>> objects_;
  bool postScript_;
  HANDLE printer_;
  std::unique_ptr<CDevCapsCache> cache_;
};

class CDevCaps_HandlerForDevice : public CDevCaps_Handler {
 public:
  CDevCaps_HandlerForDevice(CDeviceModelMgr* model, bool postScript, HANDLE printer, bool stamp);
  ~CDevCaps_HandlerForDevice() override;
  bool HasOwnModel() const { return ownModel_ != nullptr; }

  // Where the plug-in's private part starts in a DEVMODE of `total` bytes with the given sizes, or
  // nothing when the core's size word lies outside the driver extra or the part would end beyond it.
  static std::optional<std::size_t> PrivatePartOffset(const BYTE* devmode, std::size_t total, bool postScript);

 private:
  std::vector<BYTE> devmode_;
  std::unique_ptr<CDeviceModelMgr> ownModel_;
};

// Keeps the answer `handler`'s model, just set up for `asked`, gave it (`output` as the answer left
// it, or null, and `result`), and beside it the answers of kKeptAlongside that the same model gives,
// each with its data (CDevCapsKeptAnswers); the ones it cannot give are left out. A count-only answer
// of a list is kept with its data too: the question with a buffer comes next. The clock is read once
// for them all.
void KeepModelAnswers(CDevCaps_Handler& handler, const DevCapsQuestion& asked, const void* output, DWORD result);

// True when the change features ask for it or the printer's forms time no longer holds.
bool NeedsCapabilityRefresh(HANDLE printer, CDeviceModelMgr* model);

}  // namespace Qvpf

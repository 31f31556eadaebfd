// DeviceCapabilities answer objects. One object per kind of answer (papers 2/3/16, extents 4/5, bins
// 6/12, and one per single value) answers from stored entries (CDevCapsCache) when a usable one
// exists and otherwise from the device model; it also refreshes the stored entries.
//
// Query protocol: a long entry first (phase 0 only: in phase 1 the long-entry step computes and
// stores as a user entry instead); then, in phase 0 with a cache, a fresh short entry or nothing;
// otherwise the model's answer, which is written as a short entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;
class CDevCapsCache;

// DeviceCapabilities indices the answers know.
enum : WORD {
  kDcPapers = 2,
  kDcPaperSize = 3,
  kDcMinExtent = 4,
  kDcMaxExtent = 5,
  kDcBins = 6,
  kDcDuplex = 7,
  kDcBinNames = 12,
  kDcEnumResolutions = 13,
  kDcTrueType = 15,
  kDcPaperNames = 16,
  kDcOrientation = 17,
  kDcCollate = 22,
  kDcStaple = 30,
  kDcColorDevice = 32,
  kDcNup = 33,
};

// The success code that tells the core driver the plug-in's list replaces its own.
inline constexpr HRESULT kDevCapsListStatus = static_cast<HRESULT>(0x0004DC01);

// The name of index's stored entry ("DC_PAPERS", ...); empty for an index that is never stored.
std::u16string DevCapsEntryName(WORD index);
// The index of a "DC_..." name; 0 when unknown.
WORD DevCapsIndexOfName(const std::string& name);
// Every "DC_..." name DevCapsIndexOfName knows, in index order.
std::vector<std::string> DevCapsNames();

// The most entries any list answer of the model holds: its items are numbered by WORDs.
inline constexpr std::uint64_t kMaxListEntries = 0xFFFF;

class CDevCaps {
 public:
  CDevCaps(CDeviceModelMgr* model, CDevCapsCache* cache, HRESULT status)
      : model_(model), cache_(cache), status_(status) {}
  CDevCaps(const CDevCaps&) = delete;
  CDevCaps& operator=(const CDevCaps&) = delete;
  virtual ~CDevCaps() = default;

  virtual bool Query(WORD index, int phase, void* output, DWORD oldValue, DWORD* result);
  virtual bool Refresh(WORD index, int mode, bool changedOnly);
  virtual bool IsCapability(WORD index) const = 0;
  virtual HRESULT GetStatus(WORD) const { return status_; }
  virtual bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) = 0;
  virtual bool ComputeAndStore(WORD, void*, DWORD, DWORD*, int) { return false; }
  virtual bool GetEntryName(WORD index, std::u16string& name) const;
  // Worked out in 64 bits: a stored count may be any 32-bit number.
  virtual std::uint64_t GetDataSize(WORD, DWORD) const { return 0; }
  // The most entries the model can give for `index`; a stored count above it cannot be true. Known
  // without asking the model, so that a stored answer still needs no model set up.
  virtual std::uint64_t MaxCount(WORD) const { return 0xFFFFFFFFu; }
  virtual bool ReadShortEntry(WORD index, void* output, DWORD oldValue, DWORD* result);
  virtual bool ReadLongEntry(WORD index, void* output, DWORD oldValue, DWORD* result, int phase);
  virtual void WriteShortEntry(WORD index, const void* output, DWORD count);
  virtual bool WriteLongEntry(WORD index, const void* output, DWORD count, int mode);
  virtual bool IsChanged(WORD index, int mode);
  virtual bool UsesShortEntries(int phase) const { return phase == 0 && cache_ != nullptr; }
  // False for an answer that writes nothing to the output buffer (the extents): its entries hold
  // the result word alone, and a buffer the application passes is neither stored nor written.
  virtual bool AnswersInOutput() const { return true; }

  // Where the last answer of Query came from: 0 none, 1 constant or model, 2 short entry, 3 long
  // entry (for qvhost's report).
  enum class Source { None, Model, ShortEntry, LongEntry };
  Source LastSource() const { return lastSource_; }

 protected:
  // The current option of a feature as the model reads it from its DEVMODE; false when unreadable.
  bool ReadOption(const char* feature, std::string& option) const;
  bool FeatureIsOn(const char* feature) const;
  // How many options the plug-in's description gives `feature`: known once the model has its
  // description, before anything is built. nullopt without a description or such a feature.
  std::optional<std::uint64_t> DescriptionOptionCount(const char* feature) const;
  // The "Data" bytes a stored entry of `count` entries must hold to be used; nullopt for a count the
  // model cannot have.
  std::optional<std::uint64_t> StoredDataSize(WORD index, DWORD count) const {
    if (count > MaxCount(index)) return std::nullopt;
    return AnswersInOutput() ? GetDataSize(index, count) : 0;
  }
  void* StoredOutput(void* output) const { return AnswersInOutput() ? output : nullptr; }
  // Compute, then store as a long entry in `mode` (the single-value classes).
  bool ComputeAndStoreValue(WORD index, void* output, DWORD oldValue, DWORD* result, int mode);

  CDeviceModelMgr* model_;
  CDevCapsCache* cache_;
  HRESULT status_;
  Source lastSource_ = Source::None;
};

class CDevCap_Duplex : public CDevCaps {
 public:
  CDevCap_Duplex(CDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcDuplex; }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) override {
    return ComputeAndStoreValue(index, output, oldValue, result, mode);
  }
};

class CDevCap_Staple : public CDevCaps {
 public:
  CDevCap_Staple(CDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcStaple; }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) override {
    return ComputeAndStoreValue(index, output, oldValue, result, mode);
  }
};

// Its printer entry is written without a stamp and read without a validity test.
class CDevCap_ColorDevice : public CDevCaps {
 public:
  CDevCap_ColorDevice(CDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcColorDevice; }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  bool ReadLongEntry(WORD index, void* output, DWORD oldValue, DWORD* result, int phase) override;
  bool Refresh(WORD index, int mode, bool changedOnly) override;
};

class CDevCap_TrueType : public CDevCaps {
 public:
  explicit CDevCap_TrueType(CDeviceModelMgr* model) : CDevCaps(model, nullptr, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcTrueType; }
  bool Compute(WORD, void*, DWORD, DWORD* result) override;
};

class CDevCap_OrientationCaps : public CDevCaps {
 public:
  explicit CDevCap_OrientationCaps(CDeviceModelMgr* model) : CDevCaps(model, nullptr, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcOrientation; }
  bool Compute(WORD, void*, DWORD, DWORD* result) override;
};

class CDevCap_CollateCaps : public CDevCaps {
 public:
  explicit CDevCap_CollateCaps(CDeviceModelMgr* model) : CDevCaps(model, nullptr, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcCollate; }
  bool Compute(WORD, void*, DWORD, DWORD* result) override;
};

// Collate on PScript5 depends on the spooling features, so it is only answered from the model set up
// for the question (never in phase 0).
class CDevCap_CollateCaps_PS : public CDevCap_CollateCaps {
 public:
  using CDevCap_CollateCaps::CDevCap_CollateCaps;
  bool Query(WORD index, int phase, void* output, DWORD oldValue, DWORD* result) override;
  bool Compute(WORD, void*, DWORD, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) override {
    return ComputeAndStoreValue(index, output, oldValue, result, mode);
  }
};

class CDevCap_NupCaps : public CDevCaps {
 public:
  explicit CDevCap_NupCaps(CDeviceModelMgr* model) : CDevCaps(model, nullptr, kDevCapsListStatus) {}
  bool IsCapability(WORD index) const override { return index == kDcNup; }
  bool Compute(WORD, void* output, DWORD, DWORD* result) override;
};

}  // namespace Qvpf

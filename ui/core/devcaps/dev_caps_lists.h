// The DeviceCapabilities answers that are lists built from the device model's options: papers
// (DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES), paper extents (DC_MINEXTENT, DC_MAXEXTENT), input bins
// (DC_BINS, DC_BINNAMES) and resolutions (DC_ENUMRESOLUTIONS). Each object builds its list once and
// keeps it for the handler's life.
//
// Output layouts, per entry, little-endian: paper numbers 2 bytes, paper sizes 8 (width, length in
// tenths of a millimetre), paper names 64 wide characters with the terminator (longer names are cut
// to 63), bin numbers 2 bytes, bin names 24 wide characters (cut to 23), resolutions 8 (x, y dpi).
#pragma once

#include <string>
#include <vector>

#include "framework/settings/devmode/dme_table.h"
#include "ui/core/devcaps/dev_caps.h"

namespace Qvpf {

inline constexpr std::size_t kPaperNameChars = 64;
inline constexpr std::size_t kBinNameChars = 24;

struct DevCapsPaperEntry {
  DWORD number = 0;
  LONG width = 0;
  LONG length = 0;
  DWORD formType = 0;
  std::string option;
  std::u16string formName;
  std::u16string displayName;
};

struct DevCapsBinEntry {
  WORD number = 0;
  std::u16string name;  // at most 23 characters
};

class CDevCap_PaperCaps : public CDevCaps {
 public:
  CDevCap_PaperCaps(CDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, kDevCapsListStatus) {}
  bool IsCapability(WORD index) const override {
    return index == kDcPapers || index == kDcPaperSize || index == kDcPaperNames;
  }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) override;
  std::uint64_t GetDataSize(WORD index, DWORD count) const override;
  // An entry per option of the description's "PaperSize" and per spooler form, each doubled for
  // PScript5's second entries, and the custom size.
  std::uint64_t MaxCount(WORD) const override;
  bool ReadLongEntry(WORD index, void* output, DWORD oldValue, DWORD* result, int phase) override;
  bool IsChanged(WORD index, int mode) override;

  virtual bool LoadList();
  virtual bool AddEntry(const std::string& option);
  virtual void FillOutput(WORD index, void* output) const;
  const std::vector<DevCapsPaperEntry>& Entries() const { return entries_; }

 protected:
  virtual const std::u16string& GetOutputName(const DevCapsPaperEntry& entry) const = 0;
  bool GetPaperDimension(const std::string& option, LONG& width, LONG& length) const;
  bool StoreAll(DWORD count, int mode);

  std::vector<DevCapsPaperEntry> entries_;
};

class CDevCap_PaperCaps_Uni : public CDevCap_PaperCaps {
 public:
  using CDevCap_PaperCaps::CDevCap_PaperCaps;

 protected:
  const std::u16string& GetOutputName(const DevCapsPaperEntry& entry) const override { return entry.displayName; }
};

// PScript5 lists the forms by their spooler names, a second entry for an option whose
// "*dmPaperSize:" names another spooler form, and ends the list with the custom size (256).
class CDevCap_PaperCaps_PS : public CDevCap_PaperCaps {
 public:
  CDevCap_PaperCaps_PS(CDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer);
  bool LoadList() override;
  bool AddEntry(const std::string& option) override;

 protected:
  const std::u16string& GetOutputName(const DevCapsPaperEntry& entry) const override { return entry.formName; }

 private:
  struct SpoolerForm {
    std::u16string name;
    LONG width = 0;
    LONG length = 0;
  };
  std::vector<SpoolerForm> forms_;
};

class CDevCap_xxxExtentCaps : public CDevCaps {
 public:
  CDevCap_xxxExtentCaps(CDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, S_OK) {}
  bool IsCapability(WORD index) const override { return index == kDcMinExtent || index == kDcMaxExtent; }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) override;
  std::uint64_t GetDataSize(WORD, DWORD) const override { return 4; }
  bool AnswersInOutput() const override { return false; }
  bool IsChanged(WORD, int) override { return FeatureIsOn("CapsExtentChanged"); }
  bool LoadList();
  DWORD GetMaxExtent() const;
  DWORD GetMinExtent() const;

 private:
  std::vector<std::pair<LONG, LONG>> extents_;
};

class CDevCap_InputBinCaps : public CDevCaps {
 public:
  // `printer` finds the driver's ".cfg" when the model has no emulation table of its own.
  CDevCap_InputBinCaps(CDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer)
      : CDevCaps(model, cache, kDevCapsListStatus), printer_(printer) {}
  bool IsCapability(WORD index) const override { return index == kDcBins || index == kDcBinNames; }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) override;
  std::uint64_t GetDataSize(WORD index, DWORD count) const override;
  // An entry per option of the description's "InputBin", the form source and one per pair of the
  // emulation table's bin map.
  std::uint64_t MaxCount(WORD) const override;
  bool IsChanged(WORD, int) override { return FeatureIsOn("CapsInputBinsChanged"); }
  bool LoadList();
  void FillOutput(WORD index, void* output) const;
  const std::vector<DevCapsBinEntry>& Entries() const { return bins_; }

 private:
  void RemoveHiddenBins();
  // The emulation table's input-bin map when the DEVMODE emulation is on; false (and `map` empty)
  // otherwise.
  bool ReadBinMap(std::vector<DmeValuePair>& map) const;
  HANDLE printer_;
  std::vector<DevCapsBinEntry> bins_;
  bool loaded_ = false;
};

class CDevCap_EnumResolutions : public CDevCaps {
 public:
  CDevCap_EnumResolutions(CDeviceModelMgr* model, CDevCapsCache* cache)
      : CDevCaps(model, cache, kDevCapsListStatus) {}
  bool IsCapability(WORD index) const override { return index == kDcEnumResolutions; }
  bool Compute(WORD index, void* output, DWORD oldValue, DWORD* result) override;
  std::uint64_t GetDataSize(WORD, DWORD count) const override { return std::uint64_t{8} * count; }
  // One resolution at most per option of the description's "Resolution".
  std::uint64_t MaxCount(WORD) const override;
  bool ReadLongEntry(WORD index, void* output, DWORD oldValue, DWORD* result, int phase) override;
  bool Refresh(WORD index, int mode, bool changedOnly) override;
  bool LoadList();
  void FillOutput(void* output) const;

 private:
  std::vector<std::pair<LONG, LONG>> resolutions_;
};

}  // namespace Qvpf

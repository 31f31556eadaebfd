// CDdmExchange: the settings exchange that outside management applications open on a printer's
// device context with escape 0x1200 (ddm_command_block.h). It works on one setting set, fixed at
// open: the user's default settings (mode 0) or the printer-wide ones (mode 1). Load copies that
// set's DEVMODE into a device model of its own and reads the font substitutions, the watermark
// definitions, the margin entries and the security-marking block; the commands read and change
// those copies by numeric id; save writes them all back. Results go into the application's block.
//
// Changes are not rolled back when a later step of a command fails (value lists, font pairs,
// margins and a replaced DEVMODE stay as far as they got). Load works once per exchange; watermark
// and font changes reach their stores only at save.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/win_types.h"
#include "platform/com/unknown.h"
#include "ui/core/data/font_substitute.h"
#include "ui/docevents/ddm_command_block.h"
#include "ui/docevents/watermarks/watermark_info.h"

namespace Qvpf {

class CDataMgr;

inline constexpr WORD kDdmOpenId = 1000;
inline constexpr WORD kDdmLoadId = 1001;
inline constexpr WORD kDdmSaveId = 1002;
inline constexpr std::size_t kDdmAddressField = 512;

class CDdmExchange {
 public:
  // The exchange of an open command (escape 0x1200, class 0, id 1000: mode = flags bit 0, result 1);
  // null, and the block untouched, for anything else.
  static std::unique_ptr<CDdmExchange> Open(HANDLE printer, IUnknown* helper, DWORD hostKind, int escape,
                                            DdmCommandBlock& block);
  CDdmExchange(HANDLE printer, IUnknown* helper, DWORD hostKind, DWORD mode);
  CDdmExchange(const CDdmExchange&) = delete;
  CDdmExchange& operator=(const CDdmExchange&) = delete;
  virtual ~CDdmExchange();

  // Runs a command; false (the result word untouched) when it is not one the exchange knows.
  bool Dispatch(IUnknown* helper, int escape, DdmCommandBlock& block);

  DWORD Mode() const { return mode_; }
  CDeviceModelMgrDdm* Model() { return model_.get(); }
  const std::vector<BYTE>& Devmode() const { return devmode_; }
  const std::u16string& DocPropFile() const { return docPropFile_; }
  const std::map<std::string, std::string>& FontTable() const { return fonts_; }

 protected:
  // The model load builds over the DEVMODE copy (tests give one of their own).
  virtual std::unique_ptr<CDeviceModelMgrDdm> MakeModel();

 private:
  std::optional<INT> Control(WORD id, DWORD flags);
  std::optional<INT> Query(WORD id, DWORD flags, DWORD& answer);
  std::optional<INT> Read(WORD id, DWORD flags, std::span<BYTE> area, const DdmCommandBlock& block);
  std::optional<INT> Write(WORD id, DWORD flags, std::span<BYTE> area, const DdmCommandBlock& block);

  INT Load();
  INT Save(DWORD flags);
  void LoadStores();
  // False when a store could not be written through `printer`.
  bool SaveStores(HANDLE printer);
  void RefreshCapabilities(HANDLE printer, int scope);

  // The model over the DEVMODE copy; false when it cannot be built.
  bool BindCopy();
  bool HasModel() const { return model_ && !devmode_.empty(); }
  DEVMODEW* CopyDevmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  DWORD CopySize() const { return static_cast<DWORD>(devmode_.size()); }
  std::span<BYTE> PrivatePart();
  void HandHelperToModel();

  // The values of every adapter id as a value list; nullopt when one cannot be read.
  std::optional<std::vector<BYTE>> ValueList();
  INT WriteValues(std::span<const BYTE> area);
  std::vector<WORD> SupportedIds();
  std::vector<BYTE> FontList() const;
  INT WriteFonts(std::span<const BYTE> area);
  std::vector<BYTE> WatermarkNames() const;
  INT Watermark(DWORD flags, std::span<const BYTE> area);
  std::vector<BYTE> MarginPapers();
  INT Margins(DWORD flags, std::span<const BYTE> area);
  INT ReadDevmode(DWORD flags, std::span<BYTE> area);
  INT WriteDevmode(DWORD flags, std::span<const BYTE> area);
  INT AutoConfigure(std::span<const BYTE> area);

  // A data manager over the model and `printer`, for the stores that take one.
  std::unique_ptr<CDataMgr> MakeDataMgr(HANDLE printer);
  // The prefix of a margin entry ("MarginsEntry1", "Margins") and its paper-number text.
  bool MarginEntry(const std::string& name, std::string& prefix, std::string& paper);
  INT ReadMargins(const std::string& prefix);
  INT WriteMargins(const std::string& prefix);

  HANDLE printer_;
  IUnknown* helper_;
  DWORD hostKind_;
  DWORD mode_;
  std::unique_ptr<CDeviceModelMgrDdm> model_;
  std::vector<BYTE> devmode_;
  // The names are kept as stored; the application sees them in the ANSI code page, which cannot
  // hold every name, so an ANSI text is matched to a stored name and never written back over it.
  using WatermarkMap = std::map<std::u16string, WatermarkRecord>;
  // The stored name an application's text stands for: the same name, else the first whose ANSI
  // form the text is.
  static WatermarkMap::iterator FindWatermark(WatermarkMap& map, const std::string& ansi);
  void SetFontPair(const std::string& name, const std::string& substitute);
  void RefreshFontView();

  FontSubTable wideFonts_;
  // The table as the printer holds it: an unchanged table is not written again, so a save through
  // a handle that may not write printer data succeeds as long as nothing there changed.
  FontSubTable storedFonts_;
  // The table as the application sees it, and the stored name each of its names stands for.
  std::map<std::string, std::string> fonts_;
  std::map<std::string, std::u16string> fontKeys_;
  std::u16string docPropFile_;
  WatermarkMap predefined_;
  WatermarkMap user_;
  WORD margins_[4] = {};
  std::vector<std::string> marginEntries_;
  std::vector<BYTE> krwBlock_;
};

}  // namespace Qvpf

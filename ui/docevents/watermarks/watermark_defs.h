// ui/docevents/watermarks: the watermark definitions, the watermark record and its painter, which the
// watermark tab and editor, the document events and the settings exchange share.
//
// The definitions a watermark is selected from. Selecting one copies it into the fifteen watermark
// settings ("wmName" ... "wmBorder"); everything that draws reads only those settings.
// - CWaterMarkPreDef: the options of the description's feature "WaterMarkDefaultList", read once.
//   Each option names its watermark ("*Name:"; a later option of the same name is ignored) and gives
//   the settings by keyword; a keyword it leaves out takes the "DefaultOption" of its setting's
//   feature, a font keyword left out gives 0 or an empty face.
// - CWaterMarkUserDef: the user's own watermarks, one sub-key per name (EncodeHexW of the name, so at
//   most 63 UTF-16 units) under HKEY_CURRENT_USER\<GetUserRegistryBasePath>\WaterMark, shared by every
//   printer of one "*RegSubKey:". "Order" gives each its list position; the list holds fewer than the
//   capacity, the option count of "Watermark" minus 1. Nothing is cached: every call reads the
//   registry. A value of another type than the store writes counts as missing: Load leaves that
//   setting as it is ("wmLogfont" takes at most its 92 bytes, a shorter one padded with zeros); a
//   value the settings refuse fails Load with every setting put back. An entry whose "Order" is
//   unreadable is kept but not listed.
// - Each process has one of each, made on first use with the caller's data manager (which fixes the
//   predefined list and the key path); every later call takes its caller's data manager.
//   ResetWatermarkDefsForTest drops both, as unloading the plug-in does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"

namespace Qvpf {

class IDataMgr_UI;

// The fifteen watermark settings, in the order the user store keeps them ("wmName" first, which the
// store keeps as the sub-key's name instead of a value).
inline constexpr const char* kWmName = "wmName";
inline constexpr const char* kWmType = "wmType";
inline constexpr const char* kWmText = "wmText";
inline constexpr const char* kWmBitmap = "wmBitmap";
inline constexpr const char* kWmTimeFormat = "wmTimeFormat";
inline constexpr const char* kWmLogfont = "wmLogfont";
inline constexpr const char* kWmColor = "wmColor";
inline constexpr const char* kWmAngle = "wmAngle";
inline constexpr const char* kWmDensity = "wmDensity";
inline constexpr const char* kWmScale = "wmScale";
inline constexpr const char* kWmPosition = "wmPosition";
inline constexpr const char* kWmHorizontal = "wmHorizontal";
inline constexpr const char* kWmVertical = "wmVertical";
inline constexpr const char* kWmRepeatOnWholePage = "wmRepeatOnWholePage";
inline constexpr const char* kWmBorder = "wmBorder";

// How a setting is read and written: 8-bit option name, wide text, the 92 font bytes, an integer.
enum class WmSettingKind { kName, kWide, kFont, kInt };
struct WmSetting {
  const char* name;
  WmSettingKind kind;
};
// The fourteen stored settings in the store's order (all but "wmName").
extern const WmSetting kWmStoredSettings[14];

inline constexpr std::size_t kMaxUserWatermarkName = 63;

// Sets a wide-text watermark setting. The settings take no empty wide text: an empty text goes as an
// empty 8-bit one, through the interface's 8-bit setter `setName`.
template <class Settings>
HRESULT SetWideSetting(Settings& settings, HRESULT (Settings::*setName)(const std::string&, const std::string&),
                       const char* setting, const std::u16string& text) {
  return text.empty() ? (settings.*setName)(setting, std::string()) : settings.SetCurrentOptionW(setting, text);
}

class CWaterMarkPreDef {
 public:
  CWaterMarkPreDef(IDataMgr_UI* dataMgr, std::string feature);
  virtual ~CWaterMarkPreDef() = default;

  virtual bool Exists(const std::u16string& name);
  // S_OK, or E_FAIL (nothing changed) for a name that is not predefined.
  virtual HRESULT Apply(IDataMgr_UI* dataMgr, const std::u16string& name);
  virtual int GetCount();
  virtual int GetCountForCapacity(int ignored);
  virtual const std::vector<std::u16string>& GetNames();
  virtual void ReadLogFont(IDataMgr_UI* dataMgr, const std::string& option, LOGFONTW& font);
  virtual LONG ParseFlags(const std::string& text);
  virtual LONG ParseConstant(const std::string& text);
  virtual std::string GetKeyword(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword);
  virtual bool GetKeywordBool(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword);
  virtual std::u16string GetKeywordW(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword);
  virtual LONG GetKeywordInt(IDataMgr_UI* dataMgr, const std::string& option, const std::string& keyword);

  // The option keyword of a predefined name; empty when there is none.
  std::string OptionOf(const std::u16string& name) const;

 private:
  // The first value of the "DefaultOption" of the setting the keyword stands for; empty otherwise.
  std::string DefaultOf(IDataMgr_UI* dataMgr, const std::string& keyword);

  std::string feature_;
  std::vector<std::u16string> names_;
  std::map<std::u16string, std::string> options_;
  std::map<std::string, std::string> keywordSettings_;
};

class CWaterMarkUserDef {
 public:
  // The key path is fixed here from the data manager's printer.
  CWaterMarkUserDef(IDataMgr_UI* dataMgr, const std::u16string& listKey);
  virtual ~CWaterMarkUserDef() = default;

  virtual bool Exists(const std::u16string& name);
  virtual bool IsModified(IDataMgr_UI* dataMgr);
  virtual HRESULT Sync(IDataMgr_UI* dataMgr, bool revert);
  virtual HRESULT DeleteAll();
  // Numbers the others again from 0 in their order, so no gap is left and no two share a position.
  virtual HRESULT Delete(const std::u16string& name);
  // A new name is refused (E_FAIL, no key made) when the list is full, or for an empty name or one
  // longer than kMaxUserWatermarkName; an existing name is overwritten in place.
  virtual HRESULT Write(IDataMgr_UI* dataMgr, const std::u16string& name);
  // "wmName" and each stored value into the settings; a value that is missing or of another type
  // leaves its setting as it is. E_FAIL, nothing changed, when the name is not stored or a value is
  // refused by the settings (an option name outside its table).
  virtual HRESULT Load(IDataMgr_UI* dataMgr, const std::u16string& name);
  // The number of stored watermarks: sub-keys whose names are watermark names (a stray key takes no
  // place of the capacity).
  virtual int GetCount();
  virtual int GetCapacity(IDataMgr_UI* dataMgr);
  // Names at their "Order" positions, GetCount of them: an "Order" that is missing counts as 0; one
  // of another type or size, one not below GetCount, or one another entry took first leaves its
  // entry out (GetUnlisted names it). E_FAIL when a sub-key could not be read.
  virtual HRESULT Enumerate(std::vector<std::u16string>& names);
  virtual HRESULT DeleteKey(const std::u16string& name);

  // The stored values of `name` that Load leaves out although they are there (of another type than
  // the one written). Empty when the name is not stored.
  std::vector<std::string> GetUnreadableValues(const std::u16string& name);
  // The stored watermarks that Enumerate leaves out. Delete removes them like any other; Write gives
  // one the first free position.
  std::vector<std::u16string> GetUnlisted();
  const std::u16string& KeyPath() const { return keyPath_; }
  // The sub-key path of one watermark, below HKEY_CURRENT_USER.
  std::u16string SubKeyPath(const std::u16string& name) const;

 private:
  struct Entry {
    std::u16string name;
    std::optional<DWORD> order;  // none when the stored "Order" is of another type or size
  };
  struct Scan {
    std::vector<Entry> entries;          // in sub-key order
    std::vector<std::u16string> names;   // at their positions
    std::vector<std::u16string> unlisted;
    bool complete = true;                // every sub-key was read
  };
  Scan ScanList() const;
  // The first position no entry but `except` holds.
  static DWORD FreeOrder(const Scan& scan, const std::u16string& except);

  std::u16string keyPath_;
};

// The process's stores, made on first use with `dataMgr`; null when no data manager is given then.
CWaterMarkPreDef* GetWaterMarkPreDef(IDataMgr_UI* dataMgr);
CWaterMarkUserDef* GetWaterMarkUserDef(IDataMgr_UI* dataMgr);
void ResetWatermarkDefsForTest();

}  // namespace Qvpf

// The font substitution table: for each installed TrueType font, whether it prints as is or as one
// of the printer's own fonts. CreateFontSubstitute makes the host's variant, which lists the
// TrueType fonts at once:
// - CFontSubstituteUni (Unidrv): the plug-in owns the table, a map from TrueType full name to device
//   font display name, stored as printer data "FontSubTable" with its byte count in
//   "FontSubTableSize" (layout below; the rendering plug-in reads it back). ResetDefaults maps every
//   installed TrueType font that a device font's "*SubstFont:" list names to that device font.
// - CFontSubstitutePS (PScript5): the core driver owns the table; reads and changes go to the core
//   through the model, and the device fonts are those a printer information context enumerates
//   (not TrueType, not PostScript OpenType).
// The choice "no substitution" is shown with the display name of the feature "DontSubstiture" (an
// empty text when the description has no such feature). On Unidrv, GetSubstitution answers S_OK
// with the device font of a mapped font and S_FALSE with the no-substitution text otherwise.
//
// "FontSubTable": per entry, in ascending code-unit order of the TrueType names, the TrueType name
// and the device font's "*XFMName:" (empty when it has none), each UTF-16LE with one 16-bit 0 after
// it; then one 16-bit 0. An empty table is the two zero bytes alone.
#pragma once

#include <list>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr_UI;

using FontSubTable = std::map<std::u16string, std::u16string>;
using FontSubRecords = std::vector<std::pair<std::u16string, std::u16string>>;

// The bytes of "FontSubTable" for (TrueType name, file name) records, in the order given.
std::vector<BYTE> EncodeFontSubTable(const FontSubRecords& records);
// The records of stored bytes, up to the end mark. Every scan stays inside `bytes`: an odd last
// byte is ignored, and a last record without both terminators is dropped.
FontSubRecords DecodeFontSubTable(std::span<const BYTE> bytes);

class CFontSubstitute {
 public:
  // Takes the screen's device context; the data manager is not owned.
  CFontSubstitute(IDataMgr_UI* dataMgr, HANDLE printer);
  CFontSubstitute(const CFontSubstitute&) = delete;
  CFontSubstitute& operator=(const CFontSubstitute&) = delete;
  virtual ~CFontSubstitute();

  // The no-substitution text first, then the device fonts a user can choose.
  virtual HRESULT GetDeviceFontChoices(std::list<std::u16string>& choices);
  // E_FAIL when no TrueType font was enumerated; otherwise the list goes in front of `fonts`.
  virtual HRESULT GetTrueTypeFonts(std::list<std::u16string>& fonts);
  virtual HRESULT GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont);
  virtual HRESULT SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont);
  // False when the table could not be written (a handle without the right to change the printer).
  virtual bool Save();
  virtual void Load();
  virtual void ResetDefaults();
  virtual void GetTable(FontSubTable& table);
  virtual void SetTable(FontSubTable table);
  virtual void AddTrueTypeFont(const std::u16string& name);
  // Sorts the TrueType list and removes duplicates; the variants enumerate first.
  virtual void EnumerateFonts();
  virtual void AddDeviceFont(const std::u16string& name);

  const std::vector<std::u16string>& TrueTypeFontList() const { return trueTypeFonts_; }

 protected:
  // The display name of "DontSubstiture"; false when the model has none.
  bool NoSubstitutionText(std::u16string& text);

  IDataMgr_UI* dataMgr_;
  HANDLE printer_;
  HDC screen_ = nullptr;
  std::vector<std::u16string> trueTypeFonts_;
};

class CFontSubstituteUni : public CFontSubstitute {
 public:
  using CFontSubstitute::CFontSubstitute;

  HRESULT GetDeviceFontChoices(std::list<std::u16string>& choices) override;
  HRESULT GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) override;
  HRESULT SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) override;
  bool Save() override;
  void Load() override;
  void ResetDefaults() override;
  void GetTable(FontSubTable& table) override;
  void SetTable(FontSubTable table) override;
  void EnumerateFonts() override;

 private:
  // Device font display name -> "*XFMName:" file name, in the model's font order, as far as the
  // fonts have display names.
  std::vector<std::pair<std::u16string, std::u16string>> DeviceFontFiles();

  FontSubTable table_;
};

class CFontSubstitutePS : public CFontSubstitute {
 public:
  // Also opens an information context of the printer, in advanced graphics mode.
  CFontSubstitutePS(IDataMgr_UI* dataMgr, HANDLE printer);
  ~CFontSubstitutePS() override;

  HRESULT GetDeviceFontChoices(std::list<std::u16string>& choices) override;
  HRESULT GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) override;
  HRESULT SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) override;
  bool Save() override;
  void EnumerateFonts() override;
  void AddDeviceFont(const std::u16string& name) override;

  const std::vector<std::u16string>& DeviceFontList() const { return deviceFonts_; }

 private:
  HDC infoContext_ = nullptr;
  std::vector<std::u16string> deviceFonts_;
};

// The host's variant by the setting "PluginType" ("PScript": PScript5, anything else Unidrv), its
// fonts already enumerated. The caller deletes it.
CFontSubstitute* CreateFontSubstitute(IDataMgr_UI* dataMgr, HANDLE printer);

}  // namespace Qvpf

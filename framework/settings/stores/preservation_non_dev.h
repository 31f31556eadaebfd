// CPreservation_NonDev: the store of the "OEMDM" features, section "NonDev": printer data (medium
// 0), the per-user tree (1, used only when the context value "PrinterPreference" is "True"), a
// saved-settings entry (2) and the doc-property INI file (4). The packed special-pages value
// "SpecialPagesSummary", carried as hexadecimal text, is kept in printer data as the bytes of
// REG_BINARY "SpecialPagesSummary_Ex"; an older REG_SZ form is converted when the description changed.
#pragma once

#include <map>
#include <string>

#include "framework/settings/stores/preservation.h"

namespace Qvpf {

inline constexpr char16_t kNonDevSection[] = u"NonDev";

class CPreservation_NonDev : public CPreservation {
 public:
  ~CPreservation_NonDev() override;
  // Converts an older "SpecialPagesSummary" text when the printer's cache identity is not the
  // description's key, then the base.
  bool Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType, const char* featureType,
            const char* featureProperty, bool writeCache) override;
  // Forgets the per-user values read so far; with store kind 6 every value is read again.
  void PrepareLoad(HANDLE printer, int medium, int storeKind) override;
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
  // Per-user values only with "PrinterPreference" "True" and only those the printer's "NonDev"
  // key holds; every other case reads printer data, then the default.
  bool ReadUserValue(const std::u16string& section, const std::u16string& name, std::u16string& text) override;
  bool ReadPrinterDataValue(const std::u16string& section, const std::u16string& name, std::u16string& text) override;
  bool WritePrinterDataValue(const std::u16string& section, const std::u16string& name,
                             const std::u16string& text) override;
  // Every value of the printer's per-user "NonDev" key into the map; false without a key path.
  virtual bool LoadUserValues();

 private:
  std::map<std::u16string, std::u16string> userValues_;
};

}  // namespace Qvpf

// CPreConfigInfo: the administrator's pre-configuration of the driver, read from the driver's ".cfg"
// INI file. Per printer model (the section named after the driver, blanks, "/" and "-" made "_") or
// for every model (section "DEFAULT"), lines of the form alias "." kind "=" value fix ("enforced"),
// preset ("default") or hide and dim ("display") settings; five macro lines stand for fixed groups of
// such lines. The lines become three maps from the description's feature keywords to option keywords
// (or display values) and a generated description text of feature defaults and "PreConfig_" rule
// arrays, which the description load parses after the driver's own description files.
//
// Objects are made on the stack for one call; each construction reads the file again.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr;

class CPreConfigInfo {
 public:
  // Display values of the "display" lines.
  static constexpr const char* kHide = "HIDE";
  static constexpr const char* kDimout = "DIMOUT";
  static constexpr const char* kShow = "SHOW";

  // Reads the pre-configuration for `printer` from `iniPath`, or without a path from the driver's
  // dependent file ending in ".cfg". A missing or empty file leaves every map empty.
  CPreConfigInfo(HANDLE printer, std::optional<std::u16string> iniPath = std::nullopt);
  CPreConfigInfo(const CPreConfigInfo&) = delete;
  CPreConfigInfo& operator=(const CPreConfigInfo&) = delete;
  virtual ~CPreConfigInfo() = default;

  // Writes the generated description text to a new file "DXD*.tmp" in the user's temporary folder
  // and answers its path. False (and `outPath` untouched) when there is no text, or when the file
  // cannot be made or wholly written; a file that was made but not wholly written is deleted.
  virtual bool WriteConstraintFile(std::u16string& outPath) const;
  // True and the option when the enforced (default) map holds the feature (exact keyword).
  virtual bool GetEnforcedValue(const std::string& feature, std::string& option) const;
  virtual bool GetDefaultValue(const std::string& feature, std::string& option) const;

  // True when the feature's display value is exactly "SHOW".
  bool IsDisplayShown(const std::string& feature) const;
  // True when the data manager answers the feature's current value, the default (enforced) map holds
  // the feature, and `text` equals both the mapped option and the current value. Built in the model
  // library, beside the data manager's users.
  bool MatchesDefault(const std::string& feature, const std::string& text, IDataMgr* dataMgr) const;
  bool MatchesEnforced(const std::string& feature, const std::string& text, IDataMgr* dataMgr) const;

  // The generated description text (empty when every map is empty), with LF line ends.
  std::string GenerateDescriptionText() const;

  // The INI section of a driver name: the UTF-8 name with every blank, "/" and "-" made "_".
  static std::string SectionForDriverName(const std::u16string& driverName);

  const std::map<std::string, std::string>& DisplayMap() const { return display_; }
  const std::map<std::string, std::string>& DefaultMap() const { return defaults_; }
  const std::map<std::string, std::string>& EnforcedMap() const { return enforced_; }

 private:
  void Load(std::optional<std::u16string> iniPath);
  // Files one setting line into its map; lines that do not parse are ignored.
  void AddSettingLine(const std::string& line);

  HANDLE printer_ = nullptr;
  std::map<std::string, std::string> display_;
  std::map<std::string, std::string> defaults_;
  std::map<std::string, std::string> enforced_;
};

}  // namespace Qvpf

// The saved-settings exchange file (".vqj"): one saved setting as INI text, written and read with the
// private-profile functions, so it is in the machine's ANSI code page as every writer of it makes it.
//
//   [Header]        "Model Name" (driver name), "DRVVersion" (dmDriverVersion of the default
//                   DEVMODE, 0 without one), "Lang" (user language id), "CustomizeID" (customised
//                   driver only), "Sel Name"
//   [Sel Comment]   "String1", "String2", ...: one key per comment line ("String1=" for none)
//   [<feature>]     "Keyword=<value>", one section per value in ascending byte order of the keywords
//
// "DRVVersion" and "Lang" are informational: no reader compares them. A file travels between machines,
// so reading trusts nothing: a damaged file imports nothing at all (Import answers false), and only
// sections that name a saved feature become values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {

class IDataMgr_UI;

// One saved setting in memory, as the edit dialog's list holds it.
struct SavedSettingEntry {
  // The name in the store when the dialog opened; for an imported entry the name read from the file.
  std::u16string storedName;
  std::u16string name;
  // Lines joined by CR LF.
  std::u16string comment;
  // Feature keyword to value; a registry entry keeps its values in the store and leaves this empty.
  std::map<std::string, std::u16string> values;
  // Read from the store: only such an entry is looked up, deleted or renamed there by its stored
  // name. An imported entry that happens to carry a stored name must never reach the user's entry.
  bool inStore = false;
  // Given by the list that holds the entry, unique within it: two imported entries of one name, or
  // an entry renamed, are still told apart.
  std::uint32_t serial = 0;
};

// The value source over one in-memory entry.
class CFavoriteFromFile : public IFavoriteInterfaceForCstMsg {
 public:
  explicit CFavoriteFromFile(SavedSettingEntry& entry) : entry_(entry) {}

  bool GetValue(const std::string& feature, std::u16string& value) override;
  void RemoveValue(const std::string& feature) override { entry_.values.erase(feature); }

 private:
  SavedSettingEntry& entry_;
};

using ProfilePairs = std::vector<std::pair<std::string, std::u16string>>;

// The buffers the reader uses: section names (the list of a file with more is cut, and refused), one
// section's lines (a feature's section has more room by the length of the feature's current value).
inline constexpr DWORD kFavoriteSectionNamesChars = 32767;
inline constexpr DWORD kFavoriteSectionChars = 2048;

class CFavoriteINIFileInfo {
 public:
  // `savedFeatures`: the features whose sections Import turns into values; other sections are left
  // unread.
  CFavoriteINIFileInfo(std::u16string path, IDataMgr_UI* dataMgr, std::vector<std::string> savedFeatures = {})
      : path_(std::move(path)), dataMgr_(dataMgr), savedFeatures_(std::move(savedFeatures)) {}
  virtual ~CFavoriteINIFileInfo() = default;

  // Replaces the file with the entry. Nothing is touched for a printer without a driver name; a
  // failed write removes what was written, so no partial file is left to be passed on.
  bool Export(const SavedSettingEntry& entry);
  // Name, comment and values into `entry`; false (the entry left as it was) for a file without a usable
  // name, with a section that holds no "key=value" line, or with a list that did not fit its buffer.
  // The name is cut to the "*MaxLength:" of "FavoriteNameEdit", in characters and then in bytes of
  // the description's code page.
  bool Import(SavedSettingEntry& entry);
  // The customisation matches and "Model Name" is the printer's driver name, all of it.
  bool IsSameModel();
  // Not customised: the file has no "CustomizeID"; customised: it has ours.
  bool IsSameCustomization();
  // "*PDCTID:", else the printer identity, on a customised driver; false and empty otherwise.
  bool GetCustomizeID(std::u16string& id);
  // "Sel Comment": the comment split at each CR LF, the text after the last one being the last line.
  bool WriteCommentLines(const std::u16string& comment);
  // Each "key=value" line of a section (NUL-separated, ended by an empty line) split at its first "=";
  // a line without "=" ends the list. False when no pair was found.
  static bool ParseSectionLines(const std::u16string& section, ProfilePairs& pairs);

  const std::u16string& Path() const { return path_; }

 protected:
  // The driver name of the printer's level-2 information; empty when it cannot be read.
  virtual std::u16string DriverName();

 private:
  bool WriteHeader(const std::u16string& driverName);
  bool WriteEntry(const SavedSettingEntry& entry);
  std::size_t NameLimit();
  // A whole value of "Header"; false when missing or longer than `room` characters.
  bool ReadHeaderValue(const char16_t* key, std::size_t room, std::u16string& value);
  // `feature` empty for the comment.
  bool ReadSection(const std::u16string& name, const std::string& feature, ProfilePairs& pairs);

  std::u16string path_;
  IDataMgr_UI* dataMgr_;
  std::vector<std::string> savedFeatures_;
};

// The file name the export proposes for an entry name: blanks trimmed at both ends, the characters a
// file name cannot hold (\ / : , ; * ? " < > |) and control characters removed.
std::u16string ProposedFavoriteFileName(const std::u16string& name);
// ".vqj" appended unless the name holds it anywhere.
std::u16string WithFavoriteFileExtension(const std::u16string& fileName);

}  // namespace Qvpf

#include "ui/dialogs/favorite_file.h"

#include <algorithm>
#include <set>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/driver_info.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/printer_identity.h"
#include "framework/jobheader/check_string_code.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/profile.h"
#include "platform/spooler/printers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char16_t kHeader[] = u"Header";
constexpr char16_t kModelName[] = u"Model Name";
constexpr char16_t kDriverVersion[] = u"DRVVersion";
constexpr char16_t kLanguage[] = u"Lang";
constexpr char16_t kCustomizeId[] = u"CustomizeID";
constexpr char16_t kSelName[] = u"Sel Name";
constexpr char16_t kSelComment[] = u"Sel Comment";
constexpr char16_t kValueKey[] = u"Keyword";
constexpr char16_t kLineBreak[] = u"\r\n";
constexpr char16_t kExtension[] = u".vqj";
constexpr char kNameFeature[] = "FavoriteNameEdit";
// Room for the identity a customised driver writes.
constexpr std::size_t kCustomizeIdRoom = 255;

bool Write(const std::u16string& path, const char16_t* section, const char16_t* key, const std::u16string& value) {
  return WritePrivateProfileStringW(section, key, value.c_str(), path.c_str()) != FALSE;
}

std::u16string Decimal(unsigned value) { return qv::Utf8ToUtf16(std::to_string(value)); }

bool HasControlCharacter(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x20 || unit == 0x7F; });
}

// The NUL-separated items of a list the profile functions return.
std::vector<std::u16string> SplitList(const std::u16string& list) {
  std::vector<std::u16string> items;
  std::size_t start = 0;
  while (start < list.size() && list[start] != u'\0') {
    std::size_t end = list.find(u'\0', start);
    if (end == std::u16string::npos) end = list.size();
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// One list read into a buffer of `room` characters (the section names for a null section); false when
// the list filled the buffer and was cut.
bool ReadList(const char16_t* section, DWORD room, const std::u16string& path, std::u16string& list) {
  std::u16string buffer(room, u'\0');
  const DWORD length = section ? GetPrivateProfileSectionW(section, buffer.data(), room, path.c_str())
                               : GetPrivateProfileSectionNamesW(buffer.data(), room, path.c_str());
  if (length + 2 >= room) return false;
  buffer.resize(length + 1);
  list = std::move(buffer);
  return true;
}

}  // namespace

bool CFavoriteFromFile::GetValue(const std::string& feature, std::u16string& value) {
  const auto found = entry_.values.find(feature);
  if (found == entry_.values.end()) {
    value.clear();
    return false;
  }
  value = found->second;
  return true;
}

// ---- writing

std::u16string CFavoriteINIFileInfo::DriverName() {
  HANDLE printer = dataMgr_ ? dataMgr_->GetPrinterHandle() : nullptr;
  CPrinterInfoBuffer info(printer, 2);
  if (!printer || !info.Load()) return {};
  const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.Buffer());
  return level2->pDriverName ? std::u16string(level2->pDriverName) : std::u16string();
}

bool CFavoriteINIFileInfo::Export(const SavedSettingEntry& entry) {
  // The old file goes only once a new one can be written.
  const std::u16string driverName = DriverName();
  if (driverName.empty()) return false;
  DeleteFileW(path_.c_str());
  if (WriteHeader(driverName) && WriteEntry(entry)) return true;
  DeleteFileW(path_.c_str());
  return false;
}

bool CFavoriteINIFileInfo::WriteHeader(const std::u16string& driverName) {
  unsigned version = 0;
  CPrinterInfoBuffer info(dataMgr_->GetPrinterHandle(), 2);
  if (info.Load()) {
    const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.Buffer());
    if (level2->pDevMode) version = level2->pDevMode->dmDriverVersion;
  }
  if (!Write(path_, kHeader, kModelName, driverName) || !Write(path_, kHeader, kDriverVersion, Decimal(version)) ||
      !Write(path_, kHeader, kLanguage, Decimal(GetUserDefaultLangID())))
    return false;
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  std::u16string id;
  // A reader on the same customised driver refuses the file without it, which is what a failed write
  // leads to anyway.
  if (manager && manager->IsCustomizedDriver() && GetCustomizeID(id)) Write(path_, kHeader, kCustomizeId, id);
  return true;
}

bool CFavoriteINIFileInfo::WriteEntry(const SavedSettingEntry& entry) {
  if (!Write(path_, kHeader, kSelName, entry.name) || !WriteCommentLines(entry.comment)) return false;
  for (const auto& [feature, value] : entry.values) {
    std::u16string section;
    if (!qv::TryUtf8ToUtf16(feature, section) || !Write(path_, section.c_str(), kValueKey, value)) return false;
  }
  return true;
}

bool CFavoriteINIFileInfo::WriteCommentLines(const std::u16string& comment) {
  std::size_t start = 0;
  for (unsigned line = 1;; ++line) {
    const std::size_t end = comment.find(kLineBreak, start);
    const std::u16string key = u"String" + Decimal(line);
    if (!Write(path_, kSelComment, key.c_str(), comment.substr(start, end - start))) return false;
    if (end == std::u16string::npos) return true;
    start = end + 2;
  }
}

bool CFavoriteINIFileInfo::GetCustomizeID(std::u16string& id) {
  id.clear();
  CDeviceModelMgr* manager = dataMgr_ ? dataMgr_->GetModelMgr() : nullptr;
  if (!manager || !manager->IsCustomizedDriver()) return false;
  std::string value;
  if (dataMgr_->GetGlobalKeyword("*PDCTID:", value) == S_OK && !value.empty() && qv::TryUtf8ToUtf16(value, id))
    return true;
  id.clear();
  return GetPrinterIdentity(dataMgr_->GetPrinterHandle(), &id);
}

// ---- reading

bool CFavoriteINIFileInfo::ReadHeaderValue(const char16_t* key, std::size_t room, std::u16string& value) {
  // One more than the room tells a longer value from one that fits exactly.
  std::u16string buffer(room + 2, u'\0');
  const DWORD length = GetPrivateProfileStringW(kHeader, key, u"", buffer.data(), static_cast<DWORD>(buffer.size()),
                                                path_.c_str());
  if (length == 0 || length > room) return false;
  value.assign(buffer.data(), length);
  return true;
}

bool CFavoriteINIFileInfo::IsSameCustomization() {
  // As far as the room goes: a longer identity is still one, which a plain driver refuses.
  std::u16string fileId(kCustomizeIdRoom + 1, u'\0');
  fileId.resize(GetPrivateProfileStringW(kHeader, kCustomizeId, u"", fileId.data(),
                                         static_cast<DWORD>(fileId.size()), path_.c_str()));
  CDeviceModelMgr* manager = dataMgr_ ? dataMgr_->GetModelMgr() : nullptr;
  if (!manager || !manager->IsCustomizedDriver()) return fileId.empty();
  std::u16string ownId;
  return GetCustomizeID(ownId) && !ownId.empty() && ownId == fileId;
}

bool CFavoriteINIFileInfo::IsSameModel() {
  if (!IsSameCustomization()) return false;
  const std::u16string driverName = DriverName();
  std::u16string fileName;
  // The whole name: a name cut to a buffer would never equal a long driver name.
  return !driverName.empty() && ReadHeaderValue(kModelName, driverName.size(), fileName) && fileName == driverName;
}

std::size_t CFavoriteINIFileInfo::NameLimit() {
  std::vector<std::string> values;
  std::size_t limit = kMaxFavoriteNameLength;
  if (dataMgr_ && dataMgr_->GetFeatureKeyword(kNameFeature, "*MaxLength:", values) == S_OK && !values.empty()) {
    try {
      const unsigned long number = std::stoul(values.front());
      if (number > 0) limit = std::min<std::size_t>(limit, number);
    } catch (const std::exception&) {
      // A limit that is no number leaves the store's own.
    }
  }
  return limit;
}

bool CFavoriteINIFileInfo::ParseSectionLines(const std::u16string& section, ProfilePairs& pairs) {
  pairs.clear();
  for (const auto& line : SplitList(section)) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) break;
    std::string key;
    if (!qv::TryUtf16ToUtf8(line.substr(0, equals), key)) break;
    pairs.emplace_back(std::move(key), line.substr(equals + 1));
  }
  return !pairs.empty();
}

bool CFavoriteINIFileInfo::ReadSection(const std::u16string& name, const std::string& feature, ProfilePairs& pairs) {
  // A byte array's text is as long as the array (a special-pages list runs to many thousands of
  // characters): a feature's section has room for what the model holds for it as well.
  std::size_t room = kFavoriteSectionChars;
  std::u16string current;
  if (!feature.empty() && dataMgr_ && dataMgr_->GetCurrentOptionW(feature, current) == S_OK)
    room += current.size();
  std::u16string text;
  return ReadList(name.c_str(), static_cast<DWORD>(room), path_, text) && ParseSectionLines(text, pairs);
}

bool CFavoriteINIFileInfo::Import(SavedSettingEntry& entry) {
  const std::size_t limit = NameLimit();
  std::u16string name(limit + 1, u'\0');
  const DWORD length = GetPrivateProfileStringW(kHeader, kSelName, u"", name.data(), static_cast<DWORD>(limit + 1),
                                                path_.c_str());
  name.resize(length);
  CDeviceModelMgr* manager = dataMgr_ ? dataMgr_->GetModelMgr() : nullptr;
  TruncateToByteLength(name, GetDeviceCodePage(manager), limit);
  // The name box would refuse what its own character rules refuse, and the user could not keep it.
  if (IsBlankText(name) || HasControlCharacter(name) || !IsStorableFavoriteName(name) ||
      !CCheckStringCode(manager, kNameFeature).CheckString(name, false))
    return false;

  std::u16string list;
  if (!ReadList(nullptr, kFavoriteSectionNamesChars, path_, list)) return false;
  SavedSettingEntry read;
  read.storedName = read.name = name;
  std::set<std::u16string> seen;
  for (const auto& section : SplitList(list)) {
    // Section names are found without regard to case: a repeat reads the first section again.
    std::u16string folded = section;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char16_t unit) { return unit < 0x80 ? static_cast<char16_t>(std::tolower(unit)) : unit; });
    if (folded == u"header" || !seen.insert(folded).second) continue;
    std::string feature;
    const bool isComment = folded == u"sel comment";
    if (!isComment && (!qv::TryUtf16ToUtf8(section, feature) ||
                       std::find(savedFeatures_.begin(), savedFeatures_.end(), feature) == savedFeatures_.end()))
      continue;
    ProfilePairs pairs;
    if (!ReadSection(section, feature, pairs)) return false;
    if (!isComment) {
      read.values[feature] = pairs.front().second;
      continue;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) read.comment += (i ? kLineBreak : u"") + pairs[i].second;
  }
  entry = std::move(read);
  return true;
}

// ---- file names

std::u16string ProposedFavoriteFileName(const std::u16string& name) {
  const auto first = std::find_if_not(name.begin(), name.end(), IsBlankCharacter);
  const auto last = std::find_if_not(name.rbegin(), std::make_reverse_iterator(first), IsBlankCharacter).base();
  std::u16string out;
  for (char16_t unit : std::u16string(first, last))
    if (std::u16string_view(u"\\/:,;*?\"<>|").find(unit) == std::u16string_view::npos && unit >= 0x20) out += unit;
  return out;
}

std::u16string WithFavoriteFileExtension(const std::u16string& fileName) {
  return fileName.find(kExtension) == std::u16string::npos ? fileName + kExtension : fileName;
}

}  // namespace Qvpf

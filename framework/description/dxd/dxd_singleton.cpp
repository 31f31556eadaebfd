#include "framework/description/dxd/dxd_singleton.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "framework/description/dxd/my_hash.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/kernel/files.h"

using Qvpf::DescriptionCacheLock;
using Qvpf::HasExtensionW;

namespace {

std::atomic<unsigned> parseCount{0};

std::unique_ptr<CDXDSingleton>& InstanceSlot() {
  static std::unique_ptr<CDXDSingleton> instance;
  return instance;
}

std::u16string NamePart(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The key of a description loaded with the ".cfg": which section of the ".cfg" is read depends on
// the driver's name, and several models may be installed from the same driver files (the same
// description, ".cfg" and cache file), so the key also takes the name. Without a ".cfg" the key is
// the files' alone.
DWORD KeyWithPreConfiguration(DWORD filesKey, const CDxdFileInfo& files, const std::u16string& config) {
  if (config.empty()) return filesKey;
  CMyHash key;
  key.AddDword(filesKey);
  key.AddString(files.GetDriverName());
  return key.GetValue();
}

// The administrator's pre-configuration from the ".cfg", as generated description text parsed after
// the description files and then deleted. Without a ".cfg", without settings in it, or when the
// temporary file cannot be made, the description loads without it. False only in that last case,
// where the description does not hold what the ".cfg" asks for.
bool LoadPreConfiguration(CDxdTree& tree, HANDLE printer, const std::u16string& config) {
  if (config.empty()) return true;
  const Qvpf::CPreConfigInfo info(printer, config);
  if (info.GenerateDescriptionText().empty()) return true;
  std::u16string generated;
  if (!info.WriteConstraintFile(generated)) return false;
  struct Remove {
    const std::u16string& path;
    ~Remove() { Qvpf::DeleteFilePath(path); }
  } remove{generated};
  tree.LoadFile(generated);
  return true;
}

// What the cache key takes of one file's directory entry (nothing of a missing file).
struct EntryState {
  bool exists = false;
  DWORD attributes = 0;
  DWORD writeTime = 0;  // low 32 bits of the last-write time
  DWORD size = 0;       // low 32 bits of the size

  bool operator==(const EntryState&) const = default;
};

struct FileEntry {
  std::u16string path;
  EntryState state;
};

// One directory read.
EntryState StateOf(const std::u16string& path) {
  EntryState state;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    state.exists = true;
    state.attributes = data.dwFileAttributes;
    state.writeTime = data.ftLastWriteTime.dwLowDateTime;
    state.size = data.nFileSizeLow;
  }
  return state;
}

std::vector<FileEntry> StatFiles(const std::vector<std::u16string>& paths) {
  std::vector<FileEntry> entries;
  entries.reserve(paths.size());
  for (const auto& path : paths) entries.push_back({path, StateOf(path)});
  return entries;
}

// True while every file of `entries` still has the directory entry noted there.
bool Unchanged(const std::vector<FileEntry>& entries) {
  return std::all_of(entries.begin(), entries.end(),
                     [](const FileEntry& entry) { return StateOf(entry.path) == entry.state; });
}

// The key over the entries of `lists`, one after the other.
DWORD KeyOf(std::initializer_list<const std::vector<FileEntry>*> lists) {
  CMyHash key;
  for (const auto* entries : lists)
    for (const auto& entry : *entries) {
      CMyHash file;
      if (entry.state.exists) {
        file.AddString(NamePart(entry.path));
        file.AddDword(entry.state.attributes);
        file.AddDword(entry.state.writeTime);
        file.AddDword(entry.state.size);
      }
      key.AddDword(file.GetValue());
    }
  return key.GetValue();
}

// The stamp the cache file carries after its image: every file the key was made from (the
// description files in load order, the ".cfg" path, then the included files), each with what the key
// took of its directory entry. A later process checks these entries with one directory read each
// instead of reading the description files again to find what they include. Little-endian: the magic
// "DXST", a 16-bit version, a 16-bit count of set files (description files and the ".cfg" path), a
// 32-bit count of included files, then per file a 16-bit path length in UTF-16 units, the path, a
// byte 1 when the file existed (0 otherwise) and the 32-bit attributes, write time and size.
// A cache file without a stamp, of another version or with a stamp that does not read exactly is
// stale.
constexpr char kStampMagic[4] = {'D', 'X', 'S', 'T'};
constexpr std::uint16_t kStampVersion = 1;
// Far above what a description set includes; a stamp that claims more is damaged.
constexpr std::uint32_t kMaxStampFiles = CDxdTree::kMaxFilesPerLoad;

struct CacheStamp {
  std::vector<FileEntry> setFiles;  // description files, then the ".cfg" path
  std::vector<FileEntry> included;
};

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Empty (a cache file that no later load takes) when a path is too long for its length field.
std::vector<std::uint8_t> EncodeStamp(const CacheStamp& stamp) {
  for (const auto* list : {&stamp.setFiles, &stamp.included})
    for (const auto& entry : *list)
      if (entry.path.size() > 0xFFFF) return {};
  std::vector<std::uint8_t> out(std::begin(kStampMagic), std::end(kStampMagic));
  PutLE(out, kStampVersion, 2);
  PutLE(out, static_cast<std::uint32_t>(stamp.setFiles.size()), 2);
  PutLE(out, static_cast<std::uint32_t>(stamp.included.size()), 4);
  for (const auto* list : {&stamp.setFiles, &stamp.included}) {
    for (const auto& entry : *list) {
      PutLE(out, static_cast<std::uint32_t>(entry.path.size()), 2);
      for (char16_t unit : entry.path) PutLE(out, unit, 2);
      out.push_back(entry.state.exists ? 1 : 0);
      PutLE(out, entry.state.attributes, 4);
      PutLE(out, entry.state.writeTime, 4);
      PutLE(out, entry.state.size, 4);
    }
  }
  return out;
}

// Reads the stamp; false when it is of another version or does not read exactly to its end.
bool DecodeStamp(std::span<const std::uint8_t> bytes, CacheStamp& stamp) {
  std::size_t at = 0;
  const auto take = [&](int size, std::uint32_t& value) {
    if (bytes.size() - at < static_cast<std::size_t>(size)) return false;
    value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    at += static_cast<std::size_t>(size);
    return true;
  };
  if (bytes.size() < sizeof kStampMagic || !std::equal(std::begin(kStampMagic), std::end(kStampMagic), bytes.begin()))
    return false;
  at = sizeof kStampMagic;
  std::uint32_t version = 0, setCount = 0, includedCount = 0;
  if (!take(2, version) || version != kStampVersion || !take(2, setCount) || !take(4, includedCount)) return false;
  if (setCount > kMaxStampFiles || includedCount > kMaxStampFiles) return false;
  const auto readList = [&](std::uint32_t count, std::vector<FileEntry>& list) {
    for (std::uint32_t i = 0; i < count; ++i) {
      FileEntry& entry = list.emplace_back();
      std::uint32_t length = 0, exists = 0;
      if (!take(2, length) || bytes.size() - at < std::size_t{length} * 2) return false;
      entry.path.resize(length);
      for (std::uint32_t unit = 0, value = 0; unit < length; ++unit) {
        take(2, value);
        entry.path[unit] = static_cast<char16_t>(value);
      }
      if (!take(1, exists) || exists > 1) return false;
      entry.state.exists = exists == 1;
      if (!take(4, entry.state.attributes) || !take(4, entry.state.writeTime) || !take(4, entry.state.size))
        return false;
    }
    return true;
  };
  return readList(setCount, stamp.setFiles) && readList(includedCount, stamp.included) && at == bytes.size();
}

}  // namespace

CCriticalSection2& Qvpf::DescriptionCacheLock() {
  static CCriticalSection2 lock;
  return lock;
}

CDXDSingleton* CDXDSingleton::GetInstance() {
  CSectionLock lock(DescriptionCacheLock());
  auto& instance = InstanceSlot();
  if (!instance) instance.reset(new CDXDSingleton());
  return instance.get();
}

void Qvpf::ResetDescriptionCacheForTest() {
  CSectionLock lock(DescriptionCacheLock());
  InstanceSlot().reset();
}

unsigned Qvpf::DescriptionParseCount() { return parseCount.load(); }

CDXDSingleton::~CDXDSingleton() {
  CSectionLock lock(DescriptionCacheLock());
  description_.reset();
}

DWORD CDXDSingleton::ComputeCacheKey(const CDxdFileInfo& files, const std::u16string& extraPath,
                                     const std::vector<std::u16string>& includedPaths) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < files.GetFileCount(); ++i) paths.push_back(files.GetFilePath(i));
  paths.push_back(extraPath);
  paths.insert(paths.end(), includedPaths.begin(), includedPaths.end());
  const std::vector<FileEntry> entries = StatFiles(paths);
  return KeyOf({&entries});
}

CDeviceDescription_PlugIn* CDXDSingleton::GetDescription(HANDLE printer) {
  CSectionLock lock(DescriptionCacheLock());
  printer_ = printer;
  if (!description_) description_ = Load(printer);
  return description_.get();
}

std::unique_ptr<CDeviceDescription_PlugIn> CDXDSingleton::Load(HANDLE printer) {
  const CDxdFileInfo files(printer);
  std::u16string config;
  for (const auto& file : files.GetDependentFiles())
    if (HasExtensionW(file, u".cfg")) {
      config = file;
      break;
    }
  std::vector<std::u16string> setPaths;
  for (int i = 0; i < files.GetFileCount(); ++i) setPaths.push_back(files.GetFilePath(i));
  setPaths.push_back(config);

  // A cache file is taken when its stamp names this set (the same description files and ".cfg" in
  // the same order), every file it names still has the directory entry it had, and the key made
  // from those entries is the one in the image. The included files are known from the stamp: an
  // edit to any of them shows in its entry, and only an edited file can include something new.
  std::unique_ptr<CDeviceDescription_PlugIn> description;
  DWORD key = 0;
  for (int i = 0; i < files.GetCacheLocationCount() && !description; ++i) {
    // A location without a folder has no cache file: nothing is read by a bare name.
    const std::u16string cachePath = files.GetCachePath(i);
    if (cachePath.empty()) continue;
    std::vector<std::uint8_t> trailer;
    CDxdImage cached = CDxdImage::ReadWithTrailer(cachePath, trailer);
    // The empty image stands for a missing or damaged file and never counts as a hit.
    CacheStamp stamp;
    if (cached.IsEmpty() || !DecodeStamp(trailer, stamp) || stamp.setFiles.size() != setPaths.size()) continue;
    if (!std::equal(setPaths.begin(), setPaths.end(), stamp.setFiles.begin(),
                    [](const std::u16string& path, const FileEntry& entry) { return path == entry.path; }))
      continue;
    if (!Unchanged(stamp.setFiles) || !Unchanged(stamp.included)) continue;
    key = KeyWithPreConfiguration(KeyOf({&stamp.setFiles, &stamp.included}), files, config);
    if (cached.Header().cacheKey == key)
      description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(cached));
  }

  if (!description) {
    if (files.GetFileCount() == 0) throw std::invalid_argument(" is not found");
    // The key is made from the files' entries as they are before they are read, so that an edit
    // during the parse makes the next process parse again.
    std::vector<std::u16string> descriptionFiles(setPaths.begin(), setPaths.end() - 1);
    const std::vector<std::u16string> includedFiles = CDxdTree::ListIncludedFiles(descriptionFiles);
    CacheStamp stamp;
    stamp.setFiles = StatFiles(setPaths);
    stamp.included = StatFiles(includedFiles);
    key = KeyWithPreConfiguration(KeyOf({&stamp.setFiles, &stamp.included}), files, config);
    // Every file of the description (and what they include) is read within one budget.
    CDxdTree tree;
    tree.ResetLoadBudget();
    for (int i = 0; i < files.GetFileCount(); ++i) tree.LoadFile(files.GetFilePath(i));
    // A description that could not take its pre-configuration is keyed as one without a ".cfg":
    // so it is what its key says, both to the next process, which does not take it from the cache
    // file, and to the setting stores, whose feature-data caches (default options among them) follow
    // the key.
    if (!LoadPreConfiguration(tree, printer, config)) {
      std::vector<FileEntry> withoutConfig = stamp.setFiles;
      withoutConfig.back() = FileEntry{};
      key = KeyOf({&withoutConfig, &stamp.included});
    }
    ++parseCount;
    CDxdImage image = Qvpf::PackDxdTree(tree.GetRoot());
    const std::vector<std::uint8_t> trailer = EncodeStamp(stamp);
    // A cache file that cannot be written only costs the next process a parse.
    for (int i = 0; i < files.GetCacheLocationCount(); ++i) {
      const std::u16string cachePath = files.GetCachePath(i);
      if (!cachePath.empty() && image.Save(cachePath, key, trailer)) break;
    }
    description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(image));
  }
  description->SetFolder(files.GetFilePath(0));
  description->SetCacheKey(key);
  return description;
}

std::u16string Qvpf::GetUserRegistryBasePath(HANDLE printer) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
  const char* value = nullptr;
  DWORD size = 0;
  if (description && description->FindValue(nullptr, &value, &size, "*RegSubKey:", 0) == S_OK && value)
    return u"Software\\" + qv::Utf8ToUtf16(value);
  return u"Software\\Undefined\\Print Driver Data";
}

#include "framework/description/dxd/dxd_singleton.h"

#include <atomic>
#include <stdexcept>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "framework/description/dxd/my_hash.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/support/printer_identity.h"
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
DWORD KeyWithPreConfiguration(DWORD filesKey, HANDLE printer, const std::u16string& config) {
  if (config.empty()) return filesKey;
  CMyHash key;
  key.AddDword(filesKey);
  key.AddString(Qvpf::GetPrinterDriverName(printer));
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
  CMyHash key;
  for (const auto& path : paths) {
    CMyHash file;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      file.AddString(NamePart(path));
      file.AddDword(data.dwFileAttributes);
      file.AddDword(data.ftLastWriteTime.dwLowDateTime);
      file.AddDword(data.nFileSizeLow);
    }
    key.AddDword(file.GetValue());
  }
  return key.GetValue();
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
  std::vector<std::u16string> descriptionFiles;
  for (int i = 0; i < files.GetFileCount(); ++i) descriptionFiles.push_back(files.GetFilePath(i));
  const std::vector<std::u16string> includedFiles = CDxdTree::ListIncludedFiles(descriptionFiles);
  DWORD key = KeyWithPreConfiguration(ComputeCacheKey(files, config, includedFiles), printer, config);

  std::unique_ptr<CDeviceDescription_PlugIn> description;
  for (int i = 0; i < files.GetCacheLocationCount() && !description; ++i) {
    // A location without a folder has no cache file: nothing is read by a bare name.
    const std::u16string cachePath = files.GetCachePath(i);
    if (cachePath.empty()) continue;
    CDxdImage cached(cachePath);
    // The empty image stands for a missing or damaged file and never counts as a hit.
    if (!cached.IsEmpty() && cached.Header().cacheKey == key)
      description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(cached));
  }

  if (!description) {
    if (files.GetFileCount() == 0) throw std::invalid_argument(" is not found");
    // Every file of the description (and what they include) is read within one budget.
    CDxdTree tree;
    tree.ResetLoadBudget();
    for (int i = 0; i < files.GetFileCount(); ++i) tree.LoadFile(files.GetFilePath(i));
    // A description that could not take its pre-configuration is keyed as one without a ".cfg":
    // so it is what its key says, both to the next process, which does not take it from the cache
    // file, and to the setting stores, whose feature-data caches (default options among them) follow
    // the key.
    if (!LoadPreConfiguration(tree, printer, config)) key = ComputeCacheKey(files, u"", includedFiles);
    ++parseCount;
    CDxdImage image = Qvpf::PackDxdTree(tree.GetRoot());
    // A cache file that cannot be written only costs the next process a parse.
    for (int i = 0; i < files.GetCacheLocationCount(); ++i) {
      const std::u16string cachePath = files.GetCachePath(i);
      if (!cachePath.empty() && image.Save(cachePath, key)) break;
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

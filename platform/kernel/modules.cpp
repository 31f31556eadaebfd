#include "platform/kernel/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/process_info.h"
#include "platform/kernel/res_file.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/shared_object_resources.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/outside/standin_host.h"

namespace {

namespace fs = std::filesystem;

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = AsciiLower(c);
  return out;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasFolder(std::u16string_view name) {
  for (char16_t c : name)
    if (IsSeparator(c) || c == u':') return true;
  return false;
}

// A full path names its file on its own: a drive and a separator, or a path from the root ("\\x",
// "\\\\server"). Anything else with a folder part is relative and goes through the search.
bool IsFullPath(std::u16string_view name) {
  if (!name.empty() && IsSeparator(name[0])) return true;
  return name.size() >= 3 && name[1] == u':' && IsSeparator(name[2]);
}

std::u16string_view BaseName(std::u16string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1]) || path[i - 1] == u':') return path.substr(i);
  return path;
}

std::u16string_view FolderOf(std::u16string_view path) {
  std::u16string_view base = BaseName(path);
  return path.substr(0, path.size() - base.size());
}

// Windows appends ".dll" to a file name without an extension; a trailing '.' means "no extension".
std::u16string WithDefaultExtension(std::u16string_view name) {
  std::u16string_view base = BaseName(name);
  if (!base.empty() && base.back() == u'.') return std::u16string(name.substr(0, name.size() - 1));
  if (base.find(u'.') == std::u16string_view::npos) return std::u16string(name) + u".dll";
  return std::u16string(name);
}

// ANSI module names, in the machine's ANSI code page.
bool AnsiName(LPCSTR name, std::u16string& out) {
  auto wide = qv::MultiByteToWide(CP_ACP, name);
  if (!wide) return false;
  out = std::move(*wide);
  return true;
}

constexpr std::u16string_view kSystemFolder = u"C:\\Windows\\System32\\";
constexpr std::u16string_view k16BitSystemFolder = u"C:\\Windows\\System\\";
constexpr std::u16string_view kWindowsFolder = u"C:\\Windows\\";

// Known DLLs: system modules that a bare name always resolves to in the system folder, whatever
// lies in the application's or the current folder. Windows keeps the list under
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs; these are the entries the
// system modules this platform stands in for appear under there.
constexpr std::u16string_view kKnownDlls[] = {
    u"advapi32.dll", u"comdlg32.dll", u"gdi32.dll",   u"kernel32.dll", u"ole32.dll",  u"oleaut32.dll",
    u"rpcrt4.dll",   u"setupapi.dll", u"shell32.dll", u"shlwapi.dll",  u"user32.dll", u"ws2_32.dll",
};

// How deep imports of imports may go before a load is refused: well past any real chain, well short
// of the stack.
constexpr int kMaxImportDepth = 32;

struct Module {
  DWORD id = 0;
  std::u16string windowsPath;  // as loaded, the name Windows would report
  std::u16string baseNameLower;
  fs::path hostPath;  // canonical; the module's identity
  unsigned refs = 0;
  void* dl = nullptr;
  const link_map* linkMap = nullptr;
  bool attached = false;
  std::shared_ptr<const qv::ResFile> resources;
  bool builtin = false;
  std::map<std::string, FARPROC> exports;
  std::vector<HMODULE> imports;  // the modules it imports, loaded for it and freed with it
  bool sharedObject = false;     // code: its imports and entry point are set up on a full load
  std::uint64_t entryOffset = 0;  // a shared object's entry point from its ELF header (0: none)
  bool resolved = false;         // its imports are loaded and the object is open
  bool loading = false;          // its imports are being loaded (a nested request gets it as it is)
};

// Loader state: one per process, as on Windows. Guarded by a recursive lock because DllMain runs
// under it and may call back into the loader.
struct Loader {
  std::recursive_mutex mutex;
  std::map<DWORD, std::shared_ptr<Module>> modules;
  DWORD nextId = 1;

  // Handle values are 64K-aligned 32-bit numbers (id << 16), as module handles on Windows are.
  static HMODULE HandleOf(DWORD id) { return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(id) << 16); }
  static DWORD IdOf(HMODULE h) {
    auto v = reinterpret_cast<uintptr_t>(h);
    if (v == 0 || (v & 0xFFFF) != 0 || (v >> 16) > 0xFFFF) return 0;
    return static_cast<DWORD>(v >> 16);
  }

  DWORD AllocateId() {
    for (DWORD tries = 0; tries < 0xFFFF; ++tries) {
      DWORD id = nextId;
      nextId = nextId >= 0xFFFF ? 1 : nextId + 1;
      if (!modules.count(id)) return id;
    }
    return 0;
  }

  std::shared_ptr<Module> Find(HMODULE h) {
    auto it = modules.find(IdOf(h));
    return it == modules.end() ? nullptr : it->second;
  }

  std::shared_ptr<Module> FindByBaseName(std::u16string_view name) {
    std::u16string lower = Lower(name);
    for (auto& [id, m] : modules)
      if (m->baseNameLower == lower) return m;
    return nullptr;
  }

  std::shared_ptr<Module> FindByHostPath(const fs::path& path) {
    for (auto& [id, m] : modules)
      if (!m->builtin && m->hostPath == path) return m;
    return nullptr;
  }

  std::shared_ptr<Module> FindByAddress(const void* address) {
    Dl_info info;
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return nullptr;
    for (auto& [id, m] : modules)
      if (m->linkMap == map) return m;
    return nullptr;
  }
};

Loader& TheLoader() {
  static Loader* loader = new Loader;  // never destroyed: modules may still call in at exit
  return *loader;
}

HMODULE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p : c;
}

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The folders searched for a bare name, in the documented order for desktop applications with safe
// search on: the application's folder (or, for LOAD_WITH_ALTERED_SEARCH_PATH with a full path, the
// folder of that path), the system folder, the 16-bit system folder, the Windows folder, the current
// folder, then the folders of PATH. Nothing depends on which module makes the call.
std::vector<std::u16string> SearchFolders(std::u16string_view alteredFolder) {
  std::vector<std::u16string> folders;
  if (!alteredFolder.empty()) {
    folders.emplace_back(alteredFolder);
  } else {
    std::u16string program = qv::SplitCommandLine(GetCommandLineW()).front();
    if (HasFolder(program)) folders.emplace_back(FolderOf(program));
  }
  for (auto folder : {kSystemFolder, k16BitSystemFolder, kWindowsFolder}) folders.emplace_back(folder);
  WCHAR current[qv::kMaxPath] = {};
  DWORD length = GetCurrentDirectoryW(qv::kMaxPath, current);
  std::u16string currentFolder;
  if (length > 0 && length < qv::kMaxPath) currentFolder.assign(current, length);
  if (!currentFolder.empty()) folders.push_back(currentFolder);
  if (!currentFolder.empty() && !IsSeparator(currentFolder.back())) currentFolder += u'\\';
  if (auto path = qv::EnvironmentVariable(u"PATH")) {
    std::size_t start = 0;
    while (start <= path->size()) {
      std::size_t end = path->find(u';', start);
      if (end == std::u16string::npos) end = path->size();
      if (end > start) {
        // A relative folder of PATH is taken from the current folder, as any relative path is.
        std::u16string folder = path->substr(start, end - start);
        if (IsFullPath(folder)) folders.push_back(std::move(folder));
        else if (!currentFolder.empty()) folders.push_back(currentFolder + folder);
      }
      start = end + 1;
    }
  }
  for (auto& folder : folders)
    if (!folder.empty() && !IsSeparator(folder.back())) folder += u'\\';
  return folders;
}

bool IsKnownDll(std::u16string_view name) {
  if (HasFolder(name)) return false;
  std::u16string lower = Lower(name);
  for (auto known : kKnownDlls)
    if (lower == known) return true;
  return false;
}

// The Windows path and host file of `name`: a full path is taken as given; a bare name, or a relative
// path, is searched in SearchFolders (a known DLL only in the system folder). ERROR_SUCCESS, or why nothing was found:
// ERROR_MOD_NOT_FOUND, or the path's own error when it cannot name a file on this machine at all (too long, a NUL
// inside).
DWORD Locate(std::u16string_view name, std::u16string_view alteredFolder, std::u16string& windowsPath,
             fs::path& hostPath) {
  DWORD error = ERROR_MOD_NOT_FOUND;
  // Without a machine there is no file system to look in (only built-in modules).
  if (!qv::Machine::IsOpen()) return error;
  // A candidate that cannot name a file tells why only when the name itself is at fault: a long or
  // odd folder of %PATH% is passed over, as Windows passes it over.
  auto tryPath = [&](std::u16string candidate, bool tellWhy = true) {
    auto host = qv::HostPathFromWindows(candidate);
    if (!host) {
      DWORD why = GetLastError();
      if (tellWhy && (why == ERROR_FILENAME_EXCED_RANGE || why == ERROR_INVALID_NAME)) error = why;
      return false;
    }
    if (!IsRegularFile(*host)) return false;
    windowsPath = qv::WindowsPathFromHost(*host).value_or(candidate);
    hostPath = Canonical(*host);
    return true;
  };
  if (IsFullPath(name)) return tryPath(std::u16string(name)) ? ERROR_SUCCESS : error;
  if (IsKnownDll(name)) return tryPath(std::u16string(kSystemFolder) + std::u16string(name)) ? ERROR_SUCCESS : error;
  for (const auto& folder : SearchFolders(alteredFolder))
    if (tryPath(folder + std::u16string(name), folder == kSystemFolder)) return ERROR_SUCCESS;
  return error;
}

enum class FileKind { kMissing, kResources, kSharedObject, kUnknown };

FileKind Sniff(const fs::path& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return FileKind::kMissing;
  std::uint8_t head[qv::kResSignatureSize] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto got = static_cast<std::size_t>(in.gcount());
  if (got >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return FileKind::kSharedObject;
  if (qv::ResFile::HasSignature(std::span<const std::uint8_t>(head, got))) return FileKind::kResources;
  return FileKind::kUnknown;
}

std::atomic<const QvStandInHost*> g_standInHost{nullptr};

// Calls DllMain outside of any iteration over the table; the lock stays held, as Windows holds
// its loader lock.
bool CallDllMain(const std::shared_ptr<Module>& m, DWORD reason) {
  if (!m->dl) return true;
  auto entry = reinterpret_cast<DllMainProc>(dlsym(m->dl, "DllMain"));
  // A module that keeps DllMain out of its exports names it as the entry point of its header, as a
  // Windows module does.
  if (!entry && m->entryOffset && m->linkMap)
    entry = reinterpret_cast<DllMainProc>(m->linkMap->l_addr + m->entryOffset);
  // A stand-in of an outside library gets its services before its own start-up runs.
  if (reason == DLL_PROCESS_ATTACH && g_standInHost)
    if (auto attach = reinterpret_cast<QvStandInAttachProc>(dlsym(m->dl, "QvStandInAttach"))) attach(g_standInHost);
  if (!entry) return true;
  return entry(Loader::HandleOf(m->id), reason, nullptr) != FALSE;
}

void Unload(Loader& loader, const std::shared_ptr<Module>& m) {
  loader.modules.erase(m->id);
  if (m->attached) {
    m->attached = false;
    CallDllMain(m, DLL_PROCESS_DETACH);
  }
  if (m->dl) dlclose(m->dl);
  m->dl = nullptr;
  for (HMODULE import : m->imports) FreeLibrary(import);
  m->imports.clear();
}

// The Windows modules a shared object imports: its DT_NEEDED entries whose names end in ".dll". They
// are loaded through this loader before the object itself, so that the dynamic linker finds them
// already loaded by their SONAME, as Windows resolves a module's imports along its search path.
std::vector<std::string> WindowsImports(const fs::path& hostPath) {
  std::vector<std::string> names;
  std::ifstream in(hostPath, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 256)
    return names;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  in.seekg(static_cast<std::streamoff>(header.e_phoff));
  if (!in.read(reinterpret_cast<char*>(segments.data()),
               static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr))))
    return names;
  // Addresses in the dynamic section are virtual; the load segments map them back to file offsets.
  auto fileOffset = [&](Elf64_Addr address) -> std::optional<std::uint64_t> {
    for (const auto& segment : segments)
      if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz)
        return segment.p_offset + (address - segment.p_vaddr);
    return std::nullopt;
  };
  for (const auto& segment : segments) {
    if (segment.p_type != PT_DYNAMIC || segment.p_filesz > (1u << 20)) continue;
    std::vector<Elf64_Dyn> entries(segment.p_filesz / sizeof(Elf64_Dyn));
    in.seekg(static_cast<std::streamoff>(segment.p_offset));
    if (!in.read(reinterpret_cast<char*>(entries.data()),
                 static_cast<std::streamsize>(entries.size() * sizeof(Elf64_Dyn))))
      return names;
    std::optional<std::uint64_t> strings;
    for (const auto& entry : entries)
      if (entry.d_tag == DT_STRTAB) strings = fileOffset(entry.d_un.d_ptr);
    if (!strings) return names;
    for (const auto& entry : entries) {
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED || entry.d_un.d_val > (1u << 20)) continue;
      in.clear();
      in.seekg(static_cast<std::streamoff>(*strings + entry.d_un.d_val));
      std::string name;
      std::getline(in, name, '\0');
      if (name.size() > 4 && Lower(qv::Utf8ToUtf16(name.substr(name.size() - 4))) == u".dll") names.push_back(name);
    }
  }
  return names;
}

// The ELF header of a 64-bit shared object and its section headers; false when they cannot be read
// within bounds.
bool ReadElfHeaders(std::ifstream& in, Elf64_Ehdr& header, std::vector<Elf64_Phdr>* segments,
                    std::vector<Elf64_Shdr>* sections) {
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  if (segments) {
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 256) return false;
    segments->resize(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    if (!in.read(reinterpret_cast<char*>(segments->data()),
                 static_cast<std::streamsize>(segments->size() * sizeof(Elf64_Phdr))))
      return false;
  }
  if (sections) {
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > 4096 || header.e_shstrndx >= header.e_shnum)
      return false;
    sections->resize(header.e_shnum);
    in.seekg(static_cast<std::streamoff>(header.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections->data()),
                 static_cast<std::streamsize>(sections->size() * sizeof(Elf64_Shdr))))
      return false;
  }
  return true;
}

// The entry point a shared object's header names (linked with "-e"), as an offset from its load
// address; 0 when there is none or it lies outside every executable load segment.
std::uint64_t ElfEntryOffset(const fs::path& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  Elf64_Ehdr header{};
  std::vector<Elf64_Phdr> segments;
  if (!ReadElfHeaders(in, header, &segments, nullptr) || header.e_type != ET_DYN || header.e_entry == 0) return 0;
  for (const auto& segment : segments)
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) && header.e_entry >= segment.p_vaddr &&
        header.e_entry - segment.p_vaddr < segment.p_memsz)
      return header.e_entry;
  return 0;
}

// The resources a shared object carries: the compiled resource file in its section ".rsrc" (the
// section a Windows module keeps its resources in). nullopt without such a section; an empty
// vector when the section cannot be read.
std::optional<std::vector<std::uint8_t>> ElfResourceSection(const fs::path& hostPath) {
  constexpr std::string_view kName = ".rsrc";
  constexpr std::uint64_t kMaxSize = 64u << 20;
  std::ifstream in(hostPath, std::ios::binary);
  Elf64_Ehdr header{};
  std::vector<Elf64_Shdr> sections;
  if (!ReadElfHeaders(in, header, nullptr, &sections)) return std::nullopt;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  for (const auto& section : sections) {
    if (section.sh_name >= names.sh_size || names.sh_size - section.sh_name < kName.size() + 1) continue;
    std::string name(kName.size() + 1, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(names.sh_offset + section.sh_name));
    if (!in.read(name.data(), static_cast<std::streamsize>(name.size())) || name.compare(0, kName.size(), kName) != 0 ||
        name.back() != '\0')
      continue;
    if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxSize) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> bytes(section.sh_size);
    in.seekg(static_cast<std::streamoff>(section.sh_offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
      return std::vector<std::uint8_t>{};
    return bytes;
  }
  return std::nullopt;
}

HMODULE LoadModule(std::u16string_view fileName, DWORD flags, std::u16string_view alteredFolder, int depth);

// Loads the imports of `m`, searched with `alteredFolder` in place of the application's folder when
// it is set (and so on down the imports of the imports). ERROR_SUCCESS, or the error of the first
// that cannot be loaded (the others are freed). An import that is itself still loading further up
// (a cycle) is not counted: its reference is the outer load's.
DWORD LoadImports(Loader& loader, Module& m, std::u16string_view alteredFolder, int depth) {
  for (const std::string& name : WindowsImports(m.hostPath)) {
    HMODULE import = LoadModule(qv::Utf8ToUtf16(name), 0, alteredFolder, depth + 1);
    if (!import) {
      DWORD error = GetLastError();
      for (HMODULE loaded : m.imports) FreeLibrary(loaded);
      m.imports.clear();
      return error;
    }
    auto imported = loader.Find(import);
    if (imported && !imported->loading && !imported->builtin) m.imports.push_back(import);
  }
  return ERROR_SUCCESS;
}

// Completes a shared object for use: its imports, then the object itself. On failure nothing it
// loaded stays loaded; the module's own table entry is the caller's to drop.
DWORD Resolve(Loader& loader, Module& m, std::u16string_view importFolder, int depth) {
  m.loading = true;
  DWORD error = LoadImports(loader, m, importFolder, depth);
  m.loading = false;
  if (error != ERROR_SUCCESS) return error;
  if (!m.dl) {
    m.dl = dlopen(m.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.dl) {
      for (HMODULE import : m.imports) FreeLibrary(import);
      m.imports.clear();
      return ERROR_BAD_EXE_FORMAT;
    }
    link_map* map = nullptr;
    if (dlinfo(m.dl, RTLD_DI_LINKMAP, &map) == 0) m.linkMap = map;
  }
  m.resolved = true;
  return ERROR_SUCCESS;
}

HMODULE LoadModule(std::u16string_view fileName, DWORD flags, std::u16string_view alteredFolder, int depth) {
  constexpr DWORD kSupported = DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH;
  if (flags & ~kSupported) return Fail(ERROR_INVALID_PARAMETER);
  if (fileName.empty()) return Fail(ERROR_MOD_NOT_FOUND);
  if (fileName.find(u'\0') != std::u16string_view::npos) return Fail(ERROR_INVALID_NAME);
  if (depth > kMaxImportDepth) return Fail(ERROR_DLL_INIT_FAILED);
  std::u16string name = WithDefaultExtension(fileName);
  const bool full = !(flags & DONT_RESOLVE_DLL_REFERENCES);

  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  std::shared_ptr<Module> existing;
  std::u16string windowsPath;
  fs::path hostPath;
  if (!HasFolder(name)) existing = loader.FindByBaseName(name);
  if (!existing) {
    if (DWORD error = Locate(name, alteredFolder, windowsPath, hostPath); error != ERROR_SUCCESS) return Fail(error);
    existing = loader.FindByHostPath(hostPath);
  }
  // The imports of a module are looked for in the folder an altered search started from, or, when
  // this load starts one (LOAD_WITH_ALTERED_SEARCH_PATH with a full path), beside the module.
  auto importFolderOf = [&](const Module& m) {
    if (!alteredFolder.empty()) return std::u16string(alteredFolder);
    if ((flags & LOAD_WITH_ALTERED_SEARCH_PATH) && IsFullPath(name)) return std::u16string(FolderOf(m.windowsPath));
    return std::u16string();
  };
  if (existing) {
    if (existing->loading) {  // a cycle of imports reached a module still loading
      SetLastError(ERROR_SUCCESS);
      return Loader::HandleOf(existing->id);
    }
    if (!existing->builtin) ++existing->refs;
    auto dropReference = [&](DWORD error) {
      --existing->refs;
      if (existing->refs == 0) Unload(loader, existing);
      return Fail(error);
    };
    // Loaded earlier without its references resolved: this full load completes it.
    if (full && existing->sharedObject && !existing->resolved) {
      if (DWORD error = Resolve(loader, *existing, importFolderOf(*existing), depth); error != ERROR_SUCCESS)
        return dropReference(error);
    }
    if (!existing->attached && existing->dl && full) {
      existing->attached = true;
      if (!CallDllMain(existing, DLL_PROCESS_ATTACH)) {
        existing->attached = false;
        return dropReference(ERROR_DLL_INIT_FAILED);
      }
    }
    SetLastError(ERROR_SUCCESS);
    return Loader::HandleOf(existing->id);
  }

  auto m = std::make_shared<Module>();
  m->windowsPath = windowsPath;
  m->baseNameLower = Lower(BaseName(windowsPath));
  m->hostPath = hostPath;
  m->refs = 1;
  switch (Sniff(hostPath)) {
    case FileKind::kMissing: return Fail(ERROR_MOD_NOT_FOUND);
    case FileKind::kUnknown: return Fail(ERROR_BAD_EXE_FORMAT);
    case FileKind::kResources: {
      DWORD error = ERROR_BAD_FORMAT;
      auto res = qv::ResFile::Load(hostPath.string(), &error);
      if (!res) return Fail(error);
      m->resources = std::make_shared<const qv::ResFile>(std::move(*res));
      break;
    }
    case FileKind::kSharedObject: {
      m->sharedObject = true;
      m->entryOffset = ElfEntryOffset(hostPath);
      if (auto section = ElfResourceSection(hostPath)) {
        DWORD error = ERROR_BAD_FORMAT;
        auto res = qv::ResFile::Parse(std::move(*section), &error);
        if (!res) return Fail(ERROR_BAD_EXE_FORMAT);
        m->resources = std::make_shared<const qv::ResFile>(std::move(*res));
      }
      break;
    }
  }
  m->id = loader.AllocateId();
  if (m->id == 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // In the table before its imports load, so that a cycle of imports finds it instead of loading it
  // again without end.
  loader.modules[m->id] = m;
  if (m->sharedObject) {
    if (full) {
      if (DWORD error = Resolve(loader, *m, importFolderOf(*m), depth); error != ERROR_SUCCESS) {
        loader.modules.erase(m->id);
        return Fail(error);
      }
    } else {
      // Without resolving references no other module is loaded. The object opens only when what it
      // needs is already there; otherwise it stays closed until a full load.
      m->dl = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
      link_map* map = nullptr;
      if (m->dl && dlinfo(m->dl, RTLD_DI_LINKMAP, &map) == 0) m->linkMap = map;
    }
  }
  if (m->dl && full) {
    m->attached = true;
    if (!CallDllMain(m, DLL_PROCESS_ATTACH)) {
      // Windows tells a module that refused to attach that it is detached again, then unloads it.
      Unload(loader, m);
      return Fail(ERROR_DLL_INIT_FAILED);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return Loader::HandleOf(m->id);
}

HMODULE FindLoaded(std::u16string_view moduleName) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  std::u16string name = WithDefaultExtension(moduleName);
  std::shared_ptr<Module> m;
  if (!HasFolder(name)) {
    m = loader.FindByBaseName(name);
  } else if (auto host = qv::Machine::IsOpen() ? qv::HostPathFromWindows(name) : std::nullopt) {
    m = loader.FindByHostPath(Canonical(*host));
  }
  if (!m) return Fail(ERROR_MOD_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return Loader::HandleOf(m->id);
}

// KERNEL32's exports that code looks up by name at run time.
FARPROC AsProc(auto function) { return reinterpret_cast<FARPROC>(function); }

[[maybe_unused]] const bool kernelRegistered = [] {
  qv::RegisterBuiltinModule(u"kernel32.dll", {
                                                 {"LoadLibraryExA", AsProc(&LoadLibraryExA)},
                                                 {"LoadLibraryExW", AsProc(&LoadLibraryExW)},
                                                 {"LoadLibraryW", AsProc(&LoadLibraryW)},
                                                 {"FreeLibrary", AsProc(&FreeLibrary)},
                                                 {"GetProcAddress", AsProc(&GetProcAddress)},
                                                 {"GetModuleHandleW", AsProc(&GetModuleHandleW)},
                                                 {"GetModuleFileNameW", AsProc(&GetModuleFileNameW)},
                                             });
  return true;
}();

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
  return LoadModule(fileName, 0, u"", 0);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags) {
  if (!fileName || reserved) return Fail(ERROR_INVALID_PARAMETER);
  return LoadModule(fileName, flags, u"", 0);
}

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags) {
  if (!fileName || reserved) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string name;
  if (!AnsiName(fileName, name)) return Fail(ERROR_MOD_NOT_FOUND);
  return LoadModule(name, flags, u"", 0);
}

BOOL FreeLibrary(HMODULE module) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  auto m = loader.Find(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!m->builtin && --m->refs == 0) Unload(loader, m);
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (!moduleName) return Fail(ERROR_MOD_NOT_FOUND);  // no process image stands behind the host
  return FindLoaded(moduleName);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  std::u16string name;
  if (!moduleName || !AnsiName(moduleName, name)) return Fail(ERROR_MOD_NOT_FOUND);
  return FindLoaded(name);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  auto m = loader.Find(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An ordinal (a value below 64K): no module here exports by number.
  if (!procName || reinterpret_cast<uintptr_t>(procName) <= 0xFFFF) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = nullptr;
  if (m->builtin) {
    auto it = qv::IsProcFaulted(m->baseNameLower, procName) ? m->exports.end() : m->exports.find(procName);
    if (it != m->exports.end()) proc = it->second;
  } else if (m->dl && !qv::IsProcFaulted(m->baseNameLower, procName)) {
    proc = reinterpret_cast<FARPROC>(dlsym(m->dl, procName));
  }
  SetLastError(proc ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
  return proc;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::u16string path;
  {
    Loader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    auto m = module ? loader.Find(module) : nullptr;
    if (!m) {
      SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->windowsPath;
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(fileName, path.data(), path.size() * sizeof(char16_t));
    fileName[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(fileName, path.data(), (size - 1) * sizeof(char16_t));
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

namespace qv {

std::optional<std::vector<std::uint8_t>> SharedObjectResources(const std::filesystem::path& hostPath) {
  return ElfResourceSection(hostPath);
}

std::shared_ptr<const ResFile> ModuleResources(HMODULE module, DWORD* error) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  auto m = loader.Find(module);
  if (!m) {
    if (error) *error = module ? ERROR_INVALID_HANDLE : ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  if (!m->resources && error) *error = ERROR_RESOURCE_DATA_NOT_FOUND;
  return m->resources;
}

std::shared_ptr<const ResFile> FileResources(std::u16string_view fileName, DWORD* error) {
  auto fail = [error](DWORD why) -> std::shared_ptr<const ResFile> {
    if (error) *error = why;
    return nullptr;
  };
  std::u16string windowsPath;
  fs::path hostPath;
  if (const DWORD why = Locate(fileName, u"", windowsPath, hostPath); why != ERROR_SUCCESS) return fail(why);
  {
    Loader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    if (auto loaded = loader.FindByHostPath(hostPath))
      return loaded->resources ? loaded->resources : fail(ERROR_RESOURCE_DATA_NOT_FOUND);
  }
  DWORD why = ERROR_BAD_FORMAT;
  std::optional<ResFile> res;
  switch (Sniff(hostPath)) {
    case FileKind::kMissing: return fail(ERROR_FILE_NOT_FOUND);
    case FileKind::kUnknown: return fail(ERROR_BAD_EXE_FORMAT);
    case FileKind::kResources: res = ResFile::Load(hostPath.string(), &why); break;
    case FileKind::kSharedObject: {
      auto section = ElfResourceSection(hostPath);
      if (!section) return fail(ERROR_RESOURCE_DATA_NOT_FOUND);
      res = ResFile::Parse(std::move(*section), &why);
      break;
    }
  }
  if (!res) return fail(why);
  return std::make_shared<const ResFile>(std::move(*res));
}

HMODULE ModuleFromAddress(const void* address) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  auto m = loader.FindByAddress(address);
  return m ? Loader::HandleOf(m->id) : nullptr;
}

void SetStandInHost(const QvStandInHost* host) { g_standInHost = host; }

void RegisterBuiltinModule(std::u16string_view name, std::vector<std::pair<std::string, FARPROC>> exports) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mutex);
  std::u16string full = WithDefaultExtension(name);
  auto m = loader.FindByBaseName(full);
  if (!m || !m->builtin) {
    m = std::make_shared<Module>();
    m->builtin = true;
    m->windowsPath = std::u16string(kSystemFolder) + full;
    m->baseNameLower = Lower(full);
    m->id = loader.AllocateId();
    loader.modules[m->id] = m;
  }
  for (auto& [proc, address] : exports) m->exports[proc] = address;
}

}  // namespace qv

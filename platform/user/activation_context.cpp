/*
 * Creates activation contexts from manifests held in resource modules and keeps a stack of the
 * active ones for each thread. CreateActCtxW reads the module's resources, and MakeContext accepts
 * only a manifest that depends on common controls 6, so a live handle needs no data beyond a
 * reference count. Creation, activation and AddRefActCtx each take a reference; ReleaseActCtx and
 * DeactivateActCtx give them back. The table of live contexts is shared between threads under its
 * mutex, while the stacks are thread-local and need no lock.
 */
#include "platform/user/activation_context.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/res_file.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/user/window_internal.h"

namespace {

constexpr WORD kManifestType = 24;                    // RT_MANIFEST
constexpr std::uintmax_t kLargestModule = 64u << 20;  // a resource module larger than this is refused

struct Context {
  int references = 0;
};

// Handles are numbers counted up from 1, not pointers, so a stale handle simply misses in the map
// and a live one never equals null.
struct Contexts {
  std::mutex mutex;
  std::map<std::uintptr_t, Context> live;
  std::uintptr_t next = 1;
  ULONG_PTR nextCookie = 1;
};

Contexts& Table() {
  static Contexts* table = new Contexts;  // never destroyed: windows may be touched at exit
  return *table;
}

// One activation; a null context is a valid entry that hides the contexts beneath it until its
// cookie is deactivated.
struct Frame {
  ULONG_PTR cookie;
  HANDLE context;
};
thread_local std::vector<Frame> t_stack;

// Failure is INVALID_HANDLE_VALUE rather than null, because null stands for "no context" elsewhere
// here.
HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Gives back one reference and erases the context with the last one. The caller holds the table's
// mutex; an unknown handle is ignored.
void Drop(Contexts& t, HANDLE context) {
  auto it = t.live.find(reinterpret_cast<std::uintptr_t>(context));
  if (it != t.live.end() && --it->second.references <= 0) t.live.erase(it);
}

// Compares without regard to case; the casts matter because tolower is undefined for negative char
// values.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool Named(const xmlNode* node, std::string_view local) {
  return node && node->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(node->name) == local;
}

// An <assemblyIdentity> inside <dependency><dependentAssembly> that names common controls 6, anywhere
// below `parent`. Element and attribute names count without their prefixes. The parser bounds the
// depth of the tree, and with it this walk.
bool DependsOnCommonControls6(const xmlNode* parent) {
  for (const xmlNode* node = parent->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    // The parent of the root element is the document node, which Named rejects by its type, so
    // looking two levels up is harmless there.
    if (Named(node, "assemblyIdentity") && Named(parent, "dependentAssembly") && Named(parent->parent, "dependency")) {
      std::string assembly, version;
      for (const xmlAttr* a = node->properties; a; a = a->next) {
        // libxml2 allocates this string and the caller frees it; null counts as empty text.
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        const std::string_view name = reinterpret_cast<const char*>(a->name);
        if (name == "name") assembly = text;
        if (name == "version") version = text;
      }
      if (SameText(assembly, "Microsoft.Windows.Common-Controls") && version.rfind("6.", 0) == 0) return true;
    }
    if (DependsOnCommonControls6(node)) return true;
  }
  return false;
}

// ERROR_SUCCESS for a manifest naming common controls 6, else the error CreateActCtxW reports. Nothing
// is fetched from the network and no entity of a DTD is loaded.
DWORD CheckManifest(std::span<const std::uint8_t> bytes) {
  // xmlReadMemory takes its length as an int, so a larger size would be narrowed to a wrong value.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return ERROR_SXS_MANIFEST_PARSE_ERROR;
  xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                              nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return ERROR_SXS_MANIFEST_PARSE_ERROR;
  const xmlNode* root = xmlDocGetRootElement(doc);
  bool named = root && Named(root, "assembly") && DependsOnCommonControls6(root);
  xmlFreeDoc(doc);
  // A manifest that parses but lacks the dependency gets a different error from one that is not
  // well-formed XML.
  return named ? ERROR_SUCCESS : ERROR_SXS_CANT_GEN_ACTCTX;
}

}  // namespace

namespace qv::user::detail {
// Null means either an empty stack or a null context on top. No reference is added, so a caller
// that keeps the handle pairs AddRefActCtx with ReleaseActCtx.
HANDLE ActiveActCtx() { return t_stack.empty() ? nullptr : t_stack.back().context; }

void AddRefActCtx(HANDLE context) {
  if (!context) return;
  Contexts& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.live.find(reinterpret_cast<std::uintptr_t>(context));
  if (it != t.live.end()) ++it->second.references;
}
}  // namespace qv::user::detail

namespace {
HANDLE MakeContext(std::vector<std::uint8_t> bytes, LPCWSTR name);
}  // namespace

HANDLE CreateActCtxW(PCACTCTXW pActCtx) {
  // The structure need only reach to the end of lpResourceName; the fields after it are not read.
  constexpr ULONG kNeeded = offsetof(ACTCTXW, lpResourceName) + sizeof(LPCWSTR);
  if (!pActCtx || pActCtx->cbSize < kNeeded || !pActCtx->lpSource) return Fail(ERROR_INVALID_PARAMETER);
  constexpr DWORD kAccepted =
      ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID | ACTCTX_FLAG_LANGID_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  // The resource name flag is required. The architecture and language flags are tolerated but
  // their fields go unused, and any other flag is refused.
  if (!(pActCtx->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) || (pActCtx->dwFlags & ~kAccepted) ||
      !pActCtx->lpResourceName)
    return Fail(ERROR_INVALID_PARAMETER);
  // A knob set to "1" on the open machine makes otherwise valid requests fail; an unset knob
  // counts as "0".
  if (qv::Machine::IsOpen() && qv::Machine::Current().Knob(qv::user::kFaultCreateActCtx).value_or("0") == "1")
    return Fail(ERROR_SXS_CANT_GEN_ACTCTX);

  auto path = qv::HostPathFromWindows(pActCtx->lpSource);
  if (!path) return Fail(ERROR_FILE_NOT_FOUND);
  std::ifstream in(*path, std::ios::binary);
  if (!in) return Fail(ERROR_FILE_NOT_FOUND);
  // The header first: a file that is no resource module is not read whole; a shared object gives
  // the resources of its ".rsrc" section.
  std::vector<std::uint8_t> bytes(qv::kResSignatureSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const bool whole = in.gcount() == static_cast<std::streamsize>(bytes.size());
  if (whole && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
    auto section = qv::SharedObjectResources(*path);
    if (!section) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    if (section->size() > kLargestModule) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    bytes = std::move(*section);
    return MakeContext(std::move(bytes), pActCtx->lpResourceName);
  }
  if (!whole || !qv::ResFile::HasSignature(bytes)) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
  std::error_code sizeError;
  std::uintmax_t size = std::filesystem::file_size(*path, sizeError);
  if (sizeError || size > kLargestModule) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  bytes.resize(static_cast<std::size_t>(size));
  // The stream already stands just past the signature, so the rest is read in behind it.
  in.read(reinterpret_cast<char*>(bytes.data() + qv::kResSignatureSize),
          static_cast<std::streamsize>(size - qv::kResSignatureSize));
  // Trims to the bytes really read, in case the file became shorter after its size was taken.
  bytes.resize(qv::kResSignatureSize + static_cast<std::size_t>(in.gcount()));
  return MakeContext(std::move(bytes), pActCtx->lpResourceName);
}

namespace {

// A context from the manifest `name` of a compiled resource file.
HANDLE MakeContext(std::vector<std::uint8_t> bytes, LPCWSTR name) {
  DWORD error = 0;
  auto file = qv::ResFile::Parse(std::move(bytes), &error);
  if (!file) return Fail(error);
  qv::ResId type = qv::ResId::Ordinal(kManifestType);
  if (!file->HasType(type)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  // An integer resource name carries its ordinal in the pointer value itself and must not be read
  // as a string.
  qv::ResId id = IS_INTRESOURCE(name) ? qv::ResId::Ordinal(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)))
                                      : qv::ResId::Named(name);
  const qv::ResEntry* entry = file->Find(type, id, std::nullopt);
  if (!entry) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  if (DWORD problem = CheckManifest(file->Data(*entry)); problem != ERROR_SUCCESS) return Fail(problem);

  Contexts& t = Table();
  // Locked only once parsing is done, so a slow manifest does not hold up other threads.
  std::lock_guard lock(t.mutex);
  std::uintptr_t handle = t.next++;
  t.live[handle].references = 1;
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

void ReleaseActCtx(HANDLE hActCtx) {
  Contexts& t = Table();
  std::lock_guard lock(t.mutex);
  Drop(t, hActCtx);
}

// Pushes a context, or null, on the calling thread's stack and hands out the cookie that
// identifies this one activation, even when the same context is activated twice.
BOOL ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie) {
  if (!lpCookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Contexts& t = Table();
  std::lock_guard lock(t.mutex);
  if (hActCtx) {
    auto it = t.live.find(reinterpret_cast<std::uintptr_t>(hActCtx));
    if (it == t.live.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The stack entry owns this reference, so the context outlives a ReleaseActCtx by its creator
    // while it is still active.
    ++it->second.references;
  }
  *lpCookie = t.nextCookie++;
  t_stack.push_back(Frame{*lpCookie, hActCtx});
  return TRUE;
}

BOOL DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie) {
  // Searches only the calling thread's stack, from the top, so a cookie from another thread is not
  // found.
  auto at = std::find_if(t_stack.rbegin(), t_stack.rend(), [&](const Frame& f) { return f.cookie == ulCookie; });
  if (at == t_stack.rend()) {
    SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
    return FALSE;
  }
  // A cookie below the top is refused unless the force flag is given; then the activations above
  // it are ended as well.
  if (at != t_stack.rbegin() && !(dwFlags & DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION)) {
    SetLastError(ERROR_SXS_EARLY_DEACTIVATION);
    return FALSE;
  }
  Contexts& t = Table();
  std::lock_guard lock(t.mutex);
  // Index of the matched frame, which is also the number of frames left. With three frames and a
  // match on the middle one, rend() - at is 2 and keep is 1, so frames 1 and 2 are dropped.
  std::size_t keep = static_cast<std::size_t>(t_stack.rend() - at) - 1;
  for (std::size_t i = keep; i < t_stack.size(); ++i)
    if (t_stack[i].context) Drop(t, t_stack[i].context);
  t_stack.resize(keep);
  return TRUE;
}

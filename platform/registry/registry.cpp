/*
 * Implements the Windows registry calls on two tables of the machine database, one for keys and
 * one for values. A call checks the tables, begins a transaction, lets the cache follow the
 * database, resolves the handle to a row id, walks the sub-key path and then reads or writes;
 * GuardDbCall holds the connection lock throughout and turns failures into Win32 errors. Handles
 * live in process memory under their own mutex and carry a row id, the granted access and the
 * machine generation. Writers also move last-write times and make the next call start with an
 * empty cache.
 */
#include "platform/registry/registry.h"

#include <sqlite3.h>

#include <locale.h>
#include <atomic>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/read_cache.h"

namespace qv::registry {

namespace {
locale_t UnicodeLocale() {
  // Made once and kept for the life of the process. An explicit locale keeps folding independent
  // of whatever setlocale has chosen; if neither locale can be made, FoldName folds ASCII only.
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}
}  // namespace

std::u16string FoldName(std::u16string_view name) {
  // The result has as many units as the name. It is also what the fold columns store, so a change
  // to this mapping would leave existing rows with folds that lookups no longer produce.
  std::u16string out(name);
  locale_t locale = UnicodeLocale();
  for (char16_t& c : out) {
    if (c < 0x80) {
      // ASCII is folded without the locale: "Size" and "SIZE" both give "SIZE". A surrogate is
      // only half a character and is never mapped.
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    } else if (locale && (c < 0xD800 || c > 0xDFFF)) {
      // Simple one-to-one mapping only; a mapping that leaves the BMP keeps the unit as it is.
      wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
      if (upper <= 0xFFFF && (upper < 0xD800 || upper > 0xDFFF)) c = static_cast<char16_t>(upper);
    }
  }
  return out;
}

// The Windows size-query protocol for a value's data: no buffer answers the size, a small buffer
// answers ERROR_MORE_DATA with the size needed, and nothing is written past *lpcbData.
DWORD CopyValueData(const std::vector<std::uint8_t>& data, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  if (!lpcbData) return ERROR_SUCCESS;
  const auto size = static_cast<DWORD>(data.size());
  if (!lpData) {
    *lpcbData = size;
    return ERROR_SUCCESS;
  }
  // With 6 bytes of data and room for 4, the caller gets ERROR_MORE_DATA and the number 6, and its
  // buffer is untouched.
  if (*lpcbData < size) {
    *lpcbData = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (size) std::memcpy(lpData, data.data(), size);
  *lpcbData = size;
  return ERROR_SUCCESS;
}

}  // namespace qv::registry

namespace {

using qv::DbStatement;
using qv::MachineDb;

// These ids must match the rows that kSchema inserts.
constexpr std::int64_t kMachineRoot = 1;
constexpr std::int64_t kUsersRoot = 2;
constexpr std::int64_t kClassesRoot = 3;
constexpr std::int64_t kNoKey = -1;  // a hive that does not exist yet: reads find nothing in it

// The roots have parent 0, which ends the climb in Touch, and their one-byte folds keep them
// distinct under UNIQUE(parent, fold). That constraint also stops two names differing only in case
// from sitting under one key. AUTOINCREMENT never gives a deleted row's id to a new one, so a
// handle to a deleted key cannot come to mean another key. OR IGNORE leaves roots that are already
// there as they are.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  last_write INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_values(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
INSERT OR IGNORE INTO reg_keys(id, parent, name, fold) VALUES
  (1, 0, X'', X'01'), (2, 0, X'', X'02'), (3, 0, X'', X'03');
)sql";

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

REGSAM EffectiveAccess(REGSAM sam) {
  // The WOW64 flags choose between registry views, and there is a single tree here, so they are
  // dropped. Generic bits stay set beside the specific rights they bring in; later checks look
  // only at the specific ones.
  REGSAM access = sam & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (access & kGenericRead) access |= KEY_READ;
  if (access & kGenericWrite) access |= KEY_WRITE;
  if (access & kGenericExecute) access |= KEY_EXECUTE;
  if (access & (kGenericAll | kMaximumAllowed)) access |= KEY_ALL_ACCESS;
  return access;
}

// --- handles -------------------------------------------------------------------------------------

struct OpenKey {
  // Only the row id is kept, so Resolve must check on each use that the row still exists.
  std::int64_t id;
  REGSAM access;
  // Row ids mean something only in the database they came from; Resolve refuses a handle from
  // another generation.
  unsigned generation;
};

// Guards both the table and the counter below. It is separate from the connection lock because
// RegCloseKey takes no connection lock.
std::mutex g_handlesMutex;
std::unordered_map<std::uintptr_t, OpenKey> g_handles;
std::uintptr_t g_nextHandle = 0x1000;

HKEY NewHandle(std::int64_t id, REGSAM access) {
  std::lock_guard lock(g_handlesMutex);
  // Values go up in steps of 4 from 0x1000 and a closed one is not handed out again, so a stale
  // handle is not mistaken for a newer key.
  std::uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_handles[value] = OpenKey{id, access, qv::Machine::Current().Generation()};
  return reinterpret_cast<HKEY>(value);
}

// --- names ---------------------------------------------------------------------------------------

std::string NameBytes(std::u16string_view name) {
  // Keeps the spelling the caller gave, for enumeration to return; lookups use FoldBytes instead.
  std::string bytes;
  bytes.reserve(name.size() * 2);
  qv::AppendUtf16LE(bytes, name);
  return bytes;
}

// Big-endian, so that comparing the bytes orders names by their UTF-16 units.
std::string FoldBytes(std::u16string_view name) {
  std::u16string folded = qv::registry::FoldName(name);
  std::string bytes;
  bytes.reserve(folded.size() * 2);
  for (char16_t c : folded) {
    // "A" (U+0041) gives 00 41 and U+0100 gives 01 00, so "A" sorts first; with the low byte in
    // front, 41 00 would sort after 00 01.
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  return bytes;
}

std::u16string NameFromBytes(const std::vector<std::uint8_t>& bytes) {
  return qv::LoadUtf16LEUnits(bytes.data(), bytes.size());
}

// A missing name means the same as an empty one: the default value, or the key itself when it is a
// path.
std::u16string_view OptionalText(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Splits "A\B\C" into its components. A trailing backslash is allowed; a leading one, an empty
// component in the middle or an over-long component is not.
DWORD SplitPath(std::u16string_view path, std::vector<std::u16string_view>& parts) {
  // The parts are views into the caller's path and must not outlive it. An empty path gives no
  // parts and so stands for the starting key.
  parts.clear();
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == u'\\') return ERROR_BAD_PATHNAME;
  // Only one backslash is taken off: "A\B\" gives A and B, but a second one at the end leaves an
  // empty part, which is refused below.
  if (path.back() == u'\\') path.remove_suffix(1);
  std::size_t start = 0;
  // The "<=" gives a backslash left at the end one more pass, so that the empty part behind it is
  // seen. For "A\B" start goes 0, 2, 4 and the loop ends past size 3.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > qv::registry::kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.push_back(part);
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// --- database ------------------------------------------------------------------------------------

// The tables are made once per machine; a machine that has them already is only read, so that a
// read-only machine.db still answers reads.
std::atomic<unsigned> g_schemaGeneration{0};

// Guarded by the machine database's connection lock, which every registry call holds.
qv::registry::ReadCache g_cache;

// The start of every registry call: the tables are there.
void BeginCall(MachineDb& db) {
  unsigned generation = qv::Machine::Current().Generation();
  // After the first successful call on a machine this is the only work done.
  if (g_schemaGeneration.load() == generation) return;
  DbStatement present(db,
                      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('reg_keys', 'reg_values')");
  // Anything but both tables present runs the schema, whose statements leave existing tables and
  // roots alone.
  if (!present.Step() || present.Int(0) != 2) db.EnsureSchema("registry", kSchema);
  // Stored only once the tables are there, so a failure above is tried again by the next call.
  g_schemaGeneration.store(generation);
}

// Called once the call's transaction has begun: the cache is checked against the state that the
// transaction reads, so that what it answers and what is read anew belong to one state.
void FollowDatabase(MachineDb& db) { g_cache.Follow(db, qv::Machine::Current().Generation()); }

// Declared first in a call that writes, so that it runs last: whatever the call read before or
// while writing is dropped from the cache, even when it fails halfway.
struct WriteNote {
  // Only a counter moves here; the entries themselves go when the next call runs Follow. The
  // destructor still runs under the connection lock, since the note lives inside the guarded body.
  ~WriteNote() { g_cache.NoteWrite(); }
};

std::int64_t Now() { return static_cast<std::int64_t>(qv::ClockNow()); }

FILETIME ToFileTime(std::int64_t value) { return qv::ToFileTime(static_cast<ULONGLONG>(value)); }

// A read that sees one consistent state: joins the caller's transaction or runs its own.
class ReadScope {
 public:
  explicit ReadScope(MachineDb& db) : db_(db) {
    // Autocommit is on only when no transaction is open. SQLite refuses a BEGIN inside another
    // transaction, so in that case the open one is used.
    if (sqlite3_get_autocommit(db_.Handle())) {
      db_.ExecKept("BEGIN");
      owner_ = true;
    }
  }
  ~ReadScope() {
    // A joined transaction is left for its owner to end.
    if (owner_) db_.StepKept("COMMIT");
  }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  MachineDb& db_;
  bool owner_ = false;
};

std::u16string CurrentUser() {
  auto user = qv::Machine::Current().Knob(qv::knob::kUser);
  // An unset or empty user name falls back to "User". The name is asked for on each use, so it
  // decides anew which hive HKEY_CURRENT_USER means.
  return qv::Utf8ToUtf16(user && !user->empty() ? *user : "User");
}

std::optional<std::int64_t> FindChild(MachineDb& db, std::int64_t parent, std::u16string_view name) {
  std::string fold = FoldBytes(name);
  // A cached answer may itself be empty, meaning the key is known to be missing; that too is
  // returned without a query.
  if (auto cached = g_cache.Child(parent, fold)) return *cached;
  DbStatement st(db, "SELECT id FROM reg_keys WHERE parent = ? AND fold = ?");
  st.Bind(1, parent).BindBlob(2, fold.data(), fold.size());
  std::optional<std::int64_t> id;
  if (st.Step()) id = st.Int(0);
  // Misses are kept as well. When the caller goes on to insert this key, the stored miss becomes
  // wrong, and WriteNote is what has it dropped before the next call.
  g_cache.PutChild(parent, fold, id);
  return id;
}

// Called for each use of an open handle, because the key may have been deleted through another
// handle or by another process since it was opened.
bool KeyExists(MachineDb& db, std::int64_t id) {
  if (id == kNoKey) return true;
  if (auto cached = g_cache.Exists(id)) return *cached;
  DbStatement st(db, "SELECT 1 FROM reg_keys WHERE id = ?");
  st.Bind(1, id);
  const bool exists = st.Step();
  g_cache.PutExists(id, exists);
  return exists;
}

// Moves the last-write time of `id` and of every ancestor to `time`.
void Touch(MachineDb& db, std::int64_t id, std::int64_t time) {
  // The chain starts at the key and adds parents until a root, whose parent is 0. For key 9 under
  // key 5 under root 1 it holds 9, 5 and 1. An id without a row, such as the 0 that ParentOf may
  // give, updates nothing.
  DbStatement st(db,
                 "WITH RECURSIVE chain(id) AS (SELECT ? UNION ALL "
                 "SELECT k.parent FROM reg_keys k JOIN chain c ON k.id = c.id WHERE k.parent <> 0) "
                 "UPDATE reg_keys SET last_write = ? WHERE id IN (SELECT id FROM chain)");
  st.Bind(1, id).Bind(2, time).Run();
}

std::int64_t InsertKey(MachineDb& db, std::int64_t parent, std::u16string_view name, std::int64_t time) {
  // The caller must have found the name missing first; a second row with the same parent and fold
  // breaks the UNIQUE constraint and throws SqlError.
  DbStatement st(db, "INSERT INTO reg_keys(parent, name, fold, last_write) VALUES(?, ?, ?, ?)");
  std::string bytes = NameBytes(name), fold = FoldBytes(name);
  st.Bind(1, parent).BindBlob(2, bytes.data(), bytes.size()).BindBlob(3, fold.data(), fold.size()).Bind(4, time);
  st.Run();
  // The id belongs to the insert just made because the connection lock keeps other inserts on this
  // connection out.
  return sqlite3_last_insert_rowid(db.Handle());
}

// The key a handle stands for. For HKEY_CURRENT_USER the user's hive is made when `create` is set;
// otherwise a missing hive is kNoKey (an empty key).
DWORD Resolve(MachineDb& db, HKEY hKey, bool create, std::int64_t& id, REGSAM& access) {
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT || hKey == HKEY_USERS) {
    id = hKey == HKEY_LOCAL_MACHINE ? kMachineRoot : hKey == HKEY_USERS ? kUsersRoot : kClassesRoot;
    // Predefined keys have no handle entry and so no access asked for at opening; they carry full
    // access.
    access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  if (hKey == HKEY_CURRENT_USER) {
    access = KEY_ALL_ACCESS;
    std::u16string user = CurrentUser();
    // The current user's hive is an ordinary key under the users root, named after the user, so
    // the same data is reachable through HKEY_USERS.
    if (auto hive = FindChild(db, kUsersRoot, user)) {
      id = *hive;
    } else if (create) {
      std::int64_t now = Now();
      id = InsertKey(db, kUsersRoot, user, now);
      Touch(db, kUsersRoot, now);
    } else {
      id = kNoKey;
    }
    return ERROR_SUCCESS;
  }
  OpenKey open{};
  {
    // The entry is copied out and the mutex released before any query, so closing a handle
    // elsewhere does not wait for the database.
    std::lock_guard lock(g_handlesMutex);
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(hKey));
    if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
    open = it->second;
  }
  // Must come before the existence check, which would otherwise look up the id in a different
  // machine's database.
  if (open.generation != qv::Machine::Current().Generation()) return ERROR_INVALID_HANDLE;
  if (!KeyExists(db, open.id)) return ERROR_KEY_DELETED;
  id = open.id;
  access = open.access;
  return ERROR_SUCCESS;
}

// Walks `parts` below `id`; ERROR_FILE_NOT_FOUND at the first missing component.
DWORD Walk(MachineDb& db, std::int64_t id, const std::vector<std::u16string_view>& parts, std::int64_t& found) {
  for (auto part : parts) {
    // A hive that is missing has no children, so any path below it is not found.
    if (id == kNoKey) return ERROR_FILE_NOT_FOUND;
    auto child = FindChild(db, id, part);
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  // With no parts this is the starting id, which may be kNoKey; callers that need a real row must
  // check for it.
  found = id;
  return ERROR_SUCCESS;
}

using qv::registry::StoredValue;

std::optional<StoredValue> FindValue(MachineDb& db, std::int64_t key, std::u16string_view name) {
  std::string fold = FoldBytes(name);
  if (auto cached = g_cache.Value(key, fold)) return *cached;
  DbStatement st(db, "SELECT seq, name, type, data FROM reg_values WHERE key = ? AND fold = ?");
  // The default value has an empty name, stored and looked up as an empty BLOB. BindBlob keeps it
  // from becoming NULL, which would match no row.
  st.Bind(1, key).BindBlob(2, fold.data(), fold.size());
  std::optional<StoredValue> value;
  // The row's seq comes along so that writers can update or delete exactly this row.
  if (st.Step()) value = StoredValue{st.Int(0), NameFromBytes(st.Blob(1)), static_cast<DWORD>(st.Int(2)), st.Blob(3)};
  g_cache.PutValue(key, fold, value);
  return value;
}

// Copies a name into a caller's buffer of *lpcch units (terminator included); on success *lpcch is
// the name's length without the terminator.
DWORD CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD lpcch) {
  if (!buffer || !lpcch) return ERROR_INVALID_PARAMETER;
  // The terminator needs a unit too: a name of 3 units does not fit in 3 but fits in 4, and *lpcch
  // then becomes 3. On ERROR_MORE_DATA *lpcch keeps its old value.
  if (*lpcch <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
  buffer[name.size()] = u'\0';
  *lpcch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

void DeleteTree(MachineDb& db, std::int64_t id) {
  static constexpr const char* kSubtree =
      "WITH RECURSIVE sub(id) AS (SELECT ? UNION ALL SELECT k.id FROM reg_keys k JOIN sub s ON k.parent = s.id) ";
  // Values go first, because the subtree is found through reg_keys; once those rows were gone, the
  // values could no longer be traced to it.
  DbStatement values(db, (std::string(kSubtree) + "DELETE FROM reg_values WHERE key IN (SELECT id FROM sub)").c_str());
  values.Bind(1, id).Run();
  DbStatement keys(db, (std::string(kSubtree) + "DELETE FROM reg_keys WHERE id IN (SELECT id FROM sub)").c_str());
  keys.Bind(1, id).Run();
}

std::int64_t ParentOf(MachineDb& db, std::int64_t id) {
  DbStatement st(db, "SELECT parent FROM reg_keys WHERE id = ?");
  st.Bind(1, id);
  return st.Step() ? st.Int(0) : 0;
}

LSTATUS DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool recursive) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return static_cast<LSTATUS>(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    WriteNote note;
    BeginCall(db);
    std::vector<std::u16string_view> parts;
    // The path is checked before a transaction begins, so a malformed one costs no database write
    // lock.
    if (DWORD e = SplitPath(lpSubKey, parts)) return e;
    qv::Transaction tx(db);
    FollowDatabase(db);
    std::int64_t base = 0, id = 0;
    REGSAM access = 0;
    // The hive is not created here, as a deletion has nothing to find in a new one.
    if (DWORD e = Resolve(db, hKey, false, base, access)) return e;
    if (DWORD e = Walk(db, base, parts, id)) return e;
    // An empty path names the key of the handle itself. Roots are refused because the whole tree
    // hangs on their fixed ids, and kNoKey because there is no row to delete.
    if (id == kNoKey || id == kMachineRoot || id == kUsersRoot || id == kClassesRoot) return ERROR_ACCESS_DENIED;
    if (!recursive) {
      // One child is enough to refuse, so the search stops at the first.
      DbStatement children(db, "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
      children.Bind(1, id);
      if (children.Step()) return ERROR_ACCESS_DENIED;
    }
    // Read before the deletion, since the row that holds the parent goes with it.
    std::int64_t parent = ParentOf(db, id);
    DeleteTree(db, id);
    Touch(db, parent, Now());
    tx.Commit();
    return ERROR_SUCCESS;
  }));
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, const void*,
                        HKEY* phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return static_cast<LSTATUS>(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    WriteNote note;
    BeginCall(db);
    std::vector<std::u16string_view> parts;
    if (DWORD e = SplitPath(OptionalText(lpSubKey), parts)) return e;
    qv::Transaction tx(db);
    FollowDatabase(db);
    std::int64_t id = 0;
    REGSAM access = 0;
    // The user's hive is made here if needed, so that a first key can be created under
    // HKEY_CURRENT_USER.
    if (DWORD e = Resolve(db, hKey, true, id, access)) return e;
    bool created = false;
    std::int64_t now = Now();
    for (auto part : parts) {
      if (auto child = FindChild(db, id, part)) {
        id = *child;
        continue;
      }
      // The right is needed once, at the first missing component, and is that of the handle passed
      // in. Opening keys that all exist needs no right to create.
      if (!created && !(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      std::int64_t parent = id;
      id = InsertKey(db, parent, part, now);
      // For "A\B\C" with only A present, B is inserted and A and its ancestors are touched; C then
      // goes under B, which already has this time, so no second touch is needed.
      if (!created) Touch(db, parent, now);
      created = true;
    }
    // The handle is made only after the commit, so a failed commit leaves the caller with a null
    // key and not with a handle to a row that was never stored.
    tx.Commit();
    *phkResult = NewHandle(id, EffectiveAccess(samDesired));
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }));
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, HKEY* phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return static_cast<LSTATUS>(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    BeginCall(db);
    std::vector<std::u16string_view> parts;
    if (DWORD e = SplitPath(OptionalText(lpSubKey), parts)) return e;
    // Opening only reads, so it also works where the database cannot be written.
    ReadScope read(db);
    FollowDatabase(db);
    std::int64_t base = 0, id = 0;
    REGSAM access = 0;
    if (DWORD e = Resolve(db, hKey, false, base, access)) return e;
    if (DWORD e = Walk(db, base, parts, id)) return e;
    // An empty path on HKEY_CURRENT_USER without a hive ends here; a handle needs a real row
    // behind it.
    if (id == kNoKey) return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(id, EffectiveAccess(samDesired));
    return ERROR_SUCCESS;
  }));
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Predefined keys are not in the table; closing them succeeds and they stay usable.
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT || hKey == HKEY_USERS)
    return ERROR_SUCCESS;
  std::lock_guard lock(g_handlesMutex);
  // A second close of the same handle finds no entry and answers ERROR_INVALID_HANDLE. The
  // generation is not looked at, so handles of an earlier machine can still be closed.
  return g_handles.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  // A null pointer with size 0 is allowed and stores empty data.
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::u16string_view name = OptionalText(lpValueName);
  if (name.size() > qv::registry::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return static_cast<LSTATUS>(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    WriteNote note;
    BeginCall(db);
    qv::Transaction tx(db);
    FollowDatabase(db);
    std::int64_t id = 0;
    REGSAM access = 0;
    if (DWORD e = Resolve(db, hKey, true, id, access)) return e;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (auto existing = FindValue(db, id, name)) {
      // An update keeps the row's seq and the first spelling of the name: writing "size" over
      // "Size" still lists "Size", at the same index. The bytes are stored as given, whatever the
      // type says.
      DbStatement st(db, "UPDATE reg_values SET type = ?, data = ? WHERE seq = ?");
      st.Bind(1, dwType).BindBlob(2, lpData, cbData).Bind(3, existing->seq).Run();
    } else {
      DbStatement st(db, "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
      std::string bytes = NameBytes(name), fold = FoldBytes(name);
      st.Bind(1, id).BindBlob(2, bytes.data(), bytes.size()).BindBlob(3, fold.data(), fold.size());
      st.Bind(4, dwType).BindBlob(5, lpData, cbData).Run();
    }
    Touch(db, id, Now());
    tx.Commit();
    return ERROR_SUCCESS;
  }));
}

namespace {

// Runs a read of an open key that needs `required` access; `body` gets the key's row id.
template <class Body>
LSTATUS ReadOpenKey(HKEY hKey, REGSAM required, Body&& body) {
  // The body runs inside the transaction, and its own statements are destroyed when it returns,
  // before ReadScope commits. It may get kNoKey for a user without a hive; queries on that id
  // match no rows.
  return static_cast<LSTATUS>(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    BeginCall(db);
    ReadScope read(db);
    FollowDatabase(db);
    std::int64_t id = 0;
    REGSAM access = 0;
    if (DWORD e = Resolve(db, hKey, false, id, access)) return e;
    if (!(access & required)) return ERROR_ACCESS_DENIED;
    return body(db, id);
  }));
}

}  // namespace

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::u16string_view name = OptionalText(lpValueName);
  return ReadOpenKey(hKey, KEY_QUERY_VALUE, [&](MachineDb& db, std::int64_t id) -> DWORD {
    auto value = FindValue(db, id, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the type is known even after a size query or
    // ERROR_MORE_DATA.
    if (lpType) *lpType = value->type;
    return qv::registry::CopyValueData(value->data, lpData, lpcbData);
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  std::u16string_view name = OptionalText(lpValueName);
  return static_cast<LSTATUS>(qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    WriteNote note;
    BeginCall(db);
    qv::Transaction tx(db);
    FollowDatabase(db);
    std::int64_t id = 0;
    REGSAM access = 0;
    // Without a hive the id is kNoKey, so the lookup below answers ERROR_FILE_NOT_FOUND and
    // nothing is created.
    if (DWORD e = Resolve(db, hKey, false, id, access)) return e;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    auto value = FindValue(db, id, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    DbStatement st(db, "DELETE FROM reg_values WHERE seq = ?");
    st.Bind(1, value->seq).Run();
    Touch(db, id, Now());
    tx.Commit();
    return ERROR_SUCCESS;
  }));
}

// Refused with ERROR_ACCESS_DENIED while the key still has sub-keys, unlike SHDeleteKeyW, which
// removes the whole tree.
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) { return DeleteKey(hKey, lpSubKey, false); }

LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey) { return DeleteKey(hKey, pszSubKey, true); }

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  return ReadOpenKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](MachineDb& db, std::int64_t id) -> DWORD {
    // The index is a position in the folded order: of b, A and c, index 1 is "b". Adding or
    // deleting keys between calls shifts the positions, so a caller that deletes while listing
    // should go from the last index down.
    DbStatement st(db, "SELECT name, last_write FROM reg_keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
    st.Bind(1, id).Bind(2, static_cast<std::int64_t>(dwIndex));
    if (!st.Step()) return ERROR_NO_MORE_ITEMS;
    // A name that does not fit ends the call before the class and time are written.
    if (DWORD e = CopyName(NameFromBytes(st.Blob(0)), lpName, lpcchName)) return e;
    // Keys have no stored class, so an empty one is reported; the terminator is written only when
    // the buffer has room for it.
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(st.Int(1));
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return ReadOpenKey(hKey, KEY_QUERY_VALUE, [&](MachineDb& db, std::int64_t id) -> DWORD {
    // Values come in the order they were first written, and rewriting one does not move it.
    DbStatement st(db, "SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY seq LIMIT 1 OFFSET ?");
    st.Bind(1, id).Bind(2, static_cast<std::int64_t>(dwIndex));
    if (!st.Step()) return ERROR_NO_MORE_ITEMS;
    if (DWORD e = CopyName(NameFromBytes(st.Blob(0)), lpValueName, lpcchValueName)) return e;
    if (lpType) *lpType = static_cast<DWORD>(st.Int(1));
    // The name and type are already written at this point, so ERROR_MORE_DATA here concerns the
    // data alone.
    return qv::registry::CopyValueData(st.Blob(2), lpData, lpcbData);
  });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         FILETIME* lpftLastWriteTime) {
  return ReadOpenKey(hKey, KEY_QUERY_VALUE, [&](MachineDb& db, std::int64_t id) -> DWORD {
    DbStatement keys(db, "SELECT COUNT(*), IFNULL(MAX(length(name)), 0) FROM reg_keys WHERE parent = ?");
    // An aggregate query gives exactly one row even without matches, so the result of Step is not
    // needed; IFNULL turns the missing maximum into 0.
    keys.Bind(1, id).Step();
    DbStatement values(db,
                       "SELECT COUNT(*), IFNULL(MAX(length(name)), 0), IFNULL(MAX(length(data)), 0) "
                       "FROM reg_values WHERE key = ?");
    values.Bind(1, id).Step();
    std::int64_t lastWrite = 0;
    // A missing hive has no row and so no time; 0 is reported.
    if (id != kNoKey) {
      DbStatement self(db, "SELECT last_write FROM reg_keys WHERE id = ?");
      self.Bind(1, id);
      if (self.Step()) lastWrite = self.Int(0);
    }
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(keys.Int(0));
    // Names are BLOBs, so length counts bytes, two for each unit: "Size" takes 8 bytes and is
    // reported as 4. The terminator is not included and the caller must add it.
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(keys.Int(1) / 2);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(values.Int(0));
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(values.Int(1) / 2);
    // Data is measured in bytes and is not halved.
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(values.Int(2));
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(lastWrite);
    return ERROR_SUCCESS;
  });
}

#include "platform/user/window_handles.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"

namespace qv::user {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS user_windows(seq INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL,"
    " started INTEGER NOT NULL, instance INTEGER NOT NULL)";
// Values step by 4 above the desktop's, as window handles do; the last sequence number that fits.
constexpr std::int64_t kStep = 4;
constexpr std::int64_t kLastSeq = (0xFFFFFFFFll - kDesktopHandle) / kStep;

MachineDb* Db() {
  if (!Machine::IsOpen()) return nullptr;
  MachineDb& db = Machine::Current().Db();
  db.EnsureSchema("user.windows", kSchema);
  return &db;
}

// The start time of a process in clock ticks after boot (field 22 of /proc/PID/stat); -1 when the
// process does not exist. 0 when it exists but its start cannot be read.
std::int64_t ProcessStart(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) {
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) == 0) return 0;
    if (pid > 0 && errno == EPERM) return 0;
    return -1;
  }
  std::string line;
  std::getline(in, line);
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && (fields >> field); ++i)
    if (i == 22) return std::strtoll(field.c_str(), nullptr, 10);
  return 0;
}

std::int64_t OwnStart() {
  static const std::int64_t start = ProcessStart(getpid());
  return start;
}

// Handles of this process's destroyed windows whose rows could not be deleted yet (a busy or failing
// database): they count as dead here at once, and every later write tries their rows again.
// They belong to the machine that was open then, and are forgotten when another one is opened.
struct PendingReleases {
  std::mutex mutex;
  std::set<std::uint32_t> handles;
  unsigned machine = 0;
};

unsigned OpenGeneration() {
  try {
    return Machine::IsOpen() ? Machine::Current().Generation() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The pending handles of the open machine; the caller holds the mutex.
std::set<std::uint32_t>& PendingOfThisMachine(PendingReleases& p) {
  unsigned current = OpenGeneration();
  if (p.machine != current) {
    p.handles.clear();
    p.machine = current;
  }
  return p.handles;
}

PendingReleases& Pending() {
  static PendingReleases* pending = new PendingReleases;  // never destroyed: windows may go at exit
  return *pending;
}

bool IsPendingRelease(std::uint32_t handle) {
  PendingReleases& p = Pending();
  std::lock_guard lock(p.mutex);
  return PendingOfThisMachine(p).count(handle) != 0;
}

std::int64_t SeqOf(std::uint32_t handle) { return (handle - kDesktopHandle) / kStep; }

// Deletes the rows of `handles` inside the caller's transaction.
void DeleteRows(MachineDb& db, const std::set<std::uint32_t>& handles) {
  for (std::uint32_t handle : handles)
    DbStatement(db, "DELETE FROM user_windows WHERE seq = ?").Bind(1, SeqOf(handle)).Run();
}

std::set<std::uint32_t> PendingHandles() {
  PendingReleases& p = Pending();
  std::lock_guard lock(p.mutex);
  return PendingOfThisMachine(p);
}

void ForgetPending(const std::set<std::uint32_t>& done) {
  PendingReleases& p = Pending();
  std::lock_guard lock(p.mutex);
  for (std::uint32_t handle : done) PendingOfThisMachine(p).erase(handle);
}

bool OwnerAlive(std::int64_t pid, std::int64_t started) {
  if (pid == getpid()) return started == OwnStart();
  std::int64_t now = ProcessStart(pid);
  return now >= 0 && (now == 0 || started == 0 || now == started);
}

// `count` new handles owned by this process, in one transaction that first sweeps the rows of
// ended processes and this process's released windows; none when the machine cannot be used or
// the values ran out.
std::vector<std::uint32_t> AllocateHandles(std::size_t count, std::uint32_t instance) {
  try {
    MachineDb* db = Db();
    if (!db || count == 0) return {};
    Transaction tx(*db);
    // Rows of processes that ended without destroying their windows.
    std::vector<std::pair<std::int64_t, std::int64_t>> dead;
    {
      DbStatement owners(*db, "SELECT DISTINCT pid, started FROM user_windows");
      while (owners.Step())
        if (!OwnerAlive(owners.Int(0), owners.Int(1))) dead.emplace_back(owners.Int(0), owners.Int(1));
    }
    for (auto [pid, started] : dead)
      DbStatement(*db, "DELETE FROM user_windows WHERE pid = ? AND started = ?").Bind(1, pid).Bind(2, started).Run();
    std::set<std::uint32_t> pending = PendingHandles();
    DeleteRows(*db, pending);
    std::vector<std::uint32_t> handles;
    DbStatement insert(*db, "INSERT INTO user_windows(pid, started, instance) VALUES(?, ?, ?)");
    for (std::size_t i = 0; i < count; ++i) {
      insert.Bind(1, static_cast<std::int64_t>(getpid()))
          .Bind(2, OwnStart())
          .Bind(3, static_cast<std::int64_t>(instance));
      insert.Run();
      std::int64_t seq = sqlite3_last_insert_rowid(db->Handle());
      insert.Reset();
      if (seq < 1 || seq > kLastSeq) return {};  // rolled back
      handles.push_back(static_cast<std::uint32_t>(kDesktopHandle + seq * kStep));
    }
    tx.Commit();
    ForgetPending(pending);
    return handles;
  } catch (const std::exception&) {
    return {};
  } catch (const SqlError&) {
    return {};
  }
}

// This thread's reserved handles, the next one last, and the instance they were made for.
thread_local std::vector<std::uint32_t> t_reserved;
thread_local std::uint32_t t_reservedInstance = 0;

}  // namespace

std::uint32_t AllocateWindowHandle(std::uint32_t instance) {
  if (!t_reserved.empty() && instance == t_reservedInstance) {
    const std::uint32_t handle = t_reserved.back();
    t_reserved.pop_back();
    return handle;
  }
  const std::vector<std::uint32_t> handles = AllocateHandles(1, instance);
  return handles.empty() ? 0 : handles.front();
}

WindowHandleReservation::WindowHandleReservation(std::size_t count, std::uint32_t instance)
    : outerHandles_(std::exchange(t_reserved, {})), outerInstance_(t_reservedInstance) {
  t_reserved = AllocateHandles(count, instance);
  std::reverse(t_reserved.begin(), t_reserved.end());
  t_reservedInstance = instance;
}

WindowHandleReservation::~WindowHandleReservation() {
  for (std::uint32_t handle : t_reserved) MarkWindowHandleReleased(handle);
  if (!t_reserved.empty()) FlushReleasedWindowHandles();
  t_reserved = std::move(outerHandles_);
  t_reservedInstance = outerInstance_;
}

void ReleaseWindowHandle(std::uint32_t handle) {
  MarkWindowHandleReleased(handle);
  FlushReleasedWindowHandles();
}

void MarkWindowHandleReleased(std::uint32_t handle) {
  if (handle <= kDesktopHandle) return;
  PendingReleases& p = Pending();
  std::lock_guard lock(p.mutex);
  PendingOfThisMachine(p).insert(handle);
}

void FlushReleasedWindowHandles() {
  if (PendingHandles().empty()) return;
  try {
    MachineDb* db = Db();
    if (!db) return;
    Transaction tx(*db);
    std::set<std::uint32_t> pending = PendingHandles();
    DeleteRows(*db, pending);
    tx.Commit();
    ForgetPending(pending);
  } catch (const std::exception&) {
  } catch (const SqlError&) {
  }
}

void UpdateWindowInstance(std::uint32_t handle, std::uint32_t instance) {
  try {
    MachineDb* db = Db();
    if (!db) return;
    Transaction tx(*db);
    DbStatement(*db, "UPDATE user_windows SET instance = ? WHERE seq = ?")
        .Bind(1, static_cast<std::int64_t>(instance))
        .Bind(2, (handle - kDesktopHandle) / kStep)
        .Run();
    tx.Commit();
  } catch (const std::exception&) {
  } catch (const SqlError&) {
  }
}

std::optional<LiveWindowRecord> FindLiveWindow(std::uint32_t handle) {
  if (handle <= kDesktopHandle || (handle - kDesktopHandle) % kStep != 0) return std::nullopt;
  if (IsPendingRelease(handle)) return std::nullopt;  // destroyed here, its row not yet deleted
  try {
    MachineDb* db = Db();
    if (!db) return std::nullopt;
    std::lock_guard lock(db->Mutex());
    DbStatement st(*db, "SELECT pid, started, instance FROM user_windows WHERE seq = ?");
    st.Bind(1, (handle - kDesktopHandle) / kStep);
    if (!st.Step() || !OwnerAlive(st.Int(0), st.Int(1))) return std::nullopt;
    return LiveWindowRecord{st.Int(0), static_cast<std::uint32_t>(st.Int(2)), st.Int(0) == getpid()};
  } catch (const std::exception&) {
    return std::nullopt;
  } catch (const SqlError&) {
    return std::nullopt;
  }
}

}  // namespace qv::user

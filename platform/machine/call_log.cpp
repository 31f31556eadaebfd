/*
 * Records each call in two places: a bounded queue in process memory, guarded by g_mutex, and the
 * user_calls table of the current machine's database. LogCall fills the queue first and releases
 * g_mutex before it turns to the database, so a slow write does not hold up readers of the queue.
 * The queue belongs to one machine generation; logging or reading it after the machine has changed
 * empties it first.
 */
#include "platform/machine/call_log.h"

#include <sqlite3.h>

#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/machine/kept_statement.h"
#include "platform/machine/machine.h"

namespace qv {
namespace {

std::mutex g_mutex;
std::deque<LoggedCall> g_calls;  // the newest kProcessCallsKept, on machine g_callsMachine
unsigned g_callsMachine = 0;

// Machine::Open counts generations up from 1, so 0 can stand for no machine.
unsigned CurrentMachine() {
  try {
    return Machine::IsOpen() ? Machine::Current().Generation() : 0;
  } catch (const std::logic_error&) {
    return 0;  // closed meanwhile
  }
}

// Forgets the calls of a machine that is no longer the current one; g_mutex held.
void FollowMachine() {
  unsigned current = CurrentMachine();
  if (current == g_callsMachine) return;
  g_calls.clear();
  g_callsMachine = current;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS user_calls(seq INTEGER PRIMARY KEY AUTOINCREMENT, function TEXT NOT NULL,"
    " texts TEXT NOT NULL, flags INTEGER NOT NULL, result INTEGER NOT NULL, shown INTEGER NOT NULL)";
constexpr char kSeparator = '\x1f';

MachineDb& Db() {
  MachineDb& db = Machine::Current().Db();
  // Cheap to repeat: the connection remembers which components it has set up.
  db.EnsureSchema("user.calls", kSchema);
  return db;
}

std::string JoinTexts(const std::vector<std::u16string>& texts) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) joined += kSeparator;
    joined += Utf16ToUtf8(texts[i]);
  }
  return joined;
}

// Empty fields are kept so that argument positions survive: "a", "" and "b" are joined with two
// separators and split back into three texts.
std::vector<std::u16string> SplitTexts(const std::string& joined) {
  std::vector<std::u16string> texts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = joined.find(kSeparator, start);
    texts.push_back(Utf8ToUtf16(joined.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return texts;
}

}  // namespace

void LogCall(LoggedCall call) {
  {
    std::lock_guard lock(g_mutex);
    FollowMachine();
    if (g_calls.size() == kProcessCallsKept) g_calls.pop_front();
    // Copied, not moved: the row written below still reads the call.
    g_calls.push_back(call);
  }
  if (!Machine::IsOpen()) return;
  MachineDb& db = Db();
  // If the insert throws, the destructor rolls back, but the queue keeps its entry.
  Transaction tx(db);
  KeptStatement st(db, "INSERT INTO user_calls(function, texts, flags, result, shown) VALUES(?, ?, ?, ?, ?)");
  st.Text(1, call.function);
  st.Text(2, JoinTexts(call.texts));
  st.Int(3, call.flags);
  st.Int(4, call.result);
  st.Int(5, call.shown ? 1 : 0);
  st.Step();
  tx.Commit();
}

std::vector<LoggedCall> ProcessLoggedCalls() {
  std::lock_guard lock(g_mutex);
  FollowMachine();
  return {g_calls.begin(), g_calls.end()};
}

std::vector<LoggedCall> MachineLoggedCalls() {
  std::vector<LoggedCall> calls;
  MachineDb& db = Db();
  // Held for the whole walk, so that no other thread's Transaction starts between rows.
  std::lock_guard lock(db.Mutex());
  KeptStatement st(db, "SELECT function, texts, flags, result, shown FROM user_calls ORDER BY seq");
  while (st.Step()) {
    // The table has no owner column, so the window is null here.
    calls.push_back(LoggedCall{st.ColumnText(0), SplitTexts(st.ColumnText(1)), st.ColumnInt(2), st.ColumnInt(3),
                               st.ColumnInt(4) != 0, nullptr});
  }
  return calls;
}

void ClearLoggedCalls() {
  {
    std::lock_guard lock(g_mutex);
    // An empty queue suits whichever machine is current, so no generation check is needed.
    g_calls.clear();
  }
  if (!Machine::IsOpen()) return;
  MachineDb& db = Db();
  Transaction tx(db);
  // The temporary gives its statement back before the commit.
  KeptStatement(db, "DELETE FROM user_calls").Step();
  tx.Commit();
}

}  // namespace qv

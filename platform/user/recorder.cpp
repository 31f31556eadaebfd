#include "platform/user/recorder.h"

#include <sqlite3.h>

#include <charconv>
#include <mutex>
#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/machine/machine.h"

namespace qv::user {
namespace {

std::mutex g_mutex;
std::vector<RecordedCall> g_calls;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS user_calls(seq INTEGER PRIMARY KEY AUTOINCREMENT, function TEXT NOT NULL,"
    " texts TEXT NOT NULL, flags INTEGER NOT NULL, result INTEGER NOT NULL, shown INTEGER NOT NULL)";
constexpr char kSeparator = '\x1f';

struct AnswerName {
  const char* name;
  INT value;
};
constexpr AnswerName kAnswers[] = {{"IDOK", 1},     {"IDCANCEL", 2},    {"IDABORT", 3},    {"IDRETRY", 4},
                                   {"IDIGNORE", 5}, {"IDYES", 6},       {"IDNO", 7},       {"IDCLOSE", 8},
                                   {"IDHELP", 9},   {"IDTRYAGAIN", 10}, {"IDCONTINUE", 11}};

class Statement {
 public:
  Statement(MachineDb& db, const char* sql) : db_(db.Handle()) {
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  void Text(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Int(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  std::string ColumnText(int column) {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  std::int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error(std::string("machine.db: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

MachineDb& Db() {
  MachineDb& db = Machine::Current().Db();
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

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitScript(std::string_view script) {
  std::vector<std::string_view> tokens;
  if (Trim(script).empty()) return tokens;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = script.find(',', start);
    tokens.push_back(Trim(script.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return tokens;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<ScriptedAnswer> Recorder::ParseAnswer(std::string_view token) {
  ScriptedAnswer answer;
  token = Trim(token);
  if (std::size_t plus = token.find('+'); plus != std::string_view::npos) {
    if (!EqualsNoCase(Trim(token.substr(plus + 1)), "CHECK")) return std::nullopt;
    answer.check = true;
    token = Trim(token.substr(0, plus));
  }
  if (token.empty()) return std::nullopt;
  for (const auto& named : kAnswers) {
    if (EqualsNoCase(token, named.name)) {
      answer.answer = named.value;
      return answer;
    }
  }
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), answer.answer);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return answer;
}

void Recorder::SetScript(std::string_view knob, std::string_view script) {
  for (std::string_view token : SplitScript(script))
    if (!ParseAnswer(token)) throw std::invalid_argument("bad script answer \"" + std::string(token) + "\"");
  if (Trim(script).empty()) Machine::Current().ClearKnob(knob);
  else Machine::Current().SetKnob(knob, script);
}

std::optional<ScriptedAnswer> Recorder::TakeAnswer(std::string_view knob) {
  if (!Machine::IsOpen()) return std::nullopt;
  Machine& machine = Machine::Current();
  Transaction tx(machine.Db());
  std::optional<std::string> script = machine.Knob(knob);
  if (!script) return std::nullopt;
  std::vector<std::string_view> tokens = SplitScript(*script);
  std::optional<ScriptedAnswer> answer;
  // A malformed answer (a knob written by hand) is skipped rather than trusted.
  std::size_t used = 0;
  while (used < tokens.size() && !answer) answer = ParseAnswer(tokens[used++]);
  std::string rest;
  for (std::size_t i = used; i < tokens.size(); ++i) {
    if (!rest.empty()) rest += ',';
    rest += tokens[i];
  }
  if (rest.empty()) machine.ClearKnob(knob);
  else machine.SetKnob(knob, rest);
  tx.Commit();
  return answer;
}

void Recorder::Record(RecordedCall call) {
  {
    std::lock_guard lock(g_mutex);
    g_calls.push_back(call);
  }
  if (!Machine::IsOpen()) return;
  MachineDb& db = Db();
  Transaction tx(db);
  Statement st(db, "INSERT INTO user_calls(function, texts, flags, result, shown) VALUES(?, ?, ?, ?, ?)");
  st.Text(1, call.function);
  st.Text(2, JoinTexts(call.texts));
  st.Int(3, call.flags);
  st.Int(4, call.result);
  st.Int(5, call.shown ? 1 : 0);
  st.Step();
  tx.Commit();
}

std::vector<RecordedCall> Recorder::Calls() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

std::vector<RecordedCall> Recorder::MachineCalls() {
  std::vector<RecordedCall> calls;
  MachineDb& db = Db();
  std::lock_guard lock(db.Mutex());
  Statement st(db, "SELECT function, texts, flags, result, shown FROM user_calls ORDER BY seq");
  while (st.Step()) {
    calls.push_back(RecordedCall{st.ColumnText(0), SplitTexts(st.ColumnText(1)), st.ColumnInt(2), st.ColumnInt(3),
                                 st.ColumnInt(4) != 0, nullptr});
  }
  return calls;
}

void Recorder::Clear() {
  {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
  }
  if (!Machine::IsOpen()) return;
  MachineDb& db = Db();
  Transaction tx(db);
  Statement(db, "DELETE FROM user_calls").Step();
  tx.Commit();
}

}  // namespace qv::user

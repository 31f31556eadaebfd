#include "platform/user/recorder.h"

#include <charconv>
#include <mutex>
#include <stdexcept>

#include "platform/machine/call_log.h"
#include "platform/machine/knob_list.h"
#include "platform/machine/machine.h"

namespace qv::user {
namespace {

struct AnswerName {
  const char* name;
  INT value;
};
constexpr AnswerName kAnswers[] = {{"IDOK", 1},     {"IDCANCEL", 2},    {"IDABORT", 3},    {"IDRETRY", 4},
                                   {"IDIGNORE", 5}, {"IDYES", 6},       {"IDNO", 7},       {"IDCLOSE", 8},
                                   {"IDHELP", 9},   {"IDTRYAGAIN", 10}, {"IDCONTINUE", 11}};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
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
  for (std::string_view token : SplitKnobList(script))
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
  std::vector<std::string_view> tokens = SplitKnobList(*script);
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

void Recorder::Record(RecordedCall call) { LogCall(std::move(call)); }

bool Recorder::IsWanted(std::string_view function) {
  if (!Machine::IsOpen() || function.empty()) return false;
  const std::optional<std::string> wanted = Machine::Current().Knob(kRecordWantedKnob);
  if (!wanted) return false;
  std::string_view rest = *wanted;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (Trim(rest.substr(0, comma)) == function) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

void Recorder::SetWanted(std::string_view functions) {
  if (functions.empty()) Machine::Current().ClearKnob(kRecordWantedKnob);
  else Machine::Current().SetKnob(kRecordWantedKnob, std::string(functions));
}

char Recorder::TextAnswerSeparator(std::string_view script) {
  // '|' can be in no Windows path while ';' can, so a script that uses '|' is split on it alone.
  return script.find('|') != std::string_view::npos ? '|' : ';';
}

std::vector<std::string> Recorder::SplitTextAnswers(std::string_view script) {
  std::vector<std::string> answers;
  if (Trim(script).empty()) return answers;
  const char separator = TextAnswerSeparator(script);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = script.find(separator, start);
    answers.emplace_back(Trim(script.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return answers;
}

std::optional<std::string> Recorder::TakeTextAnswer(std::string_view knob) {
  if (!Machine::IsOpen()) return std::nullopt;
  Machine& machine = Machine::Current();
  Transaction tx(machine.Db());
  std::optional<std::string> script = machine.Knob(knob);
  if (!script) return std::nullopt;
  std::vector<std::string> answers = SplitTextAnswers(*script);
  std::optional<std::string> first;
  if (!answers.empty()) first = answers.front();
  std::string rest;
  const char separator = TextAnswerSeparator(*script);
  for (std::size_t i = 1; i < answers.size(); ++i) rest += (i > 1 ? std::string(1, separator) : "") + answers[i];
  if (rest.empty()) machine.ClearKnob(knob);
  else machine.SetKnob(knob, rest);
  tx.Commit();
  return first;
}

AnswerScope::AnswerScope(std::string_view knob) : knob_(knob) {
  if (Machine::IsOpen()) before_ = Recorder::SplitTextAnswers(Machine::Current().Knob(knob_).value_or("")).size();
}

AnswerScope::~AnswerScope() {
  try {
    if (!Machine::IsOpen()) return;
    Machine& machine = Machine::Current();
    Transaction tx(machine.Db());
    const std::string script = machine.Knob(knob_).value_or("");
    std::vector<std::string> answers = Recorder::SplitTextAnswers(script);
    if (answers.size() <= before_) return;
    // Answers are taken from the front, so the older ones are the last.
    const std::string separator(1, Recorder::TextAnswerSeparator(script));
    std::string kept;
    for (std::size_t i = answers.size() - before_; i < answers.size(); ++i)
      kept += (i == answers.size() - before_ ? "" : separator) + answers[i];
    if (kept.empty()) machine.ClearKnob(knob_);
    else machine.SetKnob(knob_, kept);
    tx.Commit();
  } catch (const std::exception&) {
    // A machine that cannot be written keeps its knob; there is nothing better to do in a destructor.
  }
}

std::vector<RecordedCall> Recorder::Calls() { return ProcessLoggedCalls(); }

std::vector<RecordedCall> Recorder::MachineCalls() { return MachineLoggedCalls(); }

void Recorder::Clear() { ClearLoggedCalls(); }

}  // namespace qv::user

// Recording stand-ins for the user-facing calls (message boxes, shell execute, debugger output).
// Every call is recorded in process memory and in machine.db (so qvhost can list it); the answers
// come from scripts kept as machine knobs, so that a test or qvhost can set them:
//   "script.messagebox"   answers of MessageBoxW/A and SHMessageBoxCheckW, in order, e.g. "IDYES,IDNO";
//                         "+CHECK" after an answer ticks the do-not-show-again box of SHMessageBoxCheckW
//   "script.shellexecute" results of ShellExecuteW, in order, e.g. "2,42"
//   "script.htmlhelp"     answers of HtmlHelpW, in order: window handles as numbers, 0 for null
//   "script.dialog"       what the user does in modal dialogs (see dialog_script.h); each loop is
//                         recorded as "DialogLoop", its steps as "DialogStep" (result 1 done, 0 failed;
//                         flags 1 for the Cancel pressed when the script was spent) and its end as
//                         "DialogEnd" (the answer; flags 1 when the dialog stayed open and ended with -1)
//   "script.menu", "script.filedialog", "script.choosecolor", "script.choosefont"
//                         text answers of popup menus (menu.h) and common dialogs (common_dialogs.h),
//                         separated by '|' (or by ';' in a script without '|')
// Each call takes (and removes) the first answer; an empty script answers the default: IDOK for
// message boxes, 42 (success) for ShellExecuteW, null for HtmlHelpW; a menu is dismissed and a
// common dialog cancelled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/machine/call_log.h"

namespace qv::user {

inline constexpr const char* kMessageBoxScript = "script.messagebox";
inline constexpr const char* kShellExecuteScript = "script.shellexecute";
inline constexpr const char* kRecordWantedKnob = "record.wanted";
// A modal dialog as it ended, when wanted: its title and its window dump (window_dump.h); the
// result is the dialog's answer.
inline constexpr const char* kDialogDumpCall = "DialogDump";

using RecordedCall = qv::LoggedCall;

struct ScriptedAnswer {
  INT answer = 0;
  bool check = false;  // the user ticked "do not show again"
};

class Recorder {
 public:
  // The calls recorded by this process on the current machine since the last Clear, oldest first.
  static std::vector<RecordedCall> Calls();
  // The calls recorded on the current machine by any process, oldest first.
  static std::vector<RecordedCall> MachineCalls();
  // Forgets the calls of this process and of the machine.
  static void Clear();

  // Replaces a script. Throws std::invalid_argument on an answer that is not a name or a number.
  static void SetScript(std::string_view knob, std::string_view script);
  static void SetMessageBoxScript(std::string_view script) { SetScript(kMessageBoxScript, script); }
  static void SetShellExecuteScript(std::string_view script) { SetScript(kShellExecuteScript, script); }

  // Parses one message-box answer ("IDYES", "IDNO+CHECK", "6"); nullopt when malformed.
  static std::optional<ScriptedAnswer> ParseAnswer(std::string_view token);
  // Takes the next answer of a script; nullopt when it is empty.
  static std::optional<ScriptedAnswer> TakeAnswer(std::string_view knob);

  static void Record(RecordedCall call);
  // Reports nobody needs unless a host asks for them (the dumps of ended dialogs, the plug-in's
  // record of its pages' controls) are recorded only while the knob "record.wanted" lists their
  // function name (names separated by ','). False without an open machine.
  static bool IsWanted(std::string_view function);
  static void SetWanted(std::string_view functions);

  // Scripts of text answers (menus, common dialogs): answers separated by '|' when the script holds
  // one (so a path may hold ';'), else by ';'; trimmed; an empty text has none. TakeTextAnswer takes
  // the first off the knob and keeps the rest with the same separator; nullopt when none is left.
  static char TextAnswerSeparator(std::string_view script);
  static std::vector<std::string> SplitTextAnswers(std::string_view script);
  static std::optional<std::string> TakeTextAnswer(std::string_view knob);
};

// Answers queued in a text knob while one of these lives belong to that run: at its end those that
// nothing took are dropped, so they never answer a later dialog or menu. Answers queued before it are
// kept (those still there: the run may have taken some).
class AnswerScope {
 public:
  explicit AnswerScope(std::string_view knob);
  ~AnswerScope();
  AnswerScope(const AnswerScope&) = delete;
  AnswerScope& operator=(const AnswerScope&) = delete;

 private:
  std::string knob_;
  std::size_t before_ = 0;
};

}  // namespace qv::user

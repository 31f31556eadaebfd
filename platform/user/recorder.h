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
// Each call takes (and removes) the first answer; an empty script answers the default: IDOK for
// message boxes, 42 (success) for ShellExecuteW, null for HtmlHelpW.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::user {

inline constexpr const char* kMessageBoxScript = "script.messagebox";
inline constexpr const char* kShellExecuteScript = "script.shellexecute";

struct RecordedCall {
  std::string function;               // "MessageBoxW", "SHMessageBoxCheckW", "ShellExecuteW", ...
  std::vector<std::u16string> texts;  // the call's text arguments in argument order (absent ones empty)
  std::int64_t flags = 0;             // style / show command
  std::int64_t result = 0;            // what the call answered
  bool shown = true;                  // false when the box was not shown (do-not-show-again ticked)
  HWND owner = nullptr;               // a box's owner window; kept in this process's record only
};

struct ScriptedAnswer {
  INT answer = 0;
  bool check = false;  // the user ticked "do not show again"
};

class Recorder {
 public:
  // The calls recorded by this process since the last Clear, oldest first.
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
};

}  // namespace qv::user

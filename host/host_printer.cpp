// The shared host helpers that are more than a line or two.
#include "host/host_printer.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <span>

#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "platform/user/window_paint.h"
#include "ui/core/pages/dsp_base.h"

namespace qvhost {

// Level 8 is the spooler's printer-wide default and level 9 the per-user one, as in PRINTER_INFO_8
// and PRINTER_INFO_9.
std::vector<BYTE> StoredDevmode(HANDLE printer) { return qv::coredriver::StoredDevmodeOfLevel(printer, 8); }
std::vector<BYTE> StoredUserDevmode(HANDLE printer) { return qv::coredriver::StoredDevmodeOfLevel(printer, 9); }

// Walks the recorder's calls in order. The first DialogLoop call with a second text supplies the
// plan, and `run` counts the scripted steps recorded, so it doubles as the index of the first
// planned step left over. With three steps planned and the second failing as the last one
// recorded, `run` is 2 and the third is listed as not run.
bool PrintDialogSteps(const char* what) {
  std::cout << "steps:\n";
  std::size_t run = 0;
  bool failed = false;
  // Steps are left when the script stopped at a failed step, or when the dialog ended before them.
  bool stoppedAtFailure = false;
  std::optional<std::vector<qv::user::DialogStep>> planned;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function == "DialogLoop" && call.texts.size() > 1 && !planned)
      planned = qv::user::ParseDialogScript(qv::Utf16ToUtf8(call.texts[1]));
    if (call.function != "DialogStep" || call.texts.empty()) continue;
    // A step with flags set came after the script was spent; counting it would shift `run` past a
    // planned step.
    if (!call.flags) {
      ++run;
      // Overwritten at each scripted step, so it tells how the last one went, whereas `failed`
      // stays true after any failure.
      stoppedAtFailure = !call.result;
    }
    failed = failed || !call.result;
    std::cout << "  " << qv::Utf16ToUtf8(call.texts[0]) << (call.result ? " done" : " failed")
              << (call.flags ? " (script spent)" : "")
              << (call.texts.size() > 1 ? ": " + qvhost::Field(call.texts[1]) : std::string()) << "\n";
  }
  for (std::size_t i = run; planned && i < planned->size(); ++i)
    std::cout << "  " << (*planned)[i].text << " not run ("
              << (stoppedAtFailure ? std::string("a step before it failed") : std::string(what) + " had ended") << ")\n";
  return failed;
}

void CheckStepsOfOneWindow(const std::string& steps, const char* option) {
  if (auto problem = qv::user::DialogScriptsProblem(steps)) throw CommandError{*problem};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Skips the escaped character, so `\|` passes while a bare `|` is refused. A trailing
    // backslash just ends the loop.
    if (steps[i] == '\\') ++i;
    else if (steps[i] == '|') throw CommandError{std::string(option) + " takes the steps of one window (no '|')"};
  }
}

std::string PictureFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // This call resets `error`, so a failed creation above shows up through the is_directory test,
  // as when a plain file has that name.
  const auto absolute = std::filesystem::absolute(folder, error);
  if (error || !std::filesystem::is_directory(absolute))
    throw CommandError{"--png \"" + Field(folder) + "\": not a folder that can be made"};
  return absolute.string();
}

void PrintControlRecords() {
  std::cout << "controls:\n";
  int records = 0;
  for (const auto& call : qv::user::Recorder::Calls()) {
    // The exact count keeps the six indexed reads below in range.
    if (call.function != Qvpf::kControlRecordCall || call.texts.size() != 6) continue;
    std::cout << "  " << Field(call.texts[0]) << " " << Field(call.texts[1]) << " " << Field(call.texts[2]) << " "
              << Field(call.texts[3]) << " " << Field(call.texts[4]) << ": " << Field(call.texts[5]) << "\n";
    ++records;
  }
  if (records == 0) std::cout << "  none\n";
}

void PrintPictures() {
  std::cout << "pictures:\n";
  int pictures = 0;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function != qv::user::kWindowPngCall || call.texts.size() != 2) continue;
    // Drops the folder, so the output does not depend on where the pictures were put.
    const std::string file = std::filesystem::path(qv::Utf16ToUtf8(call.texts[0])).filename().string();
    std::cout << "  " << Field(file) << (call.result ? std::string() : " not written: " + Field(call.texts[1])) << "\n";
    ++pictures;
  }
  if (pictures == 0) std::cout << "  none\n";
}

std::string FailedStepReason() {
  for (const auto& call : qv::user::Recorder::Calls()) {
    // A failed step counts here even when its flags are set, as it does in PrintDialogSteps.
    if (call.function != "DialogStep" || call.result || call.texts.empty()) continue;
    return "step \"" + Field(call.texts[0]) + "\" failed" +
           (call.texts.size() > 1 ? ": " + Field(call.texts[1]) : std::string());
  }
  return "a step failed";
}

}  // namespace qvhost

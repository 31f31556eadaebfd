/*
 * Answers message boxes from a script instead of showing them, and records each call with its
 * texts and result. The answer is taken first and recording comes last, so the record holds what
 * the caller gets. The checkable variant first looks in the registry for a "don't show again"
 * value and writes one when the scripted answer ticks the box.
 */
#include "platform/user/message_box.h"

#include <exception>

#include "platform/base/win_errors.h"
#include "platform/kernel/codepage.h"
#include "platform/registry/registry.h"
#include "platform/user/recorder.h"

namespace {

using qv::user::RecordedCall;
using qv::user::Recorder;

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The next scripted answer; IDOK when the script is empty or the machine cannot be read.
qv::user::ScriptedAnswer NextAnswer() {
  try {
    if (auto answer = Recorder::TakeAnswer(qv::user::kMessageBoxScript)) return *answer;
  } catch (const std::exception&) {
  }
  // The false leaves the check box unticked, so a default answer does not suppress later boxes.
  return qv::user::ScriptedAnswer{IDOK, false};
}

// A failed recording must not keep the caller from getting its answer.
void RecordSafely(RecordedCall call) {
  try {
    Recorder::Record(std::move(call));
  } catch (const std::exception&) {
  }
}

// Only the value's existence counts; its data is not read, and a missing key means not suppressed.
bool IsSuppressed(const std::u16string& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  LONG rc = RegQueryValueExW(key, value.c_str(), nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

void Suppress(const std::u16string& value, INT answer) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD data = static_cast<DWORD>(answer);
  RegSetValueExW(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  RegCloseKey(key);
}

}  // namespace

INT MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  INT answer = NextAnswer().answer;
  RecordSafely(RecordedCall{"MessageBoxW", {Text(lpText), Text(lpCaption)}, uType, answer, true, hWnd});
  return answer;
}

INT MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  INT answer = NextAnswer().answer;
  UINT codePage = GetACP();
  // Text that cannot be converted is recorded as empty.
  auto wide = [codePage](LPCSTR text) {
    return text ? qv::MultiByteToWide(codePage, text).value_or(std::u16string()) : std::u16string();
  };
  RecordSafely(RecordedCall{"MessageBoxA", {wide(lpText), wide(lpCaption)}, uType, answer, true, hWnd});
  return answer;
}

INT SHMessageBoxCheckW(HWND hWnd, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType, INT iDefault, LPCWSTR pszRegVal) {
  std::u16string value = Text(pszRegVal);
  // A suppressed box returns iDefault without using up a scripted answer.
  if (!value.empty() && IsSuppressed(value)) {
    RecordSafely(
        RecordedCall{"SHMessageBoxCheckW", {Text(pszText), Text(pszCaption), value}, uType, iDefault, false, hWnd});
    return iDefault;
  }
  qv::user::ScriptedAnswer answer = NextAnswer();
  // Later calls with this value name return their iDefault, not the answer stored here.
  if (answer.check && !value.empty()) Suppress(value, answer.answer);
  RecordSafely(
      RecordedCall{"SHMessageBoxCheckW", {Text(pszText), Text(pszCaption), value}, uType, answer.answer, true, hWnd});
  return answer.answer;
}

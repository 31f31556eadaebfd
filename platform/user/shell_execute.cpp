#include "platform/user/shell_execute.h"

#include <exception>
#include <string>

#include "platform/user/recorder.h"

namespace {
constexpr INT kDefaultResult = 42;
std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }
}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd) {
  INT result = kDefaultResult;
  try {
    if (auto answer = qv::user::Recorder::TakeAnswer(qv::user::kShellExecuteScript)) result = answer->answer;
    qv::user::Recorder::Record(
        qv::user::RecordedCall{"ShellExecuteW",
                               {Text(lpOperation), Text(lpFile), Text(lpParameters), Text(lpDirectory)},
                               nShowCmd,
                               result,
                               true,
                               nullptr});
  } catch (const std::exception&) {
  }
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(result));
}

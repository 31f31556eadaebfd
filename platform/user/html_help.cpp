/*
 * Takes the next scripted answer before recording the call, so that the record holds the very
 * handle the caller receives.
 */
#include "platform/user/html_help.h"

#include <cstdint>
#include <exception>
#include <string>

#include "platform/base/utf.h"
#include "platform/user/recorder.h"

namespace {

std::u16string Number(std::uint64_t value) { return qv::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  HWND answer = nullptr;
  try {
    if (auto scripted = qv::user::Recorder::TakeAnswer(qv::user::kHtmlHelpScript))
      answer = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(scripted->answer)));
    qv::user::Recorder::Record(
        qv::user::RecordedCall{"HtmlHelpW",
                               {pszFile ? std::u16string(pszFile) : std::u16string(),
                                Number(reinterpret_cast<std::uintptr_t>(hwndCaller)), Number(dwData)},
                               uCommand,
                               static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(answer)),
                               true,
                               nullptr});
  } catch (const std::exception&) {
  }
  // Reached after an exception too, so a failure while recording still returns the scripted answer
  // already taken.
  return answer;
}

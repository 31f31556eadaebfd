#include "platform/user/html_help.h"

#include <exception>

#include "platform/user/recorder.h"

HWND HtmlHelpW(HWND, LPCWSTR pszFile, UINT uCommand, DWORD_PTR) {
  try {
    qv::user::Recorder::Record(
        qv::user::RecordedCall{"HtmlHelpW", {pszFile ? std::u16string(pszFile) : std::u16string()}, uCommand, 0, true});
  } catch (const std::exception&) {
  }
  return nullptr;
}

#include "platform/user/debug_output.h"

#include <exception>
#include <string>

#include "platform/user/recorder.h"

void OutputDebugStringW(LPCWSTR lpOutputString) {
  try {
    qv::user::Recorder::Record(qv::user::RecordedCall{
        "OutputDebugStringW", {lpOutputString ? std::u16string(lpOutputString) : std::u16string()}, 0, 0, true, nullptr});
  } catch (const std::exception&) {
  }
}

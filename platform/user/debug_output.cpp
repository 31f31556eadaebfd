#include "platform/user/debug_output.h"

#include <exception>
#include <string>

#include "platform/gdi/glyph_cache.h"
#include "platform/user/recorder.h"

void OutputDebugStringW(LPCWSTR lpOutputString) {
  try {
    qv::user::Recorder::Record(qv::user::RecordedCall{
        "OutputDebugStringW", {lpOutputString ? std::u16string(lpOutputString) : std::u16string()}, 0, 0, true, nullptr});
  } catch (const std::exception&) {
  }
}

namespace {

// What the font code reports (a font file that would not load) reaches the debug output.
const bool fontReportsHooked = [] {
  qv::gdi::SetDiagnosticSink([](const std::u16string& text) { OutputDebugStringW(text.c_str()); });
  return true;
}();

}  // namespace

/*
 * Writes trace lines of driver entry points to a log file or the debugger, steered by a switch
 * word and an id list read from a profile file. The word, the ids, the loaded flag and the log
 * path live in the shared plug-in state; the getters load the switch on first use, so callers need
 * no set-up call. DdiTraceIn, DdiTraceOut and DdiTraceDevmode check the word, build their text and
 * pass it to DdiTraceWriteLine, which picks the target. A file line is converted to ANSI and then
 * appended.
 */
#include "render/plugin/support/ddi_trace_log.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "platform/base/wformat.h"
#include "platform/base/wtext.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/kernel/profile.h"
#include "platform/user/debug_output.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"

namespace {

constexpr DWORD kMaxPath = 260;
constexpr const char16_t* kSwitchFile = u"TRQBMVK.CFG";
constexpr const char16_t* kLogFile = u"\\DDI_UM_TRACE_LOG.txt";
constexpr std::u16string_view kIdPrefix = u"LOGOUT.DDMID=";
constexpr std::size_t kMaxSwitchText = 10;
constexpr std::size_t kMaxNameText = 508;
constexpr std::size_t kFormatBuffer = 516;
constexpr std::size_t kMaxAnsiBytes = 513;
constexpr std::size_t kRuleWidth = 69;
// Bounds the section read; a switch file larger than this is not a switch file.
constexpr DWORD kMaxSectionChars = 1 << 20;

void EnsureSwitchLoaded() {
  if (!qvrender::State().traceLoaded) LoadDdiTraceSwitch();
}

bool LinesOn(DWORD word) { return (word & (kDdiTraceOn | kDdiTraceInOut)) == (kDdiTraceOn | kDdiTraceInOut); }

std::u16string SwitchFilePath() {
  char16_t folder[kMaxPath] = {};
  if (!GetPluginFolder(folder, sizeof(folder))) return {};
  // The names are joined without a separator, so the folder text has to end in one already.
  return std::u16string(folder) + kSwitchFile;
}

// The "LOG" section's "key=value" lines.
std::vector<std::u16string> SectionLines(const std::u16string& file) {
  std::u16string buffer(4096, u'\0');
  DWORD length = 0;
  for (;;) {
    length = GetPrivateProfileSectionW(u"LOG", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    // A section that does not fit comes back cut, with a length of the buffer size minus 2: 4094
    // for 4096 characters. The buffer then doubles and the read repeats, until the text fits or
    // the buffer has reached 1,048,576 characters, whose content is taken as it is.
    if (length + 2 < buffer.size() || buffer.size() >= kMaxSectionChars) break;
    buffer.assign(buffer.size() * 2, u'\0');
  }
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < length && buffer[start]) {
    const std::size_t end = buffer.find(u'\0', start);
    lines.emplace_back(buffer, start, end - start);
    start = end + 1;
  }
  return lines;
}

std::u16string TrimBlanks(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(u" \t");
  return std::u16string(text.substr(first, last - first + 1));
}

void LoadIds(const std::u16string& file, std::vector<WORD>& ids) {
  ids.clear();
  for (const std::u16string& line : SectionLines(file)) {
    if (ids.size() >= kDdiTraceMaxIds) break;
    if (line.size() < kIdPrefix.size() ||
        !qv::EqualsNoCase(std::u16string_view(line).substr(0, kIdPrefix.size()), kIdPrefix))
      continue;
    const std::u16string value = TrimBlanks(std::u16string_view(line).substr(kIdPrefix.size()));
    DWORD number = 0;
    if (!ParseNumberW(value.c_str(), &number)) continue;
    // Masked before the duplicate test, so 0x10001 and 1 count as one id.
    const WORD id = static_cast<WORD>(number & 0xFFFF);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
}

bool WriteToFile(const std::u16string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // OPEN_ALWAYS keeps an existing file and starts at its beginning, so the seek to the end is what
  // makes this an append instead of an overwrite.
  bool ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
  DWORD written = 0;
  ok = ok && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
       written == bytes.size();
  CloseHandle(file);
  return ok;
}

BOOL WriteText(std::u16string_view text) { return DdiTraceWriteLine(std::u16string(text).c_str()); }

}  // namespace

void LoadDdiTraceSwitch() {
  qvrender::PluginState& state = qvrender::State();
  // Set before anything can fail, so that a missing folder or a bad value is not retried at each
  // trace request.
  state.traceLoaded = true;
  state.traceWord = 0;
  const std::u16string file = SwitchFilePath();
  if (file.empty()) return;
  char16_t text[kMaxSwitchText + 2] = {};
  // The buffer takes 11 characters and the terminator, one more than allowed, so a longer value
  // that was cut still returns 11 and is rejected; "0x80000003" with its 10 characters passes.
  const DWORD length = GetPrivateProfileStringW(u"LOG", u"Log", u"0", text, kMaxSwitchText + 2, file.c_str());
  DWORD word = 0;
  if (length > kMaxSwitchText || !ParseNumberW(text, &word)) return;
  state.traceWord = word;
  LoadIds(file, state.traceIds);
}

DWORD GetDdiTraceWord() {
  EnsureSwitchLoaded();
  return qvrender::State().traceWord;
}

std::vector<WORD> GetDdiTraceIds() {
  EnsureSwitchLoaded();
  return qvrender::State().traceIds;
}

bool GetDdiTraceLogPath(std::u16string& path) {
  qvrender::PluginState& state = qvrender::State();
  if (state.traceLogPath.empty()) {
    char16_t folder[kMaxPath] = {};
    if (!GetDebugLogFolder(folder, kMaxPath)) return false;
    state.traceLogPath = std::u16string(folder) + kLogFile;
  }
  path = state.traceLogPath;
  return true;
}

bool PeekDdiTraceLogPath(std::u16string& path) {
  if (!qvrender::State().traceLogPath.empty()) {
    path = qvrender::State().traceLogPath;
    return true;
  }
  char16_t folder[kMaxPath] = {};
  if (!GetDebugLogFolderName(folder, kMaxPath)) return false;
  path = std::u16string(folder) + kLogFile;
  return true;
}

BOOL DdiTraceWriteLine(LPCWSTR line) {
  if (!line) return FALSE;
  const std::size_t length = WideStrLenBounded(line, kDdiTraceLineLimit);
  if (length >= kDdiTraceLineLimit) return FALSE;
  const std::u16string text(line, length);
  if (GetDdiTraceWord() & kDdiTraceToDebugger) {
    OutputDebugStringW((text + u"\n").c_str());
    return TRUE;
  }
  std::optional<std::string> bytes = qv::WideToMultiByte(GetACP(), text);
  // Characters and bytes differ in a double-byte code page: 300 such characters pass the line
  // limit but make 600 bytes and are refused here.
  if (!bytes || bytes->size() > kMaxAnsiBytes) return FALSE;
  std::u16string path;
  if (!GetDdiTraceLogPath(path)) return FALSE;
  return WriteToFile(path, *bytes + "\n");
}

BOOL DdiTraceIn(LPCWSTR name) {
  if (!name) return FALSE;
  const std::size_t length = WideStrLenBounded(name, kMaxNameText + 1);
  if (length > kMaxNameText) return FALSE;
  if (!LinesOn(GetDdiTraceWord())) return TRUE;
  // The five-character mark brings the longest name to 508 + 5 = 513 characters, just below the
  // line limit of 514.
  return WriteText(u"IN <<" + std::u16string(name, length));
}

bool DdiTraceLinesOn() { return LinesOn(GetDdiTraceWord()); }

BOOL DdiTraceOut(LPCWSTR format, ...) {
  if (!format) return FALSE;
  char16_t text[kFormatBuffer] = {};
  va_list args;
  va_start(args, format);
  const int length = vswprintf_s(text, kFormatBuffer, format, args);
  va_end(args);
  // Tested before the switch, so a text that is too long fails with the trace off as well.
  if (length < 0 || static_cast<std::size_t>(length) > kMaxNameText) return FALSE;
  if (!LinesOn(GetDdiTraceWord())) return TRUE;
  return WriteText(u"OUT>>" + std::u16string(text, static_cast<std::size_t>(length)) + u"\n");
}

BOOL DdiTraceDevmode(DWORD entryBit, LPCWSTR label, const DEVMODEW* devmode, BOOL force) {
  if (!devmode && !force) return FALSE;
  const DWORD word = GetDdiTraceWord();
  if (!(word & kDdiTraceOn)) return FALSE;
  if (!(word & kDdiTraceDevmodeBlocks) && qvrender::State().traceIds.empty()) return FALSE;
  // Word 0x10011 lets entry bit 0x10000 through and stops 0x20000; word 0x11 has no filter bit and
  // lets both through.
  if ((word & kDdiTraceEntryFilter) && !(word & kDdiTraceEntryFilter & entryBit)) return FALSE;
  const std::u16string rule(kRuleWidth, u'-');
  bool ok = true;
  // The write comes before `&& ok`, so a failed line does not keep the following ones from being
  // tried.
  if (label) ok = WriteText(label) && ok;
  ok = WriteText(rule) && ok;
  ok = WriteText(rule) && ok;
  return ok;
}

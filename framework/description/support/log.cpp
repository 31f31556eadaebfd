#include "framework/description/support/log.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <iomanip>
#include <streambuf>

#include "framework/description/support/text_convert.h"
#include "platform/kernel/files.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/open_files.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/system_folders.h"

namespace Qvpf {
namespace {

// The one file buffer every CLog writes into. Text mode: a line break goes out as CR LF. Each
// flush appends what was written since the last one at the file's end, so that two processes
// appending to the same file keep each other's lines.
class CLogFileBuffer : public std::streambuf {
 public:
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

  void Open(const std::u16string& path) {
    if (IsOpen()) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    file_ = file;
  }

  void Close() {
    if (!IsOpen()) return;
    sync();
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    pending_.clear();
  }

 protected:
  int_type overflow(int_type ch) override {
    if (!IsOpen()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) Put(traits_type::to_char_type(ch));
    return traits_type::not_eof(ch);
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (!IsOpen()) return 0;
    for (std::streamsize i = 0; i < count; ++i) Put(text[i]);
    return count;
  }

  int sync() override {
    if (!IsOpen()) return -1;
    if (pending_.empty()) return 0;
    LONG high = 0;
    SetFilePointer(file_, 0, &high, FILE_END);
    DWORD written = 0;
    const BOOL ok = WriteFile(file_, pending_.data(), static_cast<DWORD>(pending_.size()), &written, nullptr);
    pending_.clear();
    return ok ? 0 : -1;
  }

 private:
  void Put(char ch) {
    if (ch == '\n') pending_.push_back('\r');
    pending_.push_back(ch);
  }

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string pending_;
};

struct LogState {
  LogState() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::u16string configPath;
  DWORD mask = 0;
  bool switchRead = false;
  CLogFileBuffer buffer;
  std::u16string driveRoot;
  std::u16string logFolder;
};

// Created on first use, safely under concurrent first use, and kept for the life of the process.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

class LockHolder {
 public:
  LockHolder() { EnterCriticalSection(&State().lock); }
  ~LockHolder() { LeaveCriticalSection(&State().lock); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
};

// strtol on a 32-bit long: base 16 after "0x"/"0X", else base 10, saturating at the long range.
DWORD ParseMask(const std::string& text) {
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  long long value = std::strtoll(text.c_str(), nullptr, hex ? 16 : 10);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<DWORD>(static_cast<int>(value));
}

std::string WideField(const WCHAR* text, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return WideToUtf8(std::u16string_view(text, length));
}

struct FieldBit {
  const char* name;
  DWORD bit;
};
constexpr FieldBit kFieldBits[] = {
    {"dmOrientation", 0x1},
    {"dmPaperSize", 0x2},
    {"dmPaperLength", 0x4},
    {"dmPaperWidth", 0x8},
    {"dmScale", 0x10},
    {"dmPosition", 0x20},
    {"dmNup", 0x40},
    {"dmDisplayOrientation", 0x80},
    {"dmCopies", 0x100},
    {"dmDefaultSource", 0x200},
    {"dmPrintQuality", 0x400},
    {"dmColor", 0x800},
    {"dmDuplex", 0x1000},
    {"dmYResolution", 0x2000},
    {"dmTTOption", 0x4000},
    {"dmCollate", 0x8000},
    {"dmFormName", 0x10000},
    {"dmLogPixels", 0x20000},
    {"dmBitsPerPel", 0x40000},
    {"dmPelsWidth", 0x80000},
    {"dmPelsheight", 0x100000},
    {"dmDisplayFlags", 0x200000},
    {"dmDisplayFrequen", 0x400000},
    {"dmICMMetHod", 0x800000},
    {"dmICMintent", 0x1000000},
    {"dmMediaType", 0x2000000},
    {"dmDitherType", 0x4000000},
    {"dmPanningWidth", 0x8000000},
    {"dmPanningHeight", 0x10000000},
    {"dmDisplayFixedOutPut", 0x20000000},
};

}  // namespace

void SetLogConfigPath(LPCWSTR path) {
  if (!path) return;
  LockHolder hold;
  if (State().configPath.empty()) State().configPath = path;
}

std::u16string GetWindowsDriveRoot() {
  LockHolder hold;
  LogState& state = State();
  if (!state.driveRoot.empty()) return state.driveRoot;
  WCHAR folder[260] = {};
  const UINT length = GetWindowsDirectoryW(folder, 260);
  if (length == 0 || length >= 260) return {};
  const std::u16string text(folder, length);
  const std::size_t slash = text.find(u'\\');
  if (slash == std::u16string::npos) return {};
  state.driveRoot = text.substr(0, slash + 1);
  return state.driveRoot;
}

std::u16string GetDebugLogFolder() {
  LockHolder hold;
  LogState& state = State();
  if (!state.logFolder.empty()) return state.logFolder;
  const std::u16string folder = GetWindowsDriveRoot() + u"DEBUG_LOG";
  bool isFolder = false;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(folder.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    FindClose(search);
  }
  if (isFolder || CreateDirectoryW(folder.c_str(), nullptr)) {
    state.logFolder = folder + u"\\";
    return state.logFolder;
  }
  return folder;
}

void ReadLogSwitch() {
  LockHolder hold;
  LogState& state = State();
  if (state.switchRead) return;
  state.switchRead = true;
  if (!state.configPath.empty()) {
    const std::u16string fallback = qv::Utf8ToUtf16(std::to_string(state.mask));
    WCHAR text[261] = {};
    const DWORD copied =
        GetPrivateProfileStringW(u"Log", u"Log", fallback.c_str(), text, 261, state.configPath.c_str());
    if (copied > 0) state.mask = ParseMask(WideToUtf8(std::u16string_view(text, copied)));
  }
  if (state.mask != 0) state.buffer.Open(GetDebugLogFolder() + u"DEBUG_LOG.txt");
}

DWORD GetLogMask() {
  ReadLogSwitch();
  LockHolder hold;
  return State().mask;
}

bool IsLogOn(DWORD bits) { return (GetLogMask() & bits) != 0; }

void ResetLogStateForTest() {
  LockHolder hold;
  LogState& state = State();
  state.buffer.Close();
  state.configPath.clear();
  state.mask = 0;
  state.switchRead = false;
  state.driveRoot.clear();
  state.logFolder.clear();
}

CLog::CLog() : std::ostream(nullptr) {
  ReadLogSwitch();
  EnterCriticalSection(&State().lock);
  if (State().buffer.IsOpen()) rdbuf(&State().buffer);
  *this << std::left;
}

CLog::~CLog() {
  if (rdbuf()) flush();
  rdbuf(nullptr);
  LeaveCriticalSection(&State().lock);
}

void CLog::Field(const char* name, const std::string& value) {
  *this << std::setw(25) << name << "=  " << value << std::endl;
}

void CLog::DumpPublicDevmode(const DEVMODEW* devmode) {
  if (!devmode) {
    *this << "lpDevmode = NULL" << std::endl;
    return;
  }
  // A DEVMODE shorter than the current layout is dumped only as far as it reaches.
  const std::size_t size = devmode->dmSize;
  auto fits = [size](std::size_t offset, std::size_t width) { return offset + width <= size; };
  *this << "<PublicDevmode>" << std::endl;
#define QV_LOG_FIELD(member, conversion)                                      \
  if (fits(offsetof(DEVMODEW, member), sizeof(devmode->member))) {            \
    Field(#member, std::to_string(static_cast<conversion>(devmode->member))); \
  }
  if (fits(offsetof(DEVMODEW, dmDeviceName), sizeof(devmode->dmDeviceName))) {
    Field("dmDeviceName", WideField(devmode->dmDeviceName, CCHDEVICENAME));
  }
  QV_LOG_FIELD(dmSpecVersion, unsigned)
  QV_LOG_FIELD(dmDriverVersion, unsigned)
  QV_LOG_FIELD(dmSize, unsigned)
  QV_LOG_FIELD(dmDriverExtra, unsigned)
  QV_LOG_FIELD(dmFields, unsigned long)
  QV_LOG_FIELD(dmOrientation, int)
  QV_LOG_FIELD(dmPaperSize, int)
  QV_LOG_FIELD(dmPaperLength, int)
  QV_LOG_FIELD(dmPaperWidth, int)
  QV_LOG_FIELD(dmScale, int)
  QV_LOG_FIELD(dmCopies, int)
  QV_LOG_FIELD(dmDefaultSource, int)
  QV_LOG_FIELD(dmPrintQuality, int)
  QV_LOG_FIELD(dmColor, int)
  QV_LOG_FIELD(dmDuplex, int)
  QV_LOG_FIELD(dmYResolution, int)
  QV_LOG_FIELD(dmTTOption, int)
  QV_LOG_FIELD(dmCollate, int)
  if (fits(offsetof(DEVMODEW, dmFormName), sizeof(devmode->dmFormName))) {
    Field("dmFormName", WideField(devmode->dmFormName, CCHFORMNAME));
  }
  QV_LOG_FIELD(dmLogPixels, unsigned)
  QV_LOG_FIELD(dmBitsPerPel, unsigned long)
  QV_LOG_FIELD(dmPelsWidth, unsigned long)
  QV_LOG_FIELD(dmPelsHeight, unsigned long)
  QV_LOG_FIELD(dmDisplayFlags, unsigned long)
  QV_LOG_FIELD(dmDisplayFrequency, unsigned long)
  QV_LOG_FIELD(dmICMMethod, unsigned long)
  QV_LOG_FIELD(dmICMIntent, unsigned long)
  QV_LOG_FIELD(dmMediaType, unsigned long)
  QV_LOG_FIELD(dmDitherType, unsigned long)
  QV_LOG_FIELD(dmReserved1, unsigned long)
  QV_LOG_FIELD(dmReserved2, unsigned long)
  QV_LOG_FIELD(dmPanningWidth, unsigned long)
  QV_LOG_FIELD(dmPanningHeight, unsigned long)
#undef QV_LOG_FIELD
}

void CLog::DumpDmFields(const DEVMODEW* devmode) {
  if (!devmode) {
    *this << "lpDevmode = NULL" << std::endl;
    return;
  }
  *this << "<dmFields>" << std::endl;
  // A DEVMODE that ends before dmFields has no bits to show.
  if (devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(devmode->dmFields)) return;
  for (const FieldBit& field : kFieldBits) Field(field.name, (devmode->dmFields & field.bit) ? "ON" : "OFF");
}

void LogTrace(DWORD bit, const char* text) {
  if (!text || !IsLogOn(bit)) return;
  CLog log;
  log << text << std::endl;
}

void LogPublicDevmodeDumps(const DEVMODEW* devmode) {
  const DWORD mask = GetLogMask();
  if (mask & kLogPublicDevmode) {
    CLog log;
    log.DumpPublicDevmode(devmode);
    log << std::endl;
  }
  if (mask & kLogDmFields) {
    CLog log;
    log.DumpDmFields(devmode);
    log << std::endl;
  }
}

}  // namespace Qvpf

#include "framework/description/support/driver_info.h"

#include <new>

#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"

namespace {

// The size query, then the filling call into a fresh buffer; null on any failure.
template <typename Fill>
std::unique_ptr<BYTE[]> LoadBuffer(Fill fill) {
  DWORD needed = 0;
  if (fill(nullptr, 0, &needed) || needed == 0) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer) return nullptr;
  DWORD filled = 0;
  if (!fill(buffer.get(), needed, &filled)) return nullptr;
  return buffer;
}

}  // namespace

CDriverInfo::~CDriverInfo() = default;

void CDriverInfo::Load(HANDLE printer, DWORD level) {
  buffer_ = LoadBuffer([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed) != FALSE;
  });
}

bool CPrinterInfoBuffer::Load() {
  buffer_.reset();
  buffer_ = LoadBuffer([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(printer_, level_, buffer, size, needed) != FALSE;
  });
  return buffer_ != nullptr;
}

bool CJobInfoBuffer::Load() {
  buffer_.reset();
  buffer_ = LoadBuffer([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetJobW(printer_, jobId_, level_, buffer, size, needed) != FALSE;
  });
  return buffer_ != nullptr;
}

// Holders of the spooler's driver, printer and job information buffers. Each loads its structure
// with the size query then the filling call, and frees it when destroyed.
#pragma once

#include <memory>

#include "platform/base/win_types.h"
#include "platform/spooler/drivers.h"

class CDriverInfo {
 public:
  CDriverInfo(const CDriverInfo&) = delete;
  CDriverInfo& operator=(const CDriverInfo&) = delete;
  virtual ~CDriverInfo();
  bool IsLoaded() const { return buffer_ != nullptr; }

 protected:
  CDriverInfo() = default;
  // GetPrinterDriverW at `level`; on any failure no buffer is held.
  void Load(HANDLE printer, DWORD level);
  const BYTE* Buffer() const { return buffer_.get(); }

 private:
  std::unique_ptr<BYTE[]> buffer_;
};

// DRIVER_INFO_1 of the printer's driver.
class CDriverInfo1 : public CDriverInfo {
 public:
  explicit CDriverInfo1(HANDLE printer) { Load(printer, 1); }
  const DRIVER_INFO_1W* Get() const { return reinterpret_cast<const DRIVER_INFO_1W*>(Buffer()); }
};

// DRIVER_INFO_3 of the printer's driver.
class CDriverInfo3 : public CDriverInfo {
 public:
  explicit CDriverInfo3(HANDLE printer) { Load(printer, 3); }
  const DRIVER_INFO_3W* Get() const { return reinterpret_cast<const DRIVER_INFO_3W*>(Buffer()); }
};

// PRINTER_INFO_2 (the default level), 4 or 5 of a printer.
class CPrinterInfoBuffer {
 public:
  explicit CPrinterInfoBuffer(HANDLE printer, DWORD level = 2) : printer_(printer), level_(level) {}
  CPrinterInfoBuffer(const CPrinterInfoBuffer&) = delete;
  CPrinterInfoBuffer& operator=(const CPrinterInfoBuffer&) = delete;
  // Frees an earlier buffer and loads the level again; true when a buffer is held.
  bool Load();
  const BYTE* Buffer() const { return buffer_.get(); }
  DWORD Level() const { return level_; }

 private:
  std::unique_ptr<BYTE[]> buffer_;
  HANDLE printer_;
  DWORD level_;
};

// JOB_INFO_<level> of one job.
class CJobInfoBuffer {
 public:
  CJobInfoBuffer(HANDLE printer, DWORD jobId, DWORD level) : printer_(printer), jobId_(jobId), level_(level) {}
  CJobInfoBuffer(const CJobInfoBuffer&) = delete;
  CJobInfoBuffer& operator=(const CJobInfoBuffer&) = delete;
  bool Load();
  const BYTE* Buffer() const { return buffer_.get(); }
  DWORD Level() const { return level_; }

 private:
  std::unique_ptr<BYTE[]> buffer_;
  HANDLE printer_;
  DWORD jobId_;
  DWORD level_;
};

// A form file is a print job captured to a file: a PJL header, the page data, and a trailer. Only
// the lines that bound the page data are read; the data themselves are copied byte for byte.
//
//   header     lines ending with LF, each at most 1024 bytes before it (a CR before the LF is not
//              counted); a longer line fails the scan
//   start      the first line beginning with "@PL>" (kind 1) or "@PJL ENTER LANGUAGE=" (kind 2); the
//              data start just after its LF
//   end        the last UEL (ESC "%-12345X") of the file, found backwards within its last 1024 bytes;
//              a NUL met on the way fails the scan. Its ESC is the data end.
//   own trailer a line beginning with "@PJL COMMENT QVJOBINFO END" after that UEL (right after it or
//              after an LF) makes kind 3: the data then run to the end of the file
//
// Offsets are 32-bit: a file of 2 GiB or more is refused, as is a final UEL that lies inside the
// header (the data would end before they start).
//
// CFormPrinter sends one form job: the printer is opened without defaults, the job started with one
// page, and written in blocks of at most 512 bytes, each read and written whole. A job that was not
// ended and closed is aborted when the object goes, so no partial form reaches the printer.
#pragma once

#include <cstddef>
#include <string>

#include "framework/description/support/qv_file.h"
#include "platform/base/win_types.h"
#include "platform/spooler/jobs.h"

namespace Qvpf {

class CQvFormFile : public CQvFile {
 public:
  enum Kind : WORD { kNotScanned = 0, kPlStart = 1, kLanguageStart = 2, kOwnTrailer = 3 };
  static constexpr DWORD kMaxLine = 1024;
  static constexpr DWORD kTailSearch = 1024;
  static constexpr DWORD kBlock = 512;

  CQvFormFile() = default;
  ~CQvFormFile() override;

  // `extension`: the form files' extension with its dot (".frm"), used for the document name.
  virtual bool Open(const std::u16string& path, int mode, const std::u16string& extension);
  // Without an extension: the document name keeps the whole file name. Never the previous file's.
  bool Open(const std::u16string& path, int mode) override { return Open(path, mode, std::u16string()); }
  // Sets the kind, data start and end and the size; false (kind 0) when the file is no form file.
  virtual bool ScanHeader();
  virtual DWORD GetDataLength() const;
  // The file name after the last "\"; the extension is dropped only when it is its last four
  // characters.
  virtual std::u16string GetDocumentName() const;
  // Moves the read position to the data start.
  virtual bool SeekToDataStart();

  WORD GetKind() const { return kind_; }
  DWORD GetDataStart() const { return dataStart_; }
  DWORD GetDataEnd() const { return dataEnd_; }
  DWORD GetFileSize() const { return size_; }

 private:
  bool ReadSize();
  bool ScanStartLine();
  bool ScanEnd();
  bool ReadAt(DWORD offset, void* buffer, DWORD count);

  std::u16string path_;
  std::u16string extension_;
  WORD kind_ = kNotScanned;
  DWORD size_ = 0;
  DWORD dataStart_ = 0;
  DWORD dataEnd_ = 0;
};

class CFormPrinter {
 public:
  CFormPrinter() = default;
  CFormPrinter(const CFormPrinter&) = delete;
  CFormPrinter& operator=(const CFormPrinter&) = delete;
  // Aborts a job left open, then closes the handle.
  ~CFormPrinter();

  bool Open(const std::u16string& printerName);
  // StartDocPrinterW level 1, then StartPagePrinter, which must answer 1; the job id or 0.
  DWORD StartDoc(const DOC_INFO_1W& info);
  // `count` when WritePrinter took all of it, else 0.
  DWORD Write(const void* bytes, DWORD count);
  // The file's data (scanned first); the bytes sent, or 0 when the scan, a read or a write failed
  // or there was nothing to send.
  DWORD SendFile(CQvFormFile& file);
  void EndDoc();
  // ClosePrinter; a closed printer needs no abort any more.
  bool Close();

  HANDLE GetHandle() const { return printer_; }
  bool IsAbortNeeded() const { return abortNeeded_; }

 private:
  HANDLE printer_ = nullptr;
  bool abortNeeded_ = false;
};

}  // namespace Qvpf

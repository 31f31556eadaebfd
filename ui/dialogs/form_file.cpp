/*
 * Finds the page data in a captured print job and copies them to a printer. ScanHeader takes the
 * size, the start and the end in that order, because the size bounds both searches and the end is
 * checked against the start. SendFile scans again, seeks once and then relies on sequential reads,
 * passing each block to Write. The caller opens the printer and starts the document before
 * SendFile, then calls EndDoc and Close; until Close succeeds, the destructor aborts.
 */
#include "ui/dialogs/form_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/spooler/printers.h"

namespace Qvpf {

namespace {

constexpr std::string_view kPlLine = "@PL>";
constexpr std::string_view kLanguageLine = "@PJL ENTER LANGUAGE=";
constexpr std::string_view kUelTail = "%-12345X";
constexpr std::string_view kOwnTrailerLine = "@PJL COMMENT QVJOBINFO END";
constexpr BYTE kEscape = 0x1B;
// ESC plus the eight characters of the tail: 9 bytes.
constexpr std::size_t kUelLength = 1 + kUelTail.size();
// Offsets are 32-bit and signed where the spooler and the seek take them.
constexpr ULONGLONG kLargestFile = 0x7FFFFFFFull;

bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

}  // namespace

CQvFormFile::~CQvFormFile() { Close(); }

bool CQvFormFile::Open(const std::u16string& path, int mode, const std::u16string& extension) {
  path_ = path;
  extension_ = extension;
  kind_ = kNotScanned;
  size_ = dataStart_ = dataEnd_ = 0;
  return CQvFile::Open(path, mode);
}

bool CQvFormFile::ScanHeader() {
  kind_ = kNotScanned;
  dataStart_ = dataEnd_ = 0;
  if (!ReadSize() || !ScanStartLine() || !ScanEnd()) {
    // ScanStartLine may already have set the kind and start when ScanEnd fails. Left in place,
    // they would make GetDataLength subtract the start from an end of 0 and wrap.
    kind_ = kNotScanned;
    dataStart_ = dataEnd_ = 0;
    return false;
  }
  return true;
}

bool CQvFormFile::ReadSize() {
  LARGE_INTEGER size{};
  if (!IsOpen() || !GetFileSizeEx(GetHandle(), &size) || size.QuadPart < 0) return false;
  if (static_cast<ULONGLONG>(size.QuadPart) > kLargestFile) return false;
  size_ = static_cast<DWORD>(size.QuadPart);
  return true;
}

bool CQvFormFile::ScanStartLine() {
  if (SetFilePointer(GetHandle(), 0, nullptr, FILE_BEGIN) != 0) return false;
  // The line's first bytes decide; its length only has to stay within the limit.
  std::string prefix;
  // The line's state lives outside the block loop, so a line may run across blocks.
  DWORD length = 0;
  bool endsWithCr = false;
  DWORD offset = 0;
  std::array<BYTE, kBlock> block{};
  while (offset < size_) {
    const DWORD wanted = std::min<DWORD>(kBlock, size_ - offset);
    if (Read(block.data(), wanted) != wanted) return false;
    for (DWORD i = 0; i < wanted; ++i, ++offset) {
      const BYTE byte = block[i];
      if (byte != '\n') {
        // A 1025th byte may only be the CR before the LF: a binary file without LF stops here.
        if (length > kMaxLine) return false;
        if (prefix.size() < kLanguageLine.size()) prefix += static_cast<char>(byte);
        endsWithCr = byte == '\r';
        ++length;
        continue;
      }
      // 1024 bytes and a CR count as 1025 - 1 and pass; 1025 bytes without a CR fail.
      if (length - (endsWithCr ? 1 : 0) > kMaxLine) return false;
      if (StartsWith(prefix, kPlLine) || StartsWith(prefix, kLanguageLine)) {
        kind_ = StartsWith(prefix, kPlLine) ? kPlStart : kLanguageStart;
        // The offset still points at the LF here: an LF at 99 gives a data start of 100.
        dataStart_ = offset + 1;
        return true;
      }
      prefix.clear();
      length = 0;
      endsWithCr = false;
    }
  }
  return false;
}

bool CQvFormFile::ScanEnd() {
  const DWORD tailLength = std::min(size_, kTailSearch);
  // A file of 3000 bytes is searched from offset 1976; a shorter one than the limit is searched
  // whole.
  const DWORD tailStart = size_ - tailLength;
  std::vector<BYTE> tail(tailLength);
  if (tailLength == 0 || !ReadAt(tailStart, tail.data(), tailLength)) return false;
  std::size_t uel = tailLength;
  for (std::size_t i = tailLength; i-- > 0;) {
    // Only bytes after the last UEL meet this test, since the search stops there; NULs in the page
    // data before it do no harm.
    if (tail[i] == 0) return false;
    if (tail[i] == kEscape && i + kUelLength <= tailLength &&
        std::memcmp(tail.data() + i + 1, kUelTail.data(), kUelTail.size()) == 0) {
      uel = i;
      break;
    }
  }
  // The initial value, one past the last index, means that no UEL was found.
  if (uel == tailLength) return false;
  const DWORD uelOffset = tailStart + static_cast<DWORD>(uel);
  // A UEL inside the header would end the data before they start.
  if (uelOffset < dataStart_) return false;
  const std::string_view after(reinterpret_cast<const char*>(tail.data()) + uel + kUelLength,
                               tailLength - uel - kUelLength);
  // Only a line of its own marks the file's own trailer: one that follows an LF after the UEL.
  bool ownTrailer = false;
  for (std::size_t lf = after.find('\n'); !ownTrailer && lf != std::string_view::npos; lf = after.find('\n', lf + 1))
    ownTrailer = StartsWith(after.substr(lf + 1), kOwnTrailerLine);
  if (ownTrailer) kind_ = kOwnTrailer;
  // With an own trailer the UEL and the trailer are part of the data. Without one, a UEL right at
  // the data start leaves a length of 0.
  dataEnd_ = ownTrailer ? size_ : uelOffset;
  return true;
}

bool CQvFormFile::ReadAt(DWORD offset, void* buffer, DWORD count) {
  if (SetFilePointer(GetHandle(), static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) return false;
  return Read(buffer, count) == count;
}

DWORD CQvFormFile::GetDataLength() const { return kind_ == kNotScanned ? 0 : dataEnd_ - dataStart_; }

std::u16string CQvFormFile::GetDocumentName() const {
  const std::size_t slash = path_.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path_ : path_.substr(slash + 1);
  const std::size_t found = extension_.empty() ? std::u16string::npos : name.rfind(extension_);
  // "a.frm.frm" with ".frm" is found at 5, and 5 + 4 is its length, so "a.frm" remains. The
  // comparison is case-sensitive.
  if (found != std::u16string::npos && found + 4 == name.size()) name.resize(found);
  return name;
}

bool CQvFormFile::SeekToDataStart() {
  return kind_ != kNotScanned && IsOpen() &&
         SetFilePointer(GetHandle(), static_cast<LONG>(dataStart_), nullptr, FILE_BEGIN) == dataStart_;
}

// ---- the printer

CFormPrinter::~CFormPrinter() {
  if (!printer_) return;
  // The abort needs the handle, so it comes before the close.
  if (abortNeeded_) AbortPrinter(printer_);
  ClosePrinter(printer_);
}

bool CFormPrinter::Open(const std::u16string& printerName) {
  // A second open is refused, as it would overwrite a handle that is still to be closed.
  if (printer_ || printerName.empty()) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &printer, nullptr) || !printer) return false;
  printer_ = printer;
  abortNeeded_ = true;
  return true;
}

DWORD CFormPrinter::StartDoc(const DOC_INFO_1W& info) {
  if (!printer_) return 0;
  DOC_INFO_1W copy = info;
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&copy));
  // When the page fails to start, the document is already begun; the abort flag from Open still
  // covers it.
  if (job == 0 || StartPagePrinter(printer_) != 1) return 0;
  return job;
}

DWORD CFormPrinter::Write(const void* bytes, DWORD count) {
  if (!printer_ || !bytes || count == 0) return 0;
  DWORD written = 0;
  if (!WritePrinter(printer_, const_cast<void*>(bytes), count, &written) || written != count) return 0;
  return count;
}

DWORD CFormPrinter::SendFile(CQvFormFile& file) {
  if (!file.ScanHeader() || !file.SeekToDataStart()) return 0;
  const DWORD total = file.GetDataLength();
  // An empty data range is no form: the first read of nothing fails it.
  if (total == 0) return 0;
  std::array<BYTE, CQvFormFile::kBlock> block{};
  for (DWORD sent = 0; sent < total;) {
    // A total of 1300 goes out as 512, 512 and 276 bytes.
    const DWORD count = std::min<DWORD>(CQvFormFile::kBlock, total - sent);
    if (file.Read(block.data(), count) != count || Write(block.data(), count) != count) return 0;
    sent += count;
  }
  return total;
}

void CFormPrinter::EndDoc() {
  if (!printer_) return;
  EndPagePrinter(printer_);
  EndDocPrinter(printer_);
}

bool CFormPrinter::Close() {
  // A failed close keeps the handle and the flag, so the destructor still aborts and closes.
  if (!printer_ || !ClosePrinter(printer_)) return false;
  printer_ = nullptr;
  abortNeeded_ = false;
  return true;
}

}  // namespace Qvpf

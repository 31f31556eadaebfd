/*
 * Opens, feeds and ends the raw print job that carries the engine's output. SinkOpenPrinterJob
 * yields a handle with a document and a page started; data goes through WritePrinterChunked, and
 * then exactly one of SinkClosePrinterJob or SinkAbortPrinterJob must end it, since both close the
 * handle. SinkOpenHostHandle adds no ownership and starts nothing.
 */
#include "render/plugin/support/printer_job_sink.h"

#include <string>

#include "platform/base/memory.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "render/plugin/support/printer_info.h"

namespace {

constexpr std::size_t kNameChars = 255;  // plus the terminator

std::u16string Cut(LPCWSTR text) {
  std::u16string value = text ? text : u"";
  if (value.size() > kNameChars) value.resize(kNameChars);
  return value;
}

}  // namespace

HANDLE SinkOpenHostHandle(HANDLE host) { return host; }

HANDLE SinkOpenPrinterJob(HANDLE printer, LPCWSTR documentName) {
  LPBYTE info = GetPrinterInfoAlloc(printer, 1);
  if (!info) return nullptr;
  const auto* level1 = reinterpret_cast<const PRINTER_INFO_1W*>(info);
  // The name lies inside the block, so it is copied before the block goes.
  std::u16string printerName = Cut(level1->pName);
  GlobalFree(info);
  std::u16string document = Cut(documentName);
  std::u16string datatype = u"RAW";

  HANDLE sink = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &sink, nullptr)) return nullptr;
  // The structure takes non-const pointers, so the texts are local strings that outlive the call.
  DOC_INFO_1W doc{document.data(), nullptr, datatype.data()};
  if (StartDocPrinterW(sink, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
    ClosePrinter(sink);
    return nullptr;
  }
  // From here a failure has to undo two steps in reverse: end the document, then close the handle.
  if (!StartPagePrinter(sink)) {
    EndDocPrinter(sink);
    ClosePrinter(sink);
    return nullptr;
  }
  return sink;
}

BOOL SinkIsOpen(HANDLE sink) { return sink != nullptr; }

BOOL SinkClosePrinterJob(HANDLE sink) {
  if (!sink) return FALSE;
  // Each step runs even when an earlier one failed, so the handle is not leaked; the results are
  // combined only afterwards.
  const BOOL page = EndPagePrinter(sink);
  const BOOL doc = EndDocPrinter(sink);
  const BOOL closed = ClosePrinter(sink);
  return page && doc && closed;
}

BOOL SinkAbortPrinterJob(HANDLE sink) {
  if (!sink) return FALSE;
  const BOOL aborted = AbortPrinter(sink);
  const BOOL closed = ClosePrinter(sink);
  return aborted && closed;
}

BOOL WriteChunkedWith(PrinterWriteProc write, HANDLE sink, const void* data, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (!write || !written || (size && !data)) return FALSE;
  auto* bytes = static_cast<BYTE*>(const_cast<void*>(data));
  DWORD done = 0;
  while (done < size) {
    // 2,500,000 bytes go out as pieces of 1,000,000, 1,000,000 and 500,000. A size of 0 makes no
    // call and succeeds.
    const DWORD piece = std::min(size - done, kPrinterWriteChunk);
    DWORD taken = 0;
    // `*written` still holds 0 here, so a failure does not reveal how many earlier pieces went
    // out.
    if (!write(sink, bytes + done, piece, &taken) || taken != piece) return FALSE;
    done += piece;
  }
  *written = done;
  return TRUE;
}

BOOL WritePrinterChunked(HANDLE sink, const void* data, DWORD size, DWORD* written) {
  return WriteChunkedWith(&WritePrinter, sink, data, size, written);
}

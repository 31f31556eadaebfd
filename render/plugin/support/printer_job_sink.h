// Where the render engine's output goes: the host's printer handle, or a second raw job that the
// engine opens on the same printer. WritePrinterChunked hands the spooler at most 1,000,000 bytes
// a call.
#pragma once

#include "platform/base/win_types.h"

inline constexpr DWORD kPrinterWriteChunk = 1000000;

// The host's own handle, unchanged.
HANDLE SinkOpenHostHandle(HANDLE host);
// A second job on the printer: its level-1 name, OpenPrinterW, StartDocPrinterW level 1 with the
// document name (printer and document names cut to 255 characters), no output file and the data
// type "RAW", then StartPagePrinter. Null when any step fails; what was started is ended and the
// new handle closed.
HANDLE SinkOpenPrinterJob(HANDLE printer, LPCWSTR documentName);
BOOL SinkIsOpen(HANDLE sink);
// EndPagePrinter, EndDocPrinter, ClosePrinter; true only when all three succeed.
BOOL SinkClosePrinterJob(HANDLE sink);
// AbortPrinter (the job and what it holds are deleted), then ClosePrinter; true when both succeed.
BOOL SinkAbortPrinterJob(HANDLE sink);

// A WritePrinter-shaped call, so that the chunking can be driven by a stand-in.
using PrinterWriteProc = BOOL (*)(HANDLE, LPVOID, DWORD, LPDWORD);
// Writes the data in pieces of at most 1,000,000 bytes through `write`. Any failed or short piece,
// the last one included, fails the call; `written` is then 0, else `size`.
BOOL WriteChunkedWith(PrinterWriteProc write, HANDLE sink, const void* data, DWORD size, DWORD* written);
// WriteChunkedWith through WritePrinter.
BOOL WritePrinterChunked(HANDLE sink, const void* data, DWORD size, DWORD* written);

// The DDI trace log. The switch file "TRQBMVK.CFG" in the plug-in's folder holds, in section
// "LOG", the switch word "Log" (decimal, or hexadecimal after "0x"; at most 10 characters) and any
// number of "LOGOUT.DDMID=" ids. With bits 0x1 and 0x2 set every traced DDI entry writes an
// "IN <<" and an "OUT>>" line to "<Windows drive>\DEBUG_LOG\WIN2000\DDI_UM_TRACE_LOG.txt" in the
// ANSI code page; a negative word sends the lines to the debugger instead. The file is opened,
// appended to and closed for each line. Every failure of the trace is silent: the traced entry
// still runs.
#pragma once

#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

inline constexpr DWORD kDdiTraceOn = 0x1;              // without it every other bit is ignored
inline constexpr DWORD kDdiTraceInOut = 0x2;           // the IN and OUT lines
inline constexpr DWORD kDdiTraceDevmodeBlocks = 0x30;  // either bit enables the DEVMODE label blocks
inline constexpr DWORD kDdiTraceEntryFilter = 0x1F0000;
inline constexpr DWORD kDdiTraceEnablePdev = 0x10000;
inline constexpr DWORD kDdiTraceResetPdev = 0x20000;
inline constexpr DWORD kDdiTraceStartDoc = 0x80000;
inline constexpr DWORD kDdiTraceStartPage = 0x100000;
inline constexpr DWORD kDdiTraceToDebugger = 0x80000000;

inline constexpr std::size_t kDdiTraceMaxIds = 256;
// Lines of this many characters or more are not written.
inline constexpr std::size_t kDdiTraceLineLimit = 514;

// Reads the switch again (the first trace request of the process reads it, and every
// DrvEnablePDEV). A value that is too long or does not parse leaves the word 0 and the ids as
// they were; a parsed value replaces the word and the ids (each id's low 16 bits, once each, at
// most 256).
void LoadDdiTraceSwitch();
// The switch word and the ids, reading the switch first when it has not been read.
DWORD GetDdiTraceWord();
std::vector<WORD> GetDdiTraceIds();

// The log file's path, built once per process; making its folders when they are missing. False
// (nothing cached) when a folder cannot be made.
bool GetDdiTraceLogPath(std::u16string& path);
// The same path, making no folder and caching nothing (for reports). False when the Windows
// folder cannot be read.
bool PeekDdiTraceLogPath(std::u16string& path);

// Writes one line and a line feed to the debugger (negative switch word) or the log file. False
// for a line of 514 characters or more, one whose ANSI form passes 513 bytes, or a failed write.
BOOL DdiTraceWriteLine(LPCWSTR line);
// "IN <<" and the DDI name, when the trace lines are on. A missing name or one of more than 508
// characters fails; with the trace off it answers TRUE.
BOOL DdiTraceIn(LPCWSTR name);
// Formats the text (bounded); more than 508 characters fails and writes nothing. With the trace
// lines on, writes "OUT>>", the text and a line feed, so that an empty line follows in the file.
// With the trace off it answers TRUE.
BOOL DdiTraceOut(LPCWSTR format, ...);
// Whether the trace writes IN and OUT lines: callers on drawing paths ask first, so that a trace
// that is off costs no formatting.
bool DdiTraceLinesOn();
// The DEVMODE label block of a DDI entry: the label line (when given) and two lines of 69 '-'.
// Nothing without a DEVMODE unless `force`, with the trace off, without bit 0x10 or 0x20 and without
// ids, or when an entry filter bit is set but not `entryBit`.
BOOL DdiTraceDevmode(DWORD entryBit, LPCWSTR label, const DEVMODEW* devmode, BOOL force);

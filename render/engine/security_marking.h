// Security marking at the end of a job: the whole job was spooled into a file; the outside
// security-marking library (krw_library.h) is given the job's settings and information and makes
// one or more marked outputs of it. One output goes into the job's own output; several become raw
// jobs of their own, and every output after the first is announced to the job monitor.
//
// Step results: 0 success; -101 a library failure, -10 no handle, -5 no memory, -11 an output past
// the announced count, -7 a text that cannot be converted, -8 no language code, -4 a setting id
// without an attribute, -6 an attribute that cannot be read, -100 an empty id list, 4 a conflict,
// -1 any other failure (a temporary file, a read or a write of an output).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/record/render_device.h"

struct RenderPdev;
struct OutputSink;

namespace qv::render {

inline constexpr int kMarkingLibraryFailed = -101;
inline constexpr int kMarkingNoHandle = -10;
inline constexpr int kMarkingNoMemory = -5;
inline constexpr int kMarkingOutputPastCount = -11;
inline constexpr int kMarkingBadText = -7;
inline constexpr int kMarkingNoLanguage = -8;
inline constexpr int kMarkingUnmappedId = -4;
inline constexpr int kMarkingUnreadableAttribute = -6;
inline constexpr int kMarkingEmptyIdList = -100;
inline constexpr int kMarkingConflict = 4;

// The device capability that allows security marking.
inline constexpr uint32_t kCapSecurityMarking = 0xFFFF0024;  // -65500
// The id table the library's setting ids are mapped through.
inline constexpr uint32_t kMarkingIdTableVersion = 0x5230;
inline constexpr uint32_t kMarkingCopyChunk = 32768;

// The library's handle and the outputs it announced.
struct MarkingHolder {
  DWORD handle = 0;
  int outputs = 0;
};

// The job information record handed to the library: size, time, then four ANSI texts each cut to
// its field at a character boundary.
struct MarkingJobInfoLayout {
  static constexpr std::size_t kSize = 800;
  static constexpr std::size_t kTime = 4;
  static constexpr std::size_t kHostAddress = 8;  // item 6, 16 bytes
  static constexpr std::size_t kOwner = 24;       // item 3, 256 bytes
  static constexpr std::size_t kHostName = 280;   // item 5, 260 bytes
  static constexpr std::size_t kDocument = 540;   // item 2, 260 bytes
  static_assert(kHostAddress + 16 == kOwner && kOwner + 256 == kHostName);
  static_assert(kHostName + 260 == kDocument && kDocument + 260 == kSize);
};
using MarkingJobInfo = std::array<BYTE, MarkingJobInfoLayout::kSize>;
MarkingJobInfo BuildMarkingJobInfo(const JobUserStrings& strings, std::time_t now);

// `text` in the ANSI code page, cut to `bytes` at a character boundary; none when it cannot be
// converted.
std::optional<std::string> AnsiCut(std::u16string_view text, std::size_t bytes);

// Resource string 0 with `count` put in: the text is a format only when it holds exactly one
// integer conversion ("%d", "%u" or "%i", "%%" for a percent sign); any other text gives the count
// in decimal. Cut to `bytes` at a character boundary.
std::string FormatDestinationCount(const std::string& format, DWORD count, std::size_t bytes);

// The job-monitor fields of one output, ANSI texts cut to the job-monitor record's limits.
struct OutputMonitorFields {
  std::string destination;  // at most 80 bytes
  std::string port;         // at most 259
  std::string document;     // at most 259
  std::string printer;      // at most 256
  std::string owner;        // at most 64
  std::string faxNumber;    // at most 32
  std::string faxName;      // at most 32
  int fax = 0;
  DWORD binding = 0;
  WORD kind = 0;
  BYTE delayHour = 0, delayMinute = 0;
};
// The fields of an extra output (`index` from 1) of the job on `record`.
OutputMonitorFields CollectOutputMonitorFields(RenderPdev* record);
// The monitor id of output `index`: for an extra output of a job whose device has the job monitor
// (attributes 8201 and 1321) and whose library is there, the record is set and `id` receives its
// id and `connection` its token (1 back); 0 when the output gets none. An output with a preset id on
// `record` gets that id unchanged and no connection (its record was made with the id).
int BuildOutputMonitorFields(int index, RenderPdev* record, char (&id)[64], DWORD* connection);

// Copies a marked output file into the output open in `sink` in chunks of 32,768 bytes through
// `buffer` (at least that size); -1 when the file cannot be opened, a read fails (never taken for
// its end) or a write fails.
int CopyMarkedOutput(const char16_t* path, OutputSink* sink, std::vector<BYTE>& buffer);

// The steps; each answers 0 or a result of the list above.
int CreateMarkingHandle(RenderPdev* record, MarkingHolder* holder);
// false when the library refused the release (it is unloaded all the same).
bool ReleaseMarkingHandle(MarkingHolder* holder);
int TransferMarkingSettings(RenderPdev* record, MarkingHolder* holder);
int WriteMarkedOutputs(MarkingHolder* holder, int count, const char16_t* spoolPath, RenderPdev* record);

// Hands the record's job user strings to the job information: 1, or 0 without it.
int StoreJobUserStrings(RenderPdev* record);
// The end-of-job step of a marking job whose spool file is closed: 0, or -1 on any failure.
int RunSecurityMarking(RenderPdev* record);

}  // namespace qv::render

/*
 * Turns a spooled job into marked outputs through an outside library and passes them on to the
 * printer. RunSecurityMarking drives the order: store the user strings, create the library handle,
 * transfer settings and read the output count, write the outputs, release the handle. A
 * MarkingHolder carries the handle and that count from step to step. Each output is marked into
 * one shared temporary file and copied from there into a sink, while extra outputs may get a
 * job-monitor id built from the attributes, fax table and user strings of the record. Steps answer
 * with result codes, which the driver reduces to 0 or -1.
 */
#include "render/engine/security_marking.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "framework/jobheader/check_input_string.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"
#include "platform/user/debug_output.h"
#include "render/engine/deleted_job_output.h"
#include "render/engine/fax_jobs.h"
#include "render/engine/job_monitor.h"
#include "render/engine/printer_names.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/support/fax_cover_layout.h"
#include "render/plugin/support/resource_string_library.h"
#include "render/plugin/support/work_files.h"
#include "ui/docevents/jobdata/dorrik_job_record.h"
#include "ui/docevents/jobdata/krw_handler.h"
#include "ui/docevents/jobdata/krw_library.h"

namespace qv::render {
namespace {

using Info = MarkingJobInfoLayout;

// The render side always describes its output as this page description language.
constexpr char kMarkingLanguage[] = "BRIVO";
constexpr UINT kDestinationCountText = 0;
constexpr UINT kMailboxSeparatorText = 26100;

// Device attributes read here.
constexpr uint16_t kAttrPrinterName = 259;
constexpr uint16_t kAttrMonitorA = 8201, kAttrMonitorB = 1321;
// Source 1 or 4 takes the owner from attribute A, 5 or 6 from attribute B; with other values the
// job's own user string stays.
constexpr uint16_t kAttrOwnerSource = 5127, kAttrOwnerA = 5121, kAttrOwnerB = 5150;
constexpr uint16_t kAttrFormRegistration = 336, kAttrFormName = 338;
constexpr uint16_t kAttrDestination = 334, kAttrDelayHour = 451, kAttrDelayMinute = 452, kAttrBox = 435;
constexpr uint16_t kAttrBinding = 326;
constexpr uint16_t kAttrFaxNotDirect = 381, kAttrFaxKind = 1800;

// The fields' limits: those of the job-monitor record, in bytes of ANSI text.
constexpr std::size_t kFaxNumberBytes = 32, kFaxNameBytes = 32;
// A fax name over 28 bytes is cut to 25 before the count follows, which leaves 7 of its 32 bytes
// for the count; a name of exactly 28 stays whole and leaves 4.
constexpr std::size_t kCountAt = 20, kLongNameAt = 28, kShortNameAt = 25;

// Null when the record or its owner is missing, so callers test this one result instead of the
// whole chain.
IRenderDevice* Device(RenderPdev* record) { return record && record->owner ? record->owner->device : nullptr; }

int32_t Number(RenderPdev* record, uint16_t id) { return EngineAttribute(record, id, kAttrNumber, 4); }

// Stops at the first NUL or after `units`, so a field filled to its end without a NUL is not read
// past.
std::u16string Units(const char16_t* text, std::size_t units) {
  return std::u16string(text, std::find(text, text + units, u'\0'));
}

template <std::size_t N>
std::u16string Units(const char16_t (&text)[N]) {
  return Units(text, N);
}

// Empty when the library is missing, the string is not found or the conversion fails.
// FormatDestinationCount turns an empty format into the bare number, so a count still appears.
std::string Text(UINT id) {
  HMODULE library = GetResourceStringLibrary();
  char16_t buffer[512] = {};
  const int length = library ? LoadStringW(library, id, buffer, 512) : 0;
  return length > 0 ? AnsiCut(std::u16string_view(buffer, length), 511).value_or("") : "";
}

// The lengths of `text` where a character begins, ending with its size.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    // A lead byte takes its trail byte with it: lead, trail, "A" gives 0, 2, 3. A lone lead byte
    // at the end steps past the size and simply ends the loop.
    at += IsDBCSLeadByteEx(GetACP(), static_cast<BYTE>(text[at])) ? 2 : 1;
  }
  starts.push_back(text.size());
  return starts;
}

// The minimum keeps resize from lengthening a short text, which would pad it with NUL bytes.
std::string Cut(std::string text, std::size_t bytes) {
  text.resize(std::min(text.size(), Qvpf::WholeCharacterCut(text, bytes)));
  return text;
}

// A trail byte can have a value that is also a lead byte, so the byte alone proves nothing: `at`
// must be a character start, and the second byte must be present.
bool DoubleByteAt(const std::string& text, std::size_t at) {
  const std::vector<std::size_t> starts = CharacterStarts(text);
  return at + 1 < text.size() && std::find(starts.begin(), starts.end(), at) != starts.end() &&
         IsDBCSLeadByteEx(GetACP(), static_cast<BYTE>(text[at]));
}

// The fax number with the count of further destinations after it: right after a number of up to 20
// bytes, else at byte 20, or at byte 19 when a double-byte character starts at byte 18 or 19. A
// character at 18 keeps only its first byte there, which alone would garble the number: it becomes a
// space.
std::string FaxNumberWithCount(std::string number, const std::string& count) {
  // The second test matters for a number of exactly 20 bytes whose last character is double-byte:
  // it becomes 18 bytes and a space, with the count from byte 19.
  if (number.size() > kCountAt || DoubleByteAt(number, kCountAt - 2)) {
    // Asked before the resize, which removes the second byte and with it the evidence of a split
    // character.
    const bool splitAt18 = DoubleByteAt(number, kCountAt - 2);
    number.resize(splitAt18 || DoubleByteAt(number, kCountAt - 1) ? kCountAt - 1 : kCountAt);
    if (splitAt18) number[kCountAt - 2] = ' ';
  }
  // With 24 digits and the count "+3", the number keeps 20 digits and the result has 22 bytes.
  // After a 20-byte number, at most 12 bytes of count fit.
  return Cut(number + count, kFaxNumberBytes);
}

void CollectFaxFields(RenderPdev* record, OutputMonitorFields& f) {
  // Set before the table is read, so a job without a readable first destination still counts as a
  // fax, with empty number and name.
  f.fax = 1;
  f.kind = Number(record, kAttrFaxKind) == 1 ? 5 : 1;
  const RenderDirectFax& fax = record->directFax;
  BYTE entry[kFaxEntrySize] = {};
  WORD after = 0;
  if (!fax.destinations || !GetFaxDestinationRecord(fax.destinations, fax.destinationsSize, 0, entry, &after)) return;
  // A job sent to each destination on its own is, for the monitor, a job to one destination.
  const DWORD count = fax.severalDestinations ? 1 : fax.destinationCount;
  const std::u16string number =
      Units(reinterpret_cast<const char16_t*>(entry + kFaxEntryNumberOffset), kFaxNumberUnits);
  const std::u16string name = Units(reinterpret_cast<const char16_t*>(entry + kFaxEntryNameOffset), kFaxNameUnits);
  // The first destination is shown itself, so the count is of the others: three destinations with
  // the format "+%d" give "+2". The test for more than one also keeps the unsigned subtraction
  // from wrapping at zero.
  const std::string countText =
      count > 1 ? FormatDestinationCount(Text(kDestinationCountText), count - 1, kFaxNumberBytes) : "";
  f.faxNumber = AnsiCut(number, kFaxNumberBytes).value_or("");
  if (count > 1) f.faxNumber = FaxNumberWithCount(f.faxNumber, countText);
  // The record's first two bytes hold its type; for type 1 the count is also put in front of the
  // name, within the same 32 bytes.
  const WORD type = qv::LoadLE<WORD>(entry);
  std::string faxName = AnsiCut(name, kFaxNameBytes).value_or("");
  // A count of none (no further destination, or a table claiming none) is not shown.
  if (type == 1 && count > 1)
    faxName =
        Cut(FormatDestinationCount(Text(kDestinationCountText), count - 1, kFaxNameBytes) + faxName, kFaxNameBytes);
  if (count > 1) {
    // Makes room for the count: a 30-byte name becomes 25 bytes, and with "+2" the field ends at
    // 27. Without this step the final cut would drop the count first.
    if (faxName.size() > kLongNameAt) faxName = Cut(faxName, kShortNameAt);
    faxName = Cut(faxName + countText, kFaxNameBytes);
  }
  f.faxName = faxName;
}

void CollectPrintFields(RenderPdev* record, OutputMonitorFields& f) {
  IRenderDevice* device = Device(record);
  // A form registration overrides the destination attribute: the form name fills the destination
  // field, and binding and delay keep their defaults.
  if (Number(record, kAttrFormRegistration) == 1) {
    f.kind = 7;
    f.destination = AnsiCut(EngineAttributeText(record, kAttrFormName), kMonitorBoxTextLimit).value_or("");
    return;
  }
  const int32_t destination = Number(record, kAttrDestination);
  // Other values leave the kind at 0, and then the binding below is not read either.
  switch (destination) {
    case 1: f.kind = 2; break;
    case 2: f.kind = 3; break;
    case 3: f.kind = 8; break;
    case 4:
      f.kind = kMonitorDelayedJob;
      f.delayHour = static_cast<BYTE>(Number(record, kAttrDelayHour));
      f.delayMinute = static_cast<BYTE>(Number(record, kAttrDelayMinute));
      break;
    default: break;
  }
  if (destination == 3) {
    const std::string box = device ? device->GetFeatureValue("MailboxNumber").value_or("") : "";
    const std::string at = AnsiCut(EngineAttributeText(record, kAttrBox), kMonitorBoxTextLimit).value_or("");
    // The mailbox number, the separator and the box text share one limit, so in a long text the
    // end of the box text is lost first.
    f.destination = Cut(box + Text(kMailboxSeparatorText) + at, kMonitorBoxTextLimit);
  } else {
    std::string bin = device ? device->GetFeatureValue("OutputBin").value_or("") : "";
    // Keeps the part before the first carriage return; without one, find gives npos and the whole
    // value stays.
    bin = bin.substr(0, bin.find('\r'));
    f.destination = Cut(bin, kMonitorBoxTextLimit);
  }
  if (f.kind != 0) f.binding = Number(record, kAttrBinding) != 0 ? 1 : 0;
}

// ---- The outputs.

struct TempFile {
  // An empty path means no file was made. The destructor removes the file on each way out of
  // WriteMarkedOutputs, after the last output has been copied.
  char16_t path[260] = {};
  ~TempFile() {
    if (path[0]) DeleteFileW(path);
  }
};

// One output: marked into the temporary file, then copied into its own raw job when there are
// several, else into the job's own output.
int WriteOneOutput(MarkingHolder* holder, int index, int count, const std::string& spool, const TempFile& temp,
                   RenderPdev* record, std::vector<BYTE>& buffer) {
  // Marks, copies and settles one output without an early return, so the monitor connection is
  // always either sent or discarded at the end.
  char id[kMonitorIdBufferBytes] = {};
  DWORD connection = 0;
  // Comes before the marking because the library is given the id along with the output. Output 0
  // gets none, so the library receives a null id for it.
  const bool announced = BuildOutputMonitorFields(index, record, id, &connection) == 1;
  const std::optional<std::string> tempAnsi = qv::WideToMultiByte(GetACP(), temp.path);
  int result = 0;
  // The library numbers outputs from 1, so index 0 asks for output 1. The check keeps a caller's
  // larger `count` from asking for an output that was not announced.
  if (index + 1 > holder->outputs) result = kMarkingOutputPastCount;
  else if (!tempAnsi) result = kMarkingBadText;
  else if (!Qvpf::KrwLib_AddKR(holder->handle, spool.c_str(), tempAnsi->c_str(), announced ? id : nullptr,
                               static_cast<DWORD>(index + 1)))
    result = kMarkingLibraryFailed;
  OutputSink* sink = record->output.sink;
  // With several outputs the first one gets a raw job too; the job's own output is used just for a
  // single output.
  const bool ownJob = count > 1;
  if (result == 0 && ownJob && OpenSecondPrinterJob(sink, record->printer, record->jobSettings.documentName) != 0)
    result = -1;
  else if (result == 0) {
    result = CopyMarkedOutput(temp.path, sink, buffer);
    // A raw job is closed only after a full copy and aborted otherwise, and a failed close also
    // fails the output. In the job's own output there is no second job to abort, so the job output
    // is deleted instead.
    if (ownJob) result = (result == 0 ? CloseSecondPrinterJob(sink) : (AbortSecondPrinterJob(sink), -1)) == 0 ? 0 : -1;
    else if (result != 0) DeleteJobOutput(record);
  }
  // Sent only once the output is complete, so the monitor is not told of one that failed.
  if (result == 0 && announced) SendJobMonitorConnection(connection);
  else DiscardJobMonitorConnection(connection);
  return result;
}

// Why the job's marking failed, for whoever reads the debugger output; -1 for the job. The last error
// is the marking's own, so the caller never reports an earlier call's error as the reason.
int Traced(const char* step, int result) {
  const std::string text =
      "qvrender: security marking failed at " + std::string(step) + " (" + std::to_string(result) + ")\n";
  // The text is plain ASCII, so widening it character by character is a correct conversion.
  OutputDebugStringW(std::u16string(text.begin(), text.end()).c_str());
  // Set after the debug output, which could otherwise replace the error. Results other than the
  // memory one share a single error code; the exact number is only in the trace text.
  SetLastError(result == kMarkingNoMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_NOT_SUPPORTED);
  return -1;
}

}  // namespace

int CopyMarkedOutput(const char16_t* path, OutputSink* sink, std::vector<BYTE>& buffer) {
  // The buffer must hold a full chunk, for each read asks for that many bytes whatever its size.
  if (!path || !sink || buffer.size() < kMarkingCopyChunk) return -1;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  int result = 0;
  for (;;) {
    DWORD read = 0;
    // A failed read must not pass for the end of the file: the output would be cut short silently.
    if (!ReadFile(file, buffer.data(), kMarkingCopyChunk, &read, nullptr)) {
      result = -1;
      break;
    }
    // A sink that takes fewer bytes than offered counts as failed; the rest is not retried.
    if (read > 0 && SinkWrite(sink, read, buffer.data()) != static_cast<int32_t>(read)) {
      result = -1;
      break;
    }
    // A short read marks the end: 70,000 bytes come as 32,768, 32,768 and 4,464. A file of exactly
    // 65,536 bytes needs a third read, which returns 0 bytes and writes nothing.
    if (read < kMarkingCopyChunk) break;
  }
  CloseHandle(file);
  return result;
}

std::optional<std::string> AnsiCut(std::u16string_view text, std::size_t bytes) {
  std::optional<std::string> ansi = qv::WideToMultiByte(GetACP(), text);
  if (!ansi) return std::nullopt;
  // Cut after the conversion, because the limit counts bytes and one UTF-16 unit may become two.
  return Cut(std::move(*ansi), bytes);
}

MarkingJobInfo BuildMarkingJobInfo(const JobUserStrings& strings, std::time_t now) {
  // Starts zeroed, so short texts are padded with NULs and a text that cannot be converted leaves
  // its field empty.
  MarkingJobInfo info{};
  qv::StoreLE<DWORD>(info.data(), Info::kSize);
  qv::StoreLE<DWORD>(info.data() + Info::kTime, static_cast<DWORD>(now));
  // Each width is the distance to the next field's offset, for example 280 - 24 = 256 for the
  // owner. The cut to that width keeps the copy from running into the next field.
  const auto put = [&](std::size_t offset, std::size_t bytes, std::u16string text) {
    const std::string ansi = AnsiCut(text, bytes).value_or("");
    std::memcpy(info.data() + offset, ansi.data(), ansi.size());
  };
  put(Info::kHostAddress, Info::kOwner - Info::kHostAddress, Units(strings.item6));
  put(Info::kOwner, Info::kHostName - Info::kOwner, Units(strings.item3));
  put(Info::kHostName, Info::kDocument - Info::kHostName, Units(strings.item5));
  put(Info::kDocument, Info::kSize - Info::kDocument, Units(strings.item2));
  return info;
}

// Walks the format by hand, so resource text never reaches a printf function. With count 2, "+%d"
// gives "+2" and "%d%%" gives "2%", while "%s", "%02d" and "%d of %d" all give plain "2".
std::string FormatDestinationCount(const std::string& format, DWORD count, std::size_t bytes) {
  const std::string number = std::to_string(count);
  std::string out;
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // A percent sign at the very end yields NUL here and so falls into the branch for unknown
    // conversions.
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    ++i;
    if (next == '%') {
      out += '%';
    } else if (next == 'd' || next == 'u' || next == 'i') {
      out += number;
      ++conversions;
    } else {
      conversions = 2;  // anything else is no format of one number
      break;
    }
  }
  // A text without a conversion also falls back to the number, since it would otherwise hide the
  // count.
  return Cut(conversions == 1 ? out : number, bytes);
}

// Needs a record that is not null; BuildOutputMonitorFields checks this first. Names that cannot
// be read or converted stay empty and do not stop the collection.
OutputMonitorFields CollectOutputMonitorFields(RenderPdev* record) {
  OutputMonitorFields f;
  std::u16string printer, port;
  if (ReadPrinterNames(record->printer, &printer, &port)) {
    f.printer = AnsiCut(printer, kMonitorFurtherHostLimit).value_or("");
    f.port = AnsiCut(port, kMonitorHostTextLimit).value_or("");
  }
  const int32_t ownerSource = Number(record, kAttrOwnerSource);
  std::u16string owner = Units(record->jobUserStrings.item3);
  if (ownerSource == 1 || ownerSource == 4) owner = EngineAttributeText(record, kAttrOwnerA);
  if (ownerSource == 5 || ownerSource == 6) owner = EngineAttributeText(record, kAttrOwnerB);
  f.owner = AnsiCut(owner, kMonitorUserLimit).value_or("");
  f.document = AnsiCut(Units(record->jobUserStrings.item2), kMonitorDocumentLimit).value_or("");
  if (DirectFaxActive(record) && Number(record, kAttrFaxNotDirect) != 1) CollectFaxFields(record, f);
  else CollectPrintFields(record, f);
  return f;
}

namespace {

// The preset id of output `index`, taken as it is; false when the record holds none for it, so that
// the output gets a record of its own instead of none. An id that fills its field is cut one byte short,
// for the library reads it up to its NUL.
bool PresetMonitorId(const RenderPdev* record, int index, char (&id)[64]) {
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (!record->presetMonitorIds || index < 0 || static_cast<DWORD>(index) >= record->presetMonitorIdCount)
    return false;
  const BYTE* text = record->presetMonitorIds + index * kPresetMonitorIdEntryBytes + kPresetMonitorIdOffset;
  // Ties the rest of an entry after the offset to the size of `id`, so the copy below stays inside
  // both.
  static_assert(kPresetMonitorIdEntryBytes - kPresetMonitorIdOffset == sizeof id);
  std::memcpy(id, text, sizeof id - 1);
  id[sizeof id - 1] = '\0';
  return true;
}

}  // namespace

int BuildOutputMonitorFields(int index, RenderPdev* record, char (&id)[64], DWORD* connection) {
  *connection = 0;
  // The null test must precede the attribute reads. An attribute that reads as -1 counts as off,
  // like 0.
  if (index == 0 || !record || Number(record, kAttrMonitorA) <= 0 || Number(record, kAttrMonitorB) <= 0 ||
      !IsJobMonitorAvailable())
    return 0;
  if (PresetMonitorId(record, index, id)) return 1;
  // The request holds pointers into these strings, so `f` must live and stay unchanged until
  // SetJobMonitorRecord returns.
  const OutputMonitorFields f = CollectOutputMonitorFields(record);
  JobMonitorRequest request;
  request.kind = f.fax ? kMonitorFax : kMonitorPrint;
  request.jobValue = f.binding;
  request.jobCode = f.kind;
  request.hostText = f.port.c_str();
  request.documentName = f.document.c_str();
  request.boxText = f.destination.c_str();
  request.furtherHostText = f.printer.c_str();
  request.userName = f.owner.c_str();
  request.faxNumber = f.faxNumber.c_str();
  request.faxName = f.faxName.c_str();
  request.delayHour = f.delayHour;
  request.delayMinute = f.delayMinute;
  // A refused record is no failure of the job: the output is still marked and written, but without
  // an id.
  return SetJobMonitorRecord(request, id, connection) == kMonitorDone ? 1 : 0;
}

// Writes to `holder` on success alone, so after a failure there is nothing to release. A missing
// capability, library or printer registration gives the no-handle result; a failed creation gives
// the library one.
int CreateMarkingHandle(RenderPdev* record, MarkingHolder* holder) {
  IRenderDevice* device = Device(record);
  if (!device || !holder) return kMarkingNoHandle;
  const std::optional<std::string> printer =
      qv::WideToMultiByte(GetACP(), EngineAttributeText(record, kAttrPrinterName));
  if (!printer) return kMarkingBadText;
  if (!device->IsCapSupported(kCapSecurityMarking) || !Qvpf::KrwLib_IsInstalled() ||
      !Qvpf::KrwLib_IsPrinterRegistered(*printer))
    return kMarkingNoHandle;
  const std::optional<std::string> host = qv::WideToMultiByte(GetACP(), Units(record->jobUserStrings.item4));
  if (!host) return kMarkingBadText;
  WORD language = 0;
  if (!GetResourceLanguageCode(&language)) return kMarkingNoLanguage;
  const DWORD handle = Qvpf::KrwLib_CreateHandle(*host, *printer, kMarkingLanguage, language);
  if (handle == 0) return kMarkingLibraryFailed;
  *holder = MarkingHolder{handle, 0};
  return 0;
}

bool ReleaseMarkingHandle(MarkingHolder* holder) {
  if (!holder || holder->handle == 0) return false;
  // The holder is cleared even if the library refuses, so a second call returns false instead of
  // releasing the same handle twice.
  const bool released = Qvpf::KrwLib_ReleaseHandle(holder->handle);
  *holder = MarkingHolder{};
  return released;
}

int TransferMarkingSettings(RenderPdev* record, MarkingHolder* holder) {
  IRenderDevice* device = Device(record);
  if (!device || !holder || holder->handle == 0) return kMarkingNoHandle;
  const PrivateEscapeState& blocks = record->privateEscapes;
  // Must come first: the output count and the id list are then asked of the same handle.
  if (!Qvpf::KrwLib_SetKRWSettings(holder->handle, blocks.firstDataBlock, blocks.firstDataBlockSize, blocks.dataBlock,
                                   blocks.dataBlockSize))
    return kMarkingLibraryFailed;
  holder->outputs = Qvpf::KrwLib_GetNumOfOutputs(holder->handle);
  // The library must announce the number of outputs the job settings hold. Testing below 1 first
  // keeps a negative number out of the unsigned comparison.
  if (holder->outputs < 1 || static_cast<DWORD>(holder->outputs) != record->jobSettings.documentValueB)
    return kMarkingLibraryFailed;
  const int count = Qvpf::KrwLib_GetNumOfIDs(holder->handle);
  // A count past any real list is no size to allocate by.
  if (count < 0 || count > Qvpf::kKrwMostIds) return kMarkingLibraryFailed;
  if (count == 0) return kMarkingEmptyIdList;
  std::vector<Qvpf::KrwIdRecord> ids(static_cast<std::size_t>(count), Qvpf::KrwIdRecord{12, 0, 0, 0});
  if (!Qvpf::KrwLib_GetIDList(holder->handle, ids.data())) return kMarkingLibraryFailed;
  // Fills in the driver's current value for each setting the library listed. The first id that
  // cannot be mapped or read ends the transfer, so a partly filled list is never handed over.
  for (Qvpf::KrwIdRecord& entry : ids) {
    const std::optional<uint16_t> attribute = device->MapExternalIdToAttribute(entry.id, kMarkingIdTableVersion);
    if (!attribute) return kMarkingUnmappedId;
    const int32_t value = EngineAttribute(record, *attribute, kAttrNumber, 4);
    // -1 is the sign of an unreadable attribute, so an attribute really holding -1 would be
    // refused as well.
    if (value == -1) return kMarkingUnreadableAttribute;
    entry.value = static_cast<uint32_t>(value);
  }
  const int conflict =
      Qvpf::KrwLib_CheckConflict(holder->handle, ids.data(), blocks.firstDataBlock, blocks.firstDataBlockSize, nullptr);
  // Here 0 means a conflict and 1 means none; other answers are failures of the check itself. The
  // driver settings are set only after a 1.
  if (conflict == 0) return kMarkingConflict;
  if (conflict != 1) return kMarkingLibraryFailed;
  if (!Qvpf::KrwLib_SetDriverSettings(holder->handle, ids.data())) return kMarkingLibraryFailed;
  const MarkingJobInfo info = BuildMarkingJobInfo(record->jobUserStrings, Qvpf::JobMonitorNow());
  if (!Qvpf::KrwLib_SetJobInfo(holder->handle, info.data())) return kMarkingLibraryFailed;
  return 0;
}

int WriteMarkedOutputs(MarkingHolder* holder, int count, const char16_t* spoolPath, RenderPdev* record) {
  if (!holder || !spoolPath || !record || !record->output.sink || count < 1) return -1;
  const std::optional<std::string> spool = qv::WideToMultiByte(GetACP(), spoolPath);
  if (!spool) return kMarkingBadText;
  // One buffer serves all outputs, and running out of memory for it becomes a result code before
  // any output is started.
  std::vector<BYTE> buffer;
  try {
    buffer.resize(kMarkingCopyChunk);
  } catch (const std::bad_alloc&) {
    return kMarkingNoMemory;
  }
  TempFile temp;
  if (!CreateTempFileName(temp.path, 260)) return -1;
  // Stops at the first failure. Raw jobs already closed for earlier outputs are not taken back.
  for (int i = 0; i < count; ++i)
    if (const int result = WriteOneOutput(holder, i, count, *spool, temp, record, buffer); result != 0) return result;
  return 0;
}

int StoreJobUserStrings(RenderPdev* record) {
  IRenderDevice* device = Device(record);
  return device && device->StoreJobUserStrings(record->jobUserStrings) ? 1 : 0;
}

int RunSecurityMarking(RenderPdev* record) {
  // Nothing to mark here: this returns without a trace and without setting the last error.
  if (!record || !record->markingSpoolFile[0] || record->jobSettings.documentValueB == 0) return -1;
  if (StoreJobUserStrings(record) != 1) return Traced("job user strings", -1);
  MarkingHolder holder;
  // Returns without a release, since a failed creation leaves no handle behind.
  if (const int created = CreateMarkingHandle(record, &holder); created != 0) return Traced("handle", created);
  int result = TransferMarkingSettings(record, &holder);
  const char* step = "settings";
  if (result == 0) {
    step = "outputs";
    result = WriteMarkedOutputs(&holder, holder.outputs, record->markingSpoolFile, record);
  }
  // Runs whether or not the steps before succeeded, so the handle is given back on both paths. An
  // earlier failure is reported ahead of a refused release.
  const bool released = ReleaseMarkingHandle(&holder);
  if (result != 0) return Traced(step, result);
  // A refused release fails the job even though its outputs have already been written.
  return released ? 0 : Traced("release", -1);
}

}  // namespace qv::render

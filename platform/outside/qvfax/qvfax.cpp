// Stand-in of the outside fax library. What the user would pick in its dialog comes from the knob
// "standin.qvfax.send": "cancel" (the default), or destinations "NAME:NUMBER;...".
#include "platform/outside/qvfax/qvfax.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/outside/standin_knobs.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

// Turns the knob's text into destinations, writes them as job attribute lines into the caller's
// buffer, and for the extended start call also hands out the recipients' names as one allocated
// list. Both start calls go through Start, which gives the answer for the caller and passes the
// chosen destinations back by reference. The name list stays in the table behind Blocks while the
// caller's record holds only its token. FreeAllocatedMemory_Fax needs that record back, tokens
// unchanged, to drop the list.
const qvout::Library kLibrary{"qvfax.dll", "qvfax"};
const std::string kSendKnob = kFaxSendKnob;

struct Destination {
  std::string name, number;  // UTF-8
};

// nullopt: cancelled; `problem` set: the knob does not parse.
std::optional<std::vector<Destination>> Destinations(std::string& problem) {
  auto text = qvout::KnobText(kSendKnob);
  // The match is exact: "Cancel" has no colon, so it goes on into the parser and ends as a
  // problem, not as a cancelled dialog.
  if (!text || *text == "cancel") return std::nullopt;
  std::vector<Destination> destinations;
  std::size_t start = 0;
  // With <= an empty text or a closing ';' still yields one empty last item. For "A:1;B:2" (7
  // characters) items start at 0 and 4; start is then 8 and the loop ends.
  while (start <= text->size()) {
    std::size_t end = text->find(';', start);
    if (end == std::string::npos) end = text->size();
    std::string item = text->substr(start, end - start);
    start = end + 1;
    // start passes the size only after the last item, so an empty item is accepted only there; in
    // "A:1;;B:2" the middle one fails the colon test.
    if (item.empty() && start > text->size()) break;  // a closing ';'
    std::size_t colon = item.find(':');
    // The first colon splits, so "Desk:12:34" gives the name "Desk" and the number "12:34".
    // Neither side may be empty.
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) {
      problem = "knob " + kSendKnob + ": expected cancel or NAME:NUMBER;..., got \"" + item + "\"";
      return std::nullopt;
    }
    destinations.push_back({item.substr(0, colon), item.substr(colon + 1)});
  }
  // The empty list comes back as a value, not as nullopt, so callers must look at `problem` first.
  if (destinations.empty()) problem = "knob " + kSendKnob + ": no destination";
  return destinations;
}

// The job's PJL lines for the destinations, in the system code page; nullopt with `problem` set
// when a text has no form there.
std::optional<std::string> JobLines(const std::vector<Destination>& destinations, std::string& problem) {
  std::string lines;
  for (const auto& d : destinations) {
    // One text that cannot make the step from UTF-16 to the system code page fails the whole call;
    // no destination is silently dropped.
    std::u16string name = qvout::Utf8ToUtf16(d.name), number = qvout::Utf8ToUtf16(d.number);
    auto ansiName = qvout::ToAnsi(name.c_str()), ansiNumber = qvout::ToAnsi(number.c_str());
    if (!ansiName || !ansiNumber) {
      problem = "knob " + kSendKnob + ": the destination \"" + d.name + ":" + d.number +
                "\" has no form in the system code page";
      return std::nullopt;
    }
    // "Desk:123" gives the @DESE=123 line and then the @DENA=Desk line, one such pair for each
    // destination.
    lines += "@PJL SET JOBATTR=\"@DESE=" + *ansiNumber + "\"\n";
    lines += "@PJL SET JOBATTR=\"@DENA=" + *ansiName + "\"\n";
  }
  return lines;
}

// The library's memory handed out through send information records, by token.
qvout::HandleTable<std::u16string>& Blocks() {
  static qvout::HandleTable<std::u16string> table;
  return table;
}

// Stores the low byte first, whatever the machine's byte order or the record's alignment:
// 0x01020304 becomes 04 03 02 01. GetToken reads the same order back.
void PutToken(BYTE* record, std::size_t offset, std::uint32_t token) {
  for (int i = 0; i < 4; ++i) record[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(token >> (8 * i));
}

std::uint32_t GetToken(const BYTE* record, std::size_t offset) {
  std::uint32_t token = 0;
  // Each byte is widened to unsigned 32 bits before the shift; as a plain int, 0x80 shifted by 24
  // would reach the sign bit.
  for (int i = 0; i < 4; ++i) token |= std::uint32_t{record[offset + static_cast<std::size_t>(i)]} << (8 * i);
  return token;
}

// Both start calls: 1 with the lines in `text`, 0 cancelled, kFaxFailed.
INT Start(qvout::Call& call, LPWSTR text, std::vector<Destination>& chosen) {
  if (!text) return kFaxFailed;
  std::string problem;
  auto destinations = Destinations(problem);
  // Tested before the optional, since a parse error also comes back as nullopt and would otherwise
  // pass for a cancel.
  if (!problem.empty()) {
    call.Note("problem", problem);
    return kFaxFailed;
  }
  if (!destinations) return 0;
  auto lines = JobLines(*destinations, problem);
  if (!lines) {
    call.Note("problem", problem);
    return kFaxFailed;
  }
  // The >= keeps one byte for the terminator, so at most 25711 bytes of lines fit. The buffer's
  // length is not passed in; the caller must provide all 25712 bytes.
  if (lines->size() >= kFaxTextBufferBytes) {
    call.Note("problem",
              "the destinations do not fit the job's text (" + std::to_string(kFaxTextBufferBytes) + " bytes)");
    return kFaxFailed;
  }
  // Narrow bytes go into a buffer typed as UTF-16. Nothing is written before this point, so a
  // cancelled or failed start leaves the text as it was.
  std::memcpy(text, lines->c_str(), lines->size() + 1);
  chosen = std::move(*destinations);
  call.Arg("destinations", static_cast<std::int64_t>(chosen.size()));
  return 1;
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT INT SetHelpFax(LPCWSTR helpFile) {
  qvout::Call call(kLibrary, "SetHelpFax", 0);
  call.Arg("help", helpFile);
  if (call.Failed()) return call.Fail<INT>();
  return call.Return(helpFile ? 1 : 0);
}

QV_STANDIN_EXPORT INT uiPhonebook(HWND owner, LPCWSTR phonebookKey) {
  qvout::Call call(kLibrary, "uiPhonebook", 0);
  call.Arg("owner", owner).Arg("key", phonebookKey);
  if (call.Failed()) return call.Fail<INT>();
  return call.Return(phonebookKey && *phonebookKey ? 1 : 0);
}

QV_STANDIN_EXPORT INT StartDocFax(DWORD reserved, HWND owner, LPWSTR text, DWORD flags) {
  qvout::Call call(kLibrary, "StartDocFax", kFaxFailed);
  call.Arg("reserved", reserved).Arg("owner", owner).Arg("text", text).Arg("flags", flags);
  if (call.Failed()) return call.Fail<INT>();
  std::vector<Destination> chosen;
  return call.Return(Start(call, text, chosen));
}

QV_STANDIN_EXPORT INT StartDocFaxEx(DWORD reserved, HWND owner, LPWSTR text, DWORD flags, void* plugin,
                                    BYTE* sendInfo) {
  qvout::Call call(kLibrary, "StartDocFaxEx", kFaxFailed);
  call.Arg("reserved", reserved).Arg("owner", owner).Arg("text", text).Arg("flags", flags).Arg("plugin", plugin);
  call.Arg("record", sendInfo);
  if (call.Failed()) return call.Fail<INT>();
  // Refused before Start runs, so that the text buffer is not filled for a call that fails.
  if (!sendInfo) return call.Return(kFaxFailed);
  std::vector<Destination> chosen;
  INT result = Start(call, text, chosen);
  if (result != 1) return call.Return(result);
  std::u16string list;
  // Each name ends in a NUL and one more closes the list: "Ann" and "Bo" make 3 + 1 + 2 + 1 + 1 =
  // 8 units.
  for (const auto& d : chosen) list += qvout::Utf8ToUtf16(d.name) + u'\0';
  list += u'\0';
  // The free call takes every non-zero word from offset 8 on as a token, so leftover bytes here
  // would make it refuse the record.
  std::memset(sendInfo, 0, kFaxSendInfoSize);
  sendInfo[kFaxSendInfoFlags + 1] = 1;  // recipients as a list
  auto block = std::make_unique<std::u16string>(std::move(list));
  // Taken from the heap object, because a short string may keep its characters inside itself, and
  // before `block` is moved away in the next call.
  const char16_t* names = block->data();
  std::uint32_t token = Blocks().Add(std::move(block), names);
  // Zero marks an empty slot in the record, so it cannot stand for a list.
  if (!token) return call.Return(kFaxFailed);
  PutToken(sendInfo, kFaxSendInfoList, token);
  return call.Return(result);
}

QV_STANDIN_EXPORT INT FreeAllocatedMemory_Fax(BYTE* sendInfo) {
  qvout::Call call(kLibrary, "FreeAllocatedMemory_Fax", 0);
  call.Arg("record", sendInfo);
  if (call.Failed()) return call.Fail<INT>();
  if (!sendInfo) return call.Return(0);
  // Every token of the record must be one of ours and live; then all are freed together.
  std::vector<std::uint32_t> tokens;
  // Visits the eight 4-byte slots at offsets 8 to 36: the recipient list and the seven texts.
  for (std::size_t offset = kFaxSendInfoList; offset < kFaxSendInfoSize; offset += 4)
    if (std::uint32_t token = GetToken(sendInfo, offset)) tokens.push_back(token);
  if (tokens.empty()) return call.Return(0);
  for (std::uint32_t token : tokens)
    if (!Blocks().Find(token)) return call.Return(0);
  for (std::uint32_t token : tokens) Blocks().Remove(token);
  return call.Return(1);
}

// Callers reach the exports through these pointer types, so a signature changed on one side only
// must stop the build.
static_assert(std::is_same_v<decltype(&SetHelpFax), SetHelpFaxProc>);
static_assert(std::is_same_v<decltype(&uiPhonebook), UiPhonebookProc>);
static_assert(std::is_same_v<decltype(&StartDocFax), StartDocFaxProc>);
static_assert(std::is_same_v<decltype(&StartDocFaxEx), StartDocFaxExProc>);
static_assert(std::is_same_v<decltype(&FreeAllocatedMemory_Fax), FreeAllocatedMemoryFaxProc>);

// Stand-in of the outside security-marking library. Its answers come from the INI profile named
// by the knob "standin.qvkrw.profile" (a Windows path), else from its defaults:
//   [marking] ids=8,262  outputs=1  conflict=1  dialog=1  flag=1  size=16
// ids are the setting ids it wants, outputs the marked outputs of a job, conflict the answer of
// the conflict check, dialog and flag what its settings dialog answers, size its settings' size.
#include "platform/outside/qvkrw/qvkrw.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <vector>

#include "platform/outside/standin_knobs.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

// Keeps a set of scripted answers and the last settings block for each handle, and answers a
// caller's marking questions from them. QVKRW_CreateHandle reads the profile once and moves the
// answers into a Marking in the shared table, so later changes to the profile reach only new
// handles. The other calls look the handle up there and answer 0 or -1 when it is unknown. Record
// arrays follow the handle's id count: a caller asks QVKRW_GetNumOfIDs, makes the array that long
// and sets each record's size before passing it. QVKRW_AddKR writes a copy of a job with a mark
// line added.
const qvout::Library kLibrary{"qvkrw.dll", "qvkrw"};
const std::string kProfileKnob = kMarkingProfileKnob;

// The initial values stand for each key that the profile leaves out.
struct Answers {
  std::vector<std::uint16_t> ids{8, 262};
  INT outputs = 1, conflict = 1, dialog = 1, size = 16;
  DWORD flag = 1;
};

// Starts from the defaults and overwrites only the keys it finds, so a profile may set a single
// value. One bad value rejects the whole profile, and QVKRW_CreateHandle then gives no handle.
std::optional<Answers> LoadAnswers(std::string& problem) {
  Answers answers;
  if (!qvout::KnobText(kProfileKnob)) return answers;
  std::string source;
  auto profile = qvout::LoadProfile(kProfileKnob, "", source, problem);
  if (!profile) return std::nullopt;
  // A missing key counts as success and leaves `out` at its default. `out` is generic because the
  // fields are both INT and DWORD.
  auto number = [&](const char* key, auto& out, std::int64_t min, std::int64_t max) {
    const std::string* text = profile->Find("marking", key);
    if (!text) return true;
    auto value = qvout::ParseInteger(*text);
    if (!value || *value < min || *value > max) {
      problem =
          source + ": [marking] " + key + " is not a number from " + std::to_string(min) + " to " + std::to_string(max);
      return false;
    }
    // The range check has to come first so that the cast cannot cut a value; 2147483647, the limit
    // for size, is the largest INT.
    out = static_cast<std::remove_reference_t<decltype(out)>>(*value);
    return true;
  };
  // The chain stops at the first bad key, so `problem` names that one. outputs starts at 1, which
  // leaves QVKRW_AddKR at least one number to accept.
  if (!number("outputs", answers.outputs, 1, 99) || !number("conflict", answers.conflict, -1, 1) ||
      !number("dialog", answers.dialog, -1, 2) || !number("flag", answers.flag, 0, 1) ||
      !number("size", answers.size, 0, 2147483647))
    return std::nullopt;
  if (const std::string* ids = profile->Find("marking", "ids")) {
    // The profile's list replaces the defaults and does not add to them. An empty text yields no
    // items and so a handle with no ids.
    answers.ids.clear();
    std::stringstream list(*ids);
    std::string item;
    // getline yields no item after a closing comma, so "8,262," gives two ids just as "8,262"
    // does.
    while (std::getline(list, item, ',')) {
      auto id = qvout::ParseInteger(item);
      // The upper bound keeps the cast below exact, as KrwIdRecord holds an id in 16 bits.
      if (!id || *id < 1 || *id > 0xFFFF) {
        problem = source + ": [marking] ids: expected numbers from 1 to 65535, separated by commas";
        return std::nullopt;
      }
      answers.ids.push_back(static_cast<std::uint16_t>(*id));
    }
  }
  return answers;
}

// `settings` is the block last passed to QVKRW_SetKRWSettings, empty until then; QVKRW_DisplayUI
// gives it back.
struct Marking {
  Answers answers;
  std::vector<BYTE> settings;
  bool jobInfo = false;
};

qvout::HandleTable<Marking>& Markings() {
  static qvout::HandleTable<Marking> table;
  return table;
}

// Null passes only with a count of zero. The count comes from the handle's ids, not from the
// caller, so an array shorter than QVKRW_GetNumOfIDs says would be read past its end.
bool RecordsValid(const KrwIdRecord* records, std::size_t count) {
  if (!records && count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (records[i].size != sizeof(KrwIdRecord)) return false;
  return true;
}

// Binary mode keeps CR LF pairs as they are, which QVKRW_AddKR needs to see how the first line
// ends. An empty file gives an empty text, not nullopt.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT DWORD QVKRW_CreateHandle(LPCSTR printer, LPCSTR driver, LPCSTR pdl, DWORD number) {
  qvout::Call call(kLibrary, "QVKRW_CreateHandle", 0);
  call.Arg("printer", printer).Arg("driver", driver).Arg("pdl", pdl).Arg("number", number);
  if (call.Failed()) return call.Fail<DWORD>();
  // The three names must be present, but their contents have no effect on the answers.
  if (!printer || !driver || !pdl) return call.Return(DWORD{0});
  std::string problem;
  auto answers = LoadAnswers(problem);
  if (!answers) {
    call.Note("problem", problem);
    return call.Return(DWORD{0});
  }
  auto marking = std::make_unique<Marking>();
  marking->answers = std::move(*answers);
  return call.Return(Markings().Add(std::move(marking)));
}

QV_STANDIN_EXPORT INT QVKRW_ReleaseHandle(DWORD handle) {
  qvout::Call call(kLibrary, "QVKRW_ReleaseHandle", 0);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  return call.Return(Markings().Remove(handle) ? 1 : 0);
}

QV_STANDIN_EXPORT INT QVKRW_GetNumOfIDs(DWORD handle) {
  qvout::Call call(kLibrary, "QVKRW_GetNumOfIDs", -1);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  // An unknown handle gives -1 because 0 is a proper count when the profile lists no ids.
  return call.Return(m ? static_cast<INT>(m->answers.ids.size()) : -1);
}

QV_STANDIN_EXPORT INT QVKRW_GetIDList(DWORD handle, KrwIdRecord* records) {
  qvout::Call call(kLibrary, "QVKRW_GetIDList", 0);
  call.Arg("handle", handle).Arg("records", records);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  // All sizes are checked before the first id is written, so a refused call leaves the array
  // unchanged.
  if (!m || !RecordsValid(records, m->answers.ids.size())) return call.Return(0);
  // Only `id` is filled in; `value` is the caller's to set before QVKRW_SetDriverSettings.
  for (std::size_t i = 0; i < m->answers.ids.size(); ++i) records[i].id = m->answers.ids[i];
  return call.Return(1);
}

QV_STANDIN_EXPORT INT QVKRW_SetDriverSettings(DWORD handle, const KrwIdRecord* records) {
  qvout::Call call(kLibrary, "QVKRW_SetDriverSettings", 0);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  if (!m || !RecordsValid(records, m->answers.ids.size())) return call.Return(0);
  // The values are reported, not stored. The id is taken from the caller's record, so the report
  // shows what was really passed, even in another order.
  for (std::size_t i = 0; i < m->answers.ids.size(); ++i) call.Arg(std::to_string(records[i].id), records[i].value);
  return call.Return(1);
}

QV_STANDIN_EXPORT INT QVKRW_SetKRWSettings(DWORD handle, const BYTE* block, DWORD size, const BYTE* second,
                                           DWORD secondSize) {
  qvout::Call call(kLibrary, "QVKRW_SetKRWSettings", 0);
  call.Arg("handle", handle).Arg("size", size).Arg("second", secondSize);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  if (!m || (size && !block) || (secondSize && !second)) return call.Return(0);
  // Copies the bytes and replaces the earlier block; size 0 empties it. The length need not match
  // the handle's settings size, since QVKRW_DisplayUI cuts or pads.
  m->settings.assign(block, block + size);
  return call.Return(1);
}

QV_STANDIN_EXPORT INT QVKRW_GetSizeOfSettings(DWORD handle) {
  qvout::Call call(kLibrary, "QVKRW_GetSizeOfSettings", -1);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  return call.Return(m ? m->answers.size : -1);
}

QV_STANDIN_EXPORT INT QVKRW_DisplayUI(DWORD handle, HWND owner, BYTE* buffer, DWORD size, DWORD* markingOn) {
  qvout::Call call(kLibrary, "QVKRW_DisplayUI", -1);
  call.Arg("handle", handle).Arg("owner", owner).Arg("size", size);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  // The buffer must hold the full settings size whatever the dialog will answer. The cast cannot
  // wrap, as the profile allows no negative size.
  if (!m || !markingOn || (size && !buffer) || size < static_cast<DWORD>(m->answers.size)) return call.Return(-1);
  // With an answer of -1, 0 or 2 the buffer and the flag stay as the caller left them.
  if (m->answers.dialog == 1) {
    // The settings the dialog returns: the stored block, cut or padded with zeros to its size. The
    // block is empty until the handler passed one, and the buffer may be null with size 0.
    if (size) std::memset(buffer, 0, size);
    // With size 16 and a 32-byte buffer, a stored block of 10 bytes is copied whole and followed
    // by zeros; one of 20 bytes is cut to 16.
    std::size_t copied = std::min<std::size_t>(m->settings.size(), static_cast<std::size_t>(m->answers.size));
    if (copied) std::memcpy(buffer, m->settings.data(), copied);
    *markingOn = m->answers.flag;
  }
  return call.Return(m->answers.dialog);
}

QV_STANDIN_EXPORT INT QVKRW_CheckConflict(DWORD handle, const KrwIdRecord* records, const BYTE* block, DWORD size,
                                          HWND owner) {
  qvout::Call call(kLibrary, "QVKRW_CheckConflict", -1);
  call.Arg("handle", handle).Arg("size", size).Arg("owner", owner);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  if (!m || !RecordsValid(records, m->answers.ids.size()) || (size && !block)) return call.Return(-1);
  // Records and block are checked for form only; the answer is the same for every valid call on
  // the handle.
  return call.Return(m->answers.conflict);
}

QV_STANDIN_EXPORT INT QVKRW_GetNumOfOutputs(DWORD handle) {
  qvout::Call call(kLibrary, "QVKRW_GetNumOfOutputs", -1);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  return call.Return(m ? m->answers.outputs : -1);
}

QV_STANDIN_EXPORT INT QVKRW_SetJobInfo(DWORD handle, const BYTE* jobInfo) {
  qvout::Call call(kLibrary, "QVKRW_SetJobInfo", 0);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  if (!m || !jobInfo) return call.Return(0);
  std::uint32_t size = 0;
  // The block begins with its own size, which must be exactly 800. memcpy reads it without needing
  // an aligned pointer.
  std::memcpy(&size, jobInfo, sizeof size);
  if (size != kKrwJobInfoSize) return call.Return(0);
  m->jobInfo = true;
  return call.Return(1);
}

// Inserts one comment line after the job's first line and writes the result to the destination.
// The source is read completely and closed before the destination is opened, so both may name the
// same file.
QV_STANDIN_EXPORT INT QVKRW_AddKR(DWORD handle, LPCSTR source, LPCSTR destination, LPCSTR monitorId, DWORD output) {
  qvout::Call call(kLibrary, "QVKRW_AddKR", 0);
  call.Arg("handle", handle).Arg("source", source).Arg("destination", destination).Arg("output", output);
  if (call.Failed()) return call.Fail<INT>();
  Marking* m = Markings().Find(handle);
  // Outputs count from 1: with outputs=2 the numbers 1 and 2 pass, 0 and 3 do not.
  if (!m || !source || !destination || output < 1 || output > static_cast<DWORD>(m->answers.outputs))
    return call.Return(0);
  // strnlen stops after 64 bytes, so an id without a terminator is not read further. The longest
  // id accepted has 63 characters.
  if (monitorId && strnlen(monitorId, kKrwMonitorIdBytes) >= kKrwMonitorIdBytes) return call.Return(0);
  auto from = qvout::HostPathOf(source, false), to = qvout::HostPathOf(destination, false);
  // Failures carry through: no host path gives no text, and no text gives npos. The one test below
  // catches them along with a job that has no line feed, before anything is written.
  auto text = from ? ReadFile(*from) : std::nullopt;
  std::size_t lineFeed = text ? text->find('\n') : std::string::npos;
  if (!to || lineFeed == std::string::npos) return call.Return(0);
  // The mark is a line of its own after the first, ending as the first line ends.
  std::string ending = lineFeed > 0 && (*text)[lineFeed - 1] == '\r' ? "\r\n" : "\n";
  // Output 2 with the id "M1" gives "@PJL COMMENT QVKRW OUTPUT=2 ID=M1"; a null or empty id leaves
  // out the last part.
  std::string mark = "@PJL COMMENT QVKRW OUTPUT=" + std::to_string(output);
  if (monitorId && *monitorId) mark += std::string(" ID=") + monitorId;
  // In "A\r\nB" the line feed is at 2, so the mark goes in at 3, before "B". If the first line is
  // the whole job, this is the end of the text, where insert still works.
  text->insert(lineFeed + 1, mark + ending);
  std::ofstream out(*to, std::ios::binary | std::ios::trunc);
  out << *text;
  // Closing flushes the stream, so a write that fails only at that moment still shows in the test
  // that follows.
  out.close();
  if (!out) return call.Return(0);
  call.Note("mark", mark);
  return call.Return(1);
}

// Each export is compared with the pointer type its callers use, so a parameter changed on one
// side stops the build.
static_assert(std::is_same_v<decltype(&QVKRW_CreateHandle), QvkrwCreateHandleProc>);
static_assert(std::is_same_v<decltype(&QVKRW_ReleaseHandle), QvkrwReleaseHandleProc>);
static_assert(std::is_same_v<decltype(&QVKRW_GetNumOfIDs), QvkrwGetNumOfIDsProc>);
static_assert(std::is_same_v<decltype(&QVKRW_GetIDList), QvkrwGetIDListProc>);
static_assert(std::is_same_v<decltype(&QVKRW_SetDriverSettings), QvkrwSetDriverSettingsProc>);
static_assert(std::is_same_v<decltype(&QVKRW_SetKRWSettings), QvkrwSetKRWSettingsProc>);
static_assert(std::is_same_v<decltype(&QVKRW_GetSizeOfSettings), QvkrwGetSizeOfSettingsProc>);
static_assert(std::is_same_v<decltype(&QVKRW_DisplayUI), QvkrwDisplayUIProc>);
static_assert(std::is_same_v<decltype(&QVKRW_CheckConflict), QvkrwCheckConflictProc>);
static_assert(std::is_same_v<decltype(&QVKRW_GetNumOfOutputs), QvkrwGetNumOfOutputsProc>);
static_assert(std::is_same_v<decltype(&QVKRW_SetJobInfo), QvkrwSetJobInfoProc>);
static_assert(std::is_same_v<decltype(&QVKRW_AddKR), QvkrwAddKRProc>);

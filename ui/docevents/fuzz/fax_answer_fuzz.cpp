// libFuzzer target: the fax library's answer text and the one-time fax file, as a faulty library
// or any program that writes the file could give them: any bytes, NULs and line feeds anywhere,
// lines longer than their fields, and files of 0 to 65535 bytes around the 25711 the job takes.
//
// The answer: fields 23 and 24 hold whole lines without their line feeds, taken from the front;
// field 22 holds what follows them; nothing of a text that fits field 22 is lost. The file: taken
// (field 22 its text up to a NUL, the file deleted) exactly when it holds 1 to 25711 bytes, else
// left where it was with field 22 unset.
//
// Input: byte 0: bit 0 the file road (else the answer), bit 1 the fax lines of the tally system;
// for the file, bytes 1-2 (little-endian) the file's length, its bytes the rest of the input
// repeated (none: zeros); for the answer, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/jobheader/job_info.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/print_time_checks.h"
#include "ui/docevents/print_time_dialogs.h"

namespace {

constexpr char kFaxFile[] = "C:\\fax\\once.txt";

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void CheckAnswer(const std::string& text, bool tallyLines) {
  Qvpf::CJobInfo info;
  Qvpf::StoreFaxAnswer(info, text, tallyLines);
  const std::string_view first = info.GetStringA(Qvpf::kJobInfoFaxAnswer1);
  const std::string_view second = info.GetStringA(Qvpf::kJobInfoFaxAnswer2);
  const std::string_view rest = info.GetStringA(Qvpf::kJobInfoFaxLines);
  if (first.find('\n') != std::string_view::npos || second.find('\n') != std::string_view::npos) __builtin_trap();
  if (!tallyLines && (!first.empty() || !second.empty())) __builtin_trap();
  const std::string_view whole = std::string_view(text).substr(0, text.find('\0'));
  if (text.find('\0') != std::string::npos || text.size() + 1 > Qvpf::CJobInfo::CapacityOf(Qvpf::kJobInfoFaxLines))
    return;
  // Everything fits: the lines come off the front and the rest is the text's end, nothing dropped.
  if (!StartsWith(whole, first) || !EndsWith(whole, rest)) __builtin_trap();
  if (first.size() + second.size() + rest.size() + 2 < whole.size()) __builtin_trap();
  if (!tallyLines && rest != whole) __builtin_trap();
}

void CheckFile(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::size_t length = data[1] | (static_cast<std::size_t>(data[2]) << 8);
  std::string content(length, '\0');
  for (std::size_t i = 0; i < length && size > 3; ++i) content[i] = static_cast<char>(data[3 + i % (size - 3)]);
  const auto host = qv::HostPathFromWindows(std::u16string(std::begin(kFaxFile), std::end(kFaxFile) - 1));
  if (!host) __builtin_trap();
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary | std::ios::trunc).write(content.data(), static_cast<std::streamsize>(length));

  Qvpf::test::CScriptedModelMgr model;
  model.current["FileNameOneTime"] = kFaxFile;
  Qvpf::CJobInfo info;
  const bool taken = Qvpf::ReadFaxJobFile(model, info);
  const bool takeable = length >= 1 && length <= Qvpf::kFaxJobFileMaxBytes;
  if (taken != takeable || std::filesystem::exists(*host) == taken) __builtin_trap();
  const std::string_view stored = info.GetStringA(Qvpf::kJobInfoFaxLines);
  const std::string_view text = taken ? std::string_view(content).substr(0, content.find('\0')) : std::string_view();
  if (stored != text) __builtin_trap();
  std::filesystem::remove(*host);
}

}  // namespace

int FuzzFaxAnswer(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    CheckFile(data, size);
  } else {
    CheckAnswer(std::string(reinterpret_cast<const char*>(data + 1), size - 1), data[0] & 2);
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_fax_answer_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzFaxAnswer(data, size); }
#endif

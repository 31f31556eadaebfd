// libFuzzer target: the two things of a job's data that come by file: the job-info file a program
// may have left in the user's temporary folder under the job's predictable name (any bytes, any
// length up to the bound, a broken package), read whole into the job and deleted; and the file
// name of an 'SRKn' escape (any UTF-16 units, no terminator, separators, dots, names of any
// length), which a relay job may name only in the job-info file's form.
//
// The file is always deleted once opened, and read whole when it is within the bound; a name is
// taken exactly when its units up to the first NUL inside the input are 166 upper-case
// hexadecimal digits and ".fif", and only then.
//
// Input: byte 0: the road (even: the file, odd: the name); the rest the file's bytes or the
// escape's input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/description/support/locale_text_helpers.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/win_path.h"
#include "render/plugin/entry/document_info.h"
#include "render/plugin/entry/escape_base.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/jobdata/job_info_file_name.h"

namespace {

void CheckFile(const std::uint8_t* data, std::size_t size) {
  std::u16string folder;
  if (!Qvpf::GetUserTempFolder(folder)) __builtin_trap();
  const std::u16string path = folder + std::u16string(166, u'0') + Qvpf::kJobInfoFileExtension;
  const auto host = qv::HostPathFromWindows(path);
  if (!host) __builtin_trap();
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Qvpf::DocumentInfoUni info;
  const LONG read = Qvpf::CEscapeStreamData().ReadProcessDelete(nullptr, &info, path, nullptr);
  if (read != static_cast<LONG>(size) || std::filesystem::exists(*host)) __builtin_trap();
}

void CheckName(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  bool terminated = false;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(qv::LoadLE<std::uint16_t>(data + i));
    if (unit == 0) {
      terminated = true;
      break;
    }
    units += unit;
  }
  bool wellFormed = units.size() == Qvpf::kJobInfoFileNameLength && units.ends_with(u".fif");
  for (std::size_t i = 0; wellFormed && i < 166; ++i)
    wellFormed = (units[i] >= u'0' && units[i] <= u'9') || (units[i] >= u'A' && units[i] <= u'F');
  std::u16string name = u"before";
  const bool taken = Qvpf::ReadJobInfoFileName(static_cast<ULONG>(size), data, name);
  if (taken != (terminated && wellFormed) || name != (taken ? units : std::u16string())) __builtin_trap();
}

}  // namespace

int FuzzJobInfoFile(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  if (data[0] & 1) {
    CheckName(data + 1, size - 1);
  } else {
    CheckFile(data + 1, size - 1);
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_job_info_file_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzJobInfoFile(data, size);
}
#endif

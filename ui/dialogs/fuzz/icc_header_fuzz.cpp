// libFuzzer target: the header of a colour-profile file the user picks, as the colour-profile page
// checks it before the path is stored: any bytes, any length (none, fewer than the 132-byte header,
// or a header followed by more).
//
// The verdict is one of the page's codes (1, 2, -3, -5, -6, -7) with the reason that goes with it;
// only a header with the "acsp", "ticc" or "nicc" signature, an RGB colour space, an XYZ or Lab connection
// space and a display or scanner class is valid. The same bytes written as a file and checked by
// path give the same verdict as the header alone (the file is read whole up to its header, however
// the reads hand it over).
//
// Input: the file's bytes. Once per process a scratch machine root is opened, where each input is
// written as "C:\Profiles\fuzz.icm".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/kernel/win_path.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/dialogs/colour_profile.h"

namespace {

using ProfileCheck = Qvpf::CCommCheckICCProFile;

// The check without a data manager: the path limit is the default one.
class CFuzzProfileCheck : public ProfileCheck {
 public:
  CFuzzProfileCheck() : ProfileCheck(nullptr, "MonitorICCSetting") {}
};

bool TagIs(std::span<const std::uint8_t> header, std::size_t at, const char* tag) {
  return std::memcmp(header.data() + at, tag, 4) == 0;
}

// The verdict the header must get, with its reason.
int ExpectedCode(std::span<const std::uint8_t> header, ProfileCheck::Reason& reason) {
  if (header.size() < ProfileCheck::kHeaderSize) return reason = ProfileCheck::Reason::kShort, ProfileCheck::kShort;
  const bool acsp = TagIs(header, 36, "acsp");
  if (!acsp && !TagIs(header, 36, "ticc") && !TagIs(header, 36, "nicc"))
    return reason = ProfileCheck::Reason::kSignature, ProfileCheck::kBadSignature;
  if (!TagIs(header, 16, "RGB ")) return reason = ProfileCheck::Reason::kColourSpace, ProfileCheck::kBadClass;
  if (!TagIs(header, 20, "XYZ ") && !TagIs(header, 20, "Lab "))
    return reason = ProfileCheck::Reason::kConnectionSpace, ProfileCheck::kBadConnectionSpace;
  if (!TagIs(header, 12, "mntr") && !TagIs(header, 12, "scnr")) return reason = ProfileCheck::Reason::kDeviceClass, ProfileCheck::kBadClass;
  reason = ProfileCheck::Reason::kValid;
  return acsp ? ProfileCheck::kValidAcsp : ProfileCheck::kValidEngineVariant;
}

}  // namespace

// The inputs the check took as valid profiles, so that a run can show it reached them.
int g_profilesAccepted = 0;

int FuzzIccHeader(const std::uint8_t* bytes, std::size_t size) {
  if (size > 4096) return 0;
  const std::span<const std::uint8_t> header(bytes, size);
  ProfileCheck::Reason expectedReason{};
  const int expected = ExpectedCode(header, expectedReason);
  ProfileCheck::Reason reason{};
  const int code = ProfileCheck::CheckHeader(header, reason);
  if (code != expected || reason != expectedReason) __builtin_trap();

  // The same bytes read from a file, as the browse button and the page's activation read them.
  const std::u16string path = u"C:\\Profiles\\fuzz.icm";
  const auto host = qv::HostPathFromWindows(path);
  if (!host) __builtin_trap();
  std::filesystem::create_directories(host->parent_path());
  {
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  CFuzzProfileCheck check;
  int fileCode = 0;
  const bool valid = check.Check(path, fileCode);
  if (fileCode != expected || check.LastReason() != expectedReason ||
      valid != (expected == ProfileCheck::kValidAcsp || expected == ProfileCheck::kValidEngineVariant))
    __builtin_trap();
  if (valid) ++g_profilesAccepted;
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_icc_header_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzIccHeader(data, size);
}
#endif

// A job-owner library that fills the caller's whole buffer with 'A' and no NUL, which the sample's
// stand-in never does: the reader must stop at the buffer's end.
#include <cstdint>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::int32_t Fill(char* out, std::uint32_t* size) {
  if (!out || !size) return 0;
  std::memset(out, 'A', *size);
  return 1;
}

}  // namespace

FAKE_EXPORT std::int32_t DHGetQJCLStringOfJobOwnerStringFromUserHostName(std::uint32_t, std::uint32_t, std::uint32_t,
                                                                         char* out, std::uint32_t* size,
                                                                         std::uint32_t*) {
  return Fill(out, size);
}

FAKE_EXPORT std::int32_t DHGetQJCLStringOfHostAddress(char* out, std::uint32_t* size, std::uint32_t*) {
  return Fill(out, size);
}

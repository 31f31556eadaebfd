// Stands in for the browser frame library: "IEIsProtectedModeProcess" answers what the build
// variant says.
#include <cstdint>

extern "C" int32_t IEIsProtectedModeProcess(int32_t* result) {
  if (!result) return static_cast<int32_t>(0x80070057u);
  *result = QV_FAKE_PROTECTED_MODE;
  return 0;
}

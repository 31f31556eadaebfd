// A stand-in Windows module ("fake_middle.dll") that imports "fake_helper.dll" in turn.
#include <cstdint>

extern "C" int32_t FakeHelperValue();

extern "C" int32_t FakeMiddleValue() { return FakeHelperValue() + 1; }

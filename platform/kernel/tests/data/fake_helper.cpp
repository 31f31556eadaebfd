// A stand-in Windows module that another one imports by name ("fake_helper.dll").
#include <cstdint>

extern "C" int32_t FakeHelperValue() { return 7; }

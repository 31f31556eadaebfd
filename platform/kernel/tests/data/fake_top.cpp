// A stand-in library that imports "fake_middle.dll", which imports "fake_helper.dll".
#include <cstdint>

extern "C" int32_t FakeMiddleValue();

extern "C" int32_t FakeTopValue() { return FakeMiddleValue() * 10; }

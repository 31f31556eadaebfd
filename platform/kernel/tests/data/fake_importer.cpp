// A stand-in library that imports "fake_helper.dll", as a vendor library imports its own helpers.
#include <cstdint>

extern "C" int32_t FakeHelperValue();

extern "C" int32_t FakeImportedValue() { return FakeHelperValue() * 6; }

// A stand-in Windows module for the cycles of imports; what it imports is set where it is linked.
#include <cstdint>

extern "C" int32_t FakeCycleValue() { return 5; }

// The result codes of the rendering plug-in and its engine, one set for every layer: the
// device-data reader, the device attributes and the engine's entries answer these numbers (or a
// BOOL, or 0 / -1, where their callers expect that). Header-only.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kRenderOk = 0;
inline constexpr std::uint16_t kRenderInvalidArgument = 1;  // also unreadable or malformed data
inline constexpr std::uint16_t kRenderOutOfRange = 2;       // no such position, index or entry
inline constexpr std::uint16_t kRenderNoMemory = 4;
inline constexpr std::uint16_t kRenderUnsupportedVersion = 8;
inline constexpr std::uint16_t kRenderNotFound = 16;  // no such attribute, or none served

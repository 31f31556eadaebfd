// The compiled resource file a shared object carries in its ELF section ".rsrc" (where a Windows
// module keeps its resources; the build adds it with objcopy). Kept apart from modules.h so that
// the many includers of the loader need not compile <filesystem>.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qv {

// nullopt when the file is no 64-bit shared object or has no such section; an empty vector when
// the section cannot be read whole. A shared object with such a section loads with those
// resources; one whose section is not a valid resource file does not load (ERROR_BAD_EXE_FORMAT).
std::optional<std::vector<std::uint8_t>> SharedObjectResources(const std::filesystem::path& hostPath);

}  // namespace qv

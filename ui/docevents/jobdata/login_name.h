// The login name as a job owner: the current user's name as the device receives it, in the ANSI
// code page. The user-details box shows it and the start-of-document check takes it as the owner
// when the job's own login-name setting is empty.
#pragma once

#include <optional>
#include <string>

namespace Qvpf {

// The user's name converted to the ANSI code page and cut to `maxBytes` bytes (0: no cut) without
// splitting a double-byte character, back in UTF-16. None when the name cannot be read or the code
// page cannot hold it whole (it would name another owner).
std::optional<std::u16string> DeviceLoginName(unsigned maxBytes);

}  // namespace Qvpf

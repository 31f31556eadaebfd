// The page geometry a PostScript core would place the watermark pieces in: the paper of a DEVMODE
// on its printer's model (micrometres) and its print quality.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/coredriver/ps_watermark_receiver.h"

namespace Qvpf {
class CDeviceModelMgr;
}

namespace qvhost {

// The DEVMODE's "PaperSize" option's dimension and imageable area; none when either is unreadable.
std::optional<qv::coredriver::PsJobPage> PsJobPageOf(Qvpf::CDeviceModelMgr& manager, const std::vector<BYTE>& devmode);

}  // namespace qvhost

// Where a job's spool file lies on the host, apart from jobs.h so that the includers of the job
// functions need not compile <filesystem>.
#pragma once

#include <filesystem>

#include "platform/base/win_types.h"

namespace qv::spooler {

// The spool file of a job (it exists once the job started).
std::filesystem::path SpoolFilePath(DWORD id);

}  // namespace qv::spooler

// The page a drawing command draws on: the paper of a DEVMODE, the printer's driver folder (where
// the sample's pictures are installed), and the one-page PostScript document around driver text.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

namespace qvhost {

// The paper of a DEVMODE in points: its own length and width when set, else the spooler form its
// paper number names, else Letter.
SIZE PaperPoints(const DEVMODEW& devmode);
// The same paper in micrometres.
SIZE PaperMicrometres(const DEVMODEW& devmode);

// The printer's driver folder, with its closing backslash.
std::u16string DriverFolder(HANDLE printer);

// A one-page PostScript document of `paper` points whose page takes `body`, drawing operators in
// device units of `quality` dots per inch from the top-left corner, y down.
std::string OnePagePostScript(SIZE paper, int quality, std::string_view body);

// Writes `bytes` to `file`, replacing it; a CommandError when it cannot.
void WriteFile(const std::string& file, std::string_view bytes);

}  // namespace qvhost

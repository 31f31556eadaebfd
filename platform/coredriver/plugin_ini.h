// The plug-in INI: which plug-ins a driver has.
//
// It is one of the driver's dependent files: the first whose name ends in ".ini" and that has keys
// in its section [OEMFiles] (the sample driver's "qvsample.ini"; its "qvadc.ini" belongs to an
// outside library). That section names the plug-ins by file name; the files lie in the driver's
// folder (the INI's own folder):
//
//   [OEMFiles]
//   OEMConfigFile1=qvui.dll       ; the user-interface plug-in
//   OEMDriverFile1=qvrender.dll   ; the rendering plug-in
//
// A missing or empty key, or a driver without an INI, means no plug-in of that kind. A value that
// is not a plain file name (a folder part, "." or "..") or is longer than a file name may be
// (MAX_PATH - 1 characters or more) is refused with ERROR_BAD_PATHNAME, never cut. Each key is judged
// on its own: a bad OEMConfigFile1 concerns only the user interface, a bad OEMDriverFile1 only
// rendering.
#pragma once

#include <optional>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/base/win_types.h"

namespace qv::coredriver {

struct PluginFiles {
  std::u16string iniPath;                  // empty: the driver has no plug-in INI
  std::optional<std::u16string> uiPlugin;  // full Windows paths in the driver's folder
  std::optional<std::u16string> renderPlugin;
  DWORD uiPluginError = ERROR_SUCCESS;  // ERROR_BAD_PATHNAME when the key's value is refused
  DWORD renderPluginError = ERROR_SUCCESS;
};

// Reads the INI of an open printer's driver. ERROR_SUCCESS, or the error of reading the driver;
// a refused key is reported in its own error field.
DWORD ReadPluginFiles(HANDLE printer, PluginFiles& out);

}  // namespace qv::coredriver

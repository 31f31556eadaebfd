// Whether a feature is one of the user's own settings rather than a pseudo feature the sheet drives.
#pragma once

#include <string>

namespace Qvpf {

// False for "DocProp", "PrintPositionBitmap", "PJLOutputBin", "OpenAdvancedPaperSelection" and
// "PageLayout_Poster"; true otherwise.
bool IsUserSettingFeature(const std::string& feature);

}  // namespace Qvpf

// The property-page part of the display maker table (dsp_makers.h), apart so that the nested sheets
// (dsp_dlg) can ask it without including the table's other makers, which include them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Qvpf {

class CDspPropPage;
class CSystemUIInfo;
class IDataMgr_UI;

using PropPageMaker = std::unique_ptr<CDspPropPage> (*)(CSystemUIInfo*, IDataMgr_UI*, const std::string&, bool);

void RegisterPropPageMaker(std::string_view layoutName, PropPageMaker maker);
// The registered maker of the layout name; null when none is.
PropPageMaker FindPropPageMaker(std::string_view layoutName);

}  // namespace Qvpf

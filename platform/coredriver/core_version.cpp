#include <mutex>
#include <string>

#include "platform/coredriver/core_driver.h"
#include "platform/kernel/version_info.h"

namespace qv::coredriver {
namespace {

// Each core's notice names it, so that what a reader took from which file shows.
std::vector<std::uint8_t> CoreBlock(const char16_t* description, const char16_t* notice) {
  VersionBlockContent content;
  content.productVersionMS = 0x00010000;  // 1.0.0.0
  content.fileVersionMS = 0x00010000;
  content.strings = {
      {u"FileDescription", description},
      {u"ProductVersion", u"1.0.0.0"},
      {u"LegalCopyright", notice},
  };
  return BuildVersionBlock(content);
}

}  // namespace

void RegisterCoreVersionBlocks() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetBuiltInVersionBlock(u"PS5UI.DLL",
                           CoreBlock(u"PostScript core driver user interface (stand-in)",
                                     u"PostScript core stand-in of the QV platform; no rights reserved."));
    SetBuiltInVersionBlock(u"UNIDRVUI.DLL", CoreBlock(u"Universal core driver user interface (stand-in)",
                                                      u"Unidrv core stand-in of the QV platform; no rights reserved."));
  });
}
}  // namespace qv::coredriver

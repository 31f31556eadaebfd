// Which core driver a printer's driver runs on: Unidrv (GPD) or PScript5 (PPD).
#pragma once

namespace qv::spooler {

enum class CoreKind { Unidrv, PostScript };

// "unidrv" or "ps".
const char16_t* CoreKindName(CoreKind core);

}  // namespace qv::spooler

// The property-sheet page's handle and record, declared for code that passes them on without
// reading the record (property_sheet.h defines it).
#pragma once

struct PropSheetPageTag;
using HPROPSHEETPAGE = PropSheetPageTag*;
struct PROPSHEETPAGEW;

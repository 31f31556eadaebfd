// The render engine's record as DrvEnablePDEV makes it (DrvEnablePDEVImpl and GetSurfaceSizeImpl
// are declared with the engine's entries): the GDI answers and the page set-up.
#pragma once

#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// The page paper (from the current paper, its dimension, the requested size, a spooler form or the
// default paper) and the output paper (the output paper size, the page's object, the custom paper
// or the default paper), turned by a quarter for attribute 7 = 2. TRUE or FALSE.
BOOL SetUpPagePaper(RenderPdev* record);
// GDIINFO of the page; the first min(size, 304) bytes written. With `margins` the user margins
// apply under attribute 387.
BOOL FillGdiInfo(RenderPdev* record, const RenderUserMargins* margins, ULONG size, GDIINFO* info);
// DEVINFO with a new PAL_BGR palette (an older one deleted) and the device fonts (device_fonts.h):
// FALSE when fonts exist but none has the default font's id. The first min(size, 300) bytes.
BOOL FillDevInfo(RenderPdev* record, ULONG size, DEVINFO* info);

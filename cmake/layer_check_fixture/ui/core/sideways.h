// A settings-plug-in header that includes a render engine header: the two plug-ins share only the
// framework and the named small libraries, so the layer check must refuse it.
#pragma once

#include "render/engine/upward.h"

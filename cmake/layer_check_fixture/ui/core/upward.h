// A settings-core header that includes a control's header: the layer check must refuse it.
#pragma once

#include "ui/controls/above.h"

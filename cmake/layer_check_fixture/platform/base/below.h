// A platform header that includes a framework header: the layer check must refuse it.
#pragma once

#include <vector>

#include "framework/description/support/upward.h"

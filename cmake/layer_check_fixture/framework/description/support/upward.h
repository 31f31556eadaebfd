// A base-library header that includes a model header: the layer check must refuse it.
#pragma once

#include "framework/description/model/above.h"

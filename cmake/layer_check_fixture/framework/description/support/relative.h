// A base-library header that reaches a model header by a relative path: the layer check must refuse it.
#pragma once

#include "../model/above.h"

// A render engine header that includes the rendering plug-in's entry: the layer check must refuse it.
#pragma once

#include "render/plugin/entry/above.h"

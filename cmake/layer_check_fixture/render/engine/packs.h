// A render engine header that includes the test-only pair writer: the layer check must refuse it.
#pragma once

#include "render/plugin/ddd_writer/writer.h"

// A render engine test that builds its input with the test-only pair writer: the layer check lets it.
#include "render/plugin/ddd_writer/writer.h"

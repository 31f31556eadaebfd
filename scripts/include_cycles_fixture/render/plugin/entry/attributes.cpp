// Fixture: the attributes' source includes the keywords, closing the cycle.
#include "render/plugin/entry/attributes.h"
#include "render/plugin/entry/keywords.h"

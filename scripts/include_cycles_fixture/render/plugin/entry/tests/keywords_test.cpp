// Fixture: tests include whatever they test; they are no part of a cycle.
#include "render/plugin/entry/keywords.h"

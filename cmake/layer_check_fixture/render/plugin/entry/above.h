// An entry header, included from below by the fixture's render/engine/upward.h.
#pragma once

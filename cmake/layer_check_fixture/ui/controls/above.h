// A control header, included from below by the fixture's ui/core/upward.h.
#pragma once

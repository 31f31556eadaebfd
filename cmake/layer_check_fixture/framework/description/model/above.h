// A model-library header, included from below by the fixture's upward.h.
#pragma once

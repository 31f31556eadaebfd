// Fixture: a header and its own source are one concept: no cycle.
#pragma once

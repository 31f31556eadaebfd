// Fixture: ...whose source reads the keywords back: a cycle of two concepts.
#pragma once

// A header of the test-only pair writer.
#pragma once

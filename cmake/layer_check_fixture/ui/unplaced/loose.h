// A header in a folder that no row of the layer table names: the layer check must refuse it.
#pragma once

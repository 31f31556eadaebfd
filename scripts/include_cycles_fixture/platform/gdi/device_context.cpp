#include "platform/gdi/device_context.h"

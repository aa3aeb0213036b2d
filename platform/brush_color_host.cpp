/*
 * Holds one process-wide host pointer for callers, without ever deleting the host.
 */
#include "platform/brush_color_host.h"

namespace {
BRUSH_COLOR_HOST *installedHost = nullptr;
}

void installBrushColorHost(BRUSH_COLOR_HOST *host) { installedHost = host; }

BRUSH_COLOR_HOST *currentBrushColorHost() { return installedHost; }

// Whether the fixed test font, DejaVu Sans, is what fontconfig finds.
// Tests that need it skip with this message when it is missing.
#pragma once

#include <string>

#include "platform/glyph_source.h"

inline bool dejaVuInstalled() { return GLYPH_SOURCE::matchFile("DejaVu Sans").find("DejaVuSans") != std::string::npos; }

constexpr const char DEJAVU_MISSING[] = "DejaVu Sans is not installed (package fonts-dejavu-core)";

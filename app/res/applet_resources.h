// Resources of a type of their own (neither picture nor dialog), by
// number and type name: the applet the animation export writes.
#pragma once

#include <cstddef>

struct CUSTOM_RESOURCE {
    unsigned id;
    const char *type;
    const unsigned char *bytes;
    std::size_t size;
};

// The animation export's applet: the compiled AnimPlayer class.
constexpr unsigned ANIM_PLAYER_APPLET_ID = 6424;
constexpr const char *ANIM_PLAYER_APPLET_TYPE = "JAVA";

// The resource of that number and type; null when there is none.
const CUSTOM_RESOURCE *findCustomResource(unsigned id, const char *type);

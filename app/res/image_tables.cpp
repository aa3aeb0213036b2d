#include "app/res/image_tables.h"

#include <span>

namespace {

// Filled as the application's pictures land; each entry names its file's
// bytes (an array generated from the picture).
constexpr std::span<const IMAGE_RESOURCE> kBitmaps;
constexpr std::span<const IMAGE_RESOURCE> kIcons;
constexpr std::span<const IMAGE_RESOURCE> kCursors;
constexpr std::span<const TOOLBAR_RESOURCE> kToolBars;

template <class T>
const T *findResource(std::span<const T> table, unsigned id)
{
    for (const T &entry : table)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace

const IMAGE_RESOURCE *findBitmapResource(unsigned id) { return findResource(kBitmaps, id); }
const IMAGE_RESOURCE *findIconResource(unsigned id) { return findResource(kIcons, id); }
const IMAGE_RESOURCE *findCursorResource(unsigned id) { return findResource(kCursors, id); }
const TOOLBAR_RESOURCE *findToolBarResource(unsigned id) { return findResource(kToolBars, id); }

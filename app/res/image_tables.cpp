#include "app/res/image_tables.h"

#include <iterator>
#include <span>

extern const unsigned char kMainToolBarStrip[];
extern const std::size_t kMainToolBarStripSize;

namespace {

// The main frame's toolbar: its command buttons left to right (the
// zoom-ratio box that follows them belongs to the toolbar's own class).
constexpr unsigned kMainToolBarIds[] = {
    34778, 0, 57635, 57634, 57637, 0, 33776, 33836, 0, 33827, 0, 33820, 33822, 33823, 0,
};

// Filled as the application's pictures land; each entry names its file's
// bytes (an array generated from the picture).
const IMAGE_RESOURCE kBitmapRows[] = {
    {6344, kMainToolBarStrip, kMainToolBarStripSize},
};
constexpr TOOLBAR_RESOURCE kToolBarRows[] = {
    {6344, 16, 15, kMainToolBarIds, std::size(kMainToolBarIds)},
};
const std::span<const IMAGE_RESOURCE> kBitmaps(kBitmapRows);
constexpr std::span<const IMAGE_RESOURCE> kIcons;
constexpr std::span<const IMAGE_RESOURCE> kCursors;
constexpr std::span<const TOOLBAR_RESOURCE> kToolBars(kToolBarRows);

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

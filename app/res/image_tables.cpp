/*
 * Maps numeric resource identifiers to picture bytes built into the program and to toolbar
 * descriptions. The byte arrays and their sizes are defined in other source files; the
 * declarations here let the tables refer to them. Each kind of resource has its own table, seen
 * through a span, and the four public functions pass their span and the identifier to one shared
 * search. A caller gets a pointer into a constant table, which it must not free, or null when the
 * identifier has no row.
 */
#include "app/res/image_tables.h"

#include <iterator>
#include <span>

// The bounds are unknown here, so sizeof cannot be applied to these arrays. Each array therefore
// needs a companion size variable.
extern const unsigned char kMainToolBarStrip[];
extern const std::size_t kMainToolBarStripSize;
// PANEL_PICTURE(6037) declares kPanelPicture6037 and kPanelPicture6037Size. The macro ends with
// its own semicolon, so its uses have none.
#define PANEL_PICTURE(id)                                                                                  \
    extern const unsigned char kPanelPicture##id[];                                                          \
    extern const std::size_t kPanelPicture##id##Size;
// A line here only declares the names. The picture can be found only once kBitmapRows has a row
// for it too.
PANEL_PICTURE(6037)
PANEL_PICTURE(6045)
PANEL_PICTURE(6071)
PANEL_PICTURE(6105)
PANEL_PICTURE(6106)
PANEL_PICTURE(6108)
PANEL_PICTURE(6161)
PANEL_PICTURE(6162)
PANEL_PICTURE(6163)
PANEL_PICTURE(6166)
PANEL_PICTURE(6223)
PANEL_PICTURE(6224)
PANEL_PICTURE(6225)
PANEL_PICTURE(6226)
PANEL_PICTURE(6229)
PANEL_PICTURE(6230)
#undef PANEL_PICTURE
#define OPTION_PANEL_PICTURE(id)                                                                           \
    extern const unsigned char kOptionPanelPicture##id[];                                                    \
    extern const std::size_t kOptionPanelPicture##id##Size;
OPTION_PANEL_PICTURE(194)
OPTION_PANEL_PICTURE(196)
OPTION_PANEL_PICTURE(197)
OPTION_PANEL_PICTURE(198)
OPTION_PANEL_PICTURE(199)
OPTION_PANEL_PICTURE(200)
OPTION_PANEL_PICTURE(201)
OPTION_PANEL_PICTURE(202)
OPTION_PANEL_PICTURE(203)
#undef OPTION_PANEL_PICTURE
extern const unsigned char kShadowWheelHandle[], kShadowWheelCentre[], kShadowPreviewButton[];
extern const std::size_t kShadowWheelHandleSize, kShadowWheelCentreSize, kShadowPreviewButtonSize;
// These names carry no identifier, so the rows in kBitmapRows alone tie them to 6251, 6395, 6391
// and 6138.
extern const unsigned char kLibraryTrash[], kLibraryTrashOver[], kLibraryImport[], kLibraryBrowse[];
extern const std::size_t kLibraryTrashSize, kLibraryTrashOverSize, kLibraryImportSize, kLibraryBrowseSize;
extern const unsigned char kPanelCursor230[], kPanelCursor6127[];
extern const std::size_t kPanelCursor230Size, kPanelCursor6127Size;
#define EFFECT_CURSOR(id)                                                                                  \
    extern const unsigned char kEffectCursor##id[];                                                          \
    extern const std::size_t kEffectCursor##id##Size;
EFFECT_CURSOR(261)
EFFECT_CURSOR(270)
EFFECT_CURSOR(272)
EFFECT_CURSOR(278)
EFFECT_CURSOR(280)
EFFECT_CURSOR(282)
EFFECT_CURSOR(291)
EFFECT_CURSOR(6425)
#undef EFFECT_CURSOR
#define MENU_ITEM_PICTURE(id)                                                                              \
    extern const unsigned char kMenuItemPicture##id[];                                                       \
    extern const std::size_t kMenuItemPicture##id##Size;
MENU_ITEM_PICTURE(6441)
MENU_ITEM_PICTURE(6442)
MENU_ITEM_PICTURE(6443)
MENU_ITEM_PICTURE(6444)
MENU_ITEM_PICTURE(6445)
MENU_ITEM_PICTURE(6450)
MENU_ITEM_PICTURE(6456)
MENU_ITEM_PICTURE(6457)
#undef MENU_ITEM_PICTURE

namespace {

// The main frame's toolbar: its command buttons left to right (the
// zoom-ratio box that follows them belongs to the toolbar's own class).
constexpr unsigned kMainToolBarIds[] = {
    34778, 0, 57635, 57634, 57637, 0, 33776, 33836, 0, 33827, 0, 33820, 33822, 33823, 0,
};

// Filled as the application's pictures land; each entry names its file's
// bytes (an array generated from the picture).
const IMAGE_RESOURCE kBitmapRows[] = {
    {194, kOptionPanelPicture194, kOptionPanelPicture194Size},
    {196, kOptionPanelPicture196, kOptionPanelPicture196Size},
    {197, kOptionPanelPicture197, kOptionPanelPicture197Size},
    {198, kOptionPanelPicture198, kOptionPanelPicture198Size},
    {199, kOptionPanelPicture199, kOptionPanelPicture199Size},
    {200, kOptionPanelPicture200, kOptionPanelPicture200Size},
    {201, kOptionPanelPicture201, kOptionPanelPicture201Size},
    {202, kOptionPanelPicture202, kOptionPanelPicture202Size},
    {203, kOptionPanelPicture203, kOptionPanelPicture203Size},
    {1004, kShadowWheelHandle, kShadowWheelHandleSize},
    {1005, kShadowWheelCentre, kShadowWheelCentreSize},
    {6037, kPanelPicture6037, kPanelPicture6037Size},
    {6045, kPanelPicture6045, kPanelPicture6045Size},
    {6071, kPanelPicture6071, kPanelPicture6071Size},
    {6105, kPanelPicture6105, kPanelPicture6105Size},
    {6106, kPanelPicture6106, kPanelPicture6106Size},
    {6108, kPanelPicture6108, kPanelPicture6108Size},
    {6161, kPanelPicture6161, kPanelPicture6161Size},
    {6162, kPanelPicture6162, kPanelPicture6162Size},
    {6163, kPanelPicture6163, kPanelPicture6163Size},
    {6166, kPanelPicture6166, kPanelPicture6166Size},
    {6223, kPanelPicture6223, kPanelPicture6223Size},
    {6224, kPanelPicture6224, kPanelPicture6224Size},
    {6225, kPanelPicture6225, kPanelPicture6225Size},
    {6226, kPanelPicture6226, kPanelPicture6226Size},
    {6229, kPanelPicture6229, kPanelPicture6229Size},
    {6230, kPanelPicture6230, kPanelPicture6230Size},
    {6138, kLibraryBrowse, kLibraryBrowseSize},
    {6241, kShadowPreviewButton, kShadowPreviewButtonSize},
    {6251, kLibraryTrash, kLibraryTrashSize},
    {6344, kMainToolBarStrip, kMainToolBarStripSize},
    {6391, kLibraryImport, kLibraryImportSize},
    {6395, kLibraryTrashOver, kLibraryTrashOverSize},
    {6441, kMenuItemPicture6441, kMenuItemPicture6441Size},
    {6442, kMenuItemPicture6442, kMenuItemPicture6442Size},
    {6443, kMenuItemPicture6443, kMenuItemPicture6443Size},
    {6444, kMenuItemPicture6444, kMenuItemPicture6444Size},
    {6445, kMenuItemPicture6445, kMenuItemPicture6445Size},
    {6450, kMenuItemPicture6450, kMenuItemPicture6450Size},
    {6456, kMenuItemPicture6456, kMenuItemPicture6456Size},
    {6457, kMenuItemPicture6457, kMenuItemPicture6457Size},
};
// Identifier 6344 also names the strip in kBitmapRows, so the toolbar and its picture are looked
// up by one number in two tables. The count covers all 15 entries, five of them zero, so it is not
// the number of commands, which is ten. This table can be constexpr because its values are known
// here; the picture rows read size variables defined elsewhere.
constexpr TOOLBAR_RESOURCE kToolBarRows[] = {
    {6344, 16, 15, kMainToolBarIds, std::size(kMainToolBarIds)},
};
// The last two values are given for cursors only; the bitmap rows omit them and get the members'
// defaults. The sizes come from other source files, so the table may be filled during start-up,
// and a lookup from another file's static initialiser could run too early.
const IMAGE_RESOURCE kCursorRows[] = {
    {261, kEffectCursor261, kEffectCursor261Size, 1, 1},
    {270, kEffectCursor270, kEffectCursor270Size, 8, 8},
    {272, kEffectCursor272, kEffectCursor272Size, 8, 8},
    {278, kEffectCursor278, kEffectCursor278Size, 8, 8},
    {280, kEffectCursor280, kEffectCursor280Size, 8, 8},
    {282, kEffectCursor282, kEffectCursor282Size, 8, 8},
    {291, kEffectCursor291, kEffectCursor291Size, 15, 15},
    {230, kPanelCursor230, kPanelCursor230Size, 1, 30},
    {6127, kPanelCursor6127, kPanelCursor6127Size, 15, 15},
    {6425, kEffectCursor6425, kEffectCursor6425Size, 8, 8},
};
const std::span<const IMAGE_RESOURCE> kBitmaps(kBitmapRows);
// A default-constructed span is empty, so the search loop does not run and every icon lookup gives
// null.
constexpr std::span<const IMAGE_RESOURCE> kIcons;
const std::span<const IMAGE_RESOURCE> kCursors(kCursorRows);
constexpr std::span<const TOOLBAR_RESOURCE> kToolBars(kToolBarRows);

// T is deduced from a span, and a plain array would not match the parameter, which is why the
// tables are wrapped above. The row type only needs a member called id. If an identifier occurs
// twice, the first row wins.
template <class T>
const T *findResource(std::span<const T> table, unsigned id)
{
    // The tables are not sorted (6138 follows 6230, and cursor 230 follows 291), so the scan is
    // linear: finding cursor 230 passes seven rows first. The reference matters, because &entry
    // would otherwise point to a local copy.
    for (const T &entry : table)
        if (entry.id == id)
            return &entry;
    // An unknown identifier is an ordinary result: findToolBarResource(6037) ends here, since 6037
    // is a bitmap and not a toolbar.
    return nullptr;
}

} // namespace

const IMAGE_RESOURCE *findBitmapResource(unsigned id) { return findResource(kBitmaps, id); }
const IMAGE_RESOURCE *findIconResource(unsigned id) { return findResource(kIcons, id); }
const IMAGE_RESOURCE *findCursorResource(unsigned id) { return findResource(kCursors, id); }
const TOOLBAR_RESOURCE *findToolBarResource(unsigned id) { return findResource(kToolBars, id); }

/*
 * Holds the menus and keyboard accelerators as constant arrays and finds them by resource number.
 * Each array is paired with its number and length in kMenus or kAccels, and the two find functions
 * scan those lists and hand back a pointer to the matching row. The text after a tab in a menu
 * item is only a label: a key works through its accelerator row, so both places have to change
 * together. Nothing here is written at run time, so the functions need no call order and their
 * results stay valid for the whole program.
 */
#include "app/res/menu_tables.h"

#include "app/res/resource_ids.h"

#include <iterator>

namespace {

// Virtual keys of the accelerators that are no character.
constexpr unsigned short KEY_BACKSPACE = 0x08, KEY_TAB = 0x09, KEY_INSERT = 0x2D, KEY_DELETE = 0x2E;

// Depth alone gives the nesting: the five rows at depth 1 after "&File" belong to it, and the next
// 0 starts "&Window". A popup and a separator both have id 0, so the text tells them apart: only
// the separator's is empty.
constexpr MENU_TEMPLATE_ITEM kMainFrameMenu[] = {
    {0, "&File", 0},
    {1, "&New\tCtrl+N", ID_FILE_NEW},
    {1, "&Open...\tCtrl+O", ID_FILE_OPEN},
    {1, "&Close", ID_FILE_CLOSE},
    {1, "", 0},
    {1, "E&xit", ID_APP_EXIT},
    {0, "&Window", 0},
    {1, "&Cascade", ID_WINDOW_CASCADE},
    {1, "&Tile", ID_WINDOW_TILE_HORZ},
};

// With FVIRTKEY the key is a virtual key code, so letters must be capitals: 'N' is 0x4E, the N
// key, while 'n' is 0x6E, the decimal key of the numeric keypad.
constexpr ACCEL_ENTRY kMainFrameAccel[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
};

// A double ampersand shows as a single one, so "&Exit && Return" has E as its mnemonic and one
// visible "&". Commands that kMainFrameMenu also has, such as ID_FILE_NEW, keep the same id in
// both menus.
constexpr MENU_TEMPLATE_ITEM kEngineFrameMenu[] = {
    {0, "&File", 0},
    {1, "&New\tCtrl+N", ID_FILE_NEW},
    {1, "&Open...\tCtrl+O", ID_FILE_OPEN},
    {1, "&Close", ID_FILE_CLOSE},
    {1, "&Save\tCtrl+S", ID_FILE_SAVE},
    {1, "Save &As...", ID_FILE_SAVE_AS},
    {1, "", 0},
    {1, "&Batch...", ID_ENGINE_BATCH},
    {1, "Pa&ge Setup...", ID_FILE_PAGE_SETUP},
    {1, "&Print...\tCtrl+P", ID_FILE_PRINT},
    {1, "Print Pre&view", ID_FILE_PRINT_PREVIEW},
    {1, "", 0},
    {1, "&Exit && Return to Effects Gallery\tCtrl+Q", ID_ENGINE_RETURN_TO_GALLERY},
    {1, "E&xit\tAlt+X", ID_ENGINE_EXIT},
    {0, "&Edit", 0},
    {1, "&Undo\tCtrl+Z", 57643},
    {1, "", 0},
    {1, "Cu&t\tCtrl+X", 57635},
    {1, "&Copy\tCtrl+C", 57634},
    {1, "&Paste\tCtrl+V", 57637},
    {1, "&Duplicate\tCtrl+D", 32924},
    {1, "Cle&ar\tDel", 32925},
    {1, "", 0},
    {1, "&Select None", 32926},
    {1, "Select &All Lenses\tCtrl+A", 57642},
    {1, "Ce&nter Selection", 32927},
    {1, "", 0},
    {1, "&Find/Replace...\tCtrl+F", 33776},
    {0, "&View", 0},
    {1, "Zoom &In\tCtr++", 32933},
    {1, "Zoom &Out\tCtrl+-", 32934},
    {1, "&Actual Size\tCtrl+O", 33839},
    {1, "", 0},
    {1, "&StatusBar\tCtrl+B", ID_ENGINE_STATUS_BAR},
    {0, "&Image", 0},
    {1, "&RGB Mode", ID_ENGINE_RGB_MODE},
    {1, "&Grayscale", ID_ENGINE_GRAYSCALE},
    {1, "Compu&te...", ID_ENGINE_COMPUTE},
    {1, "&Global Source Images...", 33850},
    {1, "", 0},
    {1, "Can&vas...", 32911},
    {1, "Re&size...", 32910},
    {1, "&Rotate...", 32909},
    {1, "Get &Info...\tCtrl+I", 32935},
    {0, "&Lens", 0},
    {1, "&Move...", 33005},
    {1, "&Scale...", 33007},
    {1, "&Rotate...", 33009},
    {1, "&Flip...", 33008},
    {1, "S&kew...", 33010},
    {1, "&Expand/Contract...", 33006},
    {1, "", 0},
    {1, "&Rasterize to Image Clip...", 33001},
    {1, "&Reveal...", 32951},
    {1, "", 0},
    {1, "&Web Saver", 33816},
    {0, "&Preferences", 0},
    {1, "&General...", ID_ENGINE_GENERAL},
    {1, "&Measurements...", ID_ENGINE_MEASUREMENTS},
    {0, "&Window", 0},
    {1, "&Full Screen\tCtrl+Space", ID_ENGINE_FULL_SCREEN},
    {1, "", 0},
    {1, "&Tools\tCtrl+1", 33019},
    {1, "Ope&ration List\tCtrl+2", 33020},
    {1, "&Colors\tCtrl+3", 33021},
    {1, "&Brushes\tCtrl+4", 33022},
    {1, "D&ensitometer\tCtrl+5", 33023},
    {1, "&Locator\tCtrl+6", 33025},
    {1, "&Options\tCtrl+7", 33034},
    {1, "&Keyframes\tCtrl+8", 33791},
    {1, "", 0},
    {1, "&Animation Library\tCtrl+9", 33804},
    {1, "Len&s Library\tCtrl+0", 33803},
    {1, "Te&xtures", 33026},
    {1, "Patter&n", 33801},
    {1, "", 0},
    {1, "Show &Palettes\tCtrl+Tab", 33028},
    {1, "", 0},
    {1, "&Cascade", ID_WINDOW_CASCADE},
    {1, "&Tile", ID_WINDOW_TILE_HORZ},
    {1, "", 0},
    // Rewritten each time it opens: one item per recent picture, then
    // the Windows dialog.
    {1, "&Documents", 0},
    {2, "&Windows...", 33805},
    {0, "&Help", 0},
    {1, "&About Lumaweave FX...", ID_APP_ABOUT},
};

// Modifiers are part of the match: Ctrl+X cuts while Alt+X exits, and Insert copies with Ctrl but
// pastes with Shift. Undo, cut, copy and paste each have two rows with one id, so a change of such
// an id must reach both rows and the menu. No pair of key and modifier occurs twice; keep it so,
// or one of the two commands could not be reached by that key.
constexpr ACCEL_ENTRY kEngineFrameAccel[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
    {FVIRTKEY | FCONTROL, 'R', ID_VIEW_SHOW_RULER},
    {FVIRTKEY | FCONTROL, 'Q', ID_ENGINE_RETURN_TO_GALLERY},
    {FVIRTKEY | FALT, 'X', ID_ENGINE_EXIT},
    {FVIRTKEY | FCONTROL, ' ', ID_ENGINE_FULL_SCREEN},
    {FVIRTKEY | FCONTROL, 'I', 32935},
    {FVIRTKEY | FCONTROL, '1', 33019},
    {FVIRTKEY | FCONTROL, '2', 33020},
    {FVIRTKEY | FCONTROL, 'Z', 57643},
    {FVIRTKEY | FALT, KEY_BACKSPACE, 57643},
    {FVIRTKEY | FCONTROL, 'X', 57635},
    {FVIRTKEY | FSHIFT, KEY_DELETE, 57635},
    {FVIRTKEY | FCONTROL, 'C', 57634},
    {FVIRTKEY | FCONTROL, KEY_INSERT, 57634},
    {FVIRTKEY | FCONTROL, 'V', 57637},
    {FVIRTKEY | FSHIFT, KEY_INSERT, 57637},
    {FVIRTKEY | FCONTROL, 'D', 32924},
    {FVIRTKEY | FCONTROL, 'A', 57642},
    {FVIRTKEY | FCONTROL, 'F', 33776},
    {FVIRTKEY | FCONTROL, '3', 33021},
    {FVIRTKEY | FCONTROL, '4', 33022},
    {FVIRTKEY | FCONTROL, '5', 33023},
    {FVIRTKEY | FCONTROL, '7', 33034},
    {FVIRTKEY | FCONTROL, '6', 33025},
    {FVIRTKEY | FCONTROL, '8', 33791},
    {FVIRTKEY | FCONTROL, '9', 33804},
    {FVIRTKEY | FCONTROL, '0', 33803},
    {FVIRTKEY | FCONTROL, KEY_TAB, 33028},
    {FVIRTKEY | FCONTROL, 'B', ID_ENGINE_STATUS_BAR},
};

// A popup menu: its one popup is what the button drops.
constexpr MENU_TEMPLATE_ITEM kColorModelMenu[] = {
    {0, "Model", 0},
    {1, "GRAY", ID_COLOR_MODEL_GRAY},
    {1, "HSB", ID_COLOR_MODEL_HSB},
    {1, "RGB", ID_COLOR_MODEL_RGB},
    {1, "WEB", ID_COLOR_MODEL_WEB},
};

// The brush option panels' preset brush sizes (menu 204, "Paint").
constexpr MENU_TEMPLATE_ITEM kPresetSizeMenu[] = {
    {0, "Paint", 0},
    {1, "Standard", 32812},
    {1, "", 0},
    {1, "Thicker", 32813},
    {1, "Thinner", 32814},
    {1, "Single Pixel", 32815},
};

// The Operation List's Show/Hide button (menu 6345).
constexpr MENU_TEMPLATE_ITEM kShowHideMenu[] = {
    {0, "Show/Hide", 0},
    {1, "Hide Selection", 34784},
    {1, "Show Selection", 34785},
    {1, "", 0},
    {1, "Show All", 34786},
    {1, "Hide All", 33842},
};

// Numbers must stay unique, as the lookup stops at the first match and would never reach a second
// row. std::size takes the length from the array type, so rows added to a menu are counted without
// a change here.
constexpr MENU_TABLE kMenus[] = {
    {IDR_MAINFRAME, kMainFrameMenu, std::size(kMainFrameMenu)},
    {IDR_ENGINE_FRAME, kEngineFrameMenu, std::size(kEngineFrameMenu)},
    {IDR_COLOR_MODEL_MENU, kColorModelMenu, std::size(kColorModelMenu)},
    {204, kPresetSizeMenu, std::size(kPresetSizeMenu)},
    {6345, kShowHideMenu, std::size(kShowHideMenu)},
};
// Both frames use the number of their menu, so one number finds the menu and its keys.
constexpr ACCEL_TABLE kAccels[] = {
    {IDR_MAINFRAME, kMainFrameAccel, std::size(kMainFrameAccel)},
    {IDR_ENGINE_FRAME, kEngineFrameAccel, std::size(kEngineFrameAccel)},
};

} // namespace

const MENU_TABLE *findMenuTable(unsigned resourceId)
{
    // The loop variable has to be a reference: the address returned is that of the row in kMenus,
    // while a copy would be gone once the function returns.
    for (const MENU_TABLE &table : kMenus)
        if (table.resourceId == resourceId)
            return &table;
    return nullptr;
}

// Works as findMenuTable does, over kAccels. Null is the ordinary answer for a menu without keys,
// such as 6345, so callers have to allow for it.
const ACCEL_TABLE *findAccelTable(unsigned resourceId)
{
    for (const ACCEL_TABLE &table : kAccels)
        if (table.resourceId == resourceId)
            return &table;
    return nullptr;
}

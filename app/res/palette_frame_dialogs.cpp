// The dialog templates of the Tools palette (182) and the Operation List
// palette (30732) in app/panels/palettes, and of the dialog bars of the
// lens mask and Edit Source Image windows (353, 360, 30739) in
// app/panels/frames.
#include "app/res/dialog_templates.h"

namespace {

// DS_SETFONT says that the template names its own font, the 8 point Tahoma that FRAME_TEMPLATE
// fills in. Dialog units are derived from that font, so another face or size would rescale every
// coordinate in the item tables.
constexpr uint32_t kToolsStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
constexpr uint32_t kBarStyle = WS_CHILD | DS_SETFONT;
// A push-like radio button stays down while it is chosen, and Windows releases the other radio
// buttons of its group by itself. BS_BITMAP makes the button draw the image set with BM_SETIMAGE
// in place of its text.
constexpr uint32_t kToolSlot = BS_AUTORADIOBUTTON | BS_PUSHLIKE | BS_BITMAP;
// These are the same bits as kToolSlot, but they serve two pairs that each open with WS_GROUP.
// Without that flag on 2042, choosing RealMode would release Suspend or Resume; without it on
// 2039, the upper pair would join the tool slots.
constexpr uint32_t kModeButton = BS_AUTORADIOBUTTON | BS_PUSHLIKE | BS_BITMAP;
constexpr uint32_t kPaletteButton = BS_PUSHBUTTON | BS_BITMAP;

// The text is the id less 2002, so 2038 carries "36". A width of 18 on a column step of 19 leaves
// one unit between slots. The macro does not set WS_GROUP, which is why slot 2003, the one that
// opens the radio group, is written out in full.
#define TOOL_SLOT(id, text, x, y) {WC_BUTTON, id, text, kToolSlot, x, y, 18, 16}

// Three columns at x 3, 22 and 41; group 1 at y 13-77, group 2 at 98-162,
// group 3 at 184 and 200.  The slots form one radio group.
const DLG_ITEM_TEMPLATE toolsItems[] = {
    {WC_BUTTON, 1018, "", BS_GROUPBOX, 1, 6, 60, 89},
    {WC_BUTTON, 1019, "", BS_GROUPBOX, 1, 91, 60, 89},
    {WC_BUTTON, 1020, "", BS_GROUPBOX, 1, 177, 60, 42},
    {WC_BUTTON, 2003, "1", kToolSlot | WS_GROUP, 3, 13, 18, 16},
    TOOL_SLOT(2004, "2", 22, 13), TOOL_SLOT(2005, "3", 41, 13),
    TOOL_SLOT(2006, "4", 3, 29), TOOL_SLOT(2007, "5", 22, 29), TOOL_SLOT(2008, "6", 41, 29),
    TOOL_SLOT(2009, "7", 3, 45), TOOL_SLOT(2010, "8", 22, 45), TOOL_SLOT(2011, "9", 41, 45),
    TOOL_SLOT(2012, "10", 3, 61), TOOL_SLOT(2013, "11", 22, 61), TOOL_SLOT(2014, "12", 41, 61),
    TOOL_SLOT(2015, "13", 3, 77), TOOL_SLOT(2016, "14", 22, 77), TOOL_SLOT(2017, "15", 41, 77),
    TOOL_SLOT(2018, "16", 3, 98), TOOL_SLOT(2019, "17", 22, 98), TOOL_SLOT(2020, "18", 41, 98),
    TOOL_SLOT(2021, "19", 3, 114), TOOL_SLOT(2022, "20", 22, 114), TOOL_SLOT(2023, "21", 41, 114),
    TOOL_SLOT(2024, "22", 3, 130), TOOL_SLOT(2025, "23", 22, 130), TOOL_SLOT(2026, "24", 41, 130),
    TOOL_SLOT(2027, "25", 3, 146), TOOL_SLOT(2028, "26", 22, 146), TOOL_SLOT(2029, "27", 41, 146),
    TOOL_SLOT(2030, "28", 3, 162), TOOL_SLOT(2031, "29", 22, 162), TOOL_SLOT(2032, "30", 41, 162),
    TOOL_SLOT(2033, "31", 3, 184), TOOL_SLOT(2034, "32", 22, 184), TOOL_SLOT(2035, "33", 41, 184),
    TOOL_SLOT(2036, "34", 3, 200), TOOL_SLOT(2037, "35", 22, 200), TOOL_SLOT(2038, "36", 41, 200),
    {WC_BUTTON, 2000, "Expand", kPaletteButton, 51, 0, 9, 6},
    {WC_STATIC, 2348, "", SS_BLACKFRAME | WS_DISABLED, 2, 220, 24, 12},
    {WC_STATIC, 2349, "", SS_BLACKFRAME | WS_DISABLED, 15, 229, 24, 12},
    {WC_BUTTON, 2040, "FBColor", kPaletteButton, 44, 222, 14, 12},
    {WC_BUTTON, 1021, "", BS_GROUPBOX, 1, 242, 60, 34},
    {WC_BUTTON, 2039, "Suspend", kModeButton | WS_GROUP, 3, 246, 27, 12},
    {WC_BUTTON, 2041, "Resume", kModeButton, 31, 246, 27, 12},
    {WC_BUTTON, 2042, "RealMode", kModeButton | WS_GROUP, 3, 262, 27, 12},
    {WC_BUTTON, 2043, "FastMode", kModeButton, 31, 262, 27, 12},
};

#undef TOOL_SLOT

// The buttons on top, the curtain bar and the tree, three context rows,
// the outline preview at the bottom.
const DLG_ITEM_TEMPLATE opListItems[] = {
    {WC_BUTTON, 1000, "Invert", kPaletteButton, 3, 2, 16, 14},
    {WC_BUTTON, 1001, "Magnet", kPaletteButton, 21, 2, 16, 14},
    {WC_BUTTON, 1002, "Delete", kPaletteButton, 39, 2, 16, 14},
    {WC_BUTTON, 1004, "ShowHide", kPaletteButton, 57, 2, 16, 14},
    {WC_BUTTON, 1005, "Flatten", kPaletteButton, 75, 2, 16, 14},
    {WC_BUTTON, 2000, "", kPaletteButton, 124, 2, 9, 9},
    {WC_STATIC, 1017, "", SS_NOTIFY, 4, 19, 127, 6},
    {WC_STATIC, 1022, "", SS_SUNKEN, 4, 26, 127, 150},
    {WC_BUTTON, 1018, "", BS_GROUPBOX, 2, 178, 131, 18},
    {WC_STATIC, 1013, "", SS_LEFT, 8, 185, 80, 8},
    {WC_BUTTON, 1006, "", kPaletteButton, 104, 183, 24, 11},
    {WC_BUTTON, 1019, "", BS_GROUPBOX, 2, 197, 131, 18},
    {WC_STATIC, 1014, "", SS_LEFT, 8, 204, 80, 8},
    {WC_BUTTON, 1008, "", kPaletteButton, 104, 202, 24, 11},
    {WC_BUTTON, 1020, "", BS_GROUPBOX, 2, 216, 131, 18},
    {WC_STATIC, 1015, "", SS_LEFT, 8, 223, 80, 8},
    {WC_BUTTON, 1009, "", kPaletteButton, 104, 221, 24, 11},
    {WC_STATIC, 1016, "", SS_SUNKEN, 4, 238, 127, 40},
    {WC_STATIC, 1012, "", SS_LEFT, 4, 279, 127, 1},
};

// OK has the id 2126 and not IDOK, so a handler that waits for IDOK will not see a click on it.
// Cancel is 2, IDCANCEL, which the dialog manager also sends for Esc.
const DLG_ITEM_TEMPLATE editSourceBarItems[] = {
    {WC_BUTTON, 2192, "", BS_PUSHBUTTON | BS_BITMAP, 2, 2, 16, 12},
    {WC_BUTTON, 2194, "", BS_PUSHBUTTON | BS_BITMAP, 20, 2, 16, 12},
    {WC_BUTTON, 2126, "OK", BS_PUSHBUTTON | WS_TABSTOP, 70, 2, 26, 12},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 2, 26, 12},
};

const DLG_ITEM_TEMPLATE maskButtonItems[] = {
    {WC_BUTTON, 2126, "Update", BS_PUSHBUTTON | WS_TABSTOP, 1, 1, 28, 10},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 33, 1, 28, 10},
};

const DLG_ITEM_TEMPLATE captionBarItems[] = {
    {WC_STATIC, 2080, "", SS_LEFT, 0, 0, 155, 8},
};

// The count comes from sizeof, so items must be the array itself; a pointer would compile and give
// a wrong count. For editSourceBarItems the result is 4.
#define FRAME_TEMPLATE(id, caption, style, cx, cy, items) \
    {id, caption, style, 0, 0, cx, cy, "Tahoma", 8, items, sizeof items / sizeof items[0]}

// Control ids are unique only within a template: 1018, 1019, 1020 and 2000 occur in both Tools and
// Operation List, so a control has to be looked up through its own palette window.
const DLG_TEMPLATE paletteFrameTemplates[] = {
    FRAME_TEMPLATE(182, "Tools", kToolsStyle, 62, 276, toolsItems),
    FRAME_TEMPLATE(30732, "Operation List", kToolsStyle | WS_THICKFRAME, 135, 282, opListItems),
    FRAME_TEMPLATE(30739, "", kBarStyle, 128, 16, editSourceBarItems),
    FRAME_TEMPLATE(353, "", kBarStyle, 155, 12, maskButtonItems),
    FRAME_TEMPLATE(360, "", kBarStyle, 155, 8, captionBarItems),
};

#undef FRAME_TEMPLATE

} // namespace

// A const object at namespace scope has internal linkage in C++. Declaring it extern first lets
// other files link to the set.
extern const DLG_TEMPLATE_SET dialogSet_palette_frame_dialogs;
const DLG_TEMPLATE_SET dialogSet_palette_frame_dialogs = {paletteFrameTemplates,
                                                          sizeof paletteFrameTemplates / sizeof paletteFrameTemplates[0]};

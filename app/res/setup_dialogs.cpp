// The dialog templates of the preference dialogs and the start-up window
// (app/panels/setup): General Preferences, Measurements, Monitor Setup,
// Printer Setup and the two start-up pictures.
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

// Lays out six windows as constant tables and holds no behaviour of its own. Each item row gives a
// window class, a control id, a text, a style and a position with size; kSetupTemplates then ties
// each item table to a dialog id, title and font, and dialogSet_setup_dialogs hands the result to
// the rest of the program. Row order carries meaning, because Tab order, radio groups and label
// shortcuts follow it. Fixed labels and frames use IDC_STATIC, while controls that code looks up
// carry a number, so renumbering a row also means changing the code that handles it.
constexpr uint32_t kSetupDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr uint32_t kSetupNumber = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// Neither UDS_AUTOBUDDY nor UDS_SETBUDDYINT is set, so the spin does not pick an edit box or write
// numbers into it by itself; that is left to the handling code. The rows place each spin where its
// edit box ends, as in 62 + 30 = 92 for the overlay percentage.
constexpr uint32_t kSetupSpin = UDS_ARROWKEYS | UDS_ALIGNRIGHT;
constexpr uint32_t kSetupCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// The height in a combo row covers the opened list, so the 80 of the unit combo is not the height
// of the closed field and may overlap the rows below it.
constexpr uint32_t kSetupCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// The button shows an image that code hands over at run time; the rows leave the caption empty, so
// its face stays blank until then.
constexpr uint32_t kSetupBitmapButton = BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP;

// General Preferences: the overlay transparencies, the contour and sound
// flags, the two folders, the tablet and brush preview flags.
constexpr DLG_ITEM_TEMPLATE kGeneralItems[] = {
    {WC_BUTTON, IDC_STATIC, "Transparency", BS_GROUPBOX, 4, 4, 130, 46},
    {WC_STATIC, IDC_STATIC, "&Overlay:", SS_LEFT, 10, 18, 50, 8},
    {WC_EDIT, 1075, "", kSetupNumber, 62, 16, 30, 12},
    {UPDOWN_CLASS, 1078, "", kSetupSpin, 92, 16, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 106, 18, 10, 8},
    {WC_STATIC, IDC_STATIC, "Reveal &Layer:", SS_LEFT, 10, 34, 50, 8},
    {WC_EDIT, 1076, "", kSetupNumber, 62, 32, 30, 12},
    {UPDOWN_CLASS, 1079, "", kSetupSpin, 92, 32, 10, 12},
    {WC_STATIC, IDC_STATIC, "%", SS_LEFT, 106, 34, 10, 8},
    {WC_BUTTON, 1077, "Create &Anti-Aliased Contours", kSetupCheck, 4, 56, 130, 10},
    {WC_STATIC, 6140, "", SS_BITMAP, 140, 8, 16, 16},
    {WC_BUTTON, 1080, "", kSetupCheck, 160, 10, 12, 10},
    {WC_BUTTON, IDC_STATIC, "Plug-ins Folder:", BS_GROUPBOX, 4, 72, 130, 30},
    {WC_BUTTON, 1081, "", kSetupBitmapButton, 10, 84, 16, 14},
    {WC_STATIC, 1240, "&Plug-in", SS_LEFT, 30, 87, 100, 8},
    {WC_BUTTON, IDC_STATIC, "Scratch Folder:", BS_GROUPBOX, 4, 106, 130, 30},
    {WC_BUTTON, 1082, "", kSetupBitmapButton, 10, 118, 16, 14},
    {WC_STATIC, 1241, "Temporary &Items", SS_LEFT, 30, 121, 100, 8},
    {WC_STATIC, 6142, "", SS_BITMAP, 140, 76, 16, 16},
    {WC_BUTTON, 1083, "Pressure &Sensitive", kSetupCheck, 160, 78, 80, 10},
    {WC_STATIC, 6141, "", SS_BITMAP, 140, 96, 16, 16},
    {WC_BUTTON, 1084, "&Brush Size Preview", kSetupCheck, 160, 98, 80, 10},
    {WC_STATIC, 1085, "* New Scratch Folder setting takes effect after restarting application.", SS_LEFT, 4, 142,
     236, 16},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 196, 8, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 196, 26, 44, 14},
};

// Measurements: the unit, the grid cell in it and the eight ruler looks.
constexpr DLG_ITEM_TEMPLATE kMeasurementsItems[] = {
    {WC_BUTTON, IDC_STATIC, "Measurement &Unit:", BS_GROUPBOX, 4, 4, 100, 30},
    {WC_COMBOBOX, 1051, "", kSetupCombo, 10, 16, 88, 80},
    {WC_BUTTON, 1087, "Grid Size In", BS_GROUPBOX, 4, 38, 100, 48},
    {WC_STATIC, 6135, "", SS_BITMAP, 10, 52, 8, 8},
    {WC_EDIT, 1056, "", kSetupNumber, 22, 50, 50, 12},
    {UPDOWN_CLASS, 1064, "", kSetupSpin, 72, 50, 10, 12},
    {WC_STATIC, 6136, "", SS_BITMAP, 10, 68, 8, 8},
    {WC_EDIT, 1057, "", kSetupNumber, 22, 66, 50, 12},
    {UPDOWN_CLASS, 1065, "", kSetupSpin, 72, 66, 10, 12},
    {WC_BUTTON, IDC_STATIC, "Ruler Texture:", BS_GROUPBOX, 4, 90, 160, 40},
    {WC_BUTTON, 1089, "", kSetupBitmapButton, 10, 102, 16, 22},
    {WC_BUTTON, 1090, "", kSetupBitmapButton, 28, 102, 16, 22},
    {WC_BUTTON, 1091, "", kSetupBitmapButton, 46, 102, 16, 22},
    {WC_BUTTON, 1092, "", kSetupBitmapButton, 64, 102, 16, 22},
    {WC_BUTTON, 1093, "", kSetupBitmapButton, 82, 102, 16, 22},
    {WC_BUTTON, 1094, "", kSetupBitmapButton, 100, 102, 16, 22},
    {WC_BUTTON, 1095, "", kSetupBitmapButton, 118, 102, 16, 22},
    {WC_BUTTON, 1096, "", kSetupBitmapButton, 136, 102, 16, 22},
    {WC_BUTTON, 1, "&Save Changes", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 112, 8, 52, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 112, 26, 52, 14},
};

// WS_GROUP on Perceptual opens the radio group and WS_GROUP on OK closes it, so picking one of the
// four renderings clears the other three. The ids run 1040, 1042, 1043, 1044: with 1041 skipped, a
// rendering index cannot be had by subtracting 1040.
constexpr DLG_ITEM_TEMPLATE kMonitorItems[] = {
    {WC_STATIC, IDC_STATIC, "&Monitor Profile :", SS_LEFT, 6, 8, 60, 8},
    {WC_COMBOBOX, 1039, "", kSetupCombo, 68, 6, 60, 60},
    {WC_BUTTON, IDC_STATIC, "Rendering:", BS_GROUPBOX, 4, 24, 124, 64},
    {WC_BUTTON, 1040, "&Perceptual", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 36, 110, 10},
    {WC_BUTTON, 1042, "&Relative Colormetric", BS_AUTORADIOBUTTON, 10, 48, 110, 10},
    {WC_BUTTON, 1043, "&Saturation", BS_AUTORADIOBUTTON, 10, 60, 110, 10},
    {WC_BUTTON, 1044, "&Absolute Colormetric", BS_AUTORADIOBUTTON, 10, 72, 110, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 134, 6, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 24, 44, 14},
};

// Same layout as the monitor table with its own ids, here without a gap from 1046 to 1049. The
// label takes F as its shortcut because P already belongs to Perceptual.
constexpr DLG_ITEM_TEMPLATE kPrinterItems[] = {
    {WC_STATIC, IDC_STATIC, "Printer Pro&file :", SS_LEFT, 6, 8, 60, 8},
    {WC_COMBOBOX, 1045, "", kSetupCombo, 68, 6, 60, 60},
    {WC_BUTTON, IDC_STATIC, "Rendering:", BS_GROUPBOX, 4, 24, 124, 64},
    {WC_BUTTON, 1046, "&Perceptual", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 36, 110, 10},
    {WC_BUTTON, 1047, "&Relative Colormetric", BS_AUTORADIOBUTTON, 10, 48, 110, 10},
    {WC_BUTTON, 1048, "&Saturation", BS_AUTORADIOBUTTON, 10, 60, 110, 10},
    {WC_BUTTON, 1049, "&Absolute Colormetric", BS_AUTORADIOBUTTON, 10, 72, 110, 10},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 134, 6, 44, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 134, 24, 44, 14},
};

// The start-up pictures: a full-size bitmap and a text line (hidden in
// the second).
constexpr DLG_ITEM_TEMPLATE kStartupItems[] = {
    {WC_STATIC, 1002, "", SS_BITMAP | SS_SUNKEN, 0, 0, 200, 120},
    {WC_STATIC, 1001, "Static", SS_LEFT, 6, 108, 188, 8},
};
// The ninth value, left out in the other tables, lists a style to take away: without WS_VISIBLE
// the text line exists and can be found by its id, but does not show over the picture.
constexpr DLG_ITEM_TEMPLATE kStartupSecondItems[] = {
    {WC_STATIC, 1002, "", SS_BITMAP, 0, 0, 200, 120},
    {WC_STATIC, 1001, "Static", SS_LEFT, 6, 108, 188, 8, WS_VISIBLE},
};

// std::size takes each row count from the table itself, so adding a control needs no second edit.
// The last two windows have no caption or frame and measure 200 by 120, exactly the size of their
// bitmap control.
const DLG_TEMPLATE kSetupTemplates[] = {
    {6137, "General Preferences", kSetupDialog, 0, 0, 244, 162, "MS Sans Serif", 8, kGeneralItems,
     std::size(kGeneralItems)},
    {6148, "Measurements", kSetupDialog, 0, 0, 168, 134, "MS Sans Serif", 8, kMeasurementsItems,
     std::size(kMeasurementsItems)},
    {6111, "Monitor Setup", kSetupDialog, 0, 0, 182, 92, "MS Sans Serif", 8, kMonitorItems, std::size(kMonitorItems)},
    {6113, "Printer Setup", kSetupDialog, 0, 0, 182, 92, "MS Sans Serif", 8, kPrinterItems, std::size(kPrinterItems)},
    {187, "", WS_POPUP | DS_SETFONT, 0, 0, 200, 120, "MS Sans Serif", 8, kStartupItems, std::size(kStartupItems)},
    {30734, "", WS_POPUP | DS_SETFONT, 0, 0, 200, 120, "MS Sans Serif", 8, kStartupSecondItems,
     std::size(kStartupSecondItems)},
};

} // namespace

// A const object at namespace scope is private to its source file by default; this declaration
// gives the definition below external linkage.
extern const DLG_TEMPLATE_SET dialogSet_setup_dialogs;
const DLG_TEMPLATE_SET dialogSet_setup_dialogs = {kSetupTemplates, std::size(kSetupTemplates)};

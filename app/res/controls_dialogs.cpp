// The dialog templates of the program's own controls (app/controls).
#include "app/res/dialog_templates.h"

namespace {

// The three-button message dialog: its items are laid out again to fit
// the message when it opens.
const DLG_ITEM_TEMPLATE messageDialogItems[] = {
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 63, 86, 40, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 107, 86, 40, 14},
    {WC_BUTTON, 3, "3rd Button", BS_PUSHBUTTON | WS_TABSTOP, 151, 86, 40, 14},
    {WC_BUTTON, 2001, "Button9", BS_BITMAP | WS_DISABLED, 252, 3, 13, 13},
    {WC_STATIC, 10, "", SS_ICON, 3, 3, 20, 20},
    {WC_STATIC, 2105, "Static1", SS_LEFT, 50, 18, 163, 9},
    {WC_STATIC, 2104, "Static2", SS_LEFT, 50, 42, 163, 11},
};

const DLG_TEMPLATE controlsTemplates[] = {
    {6283, "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 268, 103, "Tahoma", 8,
     messageDialogItems, sizeof messageDialogItems / sizeof messageDialogItems[0]},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_controls;
const DLG_TEMPLATE_SET dialogSet_controls = {controlsTemplates, sizeof controlsTemplates / sizeof controlsTemplates[0]};

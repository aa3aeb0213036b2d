// The dialog templates of the application object and the main frame
// (app/shell/).
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

// Describes the About box as a table of controls, which is wrapped in a one-entry template list
// and exported as a set. Four text controls start empty and carry ids so that code can fill them
// in.
constexpr DLG_ITEM_TEMPLATE kAboutItems[] = {
    {WC_STATIC, 2359, "", SS_LEFT, 8, 8, 32, 32},
    {WC_STATIC, IDC_STATIC, "Lumaweave FX", SS_LEFT, 48, 8, 150, 8},
    {WC_STATIC, 2196, "", SS_LEFT, 48, 20, 150, 8},
    {WC_STATIC, IDC_STATIC, "Licensed to:", SS_LEFT, 48, 34, 150, 8},
    {WC_STATIC, 2355, "", SS_LEFT, 48, 44, 150, 8},
    {WC_STATIC, 2356, "", SS_LEFT, 48, 54, 150, 8},
    {WC_BUTTON, 2192, "License Agreement", BS_PUSHBUTTON | WS_TABSTOP, 48, 70, 80, 14},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 70, 50, 14},
};

constexpr DLG_TEMPLATE kShellTemplates[] = {
    {100, "About Lumaweave FX", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 210, 92,
     "MS Sans Serif", 8, kAboutItems, std::size(kAboutItems)},
};

} // namespace

// Without this declaration the const set below would have internal linkage and could not be linked
// from other source files.
extern const DLG_TEMPLATE_SET dialogSet_shell_dialogs;
const DLG_TEMPLATE_SET dialogSet_shell_dialogs = {kShellTemplates, std::size(kShellTemplates)};

// The main frame's Windows dialog (app/shell/windows_dialog.h).
#include "app/res/dialog_templates.h"

#include <iterator>

namespace {

// Describes the dialog that lists the open windows, with buttons that act on the chosen ones, and
// exports it as a one-entry template set.
constexpr uint32_t kWindowsDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// LBS_EXTENDEDSEL lets the user pick several rows with Shift or Ctrl, so the handling code must
// expect more than one selection, or none. LBS_NOTIFY is what makes the list report selection
// changes and double clicks.
constexpr DLG_ITEM_TEMPLATE kWindowsItems[] = {
    {WC_BUTTON, IDC_STATIC, "Opened &Windows ", BS_GROUPBOX, 7, 4, 210, 139},
    {WC_LISTBOX, 20558, "", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 17, 196, 120},
    {WC_BUTTON, 1, "&Activate", BS_DEFPUSHBUTTON | WS_TABSTOP, 225, 7, 68, 14},
    {WC_BUTTON, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 225, 25, 68, 14},
    {WC_BUTTON, 1298, "&Save", BS_PUSHBUTTON | WS_TABSTOP, 225, 50, 68, 14},
    {WC_BUTTON, 20559, "Cl&ose Window(s)", BS_PUSHBUTTON | WS_TABSTOP, 225, 68, 68, 14},
    {WC_BUTTON, 20562, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 225, 129, 68, 14},
};

constexpr DLG_TEMPLATE kShellWindowTemplates[] = {
    {6321, "Windows", kWindowsDialogStyle, 0, 0, 300, 150, "Tahoma", 8, kWindowsItems, std::size(kWindowsItems)},
};

} // namespace

extern const DLG_TEMPLATE_SET dialogSet_shell_window_dialogs;
const DLG_TEMPLATE_SET dialogSet_shell_window_dialogs = {kShellWindowTemplates, std::size(kShellWindowTemplates)};

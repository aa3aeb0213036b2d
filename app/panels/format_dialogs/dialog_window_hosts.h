// The hosts through which the library's dialog models show their windows:
// the text dialogs' and the format dialogs'.  The program keeps one for
// its life; while it stands, a model's doModal shows its window.
#pragma once

#include "app/panels/format_dialogs/format_option_windows.h"
#include "app/panels/text_dialogs/text_dialog_window.h"

class CDialogWindowHosts {
public:
    explicit CDialogWindowHosts(CWnd *pParent = nullptr) : m_text(pParent), m_format(pParent) {}

private:
    CTextDialogWindowHost m_text;
    CFormatDialogWindowHost m_format;
};

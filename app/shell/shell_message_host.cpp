#include "app/shell/shell_message_host.h"

#include "app/afx/afx_log.h"

#include <string>

namespace {

std::string oneLine(std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\t')
            c = '|';
    return text;
}

} // namespace

int32_t SHELL_MESSAGE_HOST::showMessageDialog(const char *text)
{
    AfxScriptLog("message " + oneLine(text));
    return 0;
}

int32_t SHELL_MESSAGE_HOST::showMessageBox(const char *text, const char *caption, int32_t)
{
    AfxScriptLog("box " + oneLine(caption) + ": " + oneLine(text));
    return 1;
}

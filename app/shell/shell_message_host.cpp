/*
 * Turns the library's text messages into message boxes: showMessageDialog splits its text at line
 * breaks into caption, body and button labels, while showMessageBox passes its arguments straight
 * on.
 */
#include "app/shell/shell_message_host.h"

#include "app/afx/afx_common_dlg.h"

#include <string>
#include <vector>

int32_t SHELL_MESSAGE_HOST::showMessageDialog(const char *text)
{
    std::vector<std::string> lines;
    std::string all = text != nullptr ? text : "";
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    std::string caption = lines.size() > 1 ? lines.front() : std::string();
    std::string buttons = lines.size() > 2 ? lines.back() : std::string();
    std::string body;
    // One line is all body; two lines are caption and body, with no labels.
    for (std::size_t i = 1; i + 1 < lines.size() || (lines.size() <= 2 && i < lines.size()); ++i)
        body += (body.empty() ? "" : "\n") + lines[i];
    if (lines.size() == 1)
        body = lines.front();
    // Tabs count the labels: "Title\nSave it?\nYes\tNo\t" has two, so the box offers OK and
    // Cancel, and Cancel answers 1.
    std::size_t labels = 0;
    for (char c : buttons)
        labels += c == '\t' ? 1 : 0;
    int answer = AfxMessageBoxCaption(body.c_str(), caption.c_str(), labels > 1 ? MB_OKCANCEL : MB_OK);
    return answer == IDCANCEL ? 1 : 0;
}

int32_t SHELL_MESSAGE_HOST::showMessageBox(const char *text, const char *caption, int32_t style)
{
    return AfxMessageBoxCaption(text, caption, UINT(style));
}

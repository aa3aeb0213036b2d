/*
 * Keeps the one installed host pointer and implements the scripted host, whose two message calls
 * record their arguments before taking an answer.
 */
#include "platform/message_host.h"

namespace {
MESSAGE_HOST *installedMessageHost = nullptr;
}

void installMessageHost(MESSAGE_HOST *host) { installedMessageHost = host; }

MESSAGE_HOST *currentMessageHost() { return installedMessageHost; }

int32_t SCRIPTED_MESSAGE_HOST::nextAnswer()
{
    if (answers.empty())
        return 0;
    // Each answer is used up: a script of 2, 1 gives 2, then 1, then 0.
    int32_t answer = answers.front();
    answers.pop_front();
    return answer;
}

int32_t SCRIPTED_MESSAGE_HOST::showMessageDialog(const char *text)
{
    shown.push_back({text ? text : "", "", 0});
    return nextAnswer();
}

int32_t SCRIPTED_MESSAGE_HOST::showMessageBox(const char *text, const char *caption, int32_t style)
{
    shown.push_back({text ? text : "", caption ? caption : "", style});
    return nextAnswer();
}

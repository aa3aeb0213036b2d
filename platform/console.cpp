/*
 * Sends notices to standard error or to a capture string, which must outlive its installation
 * because only its pointer is kept.
 */
#include "platform/console.h"

#include <cstdio>

namespace {
std::string *consoleCapture = nullptr;
}

void consoleWrite(const char *text)
{
    if (consoleCapture) {
        consoleCapture->append(text);
        return;
    }
    std::fputs(text, stderr);
}

void consoleFlush()
{
    if (!consoleCapture)
        std::fflush(stderr);
}

void setConsoleCapture(std::string *capture) { consoleCapture = capture; }

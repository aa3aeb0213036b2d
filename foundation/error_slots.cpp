#include "foundation/error_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"

const char MSG_OUT_OF_MEMORY[] = "The process has run out of virtual memory";
const char MSG_INVALID_INVOCATION[] = "Invalid invocation of the method";

int32_t errorCode[ERROR_LEVELS];
int32_t callDepth;
int32_t levelDepth[ERROR_LEVELS];
int32_t errorLevel;
int32_t levelTop;
char errorBoxText[ERROR_BOX_TEXT_SIZE];
char errorMessage[ERROR_LEVELS][ERROR_MESSAGE_SIZE];
char errorWhere[ERROR_LEVELS][ERROR_WHERE_SIZE];
int32_t spareLevelTop;
int32_t spareLevelDepth[ERROR_SPARE_LEVELS];

namespace {

// The slot a spare level was opened over, given back on its close.
struct KEPT_SLOT {
    int32_t code;
    char message[ERROR_MESSAGE_SIZE];
    char where[ERROR_WHERE_SIZE];
};
KEPT_SLOT keptSlots[ERROR_SPARE_LEVELS];

// Whether a byte continues a UTF-8 character: a cut before it would leave
// half a character on either side.
bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of text cut to at most n bytes at the start of a character.
size_t cutBefore(const std::string &text, size_t n)
{
    if (n >= text.size())
        return text.size();
    while (n > 0 && continuesCharacter(text[n]))
        --n;
    return n;
}

void copyCut(char *dest, size_t size, const char *text)
{
    const std::string whole = text != nullptr ? text : "";
    const size_t n = cutBefore(whole, size - 1);
    std::memcpy(dest, whole.data(), n);
    dest[n] = '\0';
}

} // namespace

void reportError(int32_t code, const char *message, const char *where)
{
    if (errorCode[errorLevel] != 0) {
        consoleWrite("\nPANIC! Cannot recover properly from system errors.");
        consoleWrite("\n       Please exit from the application.");
        consoleFlush();
    }
    errorCode[errorLevel] = code;
    copyCut(errorMessage[errorLevel], ERROR_MESSAGE_SIZE, message);
    copyCut(errorWhere[errorLevel], ERROR_WHERE_SIZE, where);
}

void reportPathError(int32_t code, const char *before, const char *path, const char *after, const char *where)
{
    const std::string head = before != nullptr ? before : "";
    const std::string tail = after != nullptr ? after : "";
    std::string name = path != nullptr ? path : "";
    static const char GAP[] = "...";
    const size_t room = size_t(ERROR_MESSAGE_SIZE) - 1;
    if (head.size() + name.size() + tail.size() > room) {
        const size_t fixed = head.size() + tail.size() + (sizeof GAP - 1);
        const size_t keep = room > fixed ? room - fixed : 0;
        // The start says where the path lies and its end names the file:
        // both stay, as far as they fit.
        size_t back = std::min(keep / 3, name.size());
        while (back > 0 && continuesCharacter(name[name.size() - back]))
            --back;
        name = name.substr(0, cutBefore(name, keep - back)) + GAP + name.substr(name.size() - back);
    }
    reportError(code, (head + name + tail).c_str(), where);
}

void openSpareLevel()
{
    if (spareLevelTop >= ERROR_SPARE_LEVELS) {
        consoleWrite("Warning : error levels exhausted  : clean-up runs at the current level\n");
        return;
    }
    KEPT_SLOT &kept = keptSlots[spareLevelTop];
    kept.code = errorCode[errorLevel];
    std::memcpy(kept.message, errorMessage[errorLevel], ERROR_MESSAGE_SIZE);
    std::memcpy(kept.where, errorWhere[errorLevel], ERROR_WHERE_SIZE);
    spareLevelDepth[spareLevelTop] = callDepth;
    ++spareLevelTop;
    errorCode[errorLevel] = 0;
}

// What the clean-up reported goes with the level, as it would with a slot
// of its own.
void closeSpareLevel()
{
    --spareLevelTop;
    spareLevelDepth[spareLevelTop] = 0;
    const KEPT_SLOT &kept = keptSlots[spareLevelTop];
    errorCode[errorLevel] = kept.code;
    std::memcpy(errorMessage[errorLevel], kept.message, ERROR_MESSAGE_SIZE);
    std::memcpy(errorWhere[errorLevel], kept.where, ERROR_WHERE_SIZE);
}

const char *formatErrorBoxText()
{
    // The longest where text and message fit, with the line break between.
    const int full = std::snprintf(errorBoxText, sizeof errorBoxText, "%s\n%s",
                                   errorWhere[errorLevel], errorMessage[errorLevel]);
    (void)full;
    return errorBoxText;
}

std::string takeErrorBoxText()
{
    std::string text = std::string(errorWhere[errorLevel]) + "\n" + errorMessage[errorLevel];
    clearError();
    errorBoxText[0] = '\0';
    return text;
}

void resetErrorState()
{
    std::memset(errorCode, 0, sizeof errorCode);
    std::memset(levelDepth, 0, sizeof levelDepth);
    callDepth = 0;
    errorLevel = 0;
    levelTop = 0;
    spareLevelTop = 0;
    std::memset(spareLevelDepth, 0, sizeof spareLevelDepth);
    std::memset(keptSlots, 0, sizeof keptSlots);
    std::memset(errorBoxText, 0, sizeof errorBoxText);
    std::memset(errorMessage, 0, sizeof errorMessage);
    std::memset(errorWhere, 0, sizeof errorWhere);
}

void printWarning(const char *where, const char *message)
{
    char line[ERROR_WHERE_SIZE + ERROR_MESSAGE_SIZE + 32];
    std::snprintf(line, sizeof line, "Warning : %s  : %s\n", where, message);
    consoleWrite(line);
}

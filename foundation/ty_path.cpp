/*
 * Splits and edits a path kept as one string, searching for the last '/' on each call, so no
 * component positions need updating when the text changes.
 */
#include "foundation/ty_path.h"

#include <cstring>

#include "foundation/error_slots.h"
#include "platform/application_folder.h"
#include "platform/file_system.h"

TY_PATH::TY_PATH(int application_folder)
{
    CALL_GUARD guard;
    if (application_folder)
        text = applicationFolder();
}

TY_PATH::TY_PATH(const char *newText) : text(newText ? newText : "") { CALL_GUARD guard; }

TY_PATH::~TY_PATH() { CALL_GUARD guard; }

const char *TY_PATH::viewFileName() const
{
    CALL_GUARD guard;
    size_t slash = text.rfind(PATH_SEPARATOR);
    return text.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

Boolean TY_PATH::getFileName(char *dest, size_t size) const
{
    CALL_GUARD guard;
    // With no room even for a terminator, dest stays untouched.
    if (size == 0)
        return FALSE;
    const char *name = viewFileName();
    size_t length = std::strlen(name);
    // The terminator needs a byte too: a 7-character name is refused at size 7 and fits at 8.
    if (length >= size) {
        dest[0] = '\0';
        return FALSE;
    }
    std::memcpy(dest, name, length + 1);
    return TRUE;
}

const char *TY_PATH::viewLastComponent() const
{
    CALL_GUARD guard;
    if (text.empty())
        return nullptr;
    if (!isFolderPath())
        return viewFileName();
    // For a lone "/", size() - 2 below would wrap around.
    if (text.size() < 2)
        return nullptr;
    // Starting before the trailing '/' finds the one ahead of it: "/a/b/" searches from index 3,
    // stops at 2 and yields "b/".
    size_t slash = text.rfind(PATH_SEPARATOR, text.size() - 2);
    if (slash == std::string::npos)
        return nullptr;
    return text.c_str() + slash + 1;
}

void TY_PATH::setFileName(const char *name)
{
    CALL_GUARD guard;
    if (!isFolderPath()) {
        size_t slash = text.rfind(PATH_SEPARATOR);
        text.erase(slash == std::string::npos ? 0 : slash + 1);
    }
    text += name ? name : "";
}

void TY_PATH::setDirName(const char *name)
{
    CALL_GUARD guard;
    setFileName(name);
    // The path now counts as a folder, so a second call goes one level deeper instead of replacing
    // the name.
    text += PATH_SEPARATOR;
}

void TY_PATH::removeFile() const
{
    CALL_GUARD guard;
    deleteFile(text.c_str());
}

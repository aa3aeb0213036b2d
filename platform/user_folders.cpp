/*
 * Finds the user's base folders from the environment, creates folder paths and quotes arguments
 * for desktop entries. The environment is read afresh on each call, so a changed variable takes
 * effect at once.
 */
#include "platform/user_folders.h"

#include <cstdlib>

#include "platform/file_system.h"

namespace {

// A relative value counts as unset, as the XDG base-directory rules say.
std::string baseFolder(const char *variable, const char *homeRelative)
{
    const char *value = std::getenv(variable);
    std::string folder;
    if (value != nullptr && value[0] == '/') {
        folder = value;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return "";
        folder = std::string(home) + "/" + homeRelative;
    }
    // `folder` cannot be empty here: either branch starts it with a slash.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string userDataFolder() { return baseFolder("XDG_DATA_HOME", ".local/share"); }

std::string userConfigFolder() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

bool createFolderPath(const std::string &folder)
{
    if (folder.empty())
        return false;
    // Tries each prefix that ends before a slash, then the whole path: "/a/b" gives "/a" and
    // "/a/b". Starting at 1 keeps a leading slash from producing an empty prefix.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        std::string part = folder.substr(0, at);
        if (pathKind(part.c_str()) == PATH_FOLDER)
            continue;
        // Creation may fail because another process made the folder after the check above, so a
        // folder that is there now still counts.
        if (!createFolder(part.c_str()) && pathKind(part.c_str()) != PATH_FOLDER)
            return false;
    }
    return pathKind(folder.c_str()) == PATH_FOLDER;
}

std::string desktopExecArgument(const std::string &path)
{
    if (path.find_first_of(" \t\n\"'\\$`%") == std::string::npos)
        return path;
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A percent sign starts a field code in an Exec line and is doubled to stand for itself:
        // `50%` becomes `"50%%"`.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// Where a user's own data and settings live: the XDG base folders.
#pragma once

#include <string>

// $XDG_DATA_HOME, else ~/.local/share, ending in '/'.  Empty when neither
// the variable nor $HOME is set to an absolute path.
std::string userDataFolder();
// $XDG_CONFIG_HOME, else ~/.config, ending in '/'; empty as above.
std::string userConfigFolder();

// Creates the folder and every missing parent; true when it exists after.
bool createFolderPath(const std::string &folder);

// A program path or argument as a desktop entry's (or bus activation
// file's) Exec line takes it: quoted, with the launcher's special
// characters escaped, when it holds anything the launcher would split or
// expand; as it is otherwise.
std::string desktopExecArgument(const std::string &path);

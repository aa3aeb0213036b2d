// The three registry roots as settings-format files in this program's
// config folder ("lensworks/registry/classes.ini", "machine.ini",
// "user.ini"): a key is a section named by its whole key path, a value a
// name=value line, the default value the name "@".  Every call reads the
// file afresh as outside input; a write takes the file's edit lock, reads,
// changes and replaces the file by rename.  A damaged file counts as a
// missing key, and its reason is kept in lastError().
#pragma once
#include <string>

enum REGISTRY_ROOT { REG_CLASSES, REG_MACHINE, REG_USER };

namespace registry {
// The file of a root; empty when there is no config folder.
std::string rootPath(REGISTRY_ROOT root);
bool keyExists(REGISTRY_ROOT root, const std::string &key);
// The value; false when the key or the value is missing.
bool readValue(REGISTRY_ROOT root, const std::string &key, const std::string &name, std::string *value);
// Writes into an existing key (createKey first to make one).
bool writeValue(REGISTRY_ROOT root, const std::string &key, const std::string &name, const std::string &value);
bool createKey(REGISTRY_ROOT root, const std::string &key);
bool deleteKey(REGISTRY_ROOT root, const std::string &key);
const std::string &lastError();
}  // namespace registry

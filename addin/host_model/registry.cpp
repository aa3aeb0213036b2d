/*
 * Turns registry-style reads and writes into work on one INI file per root. Reads go through
 * loadRoot and look up a section in a store that is dropped afterwards; writes go through
 * editRoot, which hands the loaded store to a small change function and saves only if that returns
 * true. The reason for a failure is kept in one string shared by the three roots.
 */
#include "addin/host_model/registry.h"

#include "addin/host_model/ini_store.h"
#include "platform/user_folders.h"

namespace {

std::string registryError;

bool loadRoot(REGISTRY_ROOT root, INI_STORE *store, bool missingIsEmpty)
{
    std::string path = registry::rootPath(root);
    if (path.empty()) {
        registryError = "no config folder";
        return false;
    }
    bool missing = false;
    if (store->load(path, &missing, &registryError))
        return true;
    // A reader passes false, so no file means no key; an editor passes true and starts from an
    // empty store. A damaged file is refused either way, so an edit cannot overwrite it.
    return missing && missingIsEmpty;
}

template <typename CHANGE>
bool editRoot(REGISTRY_ROOT root, CHANGE change)
{
    std::string path = registry::rootPath(root);
    if (path.empty())
        return false;
    // Taken before loading and released after the save returns, so two edits made through here
    // cannot overwrite each other's changes.
    INI_EDIT_LOCK lock(path);
    if (!lock.held()) {
        registryError = path + ": cannot be locked";
        return false;
    }
    INI_STORE store;
    if (!loadRoot(root, &store, true))
        return false;
    if (!change(store))
        return false;
    return store.saveByRename(path, &registryError);
}

}  // namespace

namespace registry {

std::string rootPath(REGISTRY_ROOT root)
{
    std::string config = userConfigFolder();
    if (config.empty())
        return {};
    // The order must match REGISTRY_ROOT, whose value is the index.
    static const char *const names[] = {"classes.ini", "machine.ini", "user.ini"};
    return config + "lensworks/registry/" + names[root];
}

bool keyExists(REGISTRY_ROOT root, const std::string &key)
{
    INI_STORE store;
    return loadRoot(root, &store, false) && store.find(key) != nullptr;
}

bool readValue(REGISTRY_ROOT root, const std::string &key, const std::string &name, std::string *value)
{
    INI_STORE store;
    if (!loadRoot(root, &store, false))
        return false;
    const INI_STORE::SECTION *section = store.find(key);
    const std::string *text = section != nullptr ? INI_STORE::value(*section, name.empty() ? "@" : name) : nullptr;
    if (text == nullptr)
        return false;
    *value = *text;
    return true;
}

bool writeValue(REGISTRY_ROOT root, const std::string &key, const std::string &name, const std::string &value)
{
    return editRoot(root, [&](INI_STORE &store) {
        INI_STORE::SECTION *section = store.find(key);
        return section != nullptr && INI_STORE::setValue(*section, name.empty() ? "@" : name, value);
    });
}

bool createKey(REGISTRY_ROOT root, const std::string &key)
{
    // These characters would break the "[key]" line.
    if (key.find_first_of("[]\n") != std::string::npos || key.empty())
        return false;
    return editRoot(root, [&](INI_STORE &store) {
        store.ensure(key);
        return true;
    });
}

bool deleteKey(REGISTRY_ROOT root, const std::string &key)
{
    return editRoot(root, [&](INI_STORE &store) { return store.remove(key); });
}

const std::string &lastError()
{
    return registryError;
}

}  // namespace registry

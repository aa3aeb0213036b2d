/*
 * Lists the plain files of a folder and turns a shared object into a checked list of entries. load
 * opens the object, finds its descriptor symbol and passes it to readDescriptor, which copies what
 * it accepts into entries. The entry points remain addresses inside the module, so they can be
 * called only until unload.
 */
#include "platform/plug_in_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"

std::vector<std::string> listPlugInModuleFiles(const char *folder)
{
    std::vector<std::string> files;
    if (folder == nullptr || folder[0] != '/')
        return files;
    std::vector<FOLDER_ENTRY> listed;
    if (!listFolder(folder, &listed))
        return files;
    std::string base = folder;
    if (base.back() != '/')
        base += '/';
    for (const FOLDER_ENTRY &entry : listed) {
        if (entry.kind == PATH_PLAIN_FILE)
            files.push_back(base + entry.name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool PLUG_IN_MODULE::load(const char *path)
{
    // A second load starts from nothing: the earlier handle is closed and its entries do not mix
    // with the new ones.
    unload();
    loadError.clear();
    if (path == nullptr || path[0] != '/') {
        loadError = "not a full path";
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols from resolving those of modules loaded later.
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = dlerror();
        loadError = why != nullptr ? why : "cannot be opened";
        return false;
    }
    const auto *descriptor = static_cast<const LW_PLUG_IN_DESCRIPTOR *>(dlsym(handle, LW_PLUG_IN_DESCRIPTOR_SYMBOL));
    if (descriptor == nullptr || !readDescriptor(descriptor)) {
        // A reason already set by readDescriptor is kept, and unload leaves loadError alone.
        if (loadError.empty())
            loadError = "no plug-in descriptor";
        unload();
        return false;
    }
    return true;
}

bool PLUG_IN_MODULE::readDescriptor(const LW_PLUG_IN_DESCRIPTOR *descriptor)
{
    // The sizes come first: a descriptor of another layout is not read
    // beyond them.
    if (descriptor->tag != LW_PLUG_IN_TAG || descriptor->descriptorBytes != sizeof(LW_PLUG_IN_DESCRIPTOR) ||
        descriptor->entryBytes != sizeof(LW_PLUG_IN_ENTRY)) {
        loadError = "plug-in descriptor of another layout";
        return false;
    }
    if (descriptor->entryCount > LW_PLUG_IN_MAX_ENTRIES ||
        (descriptor->entryCount > 0 && descriptor->entries == nullptr)) {
        loadError = "plug-in descriptor with a bad entry count";
        return false;
    }
    for (uint32_t i = 0; i < descriptor->entryCount; ++i) {
        const LW_PLUG_IN_ENTRY &raw = descriptor->entries[i];
        // The name field has 64 bytes, so 63 characters is the longest name that passes.
        const void *end = std::memchr(raw.name, 0, sizeof raw.name);
        if (end == nullptr)
            continue;
        PLUG_IN_MODULE_ENTRY entry;
        entry.kind = raw.kind;
        entry.version = raw.version;
        entry.name.assign(raw.name, static_cast<const char *>(end));
        entry.entryPoint = raw.entryPoint;
        entries.push_back(std::move(entry));
    }
    return true;
}

void PLUG_IN_MODULE::unload()
{
    entries.clear();
    if (handle != nullptr) {
        dlclose(handle);
        handle = nullptr;
    }
}

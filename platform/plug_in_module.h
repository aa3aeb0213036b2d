// Plug-in modules: shared objects in the plug-ins folder that export a
// descriptor (platform/plug_in_interface.h).  A module is only ever opened
// by its full path inside the folder it was listed from, never looked up on
// a search path or relative to the working folder, and it counts as a
// plug-in module only when its descriptor passes every size check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plug_in_interface.h"

// One plug-in a module's descriptor offers, copied out of the module.
struct PLUG_IN_MODULE_ENTRY {
    uint32_t kind = 0;
    uint16_t version = 0;
    std::string name;
    LW_PLUG_IN_ENTRY_POINT entryPoint = nullptr;
};

// The plain files of a folder (full paths), sorted by name so that the
// listing order does not depend on the file system.  A folder given by a
// relative path lists nothing: modules are never found relative to the
// working folder.
std::vector<std::string> listPlugInModuleFiles(const char *folder);

class PLUG_IN_MODULE {
public:
    PLUG_IN_MODULE() = default;
    ~PLUG_IN_MODULE() { unload(); }
    PLUG_IN_MODULE(const PLUG_IN_MODULE &) = delete;
    PLUG_IN_MODULE &operator=(const PLUG_IN_MODULE &) = delete;

    // Opens the module at an absolute path and reads its descriptor.  False
    // (and nothing held) when the path is relative, the file is no shared
    // object, or it has no descriptor that passes the checks.
    bool load(const char *path);
    void unload();
    bool isLoaded() const { return handle != nullptr; }

    // The descriptor's entries in their order.  An entry whose name is not
    // terminated within its field is left out.
    const std::vector<PLUG_IN_MODULE_ENTRY> &viewEntries() const { return entries; }
    // Why the last load failed (for notices), empty after a success.
    const std::string &viewLoadError() const { return loadError; }

private:
    bool readDescriptor(const LW_PLUG_IN_DESCRIPTOR *descriptor);

    void *handle = nullptr;
    std::vector<PLUG_IN_MODULE_ENTRY> entries;
    std::string loadError;
};

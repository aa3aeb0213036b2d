// PLUG_IN_EFFECT_MANAGER: where the effect plug-in modules are loaded from.
// The session makes it on first request and hands it the plug-ins folder
// of its preferences.
#pragma once

#include <string>

class PLUG_IN_EFFECT_MANAGER {
public:
    const std::string &viewPlugInFolder() const { return plugInFolder; }
    void setPlugInFolder(const std::string &folder) { plugInFolder = folder; }

private:
    std::string plugInFolder;
};

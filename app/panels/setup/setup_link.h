// What the preference dialogs, the Locator and the start-up window need of
// the program above them: the application object's own preferences
// (section "Apps"), the open documents, the Effects > Plug-ins menu, the
// Operation List palette and the current editor's grid.  The shell
// installs its link; without one the "Apps" values are read from and
// written to the settings file at once and the rest is left undone.
#pragma once

#include <cstdint>
#include <functional>

class GRID_LAYER;

class SETUP_LINK {
public:
    virtual ~SETUP_LINK() = default;
    // A value of section "Apps" as the application object keeps it.
    virtual int32_t AppValue(const char *name, int32_t fallback) = 0;
    // Keeps a value of section "Apps"; written with the next save.
    virtual void SetAppValue(const char *name, int32_t value) = 0;
    // Writes the application object's section.
    virtual void SaveAppValues() = 0;
    // Every open document hears the change code.
    virtual void NotifyAllDocuments(int32_t code) = 0;
    // The Effects > Plug-ins submenu is built anew from the plug-ins folder.
    virtual void RebuildPlugInMenu(const char *folder) = 0;
    // The Operation List palette, when the lens editor and the main window
    // have made it, takes the ruler texture.
    virtual void ApplyRulerTexture(int32_t textureId) = 0;
    // The grid layer of the current editor's canvas window; null without.
    virtual GRID_LAYER *CurrentGridLayer() = 0;
};

void installSetupLink(SETUP_LINK *link);
// The installed link, or the settings-file one.
SETUP_LINK *currentSetupLink();
// What the settings-file link does with a new ruler texture: the program
// hands it to its Operation List (none: nothing).
void setRulerTextureTarget(std::function<void(int32_t)> target);
// Hands the texture to that target, for any link.
void applyRulerTextureTarget(int32_t textureId);

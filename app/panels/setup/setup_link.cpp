/*
 * Gives the preference dialogs one object to ask for program-wide services, whether or not a shell
 * has installed its own. A caller takes the link from currentSetupLink, which falls back to a link
 * working directly on the settings file. Ruler textures go another way: a callback kept in this
 * unit receives them.
 */
#include "app/panels/setup/setup_link.h"

#include "editor/bred.h"
#include "editor/session.h"
#include "platform/settings_file.h"

#include <utility>

namespace {

// Without the shell: "Apps" straight in the settings file.
class SETTINGS_SETUP_LINK : public SETUP_LINK {
public:
    int32_t AppValue(const char *name, int32_t fallback) override
    {
        return SETTINGS_FILE(SETTINGS_FILE::defaultPath()).readInt("Apps", name, fallback);
    }
    void SetAppValue(const char *name, int32_t value) override
    {
        // Loads, changes and saves the file on each call, so SaveAppValues has nothing left to
        // write.
        SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
        settings.writeInt("Apps", name, value);
        settings.save();
    }
    void SaveAppValues() override {}
    void NotifyAllDocuments(int32_t) override {}
    void RebuildPlugInMenu(const char *) override {}
    void ApplyRulerTexture(int32_t textureId) override;
    GRID_LAYER *CurrentGridLayer() override
    {
        SESSION *session = SESSION::current();
        if (session == nullptr)
            return nullptr;
        BRED *bred = nullptr;
        session->viewCurrentBred(&bred);
        if (bred == nullptr)
            return nullptr;
        GRID_LAYER *grid = nullptr;
        bred->viewGridLayer(&grid);
        return grid;
    }
};

// Not owned: the installed object must stay alive until another pointer, or null for the fallback,
// replaces it.
SETUP_LINK *installedSetupLink = nullptr;

std::function<void(int32_t)> &rulerTextureTarget()
{
    // Built on first use, so a target can be set even during static initialisation.
    static std::function<void(int32_t)> target;
    return target;
}

void SETTINGS_SETUP_LINK::ApplyRulerTexture(int32_t textureId) { applyRulerTextureTarget(textureId); }

} // namespace

void installSetupLink(SETUP_LINK *link) { installedSetupLink = link; }

SETUP_LINK *currentSetupLink()
{
    static SETTINGS_SETUP_LINK settingsLink;
    return installedSetupLink != nullptr ? installedSetupLink : &settingsLink;
}

void setRulerTextureTarget(std::function<void(int32_t)> target) { rulerTextureTarget() = std::move(target); }

void applyRulerTextureTarget(int32_t textureId)
{
    // Calling an empty std::function would throw.
    if (rulerTextureTarget())
        rulerTextureTarget()(textureId);
}

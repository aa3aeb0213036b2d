// The session's preferences (section "General" of the settings file), the
// media library built on the first start, and the save of a picture with
// its free-space check.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "editor/session_picture_ops.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/media.h"
#include "picture/picture/picture.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/settings_file.h"
#include "resources/string_table.h"

namespace {

// Load and save share this section name, so a value written by savePreferences is found again by
// loadPreferences.
const char SECTION[] = "General";
// Indexed by the session's folder constants, PLUG_IN_DIR and SCRATCH_DIR among them, so the order
// here must follow theirs: a swapped pair would load one folder's path into another.
const char *const FOLDER_VALUES[SESSION::FOLDER_COUNT] = {"PlugInDir", "ScratchDir", "LensLibDir", "AnimationLibDir",
                                                          "ExportImageDir"};

// Ends a path with exactly one added slash when it has none: "/tmp" becomes "/tmp/" and "/tmp/"
// stays. An empty path stays empty, which lets loadPreferences tell that nothing was given.
std::string asFolder(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A grid size read as an integer; a float beyond the integer range is
// written as the nearest end.
int32_t gridAsInteger(float value)
{
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value))
        return 0;
    // As a float this constant is 2147483648, one past INT32_MAX. The next float below it is
    // 2147483520, which still fits, so testing with >= keeps every value that reaches the cast in
    // range.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The cast drops the fraction toward zero, so 64.9 is stored as 64.
    return int32_t(value);
}

// One group of the media library built on the first start: its name, the
// settings its five media share, and the two that differ per medium.
struct MEDIA_GROUP {
    int32_t nameId;
    bool textured;
    int16_t p3, p4, p5, p6, p13, p14;
    // One entry per medium, in the order of MEDIUM_NAMES.
    int16_t p1[5];
    int16_t p12[5];
};

const MEDIA_GROUP MEDIA_GROUPS[] = {
    {5013, false, 0, 25, 0, 0, 0, 1, {4, 4, 6, 2, 0}, {2, 2, 2, 2, 0}},
    {5065, true, 40, 25, 1, 0, 0, 0, {2, 2, 4, 2, 0}, {2, 2, 2, 1, 0}},
    {5068, true, 60, 25, 1, 0, 0, 0, {5, 5, 7, 3, 0}, {3, 3, 3, 3, 0}},
    {5070, false, 0, 25, 0, 0, 0, 1, {2, 2, 3, 1, 0}, {1, 1, 1, 1, 0}},
    {5072, false, 15, 25, 0, 0, 0, 1, {5, 5, 7, 3, 0}, {2, 2, 2, 2, 0}},
    {5074, true, 5, 25, 1, 0, 0, 0, {6, 6, 8, 4, 0}, {1, 1, 1, 1, 0}},
    {5076, false, 20, 25, 0, 1, 1, 1, {5, 5, 6, 4, 0}, {1, 1, 1, 1, 0}},
    {5078, false, 20, 25, 0, 0, 1, 0, {9, 9, 11, 8, 0}, {4, 4, 4, 4, 0}},
};
// Empty Container, Default, Bold, Fine, Single Pixel.
const int32_t MEDIUM_NAMES[5] = {5080, 5013, 5067, 5066, 5062};
constexpr int32_t SINGLE_PIXEL = 4;

// Finds the library file's path and makes its folder on the way, so both the opening and the
// creating of the library can count on the call having tried to create it.
TY_PATH mediaLibraryPath()
{
    TY_PATH path(SESSION::viewLibraryFolder());
    std::string folder = ::loadString(5007);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    path.setDirName(folder.c_str());
    createFolder(path.viewString());
    path.setFileName(::loadString(5003));
    return path;
}

} // namespace

// Each number falls back to the default given here when the file has no value for it. A folder
// falls back to what the session already holds, so the folders must have their starting values
// before this runs.
void SESSION::loadPreferences()
{
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    antialias = settings.readInt(SECTION, "Antialias", 1);
    revealLayer = settings.readInt(SECTION, "RevealLayer", 80);
    maskLayer = settings.readInt(SECTION, "MaskLayer", 60);
    gridWidth = float(settings.readInt(SECTION, "GridWidth", 64));
    gridHeight = float(settings.readInt(SECTION, "GridHeight", 64));
    pressure = settings.readInt(SECTION, "Pressure", 0);
    brushPrev = settings.readInt(SECTION, "BrushPrev", 0);
    for (int32_t i = 0; i < FOLDER_COUNT; ++i) {
        std::string read = asFolder(settings.readString(SECTION, FOLDER_VALUES[i], folders[i]));
        // Plug-ins and scratch files need a folder that is there.
        if ((i == PLUG_IN_DIR || i == SCRATCH_DIR) && pathKind(read.c_str()) == PATH_NONE)
            continue;
        // An empty entry in the settings file doesn't wipe the folder in use.
        if (!read.empty())
            folders[i] = read;
    }
}

// Writes the same keys loadPreferences reads. A failed save is only reported on the console: no
// error is raised and the session goes on with its values.
void SESSION::savePreferences()
{
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    settings.writeInt(SECTION, "Antialias", antialias);
    settings.writeInt(SECTION, "RevealLayer", revealLayer);
    settings.writeInt(SECTION, "MaskLayer", maskLayer);
    // Grid sizes are floats in the session but integers in the file, since they are read back with
    // readInt.
    settings.writeInt(SECTION, "GridWidth", gridAsInteger(gridWidth));
    settings.writeInt(SECTION, "GridHeight", gridAsInteger(gridHeight));
    settings.writeInt(SECTION, "Pressure", pressure);
    settings.writeInt(SECTION, "BrushPrev", brushPrev);
    for (int32_t i = 0; i < FOLDER_COUNT; ++i)
        settings.writeString(SECTION, FOLDER_VALUES[i], folders[i]);
    if (!settings.save())
        consoleWrite("The preferences could not be saved.\n");
}

// The values are kept whether or not an editor is open: the dialog's OK
// must never be lost.
void SESSION::setPreferences(float newRevealLayer, float newMaskLayer, Boolean newAntialias, Boolean newPressure,
                             Boolean newBrushPrev, const char *plugInDir, const char *newScratchDir)
{
    CALL_GUARD guard;
    antialias = newAntialias ? 1 : 0;
    revealLayer = gridAsInteger(newRevealLayer);
    maskLayer = gridAsInteger(newMaskLayer);
    // Without pressure support the dialog's answer is ignored and the earlier setting is kept, so
    // the save below writes it back unchanged.
    if (pressureAvailable)
        pressure = newPressure ? 1 : 0;
    brushPrev = newBrushPrev ? 1 : 0;
    // Null or empty means no change. The folder isn't checked for existence here, but the next
    // loadPreferences passes over one that is gone.
    if (plugInDir != nullptr && plugInDir[0] != '\0') {
        folders[PLUG_IN_DIR] = asFolder(plugInDir);
        const PLUG_IN_EFFECT_MANAGER_MAKER *maker = currentPlugInEffectManagerMaker();
        // A plug-in manager that already exists is told at once; otherwise the new folder is only
        // stored.
        if (plugInEffectManager != nullptr && maker != nullptr)
            maker->setFolder(plugInEffectManager, folders[PLUG_IN_DIR].c_str());
    }
    if (newScratchDir != nullptr && newScratchDir[0] != '\0')
        folders[SCRATCH_DIR] = asFolder(newScratchDir);
    savePreferences();
}

// Opens the media library, or builds it when its file doesn't exist yet. If opening fails,
// mediaLibrary ends up null, so users of it must test for that.
void SESSION::openMediaLibrary()
{
    CALL_GUARD guard;
    TY_PATH path = mediaLibraryPath();
    if (pathKind(path.viewString()) == PATH_NONE) {
        _createMedia();
        return;
    }
    mediaLibrary = checkedNew<MEDIUM_LIBRARY>("SESSION::SESSION()", static_cast<const TY_PATH *>(&path), cacheManager);
    if (mediaLibrary == nullptr)
        return;
    // Read only: other programs on the same folders read it too, and a
    // change takes it for writing only while it is saved.
    mediaLibrary->acquire(TRUE);
    if (!errorPending())
        mediaLibrary->setSavedInTurn(TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The error may come from acquire itself, in which case there is nothing to release.
        if (mediaLibrary->isAcquired())
            mediaLibrary->release(TRUE);
        delete mediaLibrary;
        mediaLibrary = nullptr;
    }
}

void SESSION::_createMedia()
{
    CALL_GUARD guard;
    static const char where[] = "SESSION::_createMedia( )";
    TY_PATH path = mediaLibraryPath();
    if (mediaLibrary == nullptr) {
        mediaLibrary = checkedNew<MEDIUM_LIBRARY>(where, static_cast<const TY_PATH *>(&path), cacheManager);
        if (mediaLibrary == nullptr)
            return;
    }
    // An existing file is left as it is; the default media only go into a new one.
    if (pathKind(path.viewString()) != PATH_NONE)
        return;
    mediaLibrary->create();
    // Made and held for writing; from its first save on it is read only.
    if (!errorPending())
        mediaLibrary->setSavedInTurn(TRUE);
    if (errorPending())
        return;
    // Eight groups of five media make forty in all. Any failure returns before the commit at the
    // end.
    for (const MEDIA_GROUP &group : MEDIA_GROUPS) {
        MEDIA *media = checkedNew<MEDIA>(where, ::loadString(group.nameId), MEDIA::newArgs());
        if (media == nullptr)
            return;
        mediaLibrary->addMedia(media);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            // The library did not take the group, so it is freed here. Once addMedia succeeds,
            // later failures no longer delete it.
            delete media;
            return;
        }
        for (int32_t m = 0; m < 5; ++m) {
            MEDIUM *medium = checkedNew<MEDIUM>(where, MEDIUM::newArgs());
            if (medium == nullptr)
                return;
            // The first group's Single Pixel medium gets 0 in place of the group's 25; all others
            // use their group's value.
            const int16_t p4 = group.nameId == 5013 && m == SINGLE_PIXEL ? 0 : group.p4;
            medium->setParams(::loadString(MEDIUM_NAMES[m]), group.textured ? ::loadString(5013) : nullptr,
                              ::loadString(5003), group.p1[m], 0, group.p3, p4, Boolean(group.p5), Boolean(group.p6),
                              FALSE, FALSE, 39, 0, 0, group.p12[m], Boolean(group.p13), Boolean(group.p14));
            if (!errorPending())
                media->viewMediumList()->addAtEnd(medium);
            // Covers both a medium whose settings failed, which was never added, and one the list
            // failed to take; either way it is freed here.
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                delete medium;
                return;
            }
        }
    }
    mediaLibrary->commit();
}

// Checks space, version and suspension in that order, and stores only when all three pass. FALSE
// means not saved, whether through an error, a lack of space or the user's refusal.
Boolean SESSION::savePicture(PICTURE *picture)
{
    CALL_GUARD guard;
    if (picture == nullptr || picture->viewFilePath() == nullptr) {
        reportInvalidInvocation("SESSION::savePicture( PICTURE * )");
        return FALSE;
    }
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    const int64_t needed = ops->viewSaveBytes(picture);
    const std::string file = picture->viewFilePath()->viewString();
    uint64_t freeBytes = 0;
    if (!queryFreeSpace(file.c_str(), &freeBytes)) {
        char line[64];
        std::snprintf(line, sizeof line, "Get Last Error returned %d\n", errno);
        consoleWrite(line);
        // Free space that can't be read counts as none, so even a need of 0 bytes fails the check
        // below.
        freeBytes = 0;
    }
    // Compared in 64 bits: a large disk holds more than any 32-bit count.
    if (freeBytes <= uint64_t(INT64_MAX) && needed >= int64_t(freeBytes)) {
        // Whole megabytes, rounded up: at least one must go.
        const int64_t shortfall = needed - int64_t(freeBytes);
        // Equality also counts as too little, giving a shortfall of 0 that is shown as 1.
        // Otherwise it rounds up: 1 byte gives 1, 1048577 bytes give 2.
        const int64_t megabytes = shortfall > 0 ? (shortfall + (int64_t(1) << 20) - 1) >> 20 : 1;
        size_t slash = file.rfind('/');
        // The slash is kept, so "/a/b" yields "/a/"; a bare file name yields the current folder.
        const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
        showFormattedMessage(4025, std::to_string(megabytes).c_str(), folder.c_str());
        return FALSE;
    }
    std::string version;
    // A picture showing a version with any name other than string 1019 is switched to version 0
    // first, after asking the user, because version 0 is what gets stored below.
    if (ops->viewOpenVersionName(picture, &version) && version != ::loadString(1019)) {
        if (!askMessage(3004))
            return FALSE;
        ops->switchToVersion(picture, 0);
        if (errorPending())
            return FALSE;
    }
    // A suspended update has to be resumed before storing; if the user declines, nothing is
    // written.
    if (ops->isUpdateSuspended(picture)) {
        if (!askMessage(3005))
            return FALSE;
        ops->resumeUpdate(picture, ::loadString(10006));
        if (errorPending())
            return FALSE;
    }
    ops->storeVersion(picture, 0);
    // A failed store stays pending: the document must not count as saved.
    return Boolean(!errorPending());
}

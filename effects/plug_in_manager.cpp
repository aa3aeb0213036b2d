/*
 * Keeps a list of plug-ins that is built on demand, and at most one loaded module through which
 * calls are made. Lookups and enumeration pass through ensureList, which rebuilds the list once a
 * new kind, a new folder or a vanished module has marked it stale. initForExecute turns a name
 * into a loaded module and an entry point, callPlugIn depends on that entry point, and
 * releasePlugIn withdraws it. The current entry and the infos and names handed out point into the
 * list, so they do not outlive a rebuild.
 */
#include "effects/plug_in_manager.h"

#include <cstring>
#include <new>
#include <string>

#include "editor/session.h"
#include "effects/plug_in_callbacks.h"
#include "foundation/error_slots.h"
#include "platform/file_system.h"
#include "platform/menu.h"
#include "resources/string_table.h"

namespace {

constexpr char W_INIT_FOR_EXECUTE[] = "PLUG_IN_MANAGER::initForExecute( char* )";
constexpr char W_BUILD_LIST[] = "PLUG_IN_MANAGER::_buildPlugInInfoList(  )";
constexpr char W_ENUM_RES_NAME[] = "PLUG_IN_MANAGER::EnumResNameProc(  )";
constexpr char W_CALL_PLUG_IN[] = "PLUG_IN_MANAGER::callPlugIn( short, void*, long*, short* )";

constexpr int32_t STRING_EFFECTS_MENU = 5303;
constexpr int32_t STRING_PLUG_INS_MENU = 5320;
constexpr int32_t STRING_PLUG_IN_ERROR = 4065;

}  // namespace

// Stores the low byte first, matching viewVersionWord: 0x0103 becomes the bytes 3 and 1 and reads
// back as 0x0103. The remaining header bytes are zero.
void PLUG_IN_INFO::setResourceHeader(uint16_t versionWord)
{
    std::memset(resourceHeader, 0, sizeof resourceHeader);
    resourceHeader[0] = uint8_t(versionWord & 0xFF);
    resourceHeader[1] = uint8_t(versionWord >> 8);
}

// The name must not be null, as it is compared with a std::string. When two modules offer the same
// name, only the one listed first can be reached this way.
PLUG_IN_INFO *PLUG_IN_INFO_LIST::findByName(const char *name) const
{
    for (const auto &member : members) {
        if (member->name == name)
            return member.get();
    }
    return nullptr;
}

PLUG_IN_MANAGER::PLUG_IN_MANAGER()
{
    // Neither the abort flag nor the current run is a member, so constructing a manager resets
    // them beyond this object.
    setPlugInAbortFlag(false);
    setCurrentPlugInRun(nullptr);
}

PLUG_IN_MANAGER::~PLUG_IN_MANAGER()
{
    module.unload();
    if (ownParameters != nullptr)
        disposeHandle(ownParameters);
}

void PLUG_IN_MANAGER::setPlugInType(uint32_t type)
{
    plugInType = type;
    // Only the flag changes here; the old list and current entry stay valid until the next lookup
    // rebuilds the list.
    listStale = TRUE;
}

void PLUG_IN_MANAGER::setPlugInFolder(const std::string &folder)
{
    plugInFolder = folder;
    listStale = TRUE;
}

// A failed build leaves the list marked stale, so a later request tries again instead of using a
// partial list.
bool PLUG_IN_MANAGER::ensureList()
{
    if (listStale || infoList == nullptr)
        _buildPlugInInfoList();
    return !errorPending() && infoList != nullptr;
}

void PLUG_IN_MANAGER::viewInfoList(PLUG_IN_INFO_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = ensureList() ? infoList.get() : nullptr;
}

void PLUG_IN_MANAGER::viewFirstInfo(PLUG_IN_INFO **info_ptr, Boolean *found)
{
    CALL_GUARD guard;
    // There is one cursor per manager, shared by the info and name enumerations, so starting a
    // second walk inside another disturbs the first.
    enumeration = 0;
    viewNextInfo(info_ptr, found);
}

void PLUG_IN_MANAGER::viewNextInfo(PLUG_IN_INFO **info_ptr, Boolean *found)
{
    CALL_GUARD guard;
    *info_ptr = nullptr;
    *found = FALSE;
    if (!ensureList())
        return;
    if (enumeration < infoList->count()) {
        *info_ptr = infoList->at(enumeration++);
        *found = TRUE;
    }
}

void PLUG_IN_MANAGER::viewFirstName(const char **name_ptr, Boolean *found)
{
    PLUG_IN_INFO *info = nullptr;
    // The name handed out is the text inside the list's own entry, so it has to be copied if it
    // must survive a rebuild.
    viewFirstInfo(&info, found);
    *name_ptr = info != nullptr ? info->name.c_str() : nullptr;
}

void PLUG_IN_MANAGER::viewNextName(const char **name_ptr, Boolean *found)
{
    PLUG_IN_INFO *info = nullptr;
    viewNextInfo(&info, found);
    *name_ptr = info != nullptr ? info->name.c_str() : nullptr;
}

void PLUG_IN_MANAGER::findPlugIn(const char *name, Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    if (!ensureList() || name == nullptr)
        return;
    if (PLUG_IN_INFO *info = infoList->findByName(name)) {
        // A module taken away since the list was made is not found (the
        // caller's "not found", not a failing load); the list is made
        // again when next asked for.
        if (pathKind(info->modulePath.c_str()) == PATH_NONE) {
            listStale = TRUE;
            return;
        }
        workingPath = info->modulePath;
        *found = TRUE;
    }
}

void PLUG_IN_MANAGER::_buildPlugInInfoList()
{
    CALL_GUARD guard;
    infoList.reset();
    // The current entry points into the list just destroyed. After a rebuild, initForExecute has
    // to run again before any code that needs a current entry.
    currentEntry = nullptr;
    infoList.reset(new (std::nothrow) PLUG_IN_INFO_LIST);
    if (infoList == nullptr) {
        reportOutOfMemory(W_BUILD_LIST);
        return;
    }
    if (!plugInFolder.empty() && pathKind(plugInFolder.c_str()) == PATH_FOLDER) {
        for (const std::string &path : listPlugInModuleFiles(plugInFolder.c_str())) {
            listModule(path);
            if (errorPending())
                return;
        }
    }
    // Reached only when no module raised an error. A folder that is unset or missing also arrives
    // here, giving an empty list that counts as built.
    listStale = FALSE;
}

// A module offers its entries of the manager's kind; the first entry of
// another kind ends its listing, as a module is of one kind.
void PLUG_IN_MANAGER::listModule(const std::string &path)
{
    CALL_GUARD guard;
    // This module is opened only to read its entries. Path, name and version are copied into the
    // info, and the entry point is left for initForExecute to fetch from a fresh load.
    PLUG_IN_MODULE probe;
    if (!probe.load(path.c_str()))
        return;
    int16_t counter = 0;
    for (const PLUG_IN_MODULE_ENTRY &entry : probe.viewEntries()) {
        if (entry.kind != plugInType)
            break;
        std::unique_ptr<PLUG_IN_INFO> info(new (std::nothrow) PLUG_IN_INFO);
        if (info == nullptr) {
            reportOutOfMemory(W_ENUM_RES_NAME);
            return;
        }
        info->modulePath = path;
        info->name = entry.name;
        info->type = plugInType;
        info->index = ++counter;
        info->setResourceHeader(entry.version);
        infoList->append(std::move(info));
    }
}

void PLUG_IN_MANAGER::initForExecute(const char *name)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    // The lookup comes before the release, so an unknown name is reported while the previously
    // loaded module stays loaded.
    findPlugIn(name, &found);
    if (errorPending())
        return;
    if (!found) {
        reportError(ERR_PLUG_IN_NO_MODULE, "Can not find module name", W_INIT_FOR_EXECUTE);
        return;
    }
    PLUG_IN_INFO *info = infoList->findByName(name);
    // This also clears the entry point, which lets the null test further down stand for every way
    // the new load can fail.
    releasePlugIn();
    workingPath = info->modulePath;
    // The module may have changed since it was listed: the entry must
    // still be there, by position and name, with an entry point.
    if (module.load(workingPath.c_str())) {
        int16_t position = 0;
        for (const PLUG_IN_MODULE_ENTRY &entry : module.viewEntries()) {
            if (entry.kind != plugInType)
                break;
            // Position and name must both match: if the info was second in its module and another
            // name now stands second, no entry point is taken.
            if (++position == info->index) {
                if (entry.name == info->name)
                    entryPoint = entry.entryPoint;
                break;
            }
        }
    }
    if (entryPoint == nullptr) {
        module.unload();
        reportError(ERR_PLUG_IN_FILE, "Plug-in file error", W_INIT_FOR_EXECUTE);
        return;
    }
    currentEntry = info;
    dataWord = 0;
}

// Without an entry point the result is left untouched, so callers set it beforehand and check for
// a pending error before reading it.
void PLUG_IN_MANAGER::callPlugIn(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    CALL_GUARD guard;
    if (entryPoint == nullptr) {
        reportError(ERR_PLUG_IN_FILE, "Plug-in file error", W_CALL_PLUG_IN);
        return;
    }
    entryPoint(selector, block, data, result);
}

void PLUG_IN_MANAGER::callAbout(int32_t *out)
{
    CALL_GUARD guard;
    // The about record's content is the plug-in's business; it starts
    // cleared.
    alignas(8) unsigned char about[256] = {};
    int16_t result = 0;
    // The plug-in's result is ignored; only the first four bytes of the block are passed on, and
    // they are zero if the plug-in wrote nothing there.
    callPlugIn(0, about, &dataWord, &result);
    int32_t first = 0;
    std::memcpy(&first, about, sizeof first);
    *out = first;
}

void PLUG_IN_MANAGER::releasePlugIn()
{
    module.unload();
    // The address lies in the module just unloaded, so it must not remain callable.
    entryPoint = nullptr;
    dataWord = 0;
    currentEntry = nullptr;
}

// Shows the current entry's name with the code as decimal text, and does nothing when there is no
// session.
void PLUG_IN_MANAGER::reportPlugInError(int32_t code)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    const std::string number = std::to_string(code);
    session->showFormattedMessage(STRING_PLUG_IN_ERROR, currentEntry != nullptr ? currentEntry->name.c_str() : "",
                                  number.c_str());
}

void PLUG_IN_MANAGER::buildPlugInMenu(MENU *menuBar)
{
    CALL_GUARD guard;
    if (menuBar == nullptr)
        return;
    MENU *effects = menuBar->findPopup(loadString(STRING_EFFECTS_MENU));
    if (effects == nullptr)
        return;
    MENU *plugIns = effects->findPopup(loadString(STRING_PLUG_INS_MENU));
    bool listed = false;
    if (plugIns != nullptr) {
        // Emptied first so that building the menu again does not list plug-ins twice.
        plugIns->items.clear();
        if (!plugInFolder.empty()) {
            const char *name = nullptr;
            Boolean found = FALSE;
            int32_t n = 0;
            for (viewFirstName(&name, &found); found && !errorPending(); viewNextName(&name, &found)) {
                // Counted in listing order, before sorting, so an id leads back to the list and
                // not to the menu position. If Blur is listed before Add, Add appears first in the
                // menu but carries 56002.
                ++n;
                // Sorted by byte comparison; equal names keep listing order.
                auto at = plugIns->items.begin();
                while (at != plugIns->items.end() && std::strcmp(at->text.c_str(), name) <= 0)
                    ++at;
                MENU_ITEM item;
                item.text = name;
                item.id = PLUG_IN_FIRST_COMMAND + n;
                plugIns->items.insert(at, std::move(item));
                listed = true;
            }
        }
    }
    // The first item of the effects menu is enabled only if at least one plug-in was added, so it
    // is disabled when the submenu is absent.
    if (!effects->items.empty())
        effects->items.front().enabled = listed;
}

// PLUG_IN_MANAGER: finds the filter or export plug-ins of one kind in the
// plug-ins folder, keeps the list of what the modules offer, loads the
// module of one plug-in on request and calls its entry point.
//
// Modules are shared objects carrying a plug-in descriptor
// (platform/plug_in_module.h).  The list is built by opening every plain
// file of the folder in name order by its full path; files that are no
// modules or carry no valid descriptor are skipped without a word.  Within
// a module the descriptor's entries are read in order: each entry of the
// manager's kind becomes a PLUG_IN_INFO with its 1-based index among them,
// and the first entry of another kind ends the module's listing.
//
// One module is loaded at a time: `initForExecute` looks the plug-in up,
// loads its module, and takes the entry point of that very entry; a module
// that no longer loads, or no longer offers that entry with an entry point,
// is reported (-10000) instead of being called.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "platform/plug_in_interface.h"
#include "platform/plug_in_module.h"

struct MENU;

// Error codes of the plug-in host.
constexpr int32_t ERR_PLUG_IN_FILE = -10000;        // "Plug-in file error"
constexpr int32_t ERR_PLUG_IN_NO_MODULE = -48201;   // "Can not find module name"
constexpr int32_t ERR_PLUG_IN_NOT_FOUND = -48104;   // "Plug in not found"
constexpr int32_t ERR_PLUG_IN_PARAMETERS = -48100;  // "Cannot alloc parameter handle"
// A lookup failure that means the plug-ins folder itself is gone.
constexpr int32_t ERR_PLUG_IN_FOLDER_GONE = 1521;

// Command ids of the plug-in submenu: 56000 + the 1-based listing position.
constexpr int32_t PLUG_IN_FIRST_COMMAND = 56000;
constexpr int32_t PLUG_IN_LAST_COMMAND = 57000;

// One plug-in a module offers.
class PLUG_IN_INFO {
public:
    virtual ~PLUG_IN_INFO() = default;
    // Takes the version word into the head of the resource header.
    virtual void setResourceHeader(uint16_t versionWord);

    std::string modulePath;
    std::string name;
    uint32_t type = 0;
    int16_t index = 0;
    // The plug-in's header bytes; the first 16-bit word (little-endian) is
    // its version word.
    uint8_t resourceHeader[16] = {};

    uint16_t viewVersionWord() const { return uint16_t(resourceHeader[0] | resourceHeader[1] << 8); }
};

// The list of plug-ins, in folder order and then entry order; it owns its
// members.
class PLUG_IN_INFO_LIST {
public:
    void append(std::unique_ptr<PLUG_IN_INFO> info) { members.push_back(std::move(info)); }
    // The first member whose name equals `name` exactly; null when none.
    PLUG_IN_INFO *findByName(const char *name) const;
    size_t count() const { return members.size(); }
    PLUG_IN_INFO *at(size_t i) const { return i < members.size() ? members[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<PLUG_IN_INFO>> members;
};

class PLUG_IN_MANAGER {
public:
    PLUG_IN_MANAGER();
    virtual ~PLUG_IN_MANAGER();
    PLUG_IN_MANAGER(const PLUG_IN_MANAGER &) = delete;
    PLUG_IN_MANAGER &operator=(const PLUG_IN_MANAGER &) = delete;

    virtual void setPlugInType(uint32_t type);
    // The folder; a folder path keeps its trailing '/'.
    virtual void setPlugInFolder(const std::string &folder);
    virtual void viewInfoList(PLUG_IN_INFO_LIST **list_ptr);
    virtual void viewFirstInfo(PLUG_IN_INFO **info_ptr, Boolean *found);
    virtual void viewNextInfo(PLUG_IN_INFO **info_ptr, Boolean *found);
    virtual void viewFirstName(const char **name_ptr, Boolean *found);
    virtual void viewNextName(const char **name_ptr, Boolean *found);
    virtual void initForExecute(const char *name);
    virtual void callPlugIn(int16_t selector, void *block, intptr_t *data, int16_t *result);
    virtual void callAbout(int32_t *out);
    virtual void releasePlugIn();
    virtual void reportPlugInError(int32_t code);
    virtual void _buildPlugInInfoList();

    void findPlugIn(const char *name, Boolean *found);
    // Fills the "Plug-&ins" popup of the "Effec&ts" menu of a menu bar.
    void buildPlugInMenu(MENU *menuBar);

    uint32_t viewPlugInType() const { return plugInType; }
    const std::string &viewPlugInFolder() const { return plugInFolder; }
    PLUG_IN_INFO *viewCurrentEntry() const { return currentEntry; }
    const std::string &viewWorkingPath() const { return workingPath; }
    Boolean isListStale() const { return listStale; }
    Boolean isLoaded() const { return module.isLoaded(); }
    intptr_t *viewDataWord() { return &dataWord; }

protected:
    intptr_t dataWord = 0;
    uint32_t plugInType = LW_PLUG_IN_KIND_FILTER;
    Boolean listStale = TRUE;
    std::unique_ptr<PLUG_IN_INFO_LIST> infoList;
    PLUG_IN_INFO *currentEntry = nullptr;
    std::string plugInFolder;
    std::string workingPath;
    LW_PLUG_IN_ENTRY_POINT entryPoint = nullptr;
    LW_HANDLE ownParameters = nullptr;
    PLUG_IN_MODULE module;
    size_t enumeration = 0;

private:
    void listModule(const std::string &path);
    bool ensureList();
};

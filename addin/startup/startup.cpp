/*
 * Moves an old installation over to the new folder when Start is called. findOldInstall decides
 * whether there is one to move; after it and readAddinKey succeed, the add-in is put back into the
 * host, the registry and the activation file are pointed at the new folder, and files and
 * shortcuts are moved. The steps talk through one STARTUP_STATE: the old folder comes from the
 * activation file's Exec line, the new folders and the newer-version flag from the add-in's
 * registry key. The order matters, because findOldInstall reads the Exec line that
 * rewriteRegistration later replaces.
 */
#include "addin/startup/startup.h"

#include <cstdio>
#include <vector>

#include "addin/host_model/host_model.h"
#include "addin/host_model/ini_store.h"
#include "addin/host_model/registry.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/user_folders.h"

namespace {

using namespace addin_names;

// A registry text longer than this (with its terminating null) is not read.
constexpr size_t REGISTRY_BUFFER = 260;

void showMessage(const char *text)
{
    if (MESSAGE_HOST *host = currentMessageHost())
        host->showMessageBox(text, "LWXStartup", 0);
    else
        std::fprintf(stderr, "LWXStartup: %s\n", text);
}

// With the terminating null counted, 259 characters is the longest text accepted; a longer one
// counts as missing and is not cut. *out is untouched on failure.
bool readBuffered(REGISTRY_ROOT root, const std::string &key, const std::string &name, std::string *out)
{
    std::string value;
    if (!registry::readValue(root, key, name, &value) || value.size() + 1 > REGISTRY_BUFFER)
        return false;
    *out = value;
    return true;
}

// Drops the leading quotes, then cuts at the first quote that is left, so anything behind a quoted
// path goes too: "/old/engine" --automation becomes /old/engine. Text without quotes stays as it
// is, arguments included.
std::string stripQuotes(std::string text)
{
    while (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    while (text.find('"') != std::string::npos)
        text.pop_back();
    return text;
}

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool equalsNoCase(const std::string &a, const char *b)
{
    return sameName(a, b);
}

std::string servicePath()
{
    std::string data = userDataFolder();
    return data.empty() ? std::string() : data + "dbus-1/services/" + ENGINE_SERVICE + ".service";
}

// The Exec= line of the engine's activation file; false when the file is
// missing, damaged or has none.
bool readServiceExec(std::string *exec)
{
    INI_STORE file;
    bool missing = false;
    std::string error;
    if (!file.load(servicePath(), &missing, &error)) {
        if (!missing)
            std::fprintf(stderr, "LWXStartup: %s\n", error.c_str());
        return false;
    }
    const INI_STORE::SECTION *section = file.find("D-BUS Service");
    const std::string *value = section != nullptr ? INI_STORE::value(*section, "Exec") : nullptr;
    if (value == nullptr || value->size() + 1 > REGISTRY_BUFFER)
        return false;
    *exec = *value;
    return true;
}

bool writeServiceExec(const std::string &program)
{
    std::string path = servicePath();
    if (path.empty())
        return false;
    // Held from before the read until after the rename, so no other edit under the same lock is
    // lost in between.
    INI_EDIT_LOCK lock(path);
    INI_STORE file;
    bool missing = false;
    std::string error;
    // A missing file counts as failure here: this changes an existing activation file and never
    // makes one.
    if (!lock.held() || !file.load(path, &missing, &error))
        return false;
    INI_STORE::SECTION *section = file.find("D-BUS Service");
    // The engine started bare registers itself and ends: activation starts
    // it for automation.
    return section != nullptr && INI_STORE::setValue(*section, "Exec", desktopExecArgument(program) + " --automation") &&
           file.saveByRename(path, &error);
}

// One run of the move. It holds only a reference, so what it learns stays in the state after the
// object is gone.
class STARTUP {
public:
    explicit STARTUP(STARTUP_STATE &s) : state(s) {}
    bool findOldInstall(HOST_MODEL *host);
    bool readAddinKey();
    void reinstallAddin(HOST_MODEL *host);
    bool rewriteRegistration();
    bool moveOldInstall();

private:
    bool moveTree(const std::string &source, const std::string &destination);
    int updateShortcut(const std::string &link, const std::string &target, const std::string &arguments,
                       const std::string &folder, bool create, const std::string &icon);
    STARTUP_STATE &state;
};

// Two signs are needed: a bar named OLD_BAR in the host, and an Exec line whose program is
// OLD_ENGINE. The null check here is what lets reinstallAddin use the host pointer unchecked.
bool STARTUP::findOldInstall(HOST_MODEL *host)
{
    if (host == nullptr)
        return false;
    std::string error;
    if (!host->load(&error))
        return false;
    bool match = false;
    for (const HOST_BAR &bar : host->bars)
        if (bar.name == OLD_BAR)
            match = true;
    if (!match)
        return false;
    std::string exec;
    if (!readServiceExec(&exec))
        return false;
    exec = stripQuotes(exec);
    // "/opt/old/engine" splits into the folder "/opt/old" and the file "engine". The folder is
    // kept without its closing slash, because later paths add their own.
    size_t slash = exec.rfind('/');
    state.oldDir = slash == std::string::npos ? std::string() : exec.substr(0, slash);
    std::string file = slash == std::string::npos ? exec : exec.substr(slash + 1);
    return equalsNoCase(file, OLD_ENGINE);
}

bool STARTUP::readAddinKey()
{
    // ADDIN_KEY_9 wins over ADDIN_KEY_8. With neither key, the folders already in the state
    // decide; they can be there from an earlier call, as the state lives as long as the program.
    const char *key = ADDIN_KEY_9;
    if (!registry::keyExists(REG_MACHINE, key)) {
        key = ADDIN_KEY_8;
        if (!registry::keyExists(REG_MACHINE, key))
            return !state.dllDir.empty() && !state.commonDir.empty();
    }
    std::string text;
    // Only the presence of a readable value counts, not its text: "0" also sets the flag.
    state.newerVersion = readBuffered(REG_MACHINE, key, "NewerVersion", &text) ? 1 : 0;
    // A value that cannot be read is empty, never the text of another.
    auto readFolder = [&](const char *name) {
        std::string value;
        if (!readBuffered(REG_MACHINE, key, name, &value) && !readBuffered(REG_MACHINE, key, name, &value))
            value.clear();
        // Paths are built as folder plus "/name", so one closing slash is dropped. A folder of "/"
        // becomes empty and is refused below.
        if (!value.empty() && value.back() == '/')
            value.pop_back();
        return value;
    };
    state.dllDir = readFolder("DllDir");
    state.commonDir = readFolder("CommonDir");
    // Without both folders the later steps would register and move files
    // under the root folder.
    return !state.dllDir.empty() && !state.commonDir.empty();
}

void STARTUP::reinstallAddin(HOST_MODEL *host)
{
    std::string error;
    const std::string file = state.dllDir + "/LumaweaveFX.ppa";
    host->edit(
        [&](HOST_MODEL &model) {
            // The index moves on only when nothing was erased, because erasing shifts the next
            // add-in into the same place. Every earlier entry of this name goes, whatever its
            // folder.
            for (size_t i = 0; i < model.addIns.size();)
                if (sameName(model.addIns[i].name, "LumaweaveFX"))
                    model.addIns.erase(model.addIns.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    i++;
            HOST_VALUE added = model.invoke(HOST_OBJECT{HOST_OBJECT::ADDINS, {}}, 2003, HOST_MODEL::CALL, {file});
            // The object returned for the new add-in holds its index in model.addIns, counted from
            // 0.
            HOST_ADDIN &addIn = model.addIns[static_cast<size_t>(std::get<HOST_OBJECT>(added).at[0])];
            addIn.registered = -1;
            addIn.autoLoad = -1;
            addIn.loaded = -1;
            return true;
        },
        &error);
    // Without a newer version the old bar stays. Deleting it is a separate edit, so a failure
    // there does not undo the add-in's entry.
    if (state.newerVersion == 0)
        return;
    host->edit(
        [&](HOST_MODEL &model) {
            for (size_t i = 0; i < model.bars.size(); i++)
                if (model.bars[i].name == OLD_BAR) {
                    model.bars.erase(model.bars.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
            return false;
        },
        &error);
}

// Stops at the first write that fails and leaves the earlier ones in place. writeValue needs
// existing keys, so the keys written here must be there already; only the CorvennaDlg key is made
// when missing.
bool STARTUP::rewriteRegistration()
{
    const std::string &NEW = state.dllDir, &OLD = state.oldDir;
    const std::string dialog = NEW + "/LumaweaveDlg.so";
    const std::string general = std::string(PRODUCT_KEY) + "\\General";
    const std::string dlgKey = std::string(PRODUCT_KEY) + "\\LumaweaveDlg";
    auto write = [](REGISTRY_ROOT root, const std::string &key, const char *name, const std::string &value) {
        return registry::writeValue(root, key, name, value);
    };
    if (!writeServiceExec(state.commonDir + "/" + ENGINE))
        return false;
    if (!write(REG_CLASSES, DIALOG_CLASS_KEY, "", dialog) || !write(REG_CLASSES, DIALOG_TYPELIB_KEY, "", dialog))
        return false;
    if (!write(REG_MACHINE, UNINSTALL_KEY, "UninstallString", NEW + "/tackhook /remove /uninstall"))
        return false;
    const std::string appPath = std::string(APP_PATHS_KEY) + "\\tackhook";
    if (!write(REG_MACHINE, appPath, "", NEW + "/tackhook") || !write(REG_MACHINE, appPath, "Path", NEW))
        return false;
    if (!write(REG_USER, general, "AnimationLibDir", NEW + "/Animation FX Library") ||
        !write(REG_USER, general, "LensLibDir", NEW + "/Still FX Library"))
        return false;
    for (const char *name : {"AnimLibSubDir", "LensLibSubDir"}) {
        std::string value;
        if (!readBuffered(REG_USER, dlgKey, name, &value))
            return false;
        // An empty OLD would match everywhere and the loop would not end. The search goes on
        // behind the inserted text, so a NEW that contains OLD is not replaced again: with
        // "/opt/fx" to "/opt/fx2", "/opt/fx/Lib" becomes "/opt/fx2/Lib" and the next search starts
        // at 8.
        if (!OLD.empty())
            for (size_t at = value.find(OLD); at != std::string::npos; at = value.find(OLD, at + NEW.size()))
                value.replace(at, OLD.size(), NEW);
        if (!write(REG_USER, dlgKey, name, value))
            return false;
    }
    std::string sibling;
    if (!readBuffered(REG_CLASSES, SIBLING_CLASS_KEY, "", &sibling))
        return false;
    const std::string F = folderOf(stripQuotes(sibling));
    const std::string corvenna = std::string(PRODUCT_KEY) + "\\CorvennaDlg";
    if (!registry::keyExists(REG_USER, corvenna) && !registry::createKey(REG_USER, corvenna))
        return false;
    static const char *const volumes[] = {"Volume 1", "Volume 2", "Volume 1 Demo", "Volume 2 Demo"};
    // Picks the first of three volumes that exists under base; the fourth is the fallback and is
    // not tested. If only "Volume 2" exists, that is the result; if none does, it is "Volume 2
    // Demo".
    auto volume = [](const std::string &base) {
        for (int i = 0; i < 3; i++)
            if (pathKind((base + volumes[i]).c_str()) != PATH_NONE)
                return std::string(volumes[i]);
        return std::string(volumes[3]);
    };
    const std::string A = F + "/Animation Shape Library/";
    if (!write(REG_USER, corvenna, "AnimationLibDir", A) ||
        !write(REG_USER, corvenna, "AnimLibSubdir", A + volume(A) + "/Arrows/Arrows Angled/"))
        return false;
    const std::string L = F + "/Still Shape Library/";
    return write(REG_USER, corvenna, "LensLibDir", L) &&
           write(REG_USER, corvenna, "LensLibSubdir", L + volume(L) + "/Arrows/Arrows Bent/");
}

// Moves one file, or a folder with what lies below it, and merges into a destination folder that
// already exists. The result is false only when the source does not exist; failures on files
// inside a folder are not passed up.
bool STARTUP::moveTree(const std::string &source, const std::string &destination)
{
    PATH_KIND kind = pathKind(source.c_str());
    if (kind == PATH_NONE) {
        showMessage("File I/O Error!");
        return false;
    }
    auto moveOne = [](const std::string &from, const std::string &to) {
        if (moveFile(from.c_str(), to.c_str()))
            return;
        // The source goes only when a file stands at the destination: the
        // one already there is kept, and a failed copy loses nothing.
        copyFileExclusive(from.c_str(), to.c_str());
        if (pathKind(to.c_str()) == PATH_PLAIN_FILE)
            deleteFile(from.c_str());
    };
    if (kind == PATH_FOLDER) {
        createFolder(destination.c_str());
        std::vector<FOLDER_ENTRY> entries;
        if (!listFolder(source.c_str(), &entries))
            return true;
        // Entries that are neither folder nor plain file are not moved. The remove after the loop
        // takes only an empty folder, so whatever stayed behind keeps its folder.
        for (const FOLDER_ENTRY &entry : entries) {
            const std::string from = source + "/" + entry.name, to = destination + "/" + entry.name;
            if (entry.kind == PATH_FOLDER)
                moveTree(from, to);
            else if (entry.kind == PATH_PLAIN_FILE)
                moveOne(from, to);
        }
        ::remove(source.c_str());
        return true;
    }
    moveOne(source, destination);
    return true;
}

// Without create, an existing shortcut is loaded and only its Exec and Path change; a missing one
// returns -1 and is not made. With create, the file is written from nothing, so an old one of that
// name is replaced whole.
int STARTUP::updateShortcut(const std::string &link, const std::string &target, const std::string &arguments,
                            const std::string &folder, bool create, const std::string &icon)
{
    INI_EDIT_LOCK lock(link);
    INI_STORE entry;
    bool missing = false;
    std::string error;
    if (!create) {
        if (!entry.load(link, &missing, &error)) {
            if (!missing)
                std::fprintf(stderr, "LWXStartup: %s\n", error.c_str());
            return -1;
        }
    }
    INI_STORE::SECTION &section = entry.ensure("Desktop Entry");
    if (create) {
        INI_STORE::setValue(section, "Type", "Application");
        std::string name = link.substr(link.rfind('/') + 1);
        INI_STORE::setValue(section, "Name", name.substr(0, name.rfind('.')));
    }
    std::string exec = desktopExecArgument(target) + (arguments.empty() ? "" : " " + arguments);
    if (!INI_STORE::setValue(section, "Exec", exec))
        showMessage("SetPath failed!");
    if (!INI_STORE::setValue(section, "Path", folder))
        showMessage("SetWorkingDirectory failed!");
    if (create && !INI_STORE::setValue(section, "Icon", icon))
        showMessage("SetIconLocation failed!");
    return entry.saveByRename(link, &error) ? 0 : -1;
}

bool STARTUP::moveOldInstall()
{
    const std::string &OLD = state.oldDir, &NEW = state.dllDir;
    const bool newer = state.newerVersion != 0;
    // The two effect libraries are moved before anything is deleted, because the old folders are
    // removed further down.
    moveTree(OLD + "/Animation FX Library", NEW + "/Animation FX Library");
    moveTree(OLD + "/Still FX Library", NEW + "/Still FX Library");
    for (const char *name : {"/Brush Library/Default", "/Media Library/Default", "/Pattern Library/Palib2t",
                             "/Texture Library/Default", "/Texture Library/Papers", "/Texture Library/Rocks",
                             "/Texture Library/Wood", "/LWX", "/Tackhook", "/LumaweaveDlg.dll"})
        deleteFile((OLD + name).c_str());
    deleteFile((OLD + "/LumaweaveFX.ppa").c_str());
    for (const char *name :
         {"/LumaweaveDlg.hlp", "/LumaweaveDlg.GID", "/LumaweaveDlg.cnt", "/Regsvr32", "/Readme.txt", "/Uninst.isu",
          "/PRODUCTS.doc", "/LicenseAgreement.txt", "/Contact.url", "/Orvalen.url", "/Feedback.url", "/Freestuff.url",
          "/Moreeffects.url", "/Products.url", "/Purchase.url", "/Register.url", "/Support.url", "/Update.url",
          "/GettingStarted.doc", "/CDLauncher"}) {
        // For a newer version the old copies are deleted; otherwise they are carried over to NEW,
        // where the web shortcuts made below expect the .url files.
        if (newer)
            deleteFile((OLD + name).c_str());
        else
            moveFile((OLD + name).c_str(), (NEW + name).c_str());
    }
    // Inner folders come before the ones that hold them, and the empty name, which is OLD itself,
    // comes last. A folder that still holds something is not removed.
    for (const char *name : {"/Brush Library", "/Media Library", "/Pattern Library", "/Texture Library",
                             "/Export Image", "/Animation FX Library", "/Still FX Library",
                             "/Temporary Items/LWX Cache Folder", "/Temporary Items", ""})
        ::remove((OLD + name).c_str());
    const std::string data = userDataFolder();
    if (data.empty())
        return false;
    const std::string S = data + "applications/Ambrisk/Lumaweave FX";
    for (const char *name :
         {"/Web01 - On-line Technical Support.url", "/Web02 - Get the Latest Version.url", "/Web03 - Free Stuff.url",
          "/Web04 - Get More Effects.url", "/Web05 - Other Orvalen Products.url", "/Web06 - Contact Us.url",
          "/Web07 - Send Us Feedback.url", "/Web08 - Lumaweave FX Home.url", "/Web09 - Orvalen Home.url",
          "/Web10 - Keep Me Informed.url"})
        deleteFile((S + name).c_str());
    const std::string tackhook = NEW + "/tackhook";
    if (newer)
        deleteFile((S + "/Uninstall.desktop").c_str());
    else
        updateShortcut(S + "/Uninstall.desktop", tackhook, "/remove /uninstall", NEW, false, {});
    const std::string open = "xdg-open";
    // xdg-open is the program and the document its argument. The document goes through
    // desktopExecArgument here, because updateShortcut adds the arguments as they are.
    updateShortcut(S + "/Help.desktop", open, desktopExecArgument(NEW + "/LumaweaveDlg.hlp"), NEW, false, {});
    updateShortcut(S + "/License Agreement.desktop", open, desktopExecArgument(NEW + "/LicenseAgreement.txt"), NEW, false, {});
    updateShortcut(S + "/Readme.desktop", open, desktopExecArgument(NEW + "/README.txt"), NEW, false, {});
    updateShortcut(S + "/Reconfigure.desktop", tackhook, {}, NEW, false, {});
    updateShortcut(S + "/Other Orvalen Products.desktop", open, desktopExecArgument(NEW + "/PRODUCTS.doc"), NEW, false, {});
    // The .url files these shortcuts point to are moved to NEW above only when the version is not
    // newer, so only then are the shortcuts made.
    if (!newer) {
        createFolderPath(S + "/");
        static const char *const web[][2] = {
            {"/Web01 - On-line Technical Support.desktop", "/Orvalen.url"},
            {"/Web02 - Get the Latest Version.desktop", "/Update.url"},
            {"/Web03 - Free Stuff.desktop", "/Freestuff.url"},
            {"/Web04 - Get More Effects.desktop", "/Moreeffects.url"},
            {"/Web05 - Other Orvalen Products.desktop", "/Products.url"},
            {"/Web06 - Contact Us.desktop", "/Contact.url"},
            {"/Web07 - Send Us Feedback.desktop", "/Feedback.url"},
            {"/Web08 - Lumaweave FX Home.desktop", "/Moreeffects.url"},
            {"/Web09 - Orvalen Home.desktop", "/Orvalen.url"},
            {"/Web10 - Keep Me Informed.desktop", "/Register.url"}};
        for (const auto &row : web)
            updateShortcut(S + row[0], NEW + row[1], {}, NEW, true, NEW + row[1]);
    }
    return true;
}

}  // namespace

STARTUP_STATE &startupState()
{
    static STARTUP_STATE state;
    return state;
}

extern "C" int32_t Start(HOST_MODEL *host)
{
    // A std::exception is stopped here, so that it does not pass through the C interface. The
    // result is 1 whether or not anything was moved.
    try {
        STARTUP startup(startupState());
        if (!startup.findOldInstall(host))
            return 1;
        if (!startup.readAddinKey())
            return 1;
        startup.reinstallAddin(host);
        startup.rewriteRegistration();
        startup.moveOldInstall();
    } catch (const std::exception &error) {
        // Start reports nothing to its caller.
        std::fprintf(stderr, "LWXStartup: %s\n", error.what());
    }
    return 1;
}

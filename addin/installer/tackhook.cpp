/*
 * Edits the presentation host's menus, toolbar and add-in list, and records in the registry
 * whether the interface was added. addInterface and removeInterface share one path: connect checks
 * the host and marks the product unloaded, then runOnHost opens an edit and passes a SESSION to
 * the operation's lambda, which finds and changes host objects by numeric member ids. The
 * "Interface" value written here is what interfaceLoaded later reads. runCommandLine picks the
 * operation from the switches and starts the uninstaller only after a removal returned 1.
 */
#include "addin/installer/tackhook.h"

#include <cstdio>

#include "addin/host_model/host_model.h"
#include "addin/host_model/ini_store.h"
#include "addin/host_model/registry.h"
#include "addin/host_model/addin_names.h"
#include "platform/file_system.h"
#include "platform/message_host.h"

namespace {

using namespace addin_names;
using K = HOST_OBJECT;

const char *const ADDIN_FILE = "LumaweaveFX.ppa";

// "/opt/fx" and "/opt/fx/" both give "/opt/fx/". An empty folder gives "/", so code that must tell
// an unknown folder from the root tests currentFolder itself.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Without a message host nobody can answer, so a question returns 7, which is not TACKHOOK_IDYES,
// and a removal that needs a yes does not start.
int32_t ask(const char *text, int32_t style)
{
    MESSAGE_HOST *host = currentMessageHost();
    if (host == nullptr) {
        std::fprintf(stderr, "tackhook: %s\n", text);
        return style == TACKHOOK_MB_YESNO_QUESTION ? 7 : 1;
    }
    return host->showMessageBox(text, "Tackhook", style);
}

void reportHostError(const TACKHOOK_CONTEXT &context, const std::string &error)
{
    std::string text = "The presentation host failed: " + error;
    if (context.commandLine || currentMessageHost() == nullptr)
        std::fprintf(stderr, "tackhook: %s\n", text.c_str());
    else
        currentMessageHost()->showMessageBox(text.c_str(), "Tackhook", 0x10);
}

// writeValue fails on a missing key, so the key is made first when create is set. Without create a
// missing key stays missing and nothing is written.
void writeInterface(const std::string &key, const char *state, bool create)
{
    if (create && !registry::keyExists(REG_USER, key))
        registry::createKey(REG_USER, key);
    if (registry::keyExists(REG_USER, key))
        registry::writeValue(REG_USER, key, "Interface", state);
}

void markFamilyKeys(bool loaded)
{
    for (const char *name : {"Ambrisk", "Veldmark"})
        writeInterface(std::string("Software\\Orvalen\\") + name, loaded ? "Loaded" : "Unloaded", false);
}

std::string appPathKey(const char *exe)
{
    return std::string(APP_PATHS_KEY) + "\\" + exe;
}

// At most 255 characters are accepted, which leaves room for a terminating null in 256. The stored
// folder may or may not end in a slash, and withSlash makes both forms equal. *folder is untouched
// on failure.
bool readAppPath(const char *exe, std::string *folder)
{
    std::string path;
    if (!registry::readValue(REG_MACHINE, appPathKey(exe), "Path", &path) || path.size() + 1 > 256)
        return false;
    *folder = withSlash(path);
    return true;
}

// For "/opt/fx/engine" the default value becomes the whole path and "Path" becomes "/opt/fx/",
// slash included.
bool writeAppPath(const char *exe, const std::string &fullPath)
{
    std::string key = appPathKey(exe);
    if (!registry::keyExists(REG_MACHINE, key) && !registry::createKey(REG_MACHINE, key))
        return false;
    return registry::writeValue(REG_MACHINE, key, "", fullPath) &&
           registry::writeValue(REG_MACHINE, key, "Path", fullPath.substr(0, fullPath.rfind('/') + 1));
}

// The calls both operations share, on the host's model.
struct SESSION {
    HOST_MODEL &m;
    HOST_VALUE call(const HOST_OBJECT &o, int32_t id, HOST_MODEL::DISPATCH_KIND kind, std::vector<HOST_VALUE> args = {})
    {
        return m.invoke(o, id, kind, args);
    }
    K object(const HOST_OBJECT &o, int32_t id, HOST_MODEL::DISPATCH_KIND kind, std::vector<HOST_VALUE> args = {})
    {
        return std::get<K>(call(o, id, kind, std::move(args)));
    }
    int32_t number(const HOST_OBJECT &o, int32_t id) { return std::get<int32_t>(call(o, id, HOST_MODEL::GET)); }
    std::string textOf(const HOST_OBJECT &o, int32_t id) { return std::get<std::string>(call(o, id, HOST_MODEL::GET)); }

    // The first item of a list by the caption or name given; none when the
    // host raises for it.
    bool item(const HOST_OBJECT &list, const std::string &name, K *out)
    {
        try {
            *out = object(list, 0, HOST_MODEL::GET, {name});
            return true;
        } catch (const AUTOMATION_ERROR &) {
            return false;
        }
    }
    // Walks the list from 1 and compares each bar's text with string table entry id, case
    // included. The id is a string number, not a position.
    bool findCommandBar(const K &bars, int32_t id, K *out)
    {
        int32_t count = number(bars, 0x60030003);
        for (int32_t i = 1; i <= count; i++) {
            K bar = object(bars, 0, HOST_MODEL::GET, {i});
            if (textOf(bar, 0x6004000E) == tackhook::text(id)) {
                *out = bar;
                return true;
            }
        }
        return false;
    }
    void deleteCommandBar(const K &bars, int32_t id)
    {
        K bar;
        if (findCommandBar(bars, id, &bar))
            call(bar, 0x60040004, HOST_MODEL::CALL);
    }
    bool findControl(const K &controls, int32_t id, K *out)
    {
        int32_t count = number(controls, 0x60030001);
        for (int32_t i = 1; i <= count; i++) {
            K control = object(controls, 0, HOST_MODEL::GET, {i});
            if (textOf(control, 0x60040003) == tackhook::text(id)) {
                *out = control;
                return true;
            }
        }
        return false;
    }
    void deleteControl(const K &controls, int32_t id)
    {
        K control;
        if (findControl(controls, id, &control))
            call(control, 0x60040007, HOST_MODEL::CALL, {int32_t(0)});
    }
    void removeAddins(const K &addIns)
    {
        std::string cut = std::string(ADDIN_FILE).substr(0, std::string(ADDIN_FILE).find('.'));
        int32_t count = number(addIns, 11);
        for (int32_t i = 1; i <= count; i++) {
            K addIn = object(addIns, 0, HOST_MODEL::CALL, {i});
            if (sameName(textOf(addIn, 2004), cut)) {
                for (int32_t id : {2006, 2007, 2008})
                    call(addIn, id, HOST_MODEL::PUT, {int32_t(0)});
                call(addIns, 2004, HOST_MODEL::CALL, {std::string(ADDIN_FILE)});
                // The next add-in has moved into the freed place, so the same index is looked at
                // again. With three add-ins and a match at 2, count becomes 2 and i goes back to
                // 1, then 2 reads the former third.
                count--;
                i--;
            }
        }
    }
    // The Format menu's entries; false when there is no Format menu.
    bool formatMenu(K *entries)
    {
        K bars = object(K{}, 2007, HOST_MODEL::GET);
        // A host without "Menu Bar" raises here and ends the edit, while a missing Format menu
        // below only returns false, and the callers go on with the toolbar.
        K menuBar = object(bars, 0, HOST_MODEL::GET, {std::string("Menu Bar")});
        K controls = object(menuBar, 0x60040003, HOST_MODEL::GET);
        K format;
        if (!item(controls, "Format", &format) && !item(controls, "書式(O)", &format))
            return false;
        *entries = object(format, 0x60050001, HOST_MODEL::GET);
        return true;
    }
};

// Connecting: false (after message 103) when the host is not installed;
// otherwise the family and product keys are marked unloaded first.
bool connect(TACKHOOK_CONTEXT &context)
{
    if (context.host == nullptr || pathKind(context.host->path().c_str()) == PATH_NONE) {
        ask(tackhook::text(103), TACKHOOK_MB_OK);
        return false;
    }
    // Marked before the host is touched: if adding then fails, the registry says "Unloaded" and
    // not a stale "Loaded".
    markFamilyKeys(false);
    writeInterface(PRODUCT_KEY, "Unloaded", true);
    return true;
}

// Runs the edit of the host with the wait cursor; a host error ends it with
// the host's file as it was, and is reported.
bool runOnHost(TACKHOOK_CONTEXT &context, const std::function<void(SESSION &)> &work)
{
    if (context.busy)
        context.busy(true);
    std::string error;
    bool done = false;
    // The work has no result and can fail only by throwing. A std::exception that leaves edit is
    // turned into text here, so that the wait cursor is still taken down below.
    try {
        done = context.host->edit(
            [&](HOST_MODEL &model) {
                SESSION session{model};
                work(session);
                return true;
            },
            &error);
    } catch (const std::exception &raised) {
        error = raised.what();
        done = false;
    }
    // Done before the report, so that an error box does not come up under the wait cursor.
    if (context.busy)
        context.busy(false);
    if (!done)
        reportHostError(context, error);
    return done;
}

}  // namespace

namespace tackhook {

// Strings 1 to 4 are more than labels: bars and controls are found again by comparing their text
// with them, so after a change of wording, entries made with the old one are no longer recognised.
// An unknown id gives an empty string, not null.
const char *text(int32_t id)
{
    switch (id) {
    case 1:
        return "Ambrisk:";
    case 2:
        return "Still Photo Effects...";
    case 3:
        return "Animated Photo Effects...";
    case 4:
        return "Ambrisk: Lumaweave FX";
    case 100:
        return "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
    case 101:
        return "Do you want to remove the Lumaweave FX interface?";
    case 103:
        return "PowerPoint could not be located.  Lumaweave FX requires Microsoft PowerPoint to run properly.";
    }
    return "";
}

int32_t addInterface(TACKHOOK_CONTEXT &context)
{
    if (!connect(context))
        return 0;
    const std::string D = withSlash(context.currentFolder);
    bool ok = runOnHost(context, [&](SESSION &s) {
        K entries;
        if (s.formatMenu(&entries)) {
            K design;
            if (s.item(entries, "Apply Design...", &design) || s.item(entries, "Apply Design Template...", &design) ||
                s.item(entries, "ﾃﾞｻﾞｲﾝの適用(Y)...", &design)) {
                // New entries go right behind the design entry. With p = 5 the still entry is
                // inserted at 6, p becomes 6, and the animated entry goes to 7.
                int32_t p = s.number(design, 0x60040014);
                K existing;
                for (int32_t id : {2, 3}) {
                    // An entry already there is kept as it is, so adding twice makes no second
                    // copy.
                    if (s.findControl(entries, id, &existing))
                        continue;
                    K entry = s.object(entries, 0x60030000, HOST_MODEL::CALL,
                                       {int32_t(1), int32_t(1), int32_t(0), int32_t(p + 1), int32_t(0)});
                    s.call(entry, 0x6005000A, HOST_MODEL::PUT, {int32_t(2)});
                    s.call(entry, 0x60050003, HOST_MODEL::PUT, {int32_t(0)});
                    s.call(entry, 0x60040003, HOST_MODEL::PUT, {std::string(text(id))});
                    if (id == 2) {
                        s.call(entry, 0x60040000, HOST_MODEL::PUT, {true});
                        p++;
                    }
                    s.call(entry, 0x6004001A, HOST_MODEL::PUT,
                           {std::string(id == 2 ? "AddStillEffects" : "AddAnimEffects")});
                }
            }
        }
        K bars = s.object(K{}, 2007, HOST_MODEL::GET);
        // The bar named by string 4 goes; the buttons live on the shared bar named by string 1,
        // which is made only when the host has none.
        s.deleteCommandBar(bars, 4);
        K toolbar;
        if (!s.findCommandBar(bars, 1, &toolbar))
            toolbar = s.object(bars, 0x60030002, HOST_MODEL::CALL,
                               {std::string(text(1)), int32_t(4), int32_t(0), int32_t(0)});
        s.call(toolbar, 0x6004001E, HOST_MODEL::PUT, {true});
        K buttons = s.object(toolbar, 0x60040003, HOST_MODEL::GET);
        bool stillAdded = false;
        K existing;
        for (int32_t id : {2, 3}) {
            if (s.findControl(buttons, id, &existing))
                continue;
            // New buttons go to the front. When both are missing, still is inserted before 1 and
            // animated before 2, which keeps still first; when still was already there, stillAdded
            // stays false and animated goes before 1.
            int32_t before = id == 3 && stillAdded ? 2 : 1;
            K button = s.object(buttons, 0x60030000, HOST_MODEL::CALL,
                                {int32_t(1), int32_t(1), int32_t(0), before, int32_t(0)});
            s.call(button, 0x6005000A, HOST_MODEL::PUT, {int32_t(1)});
            s.call(button, 0x60050003, HOST_MODEL::PUT, {int32_t(0)});
            s.call(button, 0x60040003, HOST_MODEL::PUT, {std::string(text(id))});
            s.call(button, 0x6004001A, HOST_MODEL::PUT,
                   {std::string(id == 2 ? "AddStillEffects" : "AddAnimEffects")});
            // The face goes straight into the host, never through the
            // user's clipboard; a face the host refuses is left out.
            try {
                s.call(button, 0x60050005, HOST_MODEL::CALL,
                       {std::string(id == 2 ? "bitmap 135, 16x16, 8 bits" : "bitmap 132, 20x16, 8 bits")});
            } catch (const AUTOMATION_ERROR &) {
            }
            stillAdded = id == 2;
        }
        s.call(toolbar, 0x6004000C, HOST_MODEL::PUT, {int32_t(25)});
        // Half the screen height less 100: a height of 768 gives 284.
        s.call(toolbar, 0x6004001B, HOST_MODEL::PUT, {int32_t(context.screenHeight / 2 - 100)});
        // D is "/" for an unknown folder, so the folder is tested first, and the path is recorded
        // only if the old engine is really there.
        if (!context.currentFolder.empty() && pathKind((D + OLD_ENGINE).c_str()) != PATH_NONE)
            writeAppPath(OLD_ENGINE, D + OLD_ENGINE);
        K addIns = s.object(K{}, 2018, HOST_MODEL::GET);
        s.removeAddins(addIns);
        K addIn = s.object(addIns, 2003, HOST_MODEL::CALL, {D + ADDIN_FILE});
        for (int32_t id : {2006, 2007, 2008})
            s.call(addIn, id, HOST_MODEL::PUT, {int32_t(1)});
    });
    if (!ok)
        return 0;
    // Reached only after the edit succeeded; this replaces the "Unloaded" that connect wrote.
    markFamilyKeys(true);
    writeInterface(PRODUCT_KEY, "Loaded", true);
    return 1;
}

// Undoes addInterface piece by piece; a menu entry, button or bar that is already gone is passed
// over. No mark is written afterwards, because connect has already written "Unloaded".
int32_t removeInterface(TACKHOOK_CONTEXT &context)
{
    if (!connect(context))
        return 0;
    return runOnHost(context, [&](SESSION &s) {
               K entries;
               if (s.formatMenu(&entries)) {
                   s.deleteControl(entries, 2);
                   s.deleteControl(entries, 3);
               }
               K bars = s.object(K{}, 2007, HOST_MODEL::GET);
               K toolbar;
               if (s.findCommandBar(bars, 1, &toolbar)) {
                   K buttons = s.object(toolbar, 0x60040003, HOST_MODEL::GET);
                   s.deleteControl(buttons, 2);
                   s.deleteControl(buttons, 3);
                   // The bar is shared, so it goes only when no other button is left on it.
                   if (s.number(buttons, 0x60030001) == 0)
                       s.deleteCommandBar(bars, 1);
               }
               s.deleteCommandBar(bars, 4);
               s.removeAddins(s.object(K{}, 2018, HOST_MODEL::GET));
               std::string folder;
               // The entry is deleted only if it points to this folder, so another copy's entry
               // survives. Both sides end in a slash, so a stored "/opt/fx" matches a current
               // "/opt/fx/".
               if (readAppPath(OLD_ENGINE, &folder) && !context.currentFolder.empty() &&
                   sameName(withSlash(context.currentFolder), folder))
                   registry::deleteKey(REG_MACHINE, appPathKey(OLD_ENGINE));
           })
               ? 1
               : 0;
}

void runUninstaller(TACKHOOK_CONTEXT &context)
{
    // D ends in a slash either way, since the file names are joined straight to it: "/opt/fx/"
    // gives "-f/opt/fx/Uninst.isu".
    std::string D;
    if (!readAppPath("tackhook", &D))
        D = withSlash(context.currentFolder);
    // The uninstaller is the program the uninstall entry names.
    std::string program;
    if (!registry::readValue(REG_MACHINE, UNINSTALL_KEY, "Uninstaller", &program) || program.empty()) {
        std::fprintf(stderr, "tackhook: no uninstaller is named in the uninstall entry\n");
        return;
    }
    if (context.launch)
        // One argument each: no quotes are needed against blank splitting.
        context.launch(program, {"-f" + D + "Uninst.isu", "-c" + D + "Uninsdll.dll"});
}

bool interfaceLoaded()
{
    std::string value;
    // A missing value, or one of 80 characters or more, counts as not loaded.
    return registry::readValue(REG_USER, PRODUCT_KEY, "Interface", &value) && value.size() < 80 &&
           sameName(value, "Loaded");
}

int32_t runCommandLine(const std::vector<std::string> &arguments, TACKHOOK_CONTEXT &context)
{
    if (arguments.empty())
        return -1;
    // Switches are whole arguments: a path that holds "/add" is no switch.
    auto has = [&](std::initializer_list<const char *> names) {
        for (const std::string &argument : arguments)
            for (const char *name : names)
                if (sameName(argument, name))
                    return true;
        return false;
    };
    // Tested first, so /add wins over /remove. Arguments that match no switch do nothing and
    // return 0.
    if (has({"/add", "\\add"}))
        return addInterface(context) == 1 ? 0 : 1;
    if (has({"/remove", "\\remove"})) {
        // /nowarning skips the question. Any answer but yes is a normal end with 0, and nothing
        // has been changed.
        if (!has({"/nowarning"}) && ask(text(101), TACKHOOK_MB_YESNO_QUESTION) != TACKHOOK_IDYES)
            return 0;
        // The uninstaller runs only after the interface is wholly removed.
        if (removeInterface(context) != 1)
            return 1;
        if (has({"/uninstall", "\\uninstall"}))
            runUninstaller(context);
    }
    return 0;
}

}  // namespace tackhook

/*
 * Keeps a presentation host's command bars, controls and add-ins in memory, turns them into INI
 * text and back, and serves late-bound calls on them by dispatch id. An edit runs in a fixed
 * order: lock, load, change, format, size check, syntax check, rename. The change can work on the
 * lists directly or through invoke, whose object results are handles that hold positions, not
 * pointers. Handles are resolved against the current lists, so a deletion or insertion can shift
 * what an older one names. Bad file input comes back as false with a reason, while a bad call
 * throws AUTOMATION_ERROR.
 */
#include "addin/host_model/host_model.h"

#include <climits>
#include <cstdlib>

#include "addin/host_model/ini_store.h"
#include "platform/user_folders.h"

namespace {

// Takes an optional minus and decimal digits, with no plus sign or blanks. *out is written only on
// success, so callers can preload a default.
bool readNumber(const std::string &text, int32_t *out)
{
    // The longest int32_t is "-2147483648" with 11 characters. The cap also keeps strtoll from
    // overflowing, so the range test below sees the true value.
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t k = i; k < text.size(); k++)
        if (text[k] < '0' || text[k] > '9')
            return false;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// The positions of a section name "Bar 1/Control 2/...", from 1; empty when
// it is no such name.
std::vector<int32_t> barPath(const std::string &name)
{
    // The first part must be a bar and later ones controls: "Bar 1/Control 2" gives {1, 2}, while
    // "Control 2" or "Bar 1/" gives an empty path.
    std::vector<int32_t> path;
    size_t start = 0;
    for (bool first = true;; first = false) {
        size_t end = name.find('/', start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string prefix = first ? "Bar " : "Control ";
        int32_t index = 0;
        // Comparing with to_string(index) admits one spelling per position: "Bar 01" reads as 1
        // but is refused. The prefix test comes first because substr would throw on a part shorter
        // than the prefix.
        if (part.compare(0, prefix.size(), prefix) != 0 || !readNumber(part.substr(prefix.size()), &index) ||
            index < 1 || part.substr(prefix.size()) != std::to_string(index))
            return {};
        path.push_back(index);
        if (end == std::string::npos)
            return path;
        start = end + 1;
    }
}

// Takes the file name after the last slash up to its first dot: "/opt/fx/Luma.v2.ppa" gives
// "Luma", and "/opt/.ppa" gives an empty text.
std::string cutAtDot(const std::string &fullName)
{
    size_t slash = fullName.rfind('/');
    std::string base = slash == std::string::npos ? fullName : fullName.substr(slash + 1);
    return base.substr(0, base.find('.'));
}

// A section the caller knows to be new: every name the model writes is.
INI_STORE::SECTION &newSection(INI_STORE &store, const std::string &name)
{
    // The reference returned points into the sections vector, so the next section added may
    // invalidate it.
    store.sections.push_back({name, {}});
    return store.sections.back();
}

void formatControls(INI_STORE &store, const std::string &prefix, const std::vector<HOST_CONTROL> &controls)
{
    for (size_t i = 0; i < controls.size(); i++) {
        const HOST_CONTROL &c = controls[i];
        std::string name = prefix + "/Control " + std::to_string(i + 1);
        INI_STORE::SECTION &s = newSection(store, name);
        INI_STORE::setValue(s, "Type", std::to_string(c.type));
        INI_STORE::setValue(s, "Id", std::to_string(c.id));
        INI_STORE::setValue(s, "Caption", c.caption);
        INI_STORE::setValue(s, "Style", std::to_string(c.style));
        INI_STORE::setValue(s, "FaceId", std::to_string(c.faceId));
        INI_STORE::setValue(s, "BeginGroup", c.beginGroup ? "1" : "0");
        INI_STORE::setValue(s, "OnAction", c.onAction);
        INI_STORE::setValue(s, "Face", c.face);
        // The recursion comes after the last use of s, because the sections it adds can move the
        // vector's storage.
        formatControls(store, name, c.controls);
    }
}

// Reads a bool as Automation does, with true as -1, so flag setters can take either type by
// testing for nonzero. A text is refused even if it holds digits.
int32_t asNumber(const HOST_VALUE &value)
{
    if (const int32_t *n = std::get_if<int32_t>(&value))
        return *n;
    if (const bool *b = std::get_if<bool>(&value))
        return *b ? -1 : 0;
    throw AUTOMATION_ERROR("a number was expected");
}

const std::string &asText(const HOST_VALUE &value)
{
    if (const std::string *s = std::get_if<std::string>(&value))
        return *s;
    throw AUTOMATION_ERROR("a text was expected");
}

const HOST_VALUE &argument(const std::vector<HOST_VALUE> &args, size_t i)
{
    if (i >= args.size())
        throw AUTOMATION_ERROR("an argument is missing");
    return args[i];
}

}  // namespace

HOST_MODEL::HOST_MODEL(std::string path) : filePath(std::move(path)) {}

std::string HOST_MODEL::defaultPath()
{
    std::string config = userConfigFolder();
    return config.empty() ? std::string() : config + "presenter/host-model.ini";
}

// Replaces the model with what the text describes, or leaves it empty and sets *error. One pass is
// enough because a bar must come before its controls and a popup before its entries.
bool HOST_MODEL::parse(const std::string &text, std::string *error)
{
    bars.clear();
    addIns.clear();
    INI_STORE store;
    if (!store.parse(text, error))
        return false;
    auto fail = [&](const std::string &section, const std::string &why) {
        bars.clear();
        addIns.clear();
        *error = "[" + section + "]: " + why;
        return false;
    };
    for (const INI_STORE::SECTION &s : store.sections) {
        // An absent value passes and keeps the default already in *out; a present one must be a
        // number.
        auto number = [&](const std::string &name, int32_t *out) {
            const std::string *v = INI_STORE::value(s, name);
            return v == nullptr || readNumber(*v, out);
        };
        auto text = [&](const std::string &name, std::string *out) {
            if (const std::string *v = INI_STORE::value(s, name))
                *out = *v;
        };
        if (s.name.compare(0, 6, "AddIn ") == 0) {
            int32_t index = 0;
            // Counting from the entries read so far refuses gaps, repeats and wrong order: with
            // two add-ins read, index 3 is the one that passes.
            if (!readNumber(s.name.substr(6), &index) || index != static_cast<int32_t>(addIns.size()) + 1)
                return fail(s.name, "add-ins must be numbered 1, 2, ... in order");
            HOST_ADDIN addIn;
            text("FullName", &addIn.fullName);
            if (INI_STORE::value(s, "Name") == nullptr)
                return fail(s.name, "an add-in without a name");
            text("Name", &addIn.name);
            if (!number("Registered", &addIn.registered) || !number("AutoLoad", &addIn.autoLoad) ||
                !number("Loaded", &addIn.loaded))
                return fail(s.name, "a flag that is not a number");
            // A skipped unknown value would vanish at the next edit, since format writes just the
            // known fields.
            for (const auto &[name, value] : s.values)
                if (!sameName(name, "Name") && !sameName(name, "FullName") && !sameName(name, "Registered") &&
                    !sameName(name, "AutoLoad") && !sameName(name, "Loaded"))
                    return fail(s.name, "unknown value " + name);
            addIns.push_back(addIn);
            continue;
        }
        std::vector<int32_t> path = barPath(s.name);
        if (path.empty())
            return fail(s.name, "unknown section");
        if (path.size() == 1) {
            if (path[0] != static_cast<int32_t>(bars.size()) + 1)
                return fail(s.name, "bars must be numbered 1, 2, ... in order");
            HOST_BAR bar;
            int32_t visible = 0;
            if (INI_STORE::value(s, "Name") == nullptr)
                return fail(s.name, "a bar without a name");
            text("Name", &bar.name);
            if (!number("Position", &bar.position) || !number("Visible", &visible) || !number("Left", &bar.left) ||
                !number("Top", &bar.top))
                return fail(s.name, "a number that is not one");
            bar.visible = visible != 0;
            for (const auto &[name, value] : s.values)
                if (!sameName(name, "Name") && !sameName(name, "Position") && !sameName(name, "Visible") &&
                    !sameName(name, "Left") && !sameName(name, "Top"))
                    return fail(s.name, "unknown value " + name);
            bars.push_back(bar);
            continue;
        }
        if (path[0] > static_cast<int32_t>(bars.size()))
            return fail(s.name, "a control of a bar not yet given");
        // The pointer holds because no list grows until the push_back at the end of this pass.
        std::vector<HOST_CONTROL> *list = &bars[static_cast<size_t>(path[0] - 1)].controls;
        // Walks the parts between the bar and the last one, which must be popups. For "Bar
        // 1/Control 2/Control 3" the path is {1, 2, 3}: list moves from bars[0].controls to the
        // entries of its control [1], and the new control must be the third there.
        for (size_t k = 1; k + 1 < path.size(); k++) {
            if (path[k] > static_cast<int32_t>(list->size()))
                return fail(s.name, "an entry of a control not yet given");
            HOST_CONTROL &parent = (*list)[static_cast<size_t>(path[k] - 1)];
            if (parent.type != HOST_CONTROL::POPUP)
                return fail(s.name, "an entry of a control that is not a popup");
            list = &parent.controls;
        }
        if (path.back() != static_cast<int32_t>(list->size()) + 1)
            return fail(s.name, "controls must be numbered 1, 2, ... in order");
        HOST_CONTROL control;
        int32_t beginGroup = 0;
        if (!number("Type", &control.type) || !number("Id", &control.id) || !number("Style", &control.style) ||
            !number("FaceId", &control.faceId) || !number("BeginGroup", &beginGroup))
            return fail(s.name, "a number that is not one");
        if (control.type != HOST_CONTROL::BUTTON && control.type != HOST_CONTROL::POPUP)
            return fail(s.name, "a control type other than 1 or 10");
        control.beginGroup = beginGroup != 0;
        text("Caption", &control.caption);
        text("OnAction", &control.onAction);
        text("Face", &control.face);
        for (const auto &[name, value] : s.values)
            if (!sameName(name, "Type") && !sameName(name, "Id") && !sameName(name, "Caption") &&
                !sameName(name, "Style") && !sameName(name, "FaceId") && !sameName(name, "BeginGroup") &&
                !sameName(name, "OnAction") && !sameName(name, "Face"))
                return fail(s.name, "unknown value " + name);
        list->push_back(control);
    }
    return true;
}

// Writes the layout parse reads, a parent before its entries and numbered from 1 by list position.
// The model stores no numbers, so removing an entry renumbers those after it in the file.
std::string HOST_MODEL::format() const
{
    INI_STORE store;
    for (size_t i = 0; i < bars.size(); i++) {
        const HOST_BAR &bar = bars[i];
        std::string name = "Bar " + std::to_string(i + 1);
        INI_STORE::SECTION &s = newSection(store, name);
        INI_STORE::setValue(s, "Name", bar.name);
        INI_STORE::setValue(s, "Position", std::to_string(bar.position));
        INI_STORE::setValue(s, "Visible", bar.visible ? "1" : "0");
        INI_STORE::setValue(s, "Left", std::to_string(bar.left));
        INI_STORE::setValue(s, "Top", std::to_string(bar.top));
        formatControls(store, name, bar.controls);
    }
    for (size_t i = 0; i < addIns.size(); i++) {
        const HOST_ADDIN &addIn = addIns[i];
        INI_STORE::SECTION &s = newSection(store, "AddIn " + std::to_string(i + 1));
        INI_STORE::setValue(s, "Name", addIn.name);
        INI_STORE::setValue(s, "FullName", addIn.fullName);
        INI_STORE::setValue(s, "Registered", std::to_string(addIn.registered));
        INI_STORE::setValue(s, "AutoLoad", std::to_string(addIn.autoLoad));
        INI_STORE::setValue(s, "Loaded", std::to_string(addIn.loaded));
    }
    return store.format();
}

// Reads in two stages: INI_STORE checks the file and its line syntax, then parse checks the
// model's rules. A failure leaves the model empty.
bool HOST_MODEL::load(std::string *error, bool *missing)
{
    INI_STORE raw;
    bool absent = false;
    bars.clear();
    addIns.clear();
    if (!raw.load(filePath, &absent, error)) {
        if (missing != nullptr)
            *missing = absent;
        if (absent)
            *error = "the presentation host is not installed (" + filePath + " is missing)";
        return false;
    }
    if (missing != nullptr)
        *missing = false;
    std::string why;
    // Formatting the store back to text drops comments and blank lines, so a later edit writes the
    // file without them.
    if (!parse(raw.format(), &why)) {
        *error = filePath + ": damaged, " + why;
        return false;
    }
    return true;
}

// The lock is held from load to rename, so another editor using it cannot write in between and
// have its change lost. The change must not call edit on the same file: the inner lock would wait
// for the outer one without end. If the change throws, as invoke does for a bad call, the lock is
// released and the file stays as it was.
bool HOST_MODEL::edit(const std::function<bool(HOST_MODEL &)> &change, std::string *error)
{
    if (filePath.empty()) {
        *error = "no config folder";
        return false;
    }
    INI_EDIT_LOCK lock(filePath);
    if (!lock.held()) {
        *error = filePath + ": cannot be locked";
        return false;
    }
    if (!load(error))
        return false;
    // A refusal writes nothing and adds no reason of its own, but what the change already did
    // stays in memory until the next load.
    if (!change(*this))
        return false;
    const std::string text = format();
    // load refuses a file over this size, so writing one would block later reads and edits. The
    // shift by 20 turns bytes into MiB.
    if (text.size() > INI_STORE::MAX_FILE_BYTES) {
        *error = filePath + ": the change would make the file larger than the " +
                 std::to_string(INI_STORE::MAX_FILE_BYTES >> 20) + " MiB the host reads; it is left as it was";
        return false;
    }
    // Puts the new text through the reader's syntax rules while the old file is still in place.
    INI_STORE out;
    if (!out.parse(text, error))
        return false;
    return out.saveByRename(filePath, error);
}

// Positions in a handle count from 0, one less than in the file's section names. They are not
// identities: after bar 0 is deleted, {1} names what was the third bar.
HOST_BAR &HOST_MODEL::barAt(const std::vector<int32_t> &at)
{
    if (at.empty() || at[0] < 0 || at[0] >= static_cast<int32_t>(bars.size()))
        throw AUTOMATION_ERROR("the command bar is gone");
    return bars[static_cast<size_t>(at[0])];
}

// {0} gives the first bar's own controls, {0, 2} the entries of its third control. The reference
// holds until a list on the way to it changes.
std::vector<HOST_CONTROL> &HOST_MODEL::controlsAt(const std::vector<int32_t> &at)
{
    std::vector<HOST_CONTROL> *list = &barAt(at).controls;
    for (size_t k = 1; k < at.size(); k++) {
        if (at[k] < 0 || at[k] >= static_cast<int32_t>(list->size()))
            throw AUTOMATION_ERROR("the control is gone");
        list = &(*list)[static_cast<size_t>(at[k])].controls;
    }
    return *list;
}

// A control needs a bar index and at least one control index. The last index is cut off to find
// the parent list, then picks from it: {0, 2, 1} is entry 1 of the list at {0, 2}.
HOST_CONTROL &HOST_MODEL::controlAt(const std::vector<int32_t> &at)
{
    if (at.size() < 2)
        throw AUTOMATION_ERROR("the control is gone");
    std::vector<HOST_CONTROL> &list = controlsAt(std::vector<int32_t>(at.begin(), at.end() - 1));
    if (at.back() < 0 || at.back() >= static_cast<int32_t>(list.size()))
        throw AUTOMATION_ERROR("the control is gone");
    return list[static_cast<size_t>(at.back())];
}

// A member is served when object kind, dispatch id and call kind agree. One id can differ by
// object: 2007 gets the command bars from the application but sets autoLoad on an add-in. What
// matches nothing breaks out to the final throw. Indices passed or returned as plain numbers count
// from 1, those inside handles from 0.
HOST_VALUE HOST_MODEL::invoke(const HOST_OBJECT &object, int32_t id, DISPATCH_KIND kind,
                              const std::vector<HOST_VALUE> &args)
{
    using K = HOST_OBJECT;
    auto is = [&](int32_t want, DISPATCH_KIND wantKind) { return id == want && kind == wantKind; };
    switch (object.kind) {
    case K::APPLICATION:
        if (is(2007, GET))
            return HOST_OBJECT{K::COMMAND_BARS, {}};
        if (is(2018, GET))
            return HOST_OBJECT{K::ADDINS, {}};
        break;
    case K::COMMAND_BARS:
        if (is(0, GET)) {
            const HOST_VALUE &which = argument(args, 0);
            // Bar names compare exactly, case included, unlike add-in names. By number, index 3
            // becomes the handle {2}.
            if (const std::string *name = std::get_if<std::string>(&which)) {
                for (size_t i = 0; i < bars.size(); i++)
                    if (bars[i].name == *name)
                        return HOST_OBJECT{K::COMMAND_BAR, {static_cast<int32_t>(i)}};
                throw AUTOMATION_ERROR("no command bar named " + *name);
            }
            int32_t index = asNumber(which);
            if (index < 1 || index > static_cast<int32_t>(bars.size()))
                throw AUTOMATION_ERROR("no command bar " + std::to_string(index));
            return HOST_OBJECT{K::COMMAND_BAR, {index - 1}};
        }
        if (is(0x60030003, GET))
            return static_cast<int32_t>(bars.size());
        // The new bar goes last, so existing handles keep their bars. It starts hidden at 0, 0
        // until the setters below change that. A taken name is refused because lookup by name
        // stops at the first match.
        if (is(0x60030002, CALL)) {
            HOST_BAR bar;
            bar.name = asText(argument(args, 0));
            bar.position = asNumber(argument(args, 1));
            for (const HOST_BAR &other : bars)
                if (other.name == bar.name)
                    throw AUTOMATION_ERROR("a command bar named " + bar.name + " exists");
            bars.push_back(bar);
            return HOST_OBJECT{K::COMMAND_BAR, {static_cast<int32_t>(bars.size()) - 1}};
        }
        break;
    case K::COMMAND_BAR: {
        HOST_BAR &bar = barAt(object.at);
        if (is(0x60040003, GET))
            return HOST_OBJECT{K::CONTROLS, object.at};
        if (is(0x60040004, CALL)) {
            // bar refers to an erased or moved element from here on, so nothing may use it after
            // this line.
            bars.erase(bars.begin() + object.at[0]);
            return {};
        }
        if (is(0x6004000C, PUT)) {
            bar.left = asNumber(argument(args, 0));
            return {};
        }
        if (is(0x6004001B, PUT)) {
            bar.top = asNumber(argument(args, 0));
            return {};
        }
        if (is(0x6004000E, GET))
            return bar.name;
        if (is(0x6004001E, PUT)) {
            bar.visible = asNumber(argument(args, 0)) != 0;
            return {};
        }
        break;
    }
    case K::CONTROLS: {
        std::vector<HOST_CONTROL> &list = controlsAt(object.at);
        // A child's handle is the list's path plus its own index: entry 1 under {0, 2} is {0, 2,
        // 1}.
        auto child = [&](size_t i) {
            HOST_OBJECT out{K::CONTROL, object.at};
            out.at.push_back(static_cast<int32_t>(i));
            return out;
        };
        if (is(0, GET)) {
            const HOST_VALUE &which = argument(args, 0);
            if (const std::string *caption = std::get_if<std::string>(&which)) {
                // With equal captions the first one wins.
                for (size_t i = 0; i < list.size(); i++)
                    if (list[i].caption == *caption)
                        return child(i);
                throw AUTOMATION_ERROR("no control captioned " + *caption);
            }
            int32_t index = asNumber(which);
            if (index < 1 || index > static_cast<int32_t>(list.size()))
                throw AUTOMATION_ERROR("no control " + std::to_string(index));
            return child(static_cast<size_t>(index - 1));
        }
        if (is(0x60030001, GET))
            return static_cast<int32_t>(list.size());
        if (is(0x60030000, CALL)) {
            HOST_CONTROL control;
            control.type = asNumber(argument(args, 0));
            control.id = asNumber(argument(args, 1));
            if (control.type != HOST_CONTROL::BUTTON && control.type != HOST_CONTROL::POPUP)
                throw AUTOMATION_ERROR("no control type " + std::to_string(control.type));
            // args[2] is not read. The fourth argument is the position to insert before and
            // defaults to the end: with four controls, 2 makes the new one second and moves the
            // old second to fourth up by one, while 5 appends.
            int32_t before = args.size() > 3 ? asNumber(args[3]) : static_cast<int32_t>(list.size()) + 1;
            if (before < 1 || before > static_cast<int32_t>(list.size()) + 1)
                throw AUTOMATION_ERROR("no position " + std::to_string(before));
            list.insert(list.begin() + (before - 1), control);
            return child(static_cast<size_t>(before - 1));
        }
        break;
    }
    case K::CONTROL: {
        HOST_CONTROL &control = controlAt(object.at);
        if (is(0x60040000, PUT)) {
            control.beginGroup = asNumber(argument(args, 0)) != 0;
            return {};
        }
        if (is(0x60040003, GET))
            return control.caption;
        if (is(0x60040003, PUT)) {
            control.caption = asText(argument(args, 0));
            return {};
        }
        if (is(0x60040007, CALL)) {
            // Erasing needs the list that holds the control, so the last index is cut off to reach
            // it. control must not be used afterwards.
            std::vector<HOST_CONTROL> &list = controlsAt(std::vector<int32_t>(object.at.begin(), object.at.end() - 1));
            list.erase(list.begin() + object.at.back());
            return {};
        }
        if (is(0x60040014, GET))
            return object.at.back() + 1;
        if (is(0x6004001A, PUT)) {
            control.onAction = asText(argument(args, 0));
            return {};
        }
        // Giving a list for popups alone helps keep entries off buttons, which parse would refuse
        // at the next load.
        if (is(0x60050001, GET)) {
            if (control.type != HOST_CONTROL::POPUP)
                throw AUTOMATION_ERROR("the control is no popup");
            return HOST_OBJECT{K::CONTROLS, object.at};
        }
        if (is(0x60050003, PUT)) {
            control.faceId = asNumber(argument(args, 0));
            return {};
        }
        if (is(0x60050005, CALL)) {
            // The face comes with the call instead of through the user's
            // clipboard.
            control.face = asText(argument(args, 0));
            return {};
        }
        if (is(0x6005000A, PUT)) {
            control.style = asNumber(argument(args, 0));
            return {};
        }
        break;
    }
    case K::ADDINS: {
        // Takes a bare name or a full path, cut down to the base name, and ignores ASCII case:
        // "/opt/fx/LUMA.ppa" finds "Luma".
        auto find = [&](const HOST_VALUE &which) -> size_t {
            if (const std::string *name = std::get_if<std::string>(&which)) {
                for (size_t i = 0; i < addIns.size(); i++)
                    if (sameName(addIns[i].name, cutAtDot(*name)))
                        return i;
                throw AUTOMATION_ERROR("no add-in " + *name);
            }
            int32_t index = asNumber(which);
            if (index < 1 || index > static_cast<int32_t>(addIns.size()))
                throw AUTOMATION_ERROR("no add-in " + std::to_string(index));
            return static_cast<size_t>(index - 1);
        };
        if (is(11, GET))
            return static_cast<int32_t>(addIns.size());
        if (is(0, CALL))
            return HOST_OBJECT{K::ADDIN, {static_cast<int32_t>(find(argument(args, 0)))}};
        if (is(2003, CALL)) {
            HOST_ADDIN addIn;
            addIn.fullName = asText(argument(args, 0));
            // Derived the way find cuts its argument, so the path used to add an entry can also
            // look it up. A path such as "/opt/.ppa" leaves no name and is refused.
            addIn.name = cutAtDot(addIn.fullName);
            if (addIn.name.empty())
                throw AUTOMATION_ERROR("no add-in file named");
            addIns.push_back(addIn);
            return HOST_OBJECT{K::ADDIN, {static_cast<int32_t>(addIns.size()) - 1}};
        }
        if (is(2004, CALL)) {
            addIns.erase(addIns.begin() + static_cast<std::ptrdiff_t>(find(argument(args, 0))));
            return {};
        }
        break;
    }
    case K::ADDIN: {
        if (object.at.empty() || object.at[0] < 0 || object.at[0] >= static_cast<int32_t>(addIns.size()))
            throw AUTOMATION_ERROR("the add-in is gone");
        HOST_ADDIN &addIn = addIns[static_cast<size_t>(object.at[0])];
        if (is(2004, GET))
            return addIn.name;
        // Flags set here are kept as -1 or 0, Automation's booleans, so 1 and true both store -1.
        // They can be set but not read through invoke: a GET ends in the throw below.
        int32_t *flag = id == 2006 ? &addIn.registered : id == 2007 ? &addIn.autoLoad : id == 2008 ? &addIn.loaded : nullptr;
        if (flag != nullptr && kind == PUT) {
            *flag = asNumber(argument(args, 0)) != 0 ? -1 : 0;
            return {};
        }
        break;
    }
    }
    throw AUTOMATION_ERROR("no member " + std::to_string(id) + " of this object");
}

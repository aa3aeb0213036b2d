// The presentation host as this system sees it on Linux: its command bars
// (with their controls and popups) and its add-in list, kept in one
// settings-format file in the host's config folder ("presenter/
// host-model.ini" under $XDG_CONFIG_HOME).  No file means the host is not
// installed.  The file is read as outside input (a damaged one is refused
// with its reason), edited under its lock and replaced by rename.
//
// The file, one section per object in order:
//   [Bar 1]                 Name, Position, Visible, Left, Top
//   [Bar 1/Control 2]       Type (1 button, 10 popup), Id, Caption, Style,
//                           FaceId, BeginGroup, OnAction, Face
//   [Bar 1/Control 2/Control 1]   an entry of that popup
//   [AddIn 1]               Name, FullName, Registered, AutoLoad, Loaded
// Texts are UTF-8.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct HOST_CONTROL {
    static constexpr int32_t BUTTON = 1, POPUP = 10;
    int32_t type = BUTTON;
    int32_t id = 1;
    std::string caption;
    int32_t style = 0;
    int32_t faceId = 0;
    bool beginGroup = false;
    std::string onAction;
    std::string face;  // the button's picture, as handed to PasteFace
    std::vector<HOST_CONTROL> controls;  // a popup's entries
};

struct HOST_BAR {
    std::string name;
    int32_t position = 0;
    bool visible = false;
    int32_t left = 0, top = 0;
    std::vector<HOST_CONTROL> controls;
};

struct HOST_ADDIN {
    std::string name;
    std::string fullName;
    int32_t registered = 0, autoLoad = 0, loaded = 0;
};

// An object of the host, by position: a bar's index (from 0), then the
// indices of controls down through popups.
struct HOST_OBJECT {
    enum KIND { APPLICATION, COMMAND_BARS, COMMAND_BAR, CONTROLS, CONTROL, ADDINS, ADDIN };
    KIND kind = APPLICATION;
    std::vector<int32_t> at;
    bool operator==(const HOST_OBJECT &) const = default;
};

using HOST_VALUE = std::variant<std::monostate, int32_t, bool, std::string, HOST_OBJECT>;

// What the host raises for a call it cannot serve (an unknown caption,
// name, index or dispatch id).
struct AUTOMATION_ERROR : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HOST_MODEL {
public:
    enum DISPATCH_KIND { GET, PUT, CALL };

    explicit HOST_MODEL(std::string path);
    // presenter/host-model.ini in the user's config folder; empty when there
    // is no config folder.
    static std::string defaultPath();
    const std::string &path() const { return filePath; }

    // Reads the file; false with the reason when it is missing ("missing"
    // set: the host is not installed) or damaged.
    bool load(std::string *error, bool *missing = nullptr);
    // Parses the file's text.
    bool parse(const std::string &text, std::string *error);
    std::string format() const;
    // Takes the lock, reads the file, runs the change and, when it answers
    // true, replaces the file.  False with the reason otherwise.
    bool edit(const std::function<bool(HOST_MODEL &)> &change, std::string *error);

    // The late-bound call by dispatch id; raises AUTOMATION_ERROR.
    HOST_VALUE invoke(const HOST_OBJECT &object, int32_t dispatchId, DISPATCH_KIND kind,
                      const std::vector<HOST_VALUE> &args = {});

    std::vector<HOST_BAR> bars;
    std::vector<HOST_ADDIN> addIns;

private:
    std::vector<HOST_CONTROL> &controlsAt(const std::vector<int32_t> &at);
    HOST_CONTROL &controlAt(const std::vector<int32_t> &at);
    HOST_BAR &barAt(const std::vector<int32_t> &at);
    std::string filePath;
};

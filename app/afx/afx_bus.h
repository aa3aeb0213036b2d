// The session message bus as the application uses it: own a well-known
// name, serve objects whose methods answer calls, call a method of another
// name's owner, and hear when a connection leaves the bus.  Free of Qt: the
// bus itself is reached in app/afx/qt/bus_qt.cpp.
//
// Values cross the bus with their type signature: the basic types, arrays
// of strings and of bytes, object paths, and the containers built of them
// (structures, variants, arrays of structures, dictionaries).  A served
// method gets the caller's unique name with its arguments, so an object can
// belong to the connection that made it.  An object may also serve
// properties, read and written through org.freedesktop.DBus.Properties.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct BUS_VALUE {
    // One complete signature: "b", "y", "n", "q", "i", "u", "d", "s", "o",
    // "as", "ay", or a container: "(...)", "v", "a(...)", "a{..}".
    std::string type;
    bool b = false;
    int64_t i = 0;         // y, n, q, i, u
    double d = 0.0;
    std::string s;         // s, o; ay as raw bytes
    std::vector<std::string> strings;  // as
    // A structure's fields, a variant's one value, the elements of any
    // other array, a dictionary's entries (each "{kv}" holding key and
    // value).
    std::vector<BUS_VALUE> items;

    static BUS_VALUE boolean(bool v);
    static BUS_VALUE int16(int16_t v);
    static BUS_VALUE int32(int32_t v);
    static BUS_VALUE uint32(uint32_t v);
    static BUS_VALUE real(double v);
    static BUS_VALUE string(std::string v);
    static BUS_VALUE objectPath(std::string v);
    static BUS_VALUE stringArray(std::vector<std::string> v);
    static BUS_VALUE bytes(std::string v);
    static BUS_VALUE uint16(uint16_t v);
    static BUS_VALUE variant(BUS_VALUE inner);
    // The signature is made from the fields'.
    static BUS_VALUE structure(std::vector<BUS_VALUE> fields);
    static BUS_VALUE array(std::string elementType, std::vector<BUS_VALUE> elements);
};

struct BUS_CALL {
    std::string sender;  // the caller's unique connection name
    std::string path;
    std::string member;
    std::vector<BUS_VALUE> args;
};

struct BUS_REPLY {
    bool ok = true;
    std::string errorName;  // "org.freedesktop.DBus.Error.Failed" and such
    std::string errorMessage;
    std::vector<BUS_VALUE> values;

    static BUS_REPLY error(std::string name, std::string message);
};

// A method of a served interface: its name, the signatures of its
// arguments and results (as introspection shows them), and its handler.
// A call whose arguments do not match the signature is refused with
// "org.freedesktop.DBus.Error.InvalidArgs" before the handler runs.
struct BUS_METHOD {
    std::string name;
    std::vector<std::string> in;
    std::vector<std::string> out;
    std::function<BUS_REPLY(const BUS_CALL &)> handler;
};

// A property of a served interface: its name and signature, its getter
// (the value as the reply's one value) and its setter (null: read-only).
struct BUS_PROPERTY {
    std::string name;
    std::string type;
    std::function<BUS_REPLY(const BUS_CALL &)> get;
    std::function<BUS_REPLY(const BUS_CALL &, const BUS_VALUE &)> set;
};

class BUS_CONNECTION {
public:
    enum NAME_RESULT { NAME_OWNED, NAME_TAKEN, NAME_FAILED };

    // The session bus ($DBUS_SESSION_BUS_ADDRESS); null with the reason in
    // *why when there is none.  Calls are answered from the event loop.
    static std::unique_ptr<BUS_CONNECTION> session(std::string *why);
    virtual ~BUS_CONNECTION() = default;

    // Asks for the well-known name without queueing: NAME_TAKEN when
    // another connection owns it.
    virtual NAME_RESULT requestName(const std::string &name) = 0;
    virtual void releaseName(const std::string &name) = 0;
    virtual std::string uniqueName() const = 0;

    // Serves the interface at the path (introspectable); a second interface
    // may be served at the same path.  False when the path is taken by
    // something else.
    virtual bool serveObject(const std::string &path, const std::string &interfaceName,
                             std::vector<BUS_METHOD> methods) = 0;
    // The properties of an interface served at the path (serveObject
    // first); a value of another signature is refused with InvalidArgs.
    virtual bool serveProperties(const std::string &path, const std::string &interfaceName,
                                 std::vector<BUS_PROPERTY> properties) = 0;
    virtual void withdrawObject(const std::string &path) = 0;

    // Calls a method and waits for its answer (at most timeoutMs; -1 for
    // the bus's default).  A failure comes back as an error reply.
    virtual BUS_REPLY call(const std::string &service, const std::string &path, const std::string &interfaceName,
                           const std::string &method, const std::vector<BUS_VALUE> &args, int timeoutMs = -1) = 0;

    // Long work done inside a served method keeps the event loop waiting:
    // between its steps it may let in the calls that arrived meanwhile.
    // Those `admit` takes are answered now; the others are held back and
    // answered in their order from the event loop once releaseHeldCalls
    // is called (when the work is over).  `admit` sees the caller, the path
    // and the member (no arguments).
    virtual void serveArrivedCalls(const std::function<bool(const BUS_CALL &)> &admit) = 0;
    virtual void releaseHeldCalls() = 0;

    // Calls `gone` once, from the event loop, when the connection with
    // that unique name leaves the bus; answers a number for unwatching.
    virtual int watchConnection(const std::string &uniqueName, std::function<void()> gone) = 0;
    virtual void unwatchConnection(int watch) = 0;
};

// The automation object's bus adapter: the dispatch table turned into
// bus methods and properties, the objects' ownership, and the event sink.
#include "app/automation/automation_bus.h"

#include "app/animation/effect_keyframe_dialog.h"
#include "app/docview/tessaly_doc.h"
#include "app/shell/main_frame.h"
#include "foundation/error_slots.h"

#include <cmath>
#include <exception>

namespace {

// Offers CInterface to other programs over the bus. Serve turns each row of the dispatch table
// into a method or property, whose handler finds the object by its path, converts the arguments,
// calls Invoke and converts the results back. The server owns the objects, keyed by path, and
// drops them on Release or when their creator's connection goes away. Events go to one sink, which
// automationEngine() knows by a plain pointer into an object's connections, so that pointer must
// be cleared before the sink dies. CAutomationApp creates the server once there is a bus and, on
// exit, announces the closing before it destroys the server.
const char *const kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char *const kFailed = "org.freedesktop.DBus.Error.Failed";

// A trailing * marks an argument that the member also writes to, so its value goes back in the
// reply.
bool byReference(const std::string &tableType) { return !tableType.empty() && tableType.back() == '*'; }

// A bus value as the member's argument; false with the fault in *why.
bool argumentOf(const std::string &tableType, const BUS_VALUE &value, AUTO_VALUE *out, std::string *why)
{
    // Only the first letter decides, so "i" and "i*" convert alike. The type must not be empty.
    switch (tableType.front()) {
    case 's': out->s = value.s; return true;
    case 'b': out->i = value.b ? 1 : 0; return true;
    case 'i':
    case 'n': out->i = int32_t(value.i); return true;
    // Passing through float gives the member the single-precision value it would get from a float
    // argument: 0.1 arrives as about 0.100000001.
    case 'f': out->d = double(float(value.d)); return true;
    case 'v': return decodeVariant(value, &out->v, why);
    case 'o': return decodeDataObject(value, &out->data, why);
    default: *why = "an argument type the table does not know"; return false;
    }
}

// The reverse of argumentOf, for results and for arguments handed back. It has no way to fail; the
// default case carries the 32-bit integers.
BUS_VALUE busValueOf(const std::string &tableType, const AUTO_VALUE &value)
{
    switch (tableType.front()) {
    case 's': return BUS_VALUE::string(value.s);
    case 'b': return BUS_VALUE::boolean(value.i != 0);
    case 'n': return BUS_VALUE::int16(int16_t(value.i));
    case 'f': return BUS_VALUE::real(double(float(value.d)));
    case 'v': return encodeVariant(value.v);
    default: return BUS_VALUE::int32(value.i);
    }
}

} // namespace

// Gives the bus signature for a table type, ignoring a trailing *. The bus has no single-precision
// type, so f travels as a double. An empty type, as a member without a result has, gives an empty
// string.
std::string automationBusType(const std::string &tableType)
{
    switch (tableType.empty() ? '\0' : tableType.front()) {
    case 's': return "s";
    case 'b': return "b";
    case 'i': return "i";
    case 'n': return "n";
    case 'f': return "d";
    case 'v': return "(qv)";
    case 'o': return "a{say}";
    default: return "";
    }
}

// Appends to both lists. The result comes first in the reply, then the by-reference arguments in
// table order: result b with arguments i and f* gives i, d going in and b, d coming out. Dispatch
// fills its reply in the same order, so the two have to change together.
void automationSignatures(const DISPATCH_ENTRY &entry, std::vector<std::string> *in, std::vector<std::string> *out)
{
    if (!entry.result.empty())
        out->push_back(automationBusType(entry.result));
    for (const std::string &type : entry.args) {
        in->push_back(automationBusType(type));
        if (byReference(type))
            out->push_back(automationBusType(type));
    }
}

// ---- The event sink: the client's object, called synchronously.

struct AUTOMATION_SERVER::SINK : IMAGE_SINK {
    // Borrowed from the server, so a sink must not outlive the connection.
    BUS_CONNECTION *bus;
    std::string owner;
    std::string path;
    SINK(BUS_CONNECTION *bus, std::string owner, std::string path)
        : bus(bus), owner(std::move(owner)), path(std::move(path))
    {
    }
    // Waits for the client's reply for at most the sink timeout, so a client that hangs holds the
    // engine up for that long per event and not for good.
    BUS_REPLY send(const char *method, const std::vector<BUS_VALUE> &args)
    {
        return bus->call(owner, path, AUTOMATION_SINK_INTERFACE, method, args, AUTOMATION_SINK_TIMEOUT_MS);
    }
    int32_t ProgressUpdate(float done, float total) override
    {
        BUS_REPLY reply = send("ProgressUpdate", {BUS_VALUE::real(done), BUS_VALUE::real(total)});
        // Accepts nothing but a single 32-bit integer. A failed call, a timeout or a reply of
        // another shape counts as 0.
        return reply.ok && reply.values.size() == 1 && reply.values[0].type == "i" ? int32_t(reply.values[0].i) : 0;
    }
    bool ImageReady(int32_t bytesPerPixel, const AUTO_VARIANT &pixels) override
    {
        // Only whether the call succeeded matters here; values in the reply are ignored.
        return send("ImageReady", {BUS_VALUE::int32(bytesPerPixel), encodeVariant(pixels)}).ok;
    }
    void EngineClosing(bool changed) override { send("EngineClosing", {BUS_VALUE::boolean(changed)}); }
    void LibraryEntrySaved(int32_t kind, int32_t flag, const std::string &file) override
    {
        send("LibraryEntrySaved", {BUS_VALUE::int32(kind), BUS_VALUE::int32(flag), BUS_VALUE::string(file)});
    }
};

struct AUTOMATION_SERVER::OBJECT {
    std::string path;
    // Bus name of the connection that created the object. When that connection goes away, the
    // objects with this owner are deleted.
    std::string owner;
    std::unique_ptr<CInterface> object;
    // The connection point: cookie -> sink, in the order advised.
    std::map<uint32_t, std::unique_ptr<SINK>> connections;
};

AUTOMATION_SERVER::AUTOMATION_SERVER(BUS_CONNECTION *bus, std::function<void()> lastGone)
    : m_bus(bus), m_lastGone(std::move(lastGone))
{
    // Only a cancel is answered in the middle of a run: any other member
    // would work on the picture the run is rendering.
    automationEngine().serveBetweenFrames = [this] {
        m_bus->serveArrivedCalls([](const BUS_CALL &call) {
            // rfind with position 0 asks whether the path starts with the object prefix, so a
            // method of the same name elsewhere on the bus is not let through.
            return call.member == "CancelAVIFile" && call.path.rfind(AUTOMATION_OBJECT_PREFIX, 0) == 0;
        });
    };
    // Calls that arrived during the run and were not let through were held back; they are released
    // once it is over.
    automationEngine().runOver = [this] { m_bus->releaseHeldCalls(); };
}

AUTOMATION_SERVER::~AUTOMATION_SERVER()
{
    // Both hooks capture this server and the sink pointer leads into its objects, so they are
    // cleared before anything is torn down.
    automationEngine().serveBetweenFrames = nullptr;
    automationEngine().runOver = nullptr;
    automationEngine().eventSink = nullptr;
    // The watch callbacks capture this server as well and must not fire after it is gone.
    for (auto &[owner, watch] : m_watches)
        m_bus->unwatchConnection(watch);
    for (auto &[path, object] : m_objects)
        m_bus->withdrawObject(path);
    // Objects are dropped straight from the map here and not through Delete, so closing the server
    // does not set off the action for the last object gone.
    m_lastGone = nullptr;
    m_objects.clear();
}

// Takes the program id as a string and answers with the object path. The caller's bus name is
// passed along to become the object's owner.
BUS_METHOD AUTOMATION_SERVER::CreateObjectMethod()
{
    return {"CreateObject", {"s"}, {"o"}, [this](const BUS_CALL &call) { return CreateObject(call.sender, call.args[0].s); }};
}

BUS_REPLY AUTOMATION_SERVER::CreateObject(const std::string &caller, const std::string &progId)
{
    if (progId != AUTOMATION_PROG_ID)
        return BUS_REPLY::error("org.lensworks.Engine.Error.UnknownProgId", "no object is made for " + progId);
    auto object = std::make_unique<OBJECT>();
    // The counter only goes up, so a path is not used again within one server and a stale path
    // cannot reach a newer object.
    object->path = AUTOMATION_OBJECT_PREFIX + std::to_string(++m_nextObject);
    object->owner = caller;
    object->object = std::make_unique<CInterface>();
    // The reference stays good after the move below, because only the pointer moves into the map
    // and not the object.
    OBJECT &made = *object;
    m_objects[made.path] = std::move(object);
    // Comes after the object is in the map, since the handlers look it up there by path.
    Serve(made);
    // One watch per client, however many objects it creates; its callback deletes them all.
    if (m_watches.find(caller) == m_watches.end())
        m_watches[caller] = m_bus->watchConnection(caller, [this, caller] {
            m_watches.erase(caller);
            // The paths are gathered first, because Delete erases from m_objects and would upset a
            // loop running over it.
            std::vector<std::string> owned;
            for (auto &[path, object] : m_objects)
                if (object->owner == caller)
                    owned.push_back(path);
            for (const std::string &path : owned)
                Delete(path);
        });
    BUS_REPLY reply;
    reply.values.push_back(BUS_VALUE::objectPath(made.path));
    return reply;
}

AUTOMATION_SERVER::OBJECT *AUTOMATION_SERVER::Owned(const BUS_CALL &call, BUS_REPLY *refusal)
{
    auto it = m_objects.find(call.path);
    if (it == m_objects.end()) {
        *refusal = BUS_REPLY::error(kFailed, "the object is gone");
        return nullptr;
    }
    return it->second.get();
}

// Publishes one object: the table's methods and properties, plus Advise, Unadvise and Release,
// which are not in the table.
void AUTOMATION_SERVER::Serve(OBJECT &object)
{
    const std::string path = object.path;
    std::vector<BUS_METHOD> methods;
    std::vector<BUS_PROPERTY> properties;
    for (const DISPATCH_ENTRY &entry : CInterface::DispatchTable()) {
        // The handlers keep this pointer, so the dispatch table has to stay in place for as long
        // as the object is served.
        const DISPATCH_ENTRY *member = &entry;
        if (entry.property) {
            BUS_PROPERTY property;
            property.name = entry.name;
            property.type = automationBusType(entry.result);
            // Captures no reference to the object. It is looked up again at each call, so a call
            // that comes after the object is deleted gets an error instead of a dangling
            // reference.
            property.get = [this, member](const BUS_CALL &call) {
                BUS_REPLY refusal;
                OBJECT *owned = Owned(call, &refusal);
                return owned != nullptr ? GetProperty(*owned, *member) : refusal;
            };
            property.set = [this, member](const BUS_CALL &call, const BUS_VALUE &value) {
                BUS_REPLY refusal;
                OBJECT *owned = Owned(call, &refusal);
                return owned != nullptr ? SetProperty(*owned, *member, value) : refusal;
            };
            properties.push_back(std::move(property));
            continue;
        }
        BUS_METHOD method;
        method.name = entry.name;
        automationSignatures(entry, &method.in, &method.out);
        method.handler = [this, member](const BUS_CALL &call) {
            BUS_REPLY refusal;
            OBJECT *owned = Owned(call, &refusal);
            return owned != nullptr ? Dispatch(*owned, *member, call) : refusal;
        };
        methods.push_back(std::move(method));
    }
    methods.push_back({"Advise", {"o"}, {"u"}, [this](const BUS_CALL &call) {
                           BUS_REPLY refusal;
                           OBJECT *owned = Owned(call, &refusal);
                           if (owned == nullptr)
                               return refusal;
                           // One counter serves the whole server, so two objects do not hand out
                           // the same cookie.
                           uint32_t cookie = ++m_nextCookie;
                           // Events go back to the connection that made this call, at the object
                           // path it passed.
                           owned->connections[cookie] = std::make_unique<SINK>(m_bus, call.sender, call.args[0].s);
                           // The engine has a single event sink, so advising on this object takes
                           // the events over from another object's sink.
                           ChooseEventSink(*owned);
                           BUS_REPLY reply;
                           reply.values.push_back(BUS_VALUE::uint32(cookie));
                           return reply;
                       }});
    methods.push_back({"Unadvise", {"u"}, {}, [this](const BUS_CALL &call) {
                           BUS_REPLY refusal;
                           OBJECT *owned = Owned(call, &refusal);
                           if (owned == nullptr)
                               return refusal;
                           auto it = owned->connections.find(uint32_t(call.args[0].i));
                           // An unknown cookie, or one already given back, is an error and changes
                           // nothing.
                           if (it == owned->connections.end())
                               return BUS_REPLY::error(kInvalidArgs, "no connection has that cookie");
                           owned->connections.erase(it);
                           automationEngine().eventSink = nullptr;
                           return BUS_REPLY{};
                       }});
    methods.push_back({"Release", {}, {}, [this](const BUS_CALL &call) {
                           BUS_REPLY refusal;
                           if (Owned(call, &refusal) == nullptr)
                               return refusal;
                           // This withdraws the very path the call came in on, so nothing captured
                           // by the handler is used after it.
                           Delete(call.path);
                           return BUS_REPLY{};
                       }});
    m_bus->serveObject(path, AUTOMATION_INTERFACE, std::move(methods));
    m_bus->serveProperties(path, AUTOMATION_INTERFACE, std::move(properties));
}

// Picks the object's oldest connection: with cookies 3 and 5 it is 3, so a second Advise on the
// same object does not move the events. Without connections the engine gets no sink.
void AUTOMATION_SERVER::ChooseEventSink(OBJECT &object)
{
    automationEngine().eventSink = object.connections.empty() ? nullptr : object.connections.begin()->second.get();
}

// Takes one object off the bus and destroys it. A path that is no longer known is ignored.
void AUTOMATION_SERVER::Delete(const std::string &path)
{
    auto it = m_objects.find(path);
    if (it == m_objects.end())
        return;
    // Clears the engine's sink only if it belongs to this object; a sink of another object goes on
    // receiving events.
    for (auto &[cookie, sink] : it->second->connections)
        if (automationEngine().eventSink == sink.get())
            automationEngine().eventSink = nullptr;
    // Withdrawn first, so the bus offers no path whose object is already being destroyed.
    m_bus->withdrawObject(path);
    // Taken out of the map before it is destroyed, so code that runs during its destruction finds
    // the map without it.
    std::unique_ptr<OBJECT> gone = std::move(it->second);
    m_objects.erase(it);
    gone.reset();
    // By now the object is fully gone and the map is up to date, so the callback sees the final
    // state. It may be empty, in which case nothing follows.
    if (m_objects.empty() && m_lastGone)
        m_lastGone();
}

// Runs one method call: converts the arguments, invokes the member and builds the reply. It reads
// one bus argument for each argument in the table row.
BUS_REPLY AUTOMATION_SERVER::Dispatch(OBJECT &object, const DISPATCH_ENTRY &entry, const BUS_CALL &call)
{
    AUTO_ARGS args(entry.args.size());
    for (std::size_t i = 0; i < entry.args.size(); ++i) {
        std::string why;
        // The first argument that does not convert ends the call before the member runs, so
        // nothing has been changed. Positions in the error text count from 1.
        if (!argumentOf(entry.args[i], call.args[i], &args[i], &why))
            return BUS_REPLY::error(kInvalidArgs, std::string(entry.name) + ": argument " + std::to_string(i + 1) +
                                                      ": " + why);
    }
    AUTO_VALUE result;
    try {
        result = object.object->Invoke(entry, args);
    } catch (const std::exception &failure) {
        // A member that fails this way (memory, a stream) answers with the
        // failure; the engine serves the next call.
        clearError();
        return BUS_REPLY::error(kFailed, std::string(entry.name) + ": " + failure.what());
    }
    BUS_REPLY reply;
    // Result first, then the by-reference arguments as the member left them, matching the
    // signature that automationSignatures declared.
    if (!entry.result.empty())
        reply.values.push_back(busValueOf(entry.result, result));
    for (std::size_t i = 0; i < entry.args.size(); ++i)
        if (byReference(entry.args[i]))
            reply.values.push_back(busValueOf(entry.args[i], args[i]));
    return reply;
}

BUS_REPLY AUTOMATION_SERVER::GetProperty(OBJECT &object, const DISPATCH_ENTRY &entry)
{
    // An empty argument list makes Invoke read the property; SetProperty passes one argument with
    // the same row to write it.
    AUTO_ARGS none;
    BUS_REPLY reply;
    try {
        reply.values.push_back(busValueOf(entry.result, object.object->Invoke(entry, none)));
    } catch (const std::exception &failure) {
        clearError();
        return BUS_REPLY::error(kFailed, failure.what());
    }
    return reply;
}

BUS_REPLY AUTOMATION_SERVER::SetProperty(OBJECT &object, const DISPATCH_ENTRY &entry, const BUS_VALUE &value)
{
    AUTO_ARGS one(1);
    std::string why;
    // A property's type stands in the result column of its row, so reading and writing both
    // convert by it.
    if (!argumentOf(entry.result, value, &one[0], &why))
        return BUS_REPLY::error(kInvalidArgs, std::string(entry.name) + ": " + why);
    try {
        object.object->Invoke(entry, one);
    } catch (const std::exception &failure) {
        clearError();
        return BUS_REPLY::error(kFailed, failure.what());
    }
    return {};
}

// ---- The engine program's application.

CAutomationApp::CAutomationApp() = default;

// Runs before the members are destroyed, so the engine lets go of the editor while it still
// exists. ExitInstance does the same; this covers an application that ends without it. The
// comparison leaves an editor set by someone else alone.
CAutomationApp::~CAutomationApp()
{
    if (automationEngine().keyframeEditor == m_keyframeEditor.get())
        automationEngine().keyframeEditor = nullptr;
}

// Without a bus connection no server is made and the application runs without automation.
void CAutomationApp::AddShellMethods(std::vector<BUS_METHOD> &methods)
{
    if (Bus() == nullptr)
        return;
    m_server = std::make_unique<AUTOMATION_SERVER>(Bus(), [this] {
        // The last object gone: an engine nobody sees has nobody left.
        CMainFrame *frame = MainFrame();
        // A visible window means that somebody may be using the program, so it stays open when the
        // last client leaves.
        if (frame != nullptr && !frame->IsWindowVisible()) {
            m_endsWhenHidden = TRUE;
            // Posted and not sent: the close is handled later from the message loop, after the bus
            // call that deleted the object has finished.
            frame->PostMessage(WM_CLOSE);
        }
    });
    methods.push_back(m_server->CreateObjectMethod());
}

BOOL CAutomationApp::InitInstance()
{
    // If the base class cannot start, no editor is made and the engine's pointer stays as it was.
    if (!CTessalyApp::InitInstance())
        return FALSE;
    // The keyframe values the properties show live in the keyframe
    // editor; the engine keeps one for them.
    m_keyframeEditor = std::make_unique<CEffectKeyframeDialog>();
    // The engine gets a plain pointer and the application stays the owner, so the pointer has to
    // be cleared before the editor goes.
    automationEngine().keyframeEditor = m_keyframeEditor.get();
    return TRUE;
}

int CAutomationApp::ExitInstance()
{
    // Without a client listening there is nobody to tell, and the search for the document is
    // skipped.
    if (IMAGE_SINK *sink = automationEngine().eventSink; sink != nullptr) {
        bool changed = false;
        PICTURE *current = CInterface::FindPicture("");
        // Looks through the open documents for the one whose view shows the current picture and
        // takes its modified flag. With no current picture, or no document showing it, the client
        // is told that nothing changed.
        for (const auto &docTemplate : DocManager().Templates())
            for (CDocument *doc : docTemplate->Documents())
                if (auto *tessaly = dynamic_cast<CTessalyDoc *>(doc); tessaly != nullptr && current != nullptr &&
                                                                    tessaly->viewPicture() == current)
                    changed = doc->IsModified() != FALSE;
        // Has to come before the server is destroyed, since the sink belongs to one of its
        // objects.
        sink->EngineClosing(changed);
    }
    if (automationEngine().keyframeEditor == m_keyframeEditor.get())
        automationEngine().keyframeEditor = nullptr;
    // The server's destructor still calls the bus to withdraw objects and watches, so it runs
    // before the base class shuts down.
    m_server.reset();
    return CTessalyApp::ExitInstance();
}

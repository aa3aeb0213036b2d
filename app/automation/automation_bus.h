// The automation object on the session bus.
//
// The engine's Shell object gains CreateObject(s progId) -> o: for
// "Tessaly.Interface" a new CInterface at /org/lensworks/Engine/Interface/N,
// serving org.lensworks.Engine.Interface: the dispatch table's methods and
// properties by their names (introspection is made from the table), plus
// Advise(o) -> u, Unadvise(u) and Release().  An object belongs to the
// connection that created it: its Release() or that connection's leaving
// the bus deletes it (any connection may call it meanwhile).  Each object locks the
// engine; when the last one goes while the main window is hidden, the
// engine ends.
//
// Types: BSTR s, BOOL b, long i, short n, float d, VARIANT (qv), the data
// object a{say}; a by-reference argument is passed in and comes back among
// the results after the member's own result.  A failure outside a member's
// guard is an error reply.  Events go to the advised sink object of the
// client, interface org.lensworks.Engine.ImageSink, called synchronously
// with a 5 s time-out (no answer counts as 0).
#pragma once

#include "app/afx/afx_bus.h"
#include "app/automation/interface.h"
#include "app/shell/tessaly_app.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr const char *AUTOMATION_PROG_ID = "Tessaly.Interface";
constexpr const char *AUTOMATION_INTERFACE = "org.lensworks.Engine.Interface";
constexpr const char *AUTOMATION_SINK_INTERFACE = "org.lensworks.Engine.ImageSink";
constexpr const char *AUTOMATION_OBJECT_PREFIX = "/org/lensworks/Engine/Interface/";
constexpr int AUTOMATION_SINK_TIMEOUT_MS = 5000;

// The bus signature of a table type ("s", "b", "i", "n", "f", "v", "o",
// with or without '*').
std::string automationBusType(const std::string &tableType);
// The in and out signatures of a table entry as the bus serves it.
void automationSignatures(const DISPATCH_ENTRY &entry, std::vector<std::string> *in, std::vector<std::string> *out);

class AUTOMATION_SERVER {
public:
    // Serves on the bus; `lastGone` runs when the last object goes.
    AUTOMATION_SERVER(BUS_CONNECTION *bus, std::function<void()> lastGone);
    ~AUTOMATION_SERVER();
    AUTOMATION_SERVER(const AUTOMATION_SERVER &) = delete;
    AUTOMATION_SERVER &operator=(const AUTOMATION_SERVER &) = delete;

    // The Shell's CreateObject.
    BUS_METHOD CreateObjectMethod();
    BUS_REPLY CreateObject(const std::string &caller, const std::string &progId);
    int32_t ObjectCount() const { return int32_t(m_objects.size()); }

private:
    struct OBJECT;
    struct SINK;
    BUS_REPLY Dispatch(OBJECT &object, const DISPATCH_ENTRY &entry, const BUS_CALL &call);
    BUS_REPLY GetProperty(OBJECT &object, const DISPATCH_ENTRY &entry);
    BUS_REPLY SetProperty(OBJECT &object, const DISPATCH_ENTRY &entry, const BUS_VALUE &value);
    void Delete(const std::string &path);
    void Serve(OBJECT &object);
    OBJECT *Owned(const BUS_CALL &call, BUS_REPLY *refusal);
    void ChooseEventSink(OBJECT &object);

    BUS_CONNECTION *m_bus;
    std::function<void()> m_lastGone;
    std::map<std::string, std::unique_ptr<OBJECT>> m_objects;
    std::map<std::string, int> m_watches;  // owner -> watch
    int32_t m_nextObject = 0;
    uint32_t m_nextCookie = 0;
};

// The engine program's application: the engine, with the automation
// object's factory on its Shell and the keyframe editor the properties
// read.
class CAutomationApp : public CTessalyApp {
public:
    CAutomationApp();
    ~CAutomationApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    void AddShellMethods(std::vector<BUS_METHOD> &methods) override;

private:
    std::unique_ptr<AUTOMATION_SERVER> m_server;
    std::unique_ptr<CEffectKeyframeDialog> m_keyframeEditor;
};

// PLUG_IN_EXPORT_MANAGER: a PLUG_IN_MANAGER for export plug-ins.  `Excute`
// hands the current picture's pixels to the current entry (named through
// `initForExecute` beforehand) through the export record and selectors:
// about, prepare (for a version word above 2; a result of 1 stops
// quietly), start, continue while the plug-in asks for a rectangle, and
// finish.  Pixel types other than RGB, CMYK and grey end the run before any
// selector.  A failing start, continue or finish abandons the run silently
// (10000); no message is shown.
#pragma once

#include "effects/plug_in_manager.h"
#include "platform/plug_in_interface.h"

class PIX_STORE;

class PLUG_IN_EXPORT_MANAGER : public PLUG_IN_MANAGER {
public:
    PLUG_IN_EXPORT_MANAGER();
    ~PLUG_IN_EXPORT_MANAGER() override;

    void initForExecute(const char *name) override;
    void reportPlugInError(int32_t code) override;
    // Runs the current entry over the session's current picture.
    void Excute();
    // The same over a given store.
    void excuteOn(PIX_STORE *store);

    const LW_EXPORT_RECORD &viewRecord() const { return record; }

private:
    bool fillRecord();
    void fillExportData();
    void freeData();
    void failWithResult();

    LW_EXPORT_RECORD record{};
    PIX_STORE *sourceStore = nullptr;
    LW_BUFFER_PROCS bufferProcs{};
    LW_HANDLE_PROCS handleProcs{};
    LW_RESOURCE_PROCS resourceProcs{};
};

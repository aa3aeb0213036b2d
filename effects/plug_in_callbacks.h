// What the host offers a running plug-in: the movable memory its buffer
// and handle suites rest on, the abort and progress procedures, the
// resource, property and image-services suites, colour services and the
// advance-state call.  All run on the main thread and one plug-in runs at a
// time, so the run-wide values (memory error, abort flag, current filter
// run) are single process-wide values.
//
// A handle is the address of a small master record whose first field is
// the data address; the data block never moves while it lives, so a plug-in
// reaches its bytes by dereferencing the handle.
#pragma once

#include <cstdint>

#include "platform/plug_in_interface.h"

// ---- Movable memory.
LW_HANDLE newHandle(int32_t size);
int32_t getHandleSize(LW_HANDLE handle);
// Grows or shrinks the data block; bytes added are zero and the old bytes
// stay.  The memory error afterwards: 0, -108 or -111.
void setHandleSize(LW_HANDLE handle, int32_t size);
void disposeHandle(LW_HANDLE handle);
void lockHandle(LW_HANDLE handle);
void unlockHandle(LW_HANDLE handle);
// The memory error the last handle operation left: 0, -108 (no memory),
// -109 (null handle to size or dispose), -111 (null handle to resize).
int16_t viewMemoryError();

// ---- Run-wide state.
// What advance-state reaches: the filter run in progress.
class PLUG_IN_RUN {
public:
    virtual ~PLUG_IN_RUN() = default;
    // Frees the buffers handed out and serves the rectangles now asked for;
    // a failure stays pending.
    virtual void advanceState() = 0;
};
void setPlugInAbortFlag(bool on);
void setCurrentPlugInRun(PLUG_IN_RUN *run);
PLUG_IN_RUN *viewCurrentPlugInRun();

// ---- The callbacks themselves.
uint8_t plugInAbortProc();
void plugInProgressProc(int32_t done, int32_t total);
void plugInProcessEvent(void *event);
int16_t plugInAdvanceStateProc();
int16_t plugInPropertyProc(uint32_t signature, uint32_t key, int32_t index, intptr_t *simple, LW_HANDLE *complex);
int16_t plugInColorServices(LW_COLOR_SERVICES_INFO *info);
int16_t plugInDisplayPixels(const LW_PIXEL_MAP *source, const LW_RECT *sourceRect, int32_t destRow, int32_t destCol,
                            void *device);

// The suite records with their versions, counts and procedures.
void fillBufferProcs(LW_BUFFER_PROCS *procs);
void fillHandleProcs(LW_HANDLE_PROCS *procs);
void fillResourceProcs(LW_RESOURCE_PROCS *procs);
void fillPropertyProcs(LW_PROPERTY_PROCS *procs);
void fillImageServicesProcs(LW_IMAGE_SERVICES_PROCS *procs);

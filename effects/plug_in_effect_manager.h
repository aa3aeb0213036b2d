// PLUG_IN_EFFECT_MANAGER: a colour effect whose pixel work is done by a filter
// plug-in.  It fills the plug-in's filter record, sends the filter
// selectors in order (prepare, start, continue while the plug-in asks for
// rectangles, finish), hands the plug-in the input, output and mask
// rectangles it asks for as byte buffers cut from the bound store, writes
// the returned output back, and turns the plug-in's results into the error
// slots: any non-zero result is a silent abort (10000), after finish has
// been sent once start succeeded.
//
// Requests are clipped to the store before they are served: the rectangle
// the plug-in gets back in the record is the one its buffer covers, and a
// request for several planes gets the colour planes (the buffer's layout).
// In CMYK the plug-in sees ink as light: every byte handed over is 255 minus
// the stored byte and its output is inverted back.
//
// The session owns one (made through the maker the effects start-up
// installs); PLUG_IN_EFFECT_OP borrows it for every run.  It is never
// stored.
#pragma once

#include <cstdint>
#include <string>

#include "effects/plug_in_callbacks.h"
#include "effects/plug_in_manager.h"
#include "effects/color_effect.h"
#include "platform/plug_in_interface.h"

class PLUG_IN_EFFECT_MANAGER : public COLOR_EFFECT, public PLUG_IN_RUN {
public:
    PLUG_IN_EFFECT_MANAGER();
    ~PLUG_IN_EFFECT_MANAGER() override;

    // Installs the maker through which the session makes its one.
    static void installSessionMaker();

    virtual void setPlugInName(const char *name);
    virtual void discardParams();
    void setParamBlock(const char *bytes, int32_t size);
    void viewParamSize(int32_t *size);
    void copyParams(char *bytes);
    void acquireParam(int16_t *result);
    void P_perform();
    void _perform() override;
    // The area to filter: the colour region (set as well by the picture
    // through setAttributes).
    void setArea(const BBOX &box) { colorRegion = box; }
    void advanceState() override;

    void setPlugInFolder(const std::string &folder) { manager.setPlugInFolder(folder); }
    PLUG_IN_MANAGER *viewManager() { return &manager; }
    const char *viewPlugInName() const { return plugInName.c_str(); }
    Boolean viewParametersValid() const { return parametersValid; }
    const LW_FILTER_RECORD &viewRecord() const { return record; }

private:
    // One buffer handed to the plug-in.
    struct REQUEST {
        char *data = nullptr;
        BBOX box;
        int32_t channel = -1;
    };

    void installCallbacks();
    void fillRecordForStore();
    bool requestBox(LW_RECT *rect, BBOX *box, int32_t *width, int32_t *height);
    void serveRequests();
    void servePlanes(LW_RECT *rect, int16_t *lo, int16_t *hi, void **data, int32_t *rowBytes, REQUEST *held,
                     Boolean useCurrent);
    void serveMask();
    void writeBack();
    void freeBuffers();
    void finishAfterFailure();
    void endWithResult(int16_t failing);
    Boolean anyRequest() const;

    Boolean parametersValid = FALSE;
    Boolean hostOwnsParameters = FALSE;
    Boolean previewRun = FALSE;
    int16_t planes = 0;
    LW_FILTER_RECORD record{};
    PLUG_IN_MANAGER manager;
    int16_t result = 0;
    std::string plugInName;
    REQUEST out;
    REQUEST in;
    REQUEST mask;
    LW_PLATFORM_DATA platformData{};
    LW_BUFFER_PROCS bufferProcs{};
    LW_HANDLE_PROCS handleProcs{};
    LW_RESOURCE_PROCS resourceProcs{};
    LW_IMAGE_SERVICES_PROCS imageServicesProcs{};
    LW_PROPERTY_PROCS propertyProcs{};
};

// PIXEL_TEST_SESSION: the session services a test of the pixel layer
// installs: those of TEST_SESSION, plus the scratch manager over the
// scratch folder (its stores and scratch names) and a background colour,
// white until set.  The current picture is none.
#pragma once

#include "foundation/tests/test_session.h"
#include "pixels/color.h"
#include "pixels/scratch_manager.h"

class PIXEL_TEST_SESSION : public TEST_SESSION {
public:
    explicit PIXEL_TEST_SESSION(int32_t undoLevels = 1, const char *scratchFolder = nullptr)
        : TEST_SESSION(undoLevels, scratchFolder)
    {
        TY_PATH folder(viewFolder().c_str());
        scratchManager = new SCRATCH_MANAGER(&folder);
        scratchManager->clearScratchFolder();
    }
    ~PIXEL_TEST_SESSION() override
    {
        delete scratchManager;
        delete backgroundColor;
    }

    SCRATCH_MANAGER *viewScratchManager() const override { return scratchManager; }
    OP_RASTER_MGR *viewScratchNames() const override { return scratchManager->viewRasterManager(); }
    void viewBackgroundColor(COLOR **out) override
    {
        if (backgroundColor == nullptr) {
            backgroundColor = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
            backgroundColor->setRGB(1.0f, 1.0f, 1.0f);
        }
        *out = backgroundColor;
    }
    void setBackgroundColor(COLOR *color)
    {
        COLOR *own = nullptr;
        viewBackgroundColor(&own);
        own->setColor(color);
    }
    // Gives a scratch store back as the session does.
    void releaseTmpStore(PIX_STORE **store) { SCRATCH_MANAGER::releaseTmpStore(scratchManager, store); }

private:
    SCRATCH_MANAGER *scratchManager = nullptr;
    COLOR *backgroundColor = nullptr;
};

#include "foundation/tests/container_test_support.h"

// The page fixture over the pixel layer's session services.
using PixelPageSessionTest = PageSessionTestOf<PIXEL_TEST_SESSION>;
using PixelContainerTest = ContainerTestOf<PIXEL_TEST_SESSION>;

// What the examples share: a work folder of their own (removed at the end,
// whatever happens), a session started with the library's start-up, a
// check after each step, laying a lens and reading a pixel back.
//
// Every library call reports failure through the error slots
// (foundation/error_slots.h) rather than by exceptions: check
// errorPending() after each step.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/session.h"
#include "effects/library_start_up.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/temp_folder.h"

namespace example {

// The run's own folder, removed on every way out.
inline std::string &workFolder()
{
    static std::string folder;
    return folder;
}

inline void removeWorkFolder()
{
    std::error_code ignored;
    if (!workFolder().empty())
        std::filesystem::remove_all(workFolder(), ignored);
}

// Stops the program with the library's message when a step failed.  A
// failure the user was already told about (through the message host below)
// carries the silent code 10000 and no text of its own.
inline void check(const char *step)
{
    if (!errorPending())
        return;
    std::fprintf(stderr, "%s failed: %s: %s\n", step, errorWhere[errorLevel],
                 errorCode[errorLevel] == ERR_SILENT_ABORT ? "(see the message above)" : errorMessage[errorLevel]);
    removeWorkFolder();
    std::exit(1);
}

// Messages the library shows the user (title, text and buttons separated
// by newlines) go to the console here; an application shows them in a box.
class CONSOLE_MESSAGES : public MESSAGE_HOST {
public:
    int32_t showMessageDialog(const char *text) override
    {
        std::fprintf(stderr, "message: %s\n", text);
        return 0;
    }
    int32_t showMessageBox(const char *text, const char *caption, int32_t) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return 0;
    }
};

// A session whose files all live in a new folder inside `parent` (the
// temporary folder when null): its settings, its libraries, its scratch
// files and the pictures made from image files.  The folder goes with the
// session.
class WORK_SESSION {
public:
    WORK_SESSION(const char *name, const char *parent)
    {
        folder = (parent != nullptr ? std::string(parent) + "/" : systemTempFolder()) + name + "-" +
                 std::to_string(currentProcessId()) + "/";
        // The folder is the run's own: one that cannot be made (its parent
        // missing or closed to us) stops the run here, named, before the
        // session tries to keep its files in it.
        if (!createFolder(folder.c_str())) {
            const int reason = errno;
            std::fprintf(stderr, "cannot make the work folder %s: %s\n", folder.c_str(), std::strerror(reason));
            std::exit(1);
        }
        workFolder() = folder;
        // Everything the session keeps here goes with the run, so nothing
        // here is flushed to the disk; the outputs named outside it are
        // the run's only lasting files.
        addScratchFolder(folder.c_str());
        // The session keeps its settings and libraries in the user's
        // folders unless told otherwise: this run leaves them as they were.
        setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "data").c_str(), 1);
        installMessageHost(&messages);
        SESSION::setScratchFolder(folder.c_str());
        SESSION::setLibraryFolder(folder.c_str());
        // The layers above the editor (effects, paint) join the session's
        // start: their prototype rows and their hosts.
        startUp.install();
        session = new SESSION();
        check("start the session");
    }
    ~WORK_SESSION()
    {
        delete session;
        installMessageHost(nullptr);
        removeWorkFolder();
        removeScratchFolder(folder.c_str());
    }
    // A file name inside the work folder.
    std::string path(const char *name) const { return folder + name; }

private:
    std::string folder;
    CONSOLE_MESSAGES messages;
    LIBRARY_START_UP startUp;
    SESSION *session = nullptr;
};

// Makes a lens of a rectangular region recording a copy of the operation
// and adds it to the picture's current operation layer.  The region covers
// the pixels from the box's top-left corner up to, not including, its
// bottom-right one.
inline void layLens(PICTURE *picture, const BBOX &box, BRED_OP *op)
{
    REGION *region = new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                              RECTANGLE::newArgs()),
                                REGION::newArgs());
    LENS *lens = new LENS(region, LENS::newArgs());
    BRED_OP *recorded = nullptr;  // the lens keeps its own copy
    lens->recordOp(op, nullptr, &recorded);
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    if (layer != nullptr)
        layer->viewGraphicList(&graphics);
    if (graphics == nullptr) {
        std::fprintf(stderr, "the picture has no operation layer\n");
        removeWorkFolder();
        std::exit(1);
    }
    lens->setRef(1, layer);
    graphics->addAtEnd(lens);
}

// The red byte of the pixel at (x, y) of a picture's work pixels, where a
// replay leaves its result (the picture's own pixels stay as they were).
inline int redAt(PICTURE &picture, int32_t x, int32_t y)
{
    PIX_STORE *store = nullptr;
    picture.viewWorkPixStore(&store);
    char *pixel = nullptr;
    if (store != nullptr)
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
    const int red = pixel != nullptr ? static_cast<unsigned char>(pixel[1]) : -1;  // bytes: alpha, red, green, blue
    PIX_STORE::deletePixelBuffer(pixel);
    return red;
}

}  // namespace example

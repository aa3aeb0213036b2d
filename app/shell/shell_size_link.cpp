/*
 * Answers the size dialogs from the session's current picture, fetched anew for each question, and
 * passes a changed unit on to the application, session and documents. The two resize calls hand
 * Rebuild just their own directory call as a lambda; Rebuild surrounds it with the checks, the new
 * file name, the progress level and the error handling. Failure comes back as false, null or a
 * default resolution.
 */
#include "app/shell/shell_size_link.h"

#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/op_raster_mgr.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

#include <string>

namespace {
constexpr int32_t UNIT_CHANGED = 0x554E4963; // 'UNIc'
} // namespace

PICTURE *SHELL_SIZE_LINK::Current()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

bool SHELL_SIZE_LINK::CurrentPicture(int32_t *width, int32_t *height, int32_t *pixelType, bool *suspended)
{
    PICTURE *picture = Current();
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewCurrPixStore(&store);
    // No picture, no store and a pending error all end here.
    if (store == nullptr || errorPending())
        return false;
    uint32_t w = 0, h = 0;
    Otype type{};
    store->viewSize(&w, &h);
    store->viewPixelType(&type);
    // The outputs are written only once both queries have passed, so a false answer leaves the
    // caller's variables untouched.
    if (errorPending())
        return false;
    *width = int32_t(w);
    *height = int32_t(h);
    *pixelType = int32_t(type);
    *suspended = SESSION_PICTURE_OPS::current()->isUpdateSuspended(picture);
    return true;
}

float SHELL_SIZE_LINK::DocumentResolution()
{
    PICTURE *picture = Current();
    if (picture == nullptr)
        return 72.0f;
    float resolution = 0.0f;
    picture->viewResolution(&resolution);
    // NaN fails the comparison as well and gives 72.
    if (errorPending() || !(resolution > 0.0f))
        return 72.0f;
    return resolution;
}

void SHELL_SIZE_LINK::MeasurementUnitChanged(int unit)
{
    // The application keeps the unit it writes back at exit: without this
    // the preference the dialog just set would be undone then.
    if (m_app != nullptr)
        m_app->m_unit = int16_t(unit);
    // The session hears of the change first; the documents follow only if that broadcast left no
    // error pending.
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->broadcastChange(UNIT_CHANGED);
    if (!errorPending() && m_app != nullptr)
        m_app->UpdateAllDocuments(UNIT_CHANGED);
}

// Up to beginProgress a failure may simply return, since nothing has been opened yet. From there
// on a failed step only skips the later ones, so that control reaches closeProgress whatever
// happened.
template <typename REBUILD>
bool SHELL_SIZE_LINK::Rebuild(const char *title, REBUILD rebuild)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = Current();
    if (session == nullptr || picture == nullptr)
        return false;
    SCRATCH_MANAGER *scratch = session->viewScratchManager();
    OP_RASTER_MGR *names = scratch != nullptr ? scratch->viewRasterManager() : nullptr;
    if (names == nullptr)
        return false;
    char *generated = nullptr;
    names->genPicturePathName(&generated);
    if (errorPending() || generated == nullptr)
        return false;
    // The manager's buffer is overwritten by the next name.
    const std::string name = generated;
    PICTURE_DIRECTORY *directory = PICTURE_DIRECTORY::ofScratchManager(scratch);
    if (errorPending() || directory == nullptr)
        return false;
    session->beginProgress(0, title);
    // The selection is cleared before the rebuild, and an error in doing so keeps the rebuild from
    // starting.
    if (!errorPending())
        picture->clearSelection(TRUE);
    if (!errorPending())
        rebuild(directory, picture, name.c_str());
    // The outcome is read before the nested level opens, so closing the progress cannot change
    // what the rebuild reported.
    const bool failed = errorPending();
    {
        NESTED_LEVEL closing;
        session->closeProgress();
    }
    if (failed)
        session->resetCursors();
    // The second test turns the answer to false if an error is pending after the closing steps,
    // even though the rebuild itself passed.
    return !failed && !errorPending();
}

bool SHELL_SIZE_LINK::ResizeCanvas(int32_t width, int32_t height, int32_t x, int32_t y)
{
    // The lambda borrows the arguments by reference, which holds because Rebuild calls it before
    // returning.
    return Rebuild("Resizing New Canvas", [&](PICTURE_DIRECTORY *directory, PICTURE *picture, const char *name) {
        LONG_POINT corner{x, y};
        directory->resizeCanvas(picture, width, height, &corner, name);
    });
}

bool SHELL_SIZE_LINK::ResizePicture(int32_t width, int32_t height, int32_t resolution)
{
    return Rebuild("Resizing Operation...", [&](PICTURE_DIRECTORY *directory, PICTURE *picture, const char *name) {
        directory->resizePicture(picture, width, height, float(resolution), name);
    });
}

PIX_STORE *SHELL_SIZE_LINK::PicturePixels()
{
    PICTURE *picture = Current();
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewCurrPixStore(&store);
    // A store that was found is still withheld while an error is pending.
    return errorPending() ? nullptr : store;
}

// Compute's OK: the sources opened, a new picture of the smallest width and
// height made in the session's picture folder, computed, committed and
// opened in a new document window.  A failure on the way leaves no new
// picture behind and every source closed again.
#include "app/afx/afx_wnd.h"
#include "app/docview/docview_host.h"
#include "app/panels/dialogs/compute_dialog.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "resources/string_table.h"

#include <algorithm>

namespace {

// Null without an application, a main window or an active child. The IsKindOf test is what makes
// the cast to the MDI frame valid.
CMDIChildWnd *computeActiveChild()
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return nullptr;
    return static_cast<CMDIFrameWnd *>(main)->MDIGetActive();
}

// What the computation opened or made, undone in reverse on every path.
struct COMPUTE_RUN {
    SESSION *session = nullptr;
    // Holds a source only after its open succeeded, so closeSources closes just what this run
    // opened.
    PICTURE *opened[CComputeDialog::SOURCES] = {nullptr, nullptr, nullptr};
    PIX_STORE *stores[CComputeDialog::SOURCES] = {nullptr, nullptr, nullptr};
    // Copies of sources of another pixel type than Source1's.
    PIX_STORE *converted[CComputeDialog::SOURCES] = {nullptr, nullptr, nullptr};
    PICTURE_DIRECTORY *directory = nullptr;
    PICTURE *made = nullptr;
    // True only between a successful open and the close of the made picture; abandon closes it on
    // this flag alone.
    bool madeOpen = false;
    std::string madeName;

    // A converted copy is released before the source it was made from is closed. Entries that were
    // never filled are skipped, so this works after a failure at any stage.
    void closeSources()
    {
        NESTED_LEVEL cleanup;
        for (int n = CComputeDialog::SOURCES - 1; n >= 0; --n) {
            if (converted[n] != nullptr)
                session->releaseTmpStore(&converted[n]);
            if (opened[n] != nullptr)
                opened[n]->close(FALSE);
            opened[n] = nullptr;
        }
    }
    // The made picture is closed before its directory entry is removed by name. The pointer stays
    // set after the close, so a failure later than the commit still removes the picture.
    void abandon()
    {
        NESTED_LEVEL cleanup;
        if (made != nullptr && madeOpen)
            made->close(TRUE);
        madeOpen = false;
        closeSources();
        if (directory != nullptr && !madeName.empty() && made != nullptr)
            directory->removeByName(madeName.c_str());
        session->resetCursors();
    }
};

} // namespace

// Runs as a chain of stages guarded by ok: the first failure skips the later ones and ends in
// abandon. Source1 is required, as it supplies the resolution and pixel type.
void CComputeDialog::ComputeNewImage()
{
    SESSION *session = SESSION::current();
    if (session == nullptr || m_source[0] == nullptr)
        return;
    uint32_t words[2];
    BuildParameters(words);
    session->beginProgress(0, loadString(10014));
    // The fixed 14 is the sum of the later steps 2 + 1 + 10 + 1, and each source taking part adds
    // one. With two sources the total is 16 and the counts run 1, 2, 4, 5, 15, 16. A changed step
    // needs the same change here.
    int32_t total = 14;
    for (int n = 0; n < SOURCES; ++n)
        total += m_source[n] != nullptr && TakesPart(n) ? 1 : 0;
    int32_t done = 0;
    session->beginProgressStep();
    COMPUTE_RUN run;
    run.session = session;
    // Called before the work it counts. An error raised by the report itself also answers false
    // and stops the run.
    const auto step = [&](int32_t counts) {
        done += counts;
        if (!errorPending())
            session->reportProgressCount(done, total);
        return !errorPending();
    };
    bool ok = true;
    for (int n = 0; ok && n < SOURCES; ++n) {
        if (m_source[n] == nullptr || !TakesPart(n))
            continue;
        ok = step(1);
        if (ok)
            m_source[n]->open(FALSE, FALSE);
        ok = ok && !errorPending();
        if (ok) {
            // Recorded before the store is asked for, so a failure there still closes this source.
            run.opened[n] = m_source[n];
            m_source[n]->viewCurrPixStore(&run.stores[n]);
            ok = !errorPending() && run.stores[n] != nullptr;
        }
    }
    // The size, resolution and pixel type of the new picture.
    uint32_t width = 0, height = 0;
    float resolution = 0.0f;
    Otype type = OTYPE_NONE;
    for (int n = 0; ok && n < SOURCES; ++n) {
        if (run.stores[n] == nullptr)
            continue;
        uint32_t w = 0, h = 0;
        run.stores[n]->viewSize(&w, &h);
        // Source1 seeds the size and the others can only shrink it: 800 x 600 with 640 x 900 gives
        // 640 x 600.
        width = n == 0 ? w : std::min(width, w);
        height = n == 0 ? h : std::min(height, h);
    }
    if (ok) {
        run.stores[0]->viewResolution(&resolution);
        run.stores[0]->viewPixelType(&type);
        ok = !errorPending();
    }
    // Written as a negation so that a NaN takes the default as well as zero and negative values.
    if (!(resolution > 0.0f))
        resolution = 72.0f;
    // The kernels read every source as a pixel of Source1's type.
    for (int n = 1; ok && n < SOURCES; ++n) {
        if (run.stores[n] == nullptr)
            continue;
        Otype other = OTYPE_NONE;
        run.stores[n]->viewPixelType(&other);
        if (errorPending() || other == type)
            continue;
        session->viewScratchManager()->viewTmpStore(&run.converted[n], FALSE);
        if (!errorPending() && run.converted[n] != nullptr)
            run.converted[n]->createCopyOf(run.stores[n], type);
        if (!errorPending() && run.converted[n] != nullptr)
            run.converted[n]->open(FALSE);
        ok = !errorPending() && run.converted[n] != nullptr;
    }
    if (ok) {
        session->viewCurrentPicDir(&run.directory);
        OP_RASTER_MGR *names = session->viewScratchNames();
        char *name = nullptr;
        if (!errorPending() && names != nullptr)
            names->genPicturePathName(&name);
        ok = !errorPending() && run.directory != nullptr && name != nullptr;
        if (ok)
            run.madeName = name;
    }
    ok = ok && step(2);
    if (ok) {
        // The cast drops any fraction of the resolution: 72.9 becomes 72.
        run.directory->createPicture(run.madeName.c_str(), width, height, uint32_t(resolution), FormulaColor(),
                                     &run.made, type);
        ok = !errorPending() && run.made != nullptr;
    }
    ok = ok && step(1);
    if (ok) {
        run.made->open(TRUE, FALSE);
        run.madeOpen = !errorPending();
        ok = run.madeOpen;
    }
    ok = ok && step(10);
    if (ok) {
        // Prefers the converted copy. A source that takes no part stays null and is passed on as
        // null.
        const auto source = [&](int n) { return run.converted[n] != nullptr ? run.converted[n] : run.stores[n]; };
        run.made->computeImage(m_nFormula, words, FormulaColor(), source(0), source(1), source(2));
        ok = !errorPending();
    }
    if (ok) {
        run.made->commit();
        ok = !errorPending();
    }
    if (ok) {
        run.made->close(TRUE);
        // Cleared even if the close raised an error, so abandon does not close the picture a
        // second time.
        run.madeOpen = false;
        ok = !errorPending();
    }
    ok = ok && step(1);
    if (ok) {
        session->openNewBred(run.made);
        ok = !errorPending();
    }
    if (!ok) {
        // The cleanup comes before handleError, so the sources are closed before the error is
        // handled.
        run.abandon();
        session->handleError();
        session->closeAllProgress();
        return;
    }
    if (CMDIChildWnd *child = computeActiveChild(); child != nullptr)
        docviewHost().MoveChildBesideToolsPalette(child);
    run.closeSources();
    session->endProgressStep();
    session->closeProgress();
}

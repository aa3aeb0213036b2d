// The save road of the picture document: Save, Save As, the central
// SaveDocument and the saves by extension.
//
// What the road guarantees: a file is never written in place.  A foreign
// format is written under a temporary name beside the destination and takes
// the destination's name only when the whole write succeeded; the native
// format's own write does the same.  So a failed save leaves whatever was at
// the destination (and a file the picture still reads from, such as the
// source of a picture read on demand, is never deleted under it).  A failed
// save leaves the modified flag set and the recent-file list alone.
#include "app/docview/tessaly_doc.h"

#include "app/afx/afx_common_dlg.h"
#include "app/docview/docview_host.h"
#include "editor/bred.h"
#include "editor/session_picture_ops.h"
#include "formats/custom_file_select.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/export_options.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "picture/picture/picture.h"
#include "platform/free_space.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr const char W_SAVE_DOCUMENT[] = "CTessalyDoc::SaveDocument( )";

std::string folderOf(const std::string &path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A name beside the destination that no file has yet.
std::string stagingNameFor(const std::string &path)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = path + ".lwsave-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        std::error_code ignored;
        if (!std::filesystem::exists(name, ignored))
            return name;
    }
    return path + ".lwsave";
}

struct EXTENSION_CODE {
    const char *extension;
    int16_t code;
};

// The formats Save As writes, by the extension of the chosen name.
constexpr EXTENSION_CODE kSaveAsExtensions[] = {
    {"tsy", 1},  {"tif", 2},  {"tiff", 2}, {"bmp", 10}, {"eps", 6},  {"gif", 15}, {"jpg", 14},
    {"jpeg", 14}, {"pic", 3}, {"psd", 4},  {"png", 19}, {"sct", 7},  {"tga", 12}, {"raw", 16},
};

// The formats a save by extension writes (stills and animations).
constexpr EXTENSION_CODE kByExtension[] = {
    {"gif", 15}, {"png", 19}, {"tif", 2}, {"tiff", 2}, {"bmp", 10}, {"jpg", 14}, {"jpeg", 14}, {"avi", 20}, {"tga", 12},
};

template <std::size_t N> int16_t codeOf(const char *path, const EXTENSION_CODE (&table)[N])
{
    if (path == nullptr)
        return 0;
    const std::string text = path;
    const std::size_t dot = text.rfind('.');
    const std::size_t slash = text.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    const std::string extension = text.substr(dot + 1);
    for (const EXTENSION_CODE &entry : table)
        if (strcasecmp(extension.c_str(), entry.extension) == 0)
            return entry.code;
    return 0;
}

// Our own format's file beside an image file, of the image's name.
std::string nativeNameBeside(const std::string &imagePath)
{
    if (imagePath.empty())
        return {};
    return std::filesystem::path(imagePath).replace_extension(".tsy").string();
}

// The Save As filter index mapped to its format.
constexpr int16_t kFilterCodes[] = {1, 2, 10, 6, 15, 14, 3, 4, 19, 7, 12, 16};

} // namespace

int16_t CTessalyDoc::FormatCodeOfExtension(const char *path) { return codeOf(path, kByExtension); }

int64_t CTessalyDoc::EstimateSaveBytes(int16_t formatCode)
{
    if (m_pPicture == nullptr)
        return 0;
    if (formatCode == 1) {
        SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
        return ops != nullptr ? int64_t(ops->viewSaveBytes(m_pPicture)) : 0;
    }
    int32_t width = 0, height = 0;
    m_pPicture->viewRefSize(&width, &height);
    if (errorPending())
        return 0;
    // Three colour bytes a pixel and a header, in 64 bits: a picture past
    // 2 GiB is not a negative size.
    return 3 * int64_t(std::max(width, 0)) * int64_t(std::max(height, 0)) + 1024;
}

// ---- Save

void CTessalyDoc::OnFileSave()
{
    if (m_pPicture == nullptr)
        return;
    if (m_bNeverSaved) {
        // A picture read from an image file is offered a file of our own
        // format beside the image, under the image's name.
        const std::string beside = m_bReadFromImage ? nativeNameBeside(GetPathName()) : std::string();
        SaveAs(beside.empty() ? nullptr : beside.c_str());
        return;
    }
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    bool progressOpen = false;
    if (!m_pPicture->isOpenVersion()) {
        if (!session->askMessage(3035))
            return;
        session->beginProgress(0, loadString(10012));
        session->beginProgressStep();
        progressOpen = true;
        session->reportProgress(1.0f);
        m_pPicture->convertToOpenVersion();
        // The lens editor lists the operations of the version now open.
        if (!errorPending())
            session->noteOpLayersChanged();
        if (!errorPending()) {
            docviewHost().SnapshotReverted();
            WriteTitle(GetDisplayName());
        }
    }
    BOOL saved = FALSE;
    if (!errorPending())
        saved = session->savePicture(m_pPicture);
    if (progressOpen) {
        session->resetCursors();
        session->endProgressStep();
        session->closeProgress();
    }
    // Only a picture that reached its file counts as saved.
    if (saved && !errorPending())
        ClearPictureModified();
    showPendingDocviewError();
}

// ---- Save As

void CTessalyDoc::OnFileSaveAs() { SaveAs(nullptr); }

void CTessalyDoc::SaveAs(const char *proposedName)
{
    if (m_pPicture == nullptr)
        return;
    SESSION *session = SESSION::current();
    std::string filter;
    const char *defaultExtension = "TSY";
    if (m_nFrameCount != 0) {
        filter = loadString(147);
        m_nFormatCode = 15;
        defaultExtension = "GIF";
    } else {
        for (int32_t id : {144, 145, 146, 160, 147, 148, 149, 151, 162, 153, 155, 156})
            filter += loadString(id);
    }
    std::string proposed = proposedName != nullptr ? std::string(proposedName) : GetTitle().substr(0, 260);
    if (proposedName == nullptr && m_nFormatCode != 1) {
        if (std::size_t open = proposed.find('('); open != std::string::npos)
            proposed = proposed.substr(open + 1);
        if (std::size_t dot = proposed.find('.'); dot != std::string::npos)
            proposed = proposed.substr(0, dot);
    }
    // The first new picture's title ends in blanks ("untitled  "): a file
    // name keeps no blanks before its extension.
    proposed.erase(proposed.find_last_not_of(' ') + 1);
    // A save dialog takes new names: no must-exist flag.
    CFileDialog dialog(FALSE, defaultExtension, proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.c_str());
    dialog.m_ofn.lpstrTitle = "Save As";
    dialog.m_ofn.nFilterIndex = 1;
    if (m_pPicture->isSuspended()) {
        if (session != nullptr)
            session->showMessage(4077, 0, 0);
        return;
    }
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    if (path.empty())
        return;
    DWORD index = m_nFrameCount != 0 ? 5 : dialog.GetFilterIndex();
    int16_t code = m_nFrameCount != 0 ? int16_t(15) : codeOf(path.c_str(), kSaveAsExtensions);
    if (code == 0)
        code = index >= 1 && index <= std::size(kFilterCodes) ? kFilterCodes[index - 1] : int16_t(1);

    // The picture's own file is saved in place; any other file open in this
    // program or not writable is refused, and never stands for the old one.
    const TY_PATH *own = m_pPicture->viewFilePath();
    std::error_code ignored;
    const bool ownFile = own != nullptr && std::filesystem::equivalent(own->viewString(), path, ignored);
    if (ownFile) {
        if (code == 1) {
            OnFileSave();
            return;
        }
        if (session != nullptr)
            session->showMessage(4014, 0, 0);
        return;
    }
    const bool existedBefore = std::filesystem::exists(path, ignored);
    bool probeFailed = false;
    if (FILE *probe = std::fopen(path.c_str(), existedBefore ? "r+b" : "ab"); probe != nullptr)
        std::fclose(probe);
    else
        probeFailed = true;
    if (probeFailed) {
        if (session != nullptr)
            session->showMessage(4014, 0, 0);
        return;
    }
    if (SaveDocument(path.c_str(), code, 1, nullptr)) {
        if (code == 1) {
            m_nFormatCode = 1;
            StorePath(path.c_str());
            m_bNeverSaved = FALSE;
            SetPathName(path.c_str(), FALSE);
        }
        ClearPictureModified();
        if (CWinApp *app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr)
            docviewHost().DocumentSaved(this, path.c_str());
        if (!docviewHost().IsOpeningSessionPicture())
            docviewHost().AddToRecentFileList(path.c_str());
        return;
    }
    SaveFailedProbeCleanup(path.c_str(), existedBefore);
    showPendingDocviewError();
}

void CTessalyDoc::FollowPictureInOtherDocuments(const char *path)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents()) {
            auto *other = dynamic_cast<CTessalyDoc *>(doc);
            if (other == nullptr || other == this || other->m_pPicture != m_pPicture)
                continue;
            other->m_nFormatCode = 1;
            other->m_bNeverSaved = FALSE;
            other->m_bReadFromImage = FALSE;
            other->StorePath(path);
            other->SetPathName(path, FALSE);
            other->WriteTitle(other->GetDisplayName());
            if (app->m_pMainWnd != nullptr)
                docviewHost().DocumentSaved(other, path);
        }
}

void CTessalyDoc::ClearPictureModified()
{
    SetModifiedFlag(FALSE);
    CWinApp *app = AfxGetApp();
    if (app == nullptr || m_pPicture == nullptr)
        return;
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            if (auto *other = dynamic_cast<CTessalyDoc *>(doc); other != nullptr && other->m_pPicture == m_pPicture)
                other->SetModifiedFlag(FALSE);
}

BOOL CTessalyDoc::SaveFailedProbeCleanup(const char *path, BOOL existedBefore)
{
    // The empty file the probe made goes again; a file the user agreed to
    // replace stays as it was.
    if (existedBefore)
        return FALSE;
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored) && std::filesystem::file_size(path, ignored) == 0)
        std::filesystem::remove(path, ignored);
    return TRUE;
}

// ---- The central save

BOOL CTessalyDoc::SaveDocument(const char *path, int16_t formatCode, uint8_t flag, SAVE_REQUEST *request)
{
    if (m_pPicture == nullptr || path == nullptr || *path == '\0')
        return FALSE;
    SESSION *session = SESSION::current();
    const std::string destination = path;
    theFileSelect().prepareExport(path, formatCode, FALSE);
    if (errorPending())
        return FALSE;

    // Free space, in 64 bits on both sides.
    const int64_t estimate = EstimateSaveBytes(formatCode);
    if (errorPending())
        return FALSE;
    uint64_t freeBytes = 0;
    if (!queryFreeSpace(folderOf(destination).c_str(), &freeBytes)) {
        if (session != nullptr)
            session->showFormattedMessage(4500, path, nullptr, MB_ICONQUESTION);
        return FALSE;
    }
    if (estimate >= 0 && uint64_t(estimate) >= freeBytes) {
        const uint64_t kilobytes = (uint64_t(estimate) - freeBytes + 1024) >> 10;
        // Proceed (the first button) goes on; Abort stops.
        if (session == nullptr || session->showFormattedMessage(3032, std::to_string(kilobytes).c_str(), path) != 0)
            return FALSE;
    }

    // A picture still reading its source file on demand reads it all now:
    // its store is needed, and the file may be the one about to be replaced.
    if (m_pPicture->isDeferred())
        m_pPicture->readDeferredFile();
    if (errorPending())
        return FALSE;

    // The store and the options of the format.
    PIX_STORE *store = request != nullptr && request->store != nullptr ? request->store : nullptr;
    if (store == nullptr)
        m_pPicture->viewSrcPixStore(&store);
    if (store == nullptr) {
        reportError(-30801, "store not set", W_SAVE_DOCUMENT);
        return FALSE;
    }
    EXPORT_OPTIONS options;
    options.save_request = request;
    (void)flag;
    if (request == nullptr || request->dialog == nullptr) {
        if (!options.selectOptions(path, m_pPicture, formatCode) || errorPending())
            return FALSE;
    }
    if (!ChooseFormatOptions(formatCode, request, store, &options))
        return FALSE;

    if (formatCode == 1) {
        const TY_PATH *own = m_pPicture->viewFilePath();
        TY_PATH target(path);
        const bool moved = own == nullptr || !own->equals(target);
        if (!moved) {
            if (session == nullptr || !session->savePicture(m_pPicture))
                return FALSE;
        } else {
            // The picture's own write goes through a name beside the
            // destination too, and moves the picture there.
            m_pPicture->saveAs(&target, m_pPicture->keepsSrcInFile());
        }
        if (errorPending())
            return FALSE;
        // The picture now lives in a file of the user's choosing.
        m_bNeverSaved = FALSE;
        m_bReadFromImage = FALSE;
        if (m_pBred != nullptr)
            m_pBred->repaintWindow();
        WriteTitle(GetDisplayName());
        if (moved)
            FollowPictureInOtherDocuments(path);
        if (session != nullptr)
            session->resetCursors();
        return TRUE;
    }

    // An animated GIF of the named versions: their frames rendered first.
    EXPORT_ANIMATION animation;
    std::vector<PIX_STORE *> frames;
    const bool animated = formatCode == 15 && m_nFrameCount > 1 && m_frameNames.size() > 1;
    if (animated) {
        if (m_pAnimationTiming != nullptr)
            animation = *m_pAnimationTiming;
        animation.frames.clear();
        if (!RenderAnimationFrames(&frames)) {
            ReleaseAnimationFrames(&frames);
            return FALSE;
        }
        animation.frames = frames;
        options.animation_settings = &animation;
        options.animation_picture = m_pPicture;
    }

    const std::string staging = stagingNameFor(destination);
    TY_PATH stagingPath(staging.c_str());
    theFileSelect().exportPicture(&stagingPath, formatCode, m_pPicture, &options);
    if (animated)
        ReleaseAnimationFrames(&frames);
    std::error_code failed;
    if (!errorPending())
        std::filesystem::rename(staging, destination, failed);
    if (errorPending() || failed) {
        std::error_code ignored;
        std::filesystem::remove(staging, ignored);
        if (!errorPending())
            reportError(ERR_UNSUPPORTED_EXPORT, "The picture could not be written to its path", W_SAVE_DOCUMENT);
        if (session != nullptr)
            session->resetCursors();
        return FALSE;
    }
    if (m_pBred != nullptr)
        m_pBred->repaintWindow();
    if (session != nullptr)
        session->resetCursors();
    return TRUE;
}

// Shows a format's dialog; TRUE for OK.
template <class DIALOG> static Boolean showOwn(DIALOG *own) { return own->doModal(); }
// The GIF dialog renders its previews and takes the picture's colour count
// before it shows; a picture it cannot read stops the save.
static Boolean showOwn(CSaveGifDialog *own) { return own->runModal(); }

// The format's own dialog for JPEG, GIF, PNG and BMP: the request's preset
// one when it has one of that kind, else one shown now (Cancel stops).
template <class DIALOG> static DIALOG *presetOrShown(SAVE_REQUEST *request, DIALOG *own)
{
    if (request != nullptr)
        if (auto *preset = dynamic_cast<DIALOG *>(request->dialog); preset != nullptr)
            return preset;
    return showOwn(own) ? own : nullptr;
}

BOOL CTessalyDoc::ChooseFormatOptions(int16_t formatCode, SAVE_REQUEST *request, PIX_STORE *store,
                                      EXPORT_OPTIONS *options)
{
    switch (formatCode) {
    case 14: {
        CSaveJpegDialog own(256);
        CSaveJpegDialog *dialog = presetOrShown(request, &own);
        if (dialog == nullptr)
            return FALSE;
        options->format_value = int16_t(dialog->viewQualityFactor());
        return TRUE;
    }
    case 15: {
        CSaveGifDialog own(TRUE, 256, FALSE, FALSE, nullptr);
        own.setSource(store, nullptr);
        CSaveGifDialog *dialog = presetOrShown(request, &own);
        if (dialog == nullptr)
            return FALSE;
        options->max_colors = dialog->viewColors();
        options->has_transparency = dialog->viewTransparency() ? 1 : 0;
        if (options->has_transparency != 0 && dialog->viewTransparencyColor() != nullptr) {
            const uint8_t *rgb = dialog->viewTransparencyColor();
            options->transparency_color = int32_t(rgb[0]) << 16 | int32_t(rgb[1]) << 8 | int32_t(rgb[2]);
        }
        options->is_interlaced = dialog->viewInterlace();
        return TRUE;
    }
    case 19: {
        CBitsPerPixelDialog own;
        CBitsPerPixelDialog *dialog = presetOrShown(request, &own);
        if (dialog == nullptr)
            return FALSE;
        options->format_value = dialog->viewBits();
        return TRUE;
    }
    case 10: {
        CBmpOptionDialog own;
        CBmpOptionDialog *dialog = presetOrShown(request, &own);
        if (dialog == nullptr)
            return FALSE;
        options->format_value = dialog->viewDepth();
        options->bmp_kind = dialog->viewKind();
        return TRUE;
    }
    case 1: case 2: case 3: case 4: case 6: case 7: case 12: case 16: case 20:
        return TRUE;
    default:
        // Formats the options know nothing of (Photoshop 2, Scitex LW, Photo
        // CD, MacPaint, Sun, PICT resource) are not written.
        return FALSE;
    }
}

// ---- Saves by extension

BOOL CTessalyDoc::SaveByExtension(const char *path, SAVE_REQUEST *request)
{
    const int16_t code = FormatCodeOfExtension(path);
    if (code == 0) {
        std::string message = std::string("No picture format is written for the name ") + (path != nullptr ? path : "");
        reportError(ERR_UNSUPPORTED_EXPORT, message.c_str(), "CTessalyDoc::SaveByExtension( )");
        return FALSE;
    }
    if (!SaveDocument(path, code, 1, request))
        return FALSE;
    ClearPictureModified();
    if (CWinApp *app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr)
        docviewHost().DocumentSaved(this, path);
    if (!docviewHost().IsOpeningSessionPicture())
        docviewHost().AddToRecentFileList(path);
    return TRUE;
}

BOOL CTessalyDoc::SaveAnimation(PICTURE *picture, const std::vector<std::string> *frameNames,
                                const std::vector<int32_t> *frameDelays, int32_t frameCount, const char *path,
                                SAVE_REQUEST *request, const EXPORT_ANIMATION *timing)
{
    if (errorPending())
        return FALSE;
    CTessalyDoc document(picture, frameNames, frameDelays, frameCount);
    document.m_pAnimationTiming = timing;
    return document.SaveByExtension(path, request);
}

// ---- The frames of an animation

namespace {

// A copy of the image in a scratch store of the session's, appended to the
// frames; the copy goes again when it cannot be made.
void keepFrameCopy(PIX_STORE *image, std::vector<PIX_STORE *> *frames)
{
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession("CTessalyDoc::RenderAnimationFrames( )");
    if (errorPending())
        return;
    PIX_STORE *copy = nullptr;
    scratch->viewSimpleStore(&copy);
    if (!errorPending())
        copy->createCopyOf(image, 0);
    if (!errorPending()) {
        frames->push_back(copy);
        return;
    }
    NESTED_LEVEL cleanup;
    if (copy != nullptr)
        SCRATCH_MANAGER::releaseTmpStore(scratch, &copy);
}

// One run of the picture's generation, image by image: the start version
// and the count images between it and the end version.
void renderRun(PICTURE *picture, const std::string &start, const std::string &end, int32_t count,
               std::vector<PIX_STORE *> *frames)
{
    while (!errorPending()) {
        uint8_t flag = 0;
        PIX_STORE *image = nullptr;
        picture->generateIntermediaImages(start.c_str(), end.c_str(), count, nullptr, FALSE, FALSE, &image, &flag);
        // The call that ends the run answers with the flag set.
        if (errorPending() || flag != 0 || image == nullptr)
            return;
        keepFrameCopy(image, frames);
    }
}

} // namespace

BOOL CTessalyDoc::RenderAnimationFrames(std::vector<PIX_STORE *> *frames)
{
    if (m_pPicture == nullptr)
        return FALSE;
    const Boolean wasFast = m_pPicture->isInFastMode();
    const size_t names = m_frameNames.size();
    for (size_t i = 0; i + 1 < names && !errorPending(); ++i) {
        const int32_t count = i < m_frameDelays.size() ? std::max(m_frameDelays[i], 0) : 0;
        renderRun(m_pPicture, m_frameNames[i], m_frameNames[i + 1], count, frames);
    }
    if (!errorPending() && names > 0)
        renderRun(m_pPicture, m_frameNames.back(), m_frameNames.back(), 0, frames);
    const bool failed = errorPending();
    {
        NESTED_LEVEL cleanup;
        if (!m_pPicture->isOpenVersion())
            m_pPicture->returnToOpenVersion(wasFast);
    }
    return failed || errorPending() ? FALSE : TRUE;
}

void CTessalyDoc::ReleaseAnimationFrames(std::vector<PIX_STORE *> *frames)
{
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession();
    for (PIX_STORE *frame : *frames)
        SCRATCH_MANAGER::releaseTmpStore(scratch, &frame);
    frames->clear();
    clearError();
}

// The animation export: the export dialog loop and its writers.  One file
// (an animated GIF or an AVI movie) is written from the rendered frames
// list through the file layer; a sequence writes every frame of the chosen
// range as a still file of its own through the document's save road, named
// after the chosen name with the frame's number, and may add a web page
// that plays them.  The selected keyframes can also be handed to the
// document's animation writer, which renders their frames itself.
#include "app/shell/shell_keyframes.h"

#include "app/animation/anim_file_dialog.h"
#include "app/animation/avi_compressor_dialog.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/docview/tessaly_doc.h"
#include "editor/session.h"
#include "formats/custom_file_select.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/export_options.h"
#include "formats/frame_list_avi.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int32_t STRING_UNTITLED_FILE = 5503;
constexpr int32_t STRING_EXPORT_FILTER = 5500;
constexpr int32_t STRING_SAVE_DOCUMENT = 10012;
constexpr const char W_EXPORT[] = "CShellKeyframes::ExportSingleFile( )";

struct SEQUENCE_FORMAT {
    const char *extension;  // upper case, without the point
    int16_t code;
};
// Every extension here has three letters. The sequence writers rely on this when they cut the last
// four characters, point included, off the path, so a longer one such as "JPEG" could not simply
// be added.
constexpr SEQUENCE_FORMAT kSequenceFormats[] = {
    {"GIF", FORMAT_GIF}, {"TIF", FORMAT_TIFF}, {"TGA", FORMAT_TARGA},
    {"PNG", FORMAT_PNG}, {"BMP", FORMAT_BMP},  {"JPG", FORMAT_JPEG},
};

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for letters outside ASCII.
std::string upperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The extension of a path without its point ("" when it has none).
std::string extensionOf(const std::string &path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A point before the last slash belongs to a folder name: "/a.b/walk" has no extension, while
    // "/a.b/walk.gif" gives "gif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// The case of the extension does not matter. 0 means that it is not a sequence format, and callers
// then write nothing.
int16_t sequenceFormatOf(const std::string &extension)
{
    const std::string upper = upperCase(extension);
    for (const SEQUENCE_FORMAT &format : kSequenceFormats)
        if (upper == format.extension)
            return format.code;
    return 0;
}

// The members of a frames list in order (the list keeps them).
std::vector<PIX_STORE *> framesOf(PERS_LINKED_LIST *list)
{
    std::vector<PIX_STORE *> frames;
    Boolean found = FALSE;
    PERS_OBJECT *member = nullptr;
    list->viewFirst(&member, &found);
    // A pending error ends the walk, so the result may be shorter than the list; members that are
    // not a PIX_STORE are left out.
    while (found && !errorPending()) {
        if (auto *store = dynamic_cast<PIX_STORE *>(member); store != nullptr)
            frames.push_back(store);
        list->viewNext(&member, &found);
    }
    return frames;
}

// The export's range of a list of n frames, first to last inclusive.
void rangeOf(const ANIM_EXPORT_PARAMS *params, int32_t n, int32_t *first, int32_t *last)
{
    // For 10 frames the entire range is 0 to 9; for an empty list it is 0 to -1, which loops treat
    // as nothing to do. In the other mode only the start is bounded, at 0, so callers must hold
    // the end against n themselves.
    if (params->rangeMode == ANIM_RANGE_ENTIRE) {
        *first = 0;
        *last = n - 1;
        return;
    }
    *first = std::max(params->firstFrame, 0);
    *last = params->lastFrame;
}

// The export's compressor chooser: the program's own over the compressor
// block, preset with the code and quality the writer had.
class SHELL_AVI_CHOOSER : public AVI_COMPRESSOR_CHOOSER {
public:
    bool chooseCompressor(const char *title, uint32_t *compressor, int32_t *quality,
                          std::vector<uint8_t> *state) override
    {
        (void)state;
        // The block carries the choice both ways: it goes in with the caller's code and quality,
        // and these are copied back only after the dialog is accepted. A cancel leaves the
        // caller's values untouched.
        COMPVARS block = COMPVARS::Defaults();
        block.fccHandler = *compressor;
        block.lQ = *quality;
        CWinApp *app = AfxGetApp();
        if (!AviChooseCompressor(app != nullptr ? app->m_pMainWnd : nullptr, &block, title))
            return false;
        *compressor = block.fccHandler;
        *quality = block.lQ;
        return true;
    }
};

// The single shared instance; its address is how InstallAviChooser recognises its own chooser.
SHELL_AVI_CHOOSER theShellAviChooser;

} // namespace

// Removal takes out only this chooser, so one installed since by other code stays in place.
void CShellKeyframes::InstallAviChooser(BOOL bInstall)
{
    if (bInstall)
        installAviCompressorChooser(&theShellAviChooser);
    else if (currentAviCompressorChooser() == &theShellAviChooser)
        installAviCompressorChooser(nullptr);
}

// With base "walk" and number 7, ".gif" gives "walk00007.gif" and ".jpg" gives "walk7.jpg". The
// comparison is case-sensitive, so ".JPG" gives "walk00007.JPG".
std::string CShellKeyframes::SequenceFrameName(const std::string &base, int32_t number, const std::string &extension)
{
    char digits[16];
    // Only ".jpg" as written is numbered without leading zeros; a number
    // past five digits keeps all of them.
    std::snprintf(digits, sizeof digits, extension == ".jpg" ? "%d" : "%05d", int(number));
    return base + digits + extension;
}

// ---- 1155: the export dialog loop

void CShellKeyframes::OnExport(CSize *size)
{
    PICTURE *picture = KeyframePicture();
    if (picture == nullptr)
        return;
    StoreVersion(picture);
    int32_t width = 0, height = 0;
    if (!errorPending())
        picture->viewRefSize(&width, &height);
    // An error from storing the version or reading the size ends the export here, before the
    // caller's size or the player has been touched.
    if (ShowError())
        return;
    if (size != nullptr)
        *size = CSize{width, height};
    // The export dialog's player shows the frames at the picture's size.
    CEffectKeyframeDialog *window = KeyframesWindow();
    window->Player().SetLargeViewRect(width, height);
    window->Player().SetDisplayMode(1);
    FreeFrames();
    window->Player().SetFramesReady(TRUE);

    CSaveGifDialog gifOptions(TRUE, 256, FALSE, FALSE, nullptr);
    // These settings live outside the loop, so every new dialog opens with what the previous one
    // returned.
    int32_t total = SelectedFrameTotal(), from = 1, to = total, rate = 30, pause = 0, plays = -1;
    BOOL firstOpening = TRUE;
    // The dialog comes back after each export, and only leaving it without OK ends the loop. A
    // name whose extension does not suit the chosen kind writes nothing and also brings the dialog
    // back.
    for (;;) {
        CAnimFileDialog dialog(FALSE, s_lastExtension.c_str(), loadString(STRING_UNTITLED_FILE),
                               OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, loadString(STRING_EXPORT_FILTER),
                               m_pMainFrame);
        dialog.m_ofn.nFilterIndex = s_lastFilterIndex;
        dialog.SetExportSettings(total, from, to, rate, pause, plays, m_pMainFrame, &m_thumbnails, window,
                                 firstOpening, &gifOptions);
        if (dialog.DoModal() != IDOK)
            break;
        firstOpening = FALSE;
        dialog.GetExportSettings(&total, &from, &to, &rate, &pause, &plays, &gifOptions);
        ANIM_EXPORT_PARAMS params = dialog.GetExportParams();
        // The upper-case copy is only for comparing; s_lastExtension keeps the extension as it was
        // typed, and a name without one leaves the previous value.
        const std::string extension = upperCase(extensionOf(params.path));
        if (!extension.empty())
            s_lastExtension = extensionOf(params.path);
        s_lastFilterIndex = dialog.GetFilterIndex();
        // GIF is valid in both branches, so IsSequence decides whether it becomes one animated
        // file or a run of stills. AVI is accepted only as a single file.
        if (!dialog.IsSequence() && (extension == "GIF" || extension == "AVI"))
            ExportSingleFile(&params);
        else if (dialog.IsSequence() && sequenceFormatOf(extension) != 0)
            ExportSequence(&params);
    }
    FreeFrames();
}

// ---- 1157: one animated file

void CShellKeyframes::ExportSingleFile(ANIM_EXPORT_PARAMS *params)
{
    PICTURE *picture = KeyframePicture();
    if (params == nullptr || picture == nullptr)
        return;
    PERS_LINKED_LIST *list = FramesList(FALSE);
    if (list == nullptr || errorPending()) {
        ShowError();
        return;
    }
    const std::string extension = upperCase(extensionOf(params->path));
    // Anything but AVI is treated as GIF, so the caller must let only these two through, as
    // OnExport does.
    const int16_t format = extension == "AVI" ? FORMAT_AVI : FORMAT_GIF;
    // options holds plain pointers to animation and movie, so all three are declared at this level
    // to stay alive until exportPicture has returned.
    EXPORT_OPTIONS options;
    EXPORT_ANIMATION animation;
    FRAME_LIST_AVI_OPTIONS movie;
    const int32_t n = list->viewCount();
    int32_t first = 0, last = 0;
    rangeOf(params, n, &first, &last);
    if (format == FORMAT_GIF) {
        animation.frames = framesOf(list);
        animation.frame_rate = float(std::max(params->frameRate, 1));
        animation.loop_pause = float(std::max(params->loopPause, 0));
        // Both ends are held within the list: with 10 frames a last frame of 50 becomes 9. The
        // inner max keeps the upper bound at 0 for an empty list, because std::clamp requires that
        // it not be below the lower one.
        animation.start = params->rangeMode == ANIM_RANGE_ENTIRE ? 0 : std::clamp(first, 0, std::max(n - 1, 0));
        animation.end = params->rangeMode == ANIM_RANGE_ENTIRE ? 0 : std::clamp(last, 0, std::max(n - 1, 0));
        animation.repeat_count = params->playCount;
        options.animation_settings = &animation;
        options.animation_picture = picture;
        // The colour, transparency and interlace choices are taken only from a GIF options dialog;
        // with null or another kind the defaults of EXPORT_OPTIONS stand.
        if (auto *gif = dynamic_cast<CSaveGifDialog *>(params->options); gif != nullptr) {
            options.max_colors = gif->viewColors();
            options.has_transparency = gif->viewTransparency() ? 1 : 0;
            options.is_interlaced = gif->viewInterlace();
        }
    } else {
        movie.frames_per_second = std::max(params->frameRate, 1);
        // The pause is multiplied in 64 bits and then capped: 3 becomes 3000, while 3000000 would
        // give 3000000000 and is held at INT32_MAX.
        movie.pause_milliseconds = int32_t(std::min<int64_t>(int64_t(std::max(params->loopPause, 0)) * 1000, INT32_MAX));
        movie.all_frames = params->rangeMode == ANIM_RANGE_ENTIRE ? 1 : 0;
        movie.first_frame = first;
        // The movie's end lies one past the last frame, so a last frame of 9 is passed as 10.
        // INT32_MAX is passed unchanged because adding one would overflow.
        movie.end_frame = last < INT32_MAX ? last + 1 : last;
        const COMPVARS block = params->aviOptions != nullptr ? *params->aviOptions : COMPVARS::Defaults();
        // A zero code means that no compressor was chosen, and the movie options keep their own
        // default.
        if (block.fccHandler != 0)
            movie.compressor = block.fccHandler;
        movie.quality = block.lQ;
        options.movie_frames = list;
        options.movie_options = &movie;
    }
    // Written beside the destination and renamed when whole.
    const std::string staging = params->path + ".lwsave-" + std::to_string(::getpid());
    TY_PATH stagingPath(staging.c_str());
    // Preparing and writing both use the staging name, so a failed export does not touch an
    // existing file at the destination. The process id in the name keeps two running copies of the
    // program apart.
    theFileSelect().prepareExport(staging.c_str(), format, FALSE);
    if (!errorPending())
        theFileSelect().exportPicture(&stagingPath, format, picture, &options);
    std::error_code failed;
    // The rename replaces an existing file, and the error_code form reports failure through failed
    // instead of throwing.
    if (!errorPending())
        std::filesystem::rename(staging, params->path, failed);
    // Both kinds of failure remove the staging file. A new error is reported only when none is
    // pending, so a failed rename gets a message and an earlier export error keeps its own.
    if (errorPending() || failed) {
        std::error_code ignored;
        std::filesystem::remove(staging, ignored);
        if (!errorPending())
            reportError(ERR_UNSUPPORTED_EXPORT, "The animation could not be written to its path", W_EXPORT);
    }
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->resetCursors();
    ShowError();
}

// ---- 1159: a sequence from the frames list

BOOL CShellKeyframes::WriteSequenceFrame(ANIM_EXPORT_PARAMS *params, PIX_STORE *frame, const std::string &path)
{
    PICTURE *picture = KeyframePicture();
    // The format comes from the finished path, so the name and the contents of a frame's file
    // cannot disagree.
    const int16_t format = sequenceFormatOf(extensionOf(path));
    if (picture == nullptr || format == 0)
        return FALSE;
    SAVE_REQUEST request;
    request.dialog = params->options;
    request.store = frame;
    // A document made just for this call lends its save road; the pixels to write travel in
    // request.store and the format's options in request.dialog.
    CTessalyDoc writer(picture, nullptr, nullptr, 0);
    return writer.SaveDocument(path.c_str(), format, 1, &request);
}

void CShellKeyframes::ExportSequence(ANIM_EXPORT_PARAMS *params)
{
    if (params == nullptr || KeyframePicture() == nullptr)
        return;
    PERS_LINKED_LIST *list = FramesList(FALSE);
    if (list == nullptr || errorPending()) {
        ShowError();
        return;
    }
    const int32_t n = list->viewCount();
    // The last four characters are taken as the extension, so the path must be longer than that.
    // "/tmp/walk.gif" splits into "/tmp/walk" and ".gif".
    if (params->path.size() <= 4)
        return;
    const std::string base = params->path.substr(0, params->path.size() - 4);
    const std::string extension = params->path.substr(params->path.size() - 4);
    int32_t first = 0, last = 0;
    rangeOf(params, n, &first, &last);
    // This also covers an empty list, since first is at least 0. It has to come before the
    // progress display is opened, because nothing would close it on this return.
    if (first >= n)
        return;
    SESSION *session = SESSION::current();
    if (session != nullptr) {
        session->beginProgress(0, loadString(STRING_SAVE_DOCUMENT));
        session->beginProgressStep();
    }
    // The range's end may lie past the list, hence the separate test against n. Files are numbered
    // by place in the list and not from zero, so a range from 3 starts with 00003.
    for (int32_t v = first; v <= last && v < n && !errorPending(); ++v) {
        if (session != nullptr)
            session->reportProgressCount(v - first, n);
        PERS_OBJECT *member = nullptr;
        if (!errorPending())
            list->viewAt(v, &member);
        if (auto *frame = dynamic_cast<PIX_STORE *>(member); frame != nullptr && !errorPending())
            WriteSequenceFrame(params, frame, SequenceFrameName(base, v, extension));
    }
    // The page gets the number of frames in the part of the range that exists: first 2, last 50
    // and 10 frames give 9 - 2 + 1 = 8. A range that ends before it starts gives 0.
    if (!errorPending())
        WriteWebPage(params, base, extension, first, std::max(std::min(last, n - 1) - first + 1, 0));
    // Reached after a failure too, so the progress display is closed before ShowError runs.
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->endProgressStep();
        session->closeProgress();
    }
    ShowError();
}

// ---- 1158: a sequence made frame by frame

void CShellKeyframes::ExportSequenceOnTheFly(ANIM_EXPORT_PARAMS *params)
{
    PICTURE *picture = KeyframePicture();
    int firstRow = 0, lastRow = 0;
    // At least two selected rows are needed, because images are generated between one keyframe and
    // the next.
    if (params == nullptr || picture == nullptr || params->path.size() <= 4 ||
        !KeyframesWindow()->GetSelectedFrameRange(&firstRow, &lastRow) || lastRow <= firstRow)
        return;
    const std::vector<ROW> rows = Rows();
    const std::string base = params->path.substr(0, params->path.size() - 4);
    const std::string extension = params->path.substr(params->path.size() - 4);
    // The total is not worked out beforehand, so the entire range is left open at the top.
    int32_t first = 0, last = INT32_MAX;
    if (params->rangeMode != ANIM_RANGE_ENTIRE) {
        first = std::max(params->firstFrame, 0);
        last = params->lastFrame;
    }
    // Read before any image is generated, so that the picture can be returned in the mode it had.
    const Boolean wasFast = picture->isInFastMode();
    SESSION *session = SESSION::current();
    if (session != nullptr) {
        session->beginProgress(0, loadString(STRING_SAVE_DOCUMENT));
        session->beginProgressStep();
    }
    // Counts images across all intervals, including those before the range, so a file's number
    // does not depend on where the range starts.
    int32_t number = 0;
    // Each interval's images (the keyframe, then its in-between frames),
    // then the last keyframe alone.
    for (int row = firstRow; row <= lastRow && number <= last && !errorPending(); ++row) {
        // The last keyframe has no interval after it, so it is its own start and end with no
        // in-between frames.
        const bool lastOne = row == lastRow;
        const int32_t count = lastOne ? 0 : std::max(rows[size_t(row)].count, 0);
        const std::string &start = rows[size_t(row)].name;
        const std::string &end = lastOne ? start : rows[size_t(row) + 1].name;
        // An interval yields count + 1 images, numbered from number to number + count. One lying
        // wholly before the range is counted without being generated: at number 0 with count 4 and
        // first 6, 0 + 4 is below 6 and number becomes 5.
        if (number + count < first) {
            number += count + 1;
            continue;
        }
        // The same request is repeated, and each pass takes one image until the flag comes back
        // set.
        while (!errorPending()) {
            // Past the last frame the rest of the run is skipped; the call
            // that ends the run answers with the flag set.
            const bool skipping = number > last;
            uint8_t flag = skipping ? 1 : 0;
            PIX_STORE *image = nullptr;
            picture->generateIntermediaImages(start.c_str(), end.c_str(), count, nullptr, FALSE, FALSE, &image,
                                              &flag);
            if (errorPending() || flag != 0)
                break;
            if (skipping || image == nullptr)
                continue;
            if (session != nullptr)
                session->reportProgressCount(number, std::max(number + 1, last));
            // An interval that straddles the start is generated from its beginning, and its early
            // images are counted but not written. With number at 5 and first at 6, image 5 is
            // dropped and 6 is the first file.
            if (number >= first && number <= last)
                WriteSequenceFrame(params, image, SequenceFrameName(base, number, extension));
            ++number;
        }
    }
    // number is now one past the last image counted. Two intervals of 4 in-between frames and the
    // closing keyframe make 11 images, so the entire range gives 10 - 0 + 1 = 11.
    if (!errorPending())
        WriteWebPage(params, base, extension, first, std::max(std::min(last, number - 1) - first + 1, 0));
    {
        NESTED_LEVEL cleanup;
        // Generating can leave the picture away from its open version, so it is put back on
        // success and on error alike, before the error is shown.
        if (!picture->isOpenVersion())
            picture->returnToOpenVersion(wasFast);
        if (session != nullptr) {
            session->endProgressStep();
            session->closeProgress();
        }
    }
    ShowError();
}

// ---- 1160: the selected keyframes to the document's animation writer

void CShellKeyframes::ExportKeyframes(ANIM_EXPORT_PARAMS *params)
{
    PICTURE *picture = KeyframePicture();
    int first = 0, last = 0;
    if (params == nullptr || picture == nullptr || !KeyframesWindow()->GetSelectedFrameRange(&first, &last) ||
        last <= first)
        return;
    const std::vector<ROW> rows = Rows();
    std::vector<std::string> names;
    std::vector<int32_t> counts;
    // A row's count belongs to the interval that follows it, so the last row adds a name but no
    // count: three keyframes give three names and two counts.
    for (int row = first; row <= last && size_t(row) < rows.size(); ++row) {
        names.push_back(rows[size_t(row)].name);
        if (row < last)
            counts.push_back(rows[size_t(row)].count);
    }
    // Only the timing is passed on, with the rate held to at least 1 and the pause to at least 0.
    // The frame range in params is not used here, so the whole selection is written.
    EXPORT_ANIMATION timing;
    timing.frame_rate = float(std::max(params->frameRate, 1));
    timing.loop_pause = float(std::max(params->loopPause, 0));
    timing.repeat_count = params->playCount;
    SAVE_REQUEST request;
    request.dialog = params->options;
    CTessalyDoc::SaveAnimation(picture, &names, &counts, int32_t(names.size()), params->path.c_str(), &request,
                               &timing);
    {
        NESTED_LEVEL cleanup;
        if (!picture->isOpenVersion())
            picture->returnToOpenVersion(FALSE);
    }
    ShowError();
}

// CInterface: the source slots, the recent images and the slide
// background.  A slot or index outside 0 to 9 is refused with FALSE
// rather than read past the ten slots; a picture loaded only to answer a
// call is closed and let go again, whatever slot number came with it.
#include "app/automation/interface.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/dialogs/picked_pictures.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

// Guards the source slots and the recent images alike. GetImageSize reads a refusal differently:
// there it means the file itself is to be loaded.
bool validIndex(int32_t index) { return index >= 0 && index <= 9; }

AUTO_VALUE yesOrNo(bool value) { return AUTO_VALUE::integer(value ? 1 : 0); }

SRC_PICTURE_ARRAY *slots()
{
    // Null when there is no session, so callers test the array before using a slot.
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewSourcePictures() : nullptr;
}

CMainFrame *mainFrame()
{
    CTessalyApp *app = TessalyApp();
    return app != nullptr ? app->MainFrame() : nullptr;
}

// A library failure: cleared after it was shown; answers whether there
// was one.
bool failed()
{
    if (!errorPending())
        return false;
    if (CTessalyApp *app = TessalyApp(); app != nullptr)
        app->ShowPendingError();
    // Once this has run a second call answers false, so a caller has to act on the first answer.
    // Nothing is thrown, unlike checkLibrary.
    clearError();
    return true;
}

// The picture's store read at a scale that fits width x height (at most
// twice its size), handed out as four-byte pixels.
bool previewPixels(PICTURE *picture, int32_t width, int32_t height, AUTO_VARIANT *pixels, int32_t *fullWidth,
                   int32_t *fullHeight)
{
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    if (store == nullptr)
        return false;
    int32_t w = 0, h = 0;
    pix_store_pixels::storedSize(store, &w, &h);
    *fullWidth = w;
    *fullHeight = h;
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0)
        return false;
    // The smallest of the three wins. A 400 x 300 store asked for at 200 x 200 is read at 0.5; a
    // 10 x 10 store stops at 2.0, not 20. The full size has already been reported by now, even if
    // the read fails later.
    float scale = std::min({float(width) / float(w), float(height) / float(h), 2.0f});
    store->open(TRUE);
    if (failed())
        return false;
    uint32_t sw = 0, sh = 0;
    std::vector<uint32_t> words;
    store->viewScaledSize(scale, scale, &sw, &sh);
    // After an error or an empty size the buffer stays empty, and the test below turns that into a
    // failure.
    if (!errorPending() && sw > 0 && sh > 0) {
        words.resize(std::size_t(sw) * sh);
        store->scaleIntoBuffer(scale, scale, reinterpret_cast<char *>(words.data()));
    }
    // The read's error is shown and cleared before the close, whose own errors are dropped. The
    // close comes before the return on failure, so a store that was opened is closed either way.
    bool ok = !failed() && !words.empty();
    {
        NESTED_LEVEL keep;
        store->close(TRUE);
        clearError();
    }
    if (!ok)
        return false;
    // From alpha, red, green, blue bytes to 0xAARRGGBB words, the order pixelTransfer is given
    // elsewhere too.
    for (uint32_t &word : words)
        word = __builtin_bswap32(word);
    pixels->vt = VT_ARRAY;
    pixels->array = pixelTransfer(words.data(), int32_t(sw), int32_t(sh), 4, nullptr);
    return true;
}

// A picture loaded only to answer a call: a picture file through the
// source slots' loader, any other image file as the program opens files.
struct LOADED_PICTURE {
    PICTURE *picture = nullptr;
    // Opened for the caller by the slots' loader (for writing) or as a
    // picked file (for reading); closed the same way.
    bool forWriting = false;
};

// Tries the slots' loader first and turns to openPickedPicture only if that gave neither a picture
// nor an error. An error is left pending, so callers run failed() before using the result.
LOADED_PICTURE loadFilePicture(const std::string &path)
{
    LOADED_PICTURE loaded;
    loaded.picture = SRC_PICTURE_ARRAY::loadPictureFile(path.c_str());
    loaded.forWriting = loaded.picture != nullptr;
    if (loaded.picture == nullptr && !errorPending())
        loaded.picture = openPickedPicture(path);
    return loaded;
}

void letLoadedPictureGo(const LOADED_PICTURE &loaded)
{
    // Callers also pass an empty LOADED_PICTURE when their picture belongs to a slot; nothing
    // happens then, and the slot keeps it.
    if (loaded.picture == nullptr)
        return;
    NESTED_LEVEL keep;
    loaded.picture->close(loaded.forWriting ? TRUE : FALSE);
    // Cleared between the two steps, so a failed close does not stand in the way of letting the
    // picture go.
    clearError();
    letPickedPictureGo(loaded.picture);
    clearError();
}

} // namespace

AUTO_VALUE CInterface::GetSrcFileName(AUTO_ARGS &a)
{
    SRC_PICTURE_ARRAY *array = slots();
    if (array == nullptr || !validIndex(a[0].i))
        return yesOrNo(false);
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    array->viewSrcPictureAt(a[0].i, &name, &picture);
    // A slot without a name gives an empty string, so the caller never sees the null.
    a[1].s = name != nullptr ? name : "";
    return yesOrNo(!failed());
}

AUTO_VALUE CInterface::SetSrcImage(AUTO_ARGS &a)
{
    SRC_PICTURE_ARRAY *array = slots();
    if (array == nullptr || !validIndex(a[0].i))
        return yesOrNo(false);
    // This stores just the name; an empty path passes null for it. The picture is fetched by the
    // next call.
    array->setSrcPictureAt(a[0].i, a[1].s.empty() ? nullptr : a[1].s.c_str(), nullptr);
    if (failed())
        return yesOrNo(false);
    // acquireSrcPicture counts slots from 1 while the other slot calls count from 0, hence the +
    // 1: slot 0 is asked for as 1.
    array->acquireSrcPicture(a[0].i + 1, FALSE);
    if (failed())
        return yesOrNo(false);
    array->setSrcCheckFlag(a[0].i, -1);
    return yesOrNo(!failed());
}

AUTO_VALUE CInterface::GetSrcUpdateMethod(AUTO_ARGS &) { return yesOrNo(true); }

// Puts a file in a slot and hands back its preview in a[4] and its full size in a[6] and a[7]. An
// empty path empties the slot instead.
AUTO_VALUE CInterface::GetSourceImage(AUTO_ARGS &a)
{
    SRC_PICTURE_ARRAY *array = slots();
    const int32_t slot = a[0].i;
    if (array == nullptr || !validIndex(slot))
        return yesOrNo(false);
    const std::string &file = a[1].s;
    if (file.empty()) {
        array->setSrcPictureAt(slot, nullptr, nullptr);
        return yesOrNo(!failed());
    }
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    array->viewSrcPictureAt(slot, &name, &picture);
    // A name shorter than three characters is not stored; the slot gets null in its place.
    const char *kept = file.size() < 3 ? nullptr : file.c_str();
    // The slot's picture is reused only if its name matches, case ignored, and it is loaded.
    // Otherwise the slot is set anew and picture is reset, which makes the acquire below fetch the
    // new one.
    if (name == nullptr || strcasecmp(name, file.c_str()) != 0 || picture == nullptr) {
        array->setSrcPictureAt(slot, kept, nullptr);
        picture = nullptr;
    }
    if (picture == nullptr)
        picture = array->acquireSrcPicture(slot + 1, FALSE);
    // A picture that cannot be had still answers TRUE, with the preview and sizes untouched.
    if (failed() || picture == nullptr)
        return yesOrNo(true);
    array->setSrcPictureAt(slot, kept, picture);
    if (failed())
        return yesOrNo(false);
    bool ok = previewPixels(picture, a[2].i, a[3].i, &a[4].v, &a[6].i, &a[7].i);
    return yesOrNo(ok);
}

AUTO_VALUE CInterface::GetImageSize(AUTO_ARGS &a)
{
    // Zeroed first, because an empty path or a picture that is not found answers TRUE; a size of 0
    // x 0 is how the caller tells.
    a[2].i = 0;
    a[3].i = 0;
    if (a[1].s.empty())
        return yesOrNo(true);
    const int32_t slot = a[0].i;
    PICTURE *picture = nullptr;
    LOADED_PICTURE loaded;
    // With a valid slot the slot's own picture is measured, and the path matters only in not being
    // empty. With any other number the file at the path is loaded just for this call.
    if (!validIndex(slot)) {
        loaded = loadFilePicture(a[1].s);
        picture = loaded.picture;
    } else if (SRC_PICTURE_ARRAY *array = slots(); array != nullptr) {
        const char *name = nullptr;
        array->viewSrcPictureAt(slot, &name, &picture);
        if (picture == nullptr)
            picture = array->acquireSrcPicture(slot + 1, FALSE);
    }
    if (failed())
        return yesOrNo(false);
    if (picture == nullptr)
        return yesOrNo(true);
    // The size as the picture's file gives it: a picture opened for
    // browsing has no working store to measure.
    int32_t width = 0, height = 0;
    picture->viewRefSize(&width, &height);
    bool ok = !failed();
    a[2].i = int32_t(width);
    a[3].i = int32_t(height);
    // A picture loaded only to be measured goes again, whatever the slot
    // number: no slot holds it, so nothing else would ever let it go.
    letLoadedPictureGo(loaded);
    return yesOrNo(ok);
}

AUTO_VALUE CInterface::SetRecentImagePath(AUTO_ARGS &a)
{
    CMainFrame *frame = mainFrame();
    if (frame == nullptr || !validIndex(a[0].i))
        return yesOrNo(false);
    // Storing an empty path also shortens the list, since GetNumberOfRecentImages stops at the
    // first empty entry.
    frame->m_recentSrcImages[a[0].i] = a[1].s;
    return yesOrNo(true);
}

AUTO_VALUE CInterface::GetNumberOfRecentImages(AUTO_ARGS &a)
{
    a[0].i = CMainFrame::RECENT_SOURCE_COUNT;
    CMainFrame *frame = mainFrame();
    int32_t count = 0;
    // Counts up to the first gap: with entries 0, 1 and 3 filled the answer is 2. a[0] receives
    // the capacity, not the count.
    while (frame != nullptr && count < CMainFrame::RECENT_SOURCE_COUNT && !frame->m_recentSrcImages[count].empty())
        ++count;
    return AUTO_VALUE::integer(count);
}

AUTO_VALUE CInterface::GetRecentImage(AUTO_ARGS &a)
{
    CMainFrame *frame = mainFrame();
    if (frame == nullptr || !validIndex(a[0].i))
        return yesOrNo(false);
    const std::string entry = frame->m_recentSrcImages[a[0].i];
    if (entry.empty()) {
        a[3].s.clear();
        return yesOrNo(true);
    }
    PICTURE *picture = nullptr;
    LOADED_PICTURE loaded;
    // A picture a slot already holds is borrowed and spares a load; loaded then stays empty, so
    // letting go at the end leaves the slot alone. A slot with the right name but no picture does
    // not end the search.
    if (SRC_PICTURE_ARRAY *array = slots(); array != nullptr)
        for (int32_t slot = 0; slot < SRC_PICTURE_ARRAY::SLOT_COUNT && picture == nullptr; ++slot) {
            const char *name = nullptr;
            PICTURE *held = nullptr;
            array->viewSrcPictureAt(slot, &name, &held);
            if (name != nullptr && strcasecmp(name, entry.c_str()) == 0)
                picture = held;
        }
    // Called for its clearing. An error left over from the slots would stop loadFilePicture from
    // trying its second way of opening.
    failed();
    if (picture == nullptr) {
        loaded = loadFilePicture(entry);
        picture = loaded.picture;
        // TRUE without pixels; a[3] is set only once a picture is there.
        if (failed() || picture == nullptr)
            return yesOrNo(true);
    }
    a[3].s = entry;
    bool ok = previewPixels(picture, a[1].i, a[2].i, &a[4].v, &a[5].i, &a[6].i);
    letLoadedPictureGo(loaded);
    return yesOrNo(ok);
}

// Plays the metafile at a[8] into a bitmap the size of the given box and makes it the background.
// The box and the slide size arrive in points.
AUTO_VALUE CInterface::SetupBackground(AUTO_ARGS &a)
{
    AUTOMATION_ENGINE_STATE &engine = automationEngine();
    const int32_t left = PointsToPixels(a[1].i, engine.dotsPerInchX);
    const int32_t top = PointsToPixels(a[2].i, engine.dotsPerInchY);
    const int32_t width = PointsToPixels(a[3].i, engine.dotsPerInchX);
    const int32_t height = PointsToPixels(a[4].i, engine.dotsPerInchY);
    // Adding 71 before dividing by 72 rounds up once the value is truncated below. 10 points at
    // 100 dots an inch are 13.89 pixels: 1071 / 72 is 14.875, cut to 14. 720 points at 96 stay
    // 960.
    const double slideWidth = (double(a[5].i) * engine.dotsPerInchX + 71.0) / 72.0;
    const double slideHeight = (double(a[6].i) * engine.dotsPerInchY + 71.0) / 72.0;
    // Set before playback, because PlayMetafile takes its canvas size from m_bgWidth and
    // m_bgHeight.
    m_bgLeft = left;
    m_bgTop = top;
    m_bgWidth = width;
    m_bgHeight = height;
    m_enhancedMetafile = false;
    const std::string &path = a[8].s;
    // Only a plain file is read: a folder opens as a stream that fails at
    // its first read.
    std::ifstream in;
    if (pathKind(path.c_str()) == PATH_PLAIN_FILE)
        in.open(path, std::ios::binary);
    std::ostringstream read;
    if (in.is_open() && in)
        read << in.rdbuf();
    // An empty file passes this test, as copying no characters sets only the fail bit of read. It
    // is then up to readMetafile to judge the empty bytes.
    if (!in.is_open() || !in || in.bad() || read.bad()) {
        AfxMessageBoxCaption("Error Opening File", path.c_str(), MB_OK);
        return yesOrNo(false);
    }
    const std::string bytes = read.str();
    METAFILE metafile;
    if (!readMetafile(bytes, &metafile)) {
        AfxMessageBoxCaption("Not a Valid Metafile", path.c_str(), MB_OK);
        return yesOrNo(false);
    }
    m_enhancedMetafile = metafile.kind == METAFILE_ENHANCED;
    // Tested before PlayMetafile allocates the canvas; the product is taken in 64 bits so that it
    // cannot wrap.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        throw AUTO_FAILURE("out of memory: a background of no size or too large");
    const int32_t slideW = int32_t(std::clamp(slideWidth, -1e9, 1e9));
    const int32_t slideH = int32_t(std::clamp(slideHeight, -1e9, 1e9));
    // The whole slide is the target, moved so that the box's corner falls on the bitmap's origin.
    // With left at 100 and a slide 960 wide it runs from -100 to 860, and the canvas shows just
    // the part under the box.
    std::vector<uint32_t> words = PlayMetafile(metafile, {-left, -top, slideW - left, slideH - top});
    MakeBackground(words, width, height);
    return yesOrNo(true);
}

AUTO_VALUE CInterface::SetupBackgroundFromFile(AUTO_ARGS &a)
{
    LOADED_PICTURE loaded = loadFilePicture(a[0].s);
    PICTURE *picture = loaded.picture;
    if (failed() || picture == nullptr)
        return yesOrNo(false);
    PIX_STORE *store = nullptr;
    picture->viewSrcPixStore(&store);
    bool ok = false;
    if (store != nullptr) {
        int32_t w = 0, h = 0;
        pix_store_pixels::storedSize(store, &w, &h);
        // Negative sizes count as zero here, since converting them to size_t would ask for an
        // enormous buffer.
        std::vector<uint32_t> words(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)));
        store->open(TRUE);
        if (!failed()) {
            pix_store_pixels::readStore(store, words.data(), w, h, false, false);
            // The result is taken before the close, whose errors are cleared and do not count
            // against pixels already read.
            ok = !failed();
            NESTED_LEVEL keep;
            store->close(TRUE);
            clearError();
        }
        if (ok) {
            MakeBackground(words, w, h);
            // The size changes only after a successful read, so a failure leaves the earlier
            // background's size in force. Later calls to PlayMetafile draw at this new size.
            m_bgWidth = w;
            m_bgHeight = h;
        }
    }
    letLoadedPictureGo(loaded);
    return yesOrNo(ok);
}

// CInterface: pictures, documents and stills.  Pixels come out through the
// pixel transfer; the data object's bitmap is checked against its own
// bytes before a pixel of it is read.
#include "app/automation/interface.h"
#include "app/automation/interface_support.h"

#include "app/afx/afx_ole.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/docview/child_frame.h"
#include "app/docview/packed_dib.h"
#include "app/docview/tessaly_doc.h"
#include "app/shell/tessaly_app.h"
#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/session.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/export_options.h"
#include "formats/import_img_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/ty_path.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace automation_support {

// Turns a pending library error into an AUTO_FAILURE; with none pending it returns at once. Code
// here calls it after a run of library calls whose results it is about to rely on.
void checkLibrary()
{
    if (!errorPending())
        return;
    // The text is taken while the error is still pending, because the error is cleared below
    // before the throw carries the text on.
    std::string text = formatErrorBoxText();
    if (CTessalyApp *app = TessalyApp(); app != nullptr)
        app->ShowPendingError();
    // Cleared before the throw, so cleanup that runs while the exception travels, and the next
    // call to this check, do not meet the same error again.
    clearError();
    throw AUTO_FAILURE(text);
}

// Walks the open documents of each template and answers the first CTessalyDoc showing this
// picture. Documents of other classes fail the cast and are passed over; null means no
// application, no picture or no match.
CTessalyDoc *documentOf(PICTURE *picture)
{
    CTessalyApp *app = TessalyApp();
    if (app == nullptr || picture == nullptr)
        return nullptr;
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            if (auto *tessaly = dynamic_cast<CTessalyDoc *>(doc); tessaly != nullptr && tessaly->viewPicture() == picture)
                return tessaly;
    return nullptr;
}

// Reads a store whole into 0xAARRGGBB words, row after row with no padding, and reports the size
// read. A factor of exactly 1.0 takes the stored pixels as they are; any other factor goes through
// the store's scaler. Library errors leave as AUTO_FAILURE.
std::vector<uint32_t> readStoreWords(PIX_STORE *store, float factor, int32_t *width, int32_t *height)
{
    std::vector<uint32_t> words;
    // Opened only to read, and closed the same way: a picture's own store
    // (an animation frame is one) stays acquired for the writes its owner
    // makes next.
    store->open(TRUE);
    // Checked before the closing guard exists, so a store that failed to open is not closed. From
    // the guard on, every return and every throw closes it.
    checkLibrary();
    struct CLOSE {
        PIX_STORE *store;
        ~CLOSE()
        {
            // This also runs while an AUTO_FAILURE is on its way out. An error raised by the close
            // is dropped here, otherwise a later checkLibrary would report it against an unrelated
            // call.
            NESTED_LEVEL keep;
            store->close(TRUE);
            clearError();
        }
    } closing{store};
    if (factor != 1.0f) {
        uint32_t w = 0, h = 0;
        store->viewScaledSize(factor, factor, &w, &h);
        // The size must be known good before it is used below. The limit is 2^28 pixels, or 1 GiB
        // at four bytes each: 16384 x 16384 just passes. The separate width and height tests catch
        // a side that does not fit int32_t while the other side is zero, where the product would
        // be zero.
        checkLibrary();
        // A picture that large cannot be handed over whole.
        if (uint64_t(w) * h > (uint64_t(1) << 28) || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX))
            throw AUTO_FAILURE("out of memory: a scaled picture of " + std::to_string(w) + " x " + std::to_string(h) +
                               " pixels");
        words.resize(std::size_t(w) * std::size_t(h));
        if (!words.empty())
            store->scaleIntoBuffer(factor, factor, reinterpret_cast<char *>(words.data()));
        checkLibrary();
        *width = int32_t(w);
        *height = int32_t(h);
    } else {
        // Unscaled, the buffer takes its size from storedSize while the region to fill comes from
        // viewBBox; the two have to describe the same pixels.
        pix_store_pixels::storedSize(store, width, height);
        words.resize(std::size_t(*width) * std::size_t(*height));
        BBOX box;
        store->viewBBox(box);
        if (!words.empty())
            store->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(words.data()), TRUE);
        checkLibrary();
    }
    // Alpha, red, green, blue bytes read as one word each.
    for (uint32_t &word : words)
        word = __builtin_bswap32(word);
    // For example, store bytes FF 11 22 33 load as 0x332211FF on a little-endian machine and leave
    // as 0xFF112233, so callers take blue from the low byte and red from bits 16 to 23.
    return words;
}

} // namespace automation_support

using namespace automation_support;

namespace {

// A packed DIB's pixels as the engine's (alpha, red, green, blue bytes),
// only when its rows fit its bytes; false otherwise.
bool dibPixels(const std::string &dib, std::vector<uint8_t> *pixels, int32_t *width, int32_t *height)
{
    const auto *data = reinterpret_cast<const uint8_t *>(dib.data());
    // The header fields below are read at fixed offsets, so anything shorter than a header is
    // refused first. They are copied with memcpy because the string's bytes carry no alignment
    // promise.
    if (dib.size() < PACKED_DIB_HEADER)
        return false;
    int32_t w = 0, h = 0;
    uint16_t bits = 0;
    std::memcpy(&w, data + 4, 4);
    std::memcpy(&h, data + 8, 4);
    std::memcpy(&bits, data + 14, 2);
    // A negative height marks a DIB stored top row first, so it is allowed. INT32_MIN is not,
    // since its positive counterpart does not fit the int32_t height handed back.
    if (w <= 0 || h == 0 || h == INT32_MIN || bits == 0)
        return false;
    const int64_t rows = h < 0 ? -int64_t(h) : h;
    // DIB rows are padded to four bytes. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 is
    // 4, times 4 gives 16 bytes.
    const int64_t rowBytes = (int64_t(w) * bits + 31) / 32 * 4;
    const uint8_t *first = dibBitsPointer(data, dib.size());
    // Compared by division: a huge width times a huge height passes even
    // 64 bits.
    if (first == nullptr || rows > (int64_t(dib.size()) - (first - data)) / rowBytes)
        return false;
    // This allocation comes after the size check on purpose. Once the rows are known to fit, the
    // buffer is at most 32 times the DIB's own bytes, reached at one bit a pixel, so a false
    // header cannot ask for an arbitrary amount. The width and height are written only on success.
    pixels->assign(std::size_t(w) * std::size_t(rows) * 4, 0);
    if (dibToArgbPixels(data, dib.size(), pixels->data(), pixels->size()) != DIB_READ_OK)
        return false;
    *width = w;
    *height = int32_t(rows);
    return true;
}

// Computes a * b / c rounded to nearest, halves away from zero, by moving the product half a
// divisor away from zero before the truncating division. 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 *
// 1 / 2 gives (-7 - 1) / 2 = -4.
int64_t mulDivRounded(int64_t a, int64_t b, int64_t c)
{
    // A zero divisor answers -1 instead of trapping. ImportImage gets there when a metafile gives
    // its device no millimetres.
    if (c == 0)
        return -1;
    int64_t product = a * b;
    return (product >= 0) == (c > 0) ? (product + c / 2) / c : (product - c / 2) / c;
}

} // namespace

// ---- Kept image and pictures from pixels.

void CInterface::ReleaseKeptImage()
{
    // clear alone keeps the vector's capacity, so shrink_to_fit asks for the memory back. Width,
    // height and bytes per pixel stay as they were; m_hasKeptImage tells whether they mean
    // anything.
    m_keptPixels.clear();
    m_keptPixels.shrink_to_fit();
    m_hasKeptImage = false;
    m_keptFromSection = false;
    m_openedFile.clear();
}

// Makes a new document from alpha, red, green, blue bytes and keeps those bytes for
// MakePictureAgain and FetchUnmodifiedImageThumbnail. The old kept image goes first and the new
// one is recorded last, so after a failure nothing is kept. The vector must hold width * height *
// 4 bytes.
void CInterface::MakePictureFromPixels(std::vector<uint8_t> pixels, int32_t width, int32_t height, bool fromSection)
{
    ReleaseKeptImage();
    CTessalyApp *app = TessalyApp();
    if (app == nullptr)
        throw AUTO_FAILURE("no application");
    // The current picture is noted beforehand because success is judged by comparison: after the
    // import a different picture must be current.
    PICTURE *before = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&before);
    auto import = std::make_unique<IMPORT_IMG_RASTER_FILE>(pixels.data(), 4, uint32_t(width), uint32_t(height), FALSE);
    // The new document is given its image through this static pointer, which this function still
    // owns. It is set to null before the import object is destroyed, so it never outlives what it
    // points at, and before checkLibrary, which may throw.
    CImportImageDoc::s_pendingImportImage = import.get();
    app->NewImportImageDocument();
    CImportImageDoc::s_pendingImportImage = nullptr;
    import.reset();
    checkLibrary();
    PICTURE *after = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&after);
    if (after == nullptr || after == before)
        throw AUTO_FAILURE("no picture was made from the image");
    // The vector is moved only now, since the import object was built on pixels.data() and had to
    // be finished with it first.
    m_keptPixels = std::move(pixels);
    m_keptWidth = width;
    m_keptHeight = height;
    m_keptBytesPerPixel = 4;
    m_keptFromSection = fromSection;
    m_hasKeptImage = true;
}

void CInterface::MakePictureAgain()
{
    if (!m_hasKeptImage)
        throw AUTO_FAILURE("no image was imported");
    // Both are copied because MakePictureFromPixels starts with ReleaseKeptImage, which empties
    // m_keptPixels and m_openedFile. The path is put back once the picture has been made.
    std::vector<uint8_t> pixels = m_keptPixels;
    std::string opened = m_openedFile;
    MakePictureFromPixels(std::move(pixels), m_keptWidth, m_keptHeight, m_keptFromSection);
    m_openedFile = opened;
}

// ---- Members.

AUTO_VALUE CInterface::OpenPicture(AUTO_ARGS &a)
{
    return guarded(AUTO_VALUE::text(""), [&] {
        // Recorded before the open is tried, so it holds the path asked for even if the open
        // fails. The answer is the path of whatever picture is current afterwards.
        m_openedFile = a[0].s;
        CTessalyApp *app = TessalyApp();
        if (app == nullptr)
            return AUTO_VALUE::text("");
        app->OpenDocumentFile(a[0].s.c_str());
        checkLibrary();
        return AUTO_VALUE::text(CurrentPicturePath());
    });
}

AUTO_VALUE CInterface::NewPicture(AUTO_ARGS &) { return AUTO_VALUE::text(""); }

// Makes a picture from the caller's formats, or from the clipboard when none are given. A bitmap
// is preferred to a metafile, and a bitmap that is present but unreadable ends the call with FALSE
// without trying the metafile. On success a[1] receives the current picture's path.
AUTO_VALUE CInterface::ImportImage(AUTO_ARGS &a)
{
    std::vector<DATA_OBJECT_FORMAT> formats = a[0].data;
    if (formats.empty()) {
        // No data object: the clipboard's formats.
        COleDataObject clipboard;
        if (!clipboard.AttachClipboard())
            return yes(false);
        for (CLIPFORMAT format : {CLIPFORMAT(CF_DIB), CLIPFORMAT(14), CLIPFORMAT(CF_BITMAP)}) {
            std::vector<uint8_t> bytes;
            if (clipboard.GetData(format, &bytes))
                formats.push_back({format, std::string(bytes.begin(), bytes.end())});
        }
        if (formats.empty())
            return yes(false);
    }
    // Answers the first entry of that format. The pointer refers into formats, so that vector must
    // not change while dib or emf is in use.
    auto offered = [&](uint16_t format) -> const std::string * {
        for (const DATA_OBJECT_FORMAT &entry : formats)
            if (entry.format == format)
                return &entry.bytes;
        return nullptr;
    };
    const std::string *dib = offered(CF_DIB);
    // Bytes offered as CF_BITMAP are read as a packed DIB too, and have to pass the same checks in
    // dibPixels.
    if (dib == nullptr)
        dib = offered(CF_BITMAP);
    if (dib != nullptr) {
        std::vector<uint8_t> pixels;
        int32_t width = 0, height = 0;
        if (!dibPixels(*dib, &pixels, &width, &height))
            return yes(false);
        try {
            // The last argument leaves m_keptFromSection false, so FetchUnmodifiedImageThumbnail
            // will refuse this image.
            MakePictureFromPixels(std::move(pixels), width, height, false);
        } catch (const AUTO_FAILURE &) {
            return yes(false);
        }
    } else if (const std::string *emf = offered(14); emf != nullptr) {
        METAFILE metafile;
        if (!readMetafile(*emf, &metafile) || metafile.kind != METAFILE_ENHANCED)
            return yes(false);
        // The frame is in hundredths of a millimetre, hence the device's millimetres times 100. A
        // frame 21000 wide on a device of 1920 pixels over 480 mm gives 21000 * 1920 / 48000 = 840
        // pixels.
        int64_t width = mulDivRounded(int64_t(metafile.frame.right) - metafile.frame.left, metafile.devicePixelsX,
                                      int64_t(metafile.deviceMillimetersX) * 100);
        int64_t height = mulDivRounded(int64_t(metafile.frame.bottom) - metafile.frame.top, metafile.devicePixelsY,
                                       int64_t(metafile.deviceMillimetersY) * 100);
        // Clamped so that the conversion to int32_t stays in range whatever the header claims.
        METAFILE_RECT play{0, 0, int32_t(std::clamp<int64_t>(width, -1e9, 1e9)),
                           int32_t(std::clamp<int64_t>(height, -1e9, 1e9))};
        // Shifts the target by the origin of the bounds without changing its size. With
        // bounds.left at 10 and a width of 840, the target runs from -10 to 830.
        if (metafile.bounds.left < metafile.bounds.right)
            play = {-metafile.bounds.left, -metafile.bounds.top, play.right - metafile.bounds.left,
                    play.bottom - metafile.bounds.top};
        // The bitmap is the background's size: with no background there
        // is nothing to make it of, and the call fails outright.
        if (m_bgWidth <= 0 || m_bgHeight <= 0)
            throw AUTO_FAILURE("out of memory: the bitmap of the metafile has no size (no background was set up)");
        // The result is m_bgWidth x m_bgHeight, not the metafile's own size, and that is why those
        // two are passed on as the picture's size below. PlayMetafile also sets m_lastPlayback,
        // which is tested next.
        std::vector<uint32_t> words = PlayMetafile(metafile, play);
        if (!m_lastPlayback.complete)
            return yes(false);
        std::vector<uint8_t> pixels(words.size() * 4);
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Alpha is forced to opaque; whatever the playback left in the top byte of the word is
            // ignored.
            pixels[i * 4] = 255;
            pixels[i * 4 + 1] = uint8_t(words[i] >> 16);
            pixels[i * 4 + 2] = uint8_t(words[i] >> 8);
            pixels[i * 4 + 3] = uint8_t(words[i]);
        }
        try {
            MakePictureFromPixels(std::move(pixels), m_bgWidth, m_bgHeight, true);
        } catch (const AUTO_FAILURE &) {
            return yes(false);
        }
    } else {
        return yes(false);
    }
    a[1].s = CurrentPicturePath();
    // A picture without a path still counts as success, as long as FindPicture answers one.
    return yes(!a[1].s.empty() || FindPicture("") != nullptr);
}

// Draws a metafile onto a fresh bitmap of the background's size and leaves the outcome in
// m_lastPlayback for the caller to test. A background without a positive size gives an empty
// vector.
std::vector<uint32_t> CInterface::PlayMetafile(const METAFILE &metafile, const METAFILE_RECT &target)
{
    // The host colour has red in its low byte while the words have red in bits 16 to 23, so red
    // and blue change places: 0x00112233 becomes 0xFF332211.
    const uint32_t ground = 0xFF000000u | (m_hostBgColor & 0xFF) << 16 | (m_hostBgColor & 0xFF00) |
                            (m_hostBgColor >> 16 & 0xFF);
    std::vector<uint32_t> words(std::size_t(std::max(m_bgWidth, 0)) * std::size_t(std::max(m_bgHeight, 0)), ground);
    METAFILE_CANVAS canvas{words.data(), m_bgWidth, m_bgHeight};
    // The two players take the target differently: the enhanced one the whole rectangle, the other
    // its corner with a width and a height.
    if (metafile.kind == METAFILE_ENHANCED)
        m_lastPlayback = playEnhancedMetafile(metafile, target, canvas);
    else
        m_lastPlayback = playWindowsMetafile(metafile, target.left, target.top, target.right - target.left,
                                             target.bottom - target.top, canvas);
    return words;
}

// Reserves a new still in the folder and answers its path, or an empty string if that fails. The
// file exists, empty, when this returns, so the caller either writes to it or removes it.
std::string CInterface::UniqueStillPath(const std::string &folder)
{
    std::string pattern = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "LWX_STILL-XXXXXX.png";
    // mkstemps replaces the six X characters inside pattern itself and creates the file in the
    // same step, so two callers cannot receive the same name. The 4 is the length of ".png", which
    // has to stay after the X's.
    int descriptor = ::mkstemps(pattern.data(), 4);
    if (descriptor < 0)
        return {};
    ::close(descriptor);
    return pattern;
}

namespace {

// The save routine: the format code from the extension, the settings
// object of JPEG and GIF, the document's save.
// The picture's keyframes (its snapshots but the closing one) and the
// in-between counts after each but the last.
void keyframesOf(PICTURE *picture, std::vector<std::string> *names, std::vector<int32_t> *counts)
{
    PERS_LINKED_LIST *list = nullptr;
    picture->viewSnapshotList(&list);
    std::vector<SNAPSHOT_REC *> records = listedMembers<SNAPSHOT_REC>(list);
    // Written as i + 1 < size so that an empty list does not wrap around, as size() - 1 would.
    // Four snapshots give three names here and two counts in the next loop. Both loops stop at an
    // error and leave it pending for the caller's checkLibrary.
    for (std::size_t i = 0; i + 1 < records.size() && !errorPending(); ++i) {
        char name[SNAPSHOT_NAME_SIZE] = {};
        records[i]->viewName(name);
        names->push_back(name);
    }
    for (std::size_t i = 0; i + 1 < names->size() && !errorPending(); ++i) {
        int32_t count = 0;
        picture->viewVersionValue((*names)[i].c_str(), &count);
        counts->push_back(std::max(count, 0));
    }
}

// The keyframes of an animated save: their names, the counts between
// them and the timing.
struct SAVED_ANIMATION {
    std::vector<std::string> names;
    std::vector<int32_t> counts;
    EXPORT_ANIMATION timing;
};

// Finds the document by its picture's path, or takes the current editor's when docPath is empty,
// and saves it to file. A library error is shown, cleared and answered with false instead of being
// thrown.
bool saveRoutine(CInterface &object, const std::string &docPath, const std::string &file, int32_t quality,
                 const SAVED_ANIMATION *animation = nullptr)
{
    std::size_t dot = file.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    CTessalyDoc *doc = nullptr;
    if (!docPath.empty()) {
        PICTURE *picture = CInterface::FindPicture(docPath);
        if (picture == nullptr)
            return false;
        doc = documentOf(picture);
    } else if (SESSION *session = SESSION::current(); session != nullptr) {
        BRED *editor = nullptr;
        session->viewCurrentBred(&editor);
        doc = editor != nullptr ? documentOf(editor->viewPicture()) : nullptr;
    }
    if (doc == nullptr)
        return false;
    int16_t code = 0;
    // The extension is compared without regard to case. One that matches neither entry, or a file
    // without a dot, falls to code 19, which gets no settings object. The quality is used for code
    // 14 alone.
    if (strcasecmp(extension.c_str(), loadString(5103)) == 0)
        code = 15;
    else if (strcasecmp(extension.c_str(), loadString(5104)) == 0)
        code = 14;
    std::unique_ptr<FORMAT_OPTION_DIALOG> options;
    if (code == 14) {
        options = std::make_unique<CSaveJpegDialog>(quality);
    } else if (code == 15) {
        const uint32_t color = object.m_hostBgColor;
        // Alpha first, then red, green and blue, unpacked from a host colour whose low byte is
        // red.
        const uint8_t opaque[4] = {255, uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
        options = std::make_unique<CSaveGifDialog>(TRUE, 256, FALSE, FALSE, opaque);
    } else {
        code = 19;
    }
    SAVE_REQUEST request;
    // The request holds a plain pointer, so options has to live until the save below has returned.
    request.dialog = options.get();
    // A GIF of more than one keyframe is their animation.
    BOOL saved = code == 15 && animation != nullptr && animation->names.size() > 1
                     ? CTessalyDoc::SaveAnimation(doc->viewPicture(), &animation->names, &animation->counts,
                                                  int32_t(animation->names.size()), file.c_str(), &request,
                                                  &animation->timing)
                     : doc->SaveDocument(file.c_str(), code, TRUE, &request);
    if (errorPending()) {
        if (CTessalyApp *app = TessalyApp(); app != nullptr)
            app->ShowPendingError();
        clearError();
        return false;
    }
    return saved != FALSE;
}

} // namespace

// Two roads, chosen by the engine's output mode: mode 5 saves a still and hands back its path in
// a[1], any other mode puts a 24-bit DIB on the clipboard. FALSE from the first road is therefore
// no sign of failure; a filled a[1] tells.
AUTO_VALUE CInterface::ExportImage(AUTO_ARGS &a)
{
    return guarded(yes(false), [&] {
        PICTURE *picture = FindPicture(a[0].s);
        if (picture == nullptr)
            return yes(false);
        if (automationEngine().outputMode == 5) {
            const char *folder = std::getenv("TMP");
            // TEMP is consulted only when TMP is not set at all; a TMP set to nothing still counts
            // as set.
            if (folder == nullptr)
                folder = std::getenv("TEMP");
            if (folder == nullptr)
                return yes(false);
            // A file of its own: two engines, or two exports, never write
            // over each other's still.
            std::string still = UniqueStillPath(folder);
            if (still.empty())
                return yes(false);
            PIX_STORE *store = nullptr;
            picture->viewCurrPixStore(&store);
            checkLibrary();
            if (store != nullptr) {
                BBOX box;
                store->viewBBox(box);
                picture->noteDamage(box, box);
                checkLibrary();
            }
            // UniqueStillPath has already created the file, so a failed save must remove it or an
            // empty still would stay behind.
            if (saveRoutine(*this, a[0].s, still, 256))
                a[1].s = still;
            else
                ::unlink(still.c_str());
            // The still reaches the add-in through its path; TRUE belongs
            // to the clipboard road.
            return yes(false);
        }
        PIX_STORE *store = nullptr;
        picture->viewSrcPixStore(&store);
        if (store == nullptr)
            return yes(false);
        int32_t width = 0, height = 0;
        std::vector<uint32_t> words = readStoreWords(store, 1.0f, &width, &height);
        std::vector<uint8_t> dib;
        if (!createPackedDib(width, height, 24, &dib))
            return yes(false);
        const std::size_t rowBytes = std::size_t(transferRowBytes(width, 3));
        uint8_t *rows = dib.data() + PACKED_DIB_HEADER;
        for (int32_t y = 0; y < height; ++y) {
            // The DIB is stored bottom row first, so picture row 0 goes to the last row: with a
            // height of 3, y = 0 lands in row 2.
            uint8_t *to = rows + rowBytes * std::size_t(height - 1 - y);
            for (int32_t x = 0; x < width; ++x) {
                uint32_t word = words[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                // A 24-bit DIB holds blue, green, red. The word has blue in its low byte, so the
                // bytes come off in that order, and alpha is dropped.
                to[x * 3] = uint8_t(word);
                to[x * 3 + 1] = uint8_t(word >> 8);
                to[x * 3 + 2] = uint8_t(word >> 16);
            }
        }
        COleDataSource source;
        source.CacheData(CF_DIB, dib.data(), dib.size());
        return yes(source.SetClipboard() != FALSE);
    });
}

// Closes the document at the given path, or the current editor's when the path is empty. The path
// must match exactly, case included.
AUTO_VALUE CInterface::CloseDoc(AUTO_ARGS &a)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return yes(false);
    BRED *target = nullptr;
    if (a[0].s.empty()) {
        session->viewCurrentBred(&target);
    } else if (BRED_LIST *editors = session->viewBredList(); editors != nullptr) {
        for (BRED *editor : editors->viewEditors()) {
            PICTURE *picture = editor->viewPicture();
            if (picture != nullptr && picture->viewFilePath() != nullptr &&
                a[0].s == picture->viewFilePath()->viewString()) {
                target = editor;
                break;
            }
        }
    }
    CTessalyDoc *doc = target != nullptr ? documentOf(target->viewPicture()) : nullptr;
    if (doc == nullptr)
        return yes(false);
    // The document goes with its last frame.
    std::vector<CChildFrame *> frames;
    for (CView *view : doc->Views())
        if (auto *frame = dynamic_cast<CChildFrame *>(view->GetParentFrame()); frame != nullptr)
            frames.push_back(frame);
    // The frames were collected first because closing one changes the view list the loop above
    // walks. The document may be gone after the last frame, so doc must not be touched from here
    // on.
    for (CChildFrame *frame : frames)
        frame->CloseFrame();
    checkLibrary();
    return yes(true);
}

AUTO_VALUE CInterface::GetDocSize(AUTO_ARGS &a)
{
    PICTURE *picture = FindPicture(a[0].s);
    if (picture == nullptr)
        return yes(false);
    uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    picture->viewStoreLayout(&width, &height, &tileWidth, &tileHeight);
    // Checked before a[1] and a[2] are written, so an error leaves the caller's values as they
    // were.
    checkLibrary();
    a[1].i = int32_t(width);
    a[2].i = int32_t(height);
    return yes(true);
}

// Changes nothing; the answer just tells whether the picture can be found.
AUTO_VALUE CInterface::KeepAppliedEffect(AUTO_ARGS &a) { return yes(FindPicture(a[0].s) != nullptr); }

// Scales the current picture to fit a[0] x a[1] and hands the pixels out in a[3]. With no picture
// or no store the answer is TRUE and a[3] is left alone, so callers cannot take TRUE to mean that
// pixels came.
AUTO_VALUE CInterface::FetchImageThumbnail(AUTO_ARGS &a)
{
    return guarded(yes(false), [&] {
        PICTURE *picture = FindPicture("");
        if (picture == nullptr)
            return yes(true);
        PIX_STORE *store = nullptr;
        picture->viewSrcPixStore(&store);
        if (store == nullptr)
            return yes(true);
        int32_t w = 0, h = 0;
        pix_store_pixels::storedSize(store, &w, &h);
        if (w <= 0 || h <= 0)
            return yes(false);
        const int64_t maxWidth = a[0].i, maxHeight = a[1].i;
        // Cross-multiplied in 64 bits to find the tighter side. For 400 x 200 in 100 x 100, 100 *
        // 200 is less than 100 * 400, so the width decides: 0.25, giving about 100 x 50. Small
        // pictures are enlarged, as nothing caps the scale at 1.
        float scale = maxWidth * h < maxHeight * w ? float(maxWidth) / float(w) : float(maxHeight) / float(h);
        // A limit of zero or less ends here, before it can reach the scaler.
        if (!(scale > 0.0f))
            return yes(false);
        // A thumbnail too large to hand over is not made.
        if (double(w) * scale * double(h) * scale > double(int64_t(1) << 28))
            return yes(false);
        int32_t width = 0, height = 0;
        std::vector<uint32_t> words = readStoreWords(store, scale, &width, &height);
        a[3].v.vt = VT_ARRAY;
        // a[2] works both ways: its value is passed in first, then pixelTransfer gets its address
        // to write a result back.
        a[3].v.array = pixelTransfer(words.data(), width, height, a[2].i, &a[2].i);
        return yes(true);
    });
}

// Works from the kept bytes and not from the open picture, so edits made since the import do not
// show. It needs an image kept by the metafile road of ImportImage, the one that passes true for
// fromSection.
AUTO_VALUE CInterface::FetchUnmodifiedImageThumbnail(AUTO_ARGS &a)
{
    return guarded(yes(false), [&] {
        if (!m_hasKeptImage || !m_keptFromSection || m_keptWidth <= 0 || m_keptHeight <= 0)
            return yes(false);
        const int64_t maxWidth = a[0].i, maxHeight = a[1].i;
        int64_t width = 0, height = 0;
        // The side with the tighter limit takes it whole and the other follows in proportion. 800
        // x 600 in 200 x 200 gives a width of 200 and a height of 600 * 200 / 800 = 150. A very
        // flat image can round to zero, as 1000 x 2 in 100 x 100 does, and is refused below.
        if (maxWidth * m_keptHeight < maxHeight * m_keptWidth) {
            width = maxWidth;
            height = int64_t(m_keptHeight) * maxWidth / m_keptWidth;
        } else {
            height = maxHeight;
            width = int64_t(m_keptWidth) * maxHeight / m_keptHeight;
        }
        // The bitmap of a thumbnail that cannot exist is not made.
        if (width <= 0 || height <= 0 || width * height > (int64_t(1) << 28))
            return yes(false);
        std::vector<uint32_t> words(std::size_t(width) * std::size_t(height));
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x) {
                // Takes the nearest source pixel without blending. Since y stays below height, y *
                // m_keptHeight / height stays below m_keptHeight: row 149 of 150 reads row 596 of
                // 600. The same holds for x.
                const uint8_t *p = m_keptPixels.data() +
                                   (std::size_t(y * m_keptHeight / height) * std::size_t(m_keptWidth) +
                                    std::size_t(x * m_keptWidth / width)) * 4;
                words[std::size_t(y * width + x)] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            }
        a[3].v.vt = VT_ARRAY;
        // Any a[2] other than 4 is treated as 3.
        a[3].v.array = pixelTransfer(words.data(), int32_t(width), int32_t(height), a[2].i == 4 ? 4 : 3, &a[2].i);
        return yes(true);
    });
}

AUTO_VALUE CInterface::SaveDocumentAs(AUTO_ARGS &a)
{
    // No animation is passed, so even a GIF goes through the document's ordinary save.
    return guarded(yes(false), [&] { return yes(saveRoutine(*this, a[0].s, a[1].s, a[2].i)); });
}

AUTO_VALUE CInterface::SaveDocumentAsAnimated(AUTO_ARGS &a)
{
    return guarded(yes(false), [&] {
        PICTURE *picture = FindPicture(a[0].s);
        if (picture == nullptr)
            return yes(false);
        automationEngine().outputMode = 3;
        // The timing: the two values truncated toward zero (a rate of no
        // frames a second keeps the writer's own).
        SAVED_ANIMATION animation;
        const double first = a[3].d, second = a[4].d;
        // Values outside the range leave the timing at its default. 24.9 becomes 24, while 0.5
        // truncates to 0 and is ignored.
        if (std::isfinite(first) && std::trunc(first) >= 1.0 && first < 1e6)
            animation.timing.frame_rate = float(std::trunc(first));
        // Unlike the rate, a pause of 0 is accepted.
        if (std::isfinite(second) && second >= 0.0 && second < 1e6)
            animation.timing.loop_pause = float(std::trunc(second));
        keyframesOf(picture, &animation.names, &animation.counts);
        // keyframesOf stops quietly at an error, so this keeps a partial list from being rendered
        // and saved.
        checkLibrary();
        if (!RenderFramesForSave())
            return yes(false);
        bool saved = false;
        try {
            saved = saveRoutine(*this, a[0].s, a[1].s, a[2].i, &animation);
        } catch (const AUTO_FAILURE &) {
            // The rendered frames have to go on this road too, so they are released before the
            // failure is passed on.
            ReleaseRenderedFrames();
            throw;
        }
        ReleaseRenderedFrames();
        {
            // The picture goes back to its open version after the save, if it is not already
            // there. An error on the way is cleared, so it does not change the result of a save
            // already finished.
            NESTED_LEVEL keep;
            if (!picture->isOpenVersion())
                picture->returnToOpenVersion(FALSE);
            clearError();
        }
        return yes(saved);
    });
}

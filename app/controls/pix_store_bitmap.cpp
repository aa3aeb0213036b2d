// The thumbnail of a store: the picture read in stored pixels, scaled to
// fit when asked, turned into screen pixels, put under the overlay and
// over the backdrop, and copied into a bitmap of the box on the background.
#include "app/controls/pix_store_bitmap.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_dlg.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>

// Turns a pending library error into a C++ exception. Without a pending error it does nothing;
// with one it always throws, and a quiet session or a silent abort suppresses just the message
// box. Callers can therefore treat a return as success, but must hold what they own in objects
// that clean up during unwinding.
void AfxCheckLibraryError()
{
    if (!errorPending())
        return;
    const int32_t code = errorCode[errorLevel];
    SESSION *session = SESSION::current();
    const bool quiet = session != nullptr && session->isQuiet();
    const std::string text = takeErrorBoxText();
    if (!quiet && code != ERR_SILENT_ABORT)
        AfxMessageBox(text.c_str(), MB_OK);
    throw CUserException();
}

namespace pix_store_pixels {

namespace {

// A store pixel read as alpha, red, green, blue bytes becomes the screen's
// blue, green, red, reserved bytes: the little-endian word reversed.
inline uint32_t screenWord(uint32_t argbBytes, bool invert)
{
    if (invert)
        argbBytes = ~argbBytes;
    // The bytes FF 10 20 30 load as the word 0x302010FF and become 0xFF102030. The OR makes the
    // pixel opaque whatever its alpha was, which also covers the alpha that inverting has flipped.
    return __builtin_bswap32(argbBytes) | 0xFF000000u;
}

inline uint32_t greyWord(uint8_t v, bool invert)
{
    // Level 0x40 gives 0xFF404040, inverted 0xFFBFBFBF.
    if (invert)
        v = uint8_t(v ^ 255);
    return 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
}

} // namespace

void storedSize(PIX_STORE *store, int32_t *width, int32_t *height)
{
    BBOX box;
    store->viewBBox(box);
    // A size of 0 by 0 is the sign for an empty store, on which Compose skips reading altogether.
    if (box.isEmpty()) {
        *width = *height = 0;
        return;
    }
    // The box includes its last pixel, so 0 to 99 at a scale factor of 2 gives 99 / 2 + 1 = 50
    // stored pixels. The lower limit of 1 rules out a division by zero.
    const int64_t s = std::max<int32_t>(store->scaleFactor(), 1);
    *width = int32_t((int64_t(box.right) - box.left) / s + 1);
    *height = int32_t((int64_t(box.bottom) - box.top) / s + 1);
}

// Reads the whole store at its stored size into screen words. The width and height must come from
// storedSize for the same store, since they size the buffer that is filled for the full box. After
// a failure the error stays pending and out holds no usable picture, so the caller has to check.
void readStore(PIX_STORE *store, uint32_t *out, int32_t width, int32_t height, bool invert, bool previous)
{
    BBOX box;
    store->viewBBox(box);
    Otype type = OTYPE_NONE;
    store->viewPixelType(&type);
    const size_t count = size_t(width) * size_t(height);
    if (type == OTYPE_MASK) {
        // Masks hold one byte per pixel and need a buffer of their own before each level is
        // widened to a word.
        std::vector<uint8_t> levels(count);
        store->fillPixelBuffer(OTYPE_MASK, box, reinterpret_cast<char *>(levels.data()), previous ? FALSE : TRUE);
        if (errorPending())
            return;
        for (size_t i = 0; i < count; ++i)
            out[i] = greyWord(levels[i], invert);
        return;
    }
    // Other types are requested as RGBA, four bytes per pixel, so they can be read straight into
    // out and converted in place.
    store->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(out), previous ? FALSE : TRUE);
    if (errorPending())
        return;
    for (size_t i = 0; i < count; ++i)
        out[i] = screenWord(out[i], invert);
}

// Copies a rectangle of the source into the destination rectangle, repeating or skipping pixels
// without blending. The destination may reach past the target and is clipped. sourceWidth is the
// length of a row in memory and can be larger than sw, the part of the row that is used.
void stretchInto(CDIBSection &target, const CRect &destination, const uint32_t *source, int32_t sourceWidth,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    const int32_t dw = destination.Width(), dh = destination.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    const int32_t tw = target.Width(), th = target.Height();
    uint32_t *bits = target.Bits();
    const int32_t x0 = std::max(destination.left, 0), x1 = std::min(destination.right, tw);
    const int32_t y0 = std::max(destination.top, 0), y1 = std::min(destination.bottom, th);
    if (x0 >= x1 || y0 >= y1)
        return;
    std::vector<int32_t> columns(size_t(x1 - x0));
    // With 5 source columns over 10 target columns, offset 7 takes column 7 * 5 / 10 = 3. The
    // offset is measured from the unclipped left edge, so clipping cuts the picture without
    // shifting or rescaling it.
    for (int32_t x = x0; x < x1; ++x)
        columns[size_t(x - x0)] = sx + int32_t(int64_t(x - destination.left) * sw / dw);
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t row = sy + int32_t(int64_t(y - destination.top) * sh / dh);
        const uint32_t *from = source + size_t(row) * size_t(sourceWidth);
        uint32_t *to = bits + size_t(y) * size_t(tw);
        // At equal widths the columns follow one another, so the row is copied in one run.
        // columns.front() already contains the part clipped on the left.
        if (sw == dw) {
            std::copy(from + columns.front(), from + columns.front() + (x1 - x0), to + x0);
            continue;
        }
        for (int32_t x = x0; x < x1; ++x)
            to[x] = from[columns[size_t(x - x0)]];
    }
}

} // namespace pix_store_pixels

namespace {

using namespace pix_store_pixels;

// The store kept open for the thumbnail's reads and closed however they
// end.
class OPEN_STORE {
public:
    // An error from opening is left pending here; whoever creates the object must check for it
    // before reading.
    explicit OPEN_STORE(PIX_STORE *store) : m_store(store) { store->open(FALSE); }
    ~OPEN_STORE()
    {
        // The close works on an error level of its own, so its failure is dropped while an error
        // from the reads stays pending for the caller. The destructor also runs when
        // AfxCheckLibraryError throws.
        NESTED_LEVEL cleanUp;
        m_store->close(FALSE);
        clearError();
    }
    OPEN_STORE(const OPEN_STORE &) = delete;
    OPEN_STORE &operator=(const OPEN_STORE &) = delete;

private:
    // Borrowed, not owned: the store must outlive this object.
    PIX_STORE *m_store;
};

// Pixels read from the store, scaled to the factor when it is not 1 (the
// whole picture resampled once into memory, no scratch store).
struct PICTURE_PIXELS {
    // The words lie row by row. applyOverlay may later reduce width and height without moving
    // them, so the row length has to be remembered separately.
    std::vector<uint32_t> words;
    int32_t width = 0;
    int32_t height = 0;
};

// Answers false when no picture was read. Usually an error is then pending, which Compose turns
// into an exception. If there is just no scratch store and no error, the picture stays empty and
// the box shows its background.
bool readScaled(PIX_STORE *store, float factor, bool invert, PICTURE_PIXELS *out)
{
    Otype type = OTYPE_NONE;
    store->viewPixelType(&type);
    uint32_t w = 0, h = 0;
    store->viewScaledSize(factor, factor, &w, &h);
    if (errorPending())
        return false;
    // A strong reduction can leave a side with no pixels, which is reported as an error here
    // before any buffer is made.
    if (w == 0 || h == 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "scale factor not valid", "CPixStoreBitmap::CPixStoreBitmap");
        return false;
    }
    const size_t count = size_t(w) * size_t(h);
    if (type == OTYPE_RGBA || type == OTYPE_MASK) {
        out->words.resize(count);
        if (type == OTYPE_RGBA) {
            store->scaleIntoBuffer(factor, factor, reinterpret_cast<char *>(out->words.data()));
            if (errorPending())
                return false;
            for (uint32_t &word : out->words)
                word = (invert ? __builtin_bswap32(~word) : __builtin_bswap32(word)) | 0xFF000000u;
        } else {
            // As in readStore, mask levels arrive as single bytes and are widened to opaque grey
            // words afterwards.
            std::vector<uint8_t> levels(count);
            store->scaleIntoBuffer(factor, factor, reinterpret_cast<char *>(levels.data()));
            if (errorPending())
                return false;
            for (size_t i = 0; i < count; ++i) {
                const uint8_t v = invert ? uint8_t(levels[i] ^ 255) : levels[i];
                out->words[i] = 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v;
            }
        }
        out->width = int32_t(w);
        out->height = int32_t(h);
        return true;
    }
    // Other pixel types are resampled into a scratch store of their own
    // type, which converts them to RGB when read back.
    PIX_STORE *scratch = nullptr;
    store->viewScratchStore(&scratch);
    if (errorPending() || scratch == nullptr)
        return false;
    bool ok = false;
    store->scaleBy(factor, factor, scratch, 0, nullptr);
    if (!errorPending()) {
        // The scratch store is open for this block alone, so it is closed again before it is
        // released below.
        OPEN_STORE open(scratch);
        if (!errorPending()) {
            // The size is taken from the scratch store itself and not from w and h, because
            // readStore fills the buffer for that store's own box.
            storedSize(scratch, &out->width, &out->height);
            out->words.resize(size_t(out->width) * size_t(out->height));
            readStore(scratch, out->words.data(), out->width, out->height, invert, false);
            ok = !errorPending();
        }
    }
    {
        // The scratch store goes whether or not the scaling worked.
        NESTED_LEVEL cleanUp;
        // The result was settled in ok beforehand, so clearing errors on the nested level changes
        // neither the answer nor the scaling error the caller will look for.
        SCRATCH_MANAGER::releaseTmpStore(SCRATCH_MANAGER::ofSession(), &scratch);
        clearError();
    }
    return ok;
}

} // namespace

namespace {

// The live thumbnails by number (main thread only).
std::unordered_map<int32_t, CPixStoreBitmap *> &liveThumbnails()
{
    // The map does not own the thumbnails. The constructor enters them through nextThumbnailId and
    // the destructor takes them out, so an entry never outlives its object.
    static std::unordered_map<int32_t, CPixStoreBitmap *> live;
    return live;
}

int32_t nextThumbnailId(CPixStoreBitmap *thumbnail)
{
    static int32_t next = 0;
    auto &live = liveThumbnails();
    do {
        // Numbers start at 1 and return to 1 after INT32_MAX, passing over those still in use. 0
        // is never given out and can mean "no number".
        next = next == INT32_MAX ? 1 : next + 1;
    } while (live.count(next) != 0);
    live[next] = thumbnail;
    return next;
}

} // namespace

CPixStoreBitmap *CPixStoreBitmap::FromId(int32_t id)
{
    auto &live = liveThumbnails();
    auto at = live.find(id);
    return at != live.end() ? at->second : nullptr;
}

CPixStoreBitmap::CPixStoreBitmap(PIX_STORE *store, CDC *, int width, int height, COLORREF background,
                                 BOOL invert, BOOL fit, const char *caption, const uint32_t *overlay,
                                 int overlayWidth, int overlayHeight, CBitmap *backdrop)
{
    if (caption != nullptr)
        m_strName = caption;
    // The product is formed in 64 bits, so large sides cannot overflow before the test. 16384 by
    // 16384 is exactly the limit and still allowed.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        throw std::bad_alloc();
    Compose(store, width, height, background, invert, fit, overlay, overlayWidth, overlayHeight, backdrop);
    // The number comes last on purpose. When Compose throws, the destructor does not run, and an
    // earlier entry would stay in the map pointing at an object that no longer exists.
    m_nId = nextThumbnailId(this);
}

CPixStoreBitmap::~CPixStoreBitmap()
{
    if (m_nId != 0)
        liveThumbnails().erase(m_nId);
}

CSize CPixStoreBitmap::GetSize() const
{
    if (m_hObject == nullptr)
        return {0, 0};
    return {m_hObject->Width(), m_hObject->Height()};
}

void CPixStoreBitmap::Draw(CDC *pDC, int x, int y)
{
    if (pDC == nullptr || m_hObject == nullptr)
        return;
    CDC source(*m_hObject);
    pDC->BitBlt(x, y, m_hObject->Width(), m_hObject->Height(), &source, 0, 0, SRCCOPY);
}

namespace {

// The overlay composited over the picture, both centred in the box and
// meeting at their lower-right corners; the picture is then cut to the
// overlay.  Placements where neither lies inside the other are clipped to
// what both hold.
void applyOverlay(PICTURE_PIXELS &picture, CRect &destination, int32_t *sourceX, int32_t *sourceY,
                  const uint32_t *overlay, int32_t ow, int32_t oh, int32_t boxWidth, int32_t boxHeight)
{
    const int32_t l = picture.width, m = picture.height;
    // The overlay's edges when it is centred in the box: 40 wide in a box of 100 it starts at 30
    // and ends at 70.
    const int32_t overlayRight = (boxWidth - ow) / 2 + ow, overlayBottom = (boxHeight - oh) / 2 + oh;
    // Picture column = overlay column + dx (rows likewise).
    const int32_t dx = (l - 1) - (ow - 1) - (destination.right - overlayRight);
    // For a picture 80 wide that ends at 90 under the overlay ending at 70, the column offset is
    // 79 - 39 - 20 = 20: overlay column 0 lies on picture column 20. Rows follow the same rule.
    const int32_t dy = (m - 1) - (oh - 1) - (destination.bottom - overlayBottom);
    for (int32_t py = 0; py < m; ++py) {
        const int32_t oy = py - dy;
        if (oy < 0 || oy >= oh)
            continue;
        for (int32_t px = 0; px < l; ++px) {
            const int32_t ox = px - dx;
            if (ox < 0 || ox >= ow)
                continue;
            const uint32_t o = overlay[size_t(oy) * size_t(ow) + size_t(ox)];
            uint32_t &p = picture.words[size_t(py) * size_t(l) + size_t(px)];
            // The overlay's top byte is the share of the picture that remains, and its colours are
            // added as they stand. A picture value of 200 with share 128 and overlay value 50
            // gives 100 + 50 = 150. The overlay's colours must already be scaled so that the sum
            // stays within 255, because the result is masked to one byte.
            const uint32_t share = o >> 24;
            uint32_t result = p & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t c = ((p >> shift) & 0xFF) * share / 255 + ((o >> shift) & 0xFF);
                result |= (c & 0xFF) << shift;
            }
            p = result;
        }
    }
    if (m > oh) {
        *sourceY = (m - oh) / 2;
        destination.top += *sourceY;
        destination.bottom = destination.top + oh;
        picture.height = oh;
    }
    // A picture 80 wide under an overlay of 40 starts reading at column 20, and a destination from
    // 10 to 90 becomes 30 to 70. The words are not moved, so the rows keep their old length.
    if (l > ow) {
        *sourceX = (l - ow) / 2;
        destination.left += *sourceX;
        destination.right = destination.left + ow;
        picture.width = ow;
    }
}

} // namespace

// Works out where the picture goes in the box, reads it at that scale, merges the overlay and then
// builds the bitmap from back to front: background, backdrop, picture. m_rcPicture and m_fFactor
// record the placement and the scale.
void CPixStoreBitmap::Compose(PIX_STORE *store, int width, int height, COLORREF background, BOOL invert, BOOL fit,
                              const uint32_t *overlay, int overlayWidth, int overlayHeight, CBitmap *backdrop)
{
    PICTURE_PIXELS picture;
    CRect destination{0, 0, width, height};
    if (store != nullptr) {
        OPEN_STORE open(store);
        // A failed open throws here, and the unwinding closes the store again through OPEN_STORE.
        AfxCheckLibraryError();
        int32_t l = 0, m = 0;
        storedSize(store, &l, &m);
        if (l > 0 && m > 0) {
            float factor = 1.0f;
            if (fit) {
                // Compares the two aspect ratios by cross-multiplying, without rounding. A 200 by
                // 100 picture in a 50 by 50 box is the wider one: it gets the full width, h2 = 25,
                // rows 12 to 37 and a factor of 0.25.
                if (int64_t(l) * height > int64_t(m) * width) {
                    const int32_t h2 = int32_t(int64_t(m) * width / l);
                    destination.top = (height - h2) / 2;
                    destination.bottom = destination.top + h2;
                    factor = float(width) / float(l);
                } else {
                    // A taller picture, or one of the same shape as the box, takes the full
                    // height. Fitting also enlarges: 10 by 10 in a box of 50 by 50 gets a factor
                    // of 5.
                    const int32_t w2 = int32_t(int64_t(l) * height / m);
                    destination.left = (width - w2) / 2;
                    destination.right = destination.left + w2;
                    factor = float(height) / float(m);
                }
                // At a factor of exactly 1 the destination takes the stored size around the same
                // centre, so the pixels are copied one to one.
                if (factor == 1.0f) {
                    destination.left = (destination.left + destination.right) / 2 - l / 2;
                    destination.right = destination.left + l;
                    destination.top = (destination.top + destination.bottom) / 2 - m / 2;
                    destination.bottom = destination.top + m;
                }
            } else {
                // Without fitting the picture keeps its size and may overhang: 120 wide in a box
                // of 100 runs from -10 to 110, and stretchInto clips both ends.
                destination = {width / 2 - l / 2, height / 2 - m / 2, 0, 0};
                destination.right = destination.left + l;
                destination.bottom = destination.top + m;
            }
            m_fFactor = factor;
            if (factor != 1.0f) {
                if (!readScaled(store, factor, invert != FALSE, &picture))
                    AfxCheckLibraryError();
            } else {
                picture.words.resize(size_t(l) * size_t(m));
                picture.width = l;
                picture.height = m;
                readStore(store, picture.words.data(), l, m, invert != FALSE, false);
                AfxCheckLibraryError();
            }
        }
    }
    // Taken before applyOverlay, which may reduce picture.width while the rows in memory keep this
    // length.
    const int32_t stride = picture.width;
    int32_t sourceX = 0, sourceY = 0;
    if (overlay != nullptr && overlayWidth > 0 && overlayHeight > 0 && !picture.words.empty())
        applyOverlay(picture, destination, &sourceX, &sourceY, overlay, overlayWidth, overlayHeight, width, height);

    // The bitmap is made after the store has been read, so a read that throws leaves none behind.
    auto *bitmap = new CDIBSection(width, height);
    Attach(bitmap);
    {
        // The drawing context ends with this block, before stretchInto writes to the bitmap's
        // pixels directly.
        CDC dc(*bitmap);
        dc.FillSolidRect(CRect{0, 0, width, height}, background);
        if (backdrop != nullptr && backdrop->GetSafeHandle() != nullptr) {
            CDIBSection *under = backdrop->GetSafeHandle();
            CDC from(*under);
            // The backdrop is centred but not scaled; a larger one starts at a negative position.
            dc.BitBlt((width - under->Width()) / 2, (height - under->Height()) / 2, under->Width(), under->Height(),
                      &from, 0, 0, SRCCOPY);
        }
    }
    // Reached without a store, with an empty one or when no picture could be made: the box then
    // shows just background and backdrop.
    if (picture.words.empty()) {
        m_rcPicture = {};
        return;
    }
    // Should the scaled picture differ slightly in size from its destination, the stretch evens
    // that out. The pixels are opaque and hide the backdrop beneath them.
    stretchInto(*bitmap, destination, picture.words.data(), stride, sourceX, sourceY, picture.width, picture.height);
    // This is the rectangle before clipping, so for an overhanging picture it can reach outside
    // the box.
    m_rcPicture = destination;
}

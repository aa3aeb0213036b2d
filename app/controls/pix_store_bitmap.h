// Pictures of pixel stores on the screen.
//
// CPixStoreBitmap is a finished thumbnail: a bitmap of a fixed box holding
// a store's picture fitted (or centred at its stored size) on a background
// colour, optionally over a backdrop bitmap and under a premultiplied
// overlay (a frame), together with a caption, a caller's value and a
// selected flag that the thumbnail strip keeps there.  It never changes
// after its constructor.
//
// The store is read through the library's own calls and left closed as it
// was found.  A library error pending after a call is shown ("where" and
// message, unless the session is quiet or the error is the silent abort),
// cleared, and the work abandoned with CUserException; a bitmap that cannot
// be made throws std::bad_alloc.  A store with an empty box shows the
// background alone.
#pragma once

#include "app/afx/afx_image.h"

#include <cstdint>
#include <string>
#include <vector>

class CDC;
class PIX_STORE;

// Shows and clears a pending library error and throws CUserException;
// returns when none is pending.
void AfxCheckLibraryError();

// Store pixels as the screen takes them (0xFFRRGGBB words, rows top-down).
namespace pix_store_pixels {

// The stored size of a store's box: (W - 1) / s + 1 pixels across at the
// sampling scale s, 0 for an empty box.
void storedSize(PIX_STORE *store, int32_t *width, int32_t *height);
// Reads the whole box of an open store into `out` (width x height words
// of the stored size), grey types shown grey, every other type as RGB;
// `invert` complements the colours.  The level read is the current one
// unless `previous` is set.
void readStore(PIX_STORE *store, uint32_t *out, int32_t width, int32_t height, bool invert, bool previous);
// Nearest-pixel copy of the source rectangle (sx, sy, sw, sh) of a
// width-`sourceWidth` image into the destination rectangle of `target`,
// clipped to the target.
void stretchInto(CDIBSection &target, const CRect &destination, const uint32_t *source, int32_t sourceWidth,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh);

} // namespace pix_store_pixels

class CPixStoreBitmap : public CBitmap {
public:
    // A width x height thumbnail of the store (not null), the background
    // filling the box first.  With `fit` the picture is scaled to fit the
    // box keeping its aspect ratio; without, it keeps its stored size,
    // centred and clipped.  `overlay` (overlayWidth x overlayHeight words,
    // colours premultiplied, the top byte the share of the picture that
    // shows through) is centred in the box over the picture; the picture is
    // then cut to it.  `backdrop` is copied centred under the picture.
    // `pDC` may be null: every bitmap here is of the screen's one format.
    CPixStoreBitmap(PIX_STORE *store, CDC *pDC, int width, int height, COLORREF background, BOOL invert,
                    BOOL fit, const char *caption, const uint32_t *overlay = nullptr, int overlayWidth = 0,
                    int overlayHeight = 0, CBitmap *backdrop = nullptr);
    ~CPixStoreBitmap();

    std::string GetName() const { return m_strName; }
    // A number naming this thumbnail while it lives (never 0), and the
    // thumbnail a number names: null once it is gone.  Drags carry the
    // number, never the address.
    int32_t GetId() const { return m_nId; }
    static CPixStoreBitmap *FromId(int32_t id);
    CSize GetSize() const;
    // Copies the whole bitmap into the device context at (x, y).
    void Draw(CDC *pDC, int x, int y);

    // Where the picture landed in the box (empty for an empty store), and
    // the scale it was drawn at: for the owner's layout and for tests.
    CRect GetPictureRect() const { return m_rcPicture; }
    float GetFactor() const { return m_fFactor; }

    int32_t m_nValue = 10;
    int32_t m_bSelected = 0;

private:
    void Compose(PIX_STORE *store, int width, int height, COLORREF background, BOOL invert, BOOL fit,
                 const uint32_t *overlay, int overlayWidth, int overlayHeight, CBitmap *backdrop);

    std::string m_strName;
    int32_t m_nId = 0;
    CRect m_rcPicture;
    float m_fFactor = 1.0f;
};

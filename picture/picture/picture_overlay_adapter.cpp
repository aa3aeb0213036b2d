// OVERLAY_LAYER::setOverlayPicture for a PICTURE: the overlay's layer knows
// the picture it shows only as OVERLAID_PICTURE, and this adapter, which
// needs the whole PICTURE, lives with it.
#include "picture/render_layers/overlay_layer.h"

#include <new>

#include "foundation/error_slots.h"
#include "picture/picture/picture.h"

namespace {

// A picture as the overlay sees it: held open, showing its display store.
class PICTURE_ADAPTER : public OVERLAY_PICTURE_ADAPTER {
public:
    explicit PICTURE_ADAPTER(PICTURE *shown) : picture(shown) {}
    void open(Boolean for_use, Boolean flag) override { picture->open(for_use, flag); }
    void close(Boolean flag) override { picture->close(flag); }
    void viewDisplayStore(PIX_STORE **store_ptr) override { picture->viewDisplayPixStore(store_ptr); }

private:
    PICTURE *picture;
};

} // namespace

void OVERLAY_LAYER::setOverlayPicture(PICTURE *picture, const LONG_POINT &offset)
{
    if (!picture) {
        reportInvalidInvocation("void OVERLAY_LAYER::setOverlayPicture( PICTURE *, LONG_POINT& )");
        return;
    }
    pendingAdapter = new (std::nothrow) PICTURE_ADAPTER(picture);
    if (!pendingAdapter) {
        reportOutOfMemory("void OVERLAY_LAYER::setOverlayPicture( PICTURE *, LONG_POINT& )");
        return;
    }
    showPicture(pendingAdapter, offset);
    settleAdapters();
}

/*
 * Reads the colour shown under the pointer while a button is held and makes it the foreground
 * colour. A down event stores the editor, and drag and cursor events sample only while that
 * pointer is set; an exit event suspends drag sampling until a cursor event or a new press. All
 * sampling goes through sampleAt, which keeps its result in the owned RGB colour, so the last
 * colour carries over from one press to the next. The up event clears the editor and reports
 * completion.
 */
#include "paint/eyedropper_op.h"

#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "editor/op_prototypes.h"
#include "geometry/shape_events.h"
#include "paint/paint_op_host.h"
#include "pixels/color.h"

namespace {

const char W_EYEDROPPER[] = "EYEDROPPER_OP::EYEDROPPER_OP( )";
constexpr int32_t EYEDROPPER_BODY_BYTES = 44;
constexpr int32_t EYEDROPPER_REF_BYTES = 8;
constexpr float EYEDROPPER_BYTE = 0.003921569f;

uint32_t channelByte(float v)
{
    const float scaled = v * 255.0f;
    // The negated test also catches NaN, whose cast would be undefined. Fractions are dropped: 0.5
    // gives 127.5 and so 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
}

int32_t truncated(float v)
{
    // NaN and values outside the int32 range give 0, as casting them would be undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return int32_t(v);
}

}  // namespace

uint32_t swatchValue(float red, float green, float blue)
{
    return channelByte(red) | (channelByte(green) << 8) | (channelByte(blue) << 16);
}

EYEDROPPER_OP::EYEDROPPER_OP() : BRED_OP(newPersArgs(0, EYEDROPPER_BODY_BYTES, EYEDROPPER_REF_BYTES))
{
    CALL_GUARD guard;
    if (errorPending()) return;
    picked = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // picked stays null here, so sampleAt has to test it before use.
    if (picked == nullptr) reportOutOfMemory(W_EYEDROPPER);
}

EYEDROPPER_OP::~EYEDROPPER_OP() { delete picked; }

EYEDROPPER_OP *EYEDROPPER_OP::instance()
{
    // The prototype table's row is the program's eyedropper once it is
    // built, so the tool and the Alt key share one set of state; before
    // start-up (and in programs without the table) a fallback serves.
    if (auto *row = dynamic_cast<EYEDROPPER_OP *>(OP_PROTOTYPES::viewOp(PROTO_PICK_COLOR))) return row;
    // Built on first use and kept until exit. The table is asked first on each call, so the
    // fallback gives way once the row exists.
    static const std::unique_ptr<EYEDROPPER_OP> one(new EYEDROPPER_OP());
    return one.get();
}

void EYEDROPPER_OP::sampleAt(const V787_EVENT &event)
{
    CALL_GUARD guard;
    PAINT_OP_HOST *h = PAINT_OP_HOST::current();
    samplePoint = LONG_POINT(truncated(event.viewPosition().x), truncated(event.viewPosition().y));
    if (h == nullptr || picked == nullptr) return;
    const int32_t n = sampleSize < 1 ? 1 : sampleSize;
    if (n == 1) {
        uint8_t rgb[3] = {};
        // An unreadable single point leaves the picked and foreground colours as they were.
        if (!h->pickColor(editor, samplePoint, rgb)) return;
        picked->setRGB(float(rgb[0]) * EYEDROPPER_BYTE, float(rgb[1]) * EYEDROPPER_BYTE, float(rgb[2]) * EYEDROPPER_BYTE);
    } else {
        // Centres the square on the pointer: for n = 3 half is 1 and the offsets run from -1 to 1.
        const int32_t half = n / 2;
        float sums[3] = {};
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                uint8_t rgb[3] = {};
                const LONG_POINT at(samplePoint.x - half + j, samplePoint.y - half + i);
                // A point the window does not show counts as the last colour
                // read, as the picked colour keeps it.
                if (h->pickColor(editor, at, rgb))
                    picked->setRGB(float(rgb[0]) * EYEDROPPER_BYTE, float(rgb[1]) * EYEDROPPER_BYTE,
                                   float(rgb[2]) * EYEDROPPER_BYTE);
                // Read back from picked rather than rgb, so that an unread point adds the previous
                // colour and the divisor can stay n * n.
                float r, g, b;
                picked->viewRGB(&r, &g, &b);
                sums[0] += r;
                sums[1] += g;
                sums[2] += b;
            }
        const float count = float(int16_t(n * n));
        picked->setRGB(sums[0] / count, sums[1] / count, sums[2] / count);
    }
    if (errorPending()) return;
    h->setForegroundColor(picked);
    COLOR *background = h->viewBackgroundColor();
    // Converts the background to RGB so that its channels can be read.
    RGB_COLOR back(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (background != nullptr) back.setColor(background);
    float fr, fg, fb, br, bg, bb;
    picked->viewRGB(&fr, &fg, &fb);
    back.viewRGB(&br, &bg, &bb);
    h->showSwatches(swatchValue(fr, fg, fb), swatchValue(br, bg, bb));
}

void EYEDROPPER_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    editor = curr_bred_ptr;
    outside = FALSE;
    sampleAt(event);
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
}

void EYEDROPPER_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (editor != nullptr && !outside) sampleAt(event);
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
}

void EYEDROPPER_OP::handleEvent(EXIT_EVENT &, Boolean *is_op_completed_ptr)
{
    outside = TRUE;
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
}

void EYEDROPPER_OP::handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr)
{
    outside = FALSE;
    if (editor != nullptr) sampleAt(event);
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = FALSE;
}

void EYEDROPPER_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    editor = nullptr;
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = TRUE;
}

// SIZE_OP: grows or shrinks the outlines of the selected lenses, or of the
// selection region, by a number of pixels.  Each outline becomes a bit mask
// for good (a vector outline is drawn into one first) and the subclass
// grows it (EXPAND_OP) or shrinks it (CONTRACT_OP), then trims it to the
// rows it uses.  A region that holds text asks first (message 3001); going
// on drops the text, as the outline is no longer a text outline.
//
// Transient: never stored (no file, id -1, type 0, the operation base's
// 44-byte body, 8 reference bytes).
#pragma once

#include <cstdint>

#include "picture/op_bases/bred_op.h"

class PIX_MAP;
class REGION;
class LENS;

constexpr int32_t SIZE_OP_TEXT_MESSAGE = 3001;

class SIZE_OP : public BRED_OP {
public:
    SIZE_OP();
    ~SIZE_OP() override;

    Boolean isEditing() override { return TRUE; }
    void setAmount(int32_t pixels) { amount = pixels; }
    int32_t viewAmount() const { return amount; }
    void performOn(BRED *editor) override;

protected:
    // Grows or shrinks the mask; the base has no direction (-3).
    virtual void __perform(PIX_MAP *map);

private:
    void resizeRegion(PICTURE *picture, REGION *region, LENS *lens);

    int32_t amount = 0;
};

class CONTRACT_OP : public SIZE_OP {
protected:
    void __perform(PIX_MAP *map) override;
};

class EXPAND_OP : public SIZE_OP {
protected:
    void __perform(PIX_MAP *map) override;
};

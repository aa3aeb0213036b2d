// EXTRACT_REGION_OP: "&Duplicate Shape".  The region of the first selected
// lens is copied (outline, lens mask, text; no drop shadow) into a new lens
// without any of the source lens's effects, which becomes the one selected
// lens.  Transient: no file, type 0, the operation base's body.
#pragma once

#include <cstdint>

#include "picture/op_bases/bred_op.h"

// "Invalid selection mode... Cannot extract region"
constexpr int32_t ERR_EXTRACT_REGION_MODE = -42300;

class EXTRACT_REGION_OP : public BRED_OP {
public:
    EXTRACT_REGION_OP();
    ~EXTRACT_REGION_OP() override;
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
    // True until a perform succeeds.
    Boolean isPending() const { return pending; }

private:
    Boolean pending = TRUE;
};

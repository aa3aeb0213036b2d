// PATTERN_ELMT: an entry of a pattern library.  It keeps the pattern's name
// and two raster files stored in the library file: slot 1 the pattern's
// pixels, slot 2 its preview (the application makes it from the pattern
// scaled so that its longer side is 128 pixels).
//
// Stored record (type 129, 68 bytes): the name at 4, NUL-terminated, at most
// 63 characters.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/bbox.h"

class PIX_STORE;
class OP_RASTER_MGR;
typedef char vchar;

constexpr int32_t PATTERN_ELMT_TYPE = 129;
constexpr int32_t PATTERN_NAME_BYTES = 64;

class PATTERN_ELMT : public PERS_OBJECT {
public:
    explicit PATTERN_ELMT(const ImplConstr &args);
    // Frees the pattern's own store; the preview belongs to the file.
    ~PATTERN_ELMT() override;
    static ImplConstr newArgs() { return newPersArgs(PATTERN_ELMT_TYPE, 68, 12); }

    // Makes both stores in the manager's file, each holding the part of its
    // source within its box, and keeps the name.  A second source may be
    // null.  A name of 64 characters or more is refused.
    void createFrom(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, vchar *name, PIX_STORE *source2,
                    const BBOX &box2);

    void viewName(char *out) const;
    PIX_STORE *viewStore() const;
    PIX_STORE *viewPreview() const;

private:
    // A new raster file in slot `slot` holding the box of the source.
    void makeStore(int32_t slot, PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr);
};

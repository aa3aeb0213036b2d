// LOW_RES_REVEAL_OP: the reveal stroke made on an offline working copy,
// which the Fetch Image dialog takes instead of REVEAL_OP on such a copy.
// On the copy it paints like REVEAL_OP: the reveal source picture's reveal
// store (its reduced store, made when the target was set on the copy, else
// its source store) placed at the session's target offset, within the part
// of the copy that store covers.  Scaled up to the full-resolution picture
// it rebuilds itself as a REVEAL_OP cut from the reveal source picture's
// full-resolution pixels, which it finds again through the picture cache;
// a layered reveal lays those pixels over the graphics beneath it (slot 9,
// replayed at full resolution in their order), so that where the source
// does not reach the picture looks as it did when the stroke was made.
//
// Record: type 157, body 276 bytes, 13 slots (older records of this level
// are widened by the usual rule).  Kind 8.
//   272  layered-reveal flag (byte): the stroke goes through the reveal
//        layer at the op's reveal level
//   273  second reveal option (byte): set, cleared and copied only
//   274  2 bytes padding
// Slot 13: which picture the reveal source is, a PERSD_ARRAY of 20
// one-byte elements, the op's own.  The picture is named by its file's
// path, kept as its length and two 64-bit digests (see
// `revealSourceIdentity`): the record has no room for the path itself, and
// a path outlives the picture object, so the source is found again after
// its file was closed and opened again.  All zero: no source recorded.
// The reveal level is set for the stroke and not stored.
#pragma once

#include <cstdint>

#include "editor/source_defining_ops.h"
#include "paint/define_op_owner.h"
#include "transforms/low_res_raster_op.h"

class PERSD_ARRAY;
class TY_PATH;

constexpr int32_t LOW_RES_REVEAL_OP_TYPE = 157;
constexpr int32_t LOW_RES_REVEAL_OP_BODY_BYTES = 276;
constexpr int32_t LOW_RES_REVEAL_OP_REF_SLOTS = 13;
constexpr int32_t LOW_RES_REVEAL_OP_REF_BYTES = 4 * (LOW_RES_REVEAL_OP_REF_SLOTS + 1);
constexpr int32_t LOW_RES_REVEAL_OP_KIND = 8;
constexpr int32_t LOW_RES_REVEAL_SOURCE_SLOT = 13;
constexpr int32_t REVEAL_SOURCE_IDENTITY_BYTES = 20;
// The prototype row the Fetch Image dialog takes on an offline copy.
constexpr int32_t LOW_RES_REVEAL_PROTO_ROW = 84;
// "Please select the reveal picture first"
constexpr int32_t ERR_REVEAL_TARGET_ELSEWHERE = -44603;

namespace low_res_reveal_offsets {
constexpr int32_t LRV_LAYERED = 272;
constexpr int32_t LRV_OPTION = 273;
} // namespace low_res_reveal_offsets

// The 20 bytes that name a picture file: the path's length plus one
// (32-bit; 0 for no path), then two 64-bit digests of its text.
void revealSourceIdentity(const TY_PATH *path, unsigned char identity[REVEAL_SOURCE_IDENTITY_BYTES]);

class LOW_RES_REVEAL_OP;
using LOW_RES_REVEAL_OP_BASE = DEFINE_OP_OWNER<LOW_RES_RASTER_OP, DEFINE_REVEAL_SRC_TGT_OP, LOW_RES_REVEAL_OP>;

class LOW_RES_REVEAL_OP : public LOW_RES_REVEAL_OP_BASE {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(LOW_RES_REVEAL_OP_TYPE, LOW_RES_REVEAL_OP_BODY_BYTES, LOW_RES_REVEAL_OP_REF_BYTES);
    }
    LOW_RES_REVEAL_OP() : LOW_RES_REVEAL_OP(newArgs()) {}
    explicit LOW_RES_REVEAL_OP(const ImplConstr &args);
    ~LOW_RES_REVEAL_OP() override;

    int32_t viewKind() override { return LOW_RES_REVEAL_OP_KIND; }

    // ---- The reveal options
    void enableLayeredReveal() { body[low_res_reveal_offsets::LRV_LAYERED] = 1; }
    void disableLayeredReveal() { body[low_res_reveal_offsets::LRV_LAYERED] = 0; }
    void enableRevealOption() { body[low_res_reveal_offsets::LRV_OPTION] = 1; }
    void disableRevealOption() { body[low_res_reveal_offsets::LRV_OPTION] = 0; }
    void setRevealLevel(int16_t level) { revealLevel = level; }
    Boolean isLayeredReveal() const { return body[low_res_reveal_offsets::LRV_LAYERED] != 0 ? TRUE : FALSE; }
    Boolean isRevealOption() const { return body[low_res_reveal_offsets::LRV_OPTION] != 0 ? TRUE : FALSE; }
    int16_t viewRevealLevel() const { return revealLevel; }
    // What the last press set up for its stroke: whether it goes through
    // the reveal layer, and at which level.
    Boolean isLayeredStroke() const { return layeredStroke; }
    int16_t viewStrokeLevel() const { return strokeLevel; }

    // The recorded identity of the reveal source picture; null when none.
    PERSD_ARRAY *viewSourceIdentity() const;
    // The op takes the array (deleting the one it held).
    void setSourceIdentity(PERSD_ARRAY *identity);
    // The picture the cache holds for the recorded identity; null (and no
    // error) when none of them matches.
    PICTURE *findRevealSource() const;

    // Scaling into an offline copy: the manager becomes the op's and the op
    // is scaled without a record and without a replacement.
    void scaleUniform(PICTURE *picture, OP_RASTER_MGR *mgr, float x_factor, float y_factor,
                      const LONG_POINT &anchor, BRED_OP **replacement_ptr) override;

    // Reads the session's reveal afresh; a press outside the reveal target
    // is refused (-44603) before the stroke starts.
    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    using LOW_RES_RASTER_OP::handleEvent;

    // The copy carries both option bytes and names the reveal source: the
    // one this op recorded when it owns its parts, else the session's.
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _copyTo(BRED_OP *other) override;
    void _acqData() override;
    void _releaseData() override;

    // The session's target offset wherever the stroke begins; kept as the
    // source offset.
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override;
    // The op picture's box cut down to the shifted reveal store; not kept.
    void getLimitBBox(const LONG_POINT &position, BBOX &box) override;
    // The reveal source's reveal store, for a stroke in the target only.
    // A layered stroke reads that store laid over what lies beneath it in
    // the target as the stroke begins, as the op rebuilt at full
    // resolution shows it.
    void getSrcPixStore(PIX_STORE **store) override;

    // A REVEAL_OP cut from the reveal source picture at full resolution
    // (the store, the graphics beneath replayed, gives the pixel type, and
    // for a layered reveal what lies under the source); or from the own
    // source.
    void _remap(PICTURE *picture, PIX_STORE *store, BRED_OP **result_ptr) override;
    void _remap(PICTURE *picture, BRED_OP **result_ptr) override;

private:
    // The reveal store over the target's pixels beneath it, in the reveal
    // store's coordinates; made for each layered stroke, the op's own.
    void buildLayeredSource(PIX_STORE *reveal, PIX_STORE **store);

    int16_t revealLevel = 0;
    PIX_STORE *layeredSource = nullptr;
    Boolean layeredStroke = FALSE;
    int16_t strokeLevel = 0;
};

// Installs the maker of the LOW_RES_REVEAL_OP prototype row.
void installLowResRevealRow();

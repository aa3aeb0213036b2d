// The operations that set where other operations take their pixels from.
// None is stored: each is made with persistent type 0 and the bare
// operation record, and none is recorded in a picture.
//
// - DEFINE_CLONE_SRC_OP (kind 58): the clone tools' alternate operation.
//   A press inside the picture sets the session's clone record (point,
//   picture, editor) and shows the session's cross-hair there; a picture in
//   fast mode is refused with message 4091.
// - DEFINE_REVEAL_SRC_TGT_OP (kind 59): the reveal tools' alternate
//   operation.  A press sets the reveal source (refused on an offline copy,
//   4052, and in fast mode, 4090); a press with Shift sets the target, whose
//   reveal overlay then shows the source at the offset between the two
//   points.  An offline target works on the source's reduced store: the
//   source point is the clicked one divided by the target's factor,
//   computed afresh for every target, so it is never divided twice.
// - DEFINE_PATTERN_OP: the session's current pattern taken from the
//   selected area (a rectangle; another shape is asked about, 3007).
//
// The clone and reveal tools (and their low-resolution forms) each own one
// defining operation and hand it out as their alternate operation; their
// own editor-closing notice passes to `noteBredClosing`.  What they read
// afterwards is the session's: `isCloneDefined` with `viewCloneSource`,
// `isRevealDefined` with `viewRevealSourceTarget`.
#pragma once

#include <cstdint>

#include "picture/op_bases/bred_op.h"

class PIX_STORE;

constexpr int32_t DEFINE_CLONE_SRC_OP_KIND = 58;
constexpr int32_t DEFINE_REVEAL_SRC_TGT_OP_KIND = 59;
constexpr int32_t MSG_CLONE_FAST_MODE = 4091;
constexpr int32_t MSG_REVEAL_OFFLINE_SOURCE = 4052;
constexpr int32_t MSG_REVEAL_FAST_MODE = 4090;
constexpr int32_t MSG_SOURCE_NOT_SET = 4031;
constexpr int32_t MSG_PATTERN_NO_LENS = 4111;
constexpr int32_t MSG_PATTERN_NOT_RECTANGLE = 3007;
// The rubber-band ordinal the cross-hair is shown in.
constexpr int32_t SOURCE_MARK_ORDINAL = 1;

class DEFINE_CLONE_SRC_OP : public BRED_OP {
public:
    DEFINE_CLONE_SRC_OP();
    ~DEFINE_CLONE_SRC_OP() override = default;

    int32_t viewKind() override { return DEFINE_CLONE_SRC_OP_KIND; }
    // Becoming the current tool shows the cross-hair of a defined source.
    void refreshPictureAlpha() override;
    // Leaving it takes the cross-hair down.
    void noteToolLeft() override;
    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    using BRED_OP::handleEvent;
    // The source editor closing ends the definition.
    void noteBredClosing(BRED *editor);
};

class DEFINE_REVEAL_SRC_TGT_OP : public BRED_OP {
public:
    DEFINE_REVEAL_SRC_TGT_OP();
    ~DEFINE_REVEAL_SRC_TGT_OP() override = default;

    int32_t viewKind() override { return DEFINE_REVEAL_SRC_TGT_OP_KIND; }
    void handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr) override;
    using BRED_OP::handleEvent;
    // The target's editor closing takes the source off the target's overlay
    // (the record keeps the target).
    void noteBredClosing(BRED *editor);

private:
    void defineSource(const LONG_POINT &point, BRED *editor);
    void defineTarget(const LONG_POINT &point, BRED *editor);
};

class DEFINE_PATTERN_OP : public BRED_OP {
public:
    DEFINE_PATTERN_OP();
    ~DEFINE_PATTERN_OP() override = default;

    Boolean isEditing() override { return FALSE; }
    void performOn(BRED *editor) override;
    // Cleared when the user cancels or nothing is selected.
    Boolean isDefining() const { return defining; }

private:
    Boolean defining = FALSE;
};

// The pattern store's size for a float box: ceil of its width and height, 0
// for an empty box.
void patternStoreSize(float top, float left, float right, float bottom, uint32_t *width, uint32_t *height);

// BRED: the picture editor, one per view of a picture.  It is the canvas
// window of its view (editor/display/canvas_window.h), whose display
// surface may be absent for an editor that shows nothing; for now it holds
// besides what the session and its editor list use: the picture it edits
// and its buffer.
//
// BRED_BUFFER: the editor's own small byte buffer (length, capacity 32, the
// bytes, the owning editor).  Made and deleted with the editor.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/types.h"

#include "editor/display/canvas_window.h"
#include "geometry/shape_events_fwd.h"

class CANVAS_LAYER;
class DISPLAY_SURFACE;
class PICTURE;
class BRED;
class BRED_OP;
class GRAPHIC;
class LENS;
class SESSION;
class SELECTION;

class BRED_BUFFER {
public:
    explicit BRED_BUFFER(BRED *owner);
    ~BRED_BUFFER();
    BRED_BUFFER(const BRED_BUFFER &) = delete;
    BRED_BUFFER &operator=(const BRED_BUFFER &) = delete;

    int32_t viewLength() const { return length; }
    int32_t viewCapacity() const { return capacity; }
    const unsigned char *viewData() const { return data; }
    BRED *viewOwner() const { return owner; }

private:
    int32_t length = 0;
    int32_t capacity = 32;
    unsigned char *data = nullptr;
    BRED *owner;
};

class BRED : public CANVAS_WINDOW {
public:
    // Code 1 when its buffer cannot be made.  With a surface the window
    // shows the picture (which must be open), fitted into it, with the
    // picture's region mask, reveal overlay and second overlay as canvas
    // layers over it (hidden until switched on); without one the editor
    // shows nothing.
    explicit BRED(PICTURE *picture, DISPLAY_SURFACE *surface = nullptr);
    ~BRED() override;
    BRED(const BRED &) = delete;
    BRED &operator=(const BRED &) = delete;

    PICTURE *viewPicture() const { return picture; }
    BRED *viewBred() override { return this; }
    BRED_BUFFER *viewBuffer() const { return buffer; }

    // Performs a whole operation on this editor and records it in the
    // picture when it records on completion: under a progress level named
    // after it (none for the four view kinds), with the editor's picture
    // soft-committed first when it edits.  The operation's share of the
    // progress step is 0.7 when groups or several items are selected (the
    // rest goes to recording them), else all of it.  A browse-only editor
    // refuses an editing operation (6900).  On failure the editor is idle
    // and the error pending.  Performed while an event's operation is in
    // progress (from inside the event, or from inside another perform),
    // that operation stays in progress and the editor ends it as usual; the
    // operation of the event performing itself is then not recorded again
    // when it completes.
    virtual void perform(BRED_OP *op);
    // Records a performed operation by the selection's mode: a new RTOP
    // (nothing selected), the picture's operation list (a picture-level
    // operation), a new lens of the selected region, the selected lens,
    // the graphics of the selected group, or every selected graphic; any
    // other mode is refused (-6900).  Picture-level operations of kind 49
    // that follow each other on one picture leave one entry.
    void _record(BRED_OP *op);
    // The view's input.  A press, a pointer move or a key starts the tool
    // switcher's operation when none is in progress (with Alt held on a
    // press, its alternate); the event goes to the operation in picture
    // coordinates, and an operation that reports completion is ended by
    // completeOp.  Release, exit, multi-click and kind 9 reach only an
    // operation in progress; a drag too, without the completion test.  A
    // cursor update with none in progress picks the operation and cursor
    // shown for the editor (Ctrl: the alternate).  Any error abandons the
    // operation: it is released, the editor is idle, the session holds no
    // operation in progress, an editing operation's partial changes to the
    // picture are rolled back, and the error stays pending.
    virtual void handleEvent(KIND9_EVENT &event);
    virtual void handleEvent(MOTION_EVENT &event);
    virtual void handleEvent(TY_KEY_EVENT &event);
    virtual void handleEvent(MULTI_CLICK_EVENT &event);
    virtual void handleEvent(CURSOR_EVENT &event);
    virtual void handleEvent(DRAG_EVENT &event);
    virtual void handleEvent(EXIT_EVENT &event);
    virtual void handleEvent(UP_EVENT &event);
    virtual void handleEvent(DOWN_EVENT &event);
    // Ends the operation in progress after it reported completion: records
    // it (clearing a selection of RTOPs first) when it records on
    // completion, refreshes the display when it edits, releases it.
    void completeOp();
    // The editor is closing with an operation still in progress (a gesture
    // whose release never came, as after a double-click): the operation
    // lets go of the editor and its picture, and the editor is idle.
    void endOpForClosing();
    BRED_OP *viewCurrentOp() const { return currentOp; }
    Boolean isAlternate() const { return alternate; }
    Boolean isCompleted() const { return completed; }
    Boolean isBusy() const { return busy; }
    // Editors over a browsing document refuse editing operations.
    void setBrowseOnly(Boolean browse_only) { browseOnly = browse_only; }
    Boolean isBrowseOnly() const { return browseOnly; }
    Boolean isInProgress() const { return inProgress; }
    // The zoom seen from the picture: the reduction (1 - level) when zoomed
    // out, else 1; the display pixels per picture pixel; and the picture
    // area the canvas shows (FALSE without a canvas).
    int32_t viewZoomOutFactor();
    float viewMagnification();
    Boolean viewVisibleBox(BBOX *box);
    // Redraws what the editor shows: its whole window, when it has a canvas.
    virtual void redraw();
    // The reveal overlay over the picture shown, on or off.  The switch is
    // kept for an editor without a canvas too; with one it shows or hides
    // the reveal layer.
    bool showsRevealOverlay() const { return revealShown; }
    void showRevealOverlay(bool show);

    // The canvas layers over the picture; each query is FALSE and each
    // switch does nothing when the editor has no such layer.
    Boolean isMaskLayerShown() const;
    Boolean isRevealLayerShown() const;
    Boolean isOverlayLayerShown() const;
    void showMaskLayer();
    void hideMaskLayer();
    void showRevealLayer();
    void hideRevealLayer();
    void showOverlayLayer();
    void hideOverlayLayer();
    CANVAS_LAYER *viewMaskLayer() const { return maskLayer; }
    CANVAS_LAYER *viewRevealLayer() const { return revealLayer; }
    CANVAS_LAYER *viewOverlayLayer() const { return overlayLayer; }

private:
    void addPictureLayers();
    void removePictureLayers();

    void recordOnGraphic(GRAPHIC *graphic, BRED_OP *op, BBOX *damage);
    void recordAtPictureLevel(BRED_OP *op);
    // Ends a perform: closes its progress level, and puts back whether an
    // operation was in progress and the session's operation in progress as
    // they were when it began (a perform from inside an event or another
    // perform leaves the operation around it going).
    void closePerform(Boolean levelled, Boolean outer_in_progress, void *outer_op);
    void recordNewRtop(BRED_OP *op);
    void recordOnLens(LENS *lens, BRED_OP *op);
    void replayInFastMode(GRAPHIC *graphic, BRED_OP *op, BRED_OP *copy, BBOX &box);

    // Event handling (bred_events.cpp).
    template <class EVENT>
    void deliver(EVENT &event);
    template <class EVENT>
    void startAndDeliver(EVENT &event, Boolean is_down);
    void startOp(int16_t key1, int16_t key2, Boolean is_down);
    void abandonOp(Boolean roll_back);
    void dispatch(DOWN_EVENT &event);
    template <class EVENT>
    void dispatch(EVENT &event);
    float viewEventScale() const;

    // The last operation recorded by any editor was of kind 49, and on
    // which picture.
    static inline PICTURE *lastMergeablePicture = nullptr;

    Boolean browseOnly = FALSE;
    Boolean inProgress = FALSE;
    Boolean busy = FALSE;
    Boolean alternate = FALSE;
    Boolean completed = FALSE;
    // The operation in progress has performed itself from inside one of
    // its events: performing recorded it, its completion must not again.
    Boolean performedInEvent = FALSE;
    BRED_OP *currentOp = nullptr;
    bool revealShown = false;
    CANVAS_LAYER *maskLayer = nullptr;
    CANVAS_LAYER *revealLayer = nullptr;
    CANVAS_LAYER *overlayLayer = nullptr;
    PICTURE *picture;
    BRED_BUFFER *buffer = nullptr;
};

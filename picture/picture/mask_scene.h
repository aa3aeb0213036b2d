// MASK_SCENE: the mask of one lens edited as a picture of its own.  The
// scene is a temporary picture as large as the lens's mask whose pixels are
// the mask (a white picture with the paste region painted black when the
// lens has a region mask); the source picture shows beneath it in the
// scene's overlay layer, lined up with the lens.  "Update" writes the scene
// back into the lens; "Re&gister Stencil" lays the source picture's stencil
// region over the scene as a new, selected lens.
//
// What the scene needs of the layers above the picture (the source
// picture's editor, the paint operation, the select operation and the
// session that performs it) it asks of a MASK_SCENE_HOST.  The source
// picture and the lens are not owned.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/float_point.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"

class BRED_OP;
class LENS;
class LENS_MASK;
class MASK_SCENE;
class REGION;

class MASK_SCENE_HOST {
public:
    // The source picture, reached through its editor.
    virtual PICTURE *viewSourcePicture() = 0;
    // A copy of the paint operation's prototype painting solid black at
    // full opacity (null after a failure, error pending).
    virtual void makeBlackPaintOp(BRED_OP **op_ptr) = 0;
    // Whether the operation is that black paint, untouched: a stroke whose
    // brush is the solid round brush at full strength and no softness.
    virtual Boolean isBlackPaintOp(BRED_OP *op) = 0;
    // Selects the lens in the scene as the user would (select mode 2,
    // performed by the session).
    virtual void selectLens(PICTURE *scene, LENS *lens) = 0;
    // The scene is being deleted and asks nothing more of its host: a host
    // made for that one scene goes with it here.
    virtual void sceneClosed(MASK_SCENE *scene) { (void)scene; }

protected:
    ~MASK_SCENE_HOST() = default;
};

class MASK_SCENE : public PICTURE {
public:
    // The picture for the scene's file; nothing set up yet.
    explicit MASK_SCENE(const TY_PATH *path);
    // The overlay stops showing the source picture first.
    ~MASK_SCENE() override;

    Boolean isMaskScene() const override { return TRUE; }

    // Fills the scene from the lens's mask (below).  A lens that is not
    // an object of the host's source picture is refused.  On failure the
    // half-made parts are deleted and the error is left pending.
    void setUp(Otype pix_type, MASK_SCENE_HOST *host, LENS *lens);
    // Writes the scene back into the lens: the untouched black paste
    // region as a paste mask, anything else as a grey mask of the scene's
    // pixels.  Each update is a step of its own in the source's history;
    // none takes the source back to an earlier state to reload the lens,
    // which would lose what its editor did since.
    void updateLens();
    // Redraws the overlay over the whole scene.
    void refreshOverlay();
    // Lays the source picture's stencil region over the scene as a new,
    // selected lens; nothing without a stencil region.
    void registerStencil();
    void viewOverlaySource(PICTURE **picture_ptr);

    const BBOX &viewOffsetBBox() const { return offsetBox; }
    // The lens as the source picture holds it now, found by its object
    // id (the source reads its objects afresh after an undo or a
    // rollback); null once the lens is gone from the source.
    LENS *viewLens();
    Boolean isUpdated() const { return updated; }

    // The area of the source picture the scene covers: the integer box of
    // the grey mask's outline when the region has one, else the region's
    // box; right and bottom grown by 1.
    static void computeOffsetBBox(LENS *lens, BBOX &box);

private:
    void createFromLevels(PIX_STORE *levels, Otype pix_type);
    void paintPasteRegion(LENS_MASK *lens_mask);
    Boolean holdsPasteRegion(REGION *lens_region, REGION **scene_region_ptr);
    LENS *findLens(PICTURE *source);
    void writeIntoLens(PICTURE *source, LENS *lens);
    FLOAT_POINT viewOffsetPoint() const { return FLOAT_POINT(float(offsetBox.left), float(offsetBox.top)); }

    MASK_SCENE_HOST *host = nullptr;
    PICTURE *overlaySource = nullptr;
    // The lens is kept by its object id in the source picture's file, never
    // by pointer: the object goes whenever the source reloads its objects.
    int32_t lensId = -1;
    BBOX offsetBox;
    Boolean updated = FALSE;
};

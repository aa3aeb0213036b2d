// EDITOR_MASK_SCENE_HOST: what a mask scene asks of the editor of its
// source picture, answered from that editor, the operation prototypes and
// the session:
// - the source picture is the editor's picture;
// - the black paint is a copy of the first PAINT_OP prototype set to fill
//   (the fill interpreter, so no brush and no soft edge) in black at full
//   opacity, plain: no build-up, no paint flags, no mask;
// - that paint counts as untouched while it is still exactly so;
// - a lens of the scene is selected by a SELECT_OP adding it in lens mode,
//   performed by the session on its current editor, which must be the
//   scene's.
//
// `createMaskScene` is the entry the application calls to edit a lens's
// mask: it makes one host for the scene and hands it to the picture
// directory.  The scene keeps the host for its whole life and lets it go
// when it is deleted (MASK_SCENE_HOST::sceneClosed), however that comes
// about; a scene that cannot be made takes its host with it, so a failure
// leaves nothing behind.  The editor must outlive the scene.
#pragma once

#include <cstdint>

#include "picture/picture/mask_scene.h"

class BRED;
class PAINT_OP;
class PICTURE_DIRECTORY;

class EDITOR_MASK_SCENE_HOST final : public MASK_SCENE_HOST {
public:
    explicit EDITOR_MASK_SCENE_HOST(BRED *editor) : editor(editor) {}
    ~EDITOR_MASK_SCENE_HOST() = default;
    EDITOR_MASK_SCENE_HOST(const EDITOR_MASK_SCENE_HOST &) = delete;
    EDITOR_MASK_SCENE_HOST &operator=(const EDITOR_MASK_SCENE_HOST &) = delete;

    // A new mask scene of the directory's folder (under the file name) for
    // editing the lens's mask over the editor's picture, with a host of its
    // own.  The output is null after a failure (error pending): no lens,
    // no editor or no picture in it are refused, and the directory removes
    // what it made.
    static void createMaskScene(PICTURE_DIRECTORY *directory, const char *file_name, MASK_SCENE **scene_ptr,
                                BRED *editor, LENS *lens);

    PICTURE *viewSourcePicture() override;
    void makeBlackPaintOp(BRED_OP **op_ptr) override;
    Boolean isBlackPaintOp(BRED_OP *op) override;
    void selectLens(PICTURE *scene, LENS *lens) override;
    // Only the scene the host was made for takes it along.
    void sceneClosed(MASK_SCENE *scene) override;

    BRED *viewEditor() const { return editor; }
    // The first row of the prototype table that holds a PAINT_OP; null
    // while none is built.
    static PAINT_OP *viewFirstPaintPrototype();

private:
    BRED *editor;
    MASK_SCENE *scene = nullptr;
};

// What the session and its editor list ask of a picture beyond its file:
// versions, suspension, the bytes a save needs, and how it is closed.  This
// base class answers from the picture where the picture model does
// (suspension, clearing and erasing the selection) and neutrally elsewhere
// (no versions, open while its file is acquired, closed through its own
// close); tests install their own.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/types.h"

class PICTURE;

class SESSION_PICTURE_OPS {
public:
    virtual ~SESSION_PICTURE_OPS() = default;

    // The ops in force; never null (the neutral ones unless others are
    // installed).  Install null to go back to the neutral ones.
    static SESSION_PICTURE_OPS *current();
    static void install(SESSION_PICTURE_OPS *ops);

    // Saving.
    virtual int32_t viewSaveBytes(PICTURE *picture);
    // The name of the version record the picture shows; false when it shows
    // none.
    virtual bool viewOpenVersionName(PICTURE *picture, std::string *name);
    virtual void switchToVersion(PICTURE *picture, int32_t version);
    virtual bool isUpdateSuspended(PICTURE *picture);
    virtual void resumeUpdate(PICTURE *picture, const char *label);
    virtual void storeVersion(PICTURE *picture, int32_t version);

    // A shown error leaves the picture without a selection.
    virtual void clearSelection(PICTURE *picture);
    // The selection drawn again in the picture's rubber-band layer, and the
    // display of its selection brought up to date.
    virtual void redrawSelection(PICTURE *) {}
    virtual void updateSelectionDisplay(PICTURE *) {}
    // The outlines of a selection being emptied are taken off the
    // picture's display.
    virtual void eraseSelectionOutlines(PICTURE *picture);
    // Leaving an editor: the picture's text graphics are brought up to
    // date, and on closing its pending replays are dropped.
    virtual void refreshTextGraphics(PICTURE *) {}
    virtual void clearPendingReplays(PICTURE *) {}
    // The Mask In/Out flag of the picture's region layer (true: masked out).
    virtual bool viewRegionLayerFlag(PICTURE *picture);

    // Opening and closing.
    virtual bool isOpen(PICTURE *picture);
    virtual bool isMaskScene(PICTURE *picture);
    virtual bool closesOnLastView(PICTURE *picture);
    // Whether the application keeps pictures open after their last view.
    virtual bool keepsPicturesOpen();
    virtual void close(PICTURE *picture, Boolean lastReference);
    virtual void forceClose(PICTURE *picture);
    // A mask scene hands out the picture it was made over.
    virtual PICTURE *takeMaskSceneBase(PICTURE *picture);
};

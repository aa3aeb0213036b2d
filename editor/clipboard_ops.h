// The clipboard operations: copying and cutting operations of one lens into
// the session's OP_CLIPBOARD, pasting them into another lens, deleting
// listed operations of a lens, and CLIPBOARD_OP, the base of the object
// copy, cut and paste with the routines they share.
//
// None of these is stored or recorded: each is made with no file and
// persistent type 0, performed once through the session (a static
// instance is filled again before each use) and answers no to recording.
// The ones that change the picture answer yes to isEditing, so the editor
// soft-commits the picture first and Undo takes the change back by levels.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/op_bases/bred_op.h"

class ATTENUATOR;
class COLOR;
class IMAGE_CLIP;
class GEOM_COMP;
class GRAPHIC;
class GROUP;
class LENS;
class OP_RASTER_MGR;
class PERS_LINKED_LIST;
class PERS_OBJECT;
class RBAND_REND_LAYER;
class REGION;
class REGION_LAYER;
class SELECTION;
struct PASTE_SOURCE;

// Where the first pasted object goes in the current op layer's lists.
enum CLIPBOARD_PLACEMENT : int32_t { PLACE_AT_BOTTOM = 0, PLACE_AT_TOP = 1, PLACE_BEFORE = 2, PLACE_AFTER = 3 };

class CLIPBOARD_OP : public BRED_OP {
public:
    CLIPBOARD_OP();
    ~CLIPBOARD_OP() override;

    int32_t viewPlacement() const { return placement; }
    void setPlacement(int32_t where) { placement = where; }
    int32_t viewPasteMaskMode() const { return pasteMaskMode; }
    void setPasteMaskMode(int32_t mode) { pasteMaskMode = mode; }
    void setViewCentre(int32_t x, int32_t y) { viewCentreX = x; viewCentreY = y; }
    void setClipCentre(int32_t x, int32_t y) { clipCentreX = x; clipCentreY = y; }

    // Inserts the object before the first member whose key is greater
    // (after every equal key, so equal keys keep their order of arrival)
    // and remembers its key for the next insert into the same list.
    void insertByPosition(PERS_OBJECT *object, int32_t key, PERS_LINKED_LIST *list);
    // For one selected lens the lens; for one selected group its first
    // member (its last when pasting after); for anything else null.
    GRAPHIC *findInsertionObject(SELECTION *selection);
    // Empty the list front first into the selection, with notification.
    void moveLensesInto(PERS_LINKED_LIST *list, SELECTION *selection);
    void moveRtopsInto(PERS_LINKED_LIST *list, SELECTION *selection);
    // Appends the source group's members to the target group's in the
    // order they have in the picture's graphic list; nothing is copied, so
    // both groups then list the same objects.
    void gatherGroupMembers(GROUP *target, GROUP *source, PICTURE *picture);
    // Places one pasted duplicate in the picture: moved by view centre
    // minus clip centre, its outline on the rubber-band layer, its region
    // on the region layer, inserted by the placement next to the insertion
    // object (at the top when placing before or after nothing), and both
    // damage boxes widened by what it affects unless it is skipped.
    void placeDuplicate(GRAPHIC *duplicate, GRAPHIC *insertion, int32_t where, BBOX &first_damage,
                        BBOX &second_damage);
    // Scales what a copy from an offline working copy put in the clip
    // selection up to the full picture, by the offline factor its header
    // names, about the origin: a region, the lenses and group members, and
    // the RTOPs as well, since a paste into an offline copy shrinks them.
    void scaleToFullResolution(SELECTION *clip, PICTURE *full);

protected:
    // The target picture's layers, set by a subclass for one performOn.
    void setLayers(RBAND_REND_LAYER *rband, REGION_LAYER *regions)
    {
        rbandLayer = rband;
        regionLayer = regions;
    }
    PICTURE *picture = nullptr;

private:
    int32_t placement = PLACE_AT_TOP;
    int32_t pasteMaskMode = 2;
    int32_t viewCentreX = 0;
    int32_t viewCentreY = 0;
    int32_t clipCentreX = 0;
    int32_t clipCentreY = 0;
    RBAND_REND_LAYER *rbandLayer = nullptr;
    REGION_LAYER *regionLayer = nullptr;
    // The keys insertByPosition gave the objects it placed.
    std::unordered_map<const PERS_OBJECT *, int32_t> positions;
};

// Copies listed operations of one lens into the OP_CLIPBOARD, with the
// lens's region box's top-left as the clipboard's origin, and puts the
// box's area of the picture on the system clipboard.
class COPY_LIST_OP : public BRED_OP {
public:
    COPY_LIST_OP();
    void setOpList(GRAPHIC *lens, PERS_LINKED_LIST *ops);
    void performOn(BRED *editor) override;

protected:
    GRAPHIC *lens = nullptr;
    PERS_LINKED_LIST *opList = nullptr;
};

// As COPY_LIST_OP, and takes the operations out of the lens and replays
// what they covered.  An empty list leaves the clipboard empty and its
// origin as it was.
class CUT_LIST_OP : public COPY_LIST_OP {
public:
    CUT_LIST_OP() = default;
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;
};

// Pastes copies of the OP_CLIPBOARD's operations into one lens, next to a
// reference operation, shifted by the lens's offset from the lens they
// were copied from; the clipboard's operations stay as they were.
// The palettes a paste of operations consults, which belong to the
// application: the operation-mask palette (its selected mask while its
// button is pressed) and the texture page (whether its texture is switched
// on), with the session's current texture.  Without them nothing pasted is
// masked or textured.
class PASTE_OP_PALETTES {
public:
    virtual ~PASTE_OP_PALETTES() = default;
    // The selected mask while the palette's button is pressed, else null.
    virtual IMAGE_CLIP *viewSelectedMask() = 0;
    virtual void resetMaskButtons() = 0;
    virtual Boolean isTextureOn() = 0;
    // Switches the texture page's texture off.
    virtual void releaseTexture() = 0;
    // The session's current texture (the palette's), or null.
    virtual ATTENUATOR *viewCurrentTexture() = 0;

    static PASTE_OP_PALETTES *installed();
    // The previous palettes come back; null uninstalls.
    static PASTE_OP_PALETTES *install(PASTE_OP_PALETTES *palettes);
};

// "Paste With Mask ... replace them with the selected mask?" and the same
// for a texture.
constexpr int32_t PASTE_MASK_QUESTION = 3020;
constexpr int32_t PASTE_TEXTURE_QUESTION = 3022;

class PASTE_OP_OP : public BRED_OP {
public:
    PASTE_OP_OP();
    Boolean isEditing() override { return TRUE; }
    // The lens, whether the copies go after the reference (or at the end)
    // or before it (or at the start), and the reference operation or null.
    void setOperation(GRAPHIC *lens, Boolean after, BRED_OP *reference);
    void performOn(BRED *editor) override;
    // Gives the operation a new mask built from the clip's pixels over the
    // target lens's region box, in place of its attenuator; nothing for a
    // null clip or operation.
    void addMaskToOperation(IMAGE_CLIP *clip, BRED_OP *op, OP_RASTER_MGR *mgr);

private:
    // Whether to paste at all, and which of the mask and the texture the
    // copies get, after asking about operations that carry their own.
    Boolean choosePaletteParts(const std::vector<BRED_OP *> &ops, IMAGE_CLIP **mask_ptr,
                               ATTENUATOR **texture_ptr);
    void giveTexture(BRED_OP *copy, ATTENUATOR *texture, OP_RASTER_MGR *mgr);
    void clearWords();
    GRAPHIC *target = nullptr;
    BRED_OP *reference = nullptr;
    Boolean after = TRUE;
};

// Deletes listed operations of one lens and replays what they covered; the
// list handed in is emptied.
class DELETE_SUB_OBJECTS_OP : public BRED_OP {
public:
    DELETE_SUB_OBJECTS_OP();
    Boolean isEditing() override { return TRUE; }
    void setTarget(GRAPHIC *lens, PERS_LINKED_LIST *ops);
    void performOn(BRED *editor) override;

private:
    GRAPHIC *target = nullptr;
    BRED_OP *currentOp = nullptr;
    PERS_LINKED_LIST *opList = nullptr;
};

// Copies the picture's selection into the session's clip selection (the
// region, or duplicates of the lenses, groups and RTOPs in picture order)
// and the selection's area onto the system clipboard; the OP_CLIPBOARD is
// emptied.  An empty selection is refused (-45300) before anything changes.
class COPY_OP : public CLIPBOARD_OP {
public:
    COPY_OP() = default;
    void performOn(BRED *editor) override;

private:
    void copyItems(SELECTION *source, SELECTION *clip, OP_RASTER_MGR *mgr);
};

// As COPY_OP, and the selected objects leave the picture; what they covered
// is replayed.  A cut that fails part way still hands the duplicates made so
// far to the clip selection, none sharing anything with a deleted source.
class CUT_OP : public CLIPBOARD_OP {
public:
    CUT_OP() = default;
    Boolean isEditing() override { return TRUE; }
    void performOn(BRED *editor) override;

private:
    void cutRtops(SELECTION *source, SELECTION *clip);
    void cutItems(SELECTION *source, SELECTION *clip);
};

// Pastes objects: a selection handed to it (drag and drop between views) at
// the drop point, else the system clipboard when another program put
// something there, else the session's clip selection centred on the
// editor's visible area.  Pasting never consumes a clipboard.
class PASTE_OP : public CLIPBOARD_OP {
public:
    PASTE_OP() = default;
    Boolean isEditing() override { return TRUE; }
    void setSourceSelection(SELECTION *selection) { sourceSelection = selection; }
    // x or y of 32767 or more means no point.
    void setDropPoint(const LONG_POINT &point) { dropPoint = point; }
    void performOn(BRED *editor) override;
    void pasteSelection(BRED *editor, SELECTION *source, const LONG_POINT &drop);
    // Whether the system clipboard holds an image, a text or a metafile
    // that another program put there.
    static Boolean hasForeignClipboardData();
    // Builds an image-clip lens of the pixels (width times height, each the
    // bytes alpha, red, green, blue, top row first) as the only content of
    // the clip selection and pastes it centred on the visible area.
    void SetInternalClipboard(BRED *editor, int32_t width, int32_t height, std::vector<uint8_t> &pixels);

private:
    // The first of image, text and metafile that the system clipboard
    // holds becomes an image-clip lens or a text lens.
    void pasteSystemClipboard(BRED *editor);
    void pasteClipboardImage(BRED *editor, const std::vector<uint8_t> &dib);
    void pasteClipboardText(const std::vector<uint8_t> &bytes);
    void pasteClipboardMetafile(BRED *editor, const std::vector<uint8_t> &emf);
    // What is pasted is taken from the source before the target's
    // selection is emptied (takePasteSource), so that a picture's own
    // selection can be pasted back into it.
    void takePasteSource(SELECTION *source, int32_t mode, PASTE_SOURCE &taken);
    void pasteRegion(PASTE_SOURCE &source, SELECTION *target);
    void pasteRtops(const PASTE_SOURCE &source, SELECTION *target, const LONG_POINT &drop, BBOX &damage);
    void pasteItems(const PASTE_SOURCE &source, SELECTION *target, GRAPHIC *insertion, const LONG_POINT &drop,
                    BBOX &damage, GRAPHIC **last_ptr);
    // The region pasted objects are masked by, with paste-mask mode 0 or
    // 1: a region selection's region (taken out of the selection, the
    // selection emptied) or the one selected lens's region; anything else
    // is refused (-21300).
    void takePasteMaskRegion(SELECTION *target);
    SELECTION *sourceSelection = nullptr;
    REGION *maskRegion = nullptr;
    bool ownsMaskRegion = false;
    LONG_POINT dropPoint;
    OP_RASTER_MGR *rasterMgr = nullptr;
    int32_t viewX = 0;
    int32_t viewY = 0;
};

// What pasting another program's data needs of the painting and text
// layers above the editor, which install it.
class FOREIGN_PASTE_HOST {
public:
    virtual ~FOREIGN_PASTE_HOST() = default;
    // A new image-clip operation holding the pixels (bytes alpha, red,
    // green, blue, top row first) over the box (0, 0) to (width - 1,
    // height - 1), drawn through the rectangle in the colour; null with an
    // error pending when it cannot be made.
    virtual BRED_OP *makeImageClipOp(OP_RASTER_MGR *mgr, char *pixels, const BBOX &box, GEOM_COMP *rectangle,
                                     COLOR *color) = 0;
    // The text-defining operation set to the text (length bytes) in "Times
    // New Roman" at size 48, angle 0, from the point (0, 48); it stays the
    // host's.  Null with an error pending when there is none.
    virtual BRED_OP *viewTextOp(const char *text, int32_t length, Boolean anti_alias) = 0;
};

// The caller keeps ownership; null takes it out.
void installForeignPasteHost(FOREIGN_PASTE_HOST *host);
FOREIGN_PASTE_HOST *currentForeignPasteHost();

// Puts the picture's source pixels within the box on the system clipboard
// as a 24-bit bottom-up device-independent bitmap (rows padded to four
// bytes), under the standard image format and the engine's own format
// "CF_DIB_TESSALY".  An empty box puts an empty image; an image whose size
// does not fit 32 bits, or a clipboard that cannot be taken, is left alone.
void copyPictureAreaToClipboard(PICTURE *picture, const BBOX &box);

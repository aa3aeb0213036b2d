// CLensEditor: keeps the Operation List palette in step with the current
// picture and carries out the commands given on that tree.  One editor
// exists for the whole run (LensEditor()); everything runs on the main
// thread.
//
// The idle scan fills and refreshes the tree a little at a time: each call
// of DoIdleStep lists or refreshes at most one object (the layers, then
// each layer's lenses and RTOPs, then each lens's operations) or moves
// past the end of one list, and a last step sets the mask-out button,
// the marks, the controls and the current layer.  A change code restarts
// it: 'FRCc' empties the tree first, any other code refreshes in place.
// Every list a step walks has its position put back on every way out.
// A layer without a graphic list or a lens without an operation list is
// passed over and the rest is listed.
//
// What the editor needs of the main frame (the palette window, whether the
// active frame shows) it asks through LENS_EDITOR_SHELL, which the shell
// installs; without one, or without a palette, the scan waits.
#pragma once

#include "app/afx/afx_core.h"
#include "app/lens_editor/lens_editor_lists.h"
#include "app/lens_editor/op_list_palette.h"
#include "editor/session.h"
#include "foundation/bbox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BRED_OP;
class GRAPHIC;
class INT_OBJECT;
class LENS;
class OP_LIST_COMMAND_OP;
class OP_LAYER;
class PERS_LINKED_LIST;
class PICTURE;
class COPY_LIST_OP;
class CUT_LIST_OP;
class PASTE_OP_OP;

class LENS_EDITOR_SHELL {
public:
    virtual ~LENS_EDITOR_SHELL() = default;
    // The Operation List palette, null while its window does not exist.
    virtual OP_LIST_PALETTE *viewOpListPalette() = 0;
    // Whether the main frame's active frame window is visible.
    virtual bool isActiveFrameVisible() = 0;
    // Whether the main window shows (not when the engine works hidden for
    // another program).
    virtual bool isMainWindowVisible() = 0;
    // Brings the box (in the active view's scaled picture pixels) into
    // sight in the main frame's active view; false when there is none.
    virtual bool showInActiveView(const BBOX &box) { return false; }
};

// Drop positions of MoveItem and OP_LIST_PALETTE::InsertItem.
enum : int32_t { DROP_AFTER = 0, DROP_BEFORE = 1, DROP_INTO = 2 };
// Tree depths of the labels.
enum : int32_t { LABEL_LAYER = 0, LABEL_GRAPHIC = 1, LABEL_OPERATION = 2 };
// The layer menu's commands.
enum : UINT {
    ID_OPLIST_NEW_LAYER = 34771, ID_OPLIST_DELETE_LAYER = 34772, ID_OPLIST_FIRST_LAYER = 57700,
    ID_OPLIST_LAST_LAYER = 58000,
};

class CLensEditor : public CObject, public SESSION_CHANGE_RECEIVER {
    DECLARE_DYNAMIC(CLensEditor)
public:
    CLensEditor();
    ~CLensEditor() override;
    CLensEditor(const CLensEditor &) = delete;
    CLensEditor &operator=(const CLensEditor &) = delete;

    // The main frame's side; null: none.  The editor does not own it.
    void SetShell(LENS_EDITOR_SHELL *shell) { m_pShell = shell; }
    LENS_EDITOR_SHELL *GetShell() const { return m_pShell; }

    // ---- The scan.
    // One step; TRUE when it did work and wants to be called again.  A
    // library failure is reported and ends the step; the cursors keep their
    // values, so the next step tries the same object again.
    BOOL DoIdleStep();
    // 'FRCc' empties the tree first; every code starts the scan over.
    void RestartIdleScan(int32_t code);
    // Rebuilds from nothing at the next idle time and wakes the loop.
    void RefreshOpList();
    // Clears the item handle of every layer, graphic and operation of the
    // current picture.
    void ClearItemHandles();
    // The whole tree at once; every graphic gets an item.
    void RebuildOpList(BOOL allVisible);
    void UpdatePaletteControls();
    void MarkCurrentLayer();
    BOOL IsScanActive() const { return m_bScanActive; }

    // ---- Names.
    // The display name of the operation, kept until the next call.
    const char *GetOperationNameText(BRED_OP *op);
    // The default name, cut to 31 characters and terminated, into a buffer
    // of 32 bytes.
    void GetDefaultName(INT_OBJECT *object, char *buffer);
    // The tree label of a name at a depth: 13, 11 or 9 characters, a longer
    // name cut one short of the limit and followed by "...".
    static std::string FormatItemLabel(const char *name, int32_t depth);
    // Stores the text as the object's name unless it is the default name;
    // null (an edit cancelled) changes nothing.
    void RenameObject(INT_OBJECT *object, const char *text);

    // ---- Commands on the tree and the picture.
    void SelectObject(INT_OBJECT *object, BOOL additive, BOOL toggle);
    void NewLayer();
    void DeleteLayer();
    void BuildLayerMenu();
    void DeleteSelectedItems(PICTURE *picture);
    void DeleteAll();
    void RemoveObject(INT_OBJECT *object);
    enum PICTURE_MODE { MODE_SUSPEND = 0, MODE_RESUME = 1, MODE_FAST = 2, MODE_REAL = 3 };
    void SetPictureMode(int32_t mode);
    void SetExportable(BOOL notExportable);
    void ToggleMaskOut();
    // The palette's curtain moved: the picture's graphics down to the
    // object's (an operation's graphic) are frozen, the rest replayed;
    // without an object or with belowTop false nothing stays frozen.
    // Nothing stays selected.
    void MoveCurtain(INT_OBJECT *object, BOOL belowTop);

    // ---- Skipping and showing (lens_editor_skip.cpp).  A skipped object
    // stays in the picture but is not drawn.
    // The picture's selected operations when there are any, else its
    // selected graphics.
    void SkipSelection(BOOL skip);
    // An operation in the graphic that records it; a lens or layer itself;
    // any other graphic through its first operation.
    void SkipObject(INT_OBJECT *object, BOOL skip);
    // Skips every lens and RTOP of the current layer; nothing stays selected.
    void HideAll();
    // Shows everything skipped in the current layer again and redraws it;
    // a failure lists the picture anew.
    void RedrawAll();
    // Brings the object's box into sight in the active view.
    void ShowObject(INT_OBJECT *object);

    // ---- Moving items.
    void MoveItem(INT_OBJECT *target, INT_OBJECT *dragged, int32_t position, BOOL copy);
    void MoveSelectedGraphics(INT_OBJECT *target, int32_t position, BOOL copy);
    OP_LAYER *GetOwningLayer(INT_OBJECT *object);
    static INT_OBJECT *GetOwner(INT_OBJECT *object);

    // ---- Editing operations (lens_editor_editing.cpp).
    // Opens the editor of a tree item: the Lens Setup of a lens, the
    // editor of an operation, of a graphic's first operation; nothing for a
    // layer.
    void EditItem(INT_OBJECT *object);
    // Chooses and opens the operation's editor (the graphic that holds it
    // is looked up when null).
    void EditOperation(BRED_OP *op, GRAPHIC *graphic);
    void EditBrushOperation(int32_t kind, BRED_OP *op, GRAPHIC *graphic);
    void EditEffectOperation(int32_t kind, BRED_OP *op);
    void RecordEditedOperation(BRED_OP *op, GRAPHIC *graphic);
    void RefreshObject(INT_OBJECT *object);
    // The stroke operation whose carried operation an effect dialog edits.
    BRED_OP *GetStrokeOpUnderEdit() const { return m_pStrokeOpUnderEdit; }

    // SESSION_CHANGE_RECEIVER: the session's change codes restart the scan.
    void noteChange(int32_t code) override { RestartIdleScan(code); }

    // The name buffer: the name of the object listed last.
    const char *GetNameBuffer() const { return m_pNameBuffer.get(); }

private:
    OP_LIST_PALETTE *Palette() const;
    static PICTURE *CurrentPicture();
    void ClearCursors();
    // Empties the tree, clears the handles and starts the scan over.
    void ResetPalette();
    // The stored name, else the default, into the name buffer.
    void LoadName(INT_OBJECT *object);
    // One object's item: added (under the parent) or its text refreshed.
    // A new item, or the item's label brought up to date; whether the
    // object has an item afterwards.  A caller that just asked passes the
    // answer (the idle sync asks the palette as little as it can).
    enum ITEM_KNOWN { ITEM_UNKNOWN = -1, ITEM_ABSENT = 0, ITEM_PRESENT = 1 };
    bool ListObject(INT_OBJECT *object, INT_OBJECT *parent, int32_t depth, bool makeVisible,
                    ITEM_KNOWN known = ITEM_UNKNOWN);
    // The item's mark and current state, for an object with an item.
    void SetCheck(INT_OBJECT *object);
    // Marks a listed object's item as in the current layer or not.
    void MarkListed(INT_OBJECT *object, OP_LAYER *layer);
    BOOL LayerPhase(PICTURE *picture, bool *done);
    BOOL GraphicPhase(PICTURE *picture, bool *done);
    BOOL OperationPhase(PICTURE *picture, bool *done);
    void FinalStep(PICTURE *picture);
    // The palette's curtain where the layer's freeze marker is.
    void PlaceCurtain(OP_LAYER *layer);
    // The step's list of layers, read with the current layer as it starts.
    PERS_LINKED_LIST *m_pStepLayers = nullptr;
    void AdvanceLens(int32_t lensCount);
    void RelabelLens();
    // Reports a pending library failure; TRUE when there was one.
    static bool ReportFailure();
    INT_OBJECT *FirstTextLens(PERS_LINKED_LIST *graphics);
    // Performs a skip command and brings the palette's marks into line.
    void PerformSkip(OP_LIST_COMMAND_OP &command);
    void DeselectAll();

    LENS_EDITOR_SHELL *m_pShell = nullptr;
    // The stroke whose painted operation's editor is open.
    BRED_OP *m_pStrokeOpUnderEdit = nullptr;
    int32_t m_nLayerCursor = 0;
    int32_t m_nGraphicLayerCursor = 0;
    int32_t m_nOpLayerCursor = 0;
    uint32_t m_nGraphicCursor = 0;
    uint32_t m_nLensCursor = 0;
    uint32_t m_nOpCursor = 0;
    BOOL m_bScanActive = TRUE;
    BOOL m_bPaletteEmptied = FALSE;
    std::unique_ptr<char[]> m_pNameBuffer;
    std::string m_workString;
    PICTURE *m_pScannedPicture = nullptr;
    // The lists the scan walks, as it last walked them.
    LIST_SNAPSHOT m_layers, m_graphics, m_lenses, m_ops;
    // The picture's current layer, read at each step: the items listed are
    // marked as in it or not as they go.
    OP_LAYER *m_pCurrentLayer = nullptr;
    // The lens that got new operation items in this scan, relabelled when
    // the scan leaves it.
    INT_OBJECT *m_pRelabelLens = nullptr;
    // The recorded operation whose editor is open and the box it covered
    // when last drawn: recording it anew redraws that box too, so that an
    // operation the user made smaller leaves nothing of itself behind.
    BRED_OP *m_pEditedOp = nullptr;
    BBOX m_editedBox;
    // The drop operations, made on first use.
    std::unique_ptr<CUT_LIST_OP> m_pCutOp;
    std::unique_ptr<COPY_LIST_OP> m_pCopyOp;
    std::unique_ptr<PASTE_OP_OP> m_pPasteOp;
};

// The one editor of the run.
CLensEditor *LensEditor();

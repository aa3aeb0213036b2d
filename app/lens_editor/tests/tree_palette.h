// An Operation List palette over a real tree control (the stand-in's
// CTreeCtrl in a window of its own), for the lens editor's tests: items
// carry their objects as data, objects carry their items' handles, and
// what the palette cannot show in the tree (checks, the controls' object,
// the mask-out button, enabled controls) it keeps for the tests to read.
#pragma once

#include "app/afx/afx_list.h"
#include "app/afx/afx_menu.h"
#include "app/afx/afx_wnd.h"
#include "app/lens_editor/op_list_palette.h"

#include <set>
#include <string>
#include <vector>

class TREE_OP_LIST_PALETTE : public OP_LIST_PALETTE {
public:
    TREE_OP_LIST_PALETTE();
    ~TREE_OP_LIST_PALETTE() override;

    void Reset() override;
    void SyncItemStates() override;
    void EnableControls(bool enable) override;
    bool HasItems() override;
    bool HasItem(INT_OBJECT *object) override { return ItemOf(object) != nullptr; }
    void AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *label, bool makeVisible) override;
    void InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *label, int32_t position, bool isOperation,
                    bool open) override;
    void RemoveItem(INT_OBJECT *object) override;
    void SetItemText(INT_OBJECT *object, const char *label) override;
    void SetItemChecked(INT_OBJECT *object, bool checked) override;
    bool IsItemOpen(INT_OBJECT *object) override;
    void SetItemCurrent(INT_OBJECT *object, bool current) override;
    void SetCurrentLayerItem(INT_OBJECT *layer) override { currentLayer = layer; }
    void UpdateControls(INT_OBJECT *object) override
    {
        controlsObject = object;
        ++controlUpdates;
    }
    void UpdateExportMark(INT_OBJECT *object) override { exportMarks.push_back(object); }
    int GetMaskOutState() override { return maskOut; }
    void SetMaskOutState(int state) override
    {
        maskOut = state;
        ++maskOutSets;
    }
    void EndLabelEdit() override { ++labelEditsEnded; }
    CMenu *GetMenu() override { return &menu; }

    HTREEITEM ItemOf(INT_OBJECT *object) const;
    // The tree as lines, two blanks of indent a level, in display order;
    // "*" marks a checked item and "+" an expanded one.
    std::vector<std::string> Lines() const;
    // The labels of the tree, in display order.
    std::vector<std::string> Labels() const;
    bool IsChecked(INT_OBJECT *object) const { return checked.count(object) != 0; }
    bool IsCurrent(INT_OBJECT *object) const;
    void Expand(INT_OBJECT *object, bool open);

    CWnd host;
    CTreeCtrl tree;
    CMenu menu;
    bool enabled = true;
    int enableCalls = 0;
    int resets = 0;
    int syncs = 0;
    int controlUpdates = 0;
    int maskOut = 0;
    int maskOutSets = 0;
    int labelEditsEnded = 0;
    INT_OBJECT *controlsObject = nullptr;
    INT_OBJECT *currentLayer = nullptr;
    std::vector<INT_OBJECT *> exportMarks;
    std::set<INT_OBJECT *> checked;

private:
    void Forget(HTREEITEM item);
    void AddLines(HTREEITEM first, int depth, std::vector<std::string> *lines, bool labelsOnly) const;
};

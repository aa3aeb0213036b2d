// The lens editor's skip and show commands: a skipped object stays in the
// picture but is not drawn.  Skipping goes through the Operation List's
// command operation, performed by the session, and the palette's marks
// follow; Redraw All shows the current layer's skipped objects again, and
// Show Object brings an object into sight in the active view.
#include "app/lens_editor/lens_editor.h"

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/op_list_command_op.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// "Redrawing Image..."
constexpr int32_t REDRAWING_IMAGE_TEXT = 10025;

BRED *currentEditor()
{
    BRED *editor = nullptr;
    if (SESSION *session = SESSION::current())
        session->viewCurrentBred(&editor);
    return editor;
}

// A coordinate times the zoom factor, truncated towards zero and held in
// range.
int32_t scaledCoordinate(int32_t value, float factor)
{
    const double scaled = std::trunc(double(value) * double(factor));
    if (!(scaled == scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

// Where an object lies in the picture: a lens by its region, an operation
// by the shape it holds (its lens's region when that says nothing), any
// other graphic by its shape.
BBOX shownBoxOf(INT_OBJECT *object)
{
    BBOX box;
    if (object->isOp()) {
        GEOM_COMP *shape = nullptr;
        static_cast<BRED_OP *>(object)->viewShape(&shape);
        if (shape != nullptr)
            shape->viewBBox(box);
        INT_OBJECT *owner = CLensEditor::GetOwner(object);
        if (box.isEmpty() && owner != nullptr && owner->isLens())
            static_cast<GRAPHIC *>(owner)->viewRegionBBox(box);
    } else if (object->isLens()) {
        static_cast<GRAPHIC *>(object)->viewRegionBBox(box);
    } else if (object->isGraphic()) {
        static_cast<GRAPHIC *>(object)->viewShapeBBox(box);
    }
    return box;
}

} // namespace

void CLensEditor::PerformSkip(OP_LIST_COMMAND_OP &command)
{
    if (SESSION *session = SESSION::current())
        session->performOp(&command);
    ReportFailure();
    if (OP_LIST_PALETTE *palette = Palette())
        palette->SyncItemStates();
}

void CLensEditor::SkipSelection(BOOL skip)
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    OP_LIST_COMMAND_OP command;
    const int32_t count = picture->viewSelectedOpCount();
    if (count == 0) {
        command.setTarget(nullptr, nullptr, skip ? TRUE : FALSE);
        PerformSkip(command);
        return;
    }
    std::unique_ptr<BRED_OP_LIST> ops(new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs()));
    if (ops == nullptr) {
        reportOutOfMemory("CLensEditor::SkipSelection( BOOL )");
        ReportFailure();
        return;
    }
    for (int32_t n = 0; n < count && !errorPending(); ++n)
        ops->addAtEnd(picture->viewSelectedOp(n));
    if (!ReportFailure()) {
        // The operations stay selected across the command's commit, so
        // that showing the selection again finds them.
        command.setTargetList(ops.get(), skip ? TRUE : FALSE);
        picture->setKeepOpSelection(TRUE);
        PerformSkip(command);
        picture->setKeepOpSelection(FALSE);
    }
    // The operations belong to their graphics, not to this list.
    ops->removeAll();
}

void CLensEditor::SkipObject(INT_OBJECT *object, BOOL skip)
{
    if (CurrentPicture() == nullptr || object == nullptr)
        return;
    INT_OBJECT *target = object;
    INT_OBJECT *subObject = nullptr;
    if (object->isOp()) {
        target = GetOwner(object);
        subObject = object;
    } else if (!object->isLens() && !object->isOpLayer()) {
        if (!object->isGraphic())
            return;
        std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(static_cast<GRAPHIC *>(object)->viewOpList());
        subObject = ops.empty() ? nullptr : ops.front();
    }
    if (target == nullptr)
        return;
    OP_LIST_COMMAND_OP command;
    command.setTarget(target, subObject, skip ? TRUE : FALSE);
    PerformSkip(command);
}

void CLensEditor::HideAll()
{
    PICTURE *picture = CurrentPicture();
    SESSION *session = SESSION::current();
    if (picture == nullptr || session == nullptr)
        return;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (ReportFailure() || selection == nullptr)
        return;
    DeselectAll();
    if (ReportFailure())
        return;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
        if (errorPending())
            break;
        if (graphic->isLens())
            selection->addLens(static_cast<LENS *>(graphic), TRUE);
        else if (graphic->isRtop())
            selection->addRtop(static_cast<RTOP *>(graphic), TRUE);
    }
    if (ReportFailure())
        return;
    // Deselecting everything dropped the selected operations too: the
    // selection skipped is the graphics just selected.
    SkipSelection(TRUE);
    DeselectAll();
    ReportFailure();
}

void CLensEditor::RedrawAll()
{
    SESSION *session = SESSION::current();
    BRED *editor = currentEditor();
    if (session == nullptr || editor == nullptr)
        return;
    session->beginProgress(REDRAWING_IMAGE_TEXT, nullptr);
    OP_LIST_COMMAND_OP::redrawAll(editor);
    {
        // The failure stays pending for its report.
        NESTED_LEVEL closing;
        session->closeProgress();
    }
    if (!errorPending())
        return;
    // Reported before the tree is emptied: emptying it clears the error
    // slots.  A redraw that stopped half-way may have changed any mark, so
    // the picture is listed anew ('FRCc').
    ReportFailure();
    RestartIdleScan(CHANGE_FLATTENED);
}

void CLensEditor::ShowObject(INT_OBJECT *object)
{
    if (CurrentPicture() == nullptr || object == nullptr || m_pShell == nullptr)
        return;
    const BBOX box = shownBoxOf(object);
    BRED *editor = currentEditor();
    if (ReportFailure() || box.isEmpty() || editor == nullptr)
        return;
    const float factor = editor->viewMagnification();
    const BBOX scaled(scaledCoordinate(box.top, factor), scaledCoordinate(box.left, factor),
                      scaledCoordinate(box.right, factor), scaledCoordinate(box.bottom, factor));
    if (m_pShell->showInActiveView(scaled))
        RestartIdleScan(CHANGE_SELECTION);
}

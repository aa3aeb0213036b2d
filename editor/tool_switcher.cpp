/*
 * Turns a tool code into the current operation and keeps the operation, its option pane and the
 * Brushes palette in step. setTool drives it: it drops a temporary operation, records the previous
 * one, looks the code up in a fixed table, takes the prototype, runs the tool's further action,
 * names the pane, ends an unfinished Bezier and activates the result. Activation saves the
 * palette's settings into the operation last activated, then loads those of the new one. The steps
 * share currentOp, previousOp and activatedOp, so their order matters, and most check for a
 * pending error before going on.
 */
#include "editor/tool_switcher.h"

#include <cstring>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/regular_polygon.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

namespace {

// Plain codes run from 131 to 181 and their extra forms from 1131 to 1181; 1156, for example, is
// looked up as 156 with the extra flag set.
constexpr int32_t FIRST_TOOL = 131;
constexpr int32_t LAST_TOOL = 181;
constexpr int32_t EXTRA_ACTION = 1000;
constexpr int32_t KIND_PAINT = 39;
constexpr int32_t KIND_AREA = 57;
constexpr int32_t KIND_KNOT = 64;
constexpr int32_t KIND_ZOOM_IN = 76;
constexpr int32_t KIND_ZOOM_OUT = 77;
constexpr int32_t KIND_GRABBER = 81;
constexpr int32_t KIND_BEZIER = 98;

// A null operation has kind 0, which equals none of the KIND_ values, so the tests built on this
// need no null check of their own.
int32_t kindOf(BRED_OP *op) { return op != nullptr ? op->viewKind() : 0; }

bool isViewTool(BRED_OP *op)
{
    const int32_t kind = kindOf(op);
    return kind == KIND_GRABBER || kind == KIND_ZOOM_IN || kind == KIND_ZOOM_OUT;
}

bool isBezier(BRED_OP *op) { return kindOf(op) == KIND_BEZIER; }

// A view tool used in the middle of a Bezier construction leaves it alone.
bool bezierPausedBy(BRED_OP *a, BRED_OP *b) { return (isBezier(a) && isViewTool(b)) || (isBezier(b) && isViewTool(a)); }

PICTURE *currentPicture()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

BRED *currentBred()
{
    SESSION *session = SESSION::current();
    BRED *bred = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&bred);
    return bred;
}

} // namespace

// A tool: its code, its option pane, the prototype row (0: the row depends
// on a variant word), whether the pane is handed the operation too.
struct TOOL_SWITCHER::TOOL {
    int32_t code;
    const char *pane;
    int32_t row;
    bool paneTakesOp;
};

namespace {

// Codes may have gaps (139 has no row), so the table is searched by code and not indexed. A row
// written as 0 needs a case in prototypeFor, as 142, 156, 172 and 178 have; otherwise the 0 itself
// is looked up as a prototype.
const TOOL_SWITCHER::TOOL TOOLS[] = {
    {131, "OptionPane_Water", PROTO_WATER_STROKE, false},
    {135, "OptionPane_BrushTrace", PROTO_AREA, false},
    {136, "OptionPane_BucketFill", PROTO_BUCKET, false},
    {137, "OptionPane_Clone", PROTO_CLONE, false},
    {138, "OptionPane_ColorChg", PROTO_COLOR_BRUSH, false},
    {140, "OptionPane_ColorSpd", PROTO_COLOR_SPREAD, false},
    {141, "OptionPane_Curve", PROTO_CURVE_SELECT, false},
    {142, "OptionPane_DodgeB", 0, false},
    {143, "OptionPane_EditKnot", PROTO_KNOT, false},
    {144, "OptionPane_Effect", PROTO_STROKE_EFFECT, true},
    {145, "OptionPane_Elipse", PROTO_PRESET_SHAPE, false},
    {146, "OptionPane_Erase", PROTO_ERASE, false},
    {147, "OptionPane_PickC", PROTO_PICK_COLOR, false},
    {152, "OptionPane_Reveal", PROTO_REVEAL, false},
    {153, "OptionPane_Lasso", PROTO_FREESTR, false},
    {154, "OptionPane_Line", PROTO_LINE_TOOL, true},
    {155, "OptionPane_MagicWand", PROTO_GROW, false},
    {156, "OptionPane_Magnify", 0, false},
    {157, "OptionPane_NeonBrush", PROTO_NEON_BRUSH, false},
    {158, "OptionPane_Opacity", PROTO_OPACITY_SPREAD, false},
    {159, "OptionPane_Grabber", PROTO_GRABBER, false},
    {160, "OptionPane_Paint", PROTO_PAINT_TOOL, false},
    {161, "OptionPane_Perspective", PROTO_PERSPECTIVE, false},
    {162, "OptionPane_Polygon", PROTO_POLYGON_SELECT, false},
    {163, "OptionPane_Posterize", PROTO_POSTERIZE, false},
    {166, "OptionPane_Rect", PROTO_PRESET_SHAPE, false},
    {169, "OptionPane_Rotate", PROTO_ROTATE, false},
    {170, "OptionPane_Scale", PROTO_SCALE, false},
    {171, "OptionPane_Select", PROTO_SELECT, false},
    {172, "OptionPane_Blur", 0, false},
    {173, "OptionPane_Shear", PROTO_SHEAR, false},
    {174, "OptionPane_Smudge", PROTO_SMUDGE_STROKE, false},
    {178, "OptionPane_Text", 0, false},
    {179, "OptionPane_Threshold", PROTO_CONVERT_TO_BW, false},
    {181, "OptionPane_EditBezier", PROTO_BEZIER_SELECT, false},
};

} // namespace

TOOL_SWITCHER *TOOL_SWITCHER::theSwitcher = nullptr;

// The switcher built last is the one current() returns. Setting the select operation also names a
// pane, which reaches a palette host only if one is installed by then. Without a select prototype
// currentOp stays null.
TOOL_SWITCHER::TOOL_SWITCHER()
{
    theSwitcher = this;
    if (BRED_OP *select = OP_PROTOTYPES::viewOp(PROTO_SELECT))
        setCurrentOp(select);
    // The clone and reveal rows, when the program holds their classes, hear
    // of closing editors through the interface they implement.
    BRED_OP *clone = OP_PROTOTYPES::viewOp(PROTO_CLONE);
    // A dynamic_cast of null, or of a prototype without the interface, gives null, and forgetBred
    // then passes that user over.
    setCloneOp(clone, dynamic_cast<TOOL_EDITOR_USER *>(clone));
    BRED_OP *reveal = OP_PROTOTYPES::viewOp(PROTO_REVEAL);
    setRevealOp(reveal, dynamic_cast<TOOL_EDITOR_USER *>(reveal));
}

TOOL_SWITCHER::~TOOL_SWITCHER()
{
    // A switcher built later may have taken the pointer over; destroying the older one must not
    // clear it.
    if (theSwitcher == this)
        theSwitcher = nullptr;
}

const TOOL_SWITCHER::TOOL *TOOL_SWITCHER::findTool(int32_t tool)
{
    for (const TOOL &entry : TOOLS)
        if (entry.code == tool)
            return &entry;
    return nullptr;
}

void TOOL_SWITCHER::nameOptionPane(const char *name, BRED_OP *op)
{
    TOOL_PALETTE_HOST *palette = TOOL_PALETTE_HOST::current();
    if (palette == nullptr)
        return;
    // The length byte counts the characters alone, so "OptionPane_Rect" is sent as 15 and then its
    // 15 characters, without a closing zero. Names over 63 characters are cut to fit. The buffer
    // lives only during the call, so a host that keeps the name must copy it.
    unsigned char counted[64];
    const size_t length = std::min<size_t>(std::strlen(name), sizeof counted - 1);
    counted[0] = uint8_t(length);
    std::memcpy(counted + 1, name, length);
    palette->selectOptionPane(counted, op);
}

void TOOL_SWITCHER::setCurrentOp(BRED_OP *op)
{
    // Setting the same operation again must not move it into previousOp, or the operation really
    // used before would be lost.
    if (op != currentOp) {
        previousOp = currentOp;
        currentOp = op;
    }
    nameOptionPane(kindOf(op) == KIND_PAINT ? "OptionPane_Paint" : "OptionPane_Select", nullptr);
}

// The variant words override the table's row: 142 gives the brighten prototype while dodgeVariant
// is 0 and darken for any other value. The result is null when the prototype is not available.
BRED_OP *TOOL_SWITCHER::prototypeFor(const TOOL &tool)
{
    int32_t row = tool.row;
    switch (tool.code) {
    case 142: row = dodgeVariant != 0 ? PROTO_DARKEN : PROTO_BRIGHTEN; break;
    case 156: row = magnifyVariant != 0 ? PROTO_ZOOM_OUT : PROTO_ZOOM_IN; break;
    case 172: row = blurVariant != 0 ? PROTO_BLUR : PROTO_SHARPEN; break;
    case 178: row = textVariant != 0 ? PROTO_MODIFY_TEXT : PROTO_DEFINE_TEXT; break;
    default: break;
    }
    return OP_PROTOTYPES::viewOp(row);
}

// The further actions of the tools (the extra ones of 156 and 159 only
// for code + 1000).
void TOOL_SWITCHER::doExtraAction(const TOOL &tool, Boolean extra)
{
    CALL_GUARD guard;
    TOOL_ACTION_HOST *host = TOOL_ACTION_HOST::current();
    // setTool has already made the tool's prototype current, so currentOp here is the operation
    // being set up, or the one before if no prototype was found.
    switch (tool.code) {
    case 131:
    case 174:
        if (host != nullptr)
            host->setStrokeEffect(currentOp, OP_PROTOTYPES::viewOp(tool.code == 131 ? PROTO_WATER : PROTO_SMUDGE), FALSE);
        break;
    case 143:
        // Knot editing works on the selection outline: it stays shown.
        if (PICTURE *picture = currentPicture())
            picture->showSelection();
        break;
    case 144:
        // Only an operation without an effect gets the default twirl, centred and turned by 90
        // degrees; an effect chosen earlier survives picking the tool again. If setting the twirl
        // fails, it is not attached.
        if (host != nullptr && currentOp != nullptr && host->viewStrokeEffect(currentOp) == nullptr) {
            BRED_OP *twirl = OP_PROTOTYPES::viewOp(PROTO_TWIRL);
            host->setTwirl(twirl, 0.5f, 0.5f, 90.0f);
            if (!errorPending())
                host->setStrokeEffect(currentOp, twirl, TRUE);
        }
        break;
    case 145:
        // Variant 1 gives the circle and 0 the ellipse; any other value leaves the operation's
        // shape as it was.
        if (host != nullptr && (ellipseVariant == 0 || ellipseVariant == 1))
            host->setPresetShape(currentOp, OP_PROTOTYPES::view(ellipseVariant == 1 ? PROTO_CIRCLE : PROTO_ELLIPSE));
        break;
    case 156:
        if (extra) {
            if (BRED *bred = currentBred())
                bred->zoomTo(0);
            if (SESSION *session = SESSION::current())
                session->resetCursors();
        }
        break;
    case 159:
        if (extra && host != nullptr)
            if (BRED *bred = currentBred())
                host->fitZoomToWindow(bred);
        break;
    case 166:
        presetPolygonShape(host);
        break;
    case 170:
    case 171:
        toggleLensSelection(host, tool.code == 170 ? TRUE : FALSE);
        break;
    default:
        break;
    }
}

// The Rect tool's shape: the rectangle for four sides without a star, else
// the regular polygon made for the sides.
void TOOL_SWITCHER::presetPolygonShape(TOOL_ACTION_HOST *host)
{
    CALL_GUARD guard;
    PERS_OBJECT *shape = OP_PROTOTYPES::view(PROTO_RECTANGLE);
    // Four sides without a star keep the rectangle; four sides with a star, or six without, go to
    // the polygon. The shared polygon prototype itself is regenerated, not a copy, so it holds the
    // shape asked for last.
    if (polygonSides != 4 || starFlag != 0) {
        auto *polygon = dynamic_cast<REGULAR_POLYGON *>(OP_PROTOTYPES::view(PROTO_REGULAR_POLYGON));
        if (polygon != nullptr)
            polygon->genRegularPolygon(polygonSides, starFlag != 0 ? TRUE : FALSE, starRatio, 0, nullptr);
        shape = polygon;
    }
    if (!errorPending() && host != nullptr)
        host->setPresetShape(currentOp, shape);
}

// With something selected in the current picture the view shows or hides
// the lens selection; scaling takes the move tool's plain outline.
void TOOL_SWITCHER::toggleLensSelection(TOOL_ACTION_HOST *host, Boolean scaling)
{
    CALL_GUARD guard;
    PICTURE *picture = currentPicture();
    BRED *bred = currentBred();
    if (host == nullptr || picture == nullptr || bred == nullptr)
        return;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    // A selection object can exist with nothing selected, so its mode is tested as well as the
    // pointer.
    if (errorPending() || selection == nullptr || selection->viewMode() == SELECTION_NONE)
        return;
    if (scaling)
        host->setOutlineMode(OP_PROTOTYPES::viewOp(PROTO_MOVE), 0);
    if (!errorPending())
        host->toggleLensSelection(bred);
}

// Compares previousOp with currentOp, so setTool must have updated both. Going from Bezier to
// paint finishes a curve under construction; going from Bezier to zoom, or back, leaves it open.
void TOOL_SWITCHER::endConstruction()
{
    CALL_GUARD guard;
    if (previousOp == currentOp || bezierPausedBy(previousOp, currentOp))
        return;
    BRED_OP *bezier = OP_PROTOTYPES::viewOp(PROTO_BEZIER_SELECT);
    if (bezier == nullptr || !bezier->isConstructing())
        return;
    bezier->finishConstruction();
    if (!errorPending() && currentOp != nullptr)
        currentOp->noteConstructionFinished();
    // The outline was last shown by the tool's further action, before the curve was finished, so
    // knot editing asks for it again here.
    if (!errorPending() && kindOf(currentOp) == KIND_KNOT)
        if (PICTURE *picture = currentPicture())
            picture->showSelection();
}

void TOOL_SWITCHER::setTool(int32_t code)
{
    CALL_GUARD guard;
    const Boolean extra = code >= FIRST_TOOL + EXTRA_ACTION && code <= LAST_TOOL + EXTRA_ACTION ? TRUE : FALSE;
    // Picking the tool already chosen does nothing, but only for plain codes: with 156 chosen,
    // 1156 still runs its extra action.
    if (code >= FIRST_TOOL && code <= LAST_TOOL && code == toolCode)
        return;
    // Must come before previousOp is recorded: a temporary operation may be deleted by its owner,
    // and previousOp would then point to it.
    restoreOp();
    if (code != 143 && code != 1143)
        if (PICTURE *picture = currentPicture())
            picture->hideSelection();
    // Keeps the Bezier as the previous operation through a run of view tools. From Bezier to
    // grabber to zoom, previousOp stays the Bezier and the curve stays open; recording the grabber
    // would make endConstruction finish it at the second step.
    if (!errorPending() && !(isBezier(previousOp) && isViewTool(currentOp)))
        previousOp = currentOp;
    // A null tool means either a pending error or a code without a row. Only the second names the
    // empty pane, and in both cases the current operation and toolCode stay.
    const TOOL *tool = errorPending() ? nullptr : findTool(extra ? code - EXTRA_ACTION : code);
    if (tool == nullptr) {
        if (!errorPending())
            nameOptionPane("OptionPane_None", nullptr);
    } else {
        // A prototype whose class is not part of the program leaves the
        // current operation in place.
        if (BRED_OP *op = prototypeFor(*tool))
            currentOp = op;
        doExtraAction(*tool, extra);
        if (!errorPending())
            nameOptionPane(tool->pane, tool->paneTakesOp ? currentOp : nullptr);
        // Follows the change of currentOp and precedes activation, so an error in finishing the
        // curve keeps both toolCode and the palette from moving on.
        if (!errorPending())
            endConstruction();
        if (!errorPending() && !extra)
            toolCode = code;
        if (!errorPending())
            activateCurrentOp();
    }
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    // Read before the cleanup, so an error raised by resetting the cursors does not count as a
    // failed tool change.
    const Boolean failed = errorPending() ? TRUE : FALSE;
    {
        NESTED_LEVEL cleanup;
        session->resetCursors();
        if (failed)
            session->setStrokeMode(0);
    }
}

int32_t TOOL_SWITCHER::brushPaletteState(int32_t kind, Boolean uses_interpreter, Boolean settings[3])
{
    struct ROW {
        int32_t state;
        Boolean brush, opacity, level;
    };
    // The default for kinds not listed below: an interpreter operation gets state 0 and all three
    // settings, another gets state 1 and none. Listed kinds ignore uses_interpreter; kind 54 gives
    // state 4 with opacity and level but no brush.
    ROW row = {uses_interpreter ? 0 : 1, uses_interpreter, uses_interpreter, uses_interpreter};
    switch (kind) {
    // The effect brushes take no opacity, so the palette shows it off.
    case 2: case 3: case 6: case 7: case 9: case 12: case 53: row = {2, TRUE, FALSE, TRUE}; break;
    case 13: case 55: case 88: row = {3, FALSE, TRUE, FALSE}; break;
    case 54: row = {4, FALSE, TRUE, TRUE}; break;
    case KIND_AREA: row = {2, TRUE, FALSE, TRUE}; break;
    default: break;
    }
    settings[0] = row.brush;
    settings[1] = row.opacity;
    settings[2] = row.level;
    return row.state;
}

// activatedOp moves on only at the very end, so after an error it still names the operation whose
// settings the next call saves first.
void TOOL_SWITCHER::activateCurrentOp()
{
    CALL_GUARD guard;
    TOOL_PALETTE_HOST *palette = TOOL_PALETTE_HOST::current();
    SESSION *session = SESSION::current();
    // Leaving: the operation hears of it, and the palette's settings go
    // back into the operation it showed.
    if (activatedOp != nullptr && activatedOp != currentOp)
        activatedOp->noteToolLeft();
    // Runs also when the same operation is activated again: the loading below would otherwise
    // replace the user's newer palette choices with the operation's older values.
    if (!errorPending() && activatedOp != nullptr) {
        const int32_t kind = kindOf(activatedOp);
        if (palette != nullptr && (activatedOp->usesInterpreter() || kind == KIND_AREA)) {
            int16_t index[3] = {};
            palette->viewCurrentBrushIndex(index);
            activatedOp->setUserBrush(index[0], index[1], index[2]);
            if (!errorPending())
                activatedOp->setUserSpacing(palette->viewCurrentLevel());
            // Area operations take brush and spacing but no opacity, matching the flags
            // brushPaletteState gives for their kind.
            if (!errorPending() && kind != KIND_AREA)
                activatedOp->setUserOpacity(palette->viewCurrentOpacity());
        }
        // The reveal layer is hidden in every editor of the session's list that shows it, not just
        // in the current one.
        if (!errorPending() && activatedOp == revealOp && session != nullptr && session->viewBredList() != nullptr) {
            for (BRED *bred : session->viewBredList()->viewEditors())
                if (bred->isRevealLayerShown())
                    bred->hideRevealLayer();
        }
        if (errorPending())
            return;
    }
    if (currentOp == nullptr)
        return;
    currentOp->refreshPictureAlpha();
    if (errorPending())
        return;
    const Boolean interp = currentOp->usesInterpreter();
    const int32_t kind = kindOf(currentOp);
    Boolean settings[3] = {};
    const int32_t state = brushPaletteState(kind, interp, settings);
    if (palette != nullptr)
        palette->setBrushPaletteState(state);
    // Stays 0 for operations that use neither the interpreter nor the area kind, which clears the
    // mode left by the operation before.
    int32_t stroke_mode = 0;
    if (interp || kind == KIND_AREA) {
        if (palette != nullptr) {
            if (settings[0]) {
                int16_t index[3] = {};
                currentOp->viewUserBrush(&index[0], &index[1], &index[2]);
                palette->setCurrentBrush(index);
            }
            if (settings[1]) {
                float opacity = 1.0f;
                currentOp->viewUserOpacity(&opacity);
                palette->setCurrentOpacity(opacity);
            }
            if (settings[2]) {
                int32_t level = 0;
                currentOp->viewUserSpacing(&level);
                palette->setCurrentLevel(level);
            }
            if (palette->hasBrushPalette())
                palette->refreshBrushPalette();
        }
        stroke_mode = currentOp->viewStrokeMode();
    }
    if (errorPending())
        return;
    if (session != nullptr)
        session->setStrokeMode(stroke_mode);
    activatedOp = currentOp;
}

// Leaves previousOp, activatedOp and toolCode alone, so the palettes keep showing the operation
// put aside and restoreOp need not activate it again.
void TOOL_SWITCHER::setTemporaryOp(BRED_OP *op)
{
    if (op == currentOp)
        return;
    savedOp = currentOp;
    currentOp = op;
    temporaryOp = op;
}

void TOOL_SWITCHER::restoreOp()
{
    // Nothing put aside: only a temporary operation still current goes.
    if (savedOp == nullptr && (temporaryOp == nullptr || currentOp != temporaryOp))
        return;
    // With nothing put aside, this makes currentOp null on purpose, so no pointer to the temporary
    // operation remains.
    currentOp = savedOp;
    savedOp = nullptr;
    temporaryOp = nullptr;
}

// The variant is stored even when the prototype is missing, and prototypeFor reads it at the next
// choice of the tool. currentOp changes whichever tool is chosen, and previousOp does not follow.
void TOOL_SWITCHER::setDodgeVariant(int32_t variant)
{
    dodgeVariant = int16_t(variant);
    if (BRED_OP *op = OP_PROTOTYPES::viewOp(dodgeVariant != 0 ? PROTO_DARKEN : PROTO_BRIGHTEN))
        currentOp = op;
}

void TOOL_SWITCHER::setBlurVariant(int32_t variant)
{
    blurVariant = int16_t(variant);
    if (BRED_OP *op = OP_PROTOTYPES::viewOp(blurVariant != 0 ? PROTO_BLUR : PROTO_SHARPEN))
        currentOp = op;
}

void TOOL_SWITCHER::setMagnifyVariant(int32_t variant)
{
    magnifyVariant = int16_t(variant);
    if (BRED_OP *op = OP_PROTOTYPES::viewOp(magnifyVariant != 0 ? PROTO_ZOOM_OUT : PROTO_ZOOM_IN))
        currentOp = op;
}

// Only stored here; doExtraAction applies it. While 145 is the chosen tool, plain 145 returns
// early, so 1145 is needed to apply a new variant.
void TOOL_SWITCHER::setEllipseVariant(int32_t variant) { ellipseVariant = int16_t(variant); }

void TOOL_SWITCHER::setCloneOp(BRED_OP *op, TOOL_EDITOR_USER *user)
{
    cloneOp = op;
    cloneUser = user;
}

// The operation is compared with activatedOp to know when to hide the reveal layers, while the
// user is told only of closing editors; either may be null.
void TOOL_SWITCHER::setRevealOp(BRED_OP *op, TOOL_EDITOR_USER *user)
{
    revealOp = op;
    revealUser = user;
}

void TOOL_SWITCHER::noteCurrentPicture()
{
    // The swap activates nothing, so activatedOp and the palettes stay with the earlier operation
    // until the next activation.
    if (currentOp != nullptr && cloneOp != nullptr && currentOp->viewKind() == TOOL_KIND_PICTURE_BOUND)
        currentOp = cloneOp;
}

void TOOL_SWITCHER::forgetBred(BRED *bred)
{
    if (bred == nullptr)
        return;
    if (cloneUser != nullptr)
        cloneUser->forgetBred(bred);
    if (revealUser != nullptr)
        revealUser->forgetBred(bred);
}

BRED_OP *TOOL_SWITCHER::viewKnotOp() { return OP_PROTOTYPES::viewOp(PROTO_KNOT); }

BRED_OP *TOOL_SWITCHER::viewMoveOp() { return OP_PROTOTYPES::viewOp(PROTO_MOVE); }

// Only listed rows are handed out: PROTO_ZOOM_OUT and PROTO_GRABBER give null even when their
// prototypes exist. A tool that needs a further row must have it added here.
BRED_OP *TOOL_SWITCHER::viewToolPrototype(int32_t row)
{
    static const int32_t reachable[] = {
        PROTO_KNOT,        PROTO_MOVE,       PROTO_AREA,        PROTO_BLUR,   PROTO_BRIGHTEN,   PROTO_BUCKET,
        PROTO_CONVERT_TO_BW, PROTO_COLOR_BRUSH, PROTO_CLONE,     PROTO_DARKEN, PROTO_GROW,       PROTO_BEZIER_SELECT,
        PROTO_MODIFY_TEXT, PROTO_OPACITY_SPREAD, PROTO_PAINT_TOOL, PROTO_POSTERIZE, PROTO_REVEAL, PROTO_ROTATE,
        PROTO_SCALE,       PROTO_SELECT,     PROTO_SHARPEN,     PROTO_WATER,  PROTO_ZOOM_IN};
    for (int32_t listed : reachable)
        if (listed == row)
            return OP_PROTOTYPES::viewOp(row);
    return nullptr;
}

// PIX_STORE: exact quarter and half turns, flips about the four exact axes,
// rotation by any angle (the nearest exact turn, then three shears) and
// flips about any axis (the nearest exact flip, then a rotation).  Turns and
// flips copy bytes only, a band of source rows at a time.
#include <algorithm>
#include <cmath>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/resample_kernels.h"

namespace {

// Slack in radians for matching float angles to exact turns. It equals one float step near half
// pi, so a neighbouring value still matches there; near pi floats lie twice as far apart, so only
// the equal value does.
constexpr float ANGLE_EPSILON = 1.1920929e-7f;
constexpr float PI_F = 3.14159265f;
constexpr float HALF_PI_F = 1.57079633f;
constexpr float THREE_HALF_PI_F = 4.71238898f;
constexpr double PI_D = 3.14159265358979323846;
// Shear slopes are passed on as whole numerators over this, so a slope is known to steps of 0.002.
constexpr int32_t SHEAR_DENOMINATOR = 500;

// Maps a point of the source's region through a turn into the
// destination, whose top left corner is the region's.
void turnPoint(PLANE_TURN turn, const BBOX &region, LONG_POINT *point)
{
    // A caller that tracks no point passes null through the turns; _flip is stricter and refuses
    // it.
    if (point == nullptr) return;
    // Offsets are taken from the region's corner because the destination starts at (0, 0) even
    // where the region does not.
    const int32_t x = point->x - region.left, y = point->y - region.top;
    const int32_t w = regionWidth(region), h = regionHeight(region);
    switch (turn) {
    case PLANE_TURN::FlipX: point->set(x, h - 1 - y); break;
    case PLANE_TURN::FlipY: point->set(w - 1 - x, y); break;
    case PLANE_TURN::Transpose: point->set(y, x); break;
    case PLANE_TURN::AntiTranspose: point->set(h - 1 - y, w - 1 - x); break;
    // In a region 4 wide and 3 high, the point at offset (1, 0) lands at (3 - 1 - 0, 1) = (2, 1)
    // of a destination 3 wide and 4 high.
    case PLANE_TURN::Plus90: point->set(h - 1 - y, x); break;
    case PLANE_TURN::Minus90: point->set(y, w - 1 - x); break;
    case PLANE_TURN::Half: point->set(w - 1 - x, h - 1 - y); break;
    }
}

}  // namespace

// The shared body of the exact turns and flips. It describes the move as a resample pass over
// bands of source rows and lets runResamplePass create, fill and finish the destination. The
// source must already be open, as _rotate and _flip see to. Nothing is interpolated, so the turn
// loses no detail.
void PIX_STORE::_turn(PLANE_TURN turn, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point,
                      const char *where)
{
    CALL_GUARD guard;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    RESAMPLE_PASS pass;
    // Zero asks for the source's own resolution.
    pass.resolution = resampleResolution(source, 0.0f);
    if (errorPending()) return;
    pass.region = resampleRegion(source);
    const int32_t width = regionWidth(pass.region), height = regionHeight(pass.region);
    const bool swaps = turnSwapsSides(turn);
    uint32_t tileWidth = 0, tileHeight = 0;
    source->viewTileSize(&tileWidth, &tileHeight);
    pass.source = source;
    pass.destination = destination;
    // Quarter turns and the diagonal flips exchange the sides, so 300 x 200 becomes 200 x 300; the
    // half turn and the other flips keep them.
    pass.width = swaps ? height : width;
    pass.height = swaps ? width : height;
    // A band is as high as a source tile, so that one row of tiles is not spread over many reads;
    // very low tiles are still taken 16 rows at a time.
    pass.step = std::max(int32_t(tileHeight), int32_t(16));
    // Whole stored pixels move; the point moves in store pixels.
    const int32_t s = resampleScale(source);
    // At scale 4 a region 10 store pixels wide holds (10 + 3) / 4 = 3 stored pixels: the partly
    // covered last one counts.
    const int32_t storedWidth = storedCount(width, s), storedHeight = storedCount(height, s);
    // This holds for every turn: where the sides swap, a band of source rows becomes a band of
    // columns, and each column is as long as a source row.
    pass.outLine = storedWidth;
    pass.where = where;
    // Both lambdas capture locals by reference, which is sound only because runResamplePass
    // finishes before this method returns.
    pass.outBox = [&](int32_t first, int32_t count) {
        BBOX to;
        turnBandBox(turn, storedWidth, storedHeight, first, count, &to.top, &to.left, &to.right, &to.bottom);
        return to;
    };
    // The output depends on the band alone, so bands can be turned on several threads at once;
    // position, background and scratch go unused.
    pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t, const uint8_t *, uint8_t *) {
        turnPlane(turn, in, out);
    };
    runResamplePass(pass);
    // The point moves only after the pass succeeded, so a failed turn leaves it as it was.
    if (!errorPending()) turnPoint(turn, pass.region, point);
}

void PIX_STORE::___rotateByPlus90(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::Plus90, source, destination, point, "PIX_STORE::___rotateByPlus90( PIX_STORE *, PIX_STORE *)");
}

void PIX_STORE::___rotateByMinus90(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::Minus90, source, destination, point, "PIX_STORE::___rotateByMinus90( PIX_STORE *, PIX_STORE * )");
}

void PIX_STORE::___rotateBy180(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::Half, source, destination, point, "PIX_STORE::___rotateBy180( PIX_STORE *, PIX_STORE * )");
}

void PIX_STORE::__flipX(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::FlipX, source, destination, point, "PIX_STORE::__flipX( PIX_STORE *, PIX_STORE * )");
}

void PIX_STORE::__flipY(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::FlipY, source, destination, point, "PIX_STORE::__flipY( PIX_STORE *, PIX_STORE * )");
}

// The flip about the diagonal from top left to bottom right: rows become columns and (x, y)
// becomes (y, x).
void PIX_STORE::__flipPlus45(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::Transpose, source, destination, point, "PIX_STORE::__flipPlus45( PIX_STORE *, PIX_STORE * )");
}

void PIX_STORE::__flipMinus45(PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _turn(PLANE_TURN::AntiTranspose, source, destination, point, "PIX_STORE::__flipMinus45( PIX_STORE *, PIX_STORE * )");
}

void PIX_STORE::rotate(float angle, PIX_STORE *destination, LONG_POINT *point, Boolean crop)
{
    CALL_GUARD guard;
    _rotate(angle, destination, point, crop);
}

void PIX_STORE::_rotate(float angle, PIX_STORE *destination, LONG_POINT *point, Boolean crop)
{
    CALL_GUARD guard;
    open(TRUE);
    if (errorPending()) return;
    __rotate(angle, this, destination, point, crop);
    // Reached after a failed rotation too, so the open above is always paired with a close; a
    // failed open returns before it.
    pixStoreCleanUp([&] { close(TRUE); });
}

// Splits the angle into an exact turn, which copies bytes, and a small rest done by shears, since
// shears distort and grow the picture more the larger their angle. The source must be open. The
// point is carried through each step in turn, so after a failure in the shears it may already hold
// the turned position.
void PIX_STORE::__rotate(float angle, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point, Boolean crop)
{
    CALL_GUARD guard;
    if (!std::isfinite(angle)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "rotation angle not valid",
                    "PIX_STORE::__rotate( float, PIX_STORE *, PIX_STORE *, LONG_POINT *, Boolean )");
        return;
    }
    // Raster terms (y down), within one turn either way.
    float theta = float(std::fmod(-double(angle), 2.0 * PI_D));
    // Theta runs from -2 pi to 2 pi, so each turn below is tested under two values, such as pi / 2
    // and -3 pi / 2. For an angle of 350 degrees theta is -350 degrees, and the branch below
    // shears by 10 instead.
    const float magnitude = std::fabs(theta);
    if (magnitude - PI_F / 4.0f <= ANGLE_EPSILON || magnitude - 7.0f * PI_F / 4.0f > ANGLE_EPSILON) {
        // Near no turn at all: the shears alone.  Past 7/4 of a half turn
        // the angle is near a whole turn: take the short way round.
        if (magnitude - 7.0f * PI_F / 4.0f > ANGLE_EPSILON) theta = theta > 0 ? theta - 2.0f * PI_F : theta + 2.0f * PI_F;
        ___rotateByAngle(theta, source, destination, point, crop);
        return;
    }
    // The exact turns are tested before the ranges, so that they write straight to the destination
    // with no scratch store and no shears.
    if (std::fabs(theta - HALF_PI_F) <= ANGLE_EPSILON || std::fabs(theta + THREE_HALF_PI_F) <= ANGLE_EPSILON) {
        ___rotateByPlus90(source, destination, point);
        return;
    }
    if (std::fabs(theta + HALF_PI_F) <= ANGLE_EPSILON || std::fabs(theta - THREE_HALF_PI_F) <= ANGLE_EPSILON) {
        ___rotateByMinus90(source, destination, point);
        return;
    }
    if (std::fabs(magnitude - PI_F) <= ANGLE_EPSILON) {
        ___rotateBy180(source, destination, point);
        return;
    }
    // The nearest exact turn into a scratch store, then the residual.
    enum class Turn { Plus90, Minus90, Half } turn;
    float residual;
    // An angle of 100 degrees gives theta = -100 degrees: the fourth case picks Minus90 and leaves
    // -100 + 90 = -10 degrees for the shears.
    if (theta > PI_F / 4.0f && theta < 3.0f * PI_F / 4.0f) {
        turn = Turn::Plus90, residual = theta - HALF_PI_F;
    } else if (theta > -7.0f * PI_F / 4.0f && theta < -5.0f * PI_F / 4.0f) {
        turn = Turn::Plus90, residual = theta + THREE_HALF_PI_F;
    } else if (theta > 5.0f * PI_F / 4.0f && theta < 7.0f * PI_F / 4.0f) {
        turn = Turn::Minus90, residual = theta - THREE_HALF_PI_F;
    } else if (theta > -3.0f * PI_F / 4.0f && theta < -PI_F / 4.0f) {
        turn = Turn::Minus90, residual = theta + HALF_PI_F;
    } else if (theta >= 3.0f * PI_F / 4.0f && theta <= 5.0f * PI_F / 4.0f) {
        turn = Turn::Half, residual = theta - PI_F;
    } else {
        turn = Turn::Half, residual = theta + PI_F;
    }
    progressBegin();
    if (errorPending()) return;
    PIX_STORE *turned = nullptr;
    bool turnedOpen = false;
    do {
        progressCount(1, 10);
        viewScratchStore(&turned);
        if (errorPending()) break;
        switch (turn) {
        case Turn::Plus90: ___rotateByPlus90(source, turned, point); break;
        case Turn::Minus90: ___rotateByMinus90(source, turned, point); break;
        case Turn::Half: ___rotateBy180(source, turned, point); break;
        }
        if (errorPending()) break;
        // The turn left its destination closed, so it is opened again for reading.
        turned->open(TRUE);
        if (errorPending()) break;
        turnedOpen = true;
        progressCount(10, 10);
        // The turned store is read whole by the first shear: it goes then,
        // before the next stores are made.
        ___rotateByAngle(residual, turned, destination, point, crop, [&] {
            // Clearing the flag and the pointer here keeps the clean-up below from closing or
            // releasing the store a second time.
            turned->close(TRUE);
            turnedOpen = false;
            releaseScratchStore(turned);
            turned = nullptr;
        });
    } while (false);
    // Each break above leads here as well, so the flag must say exactly whether the store is still
    // open.
    pixStoreCleanUp([&] {
        if (turnedOpen) turned->close(TRUE);
        releaseScratchStore(turned);
        progressEnd();
    });
}

// Rotates by three shears: in X by tan(-theta / 2), in Y by sin(theta), and in X by the first
// slope again. The first goes into a scratch store, the other two run together from there into the
// destination. The caller may give up the source in afterFirstPass.
void PIX_STORE::___rotateByAngle(float theta, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point,
                                 Boolean crop, const std::function<void()> &afterFirstPass)
{
    CALL_GUARD guard;
    const BBOX region = resampleRegion(source);
    const int32_t width = regionWidth(region), height = regionHeight(region);
    const float a = std::tan(-theta / 2.0f), b = std::sin(theta);
    // The casts cut towards zero: 10 degrees gives slopes -0.0875 and 0.1736, so nx = -43 and ny =
    // 86. Below about 0.002 radians both are 0 and nothing is slanted.
    const int32_t nx = int32_t(a * float(SHEAR_DENOMINATOR)), ny = int32_t(b * float(SHEAR_DENOMINATOR));
    // Without crop both margins are 0. With it, a height of 1000 at 10 degrees gives 1000 x 0.0875
    // x 0.1736 = 15.2, rounded to 15.
    const int32_t marginY = crop ? int32_t(std::fabs(float(height) * a * b) + 0.5f) : 0;
    const int32_t marginX = crop ? int32_t(std::fabs(float(width) * a * b) + 0.5f) : 0;
    progressBegin();
    if (errorPending()) return;
    PIX_STORE *first = nullptr;
    bool firstOpen = false;
    do {
        progressCount(1, 5);
        viewScratchStore(&first);
        if (errorPending()) break;
        progressCount(2, 5);
        ____shearInX(nx, SHEAR_DENOMINATOR, source, first, point, 0);
        if (errorPending()) break;
        // The source may be closed and released in this call, so nothing after it may touch
        // source; the sizes needed later were taken at the top.
        if (afterFirstPass) afterFirstPass();
        if (errorPending()) break;
        first->open(TRUE);
        if (errorPending()) break;
        firstOpen = true;
        // The shear in Y feeds the last shear in X band by band: no store
        // holds the whole of it.
        if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
        shearYThenX(ny, marginY, nx, marginX, SHEAR_DENOMINATOR, first, destination, point);
        if (errorPending()) break;
        progressCount(5, 5);
    } while (false);
    pixStoreCleanUp([&] {
        if (firstOpen) first->close(TRUE);
        releaseScratchStore(first);
        progressEnd();
    });
}

void PIX_STORE::flip(float axisAngle, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    _flip(axisAngle, destination, point);
}

// Flips about any axis through the nearest of four exact flips, then rotates by twice the angle
// between the two axes. Axes close enough to an exact one skip the rotation.
void PIX_STORE::_flip(float axisAngle, PIX_STORE *destination, LONG_POINT *point)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::_flip( float, PIX_STORE *, LONG_POINT * )";
    if (point == nullptr || !std::isfinite(axisAngle)) {
        reportError(ERR_PIX_STORE_GEOMETRY, point == nullptr ? "reference point missing" : "flip axis not valid", where);
        return;
    }
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    // The axis in raster terms (y down), in [0, pi): an axis and its
    // opposite are one axis.
    double axis = std::fmod(-double(axisAngle), PI_D);
    // fmod keeps the sign of its first argument: an axis of 30 degrees comes out as -30 and
    // becomes 150.
    if (axis < 0) axis += PI_D;
    const float theta = float(axis);
    // In radians, about a third of a degree. It is both the distance within which an axis counts
    // as exact and a shift of the sector borders, so the residual stays between -pi / 8 + DELTA
    // and pi / 8 + DELTA.
    constexpr float DELTA = 0.0056f;
    const float eighth = PI_F / 8.0f, quarter = PI_F / 4.0f;
    PLANE_TURN turn;
    float residual;
    if (theta < eighth + DELTA) {
        turn = PLANE_TURN::FlipX, residual = theta;
    } else if (theta < float(3.0 * PI_D / 8.0) + DELTA) {
        turn = PLANE_TURN::Transpose, residual = theta - quarter;
    } else if (theta < float(5.0 * PI_D / 8.0) + DELTA) {
        turn = PLANE_TURN::FlipY, residual = theta - HALF_PI_F;
    } else if (theta < float(7.0 * PI_D / 8.0) + DELTA) {
        // The axis at 150 degrees lands here, with a residual of 150 - 135 = 15 degrees.
        turn = PLANE_TURN::AntiTranspose, residual = theta - float(3.0 * PI_D / 4.0);
    } else {
        // Just below pi the axis is close to the horizontal one again, so the residual is measured
        // from pi and is negative.
        turn = PLANE_TURN::FlipX, residual = theta - PI_F;
    }
    const bool exact = std::fabs(residual) < DELTA;
    PIX_STORE *flipped = nullptr;
    bool sourceOpen = false, flippedOpen = false;
    do {
        open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        // An exact flip writes straight to the destination; otherwise the scratch store takes the
        // flip and the rotation reads it.
        PIX_STORE *target = destination;
        if (!exact) {
            viewScratchStore(&flipped);
            if (errorPending()) break;
            target = flipped;
        }
        switch (turn) {
        case PLANE_TURN::FlipX: __flipX(this, target, point); break;
        case PLANE_TURN::FlipY: __flipY(this, target, point); break;
        case PLANE_TURN::Transpose: __flipPlus45(this, target, point); break;
        default: __flipMinus45(this, target, point); break;
        }
        if (errorPending() || exact) break;
        // The flipped copy holds all the rotation needs, so the source is closed before that
        // longer step.
        close(TRUE);
        sourceOpen = false;
        if (errorPending()) break;
        flipped->open(TRUE);
        if (errorPending()) break;
        flippedOpen = true;
        // A flip followed by a turn of 2r is a flip about an axis turned by r. The minus sign
        // undoes the negation in __rotate, which takes angles with y up: a residual of 15 degrees
        // passes -30 and is turned by +30 in raster terms.
        __rotate(-2.0f * residual, flipped, destination, point, FALSE);
    } while (false);
    // The two flags differ by how far the steps got, so each store is closed only if its open
    // succeeded and it was not closed since.
    pixStoreCleanUp([&] {
        if (sourceOpen) close(TRUE);
        if (flippedOpen) flipped->close(TRUE);
        releaseScratchStore(flipped);
    });
}

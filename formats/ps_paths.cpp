/*
 * Turns Photoshop path resources into named regions and lenses back into such resources. Reading
 * searches the file for a path's head, loads that one resource, walks its 26-byte records and
 * gathers the knots of each subpath into a loop; all loops of one path become a single region.
 * Writing collects the lenses of a selection or of the layers, and appends one resource for each
 * lens that has an outline to the caller's buffer. Both directions store points as fractions of
 * the image, vertical before horizontal, so the width and height must be known beforehand.
 */
#include "formats/ps_paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "formats/foreign_raster_file.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "geometry/float_point.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"
#include "picture/objects/shape_set_conversions.h"
#include "shapesets/loop.h"
#include "picture/picture/picture.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_elmt.h"
#include "shapesets/shape_elmt_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char W_PS_PATH_DATA[] = "Status_Code FOREIGN_RASTER_FILE::_readPSPathData(char * buffer_ptr, long buffer_size)";

uint32_t psBe16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t psBe32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A signed 8.24 fraction times the image's extent.
float psCoordinate(const uint8_t *p, uint32_t extent)
{
    // The cast makes points above or left of the image negative. With an extent of 400, 0x00800000
    // is one half and gives 200, while 0xFF800000 gives -200.
    return float(double(int32_t(psBe32(p))) / 16777216.0 * extent);
}

// The session's progress over a path's records: 0.1 first, then a step
// that counts the bytes walked and always ends, whatever stops the walk.
class PS_PATH_PROGRESS {
public:
    // Without a session the object does nothing, so callers need no test of their own. The size is
    // capped because the progress call takes signed counts.
    explicit PS_PATH_PROGRESS(uint32_t size)
        : session(SESSION_SERVICES::current()), total(int32_t(std::min<uint32_t>(size, INT32_MAX)))
    {
        if (session == nullptr)
            return;
        session->reportProgress(0.1f);
        session->beginProgressStep();
    }
    ~PS_PATH_PROGRESS()
    {
        if (session == nullptr)
            return;
        NESTED_LEVEL cleanup;
        session->endProgressStep();
    }
    PS_PATH_PROGRESS(const PS_PATH_PROGRESS &) = delete;
    PS_PATH_PROGRESS &operator=(const PS_PATH_PROGRESS &) = delete;
    // Bytes walked so far; a user's abort is left pending (code 10000).
    void report(uint32_t done)
    {
        if (session != nullptr && !errorPending())
            session->reportProgressCount(int32_t(std::min<uint32_t>(done, uint32_t(total))), total);
    }

private:
    SESSION_SERVICES *session;
    int32_t total;
};

// The Bezier points of one subpath: anchor 0, then for every further knot
// the previous outgoing control, this incoming control and this anchor.
class PS_SUBPATH {
public:
    // Reads bytes 2 to 25 of the record, so the caller must supply a whole one. After n knots the
    // list holds 1 + 3 * (n - 1) points.
    void addKnot(const uint8_t *record, uint32_t w, uint32_t h)
    {
        const FLOAT_POINT in{psCoordinate(record + 6, w), psCoordinate(record + 2, h)};
        const FLOAT_POINT anchor{psCoordinate(record + 14, w), psCoordinate(record + 10, h)};
        const FLOAT_POINT out{psCoordinate(record + 22, w), psCoordinate(record + 18, h)};
        if (points.empty()) {
            // The first incoming control has no segment before it; it is kept aside for the
            // segment that closes the loop.
            firstIn = in;
        } else {
            points.push_back(lastOut);
            points.push_back(in);
        }
        points.push_back(anchor);
        lastOut = out;
    }
    // The loop of the subpath; null when it has no segment.
    LOOP *close(bool closed)
    {
        if (points.size() < 1)
            return nullptr;
        // The closing segment runs from the last anchor to the first. Four closed knots grow from
        // 10 points to 13, which makes four curves.
        if (closed) {
            points.push_back(lastOut);
            points.push_back(firstIn);
            points.push_back(points.front());
        }
        const int32_t segments = int32_t((points.size() - 1) / 3);
        const FLOAT_POINT start = points.front(), end = points.back();
        // An open subpath still has to bound an area, so a straight line joins its ends unless
        // they already meet. Four open knots give three curves and this line.
        const bool line = !closed && (start.x != end.x || start.y != end.y);
        if (segments == 0)
            return nullptr;
        LOOP *loop = checkedNew<LOOP>(W_PS_PATH_DATA, segments, points.data());
        if (loop != nullptr && line)
            loop->addAShapeElmt(end, start);
        // A loop that failed halfway is deleted here, so the caller gets either a finished loop or
        // null.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete loop;
            return nullptr;
        }
        return loop;
    }

private:
    std::vector<FLOAT_POINT> points;
    FLOAT_POINT firstIn{};
    FLOAT_POINT lastOut{};
};

}  // namespace

// A length record opens a subpath and announces its knots, and the knots follow. Broken data loses
// only the subpaths it touches: a region is still made from the loops that could be built. Nothing
// is added when there are none or an error is pending.
void readPSPathData(const uint8_t *data, uint32_t size, uint32_t w, uint32_t h, const std::string &name,
                    std::vector<FOREIGN_REGION> *regions)
{
    CALL_GUARD guard;
    auto loops = std::make_unique<LOOP_LIST>();
    std::unique_ptr<PS_SUBPATH> subpath;
    bool closed = false;
    uint32_t knots_left = 0;
    PS_PATH_PROGRESS progress(size);
    // A loop of fewer than three elements is dropped by the list.
    auto finish = [&]() {
        if (subpath != nullptr)
            if (LOOP *loop = subpath->close(closed)) {
                // The list clears the pointer when it takes the loop; a pointer still set
                // afterwards means the loop was turned down and has to be deleted here.
                loops->_addLoopIfValid(&loop);
                if (loop != nullptr) {
                    NESTED_LEVEL cleanup;
                    delete loop;
                }
            }
        subpath.reset();
    };
    // A partial record at the end is ignored.
    for (uint32_t at = 0; at + PS_PATH_RECORD_BYTES <= size && !errorPending(); at += PS_PATH_RECORD_BYTES) {
        progress.report(at);
        if (errorPending())
            break;
        const uint8_t *record = data + at;
        const uint32_t selector = psBe16(record);
        if (selector == 0 || selector == 3) {
            // Must come before the flag changes, because the previous subpath is closed according
            // to its own record.
            finish();
            closed = selector == 0;
            // A count of zero leaves no subpath open, so knots that follow it are passed over.
            knots_left = psBe16(record + 2);
            if (knots_left > 0)
                subpath = std::make_unique<PS_SUBPATH>();
        } else if (selector == 1 || selector == 2 || selector == 4 || selector == 5) {
            // Knots before any length record, or beyond the announced number, belong to no
            // subpath.
            if (subpath == nullptr)
                continue;
            subpath->addKnot(record, w, h);
            if (--knots_left == 0)
                finish();
        } else if (selector > 6) {
            // An unknown selector ends the current subpath. Selector 6 matches no branch and is
            // stepped over, as with the first record writePSPath writes.
            finish();
        }
    }
    // A subpath that announced more knots than the data holds is closed with those that did
    // arrive.
    if (!errorPending())
        finish();
    progress.report(size);
    if (errorPending() || loops->viewCount() == 0)
        return;
    // The unique pointer gives up the list, which is handed to the shape set through its address.
    LOOP_LIST *handed = loops.release();
    SHAPE_SET_CAL set(&handed);
    REGION_LIST list(REGION_LIST::newArgs());
    makeIntoARegion(set, &list);
    REGION *region = nullptr;
    // Only a result of exactly one region is taken.
    if (!errorPending() && list.viewCount() == 1)
        list.viewAt(0, &region);
    // The list has to let go of the region before the unique pointer below takes it, or it would
    // have two owners.
    list.removeAll();
    if (region != nullptr)
        regions->push_back({std::unique_ptr<REGION>(region), name.empty() ? std::string("Lens") : name});
}

// Looks for signatures instead of relying on an unbroken chain, so stray bytes between resources
// do no harm. The block may hold several resources; scanForPSPaths passes exactly one.
void readPSImageResources(const uint8_t *block, uint32_t size, uint32_t w, uint32_t h,
                          std::vector<FOREIGN_REGION> *regions)
{
    CALL_GUARD guard;
    static const uint8_t signature[4] = {'8', 'B', 'I', 'M'};
    uint64_t at = 0;
    while (at + 4 <= size && !errorPending()) {
        const uint8_t *found = std::search(block + at, block + size, signature, signature + 4);
        if (found == block + size)
            return;
        uint64_t p = uint64_t(found - block) + 4;
        if (p + 6 > size)
            return;
        const uint32_t id = psBe16(block + p);
        const uint32_t name_length = block[p + 2];
        // Rounds the length byte and the name up to an even count: 5 characters take 6 bytes, and
        // 6 characters take 8.
        const uint32_t name_bytes = (1 + name_length + 1) & ~1u;
        p += 2;
        if (p + name_bytes + 4 > size)
            return;
        const std::string name(reinterpret_cast<const char *>(block + p + 1), name_length);
        p += name_bytes;
        const uint64_t data_size = psBe32(block + p);
        p += 4;
        // Other resources, and paths whose data would pass the end of the block, are skipped. In
        // the latter case the new position also lies past the end and the loop stops.
        if (isPSPathId(id) && p + data_size <= size)
            readPSPathData(block + p, uint32_t(data_size), w, h, name, regions);
        at = p + data_size + (data_size & 1);
    }
}

// The file in windows of 64 KiB that overlap by the few bytes a resource's
// head needs, so that a resource across a window's edge or in the file's
// last bytes is found too.
void FOREIGN_RASTER_FILE::scanForPSPaths()
{
    CALL_GUARD guard;
    // Twelve bytes is the smallest head: signature 4, id 2, an empty padded name 2 and the data
    // size 4.
    constexpr uint32_t window = 65536, head = 12;
    const int64_t size = viewFileSize();
    // A file too short for one head, or larger than 2 GiB, is left without paths and without an
    // error.
    if (size < int64_t(head) || size > 0x7FFFFFFF)
        return;
    std::vector<uint8_t> bytes(window);
    static const uint8_t signature[4] = {'8', 'B', 'I', 'M'};
    uint64_t start = 0;
    while (start + head <= uint64_t(size) && !errorPending()) {
        const uint32_t got = uint32_t(std::min<uint64_t>(window, uint64_t(size) - start));
        readAt(start, got, reinterpret_cast<char *>(bytes.data()), W_PS_PATH_DATA);
        if (errorPending())
            return;
        // A full window starting at 0 is followed by one at 65524. The last, shorter window has no
        // overlap, so that the loop can reach the end of the file.
        uint64_t next = start + got - (got == window ? head : 0);
        for (uint32_t i = 0; i + head <= got; ++i) {
            // The signature's first byte is looked for a word at a time.
            const void *first = std::memchr(bytes.data() + i, signature[0], got - head + 1 - i);
            if (first == nullptr)
                break;
            i = uint32_t(static_cast<const uint8_t *>(first) - bytes.data());
            if (std::memcmp(bytes.data() + i, signature, 4) != 0 || !isPSPathId(psBe16(bytes.data() + i + 4)))
                continue;
            // The resource's name and data size, read where they lie.
            const uint64_t at = start + i;
            const uint32_t name_bytes = (1 + uint32_t(bytes[i + 6]) + 1) & ~1u;
            uint8_t size_bytes[4] = {};
            if (at + 6 + name_bytes + 4 > uint64_t(size))
                continue;
            // A long name may reach past the window, so the size is read from the file rather than
            // from the buffer.
            readAt(at + 6 + name_bytes, 4, reinterpret_cast<char *>(size_bytes), W_PS_PATH_DATA);
            const uint64_t total = 6 + name_bytes + 4 + uint64_t(psBe32(size_bytes));
            // A size that leads past the end of the file marks a chance match, and the search goes
            // on one byte later.
            if (errorPending() || at + total > uint64_t(size))
                continue;
            // Allocated only once the total is known to fit in the file, so a false size cannot
            // ask for more memory than that. An empty name and 100 data bytes make 112.
            std::vector<uint8_t> resource(total);
            readAt(at, uint32_t(total), reinterpret_cast<char *>(resource.data()), W_PS_PATH_DATA);
            if (errorPending())
                return;
            readPSImageResources(resource.data(), uint32_t(total), width, height, &pathRegions);
            // The next window starts after the resource and its padding byte, so path data is not
            // searched for signatures.
            next = at + total + (total & 1);
            break;
        }
        // Each pass moves on by at least one byte, which guarantees an end.
        start = std::max(next, start + 1);
    }
}

namespace {

// The highest byte goes first, as psBe16 and psBe32 expect; bits above the requested bytes are
// dropped.
void psPut(std::vector<uint8_t> *out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out->push_back(uint8_t(value >> (8 * i)));
}

// A coordinate as a fraction of the extent: the whole part, rounded down,
// in a signed byte and the rest times 16777215 in three bytes.  Points far
// outside the image are held to what a signed byte can say.
void psPutFraction(std::vector<uint8_t> *out, float coordinate, uint32_t extent)
{
    // A zero extent or a coordinate that is not finite is written as 0, as it has no usable
    // fraction.
    double v = extent > 0 && std::isfinite(coordinate) ? double(coordinate) / extent : 0.0;
    v = std::clamp(v, -128.0, 127.999999);
    const double whole = std::floor(v);
    // Rounding down keeps the rest positive for negative values too: -100 of 400 is -0.25, stored
    // as -1 and 0.75, giving the bytes FF BF FF FF.
    out->push_back(uint8_t(int8_t(whole)));
    psPut(out, uint32_t((v - whole) * 16777215.0), 3);
}

// Every member of a stored list, in order.
template <class MEMBER, class LIST, class F>
void psEachMember(LIST &list, F f)
{
    // The count is taken once, so the callback must not add or remove members.
    const int32_t count = list.viewCount();
    for (int32_t i = 0; i < count && !errorPending(); ++i) {
        MEMBER *member = nullptr;
        list.viewAt(i, &member);
        if (member != nullptr)
            f(member);
    }
}

void psPutPoint(std::vector<uint8_t> *out, const FLOAT_POINT &p, uint32_t w, uint32_t h)
{
    psPutFraction(out, p.y, h);
    psPutFraction(out, p.x, w);
}

}  // namespace

// Appends one complete resource, or returns FALSE with the buffer untouched when the lens has no
// outline. An error from building the outline is cleared, so that one lens does not stop those
// after it.
Boolean writePSPath(const LENS *lens, uint32_t id, uint32_t w, uint32_t h, std::vector<uint8_t> *out)
{
    CALL_GUARD guard;
    SHAPE_SET_CAL set;
    setShapeByALens(set, lens);
    if (errorPending() || set.loop_list_ptr == nullptr || set.loop_list_ptr->viewCount() == 0) {
        clearError();
        return FALSE;
    }
    char name[64] = {};
    lens->viewObjectName(name);
    const size_t length = std::min<size_t>(std::strlen(name), PS_PATH_NAME_LIMIT);
    out->insert(out->end(), {'8', 'B', 'I', 'M'});
    psPut(out, id, 2);
    out->push_back(uint8_t(length));
    out->insert(out->end(), name, name + length);
    // Padding depends on the length byte as well: 4 characters make 5 bytes and get one more.
    if ((length + 1) % 2)
        out->push_back(0);
    // The size is not known yet, so four zero bytes hold its place until the records are written.
    const size_t size_at = out->size();
    psPut(out, 0, 4);
    // The opening record: a selector and 24 zero bytes, 26 in all like every other record.
    psPut(out, 6, 2);
    out->insert(out->end(), 24, 0);
    set.loop_list_ptr->forEach([&](LOOP *loop) {
        if (loop->elmt_list_ptr == nullptr)
            return;
        const std::vector<SHAPE_ELMT *> elements = loop->elmt_list_ptr->members();
        // Selector 0 marks each subpath as closed, and every element of the loop gives one knot.
        psPut(out, 0, 2);
        psPut(out, uint32_t(elements.size()), 2);
        out->insert(out->end(), 22, 0);
        for (size_t k = 0; k < elements.size(); ++k) {
            FLOAT_POINT here[4], before[4];
            elements[k]->viewControlPoints(here);
            // A knot takes its incoming control from the element before it and its anchor and
            // outgoing control from its own. The remainder wraps round, so with four elements knot
            // 0 looks at element 3.
            elements[(k + elements.size() - 1) % elements.size()]->viewControlPoints(before);
            psPut(out, 1, 2);
            psPutPoint(out, before[2], w, h);
            psPutPoint(out, here[0], w, h);
            psPutPoint(out, here[1], w, h);
        }
    });
    // The size field does not count itself. One loop of four elements gives 26 + 26 + 4 * 26 =
    // 156, and since records have an even length no padding follows.
    const uint32_t size = uint32_t(out->size() - size_at - 4);
    for (int i = 0; i < 4; ++i)
        (*out)[size_at + size_t(i)] = uint8_t(size >> (8 * (3 - i)));
    return TRUE;
}

// The lenses are gathered first and written afterwards; the pointers are only borrowed from the
// picture, which must stay unchanged meanwhile.
void writePSPaths(PICTURE *picture, int16_t selection_mode, uint32_t w, uint32_t h, std::vector<uint8_t> *out)
{
    CALL_GUARD guard;
    if (picture == nullptr)
        return;
    std::vector<LENS *> lenses;
    if (selection_mode == 1) {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        if (selection == nullptr || selection->viewMode() == 0 || selection->viewMode() == 5)
            return;
        psEachMember<LENS>(selection->viewLensList(), [&](LENS *lens) { lenses.push_back(lens); });
        psEachMember<GROUP>(selection->viewGroupList(), [&](GROUP *group) {
            // Only members that are lenses themselves are taken; a group within a group is not
            // entered.
            if (GRAPHIC_LIST *members = group->viewMemberList())
                psEachMember<GRAPHIC>(*members, [&](GRAPHIC *member) {
                    if (auto *lens = dynamic_cast<LENS *>(member))
                        lenses.push_back(lens);
                });
        });
    } else {
        OP_LAYER_LIST *layers = nullptr;
        viewCurrOpLayerList(picture, &layers);
        if (layers != nullptr)
            psEachMember<OP_LAYER>(*layers, [&](OP_LAYER *layer) {
                LENS_LIST *list = nullptr;
                layer->viewLensList(&list);
                if (list != nullptr)
                    psEachMember<LENS>(*list, [&](LENS *lens) { lenses.push_back(lens); });
            });
    }
    // The number moves on only when a path was written, so an empty lens leaves no gap. Lenses
    // left over after the last permitted number are not written.
    uint32_t id = PS_PATH_FIRST_ID;
    for (LENS *lens : lenses) {
        if (errorPending() || id > PS_PATH_LAST_ID)
            break;
        if (writePSPath(lens, id, w, h, out))
            ++id;
    }
}

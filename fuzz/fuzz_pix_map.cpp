// A stored bit-mask map over arbitrary bytes.  The input is laid over the
// entities of a sound stored map (its record, its row array and the rows,
// written by the map's own writer): it is XORed into their data bytes, in
// entity order, then into their reference words.  The map is loaded
// through the object factory and read the ways a selection is read: its
// box, a byte buffer of its interior, its interior runs and its point path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/tests/mem_pers_file.h"
#include "fuzz/fuzz_files.h"
#include "geometry/geom_interp.h"
#include "geometry/point_array.h"
#include "geometry/tests/shape_fixtures.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// Bit rows take their memory from the session's page pool.
SESSION *fuzzSession()
{
    static SESSION *session = [] {
        static std::string folder = processFolder("fuzz_pix_map") + "scratch/";
        SESSION::setScratchFolder(folder.c_str());
        useProcessUserFolders("fuzz_pix_map");
        return new SESSION();
    }();
    return session;
}

// Hands whole rows over, a bucket at a time: what a shape's interpreter
// gives the map to set.
class ROWS_INTERP : public GEOM_INTERP {
public:
    struct ROW {
        int32_t x, y, n;
    };
    explicit ROWS_INTERP(std::vector<ROW> rows) : GEOM_INTERP(newPersArgs(31, 4, 4)), rows(std::move(rows)) {}
    void initForInterpreting(int32_t) override { next = 0; }
    void setROI(const BBOX &) override {}
    void endInterpreting() override {}
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        *complete = TRUE;
        for (; next < rows.size(); ++next) {
            const ROW &row = rows[next];
            if (list->viewPixelsLeft() < row.n) {
                *complete = FALSE;
                return;
            }
            Boolean full = FALSE;
            PIX_ROW *added = nullptr;
            list->addPixRow(row.x, row.y, row.n, &added, full);
            for (int32_t i = 0; i < row.n; ++i)
                added->viewData()[i] = char(255);
        }
    }

private:
    std::vector<ROW> rows;
    size_t next = 0;
};

struct SOUND_MAP {
    std::map<int32_t, MEM_PERS_FILE::ENTITY> entities;
    int32_t id = -1;
};

// A blob, a hole and a lone pixel on both sides of x = 0 and over a word
// edge, stored and given up.
const SOUND_MAP &soundMap()
{
    static SOUND_MAP sound = [] {
        SOUND_MAP out;
        MEM_PERS_FILE file;
        {
            OP_RASTER_MGR manager(&file);
            // Rows 2-8 from x = -4 to 39, with a hole in row 5, and a
            // lone pair far off.
            std::vector<ROWS_INTERP::ROW> rows;
            for (int32_t y = 2; y < 9; ++y) {
                if (y == 5) {
                    rows.push_back({-4, y, 15});
                    rows.push_back({14, y, 26});
                } else {
                    rows.push_back({-4, y, 44});
                }
            }
            rows.push_back({70, 12, 2});
            ROWS_INTERP interp(rows);
            TEST_SHAPE shape;
            shape.setBox(FLOAT_BBOX(2.0f, -4.0f, 71.0f, 12.0f));
            PIX_MAP *map = new PIX_MAP(&manager);
            map->add(&interp, &shape);
            map->condense();
            map->storeTree(&file);
            out.id = map->viewObjectId();
            file.unloadObjects();
        }
        out.entities = file.entities;
        resetErrorState();
        return out;
    }();
    return sound;
}

void damage(MEM_PERS_FILE *file, const uint8_t *data, size_t size)
{
    size_t at = 0;
    for (auto &[id, entity] : file->entities)
        for (size_t i = 0; i < entity.data.size() && at < size; ++i)
            entity.data[i] ^= data[at++];
    for (auto &[id, entity] : file->entities)
        for (int32_t &ref : entity.refs)
            for (int shift = 0; shift < 32 && at < size; shift += 8)
                ref ^= int32_t(uint32_t(data[at++]) << shift);
}

void readMap(PIX_MAP *map)
{
    BBOX box;
    map->viewBBox(box);
    resetErrorState();
    const int64_t width = int64_t(box.right) - box.left + 1, height = int64_t(box.bottom) - box.top + 1;
    if (width > 0 && height > 0 && width * height <= (int64_t(1) << 20)) {
        std::vector<char> buffer(size_t(width * height), 0);
        map->loadInterior(OTYPE_MASK, buffer.data(), box, 1);
        resetErrorState();
    }
    PIX_VEC_LIST runs(64, OTYPE_MASK);
    map->setInteriorBBox(BBOX(-2000, -2000, 2000, 2000));
    Boolean complete = FALSE;
    for (int calls = 0; !complete && !errorPending() && calls < 4096; ++calls) {
        runs.empty();
        map->loadInterior(&runs, &complete);
    }
    resetErrorState();
    POINT_ARRAY points(64, POINT_ARRAY::newArgs());
    map->setDisplayBBox(BBOX(-2000, -2000, 2000, 2000));
    complete = FALSE;
    for (int calls = 0; !complete && !errorPending() && calls < 4096; ++calls) {
        points.empty();
        map->loadPointPath(&points, &complete);
    }
    resetErrorState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSession();
    resetErrorState();
    const SOUND_MAP &sound = soundMap();
    {
        MEM_PERS_FILE file;
        file.entities = sound.entities;
        file.nextEntity = file.entities.empty() ? 1 : file.entities.rbegin()->first + 1;
        damage(&file, data, size);
        PERS_OBJECT *object = nullptr;
        file.viewObject(sound.id, &object);
        if (!errorPending()) {
            PIX_MAP *map = dynamic_cast<PIX_MAP *>(object);
            if (map == nullptr)
                std::abort();
            readMap(map);
        } else if (size == 0 || object != nullptr) {
            // The sound map loads; a refused record hands out nothing.
            std::abort();
        }
        resetErrorState();
        file.unloadObjects();
    }
    resetErrorState();
    return 0;
}

// ANIMATION_FILE: an animation library entry opened for reading without a
// whole picture.  The entry is a picture file whose key frames are the
// picture's snapshots: its root's snapshot list holds one record per key
// frame, in order, and a closing record that is not one; each record names
// the checkpoint that holds its key frame's state.  The value stored with a
// key frame's checkpoint is the number of frames made between it and the
// next key frame; a checkpoint whose value was never set holds -1, read as
// 10.
//
// Callers make it, test the error slot, acquire it for reading, read the
// snapshot list, the root objects and the checkpoints, release it and
// delete it.  Nothing is written through it.  The graphics of a key frame
// are loaded with a raster manager of the file's own, as an operation-list
// file's are.
#pragma once

#include <cstdint>

#include "foundation/pers_object_file.h"

class OP_RASTER_MGR;

constexpr int32_t ANIMATION_FILE_ID_POOL = 500;
// What a key frame's checkpoint holds when its count was never set, and
// what readers take for it.
constexpr int32_t ANIMATION_UNSET_FRAME_COUNT = -1;
constexpr int32_t ANIMATION_DEFAULT_FRAME_COUNT = 10;

class ANIMATION_FILE : public PERS_OBJECT_FILE {
public:
    explicit ANIMATION_FILE(const TY_PATH *path);
    ~ANIMATION_FILE() override;

    // Opens the file in the picture files' place of the container.
    void acquire(Boolean read_only);
    // The in-between frame counts, one per interval between consecutive key
    // frames (the last key frame starts none); the array is the caller's
    // (delete[]).  On an error neither out-parameter is written.
    void viewInterFrameNums(int32_t **values_ptr, int32_t *count_ptr);
    // The number of key frames: the snapshot list's members less the
    // closing one (0 without a list).
    int32_t viewKeyFrameCount();

    void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr) override { *mgr_ptr = opRasterMgr; }

private:
    int32_t idPoolEntries[ANIMATION_FILE_ID_POOL] = {};
    OP_RASTER_MGR *opRasterMgr = nullptr;
};

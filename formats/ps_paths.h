// Photoshop path resources: the "8BIM" image-resource blocks that Photoshop
// keeps in TIFF, JPEG and its own files, whose path resources (ids 2000 to
// 2998 and 1025) become named regions of the picture read from the file.
//
// All numbers are big-endian.  A resource is "8BIM", a 2-byte id, a
// length-prefixed name padded to an even size, a 4-byte data size and the
// data padded to even.  Path data are 26-byte records: a 2-byte selector
// and 24 bytes; selectors 0 and 3 start a closed and an open subpath
// (knot count), 1, 2, 4, 5 are knots (control point before, anchor,
// control point after, each vertical then horizontal as signed 8.24
// fractions of the image's height and width), 6 is the fill rule; others
// are passed over.
//
// Every size and count is checked against the block it lies in; a record
// cut short ends the path, never a read past the block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture/foreign_picture_source.h"

// The id of path resources, and of the one path resource outside them.
constexpr uint32_t PS_PATH_FIRST_ID = 2000;
constexpr uint32_t PS_PATH_LAST_ID = 2998;
constexpr uint32_t PS_PATH_OTHER_ID = 1025;
constexpr uint32_t PS_PATH_RECORD_BYTES = 26;

inline bool isPSPathId(uint32_t id) { return (id >= PS_PATH_FIRST_ID && id <= PS_PATH_LAST_ID) || id == PS_PATH_OTHER_ID; }

// Walks an image-resource block and appends one region per path resource
// that holds a subpath, named after the path ("Lens" when it has none).
void readPSImageResources(const uint8_t *block, uint32_t size, uint32_t image_width, uint32_t image_height,
                          std::vector<FOREIGN_REGION> *regions);
// One resource's path data into a region appended to the list.  A closed
// subpath keeps its closing curve; an open one is closed by a line; a
// subpath of fewer than three elements is dropped, and a path without
// subpaths makes no region.
void readPSPathData(const uint8_t *data, uint32_t size, uint32_t image_width, uint32_t image_height,
                    const std::string &name, std::vector<FOREIGN_REGION> *regions);

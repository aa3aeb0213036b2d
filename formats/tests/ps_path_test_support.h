// Photoshop path resources built record by record for the tests and the
// fuzz seeds: knots with handles a little to each side of their anchors,
// subpaths closed or open, resources with Pascal names padded to even.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/objects/region.h"

inline void pathPutBe(std::vector<uint8_t> &b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// A point as vertical then horizontal 8.24 fractions.
inline void pathPoint(std::vector<uint8_t> &b, double fy, double fx)
{
    pathPutBe(b, uint32_t(int32_t(std::lround(fy * 16777216.0))), 4);
    pathPutBe(b, uint32_t(int32_t(std::lround(fx * 16777216.0))), 4);
}

struct PATH_KNOT {
    double y, x;  // the anchor; the handles lie a little to each side
};

// A fill-rule record, then one subpath of the knots.
inline std::vector<uint8_t> pathData(const std::vector<std::vector<PATH_KNOT>> &subpaths, bool closed)
{
    std::vector<uint8_t> b;
    pathPutBe(b, 6, 2);
    b.insert(b.end(), 24, 0);
    for (const auto &knots : subpaths) {
        pathPutBe(b, closed ? 0 : 3, 2);
        pathPutBe(b, uint32_t(knots.size()), 2);
        b.insert(b.end(), 22, 0);
        for (const PATH_KNOT &k : knots) {
            pathPutBe(b, closed ? 1 : 4, 2);
            pathPoint(b, k.y, k.x - 0.01);
            pathPoint(b, k.y, k.x);
            pathPoint(b, k.y, k.x + 0.01);
        }
    }
    return b;
}

inline std::vector<uint8_t> pathResource(uint32_t id, const std::string &name, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> b = {'8', 'B', 'I', 'M'};
    pathPutBe(b, id, 2);
    b.push_back(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    if ((name.size() + 1) % 2) b.push_back(0);
    pathPutBe(b, uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
    return b;
}

inline const std::vector<PATH_KNOT> pathTriangle = {{0.1, 0.1}, {0.1, 0.9}, {0.8, 0.5}};


// The box of pathTriangle's region in an image of 200 x 100: its anchors,
// give or take the handles' bulge.
inline void expectTriangleBox(const REGION &region)
{
    FLOAT_BBOX box;
    region.viewBBox(box);
    EXPECT_NEAR(box.left, 20.0f, 2.5f);
    EXPECT_NEAR(box.right, 180.0f, 2.5f);
    EXPECT_NEAR(box.top, 10.0f, 1.5f);
    EXPECT_NEAR(box.bottom, 80.0f, 1.5f);
}

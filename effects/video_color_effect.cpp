// VIDEO_COLOR_EFFECT on the vector road: the run converted into the
// effect's type, each RGB pixel changed in place, the run converted into
// the edit vector.
#include "effects/video_color_effect.h"

#include "effects/point_runs.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR videoColorEffectRegistrar(VIDEO_COLOR_EFFECT_TYPE, buildPersObject<VIDEO_COLOR_EFFECT>);
PERS_TYPE_REGISTRAR videoColorOpRegistrar(VIDEO_COLOR_OP_TYPE, buildPersObject<VIDEO_COLOR_OP>);

// The weight of each hue from 21 to 200 (0 elsewhere).
constexpr uint16_t VIDEO_HUE_WEIGHT[180] = {
    50,   100,  150,  200,  250,  300,  350,  400,  450,  500,  566,  633,  700,  766,  833,  900,  966,  1033,
    1100, 1167, 1233, 1300, 1367, 1433, 1500, 1566, 1633, 1700, 1766, 1833, 1900, 1966, 2033, 2100, 2167, 2233,
    2300, 2367, 2433, 2500, 2453, 2406, 2359, 2313, 2266, 2219, 2173, 2126, 2079, 2033, 1986, 1939, 1892, 1846,
    1800, 1773, 1746, 1719, 1693, 1666, 1639, 1613, 1586, 1559, 1533, 1506, 1479, 1452, 1426, 1400, 1393, 1386,
    1379, 1373, 1366, 1359, 1353, 1346, 1339, 1333, 1326, 1319, 1312, 1306, 1300, 1313, 1326, 1339, 1353, 1366,
    1379, 1393, 1406, 1419, 1433, 1446, 1459, 1472, 1486, 1500, 1506, 1513, 1520, 1526, 1533, 1540, 1546, 1553,
    1560, 1567, 1573, 1580, 1587, 1593, 1600, 1613, 1626, 1639, 1653, 1666, 1679, 1693, 1706, 1719, 1733, 1746,
    1759, 1772, 1786, 1800, 1820, 1840, 1860, 1879, 1900, 1920, 1940, 1960, 1979, 2000, 2020, 2040, 2060, 2080,
    2100, 2126, 2153, 2180, 2206, 2233, 2260, 2286, 2313, 2340, 2367, 2393, 2420, 2447, 2473, 2500, 2386, 2273,
    2160, 2046, 1933, 1820, 1706, 1593, 1480, 1367, 1253, 1140, 1027, 913,  800,  666,  533,  400,  266,  144};

// The weight of each saturation from 1 to 100.
constexpr uint16_t VIDEO_SATURATION_WEIGHT[100] = {
    144,  288,  432,  576,  719,  814,  910,  1004, 1100, 1195, 1289, 1385, 1480, 1575, 1670, 1777, 1884,
    1990, 2098, 2205, 2312, 2419, 2526, 2633, 2740, 2864, 2988, 3112, 3236, 3360, 3459, 3558, 3657, 3755,
    3854, 3953, 4053, 4152, 4251, 4350, 4469, 4588, 4707, 4826, 4945, 5064, 5183, 5302, 5421, 5540, 5627,
    5714, 5801, 5888, 5975, 6062, 6149, 6236, 6323, 6410, 6497, 6584, 6671, 6758, 6850, 6935, 7020, 7105,
    7190, 7275, 7360, 7445, 7530, 7615, 7700, 7792, 7885, 7978, 8071, 8165, 8258, 8351, 8444, 8537, 8630,
    8723, 8816, 8909, 9002, 9100, 9190, 9280, 9370, 9460, 9550, 9640, 9730, 9820, 9910, 10000};

} // namespace

// Works in place: the first conversion reads the three bytes and they are written only after the
// second, so each pointer must be valid and name its own byte. Nothing is kept between calls, so
// pixels can go through in any order.
void videoSafeColor(uint8_t *r, uint8_t *g, uint8_t *b)
{
    int32_t h = 0, s = 0, v = 0;
    rgbToHsbPercent(*r, *g, *b, &h, &s, &v);
    // The saturation table has 100 entries and is read at s - 1, so s must lie in 1 to 100; a 0
    // would read before its start. The clamped value is also the one converted back to RGB.
    s = s < 1 ? 1 : (s > 100 ? 100 : s);
    if (h >= 21 && h <= 200) {
        // For example, hue 120 weighs 1500 and saturation 50 weighs 5540, so the cut is 8310000 /
        // 10000 = 831. The largest product, 2500 x 10000, fits 32 bits and holds the cut to 2500,
        // so the unsigned subtraction below cannot wrap.
        const uint32_t cut = uint32_t(VIDEO_HUE_WEIGHT[h - 21]) * VIDEO_SATURATION_WEIGHT[s - 1] / 10000u;
        // With a cut of 831, v 80 becomes 9169 x 80 / 10000 = 73, the fraction dropped.
        v = int32_t((10000u - cut) * uint32_t(v) / 10000u);
    }
    int32_t nr = 0, ng = 0, nb = 0;
    hsbPercentToRgb(h, s, v, &nr, &ng, &nb);
    *r = uint8_t(nr);
    *g = uint8_t(ng);
    *b = uint8_t(nb);
}

void VIDEO_COLOR_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    // Only the RGB type's pixels change; others pass as they are.
    mapVectorRun(scan, edit, count, pointType, [&](unsigned char *work) {
        // Tested inside the callback, so that a run of another type still goes through
        // mapVectorRun and only the colour change is skipped.
        if (pointType != OTYPE_RGBA)
            return;
        // Pixels are four bytes with the alpha at byte 0, hence the offsets 1 to 3.
        for (int32_t i = 0; i < count; ++i, work += 4)
            videoSafeColor(&work[1], &work[2], &work[3]);
    });
}

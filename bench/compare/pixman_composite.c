/* The same work as bench_composite with pixman: 128 x 128 premultiplied
 * ARGB tiles, over, over through a solid mask of alpha 128, and the
 * destination masked by the source alpha (IN_REVERSE).  Prints the
 * nanoseconds per tile of each. */
#include <pixman.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Two seeded tiles are wrapped as pixman images, and each operator is timed on them in turn,
   keeping the fastest of three averages. The destination is never refilled, so each call
   composites onto what the calls before it left, across operators too. */
#define TILE 128

static void fill(uint32_t *p, unsigned seed)
{
    srand(seed);
    for (int i = 0; i < TILE * TILE; ++i) {
        uint32_t a = (uint32_t)(rand() % 256), px = a << 24;
        /* Premultiplied colour may not exceed alpha: with a = 128, rand() % 129 gives 0 to 128.
           Zero alpha forces zero colour. */
        for (int k = 0; k < 3; ++k) px |= (a ? (uint32_t)(rand() % (a + 1)) : 0u) << (8 * k);
        p[i] = px;
    }
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    /* Nanoseconds as a double; only differences between two readings mean anything. */
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

static double run(pixman_op_t op, pixman_image_t *src, pixman_image_t *mask, pixman_image_t *dst)
{
    const int warm = 200, iterations = 20000;
    for (int i = 0; i < warm; ++i) pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, TILE, TILE);
    /* Larger than any real timing, so the first repetition always replaces it. */
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
        double t0 = now();
        for (int i = 0; i < iterations; ++i)
            pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, TILE, TILE);
        double per = (now() - t0) / iterations;
        if (per < best) best = per;
    }
    return best;
}

int main(void)
{
    static uint32_t s[TILE * TILE], d[TILE * TILE];
    fill(s, 1);
    fill(d, 2);
    /* Pixman uses the caller's array in place, with the stride in bytes. */
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, s, TILE * 4);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, d, TILE * 4);
    /* Pixman colours have 16 bits per channel: 128 * 257 = 0x8080. */
    pixman_color_t half = {0, 0, 0, 0x8080};
    pixman_image_t *opacity = pixman_image_create_solid_fill(&half);
    printf("over %.1f\n", run(PIXMAN_OP_OVER, src, NULL, dst));
    printf("over_with_opacity %.1f\n", run(PIXMAN_OP_OVER, src, opacity, dst));
    printf("mask_in %.1f\n", run(PIXMAN_OP_IN_REVERSE, src, NULL, dst));
    pixman_image_unref(src);
    pixman_image_unref(dst);
    pixman_image_unref(opacity);
    return 0;
}

// SOURCE: what supplies the pixel values an operation paints.
//
// The shape interpreter decides where to paint and hands the picture's
// renderer runs of pixels (a PIX_VEC_LIST) whose alpha bytes carry the
// shape's coverage; the renderer asks the operation's source to fill the
// runs with values (`loadPixelData`) before opacity, attenuator and region
// mask are applied and the runs are composited into the picture's tiles.
// The colours (COLOR) are constant sources, fetched once per render as one
// pixel (`viewValue`); the raster sources (SOURCE_RASTER) and the colour
// gradients fill every pixel on their own.
//
// Stored part: the object header only (level type 309), no references.
// Two flag bytes live in memory only:
// - the converting-load flag (1): values go in through the kernels'
//   conversion routines, which weight them by the runs' coverage; with 0
//   through the plain copy routines;
// - the separate-composite flag (0): the renderer composites a source with
//   this flag set over a separate mask list, so that the source's own alpha
//   and the shape's coverage are applied apart (the eraser and the raster
//   operations set it).
//
// The operations a subclass must supply report -3 "Invalid invocation of
// the method" here.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/types.h"

class PIX_VEC_LIST;

constexpr int32_t SOURCE_LEVEL_TYPE = 309;

// What sourceType answers.
constexpr int32_t SOURCE_TYPE_COLOR = 1;
constexpr int32_t SOURCE_TYPE_GRADIENT = 2;
constexpr int32_t SOURCE_TYPE_RASTER = 4;
constexpr int32_t SOURCE_TYPE_TILED_RASTER = 6;

class SOURCE : public PERS_OBJECT {
public:
    explicit SOURCE(const ImplConstr &args);
    ~SOURCE() override;

    virtual int32_t sourceType();
    // True for the colours: one value serves every pixel.
    virtual Boolean isColor() { return FALSE; }
    // The source's value as one pixel of the type (alpha first); the bytes
    // belong to the source.
    virtual void viewValue(Otype type, char **pixel);
    virtual void duplicate(SOURCE **source_ptr);
    // Fills the values of every run of the list.
    virtual void loadPixelData(PIX_VEC_LIST *list);
    // Called before pixels are loaded for one application; nothing here.
    virtual void initForApplying() {}
    // A source whose values at full coverage are opaque pixels of the type
    // may hand out a run's pixels without a list, so that a fill covering
    // whole rows is laid straight into the tiles.  beginOpaqueRuns answers
    // FALSE when it cannot (the default); otherwise writeOpaqueRun gives
    // the `count` packed pixels from (x, y) that loadPixelData leaves in a
    // run of full coverage starting there, the runs asked in the order a
    // list would hand them over.
    virtual Boolean beginOpaqueRuns(Otype type)
    {
        (void)type;
        return FALSE;
    }
    virtual void writeOpaqueRun(int32_t x, int32_t y, int32_t count, unsigned char *out)
    {
        (void)x;
        (void)y;
        (void)count;
        (void)out;
    }
    // TRUE when those pixels depend on the run's start x and length alone.
    virtual Boolean opaqueRunsIgnoreRow() { return FALSE; }

    Boolean viewConvertingLoad() const { return convertingLoad; }
    void setConvertingLoad(Boolean on) { convertingLoad = on; }
    Boolean viewSeparateComposite() const { return separateComposite; }
    void setSeparateComposite(Boolean on) { separateComposite = on; }

protected:
    Boolean convertingLoad = TRUE;
    Boolean separateComposite = FALSE;
};

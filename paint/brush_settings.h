// CBrushSettings: the one record of the brush the user has set up in the
// Brushes palette and its pages: which brush of the brush box's table is
// current (shape, hardness row, size column), the stroke's path type,
// opacity, spacing, fade rate and the channels painting affects.
//
// Each setter checks its value and answers 1 when it took it, 0 when it
// refused it (nothing changes then).  The setters of the brush's place and
// path type keep their box in step, so that painting reads the same brush
// through the box and through the session.  The row in force is the
// custom row while the shape is Custom, else the plain row; the box always
// holds the row in force (a row that is not in force is only stored).
//
// The record of the process-wide brush box is the program's record; a box
// made on its own (tests) has one of its own.  The application reads the
// brush half of its brush-and-colour host from it.
#pragma once

#include <cstdint>

class CBrushBox;
class BRED_OP;

class CBrushSettings {
public:
    enum SHAPE { ROUND = 0, ELLIPTICAL = 1, CUSTOM = 2 };
    // The tool kinds whose defaults differ: the area tool (brush and
    // spacing only) and the opacity-only tool (nothing but opacity).
    static constexpr int32_t KIND_AREA = 57;
    static constexpr int32_t KIND_OPACITY_ONLY = 54;

    struct BRUSH_PARAMETERS {
        int32_t size;       // pixels
        int32_t softness;   // percent
        int32_t roundness;  // percent
        int32_t angle;      // degrees
    };

    explicit CBrushSettings(CBrushBox *box) : box_(box) {}
    CBrushSettings(const CBrushSettings &) = delete;
    CBrushSettings &operator=(const CBrushSettings &) = delete;

    // The program's record: the process-wide box's.
    static CBrushSettings &instance();

    int GetShape() const { return shape_; }
    // The row of the shape in force.
    int GetRow() const { return shape_ == CUSTOM ? customRow_ : row_; }
    int GetPlainRow() const { return row_; }
    int GetCustomRow() const { return customRow_; }
    int GetColumn() const { return column_; }
    int GetPathType() const { return pathType_; }
    int GetOpacity() const { return opacity_; }
    int GetSpacing() const { return spacing_; }
    int GetFade() const { return fade_; }
    int GetChannels() const { return channels_; }

    // 0..2.  Custom gives the box the custom row, leaving Custom the row.
    int SetShape(int shape);
    // 0..4 each.
    int SetRow(int row);
    int SetCustomRow(int row);
    // 0..11.
    int SetColumn(int column);
    // 0..3 (the box's stroke templates).  Another value is refused with
    // the box's "Invalid GC index" pending.
    int SetPathType(int type);
    // 1..100 and 0..100.
    int SetOpacity(int percent);
    int SetSpacing(int percent);
    // Any value: the fade rate (0 off) and the channel code (1 all).
    int SetFade(int percent);
    int SetChannels(int code);

    // The size, softness, roundness and angle of the brush at that place of
    // the box's table; 0 for a place outside it or without a brush.
    int ViewBrushParameters(int shape, int row, int column, BRUSH_PARAMETERS *out) const;
    // The session's current tool operation's default brush, spacing and
    // (except for the area tool) opacity become the settings, the path type
    // 0; the opacity-only tool takes nothing.  Nothing without an operation
    // or for one that uses no brush.
    void ApplyToolDefaults();
    // The same for an operation given.
    void ApplyDefaultsOf(BRED_OP *op, int32_t kind);

    // The brush half of the application's brush-and-colour host.
    int32_t viewBrushOpacityPercent() const { return opacity_; }
    int32_t viewBrushSpacingPercent() const { return spacing_; }
    int32_t viewBrushLevel() const { return spacing_; }
    int32_t viewChannels() const { return channels_; }

    CBrushBox *viewBox() const { return box_; }

private:
    void tellRow();

    CBrushBox *box_;
    int32_t shape_ = ROUND;
    int32_t row_ = 2;
    int32_t customRow_ = 0;
    int32_t column_ = 4;
    int32_t pathType_ = 0;
    int32_t opacity_ = 100;
    int32_t spacing_ = 25;
    int32_t fade_ = 0;
    int32_t channels_ = 1;
};

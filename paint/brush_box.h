// CBrushBox: the session's brush shelf.  One process-wide instance holds a
// table of 180 ready-made elliptical brushes with their tips (3 categories
// x 5 rows x 12 columns), the user's current choice in it, and the current
// stroke template (the shape kind a brush stroke is built as).  It forwards
// the Brushes palette's opacity, spacing, fade and channel settings, which
// the application's brush settings record keeps.
//
// The table's brushes live in the session's default brush library, the
// persistent object file "Default" in the brush library folder: the first
// start creates it and computes every tip into it, later starts read the
// brushes and their tips back.  Custom brushes replace entries of category
// 2 one by one, in the table and in the library alike.
//
// The box is headless: its settings record (paint/brush_settings.h) is the
// program's brush settings, and the palette's thumbnail rows are the small
// interface below, which the application implements; until it installs
// its own, the rows only record what they would show.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "paint/brush_settings.h"

class BRUSH;
class ELLIPSE_BRUSH;
class GEOM_COMP;
class PIX_STORE;
class CWnd;

constexpr int32_t ERR_BRUSH_BOX_GC = -48700;       // "Invalid GC index"
constexpr int32_t ERR_BRUSH_BOX_OPACITY = -48702;  // "Invalid opacity"

constexpr int32_t BRUSH_BOX_CATEGORIES = 3;
constexpr int32_t BRUSH_BOX_ROWS = 5;
constexpr int32_t BRUSH_BOX_COLUMNS = 12;
constexpr int32_t BRUSH_BOX_ENTRIES = BRUSH_BOX_CATEGORIES * BRUSH_BOX_ROWS * BRUSH_BOX_COLUMNS;
constexpr int32_t BRUSH_BOX_TEMPLATES = 4;

// One row of the palette's brush thumbnails as the box keeps it: an item
// per column, showing the entry's tip captioned with its base size.  The
// palette's window class that shows such a row lives with the controls.
class BRUSH_THUMBNAIL_ROW {
public:
    struct ITEM {
        int32_t column;
        CWnd *window;
        PIX_STORE *tip;
        int32_t caption;
    };
    virtual ~BRUSH_THUMBNAIL_ROW() = default;
    virtual void clear() { items.clear(); }
    virtual void addItem(int32_t column, CWnd *window, PIX_STORE *tip, int32_t caption)
    {
        items.push_back({column, window, tip, caption});
    }
    // Shows a new tip for the column.
    virtual void refreshItem(int32_t column, CWnd *window, PIX_STORE *tip, int32_t caption);
    const std::vector<ITEM> &viewItems() const { return items; }

private:
    std::vector<ITEM> items;
};

class CBrushBox {
public:
    CBrushBox();
    ~CBrushBox();
    CBrushBox(const CBrushBox &) = delete;
    CBrushBox &operator=(const CBrushBox &) = delete;

    // The process-wide box.
    static CBrushBox &instance();

    // Builds the table from (or into) the session's default brush library
    // and selects the round medium brush of size 9, the freehand template
    // and a spacing of 70.  The two values have no effect.
    void initialize(uint8_t, uint8_t);
    // Another settings record; null goes back to the box's own.
    void setSettings(CBrushSettings *settings);
    CBrushSettings &viewSettings() const { return *settings_; }

    // ---- Selection
    void viewCurrentBrushIndex(uint8_t *column, uint8_t *category, uint8_t *row) const;
    void viewCurrentBrush(BRUSH **brush) const;
    void viewBrushAt(uint8_t column, uint8_t category, uint8_t row, BRUSH **brush) const;
    void viewBrushSize(uint8_t column, uint8_t category, uint8_t row, int32_t *width, int32_t *height) const;
    void setCurrentBrush(uint8_t column, uint8_t category, uint8_t row);
    void setCurrentCategory(uint8_t category);
    void setCurrentRow(uint8_t row);
    void setCurrentColumn(uint8_t column);
    void viewCurrentCategory(uint8_t *category) const { *category = category_; }
    void viewCurrentRow(uint8_t *row) const { *row = row_; }
    Boolean findBrush(const ELLIPSE_BRUSH *brush, uint8_t *column, uint8_t *category, uint8_t *row) const;

    // ---- Palette settings
    void viewCurrentOpacity(float *opacity) const;
    void setCurrentOpacity(float opacity);
    void viewCurrentLevel(int32_t *level) const;
    void setCurrentLevel(int32_t level);
    void viewCurrentFade(int32_t *fade) const;
    void viewCurrentChannels(int32_t *channels) const;

    // ---- Stroke template
    void setCurrentGC(int index);
    void viewCurrentGC(int32_t *index) const { *index = gcIndex; }
    void viewCurrentGCShape(GEOM_COMP **shape) const { *shape = gcShape; }

    // ---- Custom brushes and thumbnails
    void replaceCurrentBrush(BRUSH *edited, CWnd *window);
    BRUSH_THUMBNAIL_ROW *viewThumbnailRow(CWnd *window);
    BRUSH_THUMBNAIL_ROW *newThumbnailRow(CWnd *window, uint8_t category, uint8_t row);
    void deleteThumbnailRow();

    // Forgets the table (the library that held it is gone).
    void forgetBrushes();

private:
    struct ENTRY {
        BRUSH *brush = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        PIX_STORE *tip = nullptr;
    };
    static int32_t position(int32_t category, int32_t row, int32_t column)
    {
        return category * BRUSH_BOX_ROWS * BRUSH_BOX_COLUMNS + row * BRUSH_BOX_COLUMNS + column;
    }
    static bool inTable(int32_t category, int32_t row, int32_t column)
    {
        return category >= 0 && category < BRUSH_BOX_CATEGORIES && row >= 0 && row < BRUSH_BOX_ROWS && column >= 0 &&
               column < BRUSH_BOX_COLUMNS;
    }
    const ENTRY *entryAt(int32_t category, int32_t row, int32_t column) const;
    void _initializeBrushes();
    void _rebuildCurrentRow();
    // Acquires the current brush's tip unless something holds it already.
    void holdCurrentTip();
    void fillRow(BRUSH_THUMBNAIL_ROW *row, CWnd *window, int32_t category, int32_t row_index);
    void makeTemplates();
    CBrushSettings &settings() const { return *settings_; }

    std::vector<ENTRY> table;
    uint8_t category_ = 0, row_ = 0, column_ = 0;
    int32_t currentRow[BRUSH_BOX_COLUMNS] = {};
    uint8_t columnCopy = 0;
    int32_t gcIndex = 0;
    GEOM_COMP *gcShape = nullptr;
    GEOM_COMP *templates[BRUSH_BOX_TEMPLATES] = {};
    BRUSH_THUMBNAIL_ROW *thumbnailRow = nullptr;
    int32_t thumbnailCategory = -1, thumbnailRowIndex = -1;
    BRUSH_THUMBNAIL_ROW *secondRow = nullptr;
    CBrushSettings ownSettings{this};
    CBrushSettings *settings_ = &ownSettings;
};

#pragma once
// The data grid of every vesk_sql window: styled title cells with hot and
// pressed states, a row indicator column, and wheel steps by rows or pages.
//
// The model tells the grid about its pending edit through the vertical header
// data role RowStateRole of the current row (0 browse, 1 edit, 2 insert) and
// offers an invokable "Cancel()" that drops it.
#include <QHeaderView>
#include <QTableView>

namespace vesk {

constexpr int RowStateRole = Qt::UserRole + 0x4D0;
// The horizontal header may answer DisplayWidthRole with a column's display
// width in characters (the field's size); without it the grid measures the
// first rows. Columns take that width or their title's, whichever is wider,
// bounded by the visible area; the user resizes them as before.
constexpr int DisplayWidthRole = Qt::UserRole + 0x4D2;
enum TDataSetState { dsBrowse = 0, dsEdit = 1, dsInsert = 2 };

struct TPaintInfo {
    int MouseInCol = -1;
    bool ColPressed = false;
    int ColPressedIdx = -1;
    bool ColSizing = false;
    bool ColMoving = false;
};

// Rows a wheel turn moves: Ctrl pages (upwards only with Ctrl alone), Shift one row,
// otherwise two. Negative upwards.
int wheelStep(bool down, Qt::KeyboardModifiers mods, int visibleRows);

class TThemedDBGrid;

class TThemedTitle : public QHeaderView {
    Q_OBJECT
public:
    explicit TThemedTitle(TThemedDBGrid *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    TThemedDBGrid *m_grid;
};

class TThemedIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit TThemedIndicator(TThemedDBGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TThemedDBGrid *m_grid;
};

class TThemedDBGrid : public QTableView {
    Q_OBJECT
public:
    // A grid of a window layout: only the current-row arrow, no pressed titles.
    explicit TThemedDBGrid(QWidget *parent = nullptr);
    // A grid created in code: edit, insert and selected-row images, pressed titles.
    static TThemedDBGrid *Create(QWidget *parent);

    TPaintInfo FPaintInfo;
    bool FAllowTitleClick = false;
    bool FOurIndicators = false;

    int visibleRowCount() const;
    int rowState() const;
    void setModel(QAbstractItemModel *model) override;
    // Sizes every column from its display width and title (done by itself when
    // a model is set or reset, its columns change, or its first rows arrive).
    void sizeColumns();

protected:
    void wheelEvent(QWheelEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool moveBy(int rows);
    int displayWidthPixels(int column) const;
    bool m_sizedWithRows = false;   // the columns were sized with rows to measure
    QMetaObject::Connection m_reset, m_columns, m_rows;
};

} // namespace vesk

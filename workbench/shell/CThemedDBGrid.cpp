#include "shell/CThemedDBGrid.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QWheelEvent>

namespace vesk {

int wheelStep(bool down, Qt::KeyboardModifiers mods, int visibleRows)
{
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const int page = std::max(1, visibleRows - 1);
    int n;
    if (down)
        n = ctrl ? page : (shift ? 1 : 2);
    else
        n = (ctrl && !shift && !alt) ? page : (shift ? 1 : 2);
    return down ? n : -n;
}

// --- titles ---

TThemedTitle::TThemedTitle(TThemedDBGrid *grid)
    : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setMouseTracking(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TThemedTitle::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const TPaintInfo &pi = m_grid->FPaintInfo;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.state |= QStyle::State_Enabled | QStyle::State_Raised;
    const bool pressed = pi.ColPressed && pi.ColPressedIdx == logicalIndex;
    if (pressed && m_grid->FAllowTitleClick)
        opt.state |= QStyle::State_Sunken;
    else if (pi.MouseInCol == logicalIndex)
        opt.state |= QStyle::State_MouseOver;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QAbstractItemModel *m = model();
    if (!m)
        return;
    const QString text = m->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QVariant av = m->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole);
    const Qt::Alignment align = av.isValid() ? Qt::Alignment(av.toInt()) : defaultAlignment();
    QRect r = rect;
    if (pressed && m_grid->FAllowTitleClick)
        r.adjust(1, -1, -1, 1);
    r.adjust(2, 0, -2, 0);
    painter->save();
    painter->setPen(palette().color(QPalette::ButtonText));
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, r.width());
    painter->drawText(r, Qt::Alignment(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, shown);
    painter->restore();
}

void TThemedTitle::mousePressEvent(QMouseEvent *e)
{
    TPaintInfo &pi = m_grid->FPaintInfo;
    const int handle = logicalIndexAt(e->position().toPoint() + QPoint(4, 0)) != logicalIndexAt(e->position().toPoint() - QPoint(4, 0));
    pi.ColSizing = handle;
    if (!pi.ColSizing) {
        pi.ColPressedIdx = -1;
        pi.ColPressed = false;
        if (m_grid->FAllowTitleClick)
            pi.MouseInCol = -1;
        if (e->button() == Qt::LeftButton && m_grid->FAllowTitleClick) {
            const int col = logicalIndexAt(e->position().toPoint());
            pi.ColPressed = col >= 0;
            if (pi.ColPressed)
                pi.ColPressedIdx = col;
        }
    }
    viewport()->update();
    QHeaderView::mousePressEvent(e);
}

void TThemedTitle::mouseMoveEvent(QMouseEvent *e)
{
    TPaintInfo &pi = m_grid->FPaintInfo;
    if (!pi.ColSizing && !pi.ColMoving) {
        const int col = logicalIndexAt(e->position().toPoint());
        if (col != pi.MouseInCol) {
            pi.MouseInCol = col;
            viewport()->update();
        }
    }
    QHeaderView::mouseMoveEvent(e);
}

void TThemedTitle::mouseReleaseEvent(QMouseEvent *e)
{
    QHeaderView::mouseReleaseEvent(e);
    TPaintInfo &pi = m_grid->FPaintInfo;
    pi.ColSizing = false;
    pi.ColMoving = false;
    pi.ColPressed = false;
    pi.ColPressedIdx = -1;
    viewport()->update();
}

void TThemedTitle::leaveEvent(QEvent *e)
{
    TPaintInfo &pi = m_grid->FPaintInfo;
    pi.MouseInCol = -1;
    pi.ColPressedIdx = -1;
    viewport()->update();
    QHeaderView::leaveEvent(e);
}

// --- row indicator ---

TThemedIndicator::TThemedIndicator(TThemedDBGrid *grid)
    : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TThemedIndicator::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setWidth(14);
    return s;
}

void TThemedIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect.adjusted(0, 0, 1, 0);
    opt.text.clear();
    opt.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QModelIndex cur = m_grid->currentIndex();
    const bool current = cur.isValid() && cur.row() == logicalIndex;
    const bool selected = m_grid->selectionMode() == QAbstractItemView::MultiSelection
        && m_grid->selectionModel() && m_grid->selectionModel()->isRowSelected(logicalIndex, QModelIndex());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPoint c = rect.center();
    if (current) {
        const int state = m_grid->rowState();
        if (state == dsBrowse || !m_grid->FOurIndicators) {
            if (state == dsBrowse) {
                // a right-pointing arrow, white shadow then black
                for (int pass = 0; pass < 2; ++pass) {
                    const int dx = pass == 0 ? 1 : 0;
                    QPainterPath p;
                    p.moveTo(c.x() - 2 + dx, c.y() - 5);
                    p.lineTo(c.x() + 3 + dx, c.y());
                    p.lineTo(c.x() - 2 + dx, c.y() + 5);
                    p.closeSubpath();
                    painter->fillPath(p, pass == 0 ? Qt::white : Qt::black);
                }
            }
        } else if (state == dsEdit) {
            painter->setPen(QPen(Qt::black, 1.5));
            painter->drawLine(c.x() - 3, c.y() + 4, c.x() + 3, c.y() - 4);
            painter->drawLine(c.x() - 4, c.y() + 4, c.x() - 1, c.y() + 4);
        } else {
            painter->setPen(QPen(Qt::black, 1.5));
            painter->drawLine(c.x() - 4, c.y(), c.x() + 4, c.y());
            painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            painter->drawLine(c.x() - 3, c.y() - 3, c.x() + 3, c.y() + 3);
            painter->drawLine(c.x() - 3, c.y() + 3, c.x() + 3, c.y() - 3);
        }
    } else if (selected && m_grid->FOurIndicators) {
        painter->setBrush(Qt::black);
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(c, 2, 2);
    }
    painter->restore();
}

// --- grid ---

TThemedDBGrid::TThemedDBGrid(QWidget *parent)
    : QTableView(parent)
{
    setHorizontalHeader(new TThemedTitle(this));
    setVerticalHeader(new TThemedIndicator(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(false);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #d4d8de; }"));
    connect(this, &QTableView::clicked, this, [this] { verticalHeader()->viewport()->update(); });
}

TThemedDBGrid *TThemedDBGrid::Create(QWidget *parent)
{
    auto *g = new TThemedDBGrid(parent);
    g->FAllowTitleClick = true;
    g->FOurIndicators = true;
    return g;
}

void TThemedDBGrid::setModel(QAbstractItemModel *m)
{
    for (auto *c : {&m_reset, &m_columns, &m_rows})
        disconnect(*c);
    QTableView::setModel(m);
    m_sizedWithRows = false;
    if (m) {
        m_reset = connect(m, &QAbstractItemModel::modelReset, this, [this] {
            m_sizedWithRows = false;
            sizeColumns();
        });
        m_columns = connect(m, &QAbstractItemModel::columnsInserted, this, &TThemedDBGrid::sizeColumns);
        m_rows = connect(m, &QAbstractItemModel::rowsInserted, this, [this] {
            if (!m_sizedWithRows)
                sizeColumns();
        });
    }
    sizeColumns();
}

void TThemedDBGrid::showEvent(QShowEvent *e)
{
    QTableView::showEvent(e);
    // Sized before the grid had its real width: bound the columns again.
    if (!m_sizedWithRows)
        sizeColumns();
}

int TThemedDBGrid::displayWidthPixels(int column) const
{
    const QAbstractItemModel *m = model();
    const QFontMetrics fm = fontMetrics();
    const QVariant chars = m->headerData(column, Qt::Horizontal, DisplayWidthRole);
    // Digits are wider than the font's average character: a date or a number of
    // the declared width is shown whole.
    if (chars.isValid() && chars.toInt() > 0)
        return chars.toInt() * std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    int widest = 0;
    const int rows = std::min(m->rowCount(), 100);
    for (int r = 0; r < rows; ++r)
        widest = std::max(widest, fm.horizontalAdvance(m->data(m->index(r, column), Qt::DisplayRole).toString()));
    return widest;
}

void TThemedDBGrid::sizeColumns()
{
    QAbstractItemModel *m = model();
    if (!m)
        return;
    // A grid not laid out yet has no width of its own: a screenful is the bound then.
    const int visible = viewport()->width();
    const int bound = std::max(120, (isVisible() && visible > 150 ? visible : 800) / 2);
    const QFontMetrics titleFont(horizontalHeader()->font());
    for (int c = 0; c < m->columnCount(); ++c) {
        const int title = titleFont.horizontalAdvance(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
        const int content = displayWidthPixels(c) + 10;   // the cell's margins
        setColumnWidth(c, std::min(std::max(title, content), bound));
    }
    m_sizedWithRows = m->rowCount() > 0 && isVisible();
}

int TThemedDBGrid::visibleRowCount() const
{
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

int TThemedDBGrid::rowState() const
{
    const QModelIndex cur = currentIndex();
    if (!model() || !cur.isValid())
        return dsBrowse;
    const QVariant v = model()->headerData(cur.row(), Qt::Vertical, RowStateRole);
    return v.isValid() ? v.toInt() : dsBrowse;
}

bool TThemedDBGrid::moveBy(int rows)
{
    if (!model() || model()->rowCount() == 0)
        return false;
    QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    const int col = cur.isValid() ? cur.column() : 0;
    const int target = std::clamp(row + rows, 0, model()->rowCount() - 1);
    if (target == row && cur.isValid())
        return false;
    setCurrentIndex(model()->index(target, col));
    verticalHeader()->viewport()->update();
    return true;
}

void TThemedDBGrid::wheelEvent(QWheelEvent *e)
{
    // A wheel turn drops a pending edit before it scrolls.
    if (model() && rowState() != dsBrowse)
        QMetaObject::invokeMethod(model(), "Cancel");
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        QTableView::wheelEvent(e);
        return;
    }
    if (focusPolicy() & Qt::WheelFocus || focusPolicy() & Qt::ClickFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    const bool moved = moveBy(wheelStep(delta < 0, e->modifiers(), visibleRowCount()));
    e->setAccepted(moved);
}

} // namespace vesk

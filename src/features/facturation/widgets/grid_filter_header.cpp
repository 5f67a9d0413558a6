/*
 * Provides per-column filtering for a documents grid, made of three parts: a ColumnFilters value
 * that tests cells, a header that shows one filter field per column, and a sorting proxy that
 * drops failing rows. Typing into a field restarts a single-shot 300 ms timer. That timer's
 * timeout, choosing a kind from a field's menu, setFilter and clearFilters all end in collect.
 * collect gathers the non-empty fields into a new ColumnFilters and emits filtersChanged only when
 * it differs from the previous one. fields_ is keyed by logical column: syncFields creates and
 * deletes its entries, and placeFields lays each one over its section. kinds_ is kept apart from
 * fields_, so a field that is deleted and rebuilt keeps its kind.
 */
#include "features/facturation/widgets/grid_filter_header.h"

#include "ui/theme/app_theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Height of the filter band below the titles. Each field is inset 4 px on every side, so the field
// itself is 30 px tall.
constexpr int kFilterHeight = 38;

std::optional<double> numberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double n = value.toString().trimmed().toDouble(&ok);
    if (ok) return n;
    return std::nullopt;
}

// A short sign of the kind for the field's button.
QString kindSign(ColumnFilters::Kind kind)
{
    using K = ColumnFilters::Kind;
    switch (kind) {
    case K::contains: return QStringLiteral("*a*");
    case K::equals: return QStringLiteral("=");
    case K::startsWith: return QStringLiteral("a*");
    case K::endsWith: return QStringLiteral("*a");
    case K::greaterThan: return QStringLiteral(">");
    case K::greaterOrEqual: return QStringLiteral("≥");
    case K::lessThan: return QStringLiteral("<");
    case K::lessOrEqual: return QStringLiteral("≤");
    }
    // Reached only by a value outside the enum, which then gets an empty sign.
    return {};
}

}  // namespace

// A map holding only empty-text entries counts as empty, just as an empty map does.
bool ColumnFilters::isEmpty() const
{
    for (auto it = byColumn.cbegin(); it != byColumn.cend(); ++it)
        if (!it->text.isEmpty()) return false;
    return true;
}

// The sizes are compared first so that the loop only needs to look keys up one way. An entry with
// empty text still counts here, so { 2: contains "" } differs from {}, even though both are
// isEmpty.
bool ColumnFilters::operator==(const ColumnFilters& other) const
{
    if (byColumn.size() != other.byColumn.size()) return false;
    for (auto it = byColumn.cbegin(); it != byColumn.cend(); ++it) {
        const auto found = other.byColumn.constFind(it.key());
        if (found == other.byColumn.cend() || found->kind != it->kind || found->text != it->text) return false;
    }
    return true;
}

// This order is the order of the entries in each field's kind menu, because makeField walks this
// list.
QList<ColumnFilters::Kind> ColumnFilters::allKinds()
{
    return {Kind::contains, Kind::equals, Kind::startsWith, Kind::endsWith,
            Kind::greaterThan, Kind::greaterOrEqual, Kind::lessThan, Kind::lessOrEqual};
}

// chooseKind and clearFilters find the action to check by comparing its text to these labels, so
// every label must stay distinct.
QString ColumnFilters::kindLabel(Kind kind)
{
    switch (kind) {
    case Kind::contains: return QStringLiteral("Contains");
    case Kind::equals: return QStringLiteral("Equals");
    case Kind::startsWith: return QStringLiteral("Starts with");
    case Kind::endsWith: return QStringLiteral("Ends with");
    case Kind::greaterThan: return QStringLiteral("Greater than");
    case Kind::greaterOrEqual: return QStringLiteral("Greater than or equal to");
    case Kind::lessThan: return QStringLiteral("Less than");
    case Kind::lessOrEqual: return QStringLiteral("Less than or equal to");
    }
    return {};
}

// An empty text accepts every cell. Both the cell and the text are tried as numbers. If both
// parse, the ordering kinds compare values; otherwise they compare the texts without regard to
// case. For example, cell "9" with text "10" is numeric, order is -1, so lessThan passes, whereas
// as texts "9" sorts after "10". Cell "Beta" with text "alpha" is not numeric, order is positive,
// so greaterThan passes.
bool ColumnFilters::accepts(const QVariant& value, Kind kind, const QString& text)
{
    if (text.isEmpty()) return true;
    const QString cell = value.toString();
    const std::optional<double> a = numberOf(value);
    const std::optional<double> b = numberOf(text);
    const bool numeric = a && b;
    // The ordering uses the trimmed text, but contains, startsWith, endsWith and the text form of
    // equals use the text untrimmed. So " 5" equals a cell "5" only through the numeric path.
    const int order = numeric ? (*a < *b ? -1 : (*a > *b ? 1 : 0))
                              : QString::compare(cell, text.trimmed(), Qt::CaseInsensitive);
    switch (kind) {
    case Kind::contains: return cell.contains(text, Qt::CaseInsensitive);
    // On the numeric path, values are compared, so text "5.0" equals cell "5". Otherwise the whole
    // cell must match without regard to case.
    case Kind::equals: return numeric ? order == 0 : cell.compare(text, Qt::CaseInsensitive) == 0;
    case Kind::startsWith: return cell.startsWith(text, Qt::CaseInsensitive);
    case Kind::endsWith: return cell.endsWith(text, Qt::CaseInsensitive);
    case Kind::greaterThan: return order > 0;
    case Kind::greaterOrEqual: return order >= 0;
    case Kind::lessThan: return order < 0;
    case Kind::lessOrEqual: return order <= 0;
    }
    return true;
}

// A row passes only if it passes every filter. Filters with empty text are skipped, and so are
// filters for columns the model does not have, so both of those let the row through. Cells are
// read with EditRole.
bool ColumnFilters::acceptsRow(const QAbstractItemModel& model, int row, const QModelIndex& parent) const
{
    for (auto it = byColumn.cbegin(); it != byColumn.cend(); ++it) {
        if (it->text.isEmpty() || it.key() >= model.columnCount(parent)) continue;
        if (!accepts(model.index(row, it.key(), parent).data(Qt::EditRole), it->kind, it->text)) return false;
    }
    return true;
}

// ------------------------------------------------------------------ header

GridFilterHeader::GridFilterHeader(QTableView* table) : QHeaderView(Qt::Horizontal, table), table_(table)
{
    // Clickable sections with a sort indicator let a click on a title sort the grid.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    alignTitles();
    // Each keystroke restarts this single-shot timer, so collect runs once, 300 ms after the last
    // keystroke.
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    delay_->setInterval(300);
    connect(delay_, &QTimer::timeout, this, &GridFilterHeader::collect);
    // Moves, resizes and geometry changes only reposition the existing fields. A change in the
    // section count goes to syncFields, because fields then have to be created or deleted.
    connect(this, &QHeaderView::sectionResized, this, &GridFilterHeader::placeFields);
    connect(this, &QHeaderView::sectionMoved, this, &GridFilterHeader::placeFields);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridFilterHeader::syncFields);
    connect(this, &QHeaderView::geometriesChanged, this, &GridFilterHeader::placeFields);
}

// Titles stand on the reading side, above their filter fields.
void GridFilterHeader::alignTitles()
{
    setDefaultAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void GridFilterHeader::changeEvent(QEvent* event)
{
    QHeaderView::changeEvent(event);
    // sectionViewportPosition mirrors in right-to-left layouts, so the fields must be placed again
    // when the direction changes.
    if (event->type() == QEvent::LayoutDirectionChange) {
        alignTitles();
        placeFields();
    }
}

// The band height is zero while the row is hidden, so size hints, painting and mouse hit tests all
// ignore the band.
int GridFilterHeader::filterHeight() const { return filterRow_ ? kFilterHeight : 0; }

// syncFields deletes the fields of these columns at once. Their filters leave filters_ at the next
// collect, because collect reads only fields_.
void GridFilterHeader::setUnfilteredColumns(const QSet<int>& columns)
{
    unfiltered_ = columns;
    syncFields();
}

void GridFilterHeader::setFilterRowVisible(bool on)
{
    if (filterRow_ == on) return;
    filterRow_ = on;
    // The height is fixed only after setTitleHeight has been called; until then, sizeHint adds the
    // band to the base height.
    if (titleHeight_ > 0) setFixedHeight(titleHeight_ + filterHeight());
    syncFields();
    updateGeometry();
    // The table lays out its header and rows again for the taller header.
    if (table_) QMetaObject::invokeMethod(table_, "updateGeometries", Qt::QueuedConnection);
}

void GridFilterHeader::setTitleHeight(int height)
{
    titleHeight_ = height;
    // For example, a title height of 32 with the row shown fixes the height at 70; with the row
    // hidden it is 32.
    setFixedHeight(titleHeight_ + filterHeight());
}

QSize GridFilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (titleHeight_ > 0) size.setHeight(titleHeight_);
    size.setHeight(size.height() + filterHeight());
    return size;
}

// A press on the filter band beside a field neither sorts nor moves.
void GridFilterHeader::mousePressEvent(QMouseEvent* event)
{
    // The band occupies the bottom filterHeight pixels of the viewport. Both the press and the
    // release are swallowed there, so a click in the band neither starts nor completes a sort.
    if (filterRow_ && event->position().y() >= viewport()->height() - filterHeight()) return;
    QHeaderView::mousePressEvent(event);
}

void GridFilterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (filterRow_ && event->position().y() >= viewport()->height() - filterHeight()) return;
    QHeaderView::mouseReleaseEvent(event);
}

void GridFilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!filterRow_) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The title is painted into the section shortened by the band. The field widgets are children
    // of the viewport and draw over the band painted below.
    const QRect titles = rect.adjusted(0, 0, 0, -filterHeight());
    QHeaderView::paintSection(painter, titles, logicalIndex);
    // The band of the filter fields, on the grid's own background.
    painter->save();
    const QRect band(rect.left(), titles.bottom() + 1, rect.width(), filterHeight());
    painter->fillRect(band, adaptiveMutedSurface(this));
    painter->setPen(adaptiveBorder(this));
    painter->drawLine(band.bottomLeft(), band.bottomRight());
    painter->restore();
}

void GridFilterHeader::updateGeometries()
{
    // The base class runs first so that section positions are up to date before the fields follow
    // them.
    QHeaderView::updateGeometries();
    placeFields();
}

bool GridFilterHeader::viewportEvent(QEvent* event)
{
    const bool handled = QHeaderView::viewportEvent(event);
    // The band's top depends on the viewport height, so a resize or a first show moves the fields.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) placeFields();
    return handled;
}

GridFilterHeader::Field GridFilterHeader::makeField(int column)
{
    Field f;
    // The box is a child of the viewport, so it is clipped to the header and can be laid over a
    // section.
    f.box = new QWidget(viewport());
    f.box->setObjectName(QStringLiteral("filterCell_%1").arg(column));
    auto* row = new QHBoxLayout(f.box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    f.kind = new QToolButton(f.box);
    f.kind->setObjectName(QStringLiteral("filterKind_%1").arg(column));
    f.kind->setPopupMode(QToolButton::InstantPopup);
    f.kind->setAutoRaise(true);
    f.kind->setFixedWidth(26);
    f.kind->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; } "
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(cssColor(adaptiveMutedText(this))));
    auto* menu = new QMenu(f.kind);
    // A QActionGroup is exclusive by default, so only one kind stays checked when the user picks
    // from the menu.
    auto* group = new QActionGroup(menu);
    // The field starts with any kind already stored for its column, which restores the kind after
    // the field is rebuilt.
    const ColumnFilters::Kind current = kinds_.value(column, ColumnFilters::Kind::contains);
    for (const ColumnFilters::Kind kind : ColumnFilters::allKinds()) {
        QAction* action = menu->addAction(ColumnFilters::kindLabel(kind));
        action->setCheckable(true);
        action->setChecked(kind == current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, column, kind] { chooseKind(column, kind); });
    }
    f.kind->setMenu(menu);
    f.kind->setText(kindSign(current));
    f.kind->setToolTip(ColumnFilters::kindLabel(current));
    f.edit = new QLineEdit(f.box);
    f.edit->setObjectName(QStringLiteral("filterField_%1").arg(column));
    f.edit->setClearButtonEnabled(true);
    f.edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 5px; padding: 2px 4px; "
                                         "background: %2; }")
                              .arg(cssColor(adaptiveBorder(this)), cssColor(adaptiveSurface(this))));
    // textEdited fires only for user edits, so setting the text in code does not start the timer.
    connect(f.edit, &QLineEdit::textEdited, delay_, qOverload<>(&QTimer::start));
    // textChanged also fires for text set in code unless signals are blocked. Because of this, an
    // empty text reached by any route restarts the timer.
    connect(f.edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button empties the field at once.
        if (text.isEmpty()) delay_->start();
    });
    row->addWidget(f.kind);
    row->addWidget(f.edit, 1);
    return f;
}

void GridFilterHeader::syncFields()
{
    // With the row hidden, count is 0 and every field is deleted. kinds_ survives, so showing the
    // row again brings back the kinds but not the texts.
    const int count = filterRow_ ? this->count() : 0;
    for (auto it = fields_.begin(); it != fields_.end();) {
        if (it.key() >= count || unfiltered_.contains(it.key())) {
            // deleteLater defers the deletion until control returns to the event loop.
            it->box->deleteLater();
            it = fields_.erase(it);
        } else {
            ++it;
        }
    }
    for (int c = 0; c < count; ++c)
        if (!unfiltered_.contains(c) && !fields_.contains(c)) fields_.insert(c, makeField(c));
    placeFields();
}

void GridFilterHeader::placeFields()
{
    if (!filterRow_) return;
    const int top = viewport()->height() - filterHeight();
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        const int c = it.key();
        // A field is hidden when its section is hidden or narrower than 24 px. For example, a
        // section at x = 100 with width 120 gets a box at x = 104 with width 112.
        if (isSectionHidden(c) || sectionSize(c) < 24) {
            it->box->hide();
            continue;
        }
        it->box->setGeometry(sectionViewportPosition(c) + 4, top + 4, sectionSize(c) - 8, filterHeight() - 8);
        it->box->show();
    }
}

// The kind is recorded even for a column without a field. The check mark is set here because
// setFilter reaches this function without going through the menu. collect then runs at once and
// cancels any pending timer.
void GridFilterHeader::chooseKind(int column, ColumnFilters::Kind kind)
{
    kinds_.insert(column, kind);
    if (const auto it = fields_.constFind(column); it != fields_.cend()) {
        it->kind->setText(kindSign(kind));
        it->kind->setToolTip(ColumnFilters::kindLabel(kind));
        for (QAction* action : it->kind->menu()->actions())
            action->setChecked(action->text() == ColumnFilters::kindLabel(kind));
    }
    collect();
}

void GridFilterHeader::setFilter(int column, ColumnFilters::Kind kind, const QString& text)
{
    // Columns without a field are ignored entirely; nothing is stored for them.
    if (!fields_.contains(column)) return;
    kinds_.insert(column, kind);
    const Field& f = fields_.value(column);
    {
        // Blocking signals keeps the textChanged handler from starting the timer; chooseKind
        // announces the change instead.
        const QSignalBlocker quiet(f.edit);
        f.edit->setText(text);
    }
    chooseKind(column, kind);
}

void GridFilterHeader::clearFilters()
{
    // Every field starts again empty, as "Contains".
    kinds_.clear();
    for (const Field& f : std::as_const(fields_)) {
        const QSignalBlocker quiet(f.edit);
        f.edit->clear();
        f.kind->setText(kindSign(ColumnFilters::Kind::contains));
        f.kind->setToolTip(ColumnFilters::kindLabel(ColumnFilters::Kind::contains));
        for (QAction* action : f.kind->menu()->actions())
            action->setChecked(action->text() == ColumnFilters::kindLabel(ColumnFilters::Kind::contains));
    }
    collect();
}

QLineEdit* GridFilterHeader::filterField(int column) const
{
    const auto it = fields_.constFind(column);
    // Returns nullptr for columns that have no field.
    return it == fields_.cend() ? nullptr : it->edit;
}

QToolButton* GridFilterHeader::kindButton(int column) const
{
    const auto it = fields_.constFind(column);
    return it == fields_.cend() ? nullptr : it->kind;
}

void GridFilterHeader::collect()
{
    // Stopping the timer keeps a pending timeout from collecting a second time.
    delay_->stop();
    ColumnFilters next;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
        if (!it->edit->text().isEmpty())
            next.byColumn.insert(it.key(), {kinds_.value(it.key(), ColumnFilters::Kind::contains), it->edit->text()});
    // Typing "ab" and erasing it again within the delay produces equal filters, so nothing is
    // emitted.
    if (next == filters_) return;
    filters_ = next;
    emit filtersChanged(filters_);
}

// ------------------------------------------------------------------- proxy

ColumnFilterProxy::ColumnFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Numbers sort as numbers, not as their texts.
    setSortRole(Qt::EditRole);
}

void ColumnFilterProxy::setFilters(const ColumnFilters& filters)
{
    // The check skips needless refiltering. Otherwise invalidateFilter makes the proxy call
    // filterAcceptsRow again for every source row.
    if (filters == filters_) return;
    filters_ = filters;
    invalidateFilter();
}

bool ColumnFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Requires a source model to be set before filtering runs, because sourceModel() is
    // dereferenced.
    return filters_.acceptsRow(*sourceModel(), sourceRow, sourceParent);
}

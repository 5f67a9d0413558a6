#pragma once

#include <QHash>
#include <QHeaderView>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;

// The per-column filters of a documents grid: for each filtered column a
// kind and a text. A row passes when its cell passes every filter; the
// cell is read with the model's EditRole (type codes, status names,
// numbers, ISO dates), so the filters work on what the grid sorts on.
struct ColumnFilters
{
    enum class Kind { contains, equals, startsWith, endsWith, greaterThan, greaterOrEqual, lessThan, lessOrEqual };
    struct Filter
    {
        Kind kind = Kind::contains;
        QString text;
    };

    QHash<int, Filter> byColumn;

    bool isEmpty() const;
    bool operator==(const ColumnFilters& other) const;
    // Whether one cell value passes one filter. Text kinds ignore case;
    // the comparisons compare numbers when both sides read as numbers,
    // else the texts (which orders ISO dates by day).
    static bool accepts(const QVariant& value, Kind kind, const QString& text);
    bool acceptsRow(const QAbstractItemModel& model, int row, const QModelIndex& parent = {}) const;
    // The grid's own menu texts, in English in every language.
    static QString kindLabel(Kind kind);
    static QList<Kind> allKinds();
};

// A grid header with a filter field under every shown column. Each field
// has a button for its filter kind ("Contains" when new); the filters are
// announced 300 ms after the last keystroke or at once when a kind changes.
// The fields follow the sections as they are resized, moved, hidden or
// scrolled, in either layout direction.
class GridFilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridFilterHeader(QTableView* table);

    // Columns without a filter field (check boxes, hidden keys).
    void setUnfilteredColumns(const QSet<int>& columns);
    // Shows the filter row (the grids switch it on once they have loaded).
    void setFilterRowVisible(bool on);
    bool filterRowVisible() const { return filterRow_; }
    // Fixes the height of the titles; the filter row adds its own below.
    void setTitleHeight(int height);

    const ColumnFilters& filters() const { return filters_; }
    // Sets one column's filter as typing would, and announces it at once.
    void setFilter(int column, ColumnFilters::Kind kind, const QString& text);
    // Empties every field and sets its kind back to "Contains".
    void clearFilters();
    QLineEdit* filterField(int column) const;
    QToolButton* kindButton(int column) const;

    QSize sizeHint() const override;

signals:
    void filtersChanged(const ColumnFilters& filters);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Field
    {
        QWidget* box = nullptr;
        QLineEdit* edit = nullptr;
        QToolButton* kind = nullptr;
    };
    void alignTitles();
    void syncFields();
    void placeFields();
    Field makeField(int column);
    void chooseKind(int column, ColumnFilters::Kind kind);
    void collect();
    int filterHeight() const;

    QTableView* table_;
    QHash<int, Field> fields_;
    QSet<int> unfiltered_;
    QHash<int, ColumnFilters::Kind> kinds_;
    ColumnFilters filters_;
    QTimer* delay_ = nullptr;
    bool filterRow_ = false;
    int titleHeight_ = 0;
};

// A sorting proxy that keeps the rows passing the column filters.
class ColumnFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ColumnFilterProxy(QObject* parent = nullptr);
    void setFilters(const ColumnFilters& filters);
    const ColumnFilters& filters() const { return filters_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ColumnFilters filters_;
};

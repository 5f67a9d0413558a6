#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QVariantMap>

// The rows of the product analytics detail as a table: name, revenue,
// quantity sold, profit margin and contribution. The screen keeps the rows
// in their order and hands them over again after each sort.
class ProductPerformanceModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { nameColumn, revenueColumn, quantityColumn, marginColumn, contributionColumn, columnCount_ };
    enum Role {
        RowRole = Qt::UserRole + 1,  // the row's map
        MarginRole,                  // the margin, a number
    };

    explicit ProductPerformanceModel(QObject* parent = nullptr);

    void setRows(const QList<QVariantMap>& rows);
    void setCurrency(const QString& currency);
    const QList<QVariantMap>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantMap> rows_;
    QString currency_ = QStringLiteral("DZD");
};

// The margin cell: a pill, green on light green above 0, red on light red
// otherwise.
class MarginPillDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One card per row for narrow windows: the name; revenue and quantity; the
// margin and the contribution.
class PerformanceCardDelegate : public QStyledItemDelegate
{
public:
    PerformanceCardDelegate(const QString& currency, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString currency_;
};

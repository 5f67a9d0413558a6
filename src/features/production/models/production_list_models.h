#pragma once

#include "features/production/models/production_models.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <array>

// The rows of the production screen's four lists. Each model keeps its rows
// by value; a load hands it the new rows and it works out what changed, so a
// reload after one edit touches one row instead of resetting the whole list.
class ProductionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        // The searchable texts of a row, lower case (QStringList).
        SearchRole = Qt::UserRole + 1,
        // Recipes: isActive. Orders: the status' database text. Materials:
        // whether the stock is at or under the alert level. Movements:
        // the movement type.
        StateRole,
        // Orders only: whether the order can still be completed.
        CanCompleteRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Whether the row holds the query (already trimmed and lower case).
    virtual bool matches(int row, const QString& query) const;
    QHash<int, QByteArray> roleNames() const override;
};

template <typename Row>
class RowListModel : public ProductionListModel
{
public:
    using ProductionListModel::ProductionListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    const QList<Row>& rows() const { return rows_; }
    const Row& at(int row) const { return rows_.at(row); }

    // Replaces every row.
    void reset(QList<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        search_.clear();
        search_.reserve(rows_.size());
        for (const Row& r : rows_) search_ << searchTexts(r);
        endResetModel();
    }

    // Takes the new rows, inserting, removing or updating only the rows that
    // changed when the two lists differ by one run of added or removed rows.
    // The rows always end equal to the new ones; the keys only decide which
    // signals say so.
    void apply(QList<Row> rows)
    {
        const qsizetype before = rows_.size(), after = rows.size();
        if (!keyed() || before == 0 || after == 0) return reset(std::move(rows));
        qsizetype prefix = 0;
        while (prefix < before && prefix < after && keyOf(rows_.at(prefix)) == keyOf(rows.at(prefix))) ++prefix;
        qsizetype suffix = 0;
        while (suffix < before - prefix && suffix < after - prefix
               && keyOf(rows_.at(before - 1 - suffix)) == keyOf(rows.at(after - 1 - suffix)))
            ++suffix;
        const qsizetype removed = before - prefix - suffix, added = after - prefix - suffix;
        if (removed > 0 && added > 0) return reset(std::move(rows));
        if (removed > 0) {
            beginRemoveRows({}, int(prefix), int(prefix + removed - 1));
            rows_.remove(prefix, removed);
            search_.remove(prefix, removed);
            endRemoveRows();
        }
        if (added > 0) {
            beginInsertRows({}, int(prefix), int(prefix + added - 1));
            for (qsizetype n = 0; n < added; ++n) {
                rows_.insert(prefix + n, rows.at(prefix + n));
                search_.insert(prefix + n, searchTexts(rows.at(prefix + n)));
            }
            endInsertRows();
        }
        for (qsizetype n = 0; n < after; ++n) {
            if (rows_.at(n) == rows.at(n)) continue;
            rows_[n] = rows.at(n);
            search_[n] = searchTexts(rows.at(n));
            const QModelIndex i = index(int(n));
            emit dataChanged(i, i);
        }
    }

    bool matches(int row, const QString& query) const override
    {
        if (query.isEmpty()) return true;
        for (const QString& field : search_.at(row)) {
            if (field.contains(query)) return true;
        }
        return false;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const Row& r = rows_.at(index.row());
        if (role == SearchRole) {
            QStringList fields;
            for (const QString& f : search_.at(index.row())) fields << f;
            return fields;
        }
        return rowData(r, role);
    }

protected:
    using Texts = std::array<QString, 4>;
    // A key that stays with the row across loads; keyless models reset.
    virtual bool keyed() const { return true; }
    virtual qint64 keyOf(const Row& row) const = 0;
    virtual Texts searchTexts(const Row&) const { return {}; }
    virtual QVariant rowData(const Row& row, int role) const = 0;

private:
    QList<Row> rows_;
    QList<Texts> search_;
};

// Recipes, newest first; searched by code, name, finished product and
// workshop type.
class RecipeListModel : public RowListModel<ProductionRecipe>
{
    Q_OBJECT
public:
    using RowListModel::RowListModel;

protected:
    qint64 keyOf(const ProductionRecipe& r) const override { return r.id; }
    Texts searchTexts(const ProductionRecipe& r) const override;
    QVariant rowData(const ProductionRecipe& r, int role) const override;
};

// Orders, newest first; searched by number, recipe, finished product and
// the status' database text (never its translated label).
class OrderListModel : public RowListModel<ProductionOrder>
{
    Q_OBJECT
public:
    using RowListModel::RowListModel;

protected:
    qint64 keyOf(const ProductionOrder& o) const override { return o.id; }
    Texts searchTexts(const ProductionOrder& o) const override;
    QVariant rowData(const ProductionOrder& o, int role) const override;
};

// A raw material with its stock in the screen's warehouse.
struct MaterialRow
{
    qint64 id = 0;
    QString name;
    QString sku;
    QString unitType;
    double purchasePrice = 0;
    double minStockAlert = 0;
    double stock = 0;

    bool isLow() const { return stock <= minStockAlert; }
    bool operator==(const MaterialRow&) const = default;
};

class MaterialListModel : public RowListModel<MaterialRow>
{
    Q_OBJECT
public:
    using RowListModel::RowListModel;

protected:
    qint64 keyOf(const MaterialRow& m) const override { return m.id; }
    QVariant rowData(const MaterialRow& m, int role) const override;
};

// Production movements, newest first. They carry no key of their own.
class MovementListModel : public RowListModel<ProductionMovement>
{
    Q_OBJECT
public:
    using RowListModel::RowListModel;

protected:
    bool keyed() const override { return false; }
    qint64 keyOf(const ProductionMovement&) const override { return 0; }
    QVariant rowData(const ProductionMovement& m, int role) const override;
};

// The search of the Recipes and Orders tabs over one of the models above.
class ProductionSearchProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Blanks around the text are dropped and case is ignored.
    void setQuery(const QString& text);
    const QString& query() const { return query_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString query_;
};

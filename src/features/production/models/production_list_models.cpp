/*
 * Fills in the per-type parts of the production list models: each row type's lower-case search
 * texts and the values it gives for display, tooltip and the custom roles. It also holds the
 * search proxy, which filters through the source model's matches.
 */
#include "features/production/models/production_list_models.h"

// Models that do not override matches accept every row.
bool ProductionListModel::matches(int, const QString&) const { return true; }

QHash<int, QByteArray> ProductionListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // The role names let views look up the custom roles by name.
    names.insert(SearchRole, "search");
    names.insert(StateRole, "state");
    names.insert(CanCompleteRole, "canComplete");
    return names;
}

RecipeListModel::Texts RecipeListModel::searchTexts(const ProductionRecipe& r) const
{
    return {r.code.toLower(), r.name.toLower(), r.finishedProductName.toLower(), r.workshopType.toLower()};
}

QVariant RecipeListModel::rowData(const ProductionRecipe& r, int role) const
{
    switch (role) {
    case Qt::DisplayRole: return r.name;
    case Qt::ToolTipRole: return r.code;
    case StateRole: return r.isActive;
    default: return {};
    }
}

OrderListModel::Texts OrderListModel::searchTexts(const ProductionOrder& o) const
{
    return {o.number.toLower(), o.recipeName.toLower(), o.finishedProductName.toLower(),
            ProductionOrderStatusX::dbValue(o.status).toLower()};
}

QVariant OrderListModel::rowData(const ProductionOrder& o, int role) const
{
    switch (role) {
    case Qt::DisplayRole: return o.number;
    case StateRole: return ProductionOrderStatusX::dbValue(o.status);
    // An order can be completed while it is neither completed nor cancelled.
    case CanCompleteRole: return !o.isClosed();
    default: return {};
    }
}

QVariant MaterialListModel::rowData(const MaterialRow& m, int role) const
{
    switch (role) {
    case Qt::DisplayRole: return m.name;
    case StateRole: return m.isLow();
    default: return {};
    }
}

QVariant MovementListModel::rowData(const ProductionMovement& m, int role) const
{
    switch (role) {
    case Qt::DisplayRole: return m.productName;
    case StateRole: return m.movementType;
    default: return {};
    }
}

void ProductionSearchProxy::setQuery(const QString& text)
{
    const QString query = text.trimmed().toLower();
    // A query that normalizes to the current one skips the refilter, for example "Abc " after
    // "abc".
    if (query == query_) return;
    query_ = query;
    invalidateFilter();
}

bool ProductionSearchProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Child rows and an empty query always pass. So does every row of a source that is not a
    // ProductionListModel.
    if (query_.isEmpty() || sourceParent.isValid()) return true;
    const auto* source = qobject_cast<const ProductionListModel*>(sourceModel());
    return !source || source->matches(sourceRow, query_);
}

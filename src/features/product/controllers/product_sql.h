#pragma once

#include <QString>

// Pieces of the product statements shared by the controller's files.
namespace productsql {

// The product column list, with the stock figure (named depot_stock) when an
// expression is given.
QString columns(const QString& stockExpression);
extern const QString kDepotStock;
extern const QString kLevelColumns;

}  // namespace productsql

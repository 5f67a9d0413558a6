#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The columns of the desktop product grid and their remembered layout.
//
// Every column has a fixed key: the grid's field name, the value kept in
// the layout preferences, and what the item model answers for. The grid
// always ends with "actions"; a cashier never gets the price columns.
namespace productgrid {

enum class ValueType { text, number, currency, date };

struct ColumnSpec
{
    QString key;
    ValueType type = ValueType::text;
    int width = 0;          // 0: the view's default
    bool readOnly = true;   // false only where an edit can be saved
};

inline const QString kActions = QStringLiteral("actions");
inline const QString kOrderPreference = QStringLiteral("product_list_column_order");
inline const QString kHiddenPreference = QStringLiteral("product_list_hidden_columns");

const QStringList& defaultKeys();
const QStringList& optionalKeys();
const QStringList& priceKeys();
// The default keys followed by the optional ones.
QStringList knownKeys();
bool isPriceKey(const QString& key);

// The column of a key; "actions" included. Null for an unknown key.
const ColumnSpec* spec(const QString& key);
// The title in the active language; an unknown key is returned as it is.
QString title(const QString& key);

// The columns built for a user, in build order, "actions" last.
QStringList builtKeys(bool cashier);
// The keys the configurator lists.
QStringList configurableFields(bool cashier);

// Column order and hidden columns (insertion order kept).
struct Layout
{
    QStringList order;
    QStringList hidden;

    static Layout initial();
    bool isHidden(const QString& key) const { return hidden.contains(key); }
    bool operator==(const Layout& other) const;
};

// A stored layout merged with the program's columns: unknown keys dropped,
// known keys missing from the order appended, optional keys the stored order
// does not name hidden, price keys hidden for a cashier.
Layout merge(const Layout& current, const std::optional<QStringList>& storedOrder,
             const std::optional<QStringList>& storedHidden, bool cashier);
// The built columns in display order, "actions" last, price columns dropped
// for a cashier.
QStringList orderedColumns(const QStringList& built, const QStringList& order, bool cashier);

// The remembered layout (installation-wide preferences) and its writing.
Layout loadLayout(bool cashier);
bool saveLayout(const Layout& layout);

}  // namespace productgrid

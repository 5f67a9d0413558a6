/*
 * Describes every column of the product grid in one static table and turns a remembered layout
 * into the columns a user sees. The entries() table and its key index back the spec and title
 * lookups, while the fixed key lists decide which columns exist, which start hidden and which a
 * cashier loses. merge() reconciles a stored order and hidden list with the known keys, and
 * orderedColumns() applies an order to the built keys. loadLayout() and saveLayout() carry a
 * Layout to and from the shared preferences.
 */
#include "features/product/utils/product_grid_columns.h"

#include "core/l10n/app_localizations.h"
#include "core/services/shared_preferences_service.h"

#include <QHash>

namespace productgrid {

namespace {

// One row of the column table: the column's spec plus its French, English and Arabic titles as
// UTF-8 literals, decoded only when title() is asked for them.
struct Entry
{
    ColumnSpec spec;
    const char* fr;
    const char* en;
    const char* ar;
};

// Cells that the grid can save through the product update are editable;
// stock, computed figures, counts and dates are not.
const QList<Entry>& entries()
{
    using T = ValueType;
    // The rows follow knownKeys() order with "actions" last. index() and spec() hand out positions
    // and pointers into this function-local static, which lives for the whole program, so a
    // ColumnSpec pointer from spec() stays valid.
    static const QList<Entry> list = {
        {{QStringLiteral("image"), T::text, 60, true}, "Image", "Image", "صورة"},
        {{QStringLiteral("name"), T::text, 220, false}, "Nom du produit", "Product Name", "اسم المنتج"},
        {{QStringLiteral("barcode"), T::text, 150, false}, "Code-barres", "Barcode", "الباركود"},
        {{QStringLiteral("stockQuantity"), T::number, 150, true}, "Quantité en stock", "Stock Quantity", "كمية المخزون"},
        {{QStringLiteral("sellingPrice"), T::currency, 130, false}, "Prix de vente", "Selling Price", "سعر البيع"},
        {{QStringLiteral("purchasePrice"), T::number, 130, false}, "Prix d'achat", "Purchase Price", "سعر الشراء"},
        {{QStringLiteral("profit"), T::number, 120, true}, "Profit", "Profit", "الربح"},
        {{QStringLiteral("category"), T::text, 140, true}, "Catégorie", "Category", "الفئة"},
        {{QStringLiteral("minStockAlert"), T::number, 120, false}, "Alerte de stock faible", "Low Stock Alert",
         "تنبيه المخزون المنخفض"},
        {{QStringLiteral("expiryDate"), T::date, 170, true}, "Date d'expiration (facultatif)", "Expiry Date (Optional)",
         "تاريخ انتهاء الصلاحية (اختياري)"},
        {{QStringLiteral("sku"), T::text, 140, true}, "SKU", "SKU", "رمز SKU"},
        {{QStringLiteral("reference"), T::text, 140, true}, "Référence", "Reference", "المرجع"},
        {{QStringLiteral("description"), T::text, 180, true}, "Description", "Description", "الوصف"},
        {{QStringLiteral("unitType"), T::text, 110, true}, "Type d'unité", "Unit Type", "نوع الوحدة"},
        {{QStringLiteral("brand"), T::text, 140, true}, "Marque", "Brand", "العلامة التجارية"},
        {{QStringLiteral("supplierInfo"), T::text, 160, true}, "Informations du fournisseur", "Supplier Info",
         "معلومات المورد"},
        {{QStringLiteral("tags"), T::text, 160, true}, "Étiquettes (séparées par des virgules)", "Tags (comma-separated)",
         "العلامات (مفصولة بفواصل)"},
        {{QStringLiteral("notes"), T::text, 160, true}, "Notes", "Notes", "ملاحظات"},
        {{QStringLiteral("taxRate"), T::number, 110, true}, "Taux de taxe", "Tax Rate", "معدل الضريبة"},
        {{QStringLiteral("ttcPrice"), T::number, 130, false}, "Prix TTC", "Price incl. Tax (TTC)", "السعر شامل الضريبة"},
        {{QStringLiteral("wholesalePrice"), T::number, 130, false}, "Prix de Gros", "Wholesale Price", "سعر الجملة"},
        {{QStringLiteral("semiWholesalePrice"), T::number, 130, false}, "Prix Semi-Gros", "Semi-Wholesale Price",
         "سعر نصف الجملة"},
        {{QStringLiteral("superWholesalePrice"), T::number, 130, false}, "Prix Super Gros", "Super Wholesale Price",
         "سعر الجملة الممتاز"},
        {{QStringLiteral("marginPercentage"), T::number, 110, false}, "Marge (%)", "Margin (%)", "الهامش (%)"},
        {{QStringLiteral("marginAmount"), T::number, 130, false}, "Marge (Montant)", "Margin (Amount)", "الهامش (المبلغ)"},
        {{QStringLiteral("isDiscounted"), T::text, 120, true}, "Produit en réduction", "Discounted Product", "منتج مخفض"},
        {{QStringLiteral("discountPercentage"), T::number, 120, false}, "Pourcentage de réduction", "Discount Percentage",
         "نسبة الخصم"},
        {{QStringLiteral("dailyPriceUpdate"), T::text, 120, true}, "Mise à jour quotidienne du prix", "Daily Price Update",
         "تحديث السعر اليومي"},
        {{QStringLiteral("isWeighted"), T::text, 100, true}, "Pondéré", "Weighted", "موزون"},
        {{QStringLiteral("isMatierePremiere"), T::text, 110, true}, "Matière première", "Raw material", "مادة أولية"},
        {{QStringLiteral("isSallable"), T::text, 120, true}, "Vendable au POS", "Sellable in POS",
         "قابل للبيع في نقطة البيع"},
        {{QStringLiteral("isActive"), T::text, 90, true}, "Actif", "Active", "نشط"},
        {{QStringLiteral("creationDate"), T::date, 120, true}, "Date de création", "Created", "تاريخ الإنشاء"},
        {{QStringLiteral("lastUpdate"), T::date, 120, true}, "Dernière mise à jour", "Updated", "آخر تحديث"},
        {{QStringLiteral("variantsCount"), T::number, 100, true}, "Variantes", "Variants", "المتغيرات"},
        {{QStringLiteral("collisageCount"), T::number, 120, true}, "Niveaux d'emballage", "Packaging Levels",
         "مستويات التغليف"},
        {{kActions, T::text, 280, true}, "Actions", "Actions", "الإجراءات"},
    };
    return list;
}

const QHash<QString, qsizetype>& index()
{
    // Built once on first use and maps a key to its position in entries(); a key listed twice
    // would keep its last position, since insert() replaces.
    static const QHash<QString, qsizetype> map = [] {
        QHash<QString, qsizetype> out;
        for (qsizetype n = 0; n < entries().size(); ++n) out.insert(entries().at(n).spec.key, n);
        return out;
    }();
    return map;
}

}  // namespace

const QStringList& defaultKeys()
{
    static const QStringList keys = {"image", "name", "barcode", "stockQuantity", "sellingPrice",
                                     "purchasePrice", "profit", "category", "minStockAlert", "expiryDate"};
    return keys;
}

const QStringList& optionalKeys()
{
    static const QStringList keys = {
        "sku", "reference", "description", "unitType", "brand", "supplierInfo", "tags", "notes", "taxRate",
        "ttcPrice", "wholesalePrice", "semiWholesalePrice", "superWholesalePrice", "marginPercentage",
        "marginAmount", "isDiscounted", "discountPercentage", "dailyPriceUpdate", "isWeighted",
        "isMatierePremiere", "isSallable", "isActive", "creationDate", "lastUpdate", "variantsCount",
        "collisageCount"};
    return keys;
}

// Only these seven keys count as price columns; sellingPrice and ttcPrice are not among them, so a
// cashier still sees those two.
const QStringList& priceKeys()
{
    static const QStringList keys = {"purchasePrice", "profit", "wholesalePrice", "semiWholesalePrice",
                                     "superWholesalePrice", "marginPercentage", "marginAmount"};
    return keys;
}

QStringList knownKeys()
{
    return defaultKeys() + optionalKeys();
}

bool isPriceKey(const QString& key)
{
    return priceKeys().contains(key);
}

const ColumnSpec* spec(const QString& key)
{
    // An unknown key falls out at the index lookup, while "actions" is found because it is in the
    // table even though it is not a known key.
    const auto found = index().constFind(key);
    return found == index().constEnd() ? nullptr : &entries().at(*found).spec;
}

QString title(const QString& key)
{
    const auto found = index().constFind(key);
    if (found == index().constEnd()) return key;
    const Entry& e = entries().at(*found);
    return tr3(QString::fromUtf8(e.fr), QString::fromUtf8(e.en), QString::fromUtf8(e.ar));
}

QStringList builtKeys(bool cashier)
{
    QStringList out;
    // Known keys in their fixed order, minus the price keys for a cashier, then "actions": 37 keys
    // for other users, 30 for a cashier.
    for (const QString& key : knownKeys())
        if (!cashier || !isPriceKey(key)) out << key;
    out << kActions;
    return out;
}

QStringList configurableFields(bool cashier)
{
    QStringList out = builtKeys(cashier);
    // The configurator gets every built column except "actions", whose place orderedColumns()
    // fixes at the end.
    out.removeAll(kActions);
    return out;
}

Layout Layout::initial()
{
    // Every known column in its fixed order with all optional columns hidden, so only the ten
    // default columns show at first.
    return {knownKeys(), optionalKeys()};
}

bool Layout::operator==(const Layout& other) const
{
    // The order must match position by position, but the hidden lists only need the same size and
    // each key of this one present in the other, so their order does not matter.
    if (order != other.order || hidden.size() != other.hidden.size()) return false;
    for (const QString& key : hidden)
        if (!other.hidden.contains(key)) return false;
    return true;
}

Layout merge(const Layout& current, const std::optional<QStringList>& storedOrder,
             const std::optional<QStringList>& storedHidden, bool cashier)
{
    const QStringList known = knownKeys();
    Layout out = current;
    // An absent or empty stored order leaves current.order as it is; any other stored order
    // rebuilds it from scratch.
    const bool hasOrder = storedOrder && !storedOrder->isEmpty();
    if (hasOrder) {
        out.order.clear();
        // Stored keys keep their stored order, with unknown keys (including "actions") and repeats
        // dropped; known keys the store never named follow in knownKeys() order. E.g. stored
        // {"name","foo","name","image"} gives name, image, barcode, stockQuantity and the rest.
        for (const QString& key : *storedOrder)
            if (known.contains(key) && !out.order.contains(key)) out.order << key;
        for (const QString& key : known)
            if (!out.order.contains(key)) out.order << key;
    }
    // An empty stored hidden list still replaces current.hidden; only an absent one keeps it.
    if (storedHidden) {
        out.hidden.clear();
        for (const QString& key : *storedHidden)
            if (known.contains(key) && !out.hidden.contains(key)) out.hidden << key;
        // An optional key the stored order does not name is hidden too, so with no usable stored
        // order every optional column ends up hidden on top of the stored ones.
        for (const QString& key : optionalKeys()) {
            const bool named = hasOrder && storedOrder->contains(key);
            if (!named && !out.hidden.contains(key)) out.hidden << key;
        }
    }
    // Applied last, so no stored layout can unhide a price column for a cashier; the keys are
    // added to hidden and stay in the order.
    if (cashier) {
        for (const QString& key : priceKeys())
            if (!out.hidden.contains(key)) out.hidden << key;
    }
    return out;
}

QStringList orderedColumns(const QStringList& built, const QStringList& order, bool cashier)
{
    QStringList remaining;
    for (const QString& key : built)
        if (!cashier || !isPriceKey(key)) remaining << key;
    QStringList out;
    // Keys follow the given order; removeOne() both skips keys that were not built and keeps a key
    // repeated in the order from appearing twice.
    for (const QString& key : order) {
        if (key == kActions) continue;
        if (remaining.removeOne(key)) out << key;
    }
    // Built keys the order never named keep their built order after the ordered ones, and
    // "actions" goes last only if it was built. E.g. built {a,b,c,actions} with order
    // {c,actions,x,a} gives c, a, b, actions.
    const bool hasActions = remaining.removeOne(kActions);
    out += remaining;
    if (hasActions) out << kActions;
    return out;
}

Layout loadLayout(bool cashier)
{
    auto& preferences = SharedPreferencesService::instance();
    std::optional<QStringList> order, hidden;
    try {
        // If the hidden read throws after the order read succeeded, the order already read is
        // still merged, with no hidden list.
        order = preferences.getStringList(kOrderPreference);
        hidden = preferences.getStringList(kHiddenPreference);
    } catch (const PreferencesError&) {
        // A value of another kind under the key counts as nothing stored.
    }
    return merge(Layout::initial(), order, hidden, cashier);
}

bool saveLayout(const Layout& layout)
{
    auto& preferences = SharedPreferencesService::instance();
    QStringList order = layout.order, hidden = layout.hidden;
    // "actions" is stripped before writing; merge() would drop it on load anyway, since it is not
    // a known key.
    order.removeAll(kActions);
    hidden.removeAll(kActions);
    // The hidden list is written only if the order write succeeded; either failure returns false,
    // and a failed hidden write leaves the new order stored.
    return preferences.setStringList(kOrderPreference, order) && preferences.setStringList(kHiddenPreference, hidden);
}

}  // namespace productgrid

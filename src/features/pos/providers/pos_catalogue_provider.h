#pragma once

#include "features/depot/models/depot.h"
#include "features/pos/models/pos_product_view_mode.h"
#include "features/product/models/category.h"
#include "features/product/models/product.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>

class CategoryProvider;
class DepotProvider;
class ProductProvider;
class QTimer;

// What the selling screen's product areas show, the same on every sale
// window's page: the warehouse sold from, the product view and its
// category flag, the "show all products" flag, and each window's search
// text. Products load into the catalogue holder; this holder narrows them to
// what the screen offers and keeps the view choice in the preferences.
class PosCatalogueProvider : public QObject
{
    Q_OBJECT
public:
    static const QString kViewModeKey;   // "pos_product_view_mode"
    static const QString kTableViewKey;  // "pos_use_table_view"

    PosCatalogueProvider(ProductProvider& products, DepotProvider& depots, CategoryProvider& categories,
                         QObject* parent = nullptr);
    ~PosCatalogueProvider() override;

    PosProductViewMode viewMode() const { return mode_; }
    bool showCategories() const { return showCategories_; }
    bool showAllDepotProducts() const { return showAll_; }
    std::optional<qint64> currentDepotId() const { return depotId_; }
    // The warehouse to start from: the warehouse holder's current one, else
    // its main one; the products are not loaded here.
    void startWithDepotOfHolder();
    QList<Depot> selectableDepots() const;
    const QList<Category>& categories() const;
    // The catalogue's list, without products out of stock unless all are shown.
    const QList<Product>& visibleProducts() const { return visible_; }
    // Counts the changes of visibleProducts(), so that views rebuild only
    // for a new list.
    quint64 productsGeneration() const { return generation_; }
    bool isLoading() const;
    std::optional<QString> error() const;

    // The search text of a sale window (by its key).
    QString searchText(quint64 windowKey) const { return searchTexts_.value(windowKey); }
    // Keeps the text and searches 100 ms after the last change.
    void setSearchText(quint64 windowKey, const QString& text);
    // Runs the window's search now (what the timer does).
    QFuture<void> runSearch(quint64 windowKey);
    void forgetWindow(quint64 windowKey);

    // The view chosen last run ("pos_product_view_mode", else the older
    // "pos_use_table_view"); the products are not reloaded.
    void loadViewPreference();
    QFuture<void> setViewMode(PosProductViewMode mode);
    QFuture<void> selectDepot(qint64 depotId);
    QFuture<void> toggleShowAllDepotProducts();
    // In stock and at most 50, or everything with "show all".
    QFuture<void> loadProductsForCurrentDepot();
    QFuture<void> loadCategories();
    void backToCategories();
    QFuture<void> chooseCategory(const Category& category);

signals:
    void changed();
    // The warehouse sold from changed (the sale windows take it).
    void depotChanged(qint64 depotId);
    // A window's search ran: the focus goes back to its search field.
    void searchFinished(quint64 windowKey);

private:
    void clearSearchTexts();
    void refreshVisible();
    void saveViewPreference();

    ProductProvider& products_;
    DepotProvider& depots_;
    CategoryProvider& categories_;
    PosProductViewMode mode_ = PosProductViewMode::categories;
    bool showCategories_ = true;
    bool showAll_ = false;
    std::optional<qint64> depotId_;
    QList<Product> visible_;
    quint64 generation_ = 0;
    QList<Product> source_;
    bool sourceShowAll_ = false;
    QHash<quint64, QString> searchTexts_;
    QHash<quint64, QTimer*> searchTimers_;
};

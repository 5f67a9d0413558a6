/*
 * Connects the selling screen to the product, warehouse and category holders. Their change notices
 * are forwarded as changed(), and a product notice first rebuilds visible_, the list the screen
 * offers. The warehouse sold from and the "show all" flag decide what loadProductsForCurrentDepot
 * asks the product holder for. selectDepot, toggleShowAllDepotProducts and setViewMode clear every
 * window's search text before they reload. Search texts and their 100 ms single-shot timers are
 * kept per window key, and runSearch picks one of three cases: a text search, a return to the
 * category grid, or a plain reload. The view mode is read from and written to the shared
 * preferences under two keys.
 */
#include "features/pos/providers/pos_catalogue_provider.h"

#include "core/services/shared_preferences_service.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"

#include <QTimer>

const QString PosCatalogueProvider::kViewModeKey = QStringLiteral("pos_product_view_mode");
const QString PosCatalogueProvider::kTableViewKey = QStringLiteral("pos_use_table_view");

PosCatalogueProvider::PosCatalogueProvider(ProductProvider& products, DepotProvider& depots,
                                           CategoryProvider& categories, QObject* parent)
    : QObject(parent), products_(products), depots_(depots), categories_(categories)
{
    // A product notice rebuilds visible_ before changed() goes out, so a slot that reads
    // visibleProducts() already sees the new list.
    connect(&products_, &ProductProvider::changed, this, [this] {
        refreshVisible();
        emit changed();
    });
    connect(&depots_, &DepotProvider::changed, this, &PosCatalogueProvider::changed);
    connect(&categories_, &CategoryProvider::changed, this, &PosCatalogueProvider::changed);
    // Builds the first visible list from whatever the product holder holds now. generation_ is 0
    // here, so the early return in refreshVisible cannot fire and generation_ becomes 1.
    refreshVisible();
}

PosCatalogueProvider::~PosCatalogueProvider()
{
    // A search typed just before the screen closed never runs.
    for (QTimer* timer : std::as_const(searchTimers_)) timer->stop();
}

void PosCatalogueProvider::startWithDepotOfHolder()
{
    // Falls back to the holder's main warehouse when it has no current one. With neither, depotId_
    // keeps its old value and no signal goes out.
    const std::optional<Depot> depot = depots_.currentDepot() ? depots_.currentDepot() : depots_.mainDepot();
    if (depot) {
        depotId_ = depot->id;
        emit depotChanged(depot->id);
    }
}

QList<Depot> PosCatalogueProvider::selectableDepots() const
{
    return depots_.selectableDepots();
}

const QList<Category>& PosCatalogueProvider::categories() const
{
    return categories_.categories();
}

bool PosCatalogueProvider::isLoading() const
{
    return products_.isLoading();
}

std::optional<QString> PosCatalogueProvider::error() const
{
    return products_.error();
}

void PosCatalogueProvider::refreshVisible()
{
    // The early return needs four things at once: the holder's list shares its data with source_
    // (the list stored at the last rebuild), the size matches, the show-all flag matches, and at
    // least one rebuild has run.
    const QList<Product>& all = products_.products();
    // The same list as before (a notice without a new load) changes nothing.
    if (all.isSharedWith(source_) && all.size() == source_.size() && showAll_ == sourceShowAll_ && generation_ > 0)
        return;
    source_ = all;
    sourceShowAll_ = showAll_;
    // generation_ grows on every rebuild that passes the early return, even when the new visible
    // list ends up equal to the old one.
    ++generation_;
    if (showAll_) {
        visible_ = all;
        return;
    }
    QList<Product> inStock;
    // The reservation is capped at 1024 entries, so a very large catalogue with few products in
    // stock does not allocate its full size up front.
    inStock.reserve(qMin<qsizetype>(all.size(), 1024));
    // Only a stock strictly above zero passes. Products at zero or below are hidden unless all
    // products are shown.
    for (const Product& p : all)
        if (p.stockQuantity > 0) inStock.append(p);
    visible_ = std::move(inStock);
}

// ---------------------------------------------------------------- search

void PosCatalogueProvider::setSearchText(quint64 key, const QString& text)
{
    // The text is stored at once, so searchText() answers the new value while the search itself
    // still waits on the timer.
    searchTexts_.insert(key, text);
    // operator[] inserts a null pointer for a new key. The timer is then made on the first
    // keystroke of that window, parented to this object, and reused afterwards.
    QTimer*& timer = searchTimers_[key];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this, key] { runSearch(key); });
    }
    // start() restarts a timer that is already running. Each keystroke within 100 ms pushes the
    // search back, so only the last text of a burst is searched.
    timer->start();
    emit changed();
}

QFuture<void> PosCatalogueProvider::runSearch(quint64 key)
{
    // Stopping the timer first means a direct call also cancels a pending debounced run of the
    // same window, so the search does not run twice.
    if (QTimer* timer = searchTimers_.value(key)) timer->stop();
    const QString text = searchTexts_.value(key).trimmed();
    QFuture<void> done;
    // With text, the category grid is left and the product holder searches. With an empty text in
    // category mode, the grid comes back and nothing loads. With an empty text in any other mode,
    // the warehouse's product list reloads.
    if (!text.isEmpty()) {
        if (mode_ == PosProductViewMode::categories) showCategories_ = false;
        done = products_.searchProducts(&depots_, text);
    } else if (mode_ == PosProductViewMode::categories) {
        showCategories_ = true;
        done = QtFuture::makeReadyFuture();
    } else {
        done = loadProductsForCurrentDepot();
    }
    emit changed();
    // Both signals go out as soon as the search has been started, before the returned future
    // finishes.
    emit searchFinished(key);
    return done;
}

void PosCatalogueProvider::forgetWindow(quint64 key)
{
    searchTexts_.remove(key);
    // The timer leaves the hash and is deleted through the event loop. A forgotten window keeps
    // neither a text nor a timer, and a later setSearchText for its key starts afresh.
    if (QTimer* timer = searchTimers_.take(key)) timer->deleteLater();
}

void PosCatalogueProvider::clearSearchTexts()
{
    // Keys stay in the hash with empty texts, and every pending timer is stopped, so no search
    // runs later with a text the screen no longer shows.
    for (auto it = searchTexts_.begin(); it != searchTexts_.end(); ++it) it.value().clear();
    for (QTimer* timer : std::as_const(searchTimers_)) timer->stop();
}

// ---------------------------------------------------------------- views

void PosCatalogueProvider::loadViewPreference()
{
    SharedPreferencesService& prefs = SharedPreferencesService::instance();
    std::optional<QString> name;
    std::optional<bool> table;
    try {
        // The newer key wins. The older boolean key is read only when no mode name is stored.
        name = prefs.getString(kViewModeKey);
        if (!name) table = prefs.getBool(kTableViewKey);
    } catch (const PreferencesError&) {
        // A key of another kind counts as absent.
    }
    // With neither key stored, table stays empty and counts as false, which gives the category
    // mode. An older stored true gives the list mode.
    if (name)
        mode_ = posProductViewModeFromName(*name);
    else
        mode_ = table.value_or(false) ? PosProductViewMode::list : PosProductViewMode::categories;
    // The category grid is shown exactly when the mode is the category mode, and the products are
    // not reloaded here.
    showCategories_ = mode_ == PosProductViewMode::categories;
    emit changed();
}

void PosCatalogueProvider::saveViewPreference()
{
    SharedPreferencesService& prefs = SharedPreferencesService::instance();
    prefs.setString(kViewModeKey, posProductViewModeName(mode_));
    // The older key is kept in step with the mode: true only for the list mode, false for every
    // other mode.
    prefs.setBool(kTableViewKey, mode_ == PosProductViewMode::list);
}

QFuture<void> PosCatalogueProvider::setViewMode(PosProductViewMode mode)
{
    mode_ = mode;
    showCategories_ = mode == PosProductViewMode::categories;
    clearSearchTexts();
    emit changed();
    saveViewPreference();
    // The choice is saved before the reload starts. The reload runs for every mode, including the
    // category mode.
    return loadProductsForCurrentDepot();
}

QFuture<void> PosCatalogueProvider::selectDepot(qint64 id)
{
    std::optional<Depot> depot;
    // The loop does not stop at the first match, so of several warehouses with the same id the
    // last one is taken.
    for (const Depot& d : depots_.depots())
        if (d.id == id) depot = d;
    // An unknown id falls back to the holder's selected warehouse, then to its main one. With none
    // of these, nothing changes and a ready future comes back.
    if (!depot) depot = depots_.selectedDepot() ? depots_.selectedDepot() : depots_.mainDepot();
    if (!depot) return QtFuture::makeReadyFuture();
    depotId_ = depot->id;
    // Changing warehouse always returns to the in-stock list and the category grid. refreshVisible
    // narrows the current list at once, before the new warehouse's products arrive.
    showAll_ = false;
    showCategories_ = true;
    clearSearchTexts();
    refreshVisible();
    emit changed();
    emit depotChanged(depot->id);
    // The warehouse holder is told last, after this holder's own signals have gone out.
    depots_.setCurrentDepot(*depot);
    return loadProductsForCurrentDepot();
}

QFuture<void> PosCatalogueProvider::toggleShowAllDepotProducts()
{
    // Every toggle goes back to the category grid and clears the searches, then reloads with the
    // new limit.
    showAll_ = !showAll_;
    showCategories_ = true;
    clearSearchTexts();
    refreshVisible();
    emit changed();
    return loadProductsForCurrentDepot();
}

QFuture<void> PosCatalogueProvider::loadProductsForCurrentDepot()
{
    // Without a warehouse nothing is loaded, and the ready future lets callers chain their next
    // steps regardless.
    if (!depotId_) return QtFuture::makeReadyFuture();
    // "Show all" asks for up to 100000 products without the in-stock restriction. Otherwise it
    // asks for at most 50 with it.
    return showAll_ ? products_.loadDZDProducts(*depotId_, 100000, false)
                    : products_.loadDZDProducts(*depotId_, 50, true);
}

QFuture<void> PosCatalogueProvider::loadCategories()
{
    return categories_.loadCategories();
}

void PosCatalogueProvider::backToCategories()
{
    showCategories_ = true;
    emit changed();
}

QFuture<void> PosCatalogueProvider::chooseCategory(const Category& category)
{
    // The grid is hidden before the category's products arrive, so the screen shows the product
    // area while the load runs.
    showCategories_ = false;
    emit changed();
    return products_.getProductByCategory(&depots_, category.id);
}

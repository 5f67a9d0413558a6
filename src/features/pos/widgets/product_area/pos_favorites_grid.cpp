/*
 * Shows a list of products as a grid of compact tiles inside a titled panel, or swaps to an
 * empty-state page with a button that opens the product management route when the list is empty.
 * PosProductListModel holds the products, PosFavoriteTileDelegate paints them and PosTileView lays
 * them out with its column count taken from columnsFor. The view reports its tile size back to the
 * delegate, and a tap on a valid tile is re-emitted as productTapped. setProducts keeps the model,
 * the count label and the visible stack page in step.
 */
#include "features/pos/widgets/product_area/pos_favorites_grid.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/product_image_cache.h"
#include "features/pos/widgets/product_area/pos_product_tiles.h"
#include "features/pos/widgets/product_area/pos_tile_view.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Picks one of the three given texts through AppLocalizations, reading each argument as UTF-8.
QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

}  // namespace

// The thresholds are strict: a width of exactly 1100 falls into the 900 band and gets 6 columns,
// and anything at or below 700, including zero or a negative width, gets 3.
int PosFavoritesGrid::columnsFor(int w)
{
    if (w > 1400) return 8;
    if (w > 1100) return 7;
    if (w > 900) return 6;
    if (w > 700) return 5;
    return 3;
}

PosFavoritesGrid::PosFavoritesGrid(QWidget* parent) : QWidget(parent)
{
    const ThemeData& theme = AppTheme::current();
    model_ = new PosProductListModel(this);
    delegate_ = new PosFavoriteTileDelegate(this);
    // The view takes columnsFor as its column rule plus two numbers whose meaning is defined by
    // PosTileView.
    view_ = new PosTileView(&PosFavoritesGrid::columnsFor, 0.92, 8);
    view_->setObjectName(QStringLiteral("posFavoritesGrid"));
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    // The delegate paints at whatever size the view computed, so every size change has to reach
    // it.
    connect(view_, &PosTileView::tileSizeChanged, this, [this](QSize s) { delegate_->setTileSize(s); });
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The product at the tapped row is copied into a Product for the signal; invalid indexes
        // emit nothing.
        if (index.isValid()) emit productTapped(Product(model_->productAt(index.row())));
    });
    // With the viewport as context, the connection ends when the viewport is destroyed. Only ready
    // notices for width 140 repaint; notices for any other width are ignored here.
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, view_->viewport(),
            [vp = view_->viewport()](const QString&, int width) {
                if (width == 140) vp->update();
            });

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("posFavoritesPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#posFavoritesPanel { background: %1; border-radius: 12px; }")
                             .arg(cssColor(theme.surface)));
    auto* header = new QHBoxLayout;
    auto* star = new QLabel;
    star->setPixmap(ui::pixmap(ui::Icon::star, theme.primary, 20, devicePixelRatioF()));
    auto* title = new QLabel(t3("Favoris", "Favorites", "المفضلة"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.primary)));
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("posFavoritesCount"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(adaptiveMutedText(this))));
    header->addWidget(star);
    header->addWidget(title);
    header->addSpacing(8);
    header->addWidget(count_);
    header->addStretch(1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 10, 12, 10);
    panelLayout->addLayout(header);
    panelLayout->addWidget(view_, 1);

    auto* empty = new ui::EmptyState;
    empty->setObjectName(QStringLiteral("posEmptyFavorites"));
    auto* open = new QPushButton(ui::icon(ui::Icon::inventory, theme.onPrimary, 18),
                                 t3("Gestion des produits", "Product Management", "إدارة المنتجات"));
    open->setObjectName(QStringLiteral("posOpenProductManagement"));
    connect(open, &QPushButton::clicked, this, [this] {
        // If navigatorOf finds no navigator, the button does nothing.
        if (AppNavigator* navigator = navigatorOf(this)) navigator->pushNamed(QStringLiteral("/products"));
    });
    empty->present(ui::Icon::star, t3("Aucun produit favori", "No favorite products yet", "لا توجد منتجات مفضلة بعد"),
                   t3("Marquez des produits comme Favorable depuis la gestion des produits pour les voir ici.",
                      "Mark products as Favorable from Product Management to see them here.",
                      "علّم المنتجات كـ Favorable من إدارة المنتجات لتظهر هنا."),
                   open);
    empty->setIconSize(44);

    // Page order matters: index 0 is the grid panel and index 1 is the empty state, which
    // setProducts and showsEmptyState both rely on.
    stack_ = new QStackedWidget;
    stack_->addWidget(panel);
    stack_->addWidget(empty);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    // Starting with an empty list puts the stack on the empty-state page and the count at zero
    // before any products arrive.
    setProducts({});
}

void PosFavoritesGrid::setProducts(const QList<Product>& products)
{
    model_->setProducts(products);
    // For example, three products give "3" followed by the localized suffix, which carries its own
    // leading space.
    count_->setText(QString::number(products.size()) + t3(" favoris", " favorites", " مفضلة"));
    stack_->setCurrentIndex(products.isEmpty() ? 1 : 0);
}

void PosFavoritesGrid::setCurrency(const QString& currency)
{
    delegate_->setCurrency(currency);
    // The viewport is repainted so the tiles are drawn with the new currency.
    view_->viewport()->update();
}

bool PosFavoritesGrid::showsEmptyState() const
{
    return stack_->currentIndex() == 1;
}

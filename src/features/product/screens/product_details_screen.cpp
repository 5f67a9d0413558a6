/*
 * Shows one product, loaded by id, in a stack of three pages: loading, not found, and a scrollable
 * detail page that is rebuilt from scratch whenever the product or the category list changes.
 * Toolbar buttons edit, delete, request a label print and duplicate the product into sized copies;
 * edit, delete and duplicate are shown only when the current user's permissions allow. Loading is
 * asynchronous: reload() takes a new ticket so only the latest fetch is applied, and QPointer
 * guards skip callbacks once the screen is gone. Each modal dialog runs through execDialog, which
 * announces it first. rows_ records every title and label/value pair shown.
 */
#include "features/product/screens/product_details_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_keys.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/product/screens/product_form_screen.h"
#include "features/product/widgets/duplicate_sizes_dialog.h"
#include "features/product/widgets/page_stack.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

// Shortcut to the application-wide providers for products, depots, categories and the current
// user.
AppProviders& providers()
{
    return AppProviders::instance();
}

// Prints up to 15 significant digits and adds ".0" when the text has neither a point nor an
// exponent. For example, 12 becomes "12.0", 2.5 stays "2.5" and 1e20 stays "1e+20".
QString plain(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

// Puts DZD directly in front, with no space, and uses English grouping with two decimals. For
// example, 1234.5 becomes "DZD1,234.50".
QString money(double value)
{
    return QStringLiteral("DZD") + QLocale(QLocale::English).toString(value, 'f', 2);
}

}  // namespace

// The body pages are added in a fixed order: 0 loading, 1 not found, 2 content. reload() and
// rebuild() switch by these indices, so the addWidget order must stay as it is.
ProductDetailsScreen::ProductDetailsScreen(qint64 productId, QWidget* parent) : QWidget(parent), id_(productId)
{
    setObjectName(QStringLiteral("productDetailsScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setIcon(ui::icon(ui::Icon::arrowBack, theme.icon, 22, AppLocalizations::of().isRightToLeft()));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { closePage(this); });
    bar->addWidget(back);
    auto* title = new QLabel(tr3(QStringLiteral("Détails du produit"), QStringLiteral("Product Details"), QStringLiteral("تفاصيل المنتج")));
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    bar->addWidget(title, 1);
    // An invalid color falls back to the theme's icon color; of the four buttons, only Delete
    // passes its own color.
    auto button = [bar, &theme](ui::Icon icon, const QString& tip, const QColor& color) {
        auto* b = new QToolButton;
        b->setIcon(ui::icon(icon, color.isValid() ? color : theme.icon, 22));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    edit_ = button(ui::Icon::pencil, tr3(QStringLiteral("Modifier le produit"), QStringLiteral("Edit Product"), QStringLiteral("تعديل المنتج")), {});
    delete_ = button(ui::Icon::trash, tr3(QStringLiteral("Supprimer le produit"), QStringLiteral("Delete Product"), QStringLiteral("حذف المنتج")),
                     theme.error);
    print_ = button(ui::Icon::qrCode, tr3(QStringLiteral("Imprimer le code-barres"), QStringLiteral("Print Barcode"), QStringLiteral("طباعة الباركود")), {});
    duplicate_ = button(ui::Icon::layers, QStringLiteral("Duplicate with Sizes"), {});
    const std::optional<User>& user = providers().userProvider().currentUser();
    edit_->setVisible(AppPermissionService::canEditProducts(user));
    delete_->setVisible(AppPermissionService::canDeleteProducts(user));
    // Duplicate needs both create and delete rights, because it adds copies and then deactivates
    // the source product.
    duplicate_->setVisible(AppPermissionService::canCreateProducts(user) && AppPermissionService::canDeleteProducts(user));
    connect(edit_, &QToolButton::clicked, this, &ProductDetailsScreen::editProduct);
    connect(delete_, &QToolButton::clicked, this, &ProductDetailsScreen::deleteProduct);
    connect(print_, &QToolButton::clicked, this, [this] {
        // Emits only once a product is loaded; the printing itself is left to whoever listens to
        // the signal.
        if (product_) emit labelPrintRequested(*product_);
    });
    connect(duplicate_, &QToolButton::clicked, this, &ProductDetailsScreen::runDuplicate);
    outer->addLayout(bar);

    body_ = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ui::Spinner(40), 0, Qt::AlignCenter);
    loadingLayout->addWidget(new QLabel(QStringLiteral("Loading product details...")), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    body_->addWidget(loading);
    auto* missing = new QWidget;
    auto* missingLayout = new QVBoxLayout(missing);
    missingLayout->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(ui::pixmap(ui::Icon::error, theme.error, 56));
    missingLayout->addWidget(icon, 0, Qt::AlignCenter);
    missingLayout->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(tr3(QStringLiteral("Produit non trouvé"), QStringLiteral("Product not found"),
                                                                           QStringLiteral("لم يتم العثور على المنتج")))),
                             0, Qt::AlignCenter);
    missingLayout->addWidget(new QLabel(QStringLiteral("The product you're looking for doesn't exist or has been deleted.")), 0,
                             Qt::AlignCenter);
    auto* goBack = new QPushButton(QStringLiteral("Go Back"));
    connect(goBack, &QPushButton::clicked, this, [this] { closePage(this); });
    missingLayout->addWidget(goBack, 0, Qt::AlignCenter);
    missingLayout->addStretch(1);
    body_->addWidget(missing);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // This first content page is only a placeholder; each rebuild() sets a new one into the scroll
    // area.
    contentPage_ = new QWidget;
    content_ = new QVBoxLayout(contentPage_);
    scroll_->setWidget(contentPage_);
    body_->addWidget(scroll_);
    outer->addWidget(body_, 1);
    // A category change rebuilds the page so the category chip and row show current names.
    // rebuild() ignores the change while a load is still pending.
    connect(&providers().categoryProvider(), &CategoryProvider::changed, this, &ProductDetailsScreen::rebuild);
    providers().categoryProvider().loadCategories();
    // First load; the spinner page stays up until the fetch reports back.
    reload();
}

int ProductDetailsScreen::execDialog(QDialog* dialog)
{
    // Emitted before the blocking exec(), so a listener can see or drive the dialog while it is
    // modal. exec()'s result code is returned unchanged.
    emit dialogOpened(dialog);
    return dialog->exec();
}

QFuture<void> ProductDetailsScreen::reload()
{
    // Each call takes a new ticket. A result whose ticket is no longer current belongs to an older
    // reload and is dropped, so overlapping reloads can never show stale data.
    const quint64 ticket = ++ticket_;
    loading_ = true;
    body_->setCurrentIndex(0);
    QPointer<ProductDetailsScreen> alive(this);
    return providers().productProvider().getProductById(&providers().depotProvider(), id_)
        .then(quill::uiThread(), [alive, ticket](std::optional<Product> product) {
            // alive becomes null if the screen was destroyed before the fetch finished.
            if (!alive || ticket != alive->ticket_) return;
            // A nullopt result makes rebuild() show the not-found page.
            alive->product_ = product;
            alive->loading_ = false;
            alive->rebuild();
        });
}

bool ProductDetailsScreen::showsStatistics() const
{
    return statistics_;
}

QList<std::pair<QString, QString>> ProductDetailsScreen::rows() const
{
    return rows_;
}

qint64 ProductDetailsScreen::wholeGroups(const Product& product, int level)
{
    // convertToPieces(level, 1.0) is taken as the number of pieces in one package of that level.
    // The stock is divided by it and truncated toward zero, so 130 in stock at 24 pieces gives 5.
    // A package size that is zero, negative or NaN gives 0 and avoids the division.
    const double pieces = product.convertToPieces(level, 1.0);
    if (!(pieces > 0)) return 0;
    return qint64(std::trunc(product.stockQuantity / pieces));
}

void ProductDetailsScreen::rebuild()
{
    // While a fetch is pending, the spinner stays. reload()'s callback clears loading_ and calls
    // rebuild() again.
    if (loading_) return;
    // A fresh page each time: nothing of the former one stays behind.
    contentPage_ = new QWidget;
    content_ = new QVBoxLayout(contentPage_);
    content_->setContentsMargins(16, 16, 16, 32);
    content_->setSpacing(16);
    scroll_->setWidget(contentPage_);
    // rows_ is refilled below in display order: each section title first, then that section's
    // rows.
    rows_.clear();
    if (!product_) {
        body_->setCurrentIndex(1);
        return;
    }
    body_->setCurrentIndex(2);
    const Product& p = *product_;
    const ThemeData& theme = AppTheme::current();
    const std::optional<User>& user = providers().userProvider().currentUser();
    // The role is normalized before the cashier check; with no user, an empty role is checked.
    const bool cashier = AppPermissionService::isCashier(user ? AppPermissionService::normalizeRole(user->role) : QString());
    // This revenue-view permission controls the Total Value chip, the three statistics cards and,
    // together with a non-cashier role, the purchase price row. showsStatistics() reports it.
    statistics_ = AppPermissionService::canForUser(user, QStringLiteral("analytics_ana_revenue_view"));
    QString category = QStringLiteral("-");
    for (const Category& c : providers().categoryProvider().categories())
        if (c.id == p.categoryId) category = c.name;
    const double profit = p.sellingPrice - p.purchasePrice;
    // The margin is profit divided by purchase price, not by selling price; a zero purchase price
    // gives 0 instead of dividing. For example, buying at 80 and selling at 100 gives profit 20
    // and margin 25.00%.
    const double margin = p.purchasePrice == 0 ? 0 : profit / p.purchasePrice * 100;
    const double total = p.stockQuantity * p.sellingPrice;
    // Stock equal to the alert level already counts as low.
    const bool low = p.stockQuantity <= p.minStockAlert;

    // Each section is a bordered card appended to the page. Its title also goes into rows_ with an
    // empty value, which marks where the section's rows begin.
    auto section = [this](const QString& title) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("detailsCard"));
        frame->setStyleSheet(QStringLiteral("#detailsCard{border:1px solid %1;border-radius:12px;background:%2;}")
                                 .arg(cssColor(adaptiveBorder(this)), cssColor(adaptiveSurface(this))));
        auto* layout = new QVBoxLayout(frame);
        auto* head = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
        head->setStyleSheet(QStringLiteral("font-size:15px;"));
        layout->addWidget(head);
        content_->addWidget(frame);
        rows_ << std::pair{title, QString()};
        return layout;
    };
    // The label takes 2 parts of the width and the value 3. The value can be selected with the
    // mouse for copying, and each pair is recorded in rows_.
    auto row = [this](QVBoxLayout* into, const QString& label, const QString& value, const QColor& color = {}) {
        auto* line = new QHBoxLayout;
        auto* l = new QLabel(label);
        l->setStyleSheet(QStringLiteral("color:#616161;"));
        auto* v = new QLabel(value);
        v->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        v->setStyleSheet(QStringLiteral("font-weight:600;%1").arg(color.isValid() ? QStringLiteral("color:%1;").arg(color.name()) : QString()));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(l, 2);
        line->addWidget(v, 3);
        into->addLayout(line);
        rows_ << std::pair{label, value};
    };

    // Hero.
    QVBoxLayout* hero = section(p.name);
    QStringList paths;
    // Blank paths are dropped, and only the first remaining path is loaded.
    for (const QString& path : p.imagePaths)
        if (!path.trimmed().isEmpty()) paths << path;
    auto* gallery = new QLabel;
    gallery->setAlignment(Qt::AlignCenter);
    gallery->setMinimumHeight(paths.isEmpty() ? 150 : 250);
    gallery->setStyleSheet(QStringLiteral("background:#F5F5F5;border-radius:10px;color:#757575;"));
    const QPixmap picture = paths.isEmpty() ? QPixmap() : QPixmap(paths.first());
    // Three cases: there are no paths, the first path fails to load (null pixmap), or the picture
    // loads and is scaled to 250 pixels high.
    if (paths.isEmpty()) gallery->setText(QStringLiteral("No images available"));
    else if (picture.isNull()) gallery->setText(QStringLiteral("Image not available"));
    else gallery->setPixmap(picture.scaledToHeight(250, Qt::SmoothTransformation));
    hero->addWidget(gallery);
    auto* chips = new QHBoxLayout;
    auto chip = [chips](const QString& text, const QColor& color) {
        auto* c = new QLabel(text);
        c->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:3px 10px;font-weight:600;")
                             .arg(cssColor(withOpacity(color, 0.14)), color.name()));
        chips->addWidget(c);
    };
    chip(category, theme.primary);
    chip(QStringLiteral("SKU: ") + p.sku, QColor(0xEF6C00));
    // The stock chip shows the amount with its unit, turns red with "(Low)" at or below the alert
    // level, and is green otherwise.
    chip(plain(p.stockQuantity) + QLatin1Char(' ') + p.unitType + (low ? QStringLiteral(" (Low)") : QString()),
         low ? QColor(0xC62828) : QColor(0x2E7D32));
    chips->addStretch(1);
    // Added when the screen is at least 600 pixels wide, or not yet visible, so a page built
    // before being shown always gets it. The label uses plain() with a DZD suffix rather than
    // money().
    if (statistics_ && (width() >= 600 || !isVisible())) {
        auto* value = new QLabel(QStringLiteral("Total Value<br><b>%1 DZD</b>").arg(plain(total)));
        chips->addWidget(value);
    }
    hero->addLayout(chips);

    if (statistics_) {
        auto* cards = new QHBoxLayout;
        auto card = [cards](const QString& label, const QString& value, const QColor& color) {
            auto* c = new QLabel(QStringLiteral("%1<br><span style='font-size:20px;font-weight:700'>%2</span>").arg(label, value));
            c->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:12px;padding:12px;").arg(color.name()));
            cards->addWidget(c, 1);
        };
        card(QStringLiteral("Profit"), money(profit), QColor(0x2E7D32));
        card(QStringLiteral("Margin"), QString::number(margin, 'f', 2) + QLatin1Char('%'), QColor(0x1565C0));
        card(QStringLiteral("Total Value"), money(total), QColor(0x6A1B9A));
        content_->addLayout(cards);
        // rows_ receives the three cards in the same order and with the same text as shown.
        rows_ << std::pair{QStringLiteral("Profit"), money(profit)} << std::pair{QStringLiteral("Margin"), QString::number(margin, 'f', 2) + QLatin1Char('%')}
              << std::pair{QStringLiteral("Total Value"), money(total)};
    }

    QVBoxLayout* basic = section(tr3(QStringLiteral("Informations de base"), QStringLiteral("Basic Information"), QStringLiteral("معلومات أساسية")));
    row(basic, tr3(QStringLiteral("SKU"), QStringLiteral("SKU"), QStringLiteral("رمز SKU")), p.sku);
    row(basic, tr3(QStringLiteral("Nom du produit"), QStringLiteral("Product Name"), QStringLiteral("اسم المنتج")), p.name);
    row(basic, tr3(QStringLiteral("Code-barres"), QStringLiteral("Barcode"), QStringLiteral("الباركود")), p.barcode);
    row(basic, tr3(QStringLiteral("Description"), QStringLiteral("Description"), QStringLiteral("الوصف")),
        p.description.isEmpty() ? QStringLiteral("-") : p.description);
    row(basic, tr3(QStringLiteral("Catégorie"), QStringLiteral("Category"), QStringLiteral("الفئة")), category);

    QVBoxLayout* pricing = section(tr3(QStringLiteral("Tarification et inventaire"), QStringLiteral("Pricing & Inventory"),
                                       QStringLiteral("التسعير والمخزون")));
    // Purchase price, and what follows from it, only for who may see revenue.
    if (!cashier && statistics_)
        row(pricing, tr3(QStringLiteral("Prix d'achat"), QStringLiteral("Purchase Price"), QStringLiteral("سعر الشراء")), money(p.purchasePrice),
            theme.primary);
    row(pricing, tr3(QStringLiteral("Prix de vente"), QStringLiteral("Selling Price"), QStringLiteral("سعر البيع")), money(p.sellingPrice),
        theme.primary);
    // The discounted price is the selling price reduced by discountPercentage percent; for
    // example, 200 at 15 gives DZD170.00.
    if (p.isDiscounted)
        row(pricing, tr3(QStringLiteral("Produit en réduction"), QStringLiteral("Discounted Product"), QStringLiteral("منتج مخفض")),
            money(p.sellingPrice * (1 - p.discountPercentage / 100)), theme.secondary);
    row(pricing, tr3(QStringLiteral("Quantité en stock"), QStringLiteral("Stock Quantity"), QStringLiteral("كمية المخزون")), plain(p.stockQuantity));
    row(pricing, tr3(QStringLiteral("Alerte de stock faible"), QStringLiteral("Low Stock Alert"), QStringLiteral("تنبيه المخزون المنخفض")),
        plain(p.minStockAlert));
    row(pricing, tr3(QStringLiteral("Type d'unité"), QStringLiteral("Unit Type"), QStringLiteral("نوع الوحدة")), p.unitType);
    row(pricing, tr3(QStringLiteral("Date d'expiration (facultatif)"), QStringLiteral("Expiry Date (Optional)"),
                     QStringLiteral("تاريخ انتهاء الصلاحية (اختياري)")),
        p.expiryDate ? p.expiryDate->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-"));

    if (!p.collisage.isEmpty()) {
        QVBoxLayout* levels = section(tr3(QStringLiteral("Niveaux d'emballage"), QStringLiteral("Packaging Levels"), QStringLiteral("مستويات التغليف")));
        // Levels are labelled from 1, and wholeGroups() is given the same 1-based number. A null
        // or empty barcode shows as "-".
        for (qsizetype n = 0; n < p.collisage.size(); ++n) {
            const QVariantMap& level = p.collisage.at(n);
            const QVariant code = level.value(QStringLiteral("barcode"));
            const QString barcode = code.isNull() || code.toString().isEmpty() ? QStringLiteral("-") : code.toString();
            // A line reads, for example, "Box · piece · - · 12.0 units · Total Units 5": the group
            // name, unit type, barcode, quantity per group and whole packages in stock.
            row(levels, QStringLiteral("Level %1").arg(n + 1),
                QStringLiteral("%1 · %2 · %3 · %4 units · Total Units %5")
                    .arg(level.value(QStringLiteral("groupName")).toString(), level.value(QStringLiteral("unitType")).toString(), barcode,
                         plain(level.value(QStringLiteral("quantityPerGroup")).toDouble()))
                    .arg(wholeGroups(p, int(n + 1))));
        }
    }
    if (!p.variants.isEmpty()) {
        QVBoxLayout* variants = section(QStringLiteral("Product Variants"));
        for (const ProductVariant& v : p.variants) row(variants, v.variantType, v.variantValue);
    }
    QVBoxLayout* advanced = section(tr3(QStringLiteral("Options avancées"), QStringLiteral("Advanced Options"), QStringLiteral("خيارات متقدمة")));
    // Empty text fields show "-" instead of a blank value.
    auto dash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : s; };
    row(advanced, tr3(QStringLiteral("Marque"), QStringLiteral("Brand"), QStringLiteral("العلامة التجارية")), dash(p.brand));
    row(advanced, tr3(QStringLiteral("Informations du fournisseur"), QStringLiteral("Supplier Info"), QStringLiteral("معلومات المورد")),
        dash(p.supplierInfo));
    row(advanced, tr3(QStringLiteral("Étiquettes (séparées par des virgules)"), QStringLiteral("Tags (comma-separated)"),
                      QStringLiteral("العلامات (مفصولة بفواصل)")),
        dash(p.tags.join(QStringLiteral(", "))));
    row(advanced, tr3(QStringLiteral("Notes"), QStringLiteral("Notes"), QStringLiteral("ملاحظات")), dash(p.notes));
    row(advanced, tr3(QStringLiteral("Produit en réduction"), QStringLiteral("Discounted Product"), QStringLiteral("منتج مخفض")),
        p.isDiscounted ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (p.isDiscounted)
        row(advanced, tr3(QStringLiteral("Pourcentage de réduction"), QStringLiteral("Discount Percentage"), QStringLiteral("نسبة الخصم")),
            QString::number(p.discountPercentage, 'f', 2) + QLatin1Char('%'));
    row(advanced, tr3(QStringLiteral("Taux de taxe"), QStringLiteral("Tax Rate"), QStringLiteral("معدل الضريبة")),
        QString::number(p.taxRate, 'f', 2) + QLatin1Char('%'));
    // A null date yields an empty string here rather than "-".
    row(advanced, QStringLiteral("Created At"), p.creationDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    row(advanced, QStringLiteral("Last Updated"), p.lastUpdate.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    content_->addStretch(1);
    // The page takes its full height now, so that the scroll area scrolls
    // instead of squeezing it.
    content_->activate();
}

void ProductDetailsScreen::editProduct()
{
    if (!product_) return;
    // The form opens as a page. When it is destroyed, whether or not it saved, this screen reloads
    // the product, if it still exists.
    auto* form = new ProductFormScreen(*product_);
    QPointer<ProductDetailsScreen> alive(this);
    connect(form, &QObject::destroyed, this, [alive] {
        if (alive) alive->reload();
    });
    openPage(this, form);
}

void ProductDetailsScreen::deleteProduct()
{
    if (!product_) return;
    QMessageBox box(QMessageBox::Warning,
                    tr3(QStringLiteral("Confirmer la suppression"), QStringLiteral("Confirm Delete"), QStringLiteral("تأكيد الحذف")),
                    tr3(QStringLiteral("Êtes-vous sûr de vouloir supprimer ce produit ?"),
                        QStringLiteral("Are you sure you want to delete this product?"),
                        QStringLiteral("هل أنت متأكد من رغبتك في حذف هذا المنتج؟")),
                    QMessageBox::NoButton, this);
    box.addButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(tr3(QStringLiteral("Supprimer le produit"), QStringLiteral("Delete Product"), QStringLiteral("حذف المنتج")),
                                     QMessageBox::AcceptRole);
    // Any answer other than the Delete button returns without changing anything.
    execDialog(&box);
    if (box.clickedButton() != yes) return;
    QPointer<ProductDetailsScreen> alive(this);
    // The message bar is anchored to the top-level window and guarded on its own, so it can still
    // appear after closePage removes this screen.
    QWidget* anchor = window();
    QPointer<QWidget> bar(anchor);
    // The flag tells whether the product was removed (true) or only deactivated because other
    // records refer to it (false). Both count as success and close the page.
    providers().productProvider().deleteProduct(&providers().depotProvider(), product_->id)
        .then(quill::uiThread(), [alive, bar](bool deleted) {
            if (!alive) return;
            if (bar)
                ui::MessageBar::show(bar, deleted ? QStringLiteral("Product deleted successfully")
                                                  : QStringLiteral("Product deactivated: other records still refer to it"),
                                     ui::MessageBar::Kind::Success, 4000);
            closePage(alive);
        })
        .onFailed(quill::uiThread(), [alive](const std::exception& error) {
            // On failure the page stays open and the error text is shown on this screen.
            if (alive)
                ui::MessageBar::show(alive, tr3(QStringLiteral("Erreur lors de l'enregistrement du produit : "), QStringLiteral("Error saving product: "),
                                                QStringLiteral("خطأ في حفظ المنتج: ")) + QString::fromUtf8(error.what()),
                                     ui::MessageBar::Kind::Error);
        });
}

QFuture<ProductDetailsScreen::DuplicateOutcome> ProductDetailsScreen::duplicateWithSizes(const QStringList& clothes,
                                                                                       const QList<int>& shoes)
{
    // With no product loaded, the future resolves at once with an empty outcome.
    if (!product_) return QtFuture::makeReadyFuture(DuplicateOutcome{});
    // Clothes sizes come first, then shoe sizes as numbers. For example, M and 42 on "Shirt" with
    // SKU "SH1" give "Shirt M"/"SH1-M" and "Shirt 42"/"SH1-42".
    QStringList sizes = clothes;
    for (int shoe : shoes) sizes << QString::number(shoe);
    // The source is copied by value, so a reload during the run does not change the copies.
    const Product source = *product_;
    auto outcome = std::make_shared<DuplicateOutcome>();
    // entries counts the requested sizes, including any that later fail.
    outcome->entries = int(sizes.size());
    DepotProvider* depots = &providers().depotProvider();
    ProductProvider* products = &providers().productProvider();
    // A shared promise lets the chained steps complete the returned future from inside nested
    // callbacks.
    auto promise = std::make_shared<QPromise<DuplicateOutcome>>();
    QFuture<DuplicateOutcome> result = promise->future();
    promise->start();
    // The copies are made one after the other.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [=](int n) {
        // Past the last size. If nothing was created, the source stays active and no update is
        // sent.
        if (n >= sizes.size()) {
            if (outcome->created.isEmpty()) {
                promise->addResult(*outcome);
                promise->finish();
                return;
            }
            // The sized copies take the source's place: it is deactivated,
            // never deleted, so that its history and sales stay whole.
            Product retired = source;
            // The retired source keeps its stock and every other field; only the active flag
            // changes.
            retired.isActive = false;
            products->updateProduct(depots, retired)
                .then(quill::uiThread(), [=] {
                    outcome->sourceDeactivated = true;
                    promise->addResult(*outcome);
                    promise->finish();
                })
                .onFailed(quill::uiThread(), [=](const std::exception& error) {
                    // A failed deactivation is only recorded. The created copies remain, and the
                    // outcome is still delivered.
                    outcome->errors << QStringLiteral("Failed to deactivate the original product: ") + QString::fromUtf8(error.what());
                    promise->addResult(*outcome);
                    promise->finish();
                });
            return;
        }
        const QString size = sizes.at(n);
        // The barcode is generated on a worker thread; the copy is then built and stored on the UI
        // thread.
        quill::runOnWorker([] { return ProductController::generateUniqueBarcode(); })
            .then(quill::uiThread(), [=](QString code) {
                Product copy = source;
                const QDateTime now = QDateTime::currentDateTime();
                copy.id = 0;
                copy.name = source.name + QLatin1Char(' ') + size;
                copy.sku = source.sku + QLatin1Char('-') + size;
                // A reference, when present, gets the same "-size" suffix as the SKU; a missing
                // one stays missing.
                copy.reference = source.reference ? std::optional<QString>(*source.reference + QLatin1Char('-') + size) : std::nullopt;
                copy.barcode = code;
                copy.tags = source.tags;
                copy.tags << size;
                // Packaging levels are not copied. Each copy is sellable, active and not a raw
                // material, whatever the source was.
                copy.collisage.clear();
                copy.isMatierePremiere = false;
                copy.isSallable = true;
                copy.isActive = true;
                copy.creationDate = copy.lastUpdate = now;
                copy.imagePaths = QStringList(source.imagePaths);
                // A copy starts empty: the source's stock is not duplicated.
                copy.stockQuantity = 0;
                copy.variants.clear();
                // Variants are copied with cleared ids, the size appended to the value, a "-size"
                // barcode suffix and zero stock.
                for (const ProductVariant& v : source.variants) {
                    ProductVariant c = v;
                    c.id = 0;
                    c.productId = 0;
                    c.variantValue = v.variantValue + QLatin1Char(' ') + size;
                    c.barcode = v.barcode + QLatin1Char('-') + size;
                    c.stockQuantity = 0;
                    c.createdAt = c.lastUpdate = now;
                    copy.variants << c;
                }
                // The inner future yields the copy carrying the id that addProduct returned.
                // unwrap() flattens the nested future so the next step receives the Product.
                return products->addProduct(depots, copy).then(quill::uiThread(), [copy](qint64 id) {
                    Product stored = copy;
                    stored.id = id;
                    return stored;
                });
            })
            .unwrap()
            .then(quill::uiThread(), [=](const Product& stored) {
                // Only copies with a positive id count as created; any other id is neither counted
                // nor reported as an error.
                if (stored.id > 0) outcome->created << stored;
                (*step)(n + 1);
            })
            .onFailed(quill::uiThread(), [=](const std::exception& error) {
                // A failure in barcode generation or in adding the copy lands here, and the loop
                // still moves on to the next size.
                outcome->errors << QStringLiteral("Failed to create size %1: %2").arg(size, QString::fromUtf8(error.what()));
                (*step)(n + 1);
            });
    };
    (*step)(0);
    // The chain ends with the promise; the step function is kept by it.
    result.then(quill::uiThread(), [step](DuplicateOutcome) { *step = nullptr; });
    return result;
}

void ProductDetailsScreen::runDuplicate()
{
    if (!product_) return;
    DuplicateSizesDialog dialog(product_->name, this);
    if (execDialog(&dialog) != QDialog::Accepted) return;
    const QStringList clothes = dialog.clothesSizes();
    const QList<int> shoes = dialog.shoeSizes();
    // Accepting the dialog with no size selected does nothing.
    if (clothes.isEmpty() && shoes.isEmpty()) return;
    QPointer<ProductDetailsScreen> alive(this);
    duplicateWithSizes(clothes, shoes).then(quill::uiThread(), [alive](const DuplicateOutcome& outcome) {
        if (!alive) return;
        QMessageBox results(alive);
        results.setIcon(outcome.created.isEmpty() ? QMessageBox::Critical : QMessageBox::Information);
        results.setWindowTitle(outcome.created.isEmpty() ? QStringLiteral("Error") : QStringLiteral("Success!"));
        // For example, with two of three sizes stored, this reads "Created 2 of 3 products:",
        // followed by one name and barcode per line, then any errors.
        QString text = QStringLiteral("Created %1 of %2 products:\n").arg(outcome.created.size()).arg(outcome.entries);
        for (const Product& p : outcome.created) text += QStringLiteral("• %1 (%2)\n").arg(p.name, p.barcode);
        if (!outcome.errors.isEmpty()) {
            text += QStringLiteral("\nErrors:\n");
            for (const QString& e : outcome.errors) text += QStringLiteral("• ") + e + QLatin1Char('\n');
        }
        results.setText(text);
        results.addButton(tr3(QStringLiteral("Fermer"), QStringLiteral("Close"), QStringLiteral("إغلاق")), QMessageBox::RejectRole);
        // Done is offered only when at least one copy was created; Close is always there.
        QPushButton* done = outcome.created.isEmpty() ? nullptr : results.addButton(QStringLiteral("Done"), QMessageBox::AcceptRole);
        alive->execDialog(&results);
        // Done shows a success bar on the window and closes this page. Any other answer reloads
        // the product, which shows the state the duplication left it in.
        if (done && results.clickedButton() == done) {
            if (QWidget* w = alive->window())
                ui::MessageBar::show(w, QStringLiteral("%1 products created successfully!").arg(outcome.created.size()),
                                     ui::MessageBar::Kind::Success);
            closePage(alive);
        } else {
            alive->reload();
        }
    });
}

/*
 * Builds the add/edit product form as one scrolling page of cards, fills it from an existing
 * product or from a variant source, and turns the widgets back into a Product on save.
 * PriceCalculator links the price fields so that typing a purchase price, margin, selling price or
 * tax rate rewrites the fields that depend on it. Saving builds the product, checks every entered
 * barcode against other products on a worker, inserts or reuses the id, stores pictures on a
 * worker, then updates and reloads the product list before emitting saved and closing the page.
 * Barcode and name lookups search the local catalogue first and Open Food Facts second, and may
 * download a picture. Asynchronous continuations hold a QPointer so they do nothing once the form
 * is gone.
 */
#include "features/product/screens/product_form_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/platform_paths.h"
#include "core/utils/worker_task.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"
#include "features/product/screens/category_form_screen.h"
#include "features/product/screens/product_barcode_scanner_screen.h"
#include "features/product/services/open_food_facts_service.h"
#include "features/product/utils/product_notes_barcodes.h"
#include "features/product/widgets/extra_barcodes_editor.h"
#include "features/product/widgets/image_picker_widget.h"
#include "features/product/widgets/page_stack.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <cmath>
#include <stdexcept>

namespace {

AppProviders& providers()
{
    return AppProviders::instance();
}

// Shared message for empty required fields, also shown when a lookup has nothing to search for;
// tr3 takes the French, English and Arabic texts in that order.
QString requiredText()
{
    return tr3(QStringLiteral("Champ requis"), QStringLiteral("Required field"), QStringLiteral("حقل مطلوب"));
}

// Prints up to 15 significant digits and appends ".0" when the result looks like an integer, so 6
// becomes "6.0" and 2.5 stays "2.5"; exponent forms such as "1e+20" are left as they are.
QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

// Used by buildProduct for required numbers: trimmed text that does not parse, including an empty
// field, or that is not finite throws invalid_argument naming the field and the raw text; save and
// openCreateNewVariant catch it and show the message.
double strict(const QString& text, const QString& what)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) throw std::invalid_argument(QStringLiteral("Invalid number for %1: \"%2\"")
                                                                      .arg(what, text).toStdString());
    return value;
}

// Lenient parse: empty or unparsable text gives nullopt instead of throwing, so the calculator can
// treat it as 0 and level prices can be stored as null.
std::optional<double> loose(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty()) return std::nullopt;
    return value;
}

bool isWebPath(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

// Turns a barcode into a file-name stem: each character other than an ASCII letter, digit, '_',
// '-' or '.' becomes '_', so " 12 34/5 " trims to "12 34/5" and becomes "12_34_5"; an empty result
// falls back to "product".
QString sanitizedName(const QString& barcode)
{
    QString out = barcode.trimmed();
    for (QChar& c : out) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-')
            || c == QLatin1Char('.');
        if (!keep) c = QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("product") : out;
}

}  // namespace

// ------------------------------------------------------------ calculator

PriceCalculator::PriceCalculator(const Fields& fields, QObject* parent) : QObject(parent), f_(fields)
{
    // textEdited: the user's typing only; writes of the form and the
    // calculator (setText) and cursor moves do not come here.
    connect(f_.purchase, &QLineEdit::textEdited, this, &PriceCalculator::sellingFromMargin);
    connect(f_.selling, &QLineEdit::textEdited, this, &PriceCalculator::marginFromSelling);
    // A typed percentage wins over the amount: the amount is cleared so sellingFromMargin falls
    // through to the percentage. Empty text, a lone minus or unparsable text is ignored, so
    // partial typing does not rewrite the selling price.
    connect(f_.marginPercentage, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty() || text == QLatin1String("-") || !loose(text)) return;
        f_.marginAmount->clear();
        sellingFromMargin();
    });
    // Mirror of the percentage handler: a typed amount clears the percentage so the amount alone
    // drives the selling price.
    connect(f_.marginAmount, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty() || text == QLatin1String("-") || !loose(text)) return;
        f_.marginPercentage->clear();
        sellingFromMargin();
    });
    // The tax rate only affects the price including tax; selling price and margins stay as they
    // are.
    connect(f_.taxRate, &QLineEdit::textEdited, this, &PriceCalculator::updateTtc);
}

// Empty or unparsable text reads as 0, so the formulas below never see a missing value.
double PriceCalculator::read(const QLineEdit* field)
{
    return loose(field->text()).value_or(0.0);
}

// Always two decimals: 2.5 gives "2.50"; -0.001 scales to -0.1000001, rounds to -0, which compares
// equal to 0 and prints "0.00".
QString PriceCalculator::format(double value)
{
    // Scaled in decimal first, so that 10.125 (stored a hair below) still
    // rounds up.
    const double scaled = std::round(value * 100.0 + (value >= 0 ? 1e-7 : -1e-7));
    double rounded = scaled / 100.0;
    if (rounded == 0) rounded = 0;  // no "-0.00"
    return QString::number(rounded, 'f', 2);
}

// A positive amount takes precedence, then a positive percentage, otherwise the selling price
// equals the purchase price; purchase 80 with 25 % and no amount gives 80 × 1.25 = "100.00".
// Negative margins count as none. TTC and the wholesale tiers follow the new selling price.
void PriceCalculator::sellingFromMargin()
{
    const double p = read(f_.purchase), m = read(f_.marginPercentage), a = read(f_.marginAmount);
    const double s = a > 0 ? p + a : m > 0 ? p * (m / 100 + 1) : p;
    f_.selling->setText(format(s));
    updateTtc();
    updateWholesale();
}

// Reverse direction: purchase 80 and selling 100 give an amount of "20.00" and a percentage of 20
// / 80 × 100 = "25.00". With a purchase price of 0 or below both margins are set to "0.00" so no
// division by zero happens.
void PriceCalculator::marginFromSelling()
{
    const double p = read(f_.purchase), s = read(f_.selling);
    if (p > 0) {
        f_.marginAmount->setText(format(s - p));
        f_.marginPercentage->setText(format((s - p) / p * 100));
    } else {
        f_.marginAmount->setText(QStringLiteral("0.00"));
        f_.marginPercentage->setText(QStringLiteral("0.00"));
    }
    updateTtc();
    updateWholesale();
}

// Selling price times (1 + rate/100): 100 at a rate of 19 gives "119.00".
void PriceCalculator::updateTtc()
{
    f_.ttc->setText(format(read(f_.selling) * (read(f_.taxRate) / 100 + 1)));
}

// Only tiers that read as zero (empty included) take the selling price, so a tier the user typed
// is kept while untouched tiers follow the selling price.
void PriceCalculator::updateWholesale()
{
    const QString s = format(read(f_.selling));
    for (QLineEdit* field : {f_.wholesale, f_.semiWholesale, f_.superWholesale})
        if (read(field) == 0) field->setText(s);
}

// ------------------------------------------------------------ the form

ProductFormScreen::ProductFormScreen(std::optional<Product> product, std::optional<Product> variantSource,
                                     QWidget* parent)
    : QWidget(parent), product_(std::move(product)), isInsert_(!product_)
{
    setObjectName(QStringLiteral("productFormScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    buildUi();
    // Editing fills with copy = false and keeps the product's id; a variant source fills with copy
    // = true, which drops the id, the main barcode and the variant pictures so the result saves as
    // a new product.
    if (product_) {
        fill(*product_, false);
    } else if (variantSource) {
        fill(*variantSource, true);
        // The zero-delay timer runs the reminder from the event loop, after the constructor has
        // returned.
        QTimer::singleShot(0, this, [this] {
            showMessage(tr3(QStringLiteral("N'oubliez pas de modifier le nom du produit pour cette variante."),
                            QStringLiteral("Don't forget to change the product name for this variant"),
                            QStringLiteral("لا تنسَ تغيير اسم المنتج لهذا المتغير.")));
        });
    }
    // The calculator looks the nine fields up by name, so buildUi must have created each of them
    // under exactly these names or it would get null pointers. Values written by fill use setText,
    // which the calculator does not react to.
    calculator_ = new PriceCalculator({fields_.value("purchasePrice"), fields_.value("sellingPrice"),
                                       fields_.value("marginPercentage"), fields_.value("marginAmount"),
                                       fields_.value("taxRate"), fields_.value("ttcPrice"),
                                       fields_.value("wholesalePrice"), fields_.value("semiWholesalePrice"),
                                       fields_.value("superWholesalePrice")},
                                      this);
    // The combo is rebuilt whenever the provider reports a change, e.g. after a category is added
    // from this form.
    connect(&providers().categoryProvider(), &CategoryProvider::changed, this, &ProductFormScreen::refreshCategories);
    // Loading is deferred to the event loop, while the direct refresh below shows the categories
    // the provider already holds right away.
    QTimer::singleShot(0, this, [] { providers().categoryProvider().loadCategories(); });
    refreshCategories();
}

// Depends on product_ only, so a form opened from a variant source shows the "Add" title.
QString ProductFormScreen::title() const
{
    return product_ ? tr3(QStringLiteral("Modifier le produit"), QStringLiteral("Edit Product"), QStringLiteral("تعديل المنتج"))
                    : tr3(QStringLiteral("Ajouter un produit"), QStringLiteral("Add Product"), QStringLiteral("إضافة منتج"));
}

// Returns null for a name that lineField never registered.
QLineEdit* ProductFormScreen::field(const QString& name) const
{
    return fields_.value(name);
}

// Builds a rounded, themed frame with a title row and an optional trailing widget at the right of
// that row; the body layout is handed back through the reference parameter so the caller can add
// its rows below the title.
QWidget* ProductFormScreen::card(const QString& title, QVBoxLayout*& body, QWidget* trailing)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("formCard"));
    frame->setStyleSheet(QStringLiteral("#formCard{background:%1;border:1px solid %2;border-radius:12px;}")
                             .arg(cssColor(adaptiveSurface(this)), cssColor(adaptiveBorder(this))));
    body = new QVBoxLayout(frame);
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* label = new QLabel(title);
    label->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;color:%1;").arg(AppTheme::current().primary.name()));
    head->addWidget(label);
    head->addStretch(1);
    if (trailing) head->addWidget(trailing);
    body->addLayout(head);
    return frame;
}

// Each field is registered in fields_ under its name and gets a hidden error label in errors_
// under the same name; showFieldError, validate, buildProduct and the calculator all find widgets
// through these names. Registering a name twice replaces the earlier entries.
QLineEdit* ProductFormScreen::lineField(const QString& name, const QString& label, QVBoxLayout* into, const QString& hint)
{
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    auto* caption = new QLabel(label);
    caption->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    box->addWidget(caption);
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(34);
    box->addWidget(edit);
    auto* error = new QLabel;
    error->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(AppTheme::current().error.name()));
    error->hide();
    box->addWidget(error);
    errors_.insert(name, error);
    into->addLayout(box);
    fields_.insert(name, edit);
    return edit;
}

void ProductFormScreen::buildUi()
{
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton;
    back->setIcon(ui::icon(ui::Icon::arrowBack, theme.icon, 22, AppLocalizations::of().isRightToLeft()));
    back->setAutoRaise(true);
    // Back closes the page without saving; nothing typed is kept.
    connect(back, &QToolButton::clicked, this, [this] { closePage(this); });
    barRow->addWidget(back);
    barRow->addStretch(1);
    auto* title = new QLabel(this->title());
    title->setObjectName(QStringLiteral("formTitle"));
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    barRow->addWidget(title);
    barRow->addStretch(1);
    // The variant button exists only when editing an existing product.
    if (product_) {
        auto* variant = new QToolButton;
        variant->setText(tr3(QStringLiteral("Créer une nouvelle variante"), QStringLiteral("Create New Variant"),
                             QStringLiteral("إنشاء متغير جديد")));
        variant->setIcon(ui::icon(ui::Icon::layers, theme.icon, 20));
        variant->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        variant->setAutoRaise(true);
        connect(variant, &QToolButton::clicked, this, &ProductFormScreen::openCreateNewVariant);
        barRow->addWidget(variant);
    }
    auto* saveButton = new QPushButton(ui::icon(ui::Icon::check, Qt::white, 18),
                                       tr3(QStringLiteral("Enregistrer"), QStringLiteral("Save"), QStringLiteral("حفظ")));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;padding:6px 16px;}")
                                  .arg(theme.primary.name()));
    // The save future is dropped here; results reach the user through the message bar, the saved
    // signal and the page closing.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    barRow->addWidget(saveButton);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* cards = new QVBoxLayout(page);
    cards->setContentsMargins(16, 16, 16, 16);
    cards->setSpacing(16);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Two equal-stretch columns side by side; returns both column layouts so a pair of fields can
    // share a row.
    auto pair = [](QVBoxLayout* into) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* a = new QVBoxLayout;
        auto* b = new QVBoxLayout;
        row->addLayout(a, 1);
        row->addLayout(b, 1);
        into->addLayout(row);
        return std::pair{a, b};
    };
    // Registers the checkbox in flags_ under its name, the key that setFlag and flag use; the
    // optional subtitle is a small grey label under it.
    auto toggle = [this](const QString& name, const QString& text, QVBoxLayout* into, const QString& subtitle = {}) {
        auto* box = new QCheckBox(text);
        box->setObjectName(name);
        into->addWidget(box);
        if (!subtitle.isEmpty()) {
            auto* sub = new QLabel(subtitle);
            sub->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
            into->addWidget(sub);
        }
        flags_.insert(name, box);
        return box;
    };

    // Basic information.
    QVBoxLayout* basic = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Informations de base"), QStringLiteral("Basic Information"),
                              QStringLiteral("معلومات أساسية")),
                          basic));
    // The picker starts from the product's stored paths and pickedImages_ mirrors its list, which
    // save later hands to saveImages.
    images_ = new ImagePickerWidget(product_ ? product_->imagePaths : QStringList());
    pickedImages_ = images_->images();
    // Each picture change rewrites the URL field with the web pictures joined by ", ", so the
    // field always lists the remote images that are currently picked.
    connect(images_, &ImagePickerWidget::imagesChanged, this, [this](const QStringList& images) {
        pickedImages_ = images;
        QStringList web;
        for (const QString& path : images)
            if (isWebPath(path.trimmed())) web << path.trimmed();
        fields_.value("imageUrl")->setText(web.join(QStringLiteral(", ")));
    });
    basic->addWidget(images_);
    lineField("imageUrl", tr3(QStringLiteral("URL de l'image"), QStringLiteral("Image URL"), QStringLiteral("رابط الصورة")), basic,
              tr3(QStringLiteral("Plusieurs URL, séparées par des virgules"), QStringLiteral("Several URLs, separated by commas"),
                  QStringLiteral("عدة روابط، مفصولة بفواصل")));
    auto [skuBox, refBox] = pair(basic);
    lineField("sku", QStringLiteral("SKU"), skuBox);
    QLineEdit* reference = lineField("reference", tr3(QStringLiteral("Référence"), QStringLiteral("Reference"), QStringLiteral("المرجع")), refBox);
    QAction* generateRef = reference->addAction(ui::icon(ui::Icon::refresh, theme.icon, 16), QLineEdit::TrailingPosition);
    generateRef->setToolTip(tr3(QStringLiteral("Générer une référence unique"), QStringLiteral("Generate unique reference"),
                                QStringLiteral("إنشاء مرجع فريد")));
    // Fills the reference field with a fresh value from Product, replacing whatever was typed.
    connect(generateRef, &QAction::triggered, this, [reference] { reference->setText(Product::generateUniqueReference()); });
    QLineEdit* name = lineField("name", tr3(QStringLiteral("Nom du produit"), QStringLiteral("Product Name"), QStringLiteral("اسم المنتج")), basic);
    QAction* searchName = name->addAction(ui::icon(ui::Icon::search, theme.icon, 16), QLineEdit::TrailingPosition);
    searchName->setToolTip(tr3(QStringLiteral("Rechercher les infos produit"), QStringLiteral("Search product info"),
                               QStringLiteral("البحث عن معلومات المنتج")));
    // Searching from the name field prefers the name as the query; searchProductInfo decides
    // between a barcode lookup and a text search.
    connect(searchName, &QAction::triggered, this, [this] { searchProductInfo(true); });
    connect(name, &QLineEdit::returnPressed, this, [this] { searchProductInfo(true); });

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(16);
    auto* codeBox = new QVBoxLayout;
    auto* categoryBox = new QVBoxLayout;
    codeRow->addLayout(codeBox, 1);
    codeRow->addLayout(categoryBox, 1);
    QLineEdit* barcode = lineField("barcode", tr3(QStringLiteral("Code-barres"), QStringLiteral("Barcode"), QStringLiteral("الباركود")), codeBox);
    QAction* generate = barcode->addAction(ui::icon(ui::Icon::qrCode, theme.icon, 16), QLineEdit::TrailingPosition);
    // The barcode is produced on a worker and written into this field once ready.
    connect(generate, &QAction::triggered, this, [this, barcode] { generateBarcode(barcode); });
    QAction* lookup = barcode->addAction(ui::icon(ui::Icon::search, theme.icon, 16), QLineEdit::TrailingPosition);
    lookup->setToolTip(tr3(QStringLiteral("Rechercher les infos produit"), QStringLiteral("Search product info"),
                           QStringLiteral("البحث عن معلومات المنتج")));
    // Searching from the barcode field goes straight to a barcode lookup when the text looks like
    // one.
    connect(lookup, &QAction::triggered, this, [this] { searchProductInfo(false); });
    connect(barcode, &QLineEdit::returnPressed, this, [this] { searchProductInfo(false); });
    auto* categoryCaption = new QLabel(tr3(QStringLiteral("Catégorie"), QStringLiteral("Category"), QStringLiteral("الفئة")));
    categoryCaption->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    categoryBox->addWidget(categoryCaption);
    category_ = new QComboBox;
    category_->setObjectName(QStringLiteral("categoryBox"));
    category_->setMinimumHeight(34);
    // activated fires only on a user choice, so selectedCategory_ records what the user picked;
    // refreshCategories uses it to restore the selection after rebuilding the list.
    connect(category_, &QComboBox::activated, this, [this](int at) {
        const QVariant id = category_->itemData(at);
        selectedCategory_ = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    categoryBox->addWidget(category_);
    categoryError_ = new QLabel(tr3(QStringLiteral("Veuillez sélectionner une catégorie"), QStringLiteral("Please select a category"),
                                    QStringLiteral("يرجى اختيار فئة")));
    categoryError_->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(theme.error.name()));
    categoryError_->hide();
    categoryBox->addWidget(categoryError_);
    auto* addCategory = new QToolButton;
    addCategory->setText(tr3(QStringLiteral("Ajouter une catégorie"), QStringLiteral("Add Category"), QStringLiteral("إضافة فئة")));
    addCategory->setIcon(ui::icon(ui::Icon::add, theme.primary, 18));
    addCategory->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The category form opens as a separate page; a category saved there reaches this combo
    // through the provider's changed signal.
    connect(addCategory, &QToolButton::clicked, this, [this] { openPage(this, new CategoryFormScreen(std::nullopt)); });
    codeRow->addWidget(addCategory, 0, Qt::AlignBottom);
    basic->addLayout(codeRow);
    extra_ = new ExtraBarcodesEditor;
    connect(extra_, &ExtraBarcodesEditor::duplicateEntered, this, [this](const QString& code) {
        showMessage(tr3(QStringLiteral("Le code-barres %1 existe déjà"), QStringLiteral("Barcode %1 already exists"),
                        QStringLiteral("الباركود %1 موجود مسبقًا")).arg(code));
    });
    // The position is checked against the editor's current fields before scanning, and enterField
    // runs only after a scanned code was written.
    connect(extra_, &ExtraBarcodesEditor::scanRequested, this, [this](int position) {
        if (position < 0 || position >= extra_->fields().size()) return;
        scanInto(extra_->fields().at(position), [this, position] { extra_->enterField(position); });
    });
    basic->addWidget(extra_);
    auto* descriptionCaption = new QLabel(tr3(QStringLiteral("Description"), QStringLiteral("Description"), QStringLiteral("الوصف")));
    basic->addWidget(descriptionCaption);
    description_ = new QPlainTextEdit;
    description_->setFixedHeight(72);
    basic->addWidget(description_);
    toggle("isWeighted", tr3(QStringLiteral("Pondéré"), QStringLiteral("Weighted"), QStringLiteral("موزون")), basic);

    // Pricing.
    QVBoxLayout* pricing = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Tarification et inventaire"), QStringLiteral("Pricing & Inventory"),
                              QStringLiteral("التسعير والمخزون")),
                          pricing));
    lineField("purchasePrice", tr3(QStringLiteral("Prix d'achat"), QStringLiteral("Purchase Price"), QStringLiteral("سعر الشراء")), pricing);
    auto [mpBox, maBox] = pair(pricing);
    lineField("marginPercentage", tr3(QStringLiteral("Marge (%)"), QStringLiteral("Margin (%)"), QStringLiteral("الهامش (%)")), mpBox);
    lineField("marginAmount", tr3(QStringLiteral("Marge (Montant)"), QStringLiteral("Margin (Amount)"), QStringLiteral("الهامش (المبلغ)")), maBox);
    lineField("sellingPrice", tr3(QStringLiteral("Prix de vente"), QStringLiteral("Selling Price"), QStringLiteral("سعر البيع")), pricing);
    // Read-only: only the calculator writes the price including tax.
    lineField("ttcPrice", tr3(QStringLiteral("Prix TTC"), QStringLiteral("Price incl. Tax (TTC)"), QStringLiteral("السعر شامل الضريبة")), pricing)
        ->setReadOnly(true);
    lineField("taxRate", tr3(QStringLiteral("Taux de taxe"), QStringLiteral("Tax Rate"), QStringLiteral("معدل الضريبة")), pricing);

    // Stock.
    QVBoxLayout* stock = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Informations de Stock"), QStringLiteral("Stock Information"), QStringLiteral("معلومات المخزون")),
                          stock));
    auto [sqBox, alertBox] = pair(stock);
    lineField("stockQuantity", tr3(QStringLiteral("Quantité en stock"), QStringLiteral("Stock Quantity"), QStringLiteral("كمية المخزون")), sqBox,
              tr3(QStringLiteral("Quantité en stock en pièces"), QStringLiteral("Stock quantity in pieces"), QStringLiteral("كمية المخزون بالقطع")));
    lineField("minStockAlert", tr3(QStringLiteral("Alerte de stock faible"), QStringLiteral("Low Stock Alert"),
                                   QStringLiteral("تنبيه المخزون المنخفض")),
              alertBox);
    auto [unitBox, expiryBox] = pair(stock);
    lineField("unitType", tr3(QStringLiteral("Type d'unité"), QStringLiteral("Unit Type"), QStringLiteral("نوع الوحدة")), unitBox,
              tr3(QStringLiteral("Type d'unité de base (ex. : pièce, bouteille)"), QStringLiteral("Base unit type (e.g., piece, bottle)"),
                  QStringLiteral("نوع الوحدة الأساسية (مثل: قطعة، زجاجة)")));
    QLineEdit* expiry = lineField("expiryDate", tr3(QStringLiteral("Date d'expiration (facultatif)"), QStringLiteral("Expiry Date (Optional)"),
                                                    QStringLiteral("تاريخ انتهاء الصلاحية (اختياري)")),
                                  expiryBox);
    // Read-only, so the text can only come from the picker or be cleared, which keeps it either
    // empty or an ISO date that buildProduct can parse.
    expiry->setReadOnly(true);
    QAction* pickDate = expiry->addAction(ui::icon(ui::Icon::calendar, theme.icon, 16), QLineEdit::TrailingPosition);
    // The picker allows dates from today up to 2100-01-01 in a French calendar; activating a day
    // (double-click or Enter) accepts the dialog and writes the date, closing it any other way
    // leaves the field as it was.
    connect(pickDate, &QAction::triggered, this, [this] {
        QDialog picker(this);
        auto* layout = new QVBoxLayout(&picker);
        auto* calendar = new QCalendarWidget(&picker);
        calendar->setLocale(QLocale(QLocale::French));
        calendar->setMinimumDate(QDate::currentDate());
        calendar->setMaximumDate(QDate(2100, 1, 1));
        layout->addWidget(calendar);
        connect(calendar, &QCalendarWidget::activated, &picker, &QDialog::accept);
        if (picker.exec() == QDialog::Accepted) setExpiryDate(calendar->selectedDate());
    });
    // The date is optional: it can be taken away again.
    QAction* clearDate = expiry->addAction(ui::icon(ui::Icon::remove, theme.icon, 16), QLineEdit::TrailingPosition);
    clearDate->setObjectName(QStringLiteral("clearExpiry"));
    connect(clearDate, &QAction::triggered, this, &ProductFormScreen::clearExpiryDate);
    // The weighted flag changes only the placeholders of stock and unit type, not their values or
    // how they are parsed.
    connect(flags_.value("isWeighted"), &QCheckBox::toggled, this, [this](bool on) {
        fields_.value("stockQuantity")->setPlaceholderText(
            on ? tr3(QStringLiteral("Entrez le poids en kilogrammes pour les produits pondérés"),
                     QStringLiteral("Enter weight in kilograms for weighted products"),
                     QStringLiteral("أدخل الوزن بالكيلوغرام للمنتجات الموزونة"))
               : tr3(QStringLiteral("Quantité en stock en pièces"), QStringLiteral("Stock quantity in pieces"),
                     QStringLiteral("كمية المخزون بالقطع")));
        fields_.value("unitType")->setPlaceholderText(
            on ? QStringLiteral("kg, lb, etc.")
               : tr3(QStringLiteral("Type d'unité de base (ex. : pièce, bouteille)"), QStringLiteral("Base unit type (e.g., piece, bottle)"),
                     QStringLiteral("نوع الوحدة الأساسية (مثل: قطعة، زجاجة)")));
    });

    // Wholesale.
    QVBoxLayout* wholesale = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Tarification de Gros"), QStringLiteral("Wholesale Pricing"), QStringLiteral("تسعيرة الجملة")),
                          wholesale));
    lineField("wholesalePrice", tr3(QStringLiteral("Prix de Gros"), QStringLiteral("Wholesale Price"), QStringLiteral("سعر الجملة")), wholesale);
    lineField("semiWholesalePrice", tr3(QStringLiteral("Prix Semi-Gros"), QStringLiteral("Semi-Wholesale Price"), QStringLiteral("سعر نصف الجملة")),
              wholesale);
    lineField("superWholesalePrice", tr3(QStringLiteral("Prix Super Gros"), QStringLiteral("Super Wholesale Price"),
                                         QStringLiteral("سعر الجملة الممتاز")),
              wholesale);

    // Packaging levels and variants.
    auto* addLevelButton = new QToolButton;
    addLevelButton->setObjectName(QStringLiteral("addLevelButton"));
    addLevelButton->setIcon(ui::icon(ui::Icon::add, QColor(0x2E7D32), 22));
    addLevelButton->setToolTip(tr3(QStringLiteral("Ajouter un niveau d'emballage"), QStringLiteral("Add Packaging Level"),
                                   QStringLiteral("إضافة مستوى تغليف")));
    addLevelButton->setAutoRaise(true);
    connect(addLevelButton, &QToolButton::clicked, this, [this] { addLevel(); });
    QVBoxLayout* levels = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Niveaux d'emballage"), QStringLiteral("Packaging Levels"), QStringLiteral("مستويات التغليف")),
                          levels, addLevelButton));
    auto* levelHint = new QLabel(tr3(QStringLiteral("Définir les niveaux d'emballage (ex. : fardeau de 6 bouteilles). Le niveau pièce est implicite par le type d'unité."),
                                     QStringLiteral("Define packaging levels (e.g., fardeau of 6 bottles). Piece level is implied by unit type."),
                                     QStringLiteral("حدد مستويات التغليف (مثل: فاردو يحتوي على 6 زجاجات). مستوى القطعة مستمد من نوع الوحدة.")));
    levelHint->setWordWrap(true);
    levelHint->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    levels->addWidget(levelHint);
    levelsBox_ = new QVBoxLayout;
    levels->addLayout(levelsBox_);

    auto* addVariantButton = new QToolButton;
    addVariantButton->setObjectName(QStringLiteral("addVariantButton"));
    addVariantButton->setIcon(ui::icon(ui::Icon::add, QColor(0x2E7D32), 22));
    addVariantButton->setToolTip(tr3(QStringLiteral("Ajouter une variante"), QStringLiteral("Add Variant"), QStringLiteral("إضافة متغير")));
    addVariantButton->setAutoRaise(true);
    connect(addVariantButton, &QToolButton::clicked, this, [this] { addVariant(); });
    QVBoxLayout* variants = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Variantes"), QStringLiteral("Variants"), QStringLiteral("المتغيرات")), variants,
                          addVariantButton));
    noVariants_ = new QLabel(tr3(QStringLiteral("Aucune variante disponible"), QStringLiteral("No variants available"),
                                 QStringLiteral("لا توجد متغيرات متاحة")));
    noVariants_->setStyleSheet(QStringLiteral("color:#757575;"));
    variants->addWidget(noVariants_);
    variantsBox_ = new QVBoxLayout;
    variants->addLayout(variantsBox_);

    // Advanced options (collapsed at first).
    auto* expand = new QToolButton;
    expand->setCheckable(true);
    expand->setArrowType(Qt::DownArrow);
    expand->setAutoRaise(true);
    QVBoxLayout* advanced = nullptr;
    cards->addWidget(card(tr3(QStringLiteral("Options avancées"), QStringLiteral("Advanced Options"), QStringLiteral("خيارات متقدمة")),
                          advanced, expand));
    auto* advancedBody = new QWidget;
    auto* adv = new QVBoxLayout(advancedBody);
    adv->setContentsMargins(0, 0, 0, 0);
    advanced->addWidget(advancedBody);
    advancedBody->hide();
    connect(expand, &QToolButton::toggled, advancedBody, &QWidget::setVisible);
    QCheckBox* raw = toggle("isMatierePremiere", tr3(QStringLiteral("Matière première"), QStringLiteral("Raw material"), QStringLiteral("مادة أولية")),
                            adv, tr3(QStringLiteral("Visible dans Matières (production) et utilisable dans les nomenclatures"),
                                     QStringLiteral("Shows in production materials and can be used in BOMs"),
                                     QStringLiteral("تظهر في تبويب المواد (الإنتاج) ويمكن استخدامها في قوائم المواد")));
    // The sellable option sits in its own container so it can be shown only for raw materials.
    auto* sellableBox = new QWidget;
    auto* sellableLayout = new QVBoxLayout(sellableBox);
    sellableLayout->setContentsMargins(0, 0, 0, 0);
    toggle("isSallable", tr3(QStringLiteral("Vendable au POS"), QStringLiteral("Sellable in POS"), QStringLiteral("قابل للبيع في نقطة البيع")),
           sellableLayout, tr3(QStringLiteral("Permet de vendre cette matière première comme un produit fini"),
                               QStringLiteral("Allow selling this raw material like a finished product"),
                               QStringLiteral("السماح ببيع هذه المادة الأولية كمنتج نهائي")));
    // Defaults to sellable so a plain product saves as sellable.
    flags_.value("isSallable")->setChecked(true);
    adv->addWidget(sellableBox);
    sellable_ = sellableBox;
    sellableBox->hide();
    // Checking raw material unchecks sellable and shows the option; unchecking hides it again and
    // rechecks sellable, so a product that is not a raw material is left sellable by this toggle.
    connect(raw, &QCheckBox::toggled, this, [this](bool on) {
        flags_.value("isSallable")->setChecked(!on);
        sellable_->setVisible(on);
    });
    toggle("dailyPriceUpdate", tr3(QStringLiteral("Mise à jour quotidienne du prix"), QStringLiteral("Daily Price Update"),
                                   QStringLiteral("تحديث السعر اليومي")),
           adv);
    lineField("brand", tr3(QStringLiteral("Marque"), QStringLiteral("Brand"), QStringLiteral("العلامة التجارية")), adv);
    lineField("supplierInfo", tr3(QStringLiteral("Informations du fournisseur"), QStringLiteral("Supplier Info"), QStringLiteral("معلومات المورد")), adv);
    QCheckBox* discounted = toggle("isDiscounted", tr3(QStringLiteral("Produit en réduction"), QStringLiteral("Discounted Product"),
                                                       QStringLiteral("منتج مخفض")),
                                   adv);
    discountRow_ = new QWidget;
    auto* discountLayout = new QVBoxLayout(discountRow_);
    discountLayout->setContentsMargins(0, 0, 0, 0);
    lineField("discountPercentage", tr3(QStringLiteral("Pourcentage de réduction"), QStringLiteral("Discount Percentage"),
                                        QStringLiteral("نسبة الخصم")),
              discountLayout);
    adv->addWidget(discountRow_);
    discountRow_->hide();
    // The discount percentage row is visible only while the discount flag is checked; its value is
    // still read on save either way.
    connect(discounted, &QCheckBox::toggled, discountRow_, &QWidget::setVisible);
    lineField("tags", tr3(QStringLiteral("Étiquettes (séparées par des virgules)"), QStringLiteral("Tags (comma-separated)"),
                          QStringLiteral("العلامات (مفصولة بفواصل)")),
              adv);
    adv->addWidget(new QLabel(tr3(QStringLiteral("Notes"), QStringLiteral("Notes"), QStringLiteral("ملاحظات"))));
    notes_ = new QPlainTextEdit;
    notes_->setFixedHeight(72);
    adv->addWidget(notes_);
    cards->addStretch(1);

    // Neutral defaults so strict parsing succeeds on a fresh form; fill, which runs after buildUi,
    // overwrites them with the product's values.
    for (const char* zero : {"purchasePrice", "sellingPrice", "ttcPrice", "wholesalePrice", "semiWholesalePrice",
                             "superWholesalePrice", "marginPercentage", "marginAmount", "taxRate", "discountPercentage",
                             "stockQuantity"})
        fields_.value(QString::fromLatin1(zero))->setText(QStringLiteral("0.0"));
    fields_.value("minStockAlert")->setText(QStringLiteral("5"));
    fields_.value("unitType")->setText(QStringLiteral("piece"));
    barcode->setFocus();

    // A translucent child covering the form with a spinner during lookups; it is not in a layout,
    // so setLookupBusy sizes and raises it each time.
    overlay_ = new QWidget(this);
    overlay_->setStyleSheet(QStringLiteral("background:rgba(0,0,0,60);"));
    auto* overlayLayout = new QVBoxLayout(overlay_);
    overlayLayout->addWidget(new ui::Spinner(48, overlay_), 0, Qt::AlignCenter);
    overlay_->hide();
}

void ProductFormScreen::setFlag(const QString& name, bool on)
{
    // Unknown names are ignored.
    if (QCheckBox* box = flags_.value(name)) box->setChecked(on);
}

bool ProductFormScreen::flag(const QString& name) const
{
    // Unknown names read as false.
    const QCheckBox* box = flags_.value(name);
    return box && box->isChecked();
}

// copy = true starts a new product from p: no id, no main barcode, no variant pictures. Levels and
// variants are appended as new rows, so fill expects a form without rows, as it is right after
// buildUi.
void ProductFormScreen::fill(const Product& p, bool copy)
{
    existingId_ = copy ? std::nullopt : std::optional<qint64>(p.id);
    populateFromProduct(p);
    if (copy) fields_.value("barcode")->clear();
    QStringList web;
    for (const QString& path : p.imagePaths)
        if (isWebPath(path.trimmed())) web << path.trimmed();
    fields_.value("imageUrl")->setText(web.join(QStringLiteral(", ")));
    cosmetics_ = StoreDetails::current().isCosmetiqueStore;
    // Alternative barcodes of levels are stored in the notes and are matched to rows below by
    // level number.
    const ProductNotesBarcodes::LevelCodes levelCodes = ProductNotesBarcodes::parseCollisageAltBarcodes(p.notes);
    for (qsizetype n = 0; n < p.collisage.size(); ++n) {
        const QVariantMap& entry = p.collisage.at(n);
        // The level number comes from the entry's "level" key when present, otherwise from its
        // position counted from 1.
        const int level = entry.contains(QStringLiteral("level")) ? entry.value(QStringLiteral("level")).toInt() : int(n + 1);
        LevelRow& row = addLevel();
        const QVariant code = entry.value(QStringLiteral("barcode"));
        row.barcode->setText(code.isNull() ? QString() : code.toString());
        row.groupName->setText(entry.value(QStringLiteral("groupName")).toString());
        row.unitType->setText(entry.value(QStringLiteral("unitType")).toString());
        const QVariant q = entry.value(QStringLiteral("quantityPerGroup"));
        // A missing quantity per group becomes 1.0; missing prices below read as 0 and show as
        // "0.0".
        row.quantity->setText(shortestDecimal(q.isNull() ? 1.0 : q.toDouble()));
        row.price->setText(shortestDecimal(entry.value(QStringLiteral("price")).toDouble()));
        row.purchasePrice->setText(shortestDecimal(entry.value(QStringLiteral("purchasePrice")).toDouble()));
        for (const auto& [number, codes] : levelCodes)
            if (number == level) row.extra->setCodes(codes);
    }
    for (const ProductVariant& v : p.variants) {
        VariantRow& row = addVariant();
        row.type->setText(v.variantType);
        row.value->setText(v.variantValue);
        row.barcode->setText(v.barcode);
        row.stock->setText(shortestDecimal(v.stockQuantity));
        row.price->setText(shortestDecimal(v.price));
        // The empty picker made by addVariant is replaced so the row starts with the variant's
        // pictures; row.images then points to the new picker, which is added at the end of the
        // card.
        delete row.images;
        row.images = new ImagePickerWidget(copy ? QStringList() : v.imagePaths);
        row.card->layout()->addWidget(row.images);
    }
}

// Writes the basic fields, prices, flags and category from p. It does not change existingId_,
// levels, variants, pictures or the URL field, so lookups can also load a catalogue product into
// the form without changing which product a save targets.
void ProductFormScreen::populateFromProduct(const Product& p)
{
    auto set = [this](const char* name, const QString& text) { fields_.value(QString::fromLatin1(name))->setText(text); };
    set("sku", p.sku);
    set("name", p.name);
    description_->setPlainText(p.description);
    set("barcode", p.barcode);
    set("brand", p.brand);
    set("supplierInfo", p.supplierInfo);
    set("unitType", p.unitType);
    set("reference", p.reference.value_or(QString()));
    set("tags", p.tags.join(QLatin1Char(',')));
    // Only the human part of the notes is shown; the product's alternative barcodes kept in the
    // notes go to the extra barcode editor.
    notes_->setPlainText(ProductNotesBarcodes::extractHumanNotes(p.notes));
    extra_->setCodes(ProductNotesBarcodes::parseAltBarcodes(p.notes));
    // Stored prices are shown with two decimals, e.g. 12.5 as "12.50".
    const auto two = [](double v) { return PriceCalculator::format(v); };
    set("purchasePrice", two(p.purchasePrice));
    set("sellingPrice", two(p.sellingPrice));
    set("ttcPrice", two(p.ttcPrice));
    set("wholesalePrice", two(p.wholesalePrice));
    set("semiWholesalePrice", two(p.semiWholesalePrice));
    set("superWholesalePrice", two(p.superWholesalePrice));
    set("marginPercentage", two(p.marginPercentage));
    set("marginAmount", two(p.marginAmount));
    set("taxRate", two(p.taxRate));
    set("discountPercentage", two(p.discountPercentage));
    set("stockQuantity", two(p.stockQuantity));
    set("minStockAlert", shortestDecimal(p.minStockAlert));
    set("expiryDate", p.expiryDate ? p.expiryDate->date().toString(Qt::ISODate) : QString());
    setFlag("isWeighted", p.isWeighted);
    // Raw material is set before sellable: the raw-material toggle rewrites sellable when it
    // changes, and setting sellable afterwards restores the stored value.
    setFlag("isMatierePremiere", p.isMatierePremiere);
    setFlag("isSallable", p.isSallable);
    setFlag("isDiscounted", p.isDiscounted);
    setFlag("dailyPriceUpdate", p.dailyPriceUpdate);
    // Kept so the category can be selected once the provider's list contains it.
    selectedCategory_ = p.categoryId;
    refreshCategories();
}

void ProductFormScreen::refreshCategories()
{
    // Blocking keeps clear and addItem from emitting the combo's signals while it is rebuilt.
    const QSignalBlocker block(category_);
    category_->clear();
    for (const Category& c : providers().categoryProvider().categories()) category_->addItem(c.name, c.id);
    // When nothing is chosen or the chosen id is not in the list, the index is -1, the combo shows
    // nothing and validate reports a missing category.
    const int at = selectedCategory_ ? category_->findData(*selectedCategory_) : -1;
    category_->setCurrentIndex(at);
}

void ProductFormScreen::setExpiryDate(const QDate& day)
{
    fields_.value("expiryDate")->setText(day.toString(Qt::ISODate));
}

void ProductFormScreen::clearExpiryDate()
{
    fields_.value("expiryDate")->clear();
}

// Titles follow list order, so after a removal the remaining rows become 1..n again; buildProduct
// and composeNotes also number levels by position, so the title a user sees is the level number
// that gets stored.
void ProductFormScreen::renumber()
{
    for (int n = 0; n < levels_.size(); ++n)
        levels_[n].title->setText(tr3(QStringLiteral("Niveau"), QStringLiteral("Level"), QStringLiteral("المستوى"))
                                  + QLatin1Char(' ') + QString::number(n + 1));
    for (int n = 0; n < variants_.size(); ++n)
        variants_[n].title->setText(tr3(QStringLiteral("Variante"), QStringLiteral("Variant"), QStringLiteral("المتغير"))
                                    + QLatin1Char(' ') + QString::number(n + 1));
    noVariants_->setVisible(variants_.isEmpty());
}

namespace {

// A caption and a line edit prefilled with text, used for the fields inside level and variant
// cards.
QLineEdit* rowField(QVBoxLayout* into, const QString& label, const QString& text)
{
    auto* caption = new QLabel(label);
    caption->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    into->addWidget(caption);
    auto* edit = new QLineEdit(text);
    edit->setMinimumHeight(32);
    into->addWidget(edit);
    return edit;
}

// Builds a bordered card with a bold title and a trash button; the title label, the button and the
// body layout are returned through the reference parameters.
QWidget* rowCard(QLabel*& title, QToolButton*& remove, QVBoxLayout*& body)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("rowCard"));
    card->setStyleSheet(QStringLiteral("#rowCard{border:1px solid #E0E0E0;border-radius:10px;}"));
    body = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    title = new QLabel;
    title->setStyleSheet(QStringLiteral("font-weight:600;"));
    head->addWidget(title);
    head->addStretch(1);
    remove = new QToolButton;
    remove->setIcon(ui::icon(ui::Icon::trash, QColor(0xD32F2F), 18));
    remove->setAutoRaise(true);
    head->addWidget(remove);
    body->addLayout(head);
    return card;
}

}  // namespace

// The returned reference points into levels_ and stays valid only until levels_ changes again,
// because appending to a QList may move its elements; fill uses it at once.
ProductFormScreen::LevelRow& ProductFormScreen::addLevel()
{
    LevelRow row;
    QToolButton* remove = nullptr;
    QVBoxLayout* body = nullptr;
    row.card = rowCard(row.title, remove, body);
    row.barcode = rowField(body, tr3(QStringLiteral("Code-barres"), QStringLiteral("Barcode"), QStringLiteral("الباركود")), {});
    QAction* generate = row.barcode->addAction(ui::icon(ui::Icon::qrCode, AppTheme::current().icon, 16), QLineEdit::TrailingPosition);
    // The line edit pointer is captured, not the row, because the row is a local copy that ends
    // with this function.
    QLineEdit* target = row.barcode;
    connect(generate, &QAction::triggered, this, [this, target] { generateBarcode(target); });
    row.extra = new ExtraBarcodesEditor;
    connect(row.extra, &ExtraBarcodesEditor::duplicateEntered, this, [this](const QString& code) {
        showMessage(tr3(QStringLiteral("Le code-barres %1 existe déjà"), QStringLiteral("Barcode %1 already exists"),
                        QStringLiteral("الباركود %1 موجود مسبقًا")).arg(code));
    });
    ExtraBarcodesEditor* extra = row.extra;
    connect(extra, &ExtraBarcodesEditor::scanRequested, this, [this, extra](int position) {
        if (position < 0 || position >= extra->fields().size()) return;
        scanInto(extra->fields().at(position), [extra, position] { extra->enterField(position); });
    });
    body->addWidget(row.extra);
    row.groupName = rowField(body, tr3(QStringLiteral("Nom du groupe"), QStringLiteral("Group Name"), QStringLiteral("اسم المجموعة")), {});
    row.unitType = rowField(body, tr3(QStringLiteral("Type d'unité"), QStringLiteral("Unit Type"), QStringLiteral("نوع الوحدة")), {});
    row.quantity = rowField(body, tr3(QStringLiteral("Quantité par groupe"), QStringLiteral("Quantity per Group"),
                                      QStringLiteral("الكمية لكل مجموعة")),
                            QStringLiteral("1.0"));
    row.purchasePrice = rowField(body, tr3(QStringLiteral("Prix d'achat"), QStringLiteral("Purchase Price"), QStringLiteral("سعر الشراء")),
                                 QStringLiteral("0.0"));
    row.price = rowField(body, tr3(QStringLiteral("Prix de vente"), QStringLiteral("Selling Price"), QStringLiteral("سعر البيع")),
                         QStringLiteral("0.0"));
    QWidget* card = row.card;
    // The row is found by its card pointer at click time, because positions shift after earlier
    // rows are removed.
    connect(remove, &QToolButton::clicked, this, [this, card] {
        for (int n = 0; n < levels_.size(); ++n)
            if (levels_.at(n).card == card) removeLevel(n);
    });
    levelsBox_->addWidget(row.card);
    levels_ << row;
    renumber();
    return levels_.last();
}

void ProductFormScreen::removeLevel(int position)
{
    if (position < 0 || position >= levels_.size()) return;
    // The card is deleted later because the click that asks for removal comes from a button inside
    // it.
    levels_.takeAt(position).card->deleteLater();
    renumber();
}

// Same card layout and lifetime rules as addLevel; the returned reference is valid only until
// variants_ changes.
ProductFormScreen::VariantRow& ProductFormScreen::addVariant()
{
    VariantRow row;
    QToolButton* remove = nullptr;
    QVBoxLayout* body = nullptr;
    row.card = rowCard(row.title, remove, body);
    row.type = rowField(body, tr3(QStringLiteral("Type de variante"), QStringLiteral("Variant Type"), QStringLiteral("نوع المتغير")), {});
    row.value = rowField(body, tr3(QStringLiteral("Valeur de variante"), QStringLiteral("Variant Value"), QStringLiteral("قيمة المتغير")), {});
    row.barcode = rowField(body, tr3(QStringLiteral("Code-barres"), QStringLiteral("Barcode"), QStringLiteral("الباركود")), {});
    row.stock = rowField(body, tr3(QStringLiteral("Quantité en stock"), QStringLiteral("Stock Quantity"), QStringLiteral("كمية المخزون")),
                         QStringLiteral("0.0"));
    row.price = rowField(body, tr3(QStringLiteral("Prix de vente"), QStringLiteral("Selling Price"), QStringLiteral("سعر البيع")),
                         QStringLiteral("0.0"));
    row.images = new ImagePickerWidget({});
    body->addWidget(row.images);
    QWidget* card = row.card;
    connect(remove, &QToolButton::clicked, this, [this, card] {
        for (int n = 0; n < variants_.size(); ++n)
            if (variants_.at(n).card == card) removeVariant(n);
    });
    variantsBox_->addWidget(row.card);
    variants_ << row;
    renumber();
    return variants_.last();
}

void ProductFormScreen::removeVariant(int position)
{
    if (position < 0 || position >= variants_.size()) return;
    // Deferred deletion, for the same reason as in removeLevel.
    variants_.takeAt(position).card->deleteLater();
    renumber();
}

// The barcode is generated on a worker; the QPointer guard skips the write when the field was
// destroyed in the meantime, e.g. its level was removed. The code is also returned to the caller.
QFuture<QString> ProductFormScreen::generateBarcode(QLineEdit* target)
{
    QPointer<QLineEdit> field(target);
    return quill::runOnWorker([] { return ProductController::generateUniqueBarcode(); })
        .then(quill::uiThread(), [field](QString code) {
            if (field) field->setText(code);
            return code;
        });
}

void ProductFormScreen::showMessage(const QString& text)
{
    // An info bar that stays for 3000 ms.
    ui::MessageBar::show(this, text, ui::MessageBar::Kind::Info, 3000);
}

void ProductFormScreen::showFieldError(const QString& name, bool failed)
{
    // Sets the shared required-field text and shows or hides the field's error label; names
    // without a label are ignored.
    if (QLabel* label = errors_.value(name)) {
        label->setText(requiredText());
        label->setVisible(failed);
    }
}

// Name, purchase price, selling price and barcode only have to be non-empty here, whether numeric
// is checked later by strict. All four are checked without stopping early so every error shows at
// once, and a category must be selected.
bool ProductFormScreen::validate()
{
    bool ok = true;
    for (const char* name : {"name", "purchasePrice", "sellingPrice", "barcode"}) {
        const bool failed = fields_.value(QString::fromLatin1(name))->text().isEmpty();
        showFieldError(QString::fromLatin1(name), failed);
        ok = ok && !failed;
    }
    const bool noCategory = category_->currentIndex() < 0;
    categoryError_->setVisible(noCategory);
    return ok && !noCategory;
}

// Levels with alternative codes are keyed by position + 1, the same numbers fill matches when it
// parses the notes back; levels without codes are left out.
QString ProductFormScreen::composeNotes() const
{
    QMap<int, QStringList> levelCodes;
    for (int n = 0; n < levels_.size(); ++n) {
        const QStringList codes = levels_.at(n).extra->codes();
        if (!codes.isEmpty()) levelCodes.insert(n + 1, codes);
    }
    return ProductNotesBarcodes::compose(extra_->codes(), levelCodes, notes_->toPlainText());
}

// Reads every widget into a new Product and throws invalid_argument through strict when a required
// number does not parse.
Product ProductFormScreen::buildProduct() const
{
    auto text = [this](const char* name) { return fields_.value(QString::fromLatin1(name))->text(); };
    auto number = [&](const char* name) { return strict(text(name), QString::fromLatin1(name)); };
    // Margins may be empty and then count as 0, while the other numeric fields throw when empty.
    auto optionalNumber = [&](const char* name) { return text(name).trimmed().isEmpty() ? 0.0 : number(name); };
    Product p;
    p.id = product_ ? product_->id : 0;
    p.sku = text("sku");
    p.name = text("name");
    p.description = description_->toPlainText();
    p.barcode = text("barcode");
    p.unitType = text("unitType");
    p.brand = text("brand");
    p.supplierInfo = text("supplierInfo");
    // An empty reference is stored as no reference rather than an empty string.
    p.reference = text("reference").isEmpty() ? std::nullopt : std::optional<QString>(text("reference"));
    // The category id comes from the selected item's data, with 1 when nothing is selected.
    p.categoryId = category_->currentIndex() >= 0 ? category_->currentData().toLongLong() : 1;
    p.purchasePrice = number("purchasePrice");
    p.sellingPrice = number("sellingPrice");
    p.stockQuantity = number("stockQuantity");
    p.minStockAlert = number("minStockAlert");
    p.discountPercentage = number("discountPercentage");
    p.taxRate = number("taxRate");
    p.ttcPrice = number("ttcPrice");
    p.wholesalePrice = number("wholesalePrice");
    p.semiWholesalePrice = number("semiWholesalePrice");
    p.superWholesalePrice = number("superWholesalePrice");
    p.marginPercentage = optionalNumber("marginPercentage");
    p.marginAmount = optionalNumber("marginAmount");
    // An empty or unparsable date gives no expiry; a valid one is stored at the start of that day.
    const QDate expiry = QDate::fromString(text("expiryDate"), Qt::ISODate);
    p.expiryDate = expiry.isValid() ? std::optional<QDateTime>(expiry.startOfDay()) : std::nullopt;
    p.isDiscounted = flag("isDiscounted");
    p.isWeighted = flag("isWeighted");
    p.isMatierePremiere = flag("isMatierePremiere");
    p.isSallable = flag("isSallable");
    p.dailyPriceUpdate = flag("dailyPriceUpdate");
    const QDateTime now = QDateTime::currentDateTime();
    // Editing keeps the original creation date; a new product gets the current time for both
    // dates.
    p.creationDate = product_ ? product_->creationDate : now;
    p.lastUpdate = now;
    p.tags.clear();
    // Tags are split on commas and trimmed; an empty field yields a single empty tag.
    for (const QString& tag : text("tags").split(QLatin1Char(','))) p.tags << tag.trimmed();
    p.notes = composeNotes();
    for (const VariantRow& row : variants_) {
        ProductVariant v;
        v.productId = product_ ? product_->id : 0;
        v.variantType = row.type->text();
        v.variantValue = row.value->text();
        v.barcode = row.barcode->text();
        // Variant stock and price must parse, otherwise the whole build throws.
        v.stockQuantity = strict(row.stock->text(), QStringLiteral("variant stock"));
        v.price = strict(row.price->text(), QStringLiteral("variant price"));
        v.imagePaths = row.images->images();
        v.createdAt = v.lastUpdate = now;
        p.variants << v;
    }
    for (int n = 0; n < levels_.size(); ++n) {
        const LevelRow& row = levels_.at(n);
        // Level prices are optional: empty text is stored as a null value instead of 0.
        const std::optional<double> price = loose(row.price->text());
        const std::optional<double> purchase = loose(row.purchasePrice->text());
        // The level number written is the row's position, matching its title and the notes keys.
        p.collisage << QVariantMap{
            {QStringLiteral("level"), n + 1},
            {QStringLiteral("groupName"), row.groupName->text()},
            {QStringLiteral("unitType"), row.unitType->text()},
            {QStringLiteral("quantityPerGroup"), strict(row.quantity->text(), QStringLiteral("quantity per group"))},
            {QStringLiteral("barcode"), row.barcode->text().isEmpty() ? QVariant() : QVariant(row.barcode->text())},
            {QStringLiteral("price"), price ? QVariant(*price) : QVariant()},
            {QStringLiteral("purchasePrice"), purchase ? QVariant(*purchase) : QVariant()},
        };
    }
    p.isActive = true;
    return p;
}

QFuture<bool> ProductFormScreen::save()
{
    // saving_ blocks a second save while one is running; validation errors are shown by validate
    // itself.
    if (saving_ || !validate()) return QtFuture::makeReadyFuture(false);
    const QString errorPrefix = tr3(QStringLiteral("Erreur lors de l'enregistrement du produit : "),
                                    QStringLiteral("Error saving product: "), QStringLiteral("خطأ في حفظ المنتج: "));
    Product built;
    try {
        built = buildProduct();
    } catch (const std::exception& error) {
        showMessage(errorPrefix + QString::fromUtf8(error.what()));
        return QtFuture::makeReadyFuture(false);
    }
    // Every code of the form, checked in the database against every other
    // product (main, level, variant and alternative codes).
    QStringList codes{built.barcode};
    // Empty level barcodes are stored as null and turn into empty strings in this list.
    for (const QVariantMap& level : built.collisage) codes << level.value(QStringLiteral("barcode")).toString();
    for (const ProductVariant& v : built.variants) codes << v.barcode;
    codes += extra_->codes();
    for (const LevelRow& row : levels_) codes += row.extra->codes();
    // Editing excludes the product's own id; a new product that was already stored once excludes
    // the id kept in existingId_.
    const std::optional<qint64> except = product_ ? std::optional<qint64>(product_->id) : existingId_;
    saving_ = true;
    QPointer<ProductFormScreen> alive(this);
    // Pictures, the URL field and the variant pictures are copied now, so the worker steps never
    // read widgets.
    const QStringList picked = pickedImages_;
    const QString urlField = fields_.value("imageUrl")->text();
    QList<QStringList> variantImages;
    for (const VariantRow& row : variants_) variantImages << row.images->images();
    DepotProvider* depots = &providers().depotProvider();
    ProductProvider* products = &providers().productProvider();
    // A new product is inserted only when no id exists yet; once it is stored, existingId_ holds
    // its id, so saving the form again updates that product instead of inserting another.
    const bool insert = !product_ && !existingId_;

    return quill::runOnWorker([codes, except] { return ProductController::findTakenBarcode(codes, except); })
        .then(quill::uiThread(), [=, this](std::optional<QString> taken) -> QFuture<bool> {
            // A form that was closed meanwhile stops the chain with false.
            if (!alive) return QtFuture::makeReadyFuture(false);
            // A barcode already used by another product stops the save and clears saving_ so the
            // user can correct it.
            if (taken) {
                saving_ = false;
                showMessage(tr3(QStringLiteral("Le code-barres %1 existe déjà"), QStringLiteral("Barcode %1 already exists"),
                                QStringLiteral("الباركود %1 موجود مسبقًا")).arg(*taken));
                return QtFuture::makeReadyFuture(false);
            }
            auto product = std::make_shared<Product>(built);
            // Insert returns the new id; otherwise the id is the edited product's or the one kept
            // from an earlier save.
            QFuture<qint64> stored = insert ? products->addProduct(depots, *product)
                                            : [&]() {
                                                  product->id = product_ ? product_->id : *existingId_;
                                                  return QtFuture::makeReadyFuture(product->id);
                                              }();
            return stored
                .then(quill::uiThread(), [=, this](qint64 id) {
                    // The id is remembered even if a later step fails, so a retry updates this
                    // product.
                    if (alive) existingId_ = id;
                    product->id = id;
                    // The pictures go to the product-images folder on a worker.
                    return quill::runOnWorker([product, picked, urlField, variantImages] {
                        product->saveImages(picked);
                        QStringList urls;
                        // The URL field is split on commas, trimmed and de-duplicated, skipping
                        // empty parts.
                        for (const QString& part : urlField.split(QLatin1Char(','))) {
                            const QString url = part.trimmed();
                            if (!url.isEmpty() && !urls.contains(url)) urls << url;
                        }
                        if (!urls.isEmpty()) {
                            QStringList paths = urls;
                            for (const QString& path : product->imagePaths)
                                if (!isWebPath(path) && !paths.contains(path)) paths << path;
                            product->imagePaths = paths;
                        }
                        // Each variant's pictures are stored through a temporary Product with the
                        // same id and copied into the variant; variants and picture lists are
                        // paired by index up to the shorter list.
                        for (qsizetype n = 0; n < product->variants.size() && n < variantImages.size(); ++n) {
                            Product holder;
                            holder.id = product->id;
                            holder.saveImages(variantImages.at(n));
                            product->variants[n].imagePaths = holder.imagePaths;
                        }
                    });
                })
                .unwrap()
                .then(quill::uiThread(), [=, this] { return products->updateProduct(depots, *product); })
                .unwrap()
                .then(quill::uiThread(), [=, this] { return products->loadProducts(depots); })
                .unwrap()
                .then(quill::uiThread(), [=, this] {
                    if (!alive) return false;
                    saving_ = false;
                    // isInsert_ tells whether the form was opened without a product, so a form
                    // opened from a variant source reports an insert.
                    emit saved(isInsert_, *product);
                    closePage(this);
                    return true;
                });
        })
        .unwrap()
        .onFailed(quill::uiThread(), [=, this](const std::exception& error) {
            if (!alive) return false;
            saving_ = false;
            showMessage(errorPrefix + QString::fromUtf8(error.what()));
            return false;
        });
}

void ProductFormScreen::openCreateNewVariant()
{
    // The variant is seeded from the current form, including unsaved edits; nothing is saved here.
    if (!validate()) return;
    Product copy;
    try {
        copy = buildProduct();
    } catch (const std::exception& error) {
        showMessage(QString::fromUtf8(error.what()));
        return;
    }
    // The copy drops its barcode; the new form also clears its barcode field because it fills with
    // copy = true.
    copy.barcode.clear();
    // The current page is replaced, so unsaved changes on it are not kept.
    replacePage(this, new ProductFormScreen(std::nullopt, copy));
}

// ------------------------------------------------------------ lookups

bool ProductFormScreen::looksLikeBarcode(const QString& text)
{
    // Spaces and hyphens are removed, then 8 to 14 ASCII digits must remain: "4006-3810 3" becomes
    // "400638103", nine digits, so it counts; "12345" is too short.
    QString digits;
    for (const QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('-')) digits += c;
    if (digits.size() < 8 || digits.size() > 14) return false;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

void ProductFormScreen::setLookupBusy(bool busy)
{
    lookupBusy_ = busy;
    // The overlay is not in a layout, so it is resized to the whole form each time before it is
    // shown and raised.
    overlay_->setGeometry(rect());
    overlay_->setVisible(busy);
    overlay_->raise();
    // lookupFinished is emitted only when a lookup ends.
    if (!busy) emit lookupFinished();
}

void ProductFormScreen::searchProductInfo(bool preferName)
{
    // Only one lookup runs at a time; a request during a running lookup is ignored.
    if (lookupBusy_) return;
    const QString barcode = fields_.value("barcode")->text().trimmed();
    const QString name = fields_.value("name")->text().trimmed();
    // From the barcode field, a barcode-like code goes straight to the barcode lookup.
    if (!preferName && looksLikeBarcode(barcode)) {
        lookupBarcode(barcode);
        return;
    }
    // The preferred field is used unless it is empty, then the other one: preferName with an empty
    // name searches the barcode text.
    const QString query = preferName ? (name.isEmpty() ? barcode : name) : (barcode.isEmpty() ? name : barcode);
    if (query.isEmpty()) {
        showMessage(requiredText());
        return;
    }
    // A query that looks like a barcode, even from the name field, uses the barcode lookup.
    if (looksLikeBarcode(query)) {
        lookupBarcode(query);
        return;
    }
    if (query.size() < 2) {
        showMessage(tr3(QStringLiteral("Saisissez au moins 2 caractères"), QStringLiteral("Type at least 2 characters to search"),
                        QStringLiteral("اكتب حرفين على الأقل للبحث")));
        return;
    }
    setLookupBusy(true);
    QPointer<ProductFormScreen> alive(this);
    const DepotScope scope = scopeOf(&providers().depotProvider());
    // The local catalogue is searched first, for at most 12 results in the current depot scope; an
    // error gives an empty list so the public search still runs.
    quill::runOnWorker([query, scope] {
        try {
            return ProductController().searchProducts(query, scope, 12);
        } catch (const std::exception&) {
            return QList<Product>();  // the public database may still answer
        }
    }).then(quill::uiThread(), [this, alive, query](const QList<Product>& catalogue) {
        if (!alive) return;
        // The public name search runs only after the local results are in, so both lists can be
        // merged.
        OpenFoodFactsService::searchProductsByName(query, cosmetics_, this, [this, alive, catalogue](QList<QVariantMap> records) {
            if (!alive) return;
            setLookupBusy(false);
            // Public hits whose barcode is already in the local results are dropped, so a product
            // is listed only once.
            QStringList seen;
            for (const Product& p : catalogue)
                if (!p.barcode.isEmpty()) seen << p.barcode;
            QList<QVariantMap> publicHits;
            for (const QVariantMap& r : records) {
                const QString code = r.value(QStringLiteral("barcode")).toString().trimmed();
                if (!code.isEmpty() && seen.contains(code)) continue;
                publicHits << r;
            }
            const qsizetype total = catalogue.size() + publicHits.size();
            if (total == 0) {
                showMessage(tr3(QStringLiteral("Aucun produit trouvé"), QStringLiteral("No products found"),
                                QStringLiteral("لم يتم العثور على منتجات")));
                return;
            }
            // A single result is taken at once; several open a chooser.
            int chosen = 0;
            if (total > 1) {
                QDialog dialog(this);
                dialog.setWindowTitle(tr3(QStringLiteral("Choisir un produit"), QStringLiteral("Select a product"), QStringLiteral("اختر منتجاً")));
                auto* layout = new QVBoxLayout(&dialog);
                auto* list = new QListWidget(&dialog);
                list->setMinimumSize(480, 420);
                const QString mine = tr3(QStringLiteral("Dans votre catalogue"), QStringLiteral("In your catalog"), QStringLiteral("في كتالوجك"));
                // Local products are listed before public hits, so a row index below the catalogue
                // size means a local product.
                for (const Product& p : catalogue)
                    list->addItem(p.name + QLatin1Char('\n') + QStringList({p.barcode, p.brand, mine}).filter(QRegularExpression(".")).join(QStringLiteral(" · ")));
                for (const QVariantMap& r : publicHits)
                    list->addItem(r.value(QStringLiteral("name")).toString() + QLatin1Char('\n')
                                  + QStringList({r.value(QStringLiteral("barcode")).toString(), r.value(QStringLiteral("brand")).toString(),
                                                 QStringLiteral("Open Food Facts")}).filter(QRegularExpression(".")).join(QStringLiteral(" · ")));
                layout->addWidget(list);
                auto* cancel = new QPushButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), &dialog);
                layout->addWidget(cancel, 0, Qt::AlignRight);
                connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
                connect(list, &QListWidget::itemClicked, &dialog, &QDialog::accept);
                // Cancelling, or the form closing while the dialog is open, leaves the form
                // unchanged.
                if (dialog.exec() != QDialog::Accepted || !alive) return;
                chosen = list->currentRow();
            }
            // A local product is loaded with populateFromProduct; a public record only fills the
            // fields it provides.
            if (chosen < catalogue.size()) {
                populateFromProduct(catalogue.at(chosen));
                showMessage(tr3(QStringLiteral("Produit local existant chargé"), QStringLiteral("Existing local product loaded"),
                                QStringLiteral("تم تحميل منتج محلي موجود")));
            } else {
                applyPublicRecord(publicHits.at(chosen - catalogue.size()));
                showMessage(tr3(QStringLiteral("Détails importés depuis Open Food Facts"),
                                QStringLiteral("Product details imported from Open Food Facts"),
                                QStringLiteral("تم استيراد التفاصيل من Open Food Facts")));
            }
        });
    });
}

void ProductFormScreen::lookupBarcode(const QString& code)
{
    setLookupBusy(true);
    // The code is written into the barcode field first, so a later picture download and the saved
    // form use it.
    fields_.value("barcode")->setText(code);
    QPointer<ProductFormScreen> alive(this);
    // The local database is asked first; the public service is asked only when no product has this
    // code.
    ProductProvider::getProductByBarcode(&providers().depotProvider(), code)
        .then(quill::uiThread(), [this, alive, code](std::optional<Product> found) {
            if (!alive) return;
            if (found) {
                setLookupBusy(false);
                populateFromProduct(*found);
                showMessage(tr3(QStringLiteral("Produit local existant chargé"), QStringLiteral("Existing local product loaded"),
                                QStringLiteral("تم تحميل منتج محلي موجود")));
                return;
            }
            OpenFoodFactsService::fetchProductByBarcode(code, cosmetics_, this, [this, alive](std::optional<QVariantMap> record) {
                if (!alive) return;
                setLookupBusy(false);
                if (record) {
                    applyPublicRecord(*record);
                    showMessage(tr3(QStringLiteral("Détails importés depuis Open Food Facts"),
                                    QStringLiteral("Product details imported from Open Food Facts"),
                                    QStringLiteral("تم استيراد التفاصيل من Open Food Facts")));
                } else {
                    showMessage(tr3(QStringLiteral("Aucun produit trouvé"), QStringLiteral("No products found"),
                                    QStringLiteral("لم يتم العثور على منتجات")));
                }
            });
        })
        .onFailed(quill::uiThread(), [this, alive](const std::exception& error) {
            if (!alive) return;
            setLookupBusy(false);
            showMessage(QString::fromUtf8(error.what()));
        });
}

void ProductFormScreen::applyPublicRecord(const QVariantMap& record)
{
    // Maps public record keys to form field names; only non-empty values overwrite, so a record
    // without a brand keeps the brand already typed.
    const QList<std::pair<const char*, const char*>> mapping = {
        {"name", "name"}, {"brand", "brand"}, {"unit_type", "unitType"}, {"tags", "tags"},
        {"supplier_info", "supplierInfo"}, {"barcode", "barcode"}, {"image_url", "imageUrl"}};
    for (const auto& [key, name] : mapping) {
        const QString value = record.value(QString::fromLatin1(key)).toString().trimmed();
        if (!value.isEmpty()) fields_.value(QString::fromLatin1(name))->setText(value);
    }
    const QString description = record.value(QStringLiteral("description")).toString().trimmed();
    if (!description.isEmpty()) description_->setPlainText(description);
    // A picture is downloaded only when none of the picked images is a web address; the URL is
    // also written into the URL field by the mapping above.
    bool hasWeb = false;
    for (const QString& path : pickedImages_) hasWeb = hasWeb || isWebPath(path);
    const QString url = record.value(QStringLiteral("image_url")).toString().trimmed();
    if (!hasWeb && !url.isEmpty()) downloadImage(url, fields_.value("barcode")->text().trimmed());
}

void ProductFormScreen::downloadImage(const QString& url, const QString& barcode)
{
    // The manager belongs to this download and is deleted together with the reply when it
    // finishes.
    auto* network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url)};
    // A picture that does not come within the time is given up.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network->get(request);
    // The picker's change count is taken now, so a picture chosen by the user during the download
    // is not replaced.
    const int changesBefore = images_->changeCount();
    QPointer<ProductFormScreen> alive(this);
    connect(reply, &QNetworkReply::finished, this, [this, alive, reply, network, barcode, changesBefore] {
        reply->deleteLater();
        network->deleteLater();
        // A closed form or a network error, including the 15 s timeout, drops the download without
        // a message.
        if (!alive || reply->error() != QNetworkReply::NoError) return;
        // Pictures the user chose meanwhile stay.
        if (images_->changeCount() != changesBefore) return;
        // The picture is written to the Documents folder as "<barcode>.jpg", replacing a file of
        // that name, and becomes the only picked image.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(sanitizedName(barcode) + QStringLiteral(".jpg"));
        QFile file(path);
        // A file that cannot be opened ends the download silently.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        file.write(reply->readAll());
        file.close();
        images_->setImages({path});
    });
}

void ProductFormScreen::scanInto(QLineEdit* field, std::function<void()> then)
{
    // The QPointer guards the field while the modal scanner runs, in case it is destroyed
    // meanwhile.
    QPointer<QLineEdit> target(field);
    ProductBarcodeScannerScreen scanner(this);
    if (scanner.exec() != QDialog::Accepted || !target) return;
    const QString code = scanner.code().trimmed();
    // An empty scan leaves the field as it was and skips the follow-up.
    if (code.isEmpty()) return;
    target->setText(code);
    // then runs only after a non-empty code was written into the field.
    then();
}

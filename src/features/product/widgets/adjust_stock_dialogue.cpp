/*
 * Builds and runs the stock adjustment dialog: a quantity field checked as the user types, a
 * packaging level combo, an add/remove toggle and an optional description. validate and
 * setAdjustmentType keep the error label and type_ current, and both end in refreshButtons, which
 * derives the submit button's colour and enabled state from them and from busy_. submit resolves
 * the user and depot, sends the change through the product provider, and on every outcome reloads
 * the products before clearing busy_. While busy_ is set the inputs are disabled and reject
 * refuses to close.
 */
#include "features/product/widgets/adjust_stock_dialogue.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/product/providers/product_provider.h"
#include "core/utils/worker_task.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Prints up to 15 significant digits and adds ".0" to whole numbers, e.g. 5 gives "5.0", 2.5 stays
// "2.5", and 1e20 stays "1e+20" because it has an exponent.
QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

std::optional<double> pointNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

AdjustStockDialog::AdjustStockDialog(const Product& product, QWidget* parent) : QDialog(parent), product_(product)
{
    setObjectName(QStringLiteral("adjustStockDialog"));
    setWindowTitle(tr3(QStringLiteral("Ajuster le stock pour "), QStringLiteral("Adjust Stock for "),
                       QStringLiteral("تعديل المخزون لـ ")) + product.name);
    setMaximumWidth(500);
    setMinimumWidth(420);
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const ThemeData& theme = AppTheme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel;
    badge->setPixmap(ui::pixmap(ui::Icon::inventory, theme.primary, 28));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(cssColor(withOpacity(theme.primary, 0.12))));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(tr3(QStringLiteral("Ajuster le stock pour "), QStringLiteral("Adjust Stock for "),
                                 QStringLiteral("تعديل المخزون لـ ")));
    title->setStyleSheet(QStringLiteral("font-weight:600;font-size:16px;"));
    // The name is elided on the right at 340 pixels of the dialog font so a long product name does
    // not widen the header.
    auto* name = new QLabel(QFontMetrics(font()).elidedText(product.name, Qt::ElideRight, 340));
    name->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(theme.primary.name()));
    titles->addWidget(title);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    auto line = [layout] {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color:#DDDDDD;"));
        layout->addWidget(divider);
    };
    line();

    layout->addWidget(new QLabel(tr3(QStringLiteral("Quantité"), QStringLiteral("Quantity"), QStringLiteral("الكمية"))));
    quantity_ = new QLineEdit;
    quantity_->setObjectName(QStringLiteral("quantityField"));
    quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(quantity_);
    error_ = new QLabel;
    error_->setStyleSheet(QStringLiteral("color:%1;").arg(theme.error.name()));
    error_->hide();
    layout->addWidget(error_);

    layout->addWidget(new QLabel(tr3(QStringLiteral("Type d'unité"), QStringLiteral("Unit Type"), QStringLiteral("نوع الوحدة"))));
    level_ = new QComboBox;
    level_->setObjectName(QStringLiteral("levelBox"));
    // Item data is the packaging level: 0 for the base unit, n + 1 for collisage entry n.
    // generatedDescription and the adjustStock call read it back through currentData.
    level_->addItem(tr3(QStringLiteral("Nom du groupe"), QStringLiteral("Group Name"), QStringLiteral("اسم المجموعة"))
                        + QStringLiteral(" (") + product.unitType + QLatin1Char(')'),
                    0);
    for (qsizetype n = 0; n < product.collisage.size(); ++n) {
        const QVariantMap& entry = product.collisage.at(n);
        level_->addItem(entry.value(QStringLiteral("groupName")).toString() + QStringLiteral(" (")
                            + entry.value(QStringLiteral("unitType")).toString() + QLatin1Char(')'),
                        int(n + 1));
    }
    layout->addWidget(level_);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    add_ = new QToolButton;
    remove_ = new QToolButton;
    add_->setText(tr3(QStringLiteral("Ajouter du stock"), QStringLiteral("Add Stock"), QStringLiteral("إضافة مخزون")));
    remove_->setText(tr3(QStringLiteral("Retirer du stock"), QStringLiteral("Remove Stock"), QStringLiteral("إزالة مخزون")));
    add_->setIcon(ui::icon(ui::Icon::add, QColor(0x2E7D32), 18));
    remove_->setIcon(ui::icon(ui::Icon::remove, QColor(0xC62828), 18));
    for (QToolButton* b : {add_, remove_}) {
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(36);
        segments->addWidget(b);
    }
    // The group makes the two checkable buttons exclusive; add_ starts checked to match the
    // default type_ "adjustment_add".
    auto* group = new QButtonGroup(this);
    group->addButton(add_);
    group->addButton(remove_);
    add_->setChecked(true);
    connect(add_, &QToolButton::clicked, this, [this] { setAdjustmentType(QStringLiteral("adjustment_add")); });
    connect(remove_, &QToolButton::clicked, this, [this] { setAdjustmentType(QStringLiteral("adjustment_remove")); });
    layout->addLayout(segments);

    layout->addWidget(new QLabel(tr3(QStringLiteral("Description"), QStringLiteral("Description"), QStringLiteral("الوصف"))));
    description_ = new QPlainTextEdit;
    description_->setObjectName(QStringLiteral("descriptionField"));
    description_->setFixedHeight(QFontMetrics(font()).lineSpacing() * 2 + 16);
    layout->addWidget(description_);
    line();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
    cancel_->setFlat(true);
    submit_ = new QPushButton(tr3(QStringLiteral("Soumettre"), QStringLiteral("Submit"), QStringLiteral("إرسال")));
    submit_->setObjectName(QStringLiteral("submitButton"));
    buttons->addWidget(cancel_);
    buttons->addWidget(submit_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit_, &QPushButton::clicked, this, &AdjustStockDialog::submit);
    // Every edit revalidates, so the error label and submit button follow the text; Enter submits
    // through the same guards as the button.
    connect(quantity_, &QLineEdit::textChanged, this, &AdjustStockDialog::validate);
    connect(quantity_, &QLineEdit::returnPressed, this, &AdjustStockDialog::submit);
    quantity_->setFocus();
    // Run once here so submit starts disabled while the field is empty.
    refreshButtons();
}

QString AdjustStockDialog::errorText() const
{
    // isVisibleTo judges visibility relative to the dialog, so the answer is right even before the
    // dialog is shown; a hidden label means no error and yields an empty string.
    return error_->isVisibleTo(const_cast<AdjustStockDialog*>(this)) ? error_->text() : QString();
}

void AdjustStockDialog::setAdjustmentType(const QString& type)
{
    // Any type other than "adjustment_add" checks the remove button.
    type_ = type;
    (type == QLatin1String("adjustment_add") ? add_ : remove_)->setChecked(true);
    refreshButtons();
}

void AdjustStockDialog::validate()
{
    const QString text = quantity_->text();
    const std::optional<double> value = pointNumber(text);
    // Empty text is not flagged, only text that fails to parse or is 0 or below, e.g. "abc", "0"
    // and "-1" show the error while "" does not; refreshButtons blocks the empty case instead.
    const bool invalid = !text.isEmpty() && (!value || *value <= 0);
    error_->setText(tr3(QStringLiteral("Veuillez entrer une quantité valide"), QStringLiteral("Please enter a valid quantity"),
                        QStringLiteral("يرجى إدخال كمية صالحة")));
    error_->setVisible(invalid);
    refreshButtons();
}

void AdjustStockDialog::refreshButtons()
{
    // The colour follows the type by substring: a type containing "add" gets green, any other red.
    const bool adding = type_.contains(QLatin1String("add"));
    submit_->setText(busy_ ? QStringLiteral("…")
                           : tr3(QStringLiteral("Soumettre"), QStringLiteral("Submit"), QStringLiteral("إرسال")));
    submit_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;padding:6px 18px;}"
                                          "QPushButton:disabled{background:#BDBDBD;}")
                               .arg(adding ? QStringLiteral("#2E7D32") : QStringLiteral("#C62828")));
    // Submit needs no visible error, non-empty text and no request in flight; the other inputs and
    // Cancel are disabled only while busy.
    const bool ready = errorText().isEmpty() && !quantity_->text().isEmpty() && !busy_;
    submit_->setEnabled(ready);
    quantity_->setEnabled(!busy_);
    description_->setEnabled(!busy_);
    level_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
}

void AdjustStockDialog::setBusy(bool busy)
{
    busy_ = busy;
    refreshButtons();
}

QString AdjustStockDialog::generatedDescription(double quantity) const
{
    // Level 0, or a value past the collisage list, falls back to the product's base unit type;
    // level k uses entry k − 1.
    const int level = level_->currentData().toInt();
    QString unit = product_.unitType;
    if (level > 0 && level <= product_.collisage.size())
        unit = product_.collisage.at(level - 1).value(QStringLiteral("unitType")).toString();
    const QString label = type_ == QLatin1String("adjustment_add")
        ? tr3(QStringLiteral("Ajouter du stock"), QStringLiteral("Add Stock"), QStringLiteral("إضافة مخزون"))
        : tr3(QStringLiteral("Retirer du stock"), QStringLiteral("Remove Stock"), QStringLiteral("إزالة مخزون"));
    // E.g. adding 3 at a level whose unit type is "box" gives "Add Stock (3.0 box)" in English.
    return label + QStringLiteral(" (") + shortestDecimal(quantity) + QLatin1Char(' ') + unit + QLatin1Char(')');
}

void AdjustStockDialog::submit()
{
    // The guards repeat the button's enabled conditions because Enter in the quantity field calls
    // submit directly.
    if (busy_ || !errorText().isEmpty() || quantity_->text().isEmpty()) return;
    const std::optional<double> quantity = pointNumber(quantity_->text());
    if (!quantity || *quantity <= 0) return;
    setBusy(true);
    AppProviders& providers = AppProviders::instance();
    const std::optional<User>& user = providers.userProvider().currentUser();
    DepotProvider& depots = providers.depotProvider();
    // A user allowed to manage depots adjusts the currently selected depot, any other user the
    // user's own depotId; with no user, or no selected depot, depotId stays empty.
    std::optional<qint64> depotId;
    if (user) {
        if (AppPermissionService::canManageDepots(user)) {
            const auto depot = depots.currentDepot();
            if (depot) depotId = depot->id;
        } else {
            depotId = user->depotId;
        }
    }
    // The callbacks run later on the UI thread, possibly after the dialog is destroyed; alive is
    // null then, and each callback checks it before touching the dialog.
    QPointer<AdjustStockDialog> alive(this);
    // finish reloads the products and only then clears busy_, so the dialog stays locked until the
    // reload completes on every path.
    auto finish = [alive, &providers, &depots] {
        providers.productProvider().loadProducts(&depots).then(quill::uiThread(), [alive] {
            if (alive) alive->setBusy(false);
        });
    };
    // Without a user or depot nothing is sent, but the products are still reloaded and busy_
    // cleared through finish.
    if (!user || !depotId) {
        ui::MessageBar::show(this, QStringLiteral("Error: ") + (user ? QStringLiteral("No depot available")
                                                                     : QStringLiteral("No user signed in")),
                             ui::MessageBar::Kind::Error, 4000);
        finish();
        return;
    }
    const QString description = description_->toPlainText().isEmpty() ? generatedDescription(*quantity)
                                                                       : description_->toPlainText();
    providers.productProvider()
        .adjustStock(&depots, product_.id, type_, description, *depotId, *quantity, level_->currentData().toInt())
        .then(quill::uiThread(), [alive, finish] {
            if (alive) {
                // The success message goes to the parent when there is one, since accept closes
                // this dialog.
                ui::MessageBar::show(alive->parentWidget() ? alive->parentWidget() : alive.data(),
                                     QStringLiteral("Stock adjusted successfully"), ui::MessageBar::Kind::Success, 4000);
                alive->accept();
            }
            finish();
        })
        .onFailed(quill::uiThread(), [alive, finish](const std::exception& error) {
            // The message is shown on the dialog, which stays open so the user can retry once
            // finish clears busy_.
            if (alive)
                ui::MessageBar::show(alive, QStringLiteral("Error: ") + QString::fromUtf8(error.what()),
                                     ui::MessageBar::Kind::Error, 4000);
            finish();
        });
}

void AdjustStockDialog::reject()
{
    if (busy_) return;  // closing waits for the change and the reload
    QDialog::reject();
}

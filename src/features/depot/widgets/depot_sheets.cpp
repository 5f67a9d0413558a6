#include "features/depot/widgets/depot_sheets.h"

#include "core/bootstrap/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/helpers/value_helpers.h"
#include "features/depot/providers/depot_provider.h"
#include "ui/theme/app_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace depotui {

QString money(double value)
{
    const double rounded = std::round(value);  // halves away from zero
    return QLocale().toString(static_cast<qlonglong>(rounded)) + QLatin1Char(' ') + StoreDetails::current().currency;
}

QString qty(double value)
{
    return value == std::floor(value) ? QString::number(static_cast<qlonglong>(value)) : QString::number(value, 'f', 2);
}

QColor successColor(const QWidget* w)
{
    return w->palette().color(QPalette::Window).lightness() < 128 ? QColor(0xFF34C759) : QColor(0xFF179D43);
}

QColor warningColor(const QWidget* w)
{
    return w->palette().color(QPalette::Window).lightness() < 128 ? QColor(0xFFFF9500) : QColor(0xFFB54708);
}

QColor dangerColor(const QWidget*)
{
    return AppTheme::current().error;
}

}  // namespace depotui

namespace {

QLineEdit* quantityEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("quantityField"));
    edit->setPlaceholderText(QStringLiteral("0"));
    edit->setAlignment(Qt::AlignCenter);
    QFont f = edit->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    edit->setFont(f);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    return edit;
}

QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, depotui::dangerColor(parent));
    label->setPalette(p);
    label->setWordWrap(true);
    label->hide();
    return label;
}

void showError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

std::optional<QString> cleaned(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QString failureText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

}  // namespace

DepotFormDialog::DepotFormDialog(const std::optional<Depot>& existing, QWidget* parent)
    : QDialog(parent), existing_(existing)
{
    setWindowTitle(existing ? tr3("Modifier le dépôt", "Edit Depot", "تعديل المستودع")
                            : tr3("Ajouter un dépôt", "Add Depot", "إضافة مستودع"));
    auto* layout = new QVBoxLayout(this);
    auto field = [&](const QString& label, const QString& value) {
        layout->addWidget(new QLabel(label, this));
        auto* edit = new QLineEdit(value, this);
        layout->addWidget(edit);
        return edit;
    };
    name_ = field(tr3("Nom", "Name", "الاسم"), existing ? existing->name : QString());
    nameError_ = errorLabel(this);
    layout->addWidget(nameError_);
    location_ = field(tr3("Emplacement", "Location", "الموقع"), existing ? existing->location.value_or(QString()) : QString());
    description_ = field(tr3("Description", "Description", "الوصف"),
                         existing ? existing->description.value_or(QString()) : QString());
    failure_ = errorLabel(this);
    layout->addWidget(failure_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    saveButton_ = new QPushButton(existing ? tr3("Enregistrer", "Save", "حفظ") : tr3("Ajouter", "Add", "إضافة"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, &DepotFormDialog::save);
    name_->setFocus();
}

void DepotFormDialog::save()
{
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showError(nameError_, tr3("Nom", "Name", "الاسم"));
        return;
    }
    showError(nameError_, {});
    saveButton_->setEnabled(false);
    DepotProvider& depots = AppProviders::instance().depotProvider();
    try {
        if (existing_) {
            // An emptied field clears the stored value.
            depots.updateDepot(existing_->copyWith(name, std::make_optional(cleaned(description_->text())),
                                                   std::make_optional(cleaned(location_->text()))));
        } else {
            depots.createDepot(name, cleaned(description_->text()), cleaned(location_->text()));
        }
        accept();
    } catch (const std::exception& e) {
        saveButton_->setEnabled(true);
        showError(failure_, failureText(e));
    }
}

LevelPicker::LevelPicker(const Product& product, QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto add = [&](int level, const QString& label) {
        auto* chip = new QPushButton(label, this);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("level%1").arg(level));
        group_->addButton(chip, level);
        row->addWidget(chip);
    };
    add(0, product.unitType);
    for (const QVariantMap& level : product.collisage)
        add(quill::i(level.value(QStringLiteral("level"))), quill::s(level.value(QStringLiteral("groupName"))));
    row->addStretch();
    group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        level_ = id;
        emit levelChanged(id);
    });
}

void LevelPicker::setLevel(int level)
{
    if (QAbstractButton* b = group_->button(level)) b->click();
}

SetQuantitySheet::SetQuantitySheet(const Product& product, SaveAction save, QWidget* parent)
    : QDialog(parent), save_(std::move(save))
{
    setWindowTitle(tr3("Définir la quantité", "Set Quantity", "تحديد الكمية"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(windowTitle(), product.name.toHtmlEscaped()), this);
    layout->addWidget(title);
    if (!product.collisage.isEmpty()) {
        layout->addWidget(new QLabel(QStringLiteral("Packaging level"), this));
        levels_ = new LevelPicker(product, this);
        layout->addWidget(levels_);
    }
    quantity_ = quantityEdit(this);
    layout->addWidget(quantity_);
    error_ = errorLabel(this);
    layout->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    saveButton_ = new QPushButton(tr3("Enregistrer", "Save", "حفظ"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(saveButton_, 2);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, &SetQuantitySheet::save);
    connect(quantity_, &QLineEdit::returnPressed, this, &SetQuantitySheet::save);
    quantity_->setFocus();
}

void SetQuantitySheet::save()
{
    bool ok = false;
    const double value = quantity_->text().toDouble(&ok);
    if (!ok || value < 0) {
        showError(error_, tr3("Veuillez entrer une quantité valide", "Please enter a valid quantity", "يرجى إدخال كمية صالحة"));
        return;
    }
    showError(error_, {});
    saveButton_->setEnabled(false);
    try {
        save_(value, levels_ ? levels_->level() : 0);
        accept();
    } catch (const std::exception& e) {
        saveButton_->setEnabled(true);
        showError(error_, failureText(e));
    }
}

StockTransferSheet::StockTransferSheet(const Product& product, const Depot& source, const QList<Depot>& targets,
                                       ConfirmAction confirm, QWidget* parent)
    : QDialog(parent), product_(product), source_(source), targets_(targets), confirm_(std::move(confirm))
{
    setWindowTitle(QStringLiteral("Transfer Stock"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    dots_ = new QLabel(this);
    layout->addWidget(new QLabel(QStringLiteral("<b>Transfer Stock</b><br>") + product.name.toHtmlEscaped(), this));
    layout->addWidget(dots_);
    auto* badge = new QLabel(QStringLiteral("Available: %1 %2").arg(depotui::qty(product.stockQuantity), product.unitType), this);
    QPalette bp = badge->palette();
    bp.setColor(QPalette::WindowText, product.stockQuantity > product.minStockAlert ? depotui::successColor(this)
                                                                                    : depotui::warningColor(this));
    badge->setPalette(bp);
    layout->addWidget(badge);

    pages_ = new QStackedWidget(this);
    auto* choose = new QWidget(pages_);
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->addWidget(new QLabel(QStringLiteral("Select destination depot"), choose));
    for (int n = 0; n < targets_.size(); ++n) {
        const Depot& d = targets_.at(n);
        QString text = d.name;
        if (d.location && !d.location->isEmpty()) text += QStringLiteral("\n") + *d.location;
        auto* option = new QPushButton(text, choose);
        option->setCheckable(true);
        option->setObjectName(QStringLiteral("target%1").arg(n));
        connect(option, &QPushButton::clicked, this, [this, n] { chooseTarget(n); });
        options_ << option;
        chooseLayout->addWidget(option);
    }
    chooseLayout->addStretch();
    pages_->addWidget(choose);

    auto* amount = new QWidget(pages_);
    auto* amountLayout = new QVBoxLayout(amount);
    if (!product.collisage.isEmpty()) {
        amountLayout->addWidget(new QLabel(QStringLiteral("Packaging level"), amount));
        levels_ = new LevelPicker(product, amount);
        connect(levels_, &LevelPicker::levelChanged, this, [this] { refresh(); });
        amountLayout->addWidget(levels_);
    }
    amountLayout->addWidget(new QLabel(QStringLiteral("Quantity to transfer"), amount));
    quantity_ = quantityEdit(amount);
    connect(quantity_, &QLineEdit::textChanged, this, [this] { refresh(); });
    amountLayout->addWidget(quantity_);
    approx_ = new QLabel(amount);
    approx_->setAlignment(Qt::AlignCenter);
    amountLayout->addWidget(approx_);
    fieldError_ = errorLabel(amount);
    amountLayout->addWidget(fieldError_);
    amountLayout->addStretch();
    pages_->addWidget(amount);

    auto* reviewPage = new QWidget(pages_);
    auto* reviewLayout = new QVBoxLayout(reviewPage);
    review_ = new QLabel(reviewPage);
    review_->setTextFormat(Qt::PlainText);
    reviewLayout->addWidget(review_);
    error_ = errorLabel(reviewPage);
    reviewLayout->addWidget(error_);
    reviewLayout->addStretch();
    pages_->addWidget(reviewPage);
    layout->addWidget(pages_);

    auto* buttons = new QHBoxLayout;
    backButton_ = new QPushButton(QStringLiteral("Back"), this);
    mainButton_ = new QPushButton(this);
    mainButton_->setObjectName(QStringLiteral("mainButton"));
    buttons->addWidget(backButton_, 1);
    buttons->addWidget(mainButton_, 2);
    layout->addLayout(buttons);
    connect(backButton_, &QPushButton::clicked, this, &StockTransferSheet::back);
    connect(mainButton_, &QPushButton::clicked, this, &StockTransferSheet::next);
    refresh();
}

void StockTransferSheet::chooseTarget(int index)
{
    if (index < 0 || index >= targets_.size()) return;
    target_ = index;
    refresh();
}

QString StockTransferSheet::fieldError() const { return fieldError_->isVisible() || !fieldError_->text().isEmpty() ? fieldError_->text() : QString(); }
QString StockTransferSheet::errorText() const { return error_->text(); }
QString StockTransferSheet::reviewText() const { return review_->text(); }

QString StockTransferSheet::levelLabel() const
{
    const int level = levels_ ? levels_->level() : 0;
    if (level == 0) return product_.unitType;
    for (const QVariantMap& entry : product_.collisage) {
        if (quill::i(entry.value(QStringLiteral("level"))) == level)
            return QStringLiteral("%1 (%2)").arg(quill::s(entry.value(QStringLiteral("groupName"))),
                                                 quill::s(entry.value(QStringLiteral("unitType"))));
    }
    return QStringLiteral("? (?)");
}

double StockTransferSheet::pieces() const
{
    return product_.convertToPieces(levels_ ? levels_->level() : 0, quantityValue_);
}

void StockTransferSheet::refresh()
{
    pages_->setCurrentIndex(step_);
    QStringList dots;
    for (int n = 0; n < 3; ++n) dots << (n <= step_ ? QStringLiteral("●") : QStringLiteral("○"));
    dots_->setText(dots.join(QLatin1Char(' ')));
    for (int n = 0; n < options_.size(); ++n) options_[n]->setChecked(target_ == n);
    const int level = levels_ ? levels_->level() : 0;
    bool ok = false;
    const double typed = quantity_->text().toDouble(&ok);
    approx_->setVisible(!quantity_->text().isEmpty() && level > 0);
    approx_->setText(QStringLiteral("≈ %1 %2").arg(depotui::qty(product_.convertToPieces(level, ok ? typed : 0)),
                                                 product_.unitType));
    backButton_->setVisible(step_ > 0);
    mainButton_->setText(step_ == 0 ? QStringLiteral("Select depot")
                                    : step_ == 1 ? QStringLiteral("Review") : QStringLiteral("Confirm Transfer"));
    if (step_ == 2 && target_) {
        QString text = QStringLiteral("Product: %1\nFrom: %2\n↓\nTo: %3\nQuantity: %4 %5")
                           .arg(product_.name, source_.name, targets_.at(*target_).name,
                                depotui::qty(quantityValue_), levelLabel());
        if (level > 0)
            text += QStringLiteral("\nBase units: %1 %2").arg(QString::number(pieces(), 'f', 0), product_.unitType);
        review_->setText(text);
    }
    pages_->updateGeometry();
    adjustSize();
}

void StockTransferSheet::next()
{
    if (step_ == 0) {
        if (!target_) return;
        step_ = 1;
    } else if (step_ == 1) {
        bool ok = false;
        const double value = quantity_->text().toDouble(&ok);
        if (!ok || !(value > 0)) {
            showError(fieldError_, QStringLiteral("Enter a valid quantity"));
            return;
        }
        const int level = levels_ ? levels_->level() : 0;
        if (product_.convertToPieces(level, value) > product_.stockQuantity) {
            showError(fieldError_, QStringLiteral("Exceeds available stock (%1 %2)")
                                       .arg(quill::textForm(product_.stockQuantity), product_.unitType));
            return;
        }
        showError(fieldError_, {});
        quantityValue_ = value;
        step_ = 2;
    } else {
        mainButton_->setEnabled(false);
        backButton_->setEnabled(false);
        showError(error_, {});
        try {
            confirm_(targets_.at(*target_).id, quantityValue_, levels_ ? levels_->level() : 0);
            accept();
            return;
        } catch (const std::exception& e) {
            showError(error_, failureText(e));
        }
        mainButton_->setEnabled(true);
        backButton_->setEnabled(true);
    }
    refresh();
}

void StockTransferSheet::back()
{
    if (step_ > 0) --step_;
    refresh();
}

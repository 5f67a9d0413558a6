/*
 * Builds the depot dialogs: a create/edit form for one depot, a chip row for picking a product's
 * packaging level, a sheet that sets a product's quantity, and a three-step stock transfer sheet.
 * The form and both sheets follow the same save pattern: validate, disable the action button,
 * start an asynchronous call, then resume on the UI thread. On failure they re-enable the button
 * and show the error; on success they accept. The form calls DepotProvider directly, while the two
 * sheets call a function handed in by their creator. In the transfer sheet, step_, target_ and the
 * typed text are the only inputs, and refresh() redraws every visible part from them after each
 * change.
 */
#include "features/depot/widgets/depot_sheets.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/helpers/value_helpers.h"
#include "core/l10n/app_localizations.h"
#include "features/depot/providers/depot_provider.h"
#include "core/utils/worker_task.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QPointer>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace depotui {

// Rounds to whole units, formats them with the default locale's digit grouping, then appends the
// currency of StoreDetails::current(). For example, 1234.5 becomes 1235, shown as "1,235" plus a
// space and the currency in an English locale.
QString money(double value)
{
    const double rounded = std::round(value);  // halves away from zero
    return QLocale().toString(static_cast<qlonglong>(rounded)) + QLatin1Char(' ') + StoreDetails::current().currency;
}

// Whole values print with no decimals and any fraction prints with exactly two, because the exact
// test against floor picks the form: 3.0 gives "3", 2.5 gives "2.50", -1.0 gives "-1".
QString qty(double value)
{
    return value == std::floor(value) ? QString::number(static_cast<qlonglong>(value)) : QString::number(value, 'f', 2);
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

// Starts hidden; showError below is what reveals it. The text colour comes from the current
// theme's error colour.
QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, AppTheme::current().error);
    label->setPalette(p);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// Empty text hides the label, so passing an empty string both clears and hides a previous error.
void showError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// Trims the text and returns nullopt for blank or whitespace-only input; "  " yields nullopt and "
// Hall A " yields "Hall A".
std::optional<QString> cleaned(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

// Whether existing is set decides the window title, the prefilled field values and the save
// button's label. An unset location or description shows as an empty field.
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
    // The name error sits directly under the name field, and failure_ (added further down) is
    // reserved for errors reported by the provider.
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
    // Focus starts on the name, the only required field.
    name_->setFocus();
}

// A blank name is caught locally before any request. The error label reuses the field's own
// caption as its message.
void DepotFormDialog::save()
{
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showError(nameError_, tr3("Nom", "Name", "الاسم"));
        return;
    }
    // Clears a previous name error once the name is valid.
    showError(nameError_, {});
    // A disabled button means a request is still pending, so repeated clicks or Enter presses
    // cannot start a second create or update.
    if (!saveButton_->isEnabled()) return;
    saveButton_->setEnabled(false);
    // When editing, each cleaned field is wrapped in one more optional. copyWith therefore always
    // receives an engaged outer value, whose inner value is empty when the field was blank.
    DepotProvider& depots = AppProviders::instance().depotProvider();
    // An emptied field clears the stored value.
    QFuture<void> saved = existing_ ? depots.updateDepot(existing_->copyWith(
                                          name, std::make_optional(cleaned(description_->text())),
                                          std::make_optional(cleaned(location_->text()))))
                                    : depots.createDepot(name, cleaned(description_->text()), cleaned(location_->text()));
    // The continuation runs on the UI thread. The QPointer notices if the dialog was destroyed
    // while the request ran, and in that case it throws quill::Gone instead of touching deleted
    // widgets.
    saved.then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> done) {
            if (!alive) throw quill::Gone();
        // On failure the dialog stays open with the button usable again and the message in
        // failure_.
        if (const std::exception_ptr failure = quill::failureOf(done)) {
            saveButton_->setEnabled(true);
            showError(failure_, quill::failureText(failure));
            return;
        }
        // The dialog closes as accepted only after the provider's future finished without error.
        accept();
    });
}

// The first chip (id 0) is labelled with the product's unitType. Then there is one chip per
// collisage entry, using the entry's "level" as the button id and its "groupName" as the label.
// The button group is exclusive by default, so exactly one chip is checked.
LevelPicker::LevelPicker(const Product& product, const DepotTokens& tokens, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // When checked, a chip uses the accent colour for both its text and its border, over the soft
    // accent background.
    const QString style = QStringLiteral(
                              "QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 12px;"
                              " padding: 6px 14px; }"
                              "QPushButton:checked { background: %3; color: %4; border: 1px solid %4; font-weight: bold; }")
                              .arg(cssColor(tokens.textPrimary), cssColor(tokens.border),
                                   cssColor(tokens.accentSoft), cssColor(tokens.accent));
    auto add = [&](int level, const QString& label) {
        auto* chip = new QPushButton(label, this);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("level%1").arg(level));
        chip->setStyleSheet(style);
        group_->addButton(chip, level);
        row->addWidget(chip);
    };
    add(0, product.unitType);
    for (const QVariantMap& level : product.collisage)
        add(quill::i(level.value(QStringLiteral("level"))), quill::s(level.value(QStringLiteral("groupName"))));
    row->addStretch();
    // Checking programmatically does not emit idClicked, so level_ keeps its initial 0, which
    // matches this chip.
    group_->button(0)->setChecked(true);
    // level_ changes only through this handler, so level() and levelChanged always agree.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        level_ = id;
        emit levelChanged(id);
    });
}

void LevelPicker::setLevel(int level)
{
    // An id with no chip is ignored. click() goes through the same idClicked path as a user click,
    // so level_ updates and levelChanged is emitted, even when that chip was already checked.
    if (QAbstractButton* b = group_->button(level)) b->click();
}

namespace {

// Section caption in the secondary text colour with a demi-bold weight.
QLabel* heading(const QString& text, const DepotTokens& tokens, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(tokens.textSecondary)));
    return l;
}

// Icon tile, title and product name.
QWidget* sheetHead(const QPixmap& icon, const QColor& tint, const QString& title, const QString& subtitle,
                   const DepotTokens& tokens, QWidget* parent, QWidget* trailing = nullptr)
{
    // The tile shows the icon on the tint background, and the title and subtitle stack beside it.
    // An optional trailing widget is pinned to the top right.
    auto* head = new QWidget(parent);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new QLabel(head);
    tile->setFixedSize(42, 42);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icon);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(cssColor(tint)));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = new QLabel(title, head);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    t->setFont(f);
    texts->addWidget(t);
    auto* s = new QLabel(subtitle, head);
    s->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(tokens.textSecondary)));
    // A small minimum width lets the layout squeeze a long subtitle, such as a product name,
    // instead of widening the whole sheet to fit the text.
    s->setMinimumWidth(10);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    // The transfer sheet passes its step dots here; the other sheets pass nothing.
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
    return head;
}

// White bold text on the given colour. When disabled, the same colour at 45% opacity is used, so a
// button that is waiting on a save visibly fades.
QString filledStyle(const QColor& background)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 11px;"
                          " font-weight: bold; }"
                          "QPushButton:disabled { background: %2; }")
        .arg(cssColor(background), cssColor(withOpacity(background, 0.45)));
}

// Transparent button with a border, used for the transfer sheet's Back button.
QString outlinedStyle(const DepotTokens& tokens)
{
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 10px;"
                          " padding: 11px; }")
        .arg(cssColor(tokens.textPrimary), cssColor(tokens.border));
}

// The last rule matches the dynamic "error" property that markError sets, so an invalid field
// draws a danger-coloured border in place of the focus border.
QString fieldStyle(const DepotTokens& tokens, const QColor& focus)
{
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; padding: 10px; }"
                          "QLineEdit:focus { border: 2px solid %4; }"
                          "QLineEdit[error=\"true\"] { border: 2px solid %5; }")
        .arg(cssColor(tokens.surfaceElevated), cssColor(tokens.textPrimary), cssColor(tokens.border),
             cssColor(focus), cssColor(tokens.danger));
}

// Style sheets do not re-evaluate property selectors on their own. Unpolishing and polishing makes
// the [error="true"] rule apply or stop applying right away.
void markError(QLineEdit* field, bool error)
{
    field->setProperty("error", error);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

}  // namespace

// A level picker exists only when the product has collisage entries. Otherwise levels_ stays null
// and save passes level 0.
SetQuantitySheet::SetQuantitySheet(const Product& product, SaveAction save, QWidget* parent)
    : DepotSheet(parent), save_(std::move(save))
{
    setWindowTitle(tr3("Définir la quantité", "Set Quantity", "تحديد الكمية"));
    const DepotTokens& t = tokens();
    QVBoxLayout* layout = content();
    layout->addWidget(sheetHead(ui::pixmap(ui::Icon::pencil, t.accent, 22), t.accentSoft, windowTitle(), product.name, t, this));
    if (!product.collisage.isEmpty()) {
        layout->addWidget(heading(QStringLiteral("Packaging level"), t, this));
        levels_ = new LevelPicker(product, t, this);
        layout->addWidget(levels_);
    }
    quantity_ = quantityEdit(this);
    quantity_->setStyleSheet(fieldStyle(t, t.accent));
    layout->addWidget(quantity_);
    error_ = errorLabel(this);
    layout->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 11px; }")
                              .arg(cssColor(t.accent)));
    saveButton_ = new QPushButton(tr3("Enregistrer", "Save", "حفظ"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setStyleSheet(filledStyle(t.accent));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(saveButton_, 2);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, &SetQuantitySheet::save);
    // Pressing Enter in the quantity field saves exactly like the button does.
    connect(quantity_, &QLineEdit::returnPressed, this, &SetQuantitySheet::save);
    quantity_->setFocus();
}

// Empty or unparsable text fails the ok check, and zero is accepted because only negatives are
// rejected. For example, "2.5" at level 1 calls save_(2.5, 1).
void SetQuantitySheet::save()
{
    bool ok = false;
    const double value = quantity_->text().toDouble(&ok);
    if (!ok || value < 0) {
        showError(error_, tr3("Veuillez entrer une quantité valide", "Please enter a valid quantity", "يرجى إدخال كمية صالحة"));
        markError(quantity_, true);
        return;
    }
    showError(error_, {});
    markError(quantity_, false);
    // Disabled while the save runs; only the failure path enables it again.
    saveButton_->setEnabled(false);
    QFuture<void> saved;
    // save_ may throw before it returns a future. Turning that into an exceptional future sends it
    // through the same failure handling below.
    try {
        saved = save_(value, levels_ ? levels_->level() : 0);
    } catch (...) {
        saved = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    // Same continuation rule as the depot form: a destroyed sheet throws quill::Gone instead of
    // touching its widgets.
    saved.then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> done) {
            if (!alive) throw quill::Gone();
        if (const std::exception_ptr failure = quill::failureOf(done)) {
            saveButton_->setEnabled(true);
            // The failure appears in a message bar and the sheet stays open for another try.
            ui::MessageBar::show(this, quill::failureText(failure), ui::MessageBar::Kind::Error);
            return;
        }
        accept();
    });
}

// The constructor builds the three stacked pages in the order of step_: 0 for choosing a target, 1
// for the amount, and 2 for the review. The initial refresh at the end selects page 0.
StockTransferSheet::StockTransferSheet(const Product& product, const Depot& source, const QList<Depot>& targets,
                                       ConfirmAction confirm, QWidget* parent)
    : DepotSheet(parent), product_(product), source_(source), targets_(targets), confirm_(std::move(confirm))
{
    setWindowTitle(QStringLiteral("Transfer Stock"));
    const DepotTokens& t = tokens();
    QVBoxLayout* layout = content();
    dots_ = new DepotStepDots(3, t.transfer, t.border, this);
    layout->addWidget(sheetHead(ui::pixmap(ui::Icon::swap, t.transfer, 22), t.transferSoft, windowTitle(), product.name, t, this, dots_));
    // The badge is green-toned only when stock is strictly above minStockAlert. Stock 5 with an
    // alert of 5 shows the warning colour.
    const QColor badgeColor = product.stockQuantity > product.minStockAlert ? t.success : t.warning;
    auto* badge = new ui::Pill(QStringLiteral("Available: %1 %2").arg(depotui::qty(product.stockQuantity), product.unitType),
                                badgeColor, this, 9);
    badge->setObjectName(QStringLiteral("availableBadge"));
    layout->addWidget(badge);

    pages_ = new QStackedWidget(this);
    auto* choose = new QWidget(pages_);
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->setContentsMargins(0, 0, 0, 0);
    chooseLayout->setSpacing(8);
    chooseLayout->addWidget(heading(QStringLiteral("Select destination depot"), t, choose));
    // Each option's index n is captured for chooseTarget and also encoded in its object name
    // (target0, target1, …). options_ keeps the same order as targets_.
    for (int n = 0; n < targets_.size(); ++n) {
        const Depot& d = targets_.at(n);
        auto* option = new QPushButton(choose);
        option->setCheckable(true);
        option->setObjectName(QStringLiteral("target%1").arg(n));
        // Options that show a location line get extra height for the second line.
        option->setMinimumHeight(d.location && !d.location->isEmpty() ? 58 : 46);
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(12, 6, 12, 6);
        auto* icon = new QLabel(option);
        icon->setObjectName(QStringLiteral("optionIcon"));
        row->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* name = new QLabel(d.name, option);
        name->setObjectName(QStringLiteral("optionName"));
        QFont f = name->font();
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        names->addWidget(name);
        if (d.location && !d.location->isEmpty()) {
            auto* where = new QLabel(*d.location, option);
            where->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.textMuted)));
            names->addWidget(where);
        }
        row->addLayout(names, 1);
        auto* check = new QLabel(QStringLiteral("✓"), option);
        check->setObjectName(QStringLiteral("optionCheck"));
        row->addWidget(check);
        // Labels let mouse events pass through, so clicking the name, icon or check mark still
        // reaches the option button.
        for (QLabel* l : option->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(option, &QPushButton::clicked, this, [this, n] { chooseTarget(n); });
        options_ << option;
        chooseLayout->addWidget(option);
    }
    chooseLayout->addStretch();
    pages_->addWidget(choose);

    auto* amount = new QWidget(pages_);
    auto* amountLayout = new QVBoxLayout(amount);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    amountLayout->setSpacing(8);
    if (!product.collisage.isEmpty()) {
        amountLayout->addWidget(heading(QStringLiteral("Packaging level"), t, amount));
        levels_ = new LevelPicker(product, t, amount);
        // A level change alters the suffix and the ≈ base-unit line, so the page is redrawn.
        connect(levels_, &LevelPicker::levelChanged, this, [this] { refresh(); });
        amountLayout->addWidget(levels_);
    }
    amountLayout->addWidget(heading(QStringLiteral("Quantity to transfer"), t, amount));
    auto* fieldRow = new QHBoxLayout;
    quantity_ = quantityEdit(amount);
    quantity_->setStyleSheet(fieldStyle(t, t.transfer));
    // Every keystroke redraws, so the ≈ preview follows the typed amount.
    connect(quantity_, &QLineEdit::textChanged, this, [this] { refresh(); });
    fieldRow->addWidget(quantity_, 1);
    suffix_ = new QLabel(amount);
    suffix_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(t.textSecondary)));
    fieldRow->addWidget(suffix_);
    amountLayout->addLayout(fieldRow);
    approx_ = new QLabel(amount);
    approx_->setAlignment(Qt::AlignCenter);
    approx_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.textSecondary)));
    amountLayout->addWidget(approx_);
    fieldError_ = errorLabel(amount);
    amountLayout->addWidget(fieldError_);
    amountLayout->addStretch();
    pages_->addWidget(amount);

    auto* reviewPage = new QWidget(pages_);
    auto* reviewLayout = new QVBoxLayout(reviewPage);
    reviewLayout->setContentsMargins(0, 0, 0, 0);
    reviewLayout->setSpacing(10);
    reviewBox_ = new QFrame(reviewPage);
    reviewBox_->setObjectName(QStringLiteral("reviewBox"));
    reviewBox_->setStyleSheet(QStringLiteral("QFrame#reviewBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                  .arg(cssColor(t.surfaceElevated), cssColor(t.border)));
    // The layout is not stored in a member; refresh() fetches it back through reviewBox_->layout()
    // when it rebuilds the review rows.
    new QVBoxLayout(reviewBox_);
    reviewLayout->addWidget(reviewBox_);
    errorBox_ = new QFrame(reviewPage);
    errorBox_->setObjectName(QStringLiteral("errorBox"));
    errorBox_->setStyleSheet(QStringLiteral("QFrame#errorBox { background: %1; border-radius: 10px; }")
                                 .arg(cssColor(t.dangerSoft)));
    auto* errorRow = new QHBoxLayout(errorBox_);
    auto* errorIcon = new QLabel(QStringLiteral("⚠"), errorBox_);
    errorIcon->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(t.danger)));
    errorRow->addWidget(errorIcon);
    error_ = new QLabel(errorBox_);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.danger)));
    errorRow->addWidget(error_, 1);
    // Stays hidden until a confirm attempt fails; errorText() reports nothing while it is hidden.
    errorBox_->hide();
    reviewLayout->addWidget(errorBox_);
    reviewLayout->addStretch();
    pages_->addWidget(reviewPage);
    layout->addWidget(pages_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    backButton_ = new QPushButton(QStringLiteral("Back"), this);
    backButton_->setStyleSheet(outlinedStyle(t));
    mainButton_ = new QPushButton(this);
    mainButton_->setObjectName(QStringLiteral("mainButton"));
    buttons->addWidget(backButton_, 1);
    buttons->addWidget(mainButton_, 2);
    layout->addLayout(buttons);
    connect(backButton_, &QPushButton::clicked, this, &StockTransferSheet::back);
    connect(mainButton_, &QPushButton::clicked, this, &StockTransferSheet::next);
    refresh();
}

// Out-of-range indexes are ignored. A valid choice only records and highlights the target;
// advancing is left to next().
void StockTransferSheet::chooseTarget(int index)
{
    if (index < 0 || index >= targets_.size()) return;
    target_ = index;
    refresh();
}

QString StockTransferSheet::fieldError() const { return fieldError_->text(); }
// Text left over from an earlier failure is not reported once the box is hidden again.
QString StockTransferSheet::errorText() const { return errorBox_->isHidden() ? QString() : error_->text(); }
// Filled only when refresh() builds the review on step 2, as one "Label: value" line per row.
QString StockTransferSheet::reviewText() const { return reviewText_; }

// Level 0 gives the product's unitType. Any other level gives "groupName (unitType)" from the
// collisage entry whose "level" matches, and "? (?)" when none matches.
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

// All stock comparisons and previews convert through the product's stockPieces, so the check in
// next() and the ≈ line agree.
double StockTransferSheet::piecesFor(int level, double quantity) const
{
    return product_.stockPieces(level, quantity);
}

// Uses the committed quantityValue_ from step 1, not whatever the field holds now.
double StockTransferSheet::pieces() const
{
    return piecesFor(levels_ ? levels_->level() : 0, quantityValue_);
}

// Redraws everything from step_, target_, the current level and the field text. It can be called
// any number of times, and every state change ends with a call to it.
void StockTransferSheet::refresh()
{
    const DepotTokens& t = tokens();
    pages_->setCurrentIndex(step_);
    dots_->setStep(step_);
    for (int n = 0; n < options_.size(); ++n) {
        const bool selected = target_ == n;
        QPushButton* option = options_[n];
        option->setChecked(selected);
        // Each option is restyled on every pass, so a previously selected option loses its
        // highlight when another is chosen.
        option->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 12px;"
                                             " text-align: left; }")
                                  .arg(cssColor(selected ? t.transferSoft : QColor(Qt::transparent)))
                                  .arg(selected ? 2 : 1)
                                  .arg(cssColor(selected ? t.transfer : t.border)));
        const QColor ink = selected ? t.transfer : t.textPrimary;
        option->findChild<QLabel*>(QStringLiteral("optionIcon"))->setPixmap(ui::pixmap(ui::Icon::factory, ink, 20));
        option->findChild<QLabel*>(QStringLiteral("optionName"))->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ink)));
        auto* check = option->findChild<QLabel*>(QStringLiteral("optionCheck"));
        check->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 13pt;").arg(cssColor(t.transfer)));
        check->setVisible(selected);
    }
    const int level = levels_ ? levels_->level() : 0;
    bool ok = false;
    // When the text does not parse, the preview falls back to 0 pieces.
    const double typed = quantity_->text().toDouble(&ok);
    suffix_->setText(levelLabel());
    // The ≈ line appears only for a packaging level above 0 with something typed; level 0 is
    // already in base units.
    approx_->setVisible(!quantity_->text().isEmpty() && level > 0);
    approx_->setText(QStringLiteral("≈ %1 %2").arg(depotui::qty(piecesFor(level, ok ? typed : 0)),
                                                 product_.unitType));
    backButton_->setVisible(step_ > 0);
    // The main button's label names the action of the current step: choosing the depot, reviewing,
    // then confirming.
    mainButton_->setText(step_ == 0 ? QStringLiteral("Select depot")
                                    : step_ == 1 ? QStringLiteral("Review") : QStringLiteral("Confirm Transfer"));
    mainButton_->setStyleSheet(filledStyle(step_ == 2 ? t.transfer : t.accent));
    // The review rows are rebuilt only on step 2 and only once a target exists, since the To row
    // reads targets_ at *target_.
    if (step_ == 2 && target_) {
        // The review: label and value per row, the move drawn from top to bottom.
        QLayout* box = reviewBox_->layout();
        // Deletes each old row widget and its layout item, so repeated refreshes do not stack
        // duplicate rows.
        while (QLayoutItem* item = box->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QStringList plain;
        auto row = [&](const QString& label, const QString& value, const QColor& color) {
            auto* line = new QWidget(reviewBox_);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(4, 2, 4, 2);
            auto* l = new QLabel(label, line);
            l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.textMuted)));
            h->addWidget(l);
            h->addStretch();
            auto* v = new QLabel(value, line);
            v->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(cssColor(color)));
            h->addWidget(v);
            box->addWidget(line);
            // Widgets added to an already visible parent stay hidden until shown explicitly.
            line->show();
            plain << label + QStringLiteral(": ") + value;
        };
        auto divider = [&] {
            auto* d = new QFrame(reviewBox_);
            d->setFixedHeight(1);
            d->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(t.border)));
            box->addWidget(d);
            d->show();
        };
        row(QStringLiteral("Product"), product_.name, t.textPrimary);
        divider();
        row(QStringLiteral("From"), source_.name, t.textSecondary);
        auto* arrow = new QLabel(QStringLiteral("↓"), reviewBox_);
        arrow->setAlignment(Qt::AlignCenter);
        arrow->setStyleSheet(QStringLiteral("color: %1; font-size: 14pt; font-weight: bold;").arg(cssColor(t.transfer)));
        box->addWidget(arrow);
        arrow->show();
        row(QStringLiteral("To"), targets_.at(*target_).name, t.transfer);
        divider();
        row(QStringLiteral("Quantity"), depotui::qty(quantityValue_) + QLatin1Char(' ') + levelLabel(), t.textPrimary);
        // A base-unit row is added only when the amount was entered at a packaging level, for
        // example 2 cartons followed by their converted piece count.
        if (level > 0)
            row(QStringLiteral("Base units"), depotui::qty(pieces()) + QLatin1Char(' ') + product_.unitType,
                t.textSecondary);
        reviewText_ = plain.join(QLatin1Char('\n'));
    }
    // The sheet resizes to the current page, since the pages differ in height.
    pages_->updateGeometry();
    adjustSize();
}

// Step 0 advances only once a target is chosen. Step 1 validates the amount before moving on. Step
// 2 starts the transfer and returns early, so the page is not redrawn while the request is
// pending.
void StockTransferSheet::next()
{
    if (step_ == 0) {
        if (!target_) return;
        step_ = 1;
    } else if (step_ == 1) {
        bool ok = false;
        const double value = quantity_->text().toDouble(&ok);
        // The negated comparison rejects zero, negatives and a NaN result alike.
        if (!ok || !(value > 0)) {
            showError(fieldError_, QStringLiteral("Enter a valid quantity"));
            markError(quantity_, true);
            return;
        }
        const int level = levels_ ? levels_->level() : 0;
        // The amount is converted to pieces before it is compared with stockQuantity. For example,
        // with 10 in stock, an amount that converts to 12 pieces is refused with the stock figure
        // shown.
        if (piecesFor(level, value) > product_.stockQuantity) {
            showError(fieldError_, QStringLiteral("Exceeds available stock (%1 %2)")
                                       .arg(quill::textForm(product_.stockQuantity), product_.unitType));
            markError(quantity_, true);
            return;
        }
        showError(fieldError_, {});
        markError(quantity_, false);
        // Stored only after validation; the review and the confirm call both read this value and
        // not the field.
        quantityValue_ = value;
        step_ = 2;
    } else {
        // Guards against a second confirm while the first is still pending.
        if (!mainButton_->isEnabled()) return;
        mainButton_->setEnabled(false);
        backButton_->setEnabled(false);
        errorBox_->hide();
        QFuture<void> moved;
        try {
            // A synchronous throw from confirm_ becomes an exceptional future, so it reaches the
            // same error box.
            moved = confirm_(targets_.at(*target_).id, quantityValue_, levels_ ? levels_->level() : 0);
        } catch (...) {
            moved = QtFuture::makeExceptionalFuture(std::current_exception());
        }
        moved.then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> done) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                // On failure both buttons work again and the review stays on screen with the
                // message under it.
                error_->setText(quill::failureText(failure));
                errorBox_->show();
                mainButton_->setEnabled(true);
                backButton_->setEnabled(true);
                refresh();
                return;
            }
            // The sheet is accepted only when the transfer future finished without error.
            accept();
        });
        return;
    }
    refresh();
}

void StockTransferSheet::back()
{
    // Back does nothing below step 0 but still redraws. The typed amount and the chosen target are
    // kept.
    if (step_ > 0) --step_;
    refresh();
}

/*
 * Keypad dialog that builds an amount as text in text_. Every key goes through press(), which
 * changes text_ and then calls refresh(). refresh() copies text_ into the read-only field, shows
 * the error label and enables Confirm. getAmount runs the dialog modally and returns value() only
 * when it was accepted. Keys can add at most two decimals, and Confirm needs text that parses as a
 * non-negative number.
 */
#include "features/achat_vente/widgets/numpad_dialogue.h"

#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString tr3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// The text read as a decimal number; a lone point is none.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// initialValue is taken as is, without the two-decimal trim; the final refresh() shows it and sets
// the error and Confirm state.
NumPadDialog::NumPadDialog(const QString& title, const QString& initialValue, const QString& label,
                           const QString& currency, QWidget* parent)
    : QDialog(parent), text_(initialValue)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("numPadDialog"));
    const ThemeData& theme = AppTheme::current();
    auto* layout = new QVBoxLayout(this);

    auto* caption = new QLabel(label, this);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("numPadField"));
    field_->setReadOnly(true);
    field_->setFocusPolicy(Qt::NoFocus);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: #eeeeee; border: 1px solid #bdbdbd; "
                                         "border-radius: 6px; padding: 8px; font-size: 20px; }"));
    row->addWidget(field_, 1);
    row->addWidget(new QLabel(currency, this));
    layout->addLayout(row);
    // Its visibility is set only by refresh(), from showsError().
    error_ = new QLabel(tr3("Le montant doit être compris entre 0 et le total", "Amount must be between 0 and total",
                            "يجب أن يكون المبلغ بين 0 والإجمالي"),
                        this);
    error_->setObjectName(QStringLiteral("numPadError"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.error)));
    layout->addWidget(error_);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // Placed three per row by index: 7 8 9, 4 5 6, 1 2 3, 0 . C. "back" (index 12) sits alone at
    // row 4, column 0.
    const QStringList keys{"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "C", "back"};
    for (int n = 0; n < keys.size(); ++n) {
        const QString key = keys.at(n);
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("numPadKey_") + key);
        // Keys and field take no focus, so Enter always reaches the default Confirm button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(72, 48);
        QString style;
        if (key == QLatin1String("back")) {
            button->setIcon(ui::icon(ui::Icon::arrowBack, QColor(0x42, 0x42, 0x42), 24));
            style = QStringLiteral("background: #e0e0e0;");
        } else {
            button->setText(key);
            const QColor bg = key == QLatin1String("C") ? QColor(0xE5, 0x39, 0x35) : theme.primary;
            style = QStringLiteral("background: %1; color: white;").arg(cssColor(bg));
        }
        button->setStyleSheet(QStringLiteral("QPushButton { %1 border-radius: 8px; font-size: 20px; }").arg(style));
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(button, n / 3, n % 3);
    }
    layout->addLayout(grid, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    cancel->setObjectName(QStringLiteral("numPadCancel"));
    confirm_ = new QPushButton(tr3("Confirmer", "Confirm", "تأكيد"), this);
    confirm_->setObjectName(QStringLiteral("numPadConfirm"));
    confirm_->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checked again here although refresh() already disables the button.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (canConfirm()) accept();
    });
    actions->addWidget(cancel);
    actions->addWidget(confirm_);
    layout->addLayout(actions);

    // Example: a 1920×1040 available area gives max(320, 576) by min(560, 936), that is 576×560.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::max(320, int(area.width() * 0.3)), std::min(560, int(area.height() * 0.9)));
    }
    refresh();
}

std::optional<double> NumPadDialog::getAmount(QWidget* parent, const QString& title, const QString& initialValue,
                                              const QString& label, const QString& currency)
{
    NumPadDialog dialog(title, initialValue, label, currency, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.value();
}

// Any key other than "C" and "back" is appended as a digit or point.
void NumPadDialog::press(const QString& key)
{
    if (key == QLatin1String("C")) onClear();
    else if (key == QLatin1String("back")) onBackspace();
    else onNumberPressed(key);
    refresh();
}

void NumPadDialog::onNumberPressed(const QString& key)
{
    // A lone "0" is replaced by the digit typed ("0" then "5" gives "5"), but a point extends it
    // ("0.").
    if (text_ == QLatin1String("0") && key != QLatin1String(".")) text_ = key;
    else text_ += key;
    validateInput();
}

void NumPadDialog::onClear()
{
    text_.clear();
}

void NumPadDialog::onBackspace()
{
    if (!text_.isEmpty()) text_.chop(1);
}

// Cuts everything after the first point's two decimals, and drops any later point. "12.345"
// becomes "12.34", "1.2." becomes "1.2", and "1.." becomes "1.".
void NumPadDialog::validateInput()
{
    if (!text_.contains(QLatin1Char('.'))) return;
    const QStringList parts = text_.split(QLatin1Char('.'));
    if (parts.size() > 2 || (parts.size() == 2 && parts.at(1).size() > 2))
        text_ = parts.at(0) + QLatin1Char('.') + parts.at(1).left(2);
}

// Empty text is not an error but still cannot be confirmed. Text that cannot be parsed, or a
// negative initial value, shows the error.
bool NumPadDialog::showsError() const
{
    if (text_.isEmpty()) return false;
    const std::optional<double> v = number(text_);
    return !v || *v < 0;
}

bool NumPadDialog::canConfirm() const
{
    return !text_.isEmpty() && !showsError();
}

// Returns 0 when the text does not parse.
double NumPadDialog::value() const
{
    return number(text_).value_or(0);
}

void NumPadDialog::refresh()
{
    field_->setText(text_);
    error_->setVisible(showsError());
    confirm_->setEnabled(canConfirm());
}

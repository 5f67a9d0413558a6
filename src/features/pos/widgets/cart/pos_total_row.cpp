/*
 * Shows one label-and-amount row and keeps its look in step with the theme. The constructor lays
 * out the label, a stretch and the value label, styles them, then renders the amount. The amount
 * is stored by setAmount so that setCurrency can render it again in the new currency. Fonts and
 * colours are read from the current theme in applyStyle, which runs again on each palette or style
 * change.
 */
#include "features/pos/widgets/cart/pos_total_row.h"

#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <cmath>

PosTotalRow::PosTotalRow(const QString& label, double amount, bool isDeduction, bool isTotal, QWidget* parent)
    : QWidget(parent), isDeduction_(isDeduction), isTotal_(isTotal), currency_(StoreDetails::current().currency)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    label_ = new QLabel(label, this);
    value_ = new QLabel(this);
    // The object name gives style sheets and lookups a name for the value label.
    value_->setObjectName(QStringLiteral("amount"));
    value_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(value_);
    applyStyle();
    setAmount(amount);
}

void PosTotalRow::setLabel(const QString& label)
{
    label_->setText(label);
}

QString PosTotalRow::labelText() const
{
    return label_->text();
}

QString PosTotalRow::amountText() const
{
    return value_->text();
}

void PosTotalRow::setAmount(double amount)
{
    // The number is kept so that setCurrency can redraw the row without the caller passing the
    // amount again.
    amount_ = amount;
    value_->setText(formatAmount(amount, currency_));
}

void PosTotalRow::setCurrency(const QString& currency)
{
    // An empty currency falls back to "DZD", the same fallback formatAmount uses.
    currency_ = currency.isEmpty() ? QStringLiteral("DZD") : currency;
    setAmount(amount_);
}

QString PosTotalRow::formatAmount(double amount, const QString& currency)
{
    // The magnitude only; -0 reads as 0.
    const double magnitude = std::abs(amount) + 0.0;
    // Any language other than "ar" or "fr" is formatted with US English conventions.
    const QString code = AppLocalizations::of().localeName();
    // Arabic amounts keep the Western digits the shop's tickets use.
    const QLocale locale = code == QLatin1String("ar")   ? QLocale(QLocale::Arabic, QLocale::Algeria)
                           : code == QLatin1String("fr") ? QLocale(QLocale::French, QLocale::France)
                                                         : QLocale(QLocale::English, QLocale::UnitedStates);
    // The precision of 2 always gives two decimals, so -3 is shown as the magnitude 3 with ".00"
    // or ",00" decimals, depending on the locale.
    return locale.toCurrencyString(magnitude, currency.isEmpty() ? QStringLiteral("DZD") : currency, 2);
}

void PosTotalRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colours are baked into style sheets when applyStyle runs, so a theme change must rebuild
    // them here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyStyle();
}

void PosTotalRow::applyStyle()
{
    const ThemeData& theme = AppTheme::current();
    QFont font = label_->font();
    if (isTotal_) {
        font.setBold(true);
        // A total row is two points above the widget's size but never below 11: a 10 pt widget
        // gives 12, and an 8 pt widget gives 11.
        font.setPointSizeF(std::max(11.0, QWidget::font().pointSizeF() + 2));
    } else {
        font.setWeight(QFont::Medium);
    }
    label_->setFont(font);
    value_->setFont(font);
    const QColor ink = isTotal_ ? theme.primary : (theme.dark ? theme.onSurface : QColor(0x42, 0x42, 0x42));
    // The deduction colour applies only to non-total rows; a total row is always drawn in the
    // primary colour.
    const QColor amountInk = !isTotal_ && isDeduction_ ? theme.error : ink;
    const QString labelStyle = QStringLiteral("color: %1;").arg(ink.name());
    const QString valueStyle = QStringLiteral("color: %1;").arg(amountInk.name());
    // Each sheet is set only when it differs, so an unchanged sheet does not re-polish the label.
    if (label_->styleSheet() != labelStyle) label_->setStyleSheet(labelStyle);
    if (value_->styleSheet() != valueStyle) value_->setStyleSheet(valueStyle);
}

/*
 * Shared helpers for the client screens. They format money and dates using the store currency and
 * the app locale, and parse typed amounts. The widget builders (title bar, cards, stat cards, info
 * rows, figure bands, search fields, tables) create their widgets under the given parent and
 * return them. Some hand back inner labels through optional out-pointers so callers can update the
 * values later. PageStack pushes pages onto a QStackedWidget and pops back towards the first page,
 * which is never removed.
 */
#include "features/client/widgets/party_ui.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/providers/user_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QDesktopServices>
#include <QUrl>

#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace partyui {

QString currency()
{
    const QString c = StoreDetails::current().currency.trimmed();
    // A blank store currency falls back to "DZD".
    return c.isEmpty() ? QStringLiteral("DZD") : c;
}

QString money(double amount)
{
    // Formatting follows the app's locale, with exactly two decimals.
    return QLocale(AppLocalizations::of().localeName()).toCurrencyString(amount, currency(), 2);
}

QString wholeMoney(double amount)
{
    // Amounts are rounded to whole units, halves away from zero: 1234.5 becomes "1235 DZD".
    return QString::number(std::llround(amount)) + QLatin1Char(' ') + currency();
}

QString dayText(const QDateTime& when)
{
    // The format is fixed to US English (abbreviated month, day, year) whatever the app language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(when.date(), QStringLiteral("MMM d, yyyy"));
}

QString dayTimeText(const QDateTime& when)
{
    return dayText(when) + QLatin1Char(' ')
           + QLocale(QLocale::English, QLocale::UnitedStates).toString(when.time(), QStringLiteral("h:mm AP"));
}

std::optional<double> parseAmount(const QString& text)
{
    QString t = text;
    // A comma is read as the decimal point, so "12,5" gives 12.5. However, "1,234.5" becomes
    // "1.234.5", which fails and returns no value.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.trimmed().toDouble(&ok);
    // Text that converts to infinity or NaN is rejected like unparsable text.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

const std::optional<User>& currentUser()
{
    // Returns a reference to the provider's own value, not a copy.
    return AppProviders::instance().userProvider().currentUser();
}

QWidget* titleBar(const QString& title, const std::function<void()>& onBack, QWidget* parent, QLabel** titleLabel)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("partyTitleBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    // The back button is added only when a callback is given.
    if (onBack) {
        auto* back = new QPushButton(bar);
        back->setObjectName(QStringLiteral("backButton"));
        back->setFlat(true);
        back->setIcon(ui::icon(ui::Icon::arrowBack, AppTheme::current().primary, 22,
                               AppLocalizations::of().isRightToLeft()));
        back->setToolTip(tr3(QStringLiteral("Retour"), QStringLiteral("Back"), QStringLiteral("رجوع")));
        // The bar is the connection context, so the callback is dropped when the bar is destroyed.
        QObject::connect(back, &QPushButton::clicked, bar, onBack);
        row->addWidget(back);
    }
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("screenTitle"));
    // An Arabic name on a French page still starts the bar (and the other
    // way round).
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                        | (AppLocalizations::of().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    label->setFont(f);
    row->addWidget(label, 1);
    // titleLabel is optional. When given, it receives the label so the caller can retitle the bar.
    if (titleLabel) *titleLabel = label;
    return bar;
}

QWidget* card(const QString& title, QWidget* content, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("partyCard"));
    // The colours adapt to the parent. The #partyCard selector keeps the border off inner QLabels,
    // which are QFrame subclasses too.
    frame->setStyleSheet(QStringLiteral("QFrame#partyCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(cssColor(adaptiveSurface(parent)), cssColor(adaptiveBorder(parent))));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, frame);
        QFont f = heading->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.1);
        heading->setFont(f);
        column->addWidget(heading);
    }
    // The content is reparented into the frame, so it is deleted along with the card.
    content->setParent(frame);
    column->addWidget(content);
    return frame;
}

QWidget* statCard(const QString& label, const QString& value, const QString& color, QWidget* parent,
                  QLabel** valueLabel)
{
    // Created without a parent; card() takes ownership of it.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The deep figure colours need lightening to read on a dark card.
    const QString tone = AppTheme::current().dark ? QColor(color).lighter(170).name() : color;
    auto* title = new QLabel(label, content);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(tone));
    auto* number = new QLabel(value, content);
    number->setObjectName(QStringLiteral("statValue"));
    QFont f = number->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    number->setFont(f);
    number->setStyleSheet(QStringLiteral("color: %1;").arg(tone));
    column->addWidget(title);
    column->addWidget(number);
    if (valueLabel) *valueLabel = number;
    // An empty title means card() adds no heading above the figure.
    return card(QString(), content, parent);
}

QPushButton* actionButton(const QString& text, const QString& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // %1 fills both the text and border colours with the same value.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 14px; "
                                         "padding: 4px 12px; background: transparent; }")
                              .arg(color));
    return button;
}

void writeEmail(QWidget* host, const std::optional<QString>& email)
{
    const QString address = email ? email->trimmed() : QString();
    // A missing or blank address shows a notice for 4000 ms and opens nothing.
    if (address.isEmpty()) {
        ui::MessageBar::show(host, QStringLiteral("No email address available"), ui::MessageBar::Kind::Info, 4000);
        return;
    }
    ui::MessageBar::show(host, QStringLiteral("Opening email to ") + *email);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // A mailto URL with the trimmed address as its path is handed to the desktop's mail handler.
    url.setPath(address);
    QDesktopServices::openUrl(url);
}

QWidget* infoRows(const QList<std::pair<QString, QString>>& rows, QWidget* parent, bool selectable)
{
    auto* box = new QWidget(parent);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 4, 0, 0);
    for (const auto& [label, value] : rows) {
        auto* l = new QLabel(label, box);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        auto* v = new QLabel(value, box);
        v->setWordWrap(true);
        // Every value starts beside its label, a number or an e-mail as
        // much as a name, in both directions.
        v->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                        | (AppLocalizations::of().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
        // Only values become selectable; labels never do.
        if (selectable) v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(l, v);
    }
    return box;
}

QWidget* figureBand(const QString& objectName, const QString& background,
                    const QList<std::pair<QString, QLabel**>>& figures, QWidget* parent)
{
    auto* band = new QWidget(parent);
    band->setObjectName(objectName);
    // objectName serves as the CSS id, scoping the background and the white label text to this
    // band.
    band->setStyleSheet(QStringLiteral("#%1 { background: %2; } #%1 QLabel { color: white; }").arg(objectName, background));
    auto* row = new QHBoxLayout(band);
    for (const auto& [caption, value] : figures) {
        // Each value label is written through its out-pointer, so every pointer must be non-null.
        // The caption sits below the value.
        auto* box = new QVBoxLayout;
        *value = new QLabel(band);
        QFont f = (*value)->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.4);
        (*value)->setFont(f);
        (*value)->setAlignment(Qt::AlignCenter);
        auto* under = new QLabel(caption, band);
        under->setAlignment(Qt::AlignCenter);
        box->addWidget(*value);
        box->addWidget(under);
        row->addLayout(box);
    }
    return band;
}

QLineEdit* searchField(const QString& placeholder, const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(placeholder);
    return field;
}

void setUpTable(QTableView* table, QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                QAbstractItemView::SelectionMode selection)
{
    table->setModel(model);
    table->setItemDelegate(delegate);
    table->setSortingEnabled(true);
    // Column -1 clears any sort, so rows keep the model's order until a header is clicked.
    table->sortByColumn(-1, Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(selection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void PageStack::push(QWidget* page)
{
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
}

void PageStack::pop()
{
    // The first page is never popped. With zero or one page, the call does nothing.
    if (stack_->count() < 2) return;
    QWidget* top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    // deleteLater defers deletion to the event loop, so a page popped from its own button's
    // handler is not destroyed while that handler runs.
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
}

bool PageStack::hasPushed() const
{
    // True only while at least one page sits above the first.
    return stack_->count() > 1;
}

}  // namespace partyui

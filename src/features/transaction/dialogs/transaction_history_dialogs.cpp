/*
 * Implements three dialogs over one TransactionHistoryProvider::Details: a read-only view of a
 * transaction and the returns made against it, a return dialog that gathers per-line quantities
 * and a refund, and a versement dialog that pays part of the remaining debt. The details dialog
 * writes nothing; its return and versement buttons accept it and then emit returnRequested or
 * versementRequested for the caller to act on. The return and versement dialogs check their input,
 * set busy_ and disable their confirm button while the provider's future runs, then resume on the
 * UI thread behind a QPointer so a dialog destroyed in the meantime is not touched. Net figures
 * add each return's amounts to the original transaction's.
 */
#include "features/transaction/dialogs/transaction_history_dialogs.h"

#include "core/constants/store_details.h"
#include "core/helpers/value_helpers.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// kGreen marks paid amounts and warranty dates, kOrange the versé pill and versement button, kRed
// discounts, net figures and returns, kDarkRed the text inside return cards.
const QColor kGreen(0x38, 0x8E, 0x3C), kOrange(0xF5, 0x7C, 0x00), kRed(0xD3, 0x2F, 0x2F), kDarkRed(0xB7, 0x1C, 0x1C);

// Every money figure in these dialogs goes through this one formatter.
QString money(double v) { return historyformat::money(v); }

// A decimal number written with a point; anything else reads as 0.
double readNumber(const QString& text, bool* ok = nullptr)
{
    // Parsing uses the C locale on trimmed text, so "12,5" fails and gives 0 with *ok false;
    // callers that must tell a typed 0 from unreadable text pass ok.
    bool read = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &read);
    if (ok) *ok = read;
    return read ? value : 0.0;
}

QString quantityText(double q)
{
    // Values within 1e-9 of a whole number print without decimals, the rest with two: 3.0000000001
    // gives "3", 2.5 gives "2.50".
    return std::abs(q - std::round(q)) < 1e-9 ? QString::number(qint64(std::round(q))) : QString::number(q, 'f', 2);
}

QFrame* card(QWidget* parent, const QColor& background = QColor())
{
    // The object name scopes the style sheet, so the background and border apply to this frame and
    // not to frames nested inside it.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("historyCard"));
    // An invalid colour falls back to the palette's base colour; the border colour comes from the
    // parent's adaptive border.
    frame->setStyleSheet(QStringLiteral("QFrame#historyCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(background.isValid() ? cssColor(background) : QStringLiteral("palette(base)"),
                                  cssColor(adaptiveBorder(parent))));
    return frame;
}

QLabel* label(const QString& text, QWidget* parent, int pixelSize = 13, bool bold = false, const QColor& color = {})
{
    // Size and weight are set on a copy of the font; a colour is applied only when valid, so
    // labels otherwise keep the default text colour.
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    return l;
}

QString productName(const TransactionHistoryProvider::Details& d, const TransactionItem& item)
{
    // A product id takes precedence over a service id; a name that is absent or empty in the
    // lookup shows "Produit #id" or "Service #id", and a line with neither id shows "-".
    if (item.productId) {
        const QString name = d.names.products.value(*item.productId);
        return name.isEmpty() ? QStringLiteral("Produit #%1").arg(*item.productId) : name;
    }
    if (item.serviceId) {
        const QString name = d.names.services.value(*item.serviceId);
        return name.isEmpty() ? QStringLiteral("Service #%1").arg(*item.serviceId) : name;
    }
    return QStringLiteral("-");
}

double netDebt(const TransactionHistoryProvider::Details& d)
{
    // The original debt plus each return's debt: a debt of 500 with one return whose debt is -200
    // gives 300.
    double debt = d.transaction.debt;
    for (const Transaction& r : d.returns) debt += r.debt;
    return debt;
}

void addSummaryRow(QGridLayout* grid, const QString& name, double value, const QColor& color = {}, bool bold = false,
                   bool negative = false)
{
    // Each call appends at the grid's current row count, so rows appear in call order; an explicit
    // colour wins, otherwise negative rows are red.
    const int row = grid->rowCount();
    const QColor c = color.isValid() ? color : negative ? kRed : QColor();
    auto* l = label(name, nullptr, 13, bold, c);
    // negative only prefixes a "-" to the formatted value; the value itself is not negated. Values
    // are always bold, 16 px on bold rows and 14 px otherwise.
    auto* v = label(negative ? QStringLiteral("-") + money(value) : money(value), nullptr, bold ? 16 : 14, true, c);
    // Absolute sides: a label written in Latin letters keeps to the
    // reading side of an Arabic dialog.
    const bool rtl = AppLocalizations::of().isRightToLeft();
    l->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    v->setAlignment((rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter);
    grid->addWidget(l, row, 0);
    grid->addWidget(v, row, 1);
}

void addDivider(QGridLayout* grid)
{
    // The line takes a new row spanning both columns of the summary grid.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(adaptiveBorder(nullptr))));
    grid->addWidget(line, grid->rowCount(), 0, 1, 2);
}

QWidget* infoChip(ui::Icon icon, const QString& name, const QString& value, QWidget* parent)
{
    // A rounded chip on the muted surface colour with a 14 px icon and "name: value" text.
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("infoChip"));
    chip->setStyleSheet(QStringLiteral("QFrame#infoChip { background: %1; border-radius: 12px; }")
                            .arg(cssColor(adaptiveMutedSurface(parent))));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto* pic = new QLabel(chip);
    pic->setPixmap(ui::pixmap(icon, adaptiveMutedText(parent), 14));
    row->addWidget(pic);
    row->addWidget(label(name + QStringLiteral(": ") + value, chip, 12));
    return chip;
}

}  // namespace

// ---------------------------------------------------------------------------
// Details.

TransactionDetailsDialog::TransactionDetailsDialog(const TransactionHistoryProvider::Details& d, const QDateTime& now,
                                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("transactionDetailsDialog"));
    const AppLocalizations& l = AppLocalizations::of();
    // Set before any child is built so the header, chips and rows all inherit the locale's
    // direction.
    setLayoutDirection(l.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const Transaction& x = d.transaction;
    setWindowTitle(tr3("Détails de la transaction", "Transaction Details", "تفاصيل المعاملة"));
    setMaximumWidth(900);
    resize(760, 720);
    const ThemeData& theme = AppTheme::current();
    // Compared case-insensitively; a return gets the back-arrow icon and is never offered a return
    // button itself.
    const bool isReturn = x.transactionType.toLower() == QLatin1String("return");

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);

    // Header band.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("detailsHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#detailsHeader { background: %1; }").arg(cssColor(withOpacity(theme.primary, 0.12))));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 16);
    auto* pic = new QLabel(header);
    pic->setPixmap(ui::pixmap(isReturn ? ui::Icon::arrowBack : ui::Icon::receipt, theme.primary, 32, 2.0,
                              l.isRightToLeft()));
    headerRow->addWidget(pic);
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(tr3("Détails de la transaction", "Transaction Details", "تفاصيل المعاملة")
                                + QStringLiteral(" #%1").arg(x.id),
                            header, 18, true));
    titles->addWidget(label(historyformat::dateTime(x.dateTime), header, 12, false, adaptiveMutedText(this)));
    headerRow->addLayout(titles, 1);
    // Status matches exactly: "Versed" shows an orange pill and "debt" a red one; any other status
    // shows none.
    if (x.status == QLatin1String("Versed"))
        headerRow->addWidget(new ui::Pill(QStringLiteral("versé"), kOrange, header, 9));
    else if (x.status == QLatin1String("debt"))
        headerRow->addWidget(new ui::Pill(tr3("Dette", "Debt", "الدين"), kRed, header, 9));
    outer->addWidget(header);

    // Body.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(12);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Client falls back from the resolved name to the free-text customer info, then to the
    // no-client text; empty strings count as missing.
    const QString client = d.clientName && !d.clientName->isEmpty() ? *d.clientName
                           : x.customerInfo && !x.customerInfo->isEmpty() ? *x.customerInfo
                                                                          : historyformat::noClient();
    chips->addWidget(infoChip(ui::Icon::person, tr3("Client", "Client", "العميل"), client, body));
    chips->addWidget(infoChip(ui::Icon::payments, tr3("Méthode de paiement", "Payment Method", "طريقة الدفع"),
                              x.paymentMethod, body));
    chips->addWidget(infoChip(ui::Icon::calendar, tr3("Date", "Date", "التاريخ"), historyformat::dateTime(x.dateTime), body));
    // Notes show only on transactions without services and only when non-empty.
    if (!x.containsServices && x.serviceNotes && !x.serviceNotes->isEmpty())
        chips->addWidget(infoChip(ui::Icon::pencil, QStringLiteral("Notes"), *x.serviceNotes, body));
    chips->addStretch(1);
    column->addLayout(chips);

    // Amounts, net of the returns when there are some.
    const bool hasReturns = !d.returns.isEmpty();
    // The originals are copied and each return's subtotal and total added, e.g. a subtotal of 1000
    // and a return of -300 gives 700.
    double netSubtotal = x.subtotal, netTotal = x.totalAmount;
    for (const Transaction& r : d.returns) {
        netSubtotal += r.subtotal;
        netTotal += r.totalAmount;
    }
    const double net = netDebt(d);
    auto* amounts = card(body);
    auto* grid = new QGridLayout(amounts);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setColumnStretch(0, 1);
    // The discount is passed with negative set, so it shows red with a leading minus.
    addSummaryRow(grid, tr3("Sous-total", "Subtotal", "المجموع الفرعي"), x.subtotal);
    addSummaryRow(grid, tr3("Remise", "Discount", "الخصم"), x.discount, {}, false, true);
    // With returns, the net subtotal sits between two dividers before the totals; without, only
    // one divider separates subtotal and discount from the totals.
    if (hasReturns) {
        addDivider(grid);
        addSummaryRow(grid, QStringLiteral("Net Subtotal (after returns)"), netSubtotal, kRed);
    }
    addDivider(grid);
    addSummaryRow(grid, tr3("Total", "Total", "الإجمالي"), x.totalAmount, {}, true);
    if (hasReturns) addSummaryRow(grid, QStringLiteral("Net Total (after returns)"), netTotal, kRed, true);
    addSummaryRow(grid, tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"), x.amountPaid, kGreen);
    // Debt is drawn in the theme's error colour only when positive.
    addSummaryRow(grid, tr3("Dette", "Debt", "الدين"), x.debt, x.debt > 0 ? theme.error : QColor());
    if (hasReturns)
        addSummaryRow(grid, QStringLiteral("Net Debt (after returns)"), net, net > 0 ? theme.error : kGreen);
    column->addWidget(amounts);

    // Lines.
    column->addWidget(label(tr3("Articles", "Items", "العناصر"), body, 15, true));
    auto* items = card(body);
    auto* itemRows = new QVBoxLayout(items);
    itemRows->setContentsMargins(14, 8, 14, 8);
    // A separator goes before every line but the first.
    for (qsizetype n = 0; n < d.items.size(); ++n) {
        const TransactionItem& item = d.items.at(n);
        if (n > 0) {
            auto* line = new QFrame(items);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(adaptiveBorder(this))));
            itemRows->addWidget(line);
        }
        auto* row = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(label(productName(d, item), items, 14, true));
        // The level line shows only for levels above 0.
        if (item.unitLevel > 0)
            names->addWidget(label(QStringLiteral("Niveau %1").arg(item.unitLevel), items, 11, false, Qt::gray));
        // Technician, warranty and device lines show only for service items.
        if (item.serviceId) {
            if (item.technicianId) {
                const QString who = d.names.users.value(*item.technicianId);
                // A technician id with no resolved name shows "Unknown".
                names->addWidget(label(QStringLiteral("Technicien: ") + (who.isEmpty() ? QStringLiteral("Unknown") : who),
                                       items, 11));
            }
            if (item.warrantyExpiryDate)
                names->addWidget(label(QStringLiteral("Garantie jusqu'au: ")
                                           + item.warrantyExpiryDate->toString(QStringLiteral("dd/MM/yyyy")),
                                       items, 11, false, kGreen));
            if (item.deviceInfo && !item.deviceInfo->isEmpty())
                names->addWidget(label(QStringLiteral("Appareil: ") + *item.deviceInfo, items, 11));
        }
        row->addLayout(names, 2);
        // Quantity times unit price; names, this and the total share the row 2:1:1.
        row->addWidget(label(quantityText(item.quantity) + QStringLiteral(" × ") + money(item.unitPrice), items, 13), 1);
        auto* total = label(money(item.totalPrice), items, 14, true, theme.primary);
        // Trailing alignment follows the dialog's direction, unlike the summary rows, which use
        // absolute sides.
        total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        row->addWidget(total, 1);
        itemRows->addLayout(row);
    }
    column->addWidget(items);

    // Returns made against it, each opening on a tap.
    if (hasReturns) {
        column->addWidget(label(tr3("Retour de produits", "Product Return", "إرجاع المنتجات")
                                    + QStringLiteral(" (%1)").arg(d.returns.size()),
                                body, 15, true, kRed));
        // Each return gets a pink card whose toggle shows its id, date and reason; its lines start
        // hidden.
        for (const Transaction& r : d.returns) {
            auto* box = card(body, QColor(0xFF, 0xEB, 0xEE));
            auto* boxColumn = new QVBoxLayout(box);
            boxColumn->setContentsMargins(12, 8, 12, 8);
            auto* toggle = new QToolButton(box);
            toggle->setObjectName(QStringLiteral("returnToggle"));
            toggle->setAutoRaise(true);
            toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
            toggle->setText(QStringLiteral("Retour #%1 • %2\n").arg(r.id).arg(historyformat::dateTime(r.dateTime))
                            + tr3("Raison", "Reason", "السبب") + QStringLiteral(": ") + r.returnReason.value_or(QString()));
            toggle->setStyleSheet(QStringLiteral("QToolButton { text-align: left; color: %1; }").arg(cssColor(kDarkRed)));
            boxColumn->addWidget(toggle);
            auto* lines = new QWidget(box);
            auto* lineColumn = new QVBoxLayout(lines);
            lineColumn->setContentsMargins(0, 0, 0, 0);
            // A return with no entry in returnItems yields an empty list, so only its amount row
            // shows.
            for (const TransactionItem& item : d.returnItems.value(r.id)) {
                auto* row = new QHBoxLayout;
                auto* names = new QVBoxLayout;
                names->addWidget(label(productName(d, item), lines, 13, true));
                names->addWidget(label(QStringLiteral("Niveau %1").arg(item.unitLevel), lines, 11, false, Qt::gray));
                row->addLayout(names, 1);
                auto* right = new QVBoxLayout;
                // Returned figures are shown as absolute values, the quantity with one decimal.
                auto* q = label(QString::number(std::abs(item.quantity), 'f', 1) + QStringLiteral(" × ")
                                    + money(std::abs(item.unitPrice)),
                                lines, 12, false, kRed);
                q->setAlignment(Qt::AlignTrailing);
                auto* t = label(QStringLiteral("→ ") + money(std::abs(item.totalPrice)), lines, 13, true, kDarkRed);
                t->setAlignment(Qt::AlignTrailing);
                right->addWidget(q);
                right->addWidget(t);
                row->addLayout(right);
                lineColumn->addLayout(row);
            }
            auto* amountRow = new QHBoxLayout;
            amountRow->addWidget(label(tr3("Montant", "Amount", "المبلغ"), lines, 13, true, kDarkRed), 1);
            amountRow->addWidget(label(money(std::abs(r.totalAmount)), lines, 13, true, kDarkRed));
            lineColumn->addLayout(amountRow);
            lines->hide();
            boxColumn->addWidget(lines);
            // lines is the connection's context, so the toggle stops acting once lines is
            // destroyed.
            connect(toggle, &QToolButton::clicked, lines, [lines] { lines->setVisible(!lines->isVisible()); });
            column->addWidget(box);
        }
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Actions.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(20, 0, 20, 0);
    actions->addStretch(1);
    // The return button needs a non-return transaction and TransactionController::isReturnAllowed
    // at the now passed in; the clock is not read here.
    if (!isReturn && TransactionController::isReturnAllowed(x, now)) {
        return_ = new QPushButton(ui::icon(ui::Icon::arrowBack, kRed, 18, l.isRightToLeft()),
                                  tr3("Retour de produits", "Product Return", "إرجاع المنتجات"), this);
        return_->setObjectName(QStringLiteral("returnButton"));
        return_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(kRed)));
        // The dialog is accepted before the signal, so it is already closed with an Accepted
        // result when listeners open the return dialog.
        connect(return_, &QPushButton::clicked, this, [this] {
            accept();
            emit returnRequested();
        });
        actions->addWidget(return_);
    }
    // Versement needs an original debt and a net debt above half a cent: a debt of 500 fully taken
    // back by returns leaves net 0 and no button.
    if (x.debt > 0 && net > 0.005) {
        versement_ = new QPushButton(ui::icon(ui::Icon::payments, kOrange, 18), QStringLiteral("versement"), this);
        versement_->setObjectName(QStringLiteral("versementButton"));
        versement_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; "
                                                 "padding: 6px 14px; }")
                                      .arg(cssColor(kOrange)));
        connect(versement_, &QPushButton::clicked, this, [this] {
            accept();
            emit versementRequested();
        });
        actions->addWidget(versement_);
    }
    auto* close = new QPushButton(tr3("Fermer", "Close", "إغلاق"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // Close rejects, so callers see Accepted only through the return and versement buttons.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    outer->addLayout(actions);
}

// ---------------------------------------------------------------------------
// Return.

HistoryReturnDialog::HistoryReturnDialog(TransactionHistoryProvider* provider,
                                         TransactionHistoryProvider::Details details, qint64 userId, QWidget* parent)
    : QDialog(parent), provider_(provider), details_(std::move(details)), userId_(userId)
{
    setObjectName(QStringLiteral("historyReturnDialog"));
    const AppLocalizations& l = AppLocalizations::of();
    setLayoutDirection(l.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(tr3("Retour de produits", "Product Return", "إرجاع المنتجات"));
    // Falls back to 1280×800 when there is no primary screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1280, 800);
    // Width is 600 on screens at least 640 wide, else screen width minus 40; height is 580 on
    // screens at least 700 tall, else 82 %. A 600×650 screen gives 560×533.
    resize(screen.width() >= 640 ? 600 : screen.width() - 40, screen.height() >= 700 ? 580 : int(screen.height() * 0.82));
    const Transaction& x = details_.transaction;

    auto* column = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    auto* pic = new QLabel(this);
    pic->setPixmap(ui::pixmap(ui::Icon::arrowBack, kRed, 22, 2.0, l.isRightToLeft()));
    title->addWidget(pic);
    title->addWidget(label(tr3("Retour de produits", "Product Return", "إرجاع المنتجات"), this, 17, true, kRed), 1);
    column->addLayout(title);

    auto* ticket = card(this);
    auto* ticketColumn = new QVBoxLayout(ticket);
    ticketColumn->addWidget(label(tr3("Ticket", "Ticket", "التذكرة") + QStringLiteral(" #%1").arg(x.id), ticket, 14, true));
    ticketColumn->addWidget(label(historyformat::dateTime(x.dateTime), ticket, 12));
    if (x.customerInfo && !x.customerInfo->isEmpty())
        ticketColumn->addWidget(label(tr3("Client", "Client", "العميل") + QStringLiteral(": ") + *x.customerInfo, ticket, 12));
    column->addWidget(ticket);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lines = new QWidget(scroll);
    auto* lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    // One card per original line, holding its unit price and a quantity field that starts at "0"
    // and is named after the item id.
    for (const TransactionItem& item : details_.items) {
        auto* row = card(lines);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 6, 12, 6);
        rowLayout->addWidget(label(productName(details_, item), row, 13, true), 1);
        auto* price = label(money(item.unitPrice), row, 13);
        price->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        rowLayout->addWidget(price);
        auto* edit = new QLineEdit(QStringLiteral("0"), row);
        edit->setObjectName(QStringLiteral("quantity_%1").arg(item.id));
        edit->setFixedWidth(120);
        edit->setAlignment(Qt::AlignCenter);
        // The returnable amount comes from returnState.remaining; a line absent there falls back
        // to its own quantity, floored at 0.
        const double remaining = details_.returnState.remaining.value(item.id, std::max(0.0, item.quantity));
        edit->setPlaceholderText(QStringLiteral("0 → ") + quill::textForm(remaining));
        edit->setToolTip(tr3("Reste à retourner : ", "Still returnable: ", "المتبقي للإرجاع: ") + quill::textForm(remaining));
        rowLayout->addWidget(edit);
        // quantities_ and chosen_ share item ids as keys; every line starts with 0 chosen.
        quantities_.insert(item.id, edit);
        chosen_.insert(item.id, 0);
        // textEdited fires only on user edits, so the setText in quantityEdited does not call back
        // into it.
        connect(edit, &QLineEdit::textEdited, this, [this, id = item.id] { quantityEdited(id); });
        lineColumn->addWidget(row);
    }
    lineColumn->addStretch(1);
    scroll->setWidget(lines);
    column->addWidget(scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* bottom = new QHBoxLayout;
    auto* amountColumn = new QVBoxLayout;
    amountColumn->addWidget(label(tr3("Montant à rembourser", "Amount to refund", "المبلغ المراد استرداده"), this, 13, true));
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(label(StoreDetails::current().currency + QLatin1Char(' '), this, 13));
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("refundAmount"));
    amount_->setPlaceholderText(money(0));
    // Editing the amount only re-runs the calculation and the error check.
    connect(amount_, &QLineEdit::textEdited, this, &HistoryReturnDialog::refresh);
    amountRow->addWidget(amount_, 1);
    amountColumn->addLayout(amountRow);
    amountError_ = label(QString(), this, 11, false, kRed);
    amountError_->setObjectName(QStringLiteral("refundError"));
    amountColumn->addWidget(amountError_);
    bottom->addLayout(amountColumn, 1);
    auto* calcColumn = new QVBoxLayout;
    calcColumn->addWidget(label(tr3("Calculé", "Calculated", "محسوب"), this, 13, true));
    calculatedLabel_ = label(money(0), this, 15, true);
    calcColumn->addWidget(calculatedLabel_);
    calcColumn->addStretch(1);
    bottom->addLayout(calcColumn);
    column->addLayout(bottom);
    reason_ = new QLineEdit(this);
    reason_->setObjectName(QStringLiteral("returnReason"));
    reason_->setPlaceholderText(tr3("Raison", "Reason", "السبب"));
    column->addWidget(reason_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm_ = new QPushButton(tr3("Confirmer le retour", "Confirm Return", "تأكيد الإرجاع"), this);
    confirm_->setObjectName(QStringLiteral("confirmReturn"));
    connect(confirm_, &QPushButton::clicked, this, &HistoryReturnDialog::confirm);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    // Shows a calculated 0 and clears the error before first display.
    refresh();
}

void HistoryReturnDialog::quantityEdited(qint64 itemId)
{
    // An id with no field does nothing.
    QLineEdit* edit = quantities_.value(itemId);
    if (!edit) return;
    const double read = readNumber(edit->text());
    // What earlier returns took back is no longer offered.
    double maximum = 0;
    // If the id matches no line, the maximum stays 0 and any entry clamps to 0.
    for (const TransactionItem& item : details_.items)
        if (item.id == itemId) maximum = details_.returnState.remaining.value(item.id, std::max(0.0, item.quantity));
    // Entries clamp to [0, remaining] and a NaN read takes the maximum: with 3 remaining, typing 5
    // stores 3 and rewrites "3.00", typing -1 stores 0. Unreadable text reads as 0, matches, and
    // is left as typed.
    const double clamped = std::isnan(read) ? maximum : std::clamp(read, 0.0, maximum);
    chosen_.insert(itemId, clamped);
    if (clamped != read) {
        edit->setText(QString::number(clamped, 'f', 2));
        // The cursor goes to the end so further typing continues after the rewritten text.
        edit->setCursorPosition(int(edit->text().size()));
    }
    refresh();
}

void HistoryReturnDialog::refresh()
{
    // Sums chosen quantity times unit price over lines with a positive quantity, e.g. 2 × 150 + 1
    // × 40 = 340.
    calculated_ = 0;
    for (const TransactionItem& item : details_.items) {
        const double q = chosen_.value(item.id, 0);
        if (q > 0) calculated_ += q * item.unitPrice;
    }
    calculatedLabel_->setText(money(calculated_));
    // The refund follows the first quantity and refills when cleared.
    if (amount_->text().isEmpty() && calculated_ > 0) amount_->setText(QString::number(calculated_, 'f', 2));
    const double refund = readNumber(amount_->text());
    // Shows an error for a negative refund or one above refundable plus half a cent; unreadable
    // text reads as 0 and shows none.
    if (refund < 0)
        amountError_->setText(tr3("Montant négatif non autorisé", "Negative amount is not allowed", "المبلغ السالب غير مسموح به"));
    else if (refund > details_.returnState.refundable + 0.005)
        amountError_->setText(tr3("Le montant dépasse ce qui reste de la transaction : ",
                                  "Amount exceeds what remains of the transaction: ", "المبلغ يتجاوز المتبقي من المعاملة: ")
                              + money(details_.returnState.refundable));
    else
        amountError_->clear();
}

void HistoryReturnDialog::confirm()
{
    // busy_ ignores repeated clicks while a return is in flight.
    if (busy_) return;
    bool any = false;
    // At least one line must have a positive quantity.
    for (double q : chosen_) any = any || q > 0;
    if (!any) {
        ui::MessageBar::show(this, tr3("Aucun article sélectionné pour le retour", "No items selected for return",
                                       "لم يتم اختيار أي عناصر للإرجاع"),
                             ui::MessageBar::Kind::Error);
        return;
    }
    bool ok = false;
    const double refund = readNumber(amount_->text(), &ok);
    // Rejects negatives and a parsed infinite value; an empty or unreadable amount reads as 0 and
    // goes on as a zero refund.
    if (refund < 0 || (ok && !std::isfinite(refund))) {
        ui::MessageBar::show(this, tr3("Montant négatif non autorisé", "Negative amount is not allowed",
                                       "المبلغ السالب غير مسموح به"),
                             ui::MessageBar::Kind::Error);
        return;
    }
    if (refund > details_.returnState.refundable + 0.005) {
        // Reuses the message refresh already wrote for this same over-limit amount.
        ui::MessageBar::show(this, amountError_->text(), ui::MessageBar::Kind::Error);
        return;
    }
    // When ask_ is set, a modal box shows refund and calculated amount; anything but Confirm,
    // closing included, stops here.
    if (ask_) {
        const QString text = tr3("Montant total du retour", "Return total amount", "إجمالي مبلغ الإرجاع")
                             + QStringLiteral(": ") + money(refund) + QStringLiteral("\n(")
                             + tr3("Calculé", "Calculated", "محسوب") + QStringLiteral(": ") + money(calculated_)
                             + QStringLiteral(")\n\n") + tr3("Continuer ?", "Proceed?", "هل تريد المتابعة؟");
        QMessageBox box(QMessageBox::Question, tr3("Confirmer le retour", "Confirm Return", "تأكيد الإرجاع"), text,
                        QMessageBox::NoButton, this);
        box.addButton(tr3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
        QPushButton* yes = box.addButton(tr3("Confirmer", "Confirm", "تأكيد"), QMessageBox::AcceptRole);
        box.exec();
        if (box.clickedButton() != yes) return;
    }
    TransactionController::ReturnRequest request;
    request.originalId = details_.transaction.id;
    // Only lines with a positive quantity go into the request.
    for (auto it = chosen_.cbegin(); it != chosen_.cend(); ++it)
        if (it.value() > 0) request.quantities.insert(it.key(), it.value());
    request.refund = refund;
    request.reason = reason_->text().trimmed();
    request.userId = userId_;
    // The request carries the time of confirmation.
    request.now = QDateTime::currentDateTime();
    busy_ = true;
    confirm_->setEnabled(false);
    // The failure is taken from the future before the QPointer check; if the dialog is gone by
    // then, the result is dropped.
    provider_->processReturn(request).then(quill::uiThread(), [self = QPointer<HistoryReturnDialog>(this)](QFuture<qint64> done) {
        const std::exception_ptr failure = quill::failureOf(done);
        if (!self) return;
        self->busy_ = false;
        self->confirm_->setEnabled(true);
        if (failure) {
            ui::MessageBar::show(self, AppLocalizations::of().error(quill::failureText(failure)),
                                 ui::MessageBar::Kind::Error, 5000);
            return;
        }
        // The success message goes to the parent, which outlives this closing dialog; with no
        // parent none is shown.
        QWidget* anchor = self->parentWidget();
        if (anchor)
            ui::MessageBar::show(anchor, tr3("Retour traité avec succès", "Return processed successfully",
                                             "تمت معالجة الإرجاع بنجاح"),
                                 ui::MessageBar::Kind::Success);
        // returned carries the id the provider's future resolved to, then the dialog accepts.
        emit self->returned(done.result());
        self->accept();
    });
}

// ---------------------------------------------------------------------------
// Versement.

VersementDialog::VersementDialog(TransactionHistoryProvider* provider, TransactionHistoryProvider::Details details,
                                 qint64 userId, QWidget* parent)
    : QDialog(parent), provider_(provider), details_(std::move(details)), userId_(userId)
{
    setObjectName(QStringLiteral("versementDialog"));
    const AppLocalizations& l = AppLocalizations::of();
    setLayoutDirection(l.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(tr3("Entrer le montant du paiement", "Enter Payment Amount", "إدخال مبلغ الدفع"));
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label(tr3("Entrer le montant du paiement", "Enter Payment Amount", "إدخال مبلغ الدفع"), this, 16, true));
    // The total shown is the net debt after returns.
    column->addWidget(label(tr3("Total", "Total", "الإجمالي") + QStringLiteral(": ") + money(netDebt(details_)), this, 14));
    column->addWidget(label(tr3("Montant payé", "Amount Paid", "المبلغ المدفوع"), this, 12));
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("versementAmount"));
    // The hint only steers input methods; the text is still parsed by readNumber.
    amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(amount_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm_ = new QPushButton(tr3("Confirmer", "Confirm", "تأكيد"), this);
    confirm_->setObjectName(QStringLiteral("confirmVersement"));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, &VersementDialog::confirm);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
}

void VersementDialog::confirm()
{
    if (busy_) return;
    const double amount = readNumber(amount_->text());
    // The amount must be above 0, finite and at most the net debt plus 1e-9; the negated
    // comparison also rejects NaN. With a net debt of 300, 300 passes while 300.01, 0 and "abc"
    // fail.
    if (!(amount > 0) || !std::isfinite(amount) || amount > netDebt(details_) + 1e-9) {
        ui::MessageBar::show(this, QStringLiteral("Amount must be between 0 and total"),
                             ui::MessageBar::Kind::Error);
        return;
    }
    busy_ = true;
    confirm_->setEnabled(false);
    provider_->payDebt(details_.transaction.id, amount, userId_)
        .then(quill::uiThread(), [self = QPointer<VersementDialog>(this)](QFuture<Transaction> done) {
            const std::exception_ptr failure = quill::failureOf(done);
            if (!self) return;
            self->busy_ = false;
            self->confirm_->setEnabled(true);
            if (failure) {
                QString text = quill::failureText(failure);
                // A failure with this same text is shown as is; any other text goes through
                // AppLocalizations::error.
                if (text != QLatin1String("Amount must be between 0 and total"))
                    text = AppLocalizations::of().error(text);
                ui::MessageBar::show(self, text, ui::MessageBar::Kind::Error, 5000);
                return;
            }
            // paid carries the Transaction the provider returned together with the original lines.
            emit self->paid(done.result(), self->details_.items);
            self->accept();
        });
}

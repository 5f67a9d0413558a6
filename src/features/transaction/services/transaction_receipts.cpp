/*
 * Builds the two printed tickets of a transaction as PDF bytes by feeding content top to bottom
 * into a pdf::FlowPage 227 points wide. The caller runs resolveDebtContext first and passes its
 * result to buildReceiptPdf. That function draws the header, barcode, item table and totals, then
 * one of three debt sections chosen from that context. The repair ticket is made of framed rows.
 * parseDeviceInfo turns the chosen line's device info into ordered label/value rows, and
 * repairQrPayload packs the ticket's key fields into the QR image. Both builders share the margin
 * clamping and logo loading helpers below.
 */
#include "features/transaction/services/transaction_receipts.h"

#include "ui/reports/pdf_kit.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace receipts {

namespace {

// 227 points at 72 points per inch is about 80 mm, the width of the sale receipt.
constexpr qreal kPageWidth = 227;

pdf::FlowPage::Margins marginsOf(const StoreProfile& store)
{
    // Each stored margin goes through StoreDetails::clampReceiptMargin, so the page never gets the
    // raw profile values.
    return {StoreDetails::clampReceiptMargin(store.receiptMarginTop),
            StoreDetails::clampReceiptMargin(store.receiptMarginBottom),
            StoreDetails::clampReceiptMargin(store.receiptMarginLeft),
            StoreDetails::clampReceiptMargin(store.receiptMarginRight)};
}

QImage logoOf(const StoreProfile& store)
{
    // A missing, empty or nonexistent path gives a null image silently. Only a file that exists
    // but fails to decode is logged. Callers draw whatever comes back, null or not.
    if (!store.logoPath || store.logoPath->isEmpty() || !QFileInfo::exists(*store.logoPath)) return {};
    QImageReader reader(*store.logoPath);
    QImage logo = reader.read();
    if (logo.isNull()) qDebug().noquote() << "Error loading logo: " + reader.errorString();
    return logo;
}

}  // namespace

DebtContext resolveDebtContext(const Transaction& t, const QList<Transaction>& known,
                               const std::function<std::optional<Transaction>(qint64)>& fetch)
{
    DebtContext context;
    try {
        // A payment that names an original transaction describes that debt instead of listing
        // payments.
        if (t.transactionType == QLatin1String("payment") && t.originalTransactionId) {
            const qint64 originalId = *t.originalTransactionId;
            std::optional<Transaction> original;
            // The loop does not stop at a match, so with duplicate ids the last one in `known`
            // wins.
            for (const Transaction& candidate : known)
                if (candidate.id == originalId) original = candidate;
            // `fetch` is consulted only when the original is not among the loaded transactions and
            // a callable was given.
            if (!original && fetch) original = fetch(originalId);
            // If the original cannot be found either way, control falls through to the
            // related-payments search below.
            if (original) {
                // The original debt is rebuilt as every known payment on it plus what is still
                // owed. For example, payments of 200 and 100 with 300 left give originalDebt 600
                // and remainingDebt 300.
                double paid = 0;
                for (const Transaction& p : known)
                    if (p.originalTransactionId == originalId && p.transactionType == QLatin1String("payment"))
                        paid += p.amountPaid;
                context.debtTransactionId = originalId;
                context.originalDebt = paid + original->debt;
                context.remainingDebt = original->debt;
                return context;
            }
        }
        // For any other transaction, gather the payments whose originalTransactionId is this
        // transaction's id.
        for (const Transaction& p : known)
            if (p.originalTransactionId == t.id && p.transactionType == QLatin1String("payment"))
                context.relatedPayments << p;
        // stable_sort keeps the loaded order for payments with equal timestamps.
        std::stable_sort(context.relatedPayments.begin(), context.relatedPayments.end(),
                         [](const Transaction& a, const Transaction& b) { return a.dateTime < b.dateTime; });
    } catch (...) {
        return {};
    }
    return context;
}

QByteArray buildReceiptPdf(const StoreProfile& store, const Transaction& t, const QList<TransactionItem>& items,
                           std::optional<double> outstandingDebt, const DebtContext& debt,
                           const ProductName& productName)
{
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("Unable to load receipt font: "));
    const QString currency = store.currency;
    // Every amount on the sale receipt is formatted with the store's currency through
    // pdf::frenchMoney.
    const auto money = [&](double amount) { return pdf::frenchMoney(amount, currency); };
    pdf::FlowPage page(kPageWidth, marginsOf(store), faces);

    // The store name heads the block at 14 pt. Phones and links follow at 8 pt, each only when it
    // is non-empty.
    QList<pdf::FlowPage::Line> header{{store.storeName, 14, true, true}};
    if (!store.phoneNumbers.isEmpty())
        header << pdf::FlowPage::Line{QStringLiteral("Tél: ") + store.phoneNumbers.join(QStringLiteral(", ")), 8, false, false};
    if (!store.facebookLink.isEmpty())
        header << pdf::FlowPage::Line{QStringLiteral("Facebook: ") + store.facebookLink, 8, false, true};
    if (!store.instagramLink.isEmpty())
        header << pdf::FlowPage::Line{QStringLiteral("Instagram: ") + store.instagramLink, 8, false, true};
    if (!store.telegramLink.isEmpty())
        header << pdf::FlowPage::Line{QStringLiteral("Télégramme: ") + store.telegramLink, 8, false, true};
    // The logo may be a null image when the store has none or it failed to load.
    page.header(logoOf(store), 50, header, 4);
    page.rule(1);

    const QString number = QString::number(t.id);
    // The barcode encodes the transaction id, which is also printed as text underneath.
    page.image(pdf::code128Image(number, 30), 30, pdf::Align::Center, 100);
    page.text(number, 8, true, pdf::Align::Center);
    page.gap(8);
    page.row(QStringLiteral("Date: ") + pdf::frenchDateTime(t.dateTime), QStringLiteral("BON #") + number, 8, false);
    if (t.customerInfo) page.text(QStringLiteral("Client: ") + *t.customerInfo, 8, false, pdf::Align::Start, true);

    if (!items.isEmpty()) {
        page.rule(0.5);
        QList<QStringList> rows;
        for (const TransactionItem& item : items) {
            QString name;
            // A line without a product is treated as a service, shown as "Service #0" when
            // serviceId is also missing.
            if (!item.productId) {
                name = QStringLiteral("Service #") + QString::number(item.serviceId.value_or(0));
            } else {
                // The name lookup is optional. With no callback, or a nullopt answer, the product
                // id is printed instead.
                const std::optional<QString> cached = productName ? productName(*item.productId) : std::nullopt;
                name = cached ? *cached : QStringLiteral("Produit #") + QString::number(*item.productId);
            }
            // In the narrow columns an amount may go to a second line before
            // its currency, never inside a number.
            const auto cellMoney = [&](double amount) {
                return money(amount).replace(QChar(0x00A0), QLatin1Char(' '));
            };
            rows << QStringList{name, pdf::quantityText(item.quantity), cellMoney(item.unitPrice),
                                cellMoney(item.totalPrice)};
        }
        // The column weights 2:1:1.5:1.5 give the article name a third of the width.
        page.table({2, 1, 1.5, 1.5},
                   {QStringLiteral("Article  "), QStringLiteral("Quantité"), QStringLiteral("Prix unitaire"),
                    QStringLiteral("Total")},
                   rows, 8, 0.1, 2, {true, false, false, false});
        page.rule(0.5);
    }

    // Zero subtotal, discount and debt rows are left out, while amount paid and total are always
    // printed. The discount is shown negated, so 50 prints as -50.
    if (t.subtotal != 0) page.row(QStringLiteral("Sous-total"), money(t.subtotal));
    if (t.discount != 0) page.row(QStringLiteral("Remise"), money(-t.discount));
    page.row(QStringLiteral("Montant payé"), money(t.amountPaid));
    if (t.debt != 0) page.row(QStringLiteral("Dette"), money(t.debt));
    page.rule(0.5);
    page.row(QStringLiteral("Total"), money(t.totalAmount), 10, true);

    // The three debt sections are exclusive. A debt payment needs all three DebtContext fields.
    // Otherwise payments made on this transaction are listed, and failing that only the
    // outstanding debt is shown.
    if (debt.isDebtPayment()) {
        page.rule(0.5);
        page.gap(4);
        page.text(QStringLiteral("Paiement pour la transaction #") + QString::number(*debt.debtTransactionId), 8, true,
                  pdf::Align::Start, true);
        page.gap(2);
        page.row(QStringLiteral("Dette d'origine"), money(*debt.originalDebt));
        page.row(QStringLiteral("Reste sur cette dette"), money(*debt.remainingDebt));
        // The client's total debt appears only when the caller supplied it.
        if (outstandingDebt) page.row(QStringLiteral("Dette totale du client"), money(*outstandingDebt), 8, true);
    } else if (!debt.relatedPayments.isEmpty()) {
        page.rule(0.5);
        page.gap(4);
        page.text(QStringLiteral("Paiements sur cette dette"), 8, true, pdf::Align::Start, true);
        page.gap(2);
        for (const Transaction& p : debt.relatedPayments) {
            page.row(QStringLiteral("#%1  %2").arg(p.id).arg(pdf::frenchDateTime(p.dateTime)), money(p.amountPaid));
            page.gap(1);
        }
        if (outstandingDebt) {
            page.gap(4);
            page.row(QStringLiteral("Ancien crédit"), money(*outstandingDebt));
        }
    } else if (outstandingDebt) {
        page.gap(4);
        page.row(QStringLiteral("Ancien crédit"), money(*outstandingDebt));
    }

    page.gap(12);
    // A store with no custom thanks text gets the built-in French message.
    const QString thanks = store.thanksReceipt.isEmpty() ? QStringLiteral("Merci pour votre achat !") : store.thanksReceipt;
    page.text(thanks, 8, false, pdf::Align::Center, true);
    page.gap(4);
    return page.toPdf(QStringLiteral("BON #") + number);
}

// ---------------------------------------------------------------------------
// The repair ticket.

QString fallbackValue(const std::optional<QString>& value, const std::optional<QString>& fallback)
{
    // Whitespace-only strings count as empty. For example, value "  " with fallback " Ali " gives
    // "Ali".
    if (value && !value->trimmed().isEmpty()) return value->trimmed();
    if (fallback && !fallback->trimmed().isEmpty()) return fallback->trimmed();
    return QStringLiteral("-");
}

QList<QPair<QString, QString>> parseDeviceInfo(const std::optional<QString>& deviceInfo,
                                               const std::optional<QString>& notes)
{
    QList<QPair<QString, QString>> entries;
    const auto find = [&](const QString& key) -> qsizetype {
        for (qsizetype n = 0; n < entries.size(); ++n)
            if (entries[n].first == key) return n;
        return -1;
    };
    // A missing or blank device info contributes no entries, and the two fixed keys are added
    // empty below.
    const QString text = deviceInfo.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Keys come in QJsonObject's key order. Blank keys are dropped and null values become
        // empty strings.
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject object = doc.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // Keys are trimmed, so " problem" and "problem" both count as "problem". find()
                // then returns the first of them.
                const QString key = it.key().trimmed();
                if (key.isEmpty()) continue;
                const QVariant value = it.value().toVariant();
                entries << QPair<QString, QString>(key, value.isNull() ? QString() : value.toString());
            }
        } else {
            // Text that is not a JSON object is kept whole as the device name. For example,
            // "iPhone 11" becomes device_name "iPhone 11".
            entries << QPair<QString, QString>(QStringLiteral("device_name"), text);
        }
    }
    // This guarantees a "device_name" entry, so the lookup when ordering never returns -1.
    if (find(QStringLiteral("device_name")) < 0) entries << QPair<QString, QString>(QStringLiteral("device_name"), {});
    const qsizetype problem = find(QStringLiteral("problem"));
    const bool hasProblem = problem >= 0 && !entries[problem].second.trimmed().isEmpty();
    // Notes fill the problem only when it is absent or blank. For example, {"problem":""} with
    // notes "écran" gives problem "écran".
    if (!hasProblem && notes && !notes->trimmed().isEmpty()) {
        if (problem >= 0) entries[problem].second = notes->trimmed();
        else entries << QPair<QString, QString>(QStringLiteral("problem"), notes->trimmed());
    } else if (problem < 0) {
        entries << QPair<QString, QString>(QStringLiteral("problem"), {});
    }
    // "device_name" first, "problem" second, the others as they came.
    QList<QPair<QString, QString>> ordered;
    // Only the first entry of each fixed key moves to the front. Later duplicates of those keys
    // are dropped by the filter below.
    ordered << entries[find(QStringLiteral("device_name"))] << entries[find(QStringLiteral("problem"))];
    for (const auto& entry : entries)
        if (entry.first != QLatin1String("device_name") && entry.first != QLatin1String("problem")) ordered << entry;
    return ordered;
}

QString deviceInfoFieldLabel(const QString& key)
{
    // The two fixed keys get Arabic labels. Any other key is title-cased word by word.
    if (key == QLatin1String("device_name")) return QStringLiteral("موديل الجهاز");
    if (key == QLatin1String("problem")) return QStringLiteral("العطل");
    // Hyphens and underscores become word breaks. For example, "screen_size" becomes "Screen Size"
    // and "IMEI-code" becomes "Imei Code".
    QString spaced = key;
    spaced.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words;
    for (const QString& word : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << word.left(1).toUpper() + word.mid(1).toLower();
    // A key made only of separators, such as "__", yields no words and is returned unchanged.
    return words.isEmpty() ? key : words.join(QLatin1Char(' '));
}

namespace {

// Returns the first service line, else the first line of any kind, else nullptr when there are no
// items.
const TransactionItem* firstLine(const RepairTicket& ticket)
{
    for (const TransactionItem& item : ticket.items)
        if (item.serviceId) return &item;
    return ticket.items.isEmpty() ? nullptr : &ticket.items.first();
}

QString serviceTitle(const RepairTicket& ticket)
{
    // Service names are joined with " + ", with a French default when none were found.
    return ticket.serviceNames.isEmpty() ? QStringLiteral("Service de reparation")
                                         : ticket.serviceNames.join(QStringLiteral(" + "));
}

QString wholeNumber(double value)
{
    // llround rounds halves away from zero, so 12.5 gives "13" and -0.5 gives "-1".
    return QString::number(std::llround(value));
}

}  // namespace

QString repairQrPayload(const RepairTicket& ticket)
{
    const TransactionItem* first = firstLine(ticket);
    // The first line's own service notes take precedence, and the transaction's notes are used
    // only when that line has none.
    const auto info = parseDeviceInfo(first ? first->deviceInfo : std::nullopt,
                                      first && first->serviceNotes ? first->serviceNotes : ticket.transaction.serviceNotes);
    // parseDeviceInfo always puts device_name first, so info.first() is the device, printed as "-"
    // when blank.
    const QString device = fallbackValue(info.first().second);
    // The payload is newline-separated key:value lines. The client comes from clientName, else
    // from the transaction's customer info.
    return QStringList{QStringLiteral("ticket:") + QString::number(ticket.transaction.id),
                       QStringLiteral("date:") + ticket.transaction.dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                       QStringLiteral("client:") + fallbackValue(ticket.clientName, ticket.transaction.customerInfo),
                       QStringLiteral("phone:") + fallbackValue(ticket.clientPhone),
                       QStringLiteral("device:") + device,
                       QStringLiteral("service:") + serviceTitle(ticket)}
        .join(QLatin1Char('\n'));
}

QByteArray buildRepairServiceReceiptPdf(const StoreProfile& store, const RepairTicket& ticket)
{
    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("Unable to load receipt font: "), true);
    pdf::FlowPage page(kPageWidth, marginsOf(store), faces);
    const Transaction& t = ticket.transaction;
    const TransactionItem* first = firstLine(ticket);
    using Cell = pdf::FlowPage::Cell;
    // Builds one table cell. Other Cell members keep their defaults unless set afterwards.
    const auto cell = [](const QString& text, qreal size, bool bold, qreal padX, qreal padY) {
        Cell c;
        c.text = text;
        c.pointSize = size;
        c.bold = bold;
        c.paddingX = padX;
        c.paddingY = padY;
        return c;
    };
    // A full-width single-cell framed row.
    const auto box = [&](const QString& text, bool bold, qreal size) { page.framedRow({1}, {cell(text, size, bold, 6, 6)}); };
    // The value cell comes first and the label second, and the label gets 1.35 of 2.35 parts of
    // the width.
    const auto field = [&](const QString& label, const QString& value) {
        page.framedRow({1, 1.35}, {cell(value, 8, false, 6, 7), cell(label, 8.5, true, 6, 7)});
    };

    // Top: date, title, number; then barcode, store, QR.
    Cell date = cell(t.dateTime.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char('\n')
                         + t.dateTime.toString(QStringLiteral("HH:mm:ss")),
                     8, false, 4, 4);
    Cell title = cell(QStringLiteral("ايصال استلام"), 8, true, 4, 4);
    Cell number = cell(QStringLiteral("#") + QString::number(t.id), 8, true, 4, 4);
    // A common minimum height keeps the three top cells level even when the date wraps onto two
    // lines.
    for (Cell* c : {&date, &title, &number}) c->minHeight = 26;
    page.framedRow({1.15, 1.2, 1.15}, {date, title, number});

    // The barcode cell shows the id as text beside the Code128 image. The QR cell has an image
    // only.
    Cell barcode = cell(QString::number(t.id), 7, false, 4, 4);
    barcode.image = pdf::code128Image(QString::number(t.id), 48);
    barcode.imageHeight = 48;
    barcode.minHeight = 72;
    Cell storeCell = cell(store.storeName, 12, true, 4, 4);
    storeCell.image = logoOf(store);
    storeCell.imageHeight = 28;
    storeCell.imageGap = 4;
    storeCell.minHeight = 72;
    Cell qr;
    qr.image = pdf::qrImage(repairQrPayload(ticket));
    qr.imageHeight = 50;
    qr.imageWidth = 50;
    qr.paddingX = qr.paddingY = 8;
    qr.minHeight = 72;
    page.framedRow({1.15, 1.2, 1.15}, {barcode, storeCell, qr});
    page.gap(6);

    // Blank address or wilaya values print as "-".
    box(store.storeName, true, 11);
    box(fallbackValue(store.address), false, 9);
    box(fallbackValue(store.wilaya), true, 9);

    // Right to left: the label sits at the right edge.
    page.framedRow({1.1, 1, 1.1, 1},
                   {cell(fallbackValue(ticket.clientPhone), 8, false, 4, 7), cell(QStringLiteral("رقم الهاتف"), 8.5, true, 4, 7),
                    cell(fallbackValue(ticket.clientName, t.customerInfo), 8, false, 4, 7),
                    cell(QStringLiteral("اسم العميل"), 8.5, true, 4, 7)});
    field(QStringLiteral("الخدمة"), serviceTitle(ticket));

    // The same line and notes choice as repairQrPayload, so the printed fields match the QR
    // content.
    const auto info = parseDeviceInfo(first ? first->deviceInfo : std::nullopt,
                                      first && first->serviceNotes ? first->serviceNotes : t.serviceNotes);
    bool anyRow = false;
    for (const auto& [key, value] : info) {
        // Blank values are skipped, including empty device_name and problem. If every value is
        // blank, a single placeholder row is drawn instead.
        if (value.trimmed().isEmpty()) continue;
        field(deviceInfoFieldLabel(key), value.trimmed());
        anyRow = true;
    }
    if (!anyRow) field(QStringLiteral("معلومات الجهاز"), QStringLiteral("-"));
    field(QStringLiteral("المستلم"), fallbackValue(ticket.technicianName));
    page.gap(6);

    // A zero or negative debt prints "0". A whole debt prints without decimals and any other with
    // two, so 150 gives "150" and 150.5 gives "150.50".
    QString remaining = QStringLiteral("0");
    if (t.debt > 0)
        remaining = t.debt == std::floor(t.debt) ? QString::number(qint64(t.debt)) : QString::number(t.debt, 'f', 2);
    const QStringList headers{QStringLiteral("بقي"), QStringLiteral("دفع"), QStringLiteral("الإجمالي"),
                              QStringLiteral("تخفيض"), QStringLiteral("المجموع")};
    // The other amounts are rounded to whole numbers, so 99.6 prints "100". The values follow the
    // same order as the headers.
    const QStringList values{remaining, wholeNumber(t.amountPaid), wholeNumber(t.totalAmount), wholeNumber(t.discount),
                             wholeNumber(t.subtotal)};
    QList<Cell> headerCells, valueCells;
    for (const QString& h : headers) headerCells << cell(h, 7.5, true, 2, 5);
    for (const QString& v : values) valueCells << cell(v, 8, true, 2, 7);
    page.framedRow({1, 1, 1, 1, 1}, headerCells);
    page.framedRow({1, 1, 1, 1, 1}, valueCells);
    page.gap(6);

    box(QStringLiteral("تاريخ التسليم"), true, 9);
    // The first line's warranty expiry date fills the date box. Without one, a fixed Arabic
    // placeholder is printed.
    box(first && first->warrantyExpiryDate ? first->warrantyExpiryDate->toString(QStringLiteral("dd-MM-yyyy"))
                                           : QStringLiteral("يحدد عند الانتهاء من الصيانة"),
        false, 9);
    page.framedRow({1}, {cell(QStringLiteral("يرجى الاحتفاظ بهذا الايصال وتقديمه عند الاستلام. في حالة وجود ماء او كسر او تلف "
                                             "سابق بالجهاز فالمحل غير مسؤول عنه. بعد الاستلام لا يشمل المحل الجهاز بعد الاعمال."),
                              7, false, 6, 8)});
    // The PDF title is the ticket number, as on the printed header.
    return page.toPdf(QStringLiteral("#") + QString::number(t.id));
}

}  // namespace receipts

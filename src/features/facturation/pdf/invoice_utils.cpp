/*
 * Produces the transaction PDFs (invoice, delivery note, purchase order, pro-forma) with labels in
 * French, English or Arabic, then opens them or emails them. loadData reads the client or supplier
 * and the product names and packaging units from the database. buildPdf turns that snapshot into
 * one HTML section and renders it through the PDF kit. writeTemporary saves the result under the
 * name from fileName. shareDocument and shareInvoice chain these steps, and shareWithEmail
 * attaches the saved invoice to a message. The *FromView functions run that work on a worker
 * thread and report failures in a message bar on the UI thread.
 */
#include "features/facturation/pdf/invoice_utils.h"

#include "core/database/database_helper.h"
#include "core/database/pg_connection.h"
#include "core/helpers/value_helpers.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/platform_paths.h"
#include "core/services/mail/transactional_mail_client.h"
#include "core/utils/worker_task.h"
#include "features/facturation/services/french_amount_words.h"
#include "ui/reports/pdf_kit.h"
#include "ui/widgets/message_bar.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLocale>
#include <QSaveFile>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QDebug>
#include <algorithm>
#include <stdexcept>

namespace invoicing {
namespace {

// Only "fr" and "en" are matched exactly. Any other language code, empty included, gets the Arabic
// text.
QString pick(const QString& language, const char* fr, const char* en, const char* ar)
{
    if (language == QLatin1String("fr")) return QString::fromUtf8(fr);
    if (language == QLatin1String("en")) return QString::fromUtf8(en);
    return QString::fromUtf8(ar);
}

QString esc(const QString& text) { return pdf::escape(text); }

// The heading colour used for the title, panel headings, table headers and the TTC total.
const char* kBlue = "#0D47A1";

// A text in its own direction; Arabic text takes the Arabic face through
// the mixed font of the page.
QString span(const QString& text, qreal size, bool bold, const QString& colour, bool arabicAware = true,
             bool italic = false)
{
    // arabicAware is switched off for codes, numbers, phones and emails, so a stray Arabic
    // character there cannot flip their direction.
    const bool rtl = arabicAware && isArabic(text);
    return QStringLiteral("<span%1 style=\"font-size:%2pt;%3%4 color:%5\">%6</span>")
        .arg(rtl ? QStringLiteral(" dir=\"rtl\"") : QString(), QString::number(size),
             bold ? QStringLiteral(" font-weight:bold;") : QString(),
             italic ? QStringLiteral(" font-style:italic;") : QString(), colour, esc(text));
}

// Wraps span in its own paragraph, with the paragraph direction following the same Arabic test, so
// alignment and direction stay in step.
QString line(const QString& text, qreal size, bool bold, const QString& colour, bool arabicAware = true,
             const QString& align = QStringLiteral("left"), bool italic = false)
{
    const bool rtl = arabicAware && isArabic(text);
    return QStringLiteral("<p align=\"%1\" dir=\"%2\" style=\"margin:0\">%3</p>")
        .arg(align, rtl ? QStringLiteral("rtl") : QStringLiteral("ltr"), span(text, size, bold, colour, arabicAware, italic));
}

QString gap(qreal points)
{
    // Pixels are points on the 72 dpi writer.
    return QStringLiteral("<p style=\"margin:0; margin-top:%1px; font-size:1pt\">&nbsp;</p>").arg(points);
}

// The layout switches for one document kind. Prices, totals and the VAT column are on by default.
// Conditions, remarks and the note print only when non-empty.
struct Profile
{
    QString title, shortLabel;
    bool unitPrice = true, totals = true, tvaWhenApplies = true, signature = false;
    QString conditions, remarks, note;
};

Profile profileFor(Kind kind, bool tvaApplies, const QString& l)
{
    Profile p;
    switch (kind) {
    case Kind::invoice:
        p.title = QStringLiteral("FACTURE");
        p.shortLabel = QStringLiteral("Facture");
        p.conditions = pick(l, "Paiement à 30 jours", "Payment within 30 days", "الدفع خلال 30 يومًا");
        // The "VAT not applicable" note is added only to invoices, and only when VAT is off for
        // this print.
        if (!tvaApplies)
            p.note = pick(l, "TVA non applicable", "VAT not applicable", "ضريبة القيمة المضافة غير مطبقة");
        break;
    case Kind::delivery:
        p.title = QStringLiteral("BON DE LIVRAISON");
        p.shortLabel = QStringLiteral("BL");
        // Delivery notes carry quantities only: no unit price, no VAT column and no totals box,
        // but they do get the signature block.
        p.unitPrice = p.totals = p.tvaWhenApplies = false;
        p.signature = true;
        p.remarks = pick(l, "Remarques : Vérifiez les articles à la réception", "Remarks: Verify items upon receipt",
                         "ملاحظات: تحقق من العناصر عند الاستلام");
        break;
    case Kind::order:
        p.title = QStringLiteral("BON DE COMMANDE");
        p.shortLabel = QStringLiteral("BC");
        p.conditions = pick(l, "Livraison sous 15 jours, paiement à 30 jours",
                            "Delivery within 15 days, payment within 30 days",
                            "التسليم خلال 15 يومًا، الدفع خلال 30 يومًا");
        p.remarks = pick(l, "Merci de confirmer la commande avant livraison", "Please confirm the order before delivery",
                         "يرجى تأكيد الطلب قبل التسليم");
        break;
    case Kind::proforma:
        p.title = QStringLiteral("FACTURE PROFORMA");
        p.shortLabel = QStringLiteral("Proforma");
        p.conditions = pick(l, "Validité : 30 jours, Incoterms : EXW", "Validity: 30 days, Incoterms: EXW",
                            "الصلاحية: 30 يومًا، شروط التجارة الدولية: EXW");
        p.note = pick(l, "Document sans valeur comptable", "Document with no accounting value",
                      "وثيقة بدون قيمة محاسبية");
        break;
    }
    return p;
}

// A decimal number with at least one decimal ("19.0", "2.5").
QString decimal(double value) { return pdf::quantityText(value); }

// The group and decimal separators follow the chosen language, and the currency code is always
// appended: 1234.5 in "en" gives "1,234.50 DZD".
QString moneyText(double amount, const QString& language)
{
    const QLocale locale(language == QLatin1String("fr")   ? QLocale(QLocale::French, QLocale::France)
                         : language == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                           : QLocale(QLocale::Arabic, QLocale::Algeria));
    return locale.toString(amount, 'f', 2) + QStringLiteral(" DZD");
}

// Uses the default QLocale's short date and time formats, so the text follows the application
// locale rather than the print language.
QString dateTimeText(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QLocale::ShortFormat);
}

std::optional<Party> readParty(PgConnection& c, const QString& table, qint64 id, bool supplier)
{
    // Suppliers also carry NIS and NIF. For clients those columns are not selected, so the missing
    // map values make nif and nis empty strings.
    const QString columns = supplier ? QStringLiteral("name, address, phone, email, nif, nis")
                                     : QStringLiteral("name, address, phone, email");
    // Only the two fixed table names reach this text.
    const QueryResult found =
        c.execute(QStringLiteral("SELECT %1 FROM %2 WHERE id = @id").arg(columns, table), {{QStringLiteral("id"), id}});
    // An id with no row yields nullopt, and the party panel then falls back to "-".
    if (found.isEmpty()) return std::nullopt;
    const QVariantMap row = found.first();
    Party p;
    p.name = row.value(QStringLiteral("name")).toString();
    p.address = row.value(QStringLiteral("address")).toString();
    p.phone = row.value(QStringLiteral("phone")).toString();
    p.email = row.value(QStringLiteral("email")).toString();
    p.nif = row.value(QStringLiteral("nif")).toString();
    p.nis = row.value(QStringLiteral("nis")).toString();
    return p;
}

// The grey box that stands where the store has no logo.
QImage logoPlaceholder()
{
    // Drawn at 320 px with transparent corners outside the rounded rectangle. It is shown at 80×80
    // in the header, like a real logo.
    QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
    painter.drawRoundedRect(QRectF(0, 0, 320, 320), 24, 24);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(QColor(0x75, 0x75, 0x75));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Logo"));
    return image;
}

}  // namespace

bool isArabic(const QString& text)
{
    // A single character in U+0600–U+06FF is enough. Unlike the letter-ratio test of the A4
    // printout, mixed text counts as Arabic here.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

InvoiceData loadData(const Transaction& transaction, const QList<TransactionItem>& items)
{
    InvoiceData data;
    data.transaction = transaction;
    data.items = items;
    // A single connection serves the party lookups and both product queries.
    auto c = DatabaseHelper::getConnection();
    if (transaction.clientId) data.client = readParty(*c, QStringLiteral("clients"), *transaction.clientId, false);
    if (transaction.fournisseurId)
        data.supplier = readParty(*c, QStringLiteral("fournisseurs"), *transaction.fournisseurId, true);
    QVariantList ids;
    // Lines without a product id contribute no ids. If none remain, the product map stays empty
    // and both queries are skipped.
    for (const TransactionItem& item : items)
        if (item.productId) ids << *item.productId;
    if (ids.isEmpty()) return data;
    for (const QVariantMap& row :
         c->execute(QStringLiteral("SELECT id, name, unit_type FROM products WHERE id = ANY(@ids::int8[])"),
                    {{QStringLiteral("ids"), ids}})
             .rows) {
        ProductInfo info;
        info.name = row.value(QStringLiteral("name")).toString();
        const QString unit = row.value(QStringLiteral("unit_type")).toString();
        // An empty unit type falls back to "piece", so every known product has a unit to print
        // after its quantity.
        info.unitType = unit.isEmpty() ? QStringLiteral("piece") : unit;
        data.products.insert(quill::i(row.value(QStringLiteral("id"))), info);
    }
    for (const QVariantMap& row :
         c->execute(QStringLiteral("SELECT product_id, level, unit_type FROM collisage_levels "
                                   "WHERE product_id = ANY(@ids::int8[]) ORDER BY product_id, level"),
                    {{QStringLiteral("ids"), ids}})
             .rows) {
        // Packaging levels are attached only to products found by the first query. Rows for any
        // other product id are ignored.
        auto it = data.products.find(quill::i(row.value(QStringLiteral("product_id"))));
        if (it != data.products.end())
            it->levelUnits.insert(int(quill::i(row.value(QStringLiteral("level")))),
                                  row.value(QStringLiteral("unit_type")).toString());
    }
    return data;
}

// Non-invoice kinds use fixed French names, such as "BonDeCommande_42.pdf" for transaction 42.
// Invoices take a localized name that also depends on whether the transaction is a purchase.
QString fileName(Kind kind, const Transaction& transaction, const QString& language)
{
    const QString id = QString::number(transaction.id);
    switch (kind) {
    case Kind::proforma: return QStringLiteral("FactureProforma_") + id + QStringLiteral(".pdf");
    case Kind::order: return QStringLiteral("BonDeCommande_") + id + QStringLiteral(".pdf");
    case Kind::delivery: return QStringLiteral("BonDeLivraison_") + id + QStringLiteral(".pdf");
    case Kind::invoice: break;
    }
    // Only the exact type "achat" counts as a purchase. Any other value is treated as a sale.
    const bool purchase = transaction.transactionType == QLatin1String("achat");
    const QString name = purchase ? pick(language, "Facture d'achat", "Purchase Invoice", "فاتورة الشراء")
                                  : pick(language, "Facture de vente", "Sale Invoice", "فاتورة البيع");
    return name + QStringLiteral("_") + id + QStringLiteral(".pdf");
}

QByteArray buildPdf(const InvoiceData& data, Kind kind, bool applyTva, const QString& l, const StoreProfile& store)
{
    const Transaction& t = data.transaction;
    const bool purchase = t.transactionType == QLatin1String("achat");
    // VAT applies only when the caller asks for it and the store rate is positive, so a rate of 0
    // also turns off the column, the VAT row and the invoice note.
    const bool tva = applyTva && store.tvaFacture > 0;
    const Profile p = profileFor(kind, tva, l);
    const QString blue = QLatin1String(kBlue);

    struct Row
    {
        const ProductInfo* product = nullptr;
        double quantity = 0, unitPrice = 0, tva = 0, totalHt = 0;
        int unitLevel = 0;
    };
    QList<Row> rows;
    double totalHt = 0, totalTva = 0;
    for (const TransactionItem& item : data.items) {
        if (!item.productId) continue;  // service lines are not printed
        Row r;
        auto found = data.products.constFind(*item.productId);
        r.product = found == data.products.cend() ? nullptr : &found.value();
        r.quantity = item.quantity;
        r.unitPrice = item.unitPrice;
        // Line totals are unit price × quantity, so any per-line discount is not reflected here.
        // Only the transaction-level discount is subtracted later.
        r.totalHt = item.unitPrice * item.quantity;
        r.tva = tva ? store.tvaFacture : 0;
        r.unitLevel = item.unitLevel;
        totalHt += r.totalHt;
        // VAT is computed per line at the store rate: 19% on a 200 line adds 38.
        totalTva += tva ? store.tvaFacture / 100.0 * r.totalHt : 0;
        rows << r;
    }
    while (rows.size() < 6) rows << Row{};
    // With HT 200, VAT 38 and a discount of 10, the TTC is 228.
    const double totalTtc = totalHt + totalTva - t.discount;

    QHash<QString, QImage> images;
    QString logoCell;
    // A logo that exists but fails to load is logged, and the placeholder is used as if there were
    // none, so the "logo" image the cell refers to is always present.
    if (store.logoPath && QFile::exists(*store.logoPath)) {
        QImage logo;
        if (logo.load(*store.logoPath)) images.insert(QStringLiteral("logo"), logo);
        else qDebug().noquote() << "Error loading logo image: " + *store.logoPath;
    }
    if (!images.contains(QStringLiteral("logo"))) images.insert(QStringLiteral("logo"), logoPlaceholder());
    logoCell = QStringLiteral("<img src=\"logo\" width=\"80\" height=\"80\"/>");
    // The barcode encodes the short label and the transaction id, e.g. "BL17" for delivery note
    // 17, and the same text is printed under it.
    const QString code = p.shortLabel + QString::number(t.id);
    const QImage barcode = pdf::code128Image(code, 40);
    // When no barcode image is produced, its entry and img tag are left out, and only the code
    // text remains.
    if (!barcode.isNull()) images.insert(QStringLiteral("barcode"), barcode);

    QString html;
    // Header band.
    QString left = logoCell + gap(10);
    if (!barcode.isNull()) left += QStringLiteral("<img src=\"barcode\" width=\"100\" height=\"40\"/>");
    left += line(code, 8, false, QStringLiteral("#000000"), false);
    QString right = line(p.title, 20, true, blue, false, QStringLiteral("right"))
                    + line(p.shortLabel + QStringLiteral(" n° #") + QString::number(t.id), 16, true,
                           QStringLiteral("#424242"), false, QStringLiteral("right"))
                    + line((kind == Kind::delivery ? QStringLiteral("Date de livraison: ") : QStringLiteral("Date: "))
                               + dateTimeText(t.dateTime),
                           12, false, QStringLiteral("#424242"), false, QStringLiteral("right"));
    // Purchase documents other than invoices show an order reference, which is the transaction's
    // own id.
    if (kind != Kind::invoice && purchase)
        right += line(QStringLiteral("Référence Bon de Commande: #") + QString::number(t.id), 12, false,
                      QStringLiteral("#424242"), false, QStringLiteral("right"));
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td valign=\"top\">%1</td>"
                           "<td valign=\"top\" align=\"right\">%2</td></tr></table><hr style=\"color:#E0E0E0\"/>")
                .arg(left, right);
    html += gap(20);

    // Parties.
    const QString grey = QStringLiteral("#616161");
    QString storePanel = line(store.storeName, 18, true, blue);
    if (!store.raisonSociale.isEmpty()) storePanel += gap(2) + line(store.raisonSociale, 10, false, grey);
    storePanel += gap(4) + line(store.address, 10, false, grey);
    const QString place = store.codePostal + QLatin1Char(' ') + store.wilaya + QStringLiteral(", ") + store.pays;
    // The postal code, wilaya and country are joined on one line. The line is laid out right to
    // left only when the wilaya or the country contains Arabic.
    storePanel += line(place, 10, false, grey, isArabic(store.wilaya) || isArabic(store.pays));
    storePanel += gap(4);
    storePanel += line(QStringLiteral("Tél: ") + store.phoneNumbers.join(QStringLiteral(", ")), 10, false, grey, false);
    storePanel += line(QStringLiteral("Email: ") + store.emailEntreprise, 10, false, grey, false);
    storePanel += line(QStringLiteral("NIS: ") + store.nis, 10, false, grey, false);
    storePanel += line(QStringLiteral("NIF: ") + store.nif, 10, false, grey, false);
    if (!store.articleNumber.isEmpty())
        storePanel += line(QStringLiteral("N° article: ") + store.articleNumber, 9, false, grey, false);
    if (!store.tradeRegisterNumber.isEmpty())
        storePanel += line(QStringLiteral("RC: ") + store.tradeRegisterNumber, 9, false, grey, false);
    if (!store.artisanCardNumber.isEmpty())
        storePanel += line(QStringLiteral("Carte artisan: ") + store.artisanCardNumber, 9, false, grey, false);
    if (!store.activityNature.isEmpty()) storePanel += line(store.activityNature, 9, false, grey);
    if (!store.ccpCcb.isEmpty()) storePanel += line(QStringLiteral("CCP/CCB: ") + store.ccpCcb, 9, false, grey, false);
    if (store.employeeCount > 0)
        storePanel += line(QStringLiteral("Effectif: %1").arg(store.employeeCount), 9, false, grey, false);

    // Each field is taken from the client if non-empty there, and otherwise from the supplier, so
    // the panel can mix fields from both when both are loaded.
    auto value = [&](QString Party::*field) {
        if (data.client && !(data.client.value().*field).isEmpty()) return data.client.value().*field;
        if (data.supplier && !(data.supplier.value().*field).isEmpty()) return data.supplier.value().*field;
        return QString();
    };
    QString partyPanel = line(purchase ? pick(l, "Nom du fournisseur", "Supplier Name", "اسم المورد")
                                       : pick(l, "Client", "Client", "العميل"),
                              12, true, blue);
    partyPanel += gap(4);
    const QString partyName = value(&Party::name);
    partyPanel += line(partyName.isEmpty() ? QStringLiteral("-") : partyName, 11, false, QStringLiteral("#000000"));
    if (!value(&Party::address).isEmpty()) partyPanel += line(value(&Party::address), 10, false, grey);
    if (!value(&Party::phone).isEmpty()) partyPanel += line(value(&Party::phone), 10, false, grey, false);
    if (!value(&Party::email).isEmpty()) partyPanel += line(value(&Party::email), 10, false, grey, false);
    // Supplier tax ids are printed only on purchase invoices.
    if (kind == Kind::invoice && purchase && data.supplier) {
        if (!data.supplier->nis.isEmpty())
            partyPanel += line(QStringLiteral("NIS: ") + data.supplier->nis, 10, false, grey, false);
        if (!data.supplier->nif.isEmpty())
            partyPanel += line(QStringLiteral("NIF: ") + data.supplier->nif, 10, false, grey, false);
    }
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"12\"><tr>"
                           "<td width=\"48%\" bgcolor=\"#F5F5F5\" valign=\"top\">%1</td><td width=\"4%\"></td>"
                           "<td width=\"48%\" bgcolor=\"#F5F5F5\" valign=\"top\">%2</td></tr></table>")
                .arg(storePanel, partyPanel);
    html += gap(20);

    // Lines.
    const bool tvaColumn = p.tvaWhenApplies && tva;
    QList<std::pair<QString, int>> headers{{pick(l, "Nom du produit", "Product Name", "اسم المنتج"), 4},
                                           {pick(l, "Quantité", "Quantity", "الكمية"), 2}};
    if (p.unitPrice) headers << std::pair{pick(l, "Prix unitaire", "Unit Price", "سعر الوحدة"), 2};
    if (tvaColumn) headers << std::pair{QStringLiteral("TVA"), 1};
    if (p.totals) headers << std::pair{pick(l, "Total", "Total", "الإجمالي"), 2};
    // Percentages use integer division, so with VAT the weights 4+2+2+1+2 = 11 give 36, 18, 18, 9
    // and 18, which leaves 1% unassigned. A delivery note's 4+2 gives 66 and 33.
    int weightSum = 0;
    for (const auto& h : headers) weightSum += h.second;
    html += QStringLiteral("<table width=\"100%\" border=\"0.5\" cellspacing=\"0\" cellpadding=\"8\" "
                           "style=\"border-collapse:collapse; border-color:#BDBDBD; border-style:solid\"><tr>");
    for (qsizetype n = 0; n < headers.size(); ++n) {
        // The first column is left-aligned, quantity is centred, and every money or rate column is
        // right-aligned.
        const QString align = n == 0 ? QStringLiteral("left") : n == 1 ? QStringLiteral("center") : QStringLiteral("right");
        html += QStringLiteral("<td width=\"%1%\" bgcolor=\"#E3F2FD\" align=\"%2\">%3</td>")
                    .arg(headers[n].second * 100 / weightSum)
                    .arg(align, span(headers[n].first, 11, true, blue));
    }
    html += QStringLiteral("</tr>");
    for (qsizetype n = 0; n < rows.size(); ++n) {
        const Row& r = rows.at(n);
        const QString fill = n % 2 == 0 ? QStringLiteral("#FFFFFF") : QStringLiteral("#FAFAFA");
        QString name = QStringLiteral("-");
        QString quantity = QStringLiteral("-");
        if (r.product) {
            name = r.product->name;
            // A packaging level the product no longer has reads in the base
            // unit rather than failing the whole document.
            const QString unit = r.unitLevel > 0 && r.product->levelUnits.contains(r.unitLevel)
                                     ? r.product->levelUnits.value(r.unitLevel)
                                     : r.product->unitType;
            quantity = decimal(r.quantity) + QLatin1Char(' ') + unit;
        }
        const QString black = QStringLiteral("#000000");
        html += QStringLiteral("<tr><td bgcolor=\"%1\" align=\"left\">%2</td><td bgcolor=\"%1\" align=\"center\">%3</td>")
                    .arg(fill, span(name, 10, false, black),
                         span(quantity, 10, false, black, r.product && isArabic(r.product->unitType)));
        if (p.unitPrice)
            html += QStringLiteral("<td bgcolor=\"%1\" align=\"right\">%2</td>")
                        .arg(fill, span(r.unitPrice > 0 ? moneyText(r.unitPrice, l) : QStringLiteral("-"), 10, false,
                                        black, false));
        if (tvaColumn)
            html += QStringLiteral("<td bgcolor=\"%1\" align=\"right\">%2</td>")
                        .arg(fill, span(r.tva > 0 ? decimal(r.tva) + QLatin1Char('%') : QStringLiteral("-"), 10, false,
                                        black, false));
        if (p.totals)
            html += QStringLiteral("<td bgcolor=\"%1\" align=\"right\">%2</td>")
                        .arg(fill, span(r.totalHt > 0 ? moneyText(r.totalHt, l) : QStringLiteral("-"), 10, false,
                                        black, false));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>") + gap(20);

    // Conditions.
    if (!p.conditions.isEmpty() || !p.remarks.isEmpty()) {
        QString panel;
        if (!p.conditions.isEmpty())
            panel += QStringLiteral("<p style=\"margin:0\">%1&nbsp;&nbsp;%2</p>")
                         .arg(span(kind == Kind::order ? pick(l, "Conditions de Livraison", "Delivery Conditions", "شروط التسليم")
                                                       : pick(l, "Conditions de Paiement", "Payment Terms", "شروط الدفع"),
                                   11, true, blue),
                              span(p.conditions, 10, false, QStringLiteral("#000000")));
        if (!p.remarks.isEmpty())
            panel += gap(8)
                     + QStringLiteral("<p style=\"margin:0\">%1&nbsp;&nbsp;%2</p>")
                           .arg(span(pick(l, "Remarques", "Remarks", "ملاحظات"), 11, true, blue),
                                span(p.remarks, 10, false, QStringLiteral("#000000")));
        html += QStringLiteral("<table width=\"100%\" cellpadding=\"12\" bgcolor=\"#F5F5F5\"><tr><td>%1</td></tr></table>")
                    .arg(panel);
        html += gap(20);
    }

    // Totals.
    if (p.totals) {
        const QString dark = QStringLiteral("#424242");
        // Each totals row puts the label on the left and the amount on the right, with neither
        // tested for Arabic, so the amounts keep left-to-right order.
        auto totalRow = [&](const QString& label, double amount, qreal size, bool bold, const QString& colour) {
            return QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
                .arg(span(label, size, bold, colour, false), span(moneyText(amount, l), size, bold, colour, false));
        };
        QString box = totalRow(QStringLiteral("Total net HT:"), totalHt, 11, false, dark);
        if (tva) box += totalRow(QStringLiteral("TVA (") + decimal(store.tvaFacture) + QStringLiteral("%):"), totalTva, 11, false, dark);
        box += totalRow(QStringLiteral("Remise:"), t.discount, 11, false, dark);
        box += totalRow(QStringLiteral("Total TTC:"), totalTtc, 12, true, blue);
        // The amount in words is added only to invoices, in grey italics under the TTC.
        if (kind == Kind::invoice)
            box += QStringLiteral("<tr><td colspan=\"2\" align=\"right\">%1</td></tr>")
                       .arg(span(frenchwords::transactionAmount(totalTtc), 10, false, grey, false, true));
        // The empty first cell takes the free width and pushes the 220-wide totals box to the
        // right margin.
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td></td>"
                               "<td width=\"220\"><table width=\"100%\" cellpadding=\"6\" bgcolor=\"#F5F5F5\">%1</table>"
                               "</td></tr></table>")
                    .arg(box);
    }

    if (p.signature) {
        html += gap(20) + line(pick(l, "Signatures", "Signatures", "التوقيعات"), 12, true, blue) + gap(10);
        html += QStringLiteral("<table width=\"100%\"><tr><td>%1<br/><br/><br/></td><td align=\"right\">%2<br/><br/><br/>"
                               "</td></tr></table>")
                    .arg(span(pick(l, "Signature du Fournisseur", "Supplier Signature", "توقيع المورد"), 10, false,
                              QStringLiteral("#000000")),
                         span(pick(l, "Signature du Client", "Client Signature", "توقيع العميل"), 10, false,
                              QStringLiteral("#000000")));
    }
    if (!p.note.isEmpty()) html += gap(20) + line(p.note, 10, false, QStringLiteral("#757575"));
    html += gap(30) + QStringLiteral("<hr style=\"color:#E0E0E0\"/>");
    // The store's own thanks text replaces the default when it is non-empty.
    const QString thanks = !store.thanksFacture.isEmpty()
                               ? store.thanksFacture
                               : pick(l, "Merci pour votre achat !", "Thank you for your purchase!", "شكرًا لشرائك!");
    html += line(thanks, 10, false, QStringLiteral("#757575"), true, QStringLiteral("center"), true);

    const pdf::Faces faces = pdf::Faces::load(QStringLiteral("No PDF font found. Tried: "), true);
    pdf::A4Section section;
    section.bodyHtml = html;
    section.images = images;
    // The file name from fileName is passed as the last argument, beside 40-point margins on every
    // side and the value 10.
    return pdf::htmlSectionsToA4Pdf({section}, faces, QMarginsF(40, 40, 40, 40), 10, fileName(kind, t, l));
}

namespace {

// The viewer is started from the UI thread, whichever thread wrote the file.
void openOnUiThread(const QString& path)
{
    QMetaObject::invokeMethod(
        quill::uiThread(), [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }, Qt::QueuedConnection);
}

// QSaveFile writes to a temporary file and renames it on commit, so a failed write never leaves a
// partial PDF under the final name. An existing file with the same name is replaced.
QString writeTemporary(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(PlatformPaths::temporaryDir()).filePath(name);
    QSaveFile file(path);
    // A failure to open, a short write or a failed commit each throws with the path and Qt's error
    // text, and the caller decides how to report it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    return path;
}

}  // namespace

QString shareInvoice(const Transaction& transaction, const QList<TransactionItem>& items, const QString& language,
                     bool openFile)
{
    try {
        const QByteArray bytes = buildPdf(loadData(transaction, items), Kind::invoice, true, language);
        const QString path = writeTemporary(fileName(Kind::invoice, transaction, language), bytes);
        if (openFile) openOnUiThread(path);
        return path;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error generating PDF: ") + QString::fromUtf8(e.what());
        throw;
    }
}

QString shareDocument(Kind kind, const Transaction& transaction, const QList<TransactionItem>& items,
                      const QString& language)
{
    if (kind == Kind::invoice) return shareInvoice(transaction, items, language);
    // VAT is requested for orders and pro-formas, not for delivery notes, whose profile hides VAT
    // in any case. The viewer is opened every time.
    const QByteArray bytes = buildPdf(loadData(transaction, items), kind, kind != Kind::delivery, language);
    const QString path = writeTemporary(fileName(kind, transaction, language), bytes);
    openOnUiThread(path);
    return path;
}

MailParts mailParts(const Transaction& t, const QString& recipientName, const StoreProfile& store)
{
    // Only "vente" is called a sale. Any other type reads as a purchase.
    const QString kindWord = t.transactionType == QLatin1String("vente") ? QStringLiteral("sale") : QStringLiteral("purchase");
    const QString id = QString::number(t.id);
    const QString date = dateTimeText(t.dateTime);
    const QString amount = QLocale().toString(t.totalAmount, 'f', 2) + QStringLiteral(" DZD");
    // A newline and twelve spaces are appended to both mail parts.
    const QString pad = QStringLiteral("\n") + QString(12, QLatin1Char(' '));
    MailParts parts;
    parts.subject = QStringLiteral("Facture de ") + store.storeName + QStringLiteral(", via Quillmark");
    parts.textPart = QStringLiteral("Dear ") + recipientName
                     + QStringLiteral(",\n\nPlease find attached the invoice for your recent ") + kindWord
                     + QStringLiteral(" transaction.\n\nTransaction ID: ") + id + QStringLiteral("\nDate: ") + date
                     + QStringLiteral("\nTotal Amount: ") + amount + QStringLiteral("\n\nThank you,\n") + store.storeName
                     + QStringLiteral(" Team") + pad;
    // Names come from the store profile and the client record: in the
    // HTML part they are text, never markup.
    const QString storeHtml = esc(store.storeName);
    parts.htmlPart = QStringLiteral("<h3>") + storeHtml + QStringLiteral("</h3>\n<p>Dear ") + esc(recipientName)
                     + QStringLiteral(",</p>\n<p>Please find attached the invoice for your recent ") + kindWord
                     + QStringLiteral(" transaction.</p>\n<p><strong>Transaction ID:</strong> ") + id
                     + QStringLiteral("</p>\n<p><strong>Date:</strong> ") + esc(date)
                     + QStringLiteral("</p>\n<p><strong>Total Amount:</strong> ") + esc(amount)
                     + QStringLiteral("</p>\n<p>Thank you,<br>") + storeHtml + QStringLiteral(" Team</p>") + pad;
    return parts;
}

void shareWithEmail(const Transaction& transaction, const QList<TransactionItem>& items, const QString& email,
                    const QString& recipientName, const QString& language)
{
    try {
        // The invoice is generated and saved again without opening the viewer, then read back from
        // disk for the attachment.
        const QString path = shareInvoice(transaction, items, language, false);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot read %1").arg(path).toStdString());
        const StoreProfile store = StoreDetails::current();
        const MailParts parts = mailParts(transaction, recipientName, store);
        MailMessage message;
        message.from = {TransactionalMailClient::defaultSender().email, store.storeName + QStringLiteral(", via Quillmark")};
        message.to = {{email, recipientName}};
        message.subject = parts.subject;
        message.textPart = parts.textPart;
        message.htmlPart = parts.htmlPart;
        message.attachments = {{QStringLiteral("application/pdf"), fileName(Kind::invoice, transaction, language),
                                file.readAll()}};
        const MailSendResult result = TransactionalMailClient(10000).send(message);
        qDebug().noquote() << QStringLiteral("Mailjet response status: %1").arg(result.status);
        qDebug().noquote() << QStringLiteral("Mailjet response body: ") + QString::fromUtf8(result.body);
        // 200 and 201 count as success. A status of 0 means no HTTP answer came back, and its
        // error text is reported, reworded when it mentions a timeout. Any other status is
        // reported with the response body.
        if (result.status == 200 || result.status == 201) return;
        if (result.status == 0)
            throw std::runtime_error((result.error.contains(QLatin1String("timeout"))
                                          ? QStringLiteral("Request to Mailjet timed out")
                                          : result.error)
                                         .toStdString());
        throw std::runtime_error(QStringLiteral("Mailjet API error: %1 - %2")
                                     .arg(result.status)
                                     .arg(QString::fromUtf8(result.body))
                                     .toStdString());
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Email sending error: ") + QString::fromUtf8(e.what());
        throw;
    }
}

QFuture<void> shareWithEmailAsync(const Transaction& transaction, const QList<TransactionItem>& items,
                                  const QString& email, const QString& recipientName, const QString& language)
{
    // The lambda captures by value, so the transaction, items and strings are copies that stay
    // valid after the caller returns.
    return quill::runOnWorker([=] { shareWithEmail(transaction, items, email, recipientName, language); });
}

QFuture<QString> shareFromView(QWidget* view, Kind kind, const Transaction& transaction,
                               const QList<TransactionItem>& items, const QString& language)
{
    // The QPointer becomes null if the view is destroyed while the worker runs, so no message is
    // shown on a deleted widget.
    QPointer<QWidget> shown(view);
    return quill::runOnWorker([=] { return shareDocument(kind, transaction, items, language); })
        .then(quill::uiThread(), [shown, kind, language](QFuture<QString> done) -> QString {
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                if (kind != Kind::invoice)  // the invoice printed its line already
                    qDebug().noquote() << QStringLiteral("Error generating PDF: ") + quill::failureText(failure);
                if (shown)
                    ui::MessageBar::show(shown, pick(language, "Échec de la génération du rapport PDF",
                                                     "Failed to generate PDF report", "فشل في إنشاء تقرير PDF"),
                                         ui::MessageBar::Kind::Error);
                // Invoice failures are passed on through the returned future. Other kinds end with
                // an empty path after the message.
                if (kind == Kind::invoice) std::rethrow_exception(failure);
                return QString();
            }
            return done.result();
        });
}

QFuture<void> shareWithEmailFromView(QWidget* view, const Transaction& transaction,
                                     const QList<TransactionItem>& items, const QString& email,
                                     const QString& recipientName)
{
    QPointer<QWidget> shown(view);
    // The language is read on the calling thread before the worker starts, and the error message
    // text is built on the UI thread.
    const QString language = AppLocalizations::of().localeName();
    return shareWithEmailAsync(transaction, items, email, recipientName, language)
        .then(quill::uiThread(), [shown](QFuture<void> done) {
            if (const std::exception_ptr failure = quill::failureOf(done)) {
                if (shown)
                    ui::MessageBar::show(shown, AppLocalizations::of().error(quill::failureText(failure)),
                                         ui::MessageBar::Kind::Error);
                // The failure is always rethrown after the message, so anyone waiting on the
                // future still sees it.
                std::rethrow_exception(failure);
            }
        });
}

}  // namespace invoicing

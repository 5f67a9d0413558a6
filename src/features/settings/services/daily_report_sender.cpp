/*
 * Builds and mails the report of one calendar day. figuresFor() reads one row per depot, ordered
 * by id, with a single query. Each row holds the sale count and the sale, return and purchase
 * totals from the day's midnight up to the next midnight, with each transaction type accepted
 * under two spellings. It also holds the current stock value at selling price, which does not
 * depend on the day. htmlFor() renders those rows as one table per depot under a heading.
 * sendNow() filters the rows per recipient, sends one message each through
 * TransactionalMailClient, logs refusals and throws only when no message went through.
 */
#include "features/settings/services/daily_report_sender.h"

#include "core/constants/store_details.h"
#include "core/database/database_helper.h"
#include "core/services/error_logger.h"
#include "core/services/mail/transactional_mail_client.h"

#include <QDateTime>
#include <stdexcept>

QList<DailyReportSender::DepotFigures> DailyReportSender::figuresFor(const QDate& day)
{
    const QueryResult rows = DatabaseHelper::getConnection()->execute(
        QStringLiteral(
            "SELECT d.id, d.name,"
            " COALESCE((SELECT COUNT(*) FROM transactions t WHERE t.depot_id = d.id AND t.date_time >= @from"
            "   AND t.date_time < @to AND t.transaction_type IN ('sale', 'vente')), 0) AS sales,"
            " COALESCE((SELECT SUM(t.total_amount) FROM transactions t WHERE t.depot_id = d.id AND t.date_time >= @from"
            "   AND t.date_time < @to AND t.transaction_type IN ('sale', 'vente')), 0) AS sales_total,"
            " COALESCE((SELECT SUM(t.total_amount) FROM transactions t WHERE t.depot_id = d.id AND t.date_time >= @from"
            "   AND t.date_time < @to AND t.transaction_type IN ('return', 'retour')), 0) AS returns_total,"
            " COALESCE((SELECT SUM(t.total_amount) FROM transactions t WHERE t.depot_id = d.id AND t.date_time >= @from"
            "   AND t.date_time < @to AND t.transaction_type IN ('purchase', 'achat')), 0) AS purchases_total,"
            " COALESCE((SELECT SUM(s.quantity * p.selling_price) FROM product_depot_stock s JOIN products p"
            "   ON p.id = s.product_id WHERE s.depot_id = d.id), 0) AS stock_value"
            " FROM depots d ORDER BY d.id"),
        {{QStringLiteral("from"), QDateTime(day, QTime(0, 0))}, {QStringLiteral("to"), QDateTime(day.addDays(1), QTime(0, 0))}});
    QList<DepotFigures> out;
    for (const QVariantMap& row : rows.rows) {
        DepotFigures f;
        f.depotId = row.value(QStringLiteral("id")).toLongLong();
        f.depotName = row.value(QStringLiteral("name")).toString();
        f.sales = row.value(QStringLiteral("sales")).toInt();
        f.salesTotal = row.value(QStringLiteral("sales_total")).toDouble();
        f.returnsTotal = row.value(QStringLiteral("returns_total")).toDouble();
        f.purchasesTotal = row.value(QStringLiteral("purchases_total")).toDouble();
        f.stockValue = row.value(QStringLiteral("stock_value")).toDouble();
        out << f;
    }
    return out;
}

QString DailyReportSender::htmlFor(const QList<DepotFigures>& figures, const QDate& day, const QString& storeName)
{
    // Two decimals and a DA suffix: 1234.5 becomes "1234.50 DA".
    auto money = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral(" DA"); };
    // Store and depot names are HTML-escaped before insertion; the figures are numbers and go in
    // as they are.
    QString html = QStringLiteral("<h2>%1 — %2</h2>").arg(storeName.toHtmlEscaped(), day.toString(QStringLiteral("yyyy-MM-dd")));
    for (const DepotFigures& f : figures) {
        html += QStringLiteral("<h3>%1</h3><table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">").arg(f.depotName.toHtmlEscaped());
        html += QStringLiteral("<tr><td>Sales</td><td>%1</td></tr>").arg(f.sales);
        html += QStringLiteral("<tr><td>Sales total</td><td>%1</td></tr>").arg(money(f.salesTotal));
        html += QStringLiteral("<tr><td>Returns</td><td>%1</td></tr>").arg(money(f.returnsTotal));
        html += QStringLiteral("<tr><td>Purchases</td><td>%1</td></tr>").arg(money(f.purchasesTotal));
        html += QStringLiteral("<tr><td>Stock value</td><td>%1</td></tr></table>").arg(money(f.stockValue));
    }
    return html;
}

void DailyReportSender::sendNow(const QList<EmailRecipient>& recipients, const QDate& day)
{
    const QList<DepotFigures> all = figuresFor(day);
    // No depot at all means no mail and no exception, whatever the recipient list holds.
    if (all.isEmpty()) return;
    const QString storeName = StoreDetails::current().storeName;
    TransactionalMailClient client;
    int sent = 0;
    QString lastError;
    for (const EmailRecipient& r : recipients) {
        QList<DepotFigures> mine;
        for (const DepotFigures& f : all)
            if (r.includeAllDepots || r.depotIds.contains(f.depotId)) mine << f;
        MailMessage message;
        message.from = TransactionalMailClient::defaultSender();
        message.to = {{r.email, r.name}};
        message.subject = QStringLiteral("Daily report %1 — %2").arg(day.toString(QStringLiteral("yyyy-MM-dd")), storeName);
        message.htmlPart = htmlFor(mine, day, storeName);
        message.textPart = QStringLiteral("Daily report of %1").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
        const MailSendResult result = client.send(message);
        // Only HTTP status 200 or 201 counts as sent.
        if (result.status == 200 || result.status == 201) {
            ++sent;
        } else {
            // Without an error text from the client, the status code becomes the message; only the
            // latest failure is kept.
            lastError = result.error.isEmpty() ? QStringLiteral("Mail refused (status %1)").arg(result.status) : result.error;
            ErrorLogger::logError(std::runtime_error(lastError.toStdString()), QStringLiteral("DailyReportScheduler.sendNow"));
        }
    }
    // Example: three recipients, two refused and one accepted, gives no throw; all three refused
    // throws with the third one's reason. An empty recipient list never throws.
    if (sent == 0 && !recipients.isEmpty()) throw std::runtime_error(lastError.toStdString());
}

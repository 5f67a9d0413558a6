/*
 * Checks the audit-trail PDF export. Exporting an empty list under the database fixture gives a
 * well-formed one-page PDF and leaves store details loaded. render() runs without a database: it
 * must spread many entries over several pages and split one oversized details box across pages.
 */
#include "core/constants/store_details.h"
#include "support/test_database.h"
#include "ui/reports/audit_pdf_export.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

int pageCount(const QByteArray& pdf)
{
    // Counts page objects; the lookahead skips /Type /Pages, the node of the page tree.
    static const QRegularExpression page(QString::fromLatin1(R"(/Type\s*/Page(?!s))"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

AuditLogEntry entry(const QString& action, const QString& description, const QVariantMap& details = {})
{
    AuditLogEntry e;
    // Fixed values for every field except action, description and details, so only those vary
    // between entries.
    e.id = QStringLiteral("1741356309123456");
    e.action = action;
    e.entityType = QStringLiteral("product");
    e.entityId = QStringLiteral("42");
    e.description = description;
    e.actorName = QStringLiteral("amina");
    e.createdAt = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9));
    e.details = details;
    return e;
}

using AuditPdfExportTest = DatabaseTest;

}  // namespace

TEST_F(AuditPdfExportTest, ExportsAnEmptyTrailOnOnePage)
{
    // exportToPdf returns a future; result() waits for the bytes.
    const QByteArray pdf = AuditPdfExport::exportToPdf({}).result();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_TRUE(StoreDetails::isLoaded());
}

TEST(AuditPdfRender, EntriesFlowOverPagesAndLongBoxesSplit)
{
    QList<AuditLogEntry> entries;
    for (int n = 0; n < 30; ++n)
        entries << entry(QStringLiteral("update"), QStringLiteral("Updated product Lait %1").arg(n),
                         n % 3 ? QVariantMap{} : QVariantMap{{"name", "Lait"}, {"price", 120}});
    const QByteArray regular = AuditPdfExport::render(entries, QStringLiteral("Boutique"), QDateTime::currentDateTime());
    EXPECT_TRUE(regular.startsWith("%PDF-"));
    EXPECT_GT(pageCount(regular), 1);

    QVariantMap huge;
    // Keys are padded to three digits, key_000 to key_219, so the sorted map keeps numeric order.
    for (int n = 0; n < 220; ++n) huge.insert(QStringLiteral("key_%1").arg(n, 3, 10, QLatin1Char('0')), n);
    const QByteArray split = AuditPdfExport::render(
        {entry(QStringLiteral("settings_update"), QStringLiteral("تحديث إعدادات المتجر"), huge)},
        QStringLiteral("متجر الأمل"), QDateTime::currentDateTime());
    // One entry whose 220 details cannot fit on a page must split across at least three pages.
    EXPECT_GE(pageCount(split), 3);
}

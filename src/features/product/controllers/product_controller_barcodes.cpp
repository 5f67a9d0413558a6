/*
 * Checks codes against every place a product can carry one, and draws new restricted-range EAN-13
 * codes. A taken code is found in two passes on one connection: the indexed main, level and
 * variant barcodes first, then the notes. In the notes pass, a LIKE on the notes narrows the rows
 * and the notes reader decides. The generator checks each candidate with that same check.
 */
#include "features/product/controllers/product_controller.h"

#include "core/database/pg_connection.h"
#include "features/product/utils/ean13.h"
#include "features/product/utils/product_notes_barcodes.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <stdexcept>

namespace {

// The texts as one text-array parameter literal, each element quoted.
QString textArray(const QStringList& texts)
{
    QStringList quoted;
    for (QString text : texts) {
        // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
        // not doubled again; a"b becomes "a\"b".
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

}  // namespace

std::optional<QString> ProductController::findTakenBarcode(const QStringList& codes,
                                                            std::optional<qint64> exceptProductId)
{
    QStringList wanted;
    for (const QString& code : codes) {
        const QString trimmed = code.trimmed();
        // Empty and repeated codes are dropped here, so each code is queried once and the input
        // order of first appearance is kept.
        if (!trimmed.isEmpty() && !wanted.contains(trimmed)) wanted << trimmed;
    }
    // Nothing to check means no query at all.
    if (wanted.isEmpty()) return std::nullopt;
    // With -1 the same statements serve both the call with an exception and the call without one.
    const qint64 except = exceptProductId.value_or(-1);
    auto connection = getConnection();
    const QVariantMap params{{QStringLiteral("codes"), textArray(wanted)}, {QStringLiteral("except"), except}};
    // Main, level and variant codes are indexed columns.
    const QueryResult direct = connection->execute(
        QStringLiteral(
            "SELECT c.code FROM unnest(@codes::text[]) WITH ORDINALITY AS c(code, n) "
            "WHERE EXISTS (SELECT 1 FROM products p WHERE p.barcode = c.code AND p.id <> @except) "
            "OR EXISTS (SELECT 1 FROM collisage_levels l WHERE l.barcode = c.code AND l.product_id <> @except) "
            "OR EXISTS (SELECT 1 FROM product_variants v WHERE v.barcode = c.code AND v.product_id <> @except) "
            "ORDER BY c.n"),
        params);
    // Codes taken by the direct query are skipped in the notes pass.
    QStringList taken;
    for (const QVariantMap& row : direct.rows) taken << row.value(QStringLiteral("code")).toString();
    // Alternative codes live in the notes: the trigram index narrows the
    // rows, the notes reader decides.
    QStringList patterns;
    for (const QString& code : wanted) patterns << containsPattern(code);
    const QueryResult noted = connection->execute(
        QStringLiteral("SELECT notes FROM products WHERE id <> @except AND notes LIKE ANY (@patterns::text[])"),
        {{QStringLiteral("except"), except}, {QStringLiteral("patterns"), textArray(patterns)}});
    for (const QVariantMap& row : noted.rows) {
        const QString notes = row.value(QStringLiteral("notes")).toString();
        // The LIKE alone would also accept a code inside a longer one, e.g. 123 inside 41234;
        // containsCode is what decides.
        for (const QString& code : wanted)
            if (!taken.contains(code) && ProductNotesBarcodes::containsCode(notes, code)) taken << code;
    }
    // Walking `wanted` rather than `taken` returns the first taken code in the caller's order,
    // whichever pass found it.
    for (const QString& code : wanted)
        if (taken.contains(code)) return code;
    return std::nullopt;
}

QString ProductController::generateUniqueBarcode()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // The seed mixes the time in milliseconds scaled by 1000, a random 0-999 and the attempt
        // times 7919, and is then XORed with 64 fresh random bits.
        const quint64 seed = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000
            + QRandomGenerator::global()->bounded(1000) + quint64(attempt) * 7919;
        const QString code = ean13::restrictedCode(seed ^ QRandomGenerator::global()->generate64());
        // Each candidate is checked like a user-entered code; after 50 taken candidates the loop
        // gives up and throws.
        if (!findTakenBarcode({code})) return code;
    }
    throw std::runtime_error("Could not find a free barcode");
}

/*
 * Turns a route argument into a detail page. keyOf pulls the numeric key out of either a bare
 * integer or one named map entry. The two page builders then open the client or supplier page when
 * that key is positive, and otherwise a placeholder that explains which arguments are expected.
 */
#include "features/client/screens/party_detail_routes.h"

#include "features/client/screens/client_details_screen.h"
#include "features/supplier/screens/fournisseur_screens.h"
#include "ui/widgets/placeholder_view.h"

#include <QVariantMap>

namespace partyroutes {

std::optional<qint64> keyOf(const QVariant& argument, const QString& entry)
{
    // Only integer types count as the key itself; a bare string such as "12" or a double falls
    // through to nullopt.
    const int type = argument.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong)
        return argument.toLongLong();
    if (type == QMetaType::QVariantMap) {
        const QVariant value = argument.toMap().value(entry);
        if (!value.isValid() || value.isNull()) return std::nullopt;
        bool ok = false;
        // Going through text accepts both 12 and "12" as the entry; "12.5" or "abc" fail the
        // conversion and give nullopt.
        const qint64 key = value.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(key) : std::nullopt;
    }
    return std::nullopt;
}

QWidget* clientDetails(const QVariant& argument)
{
    const std::optional<qint64> key = keyOf(argument, QStringLiteral("clientId"));
    // Zero and negative keys count as invalid, so they also reach the placeholder.
    if (key && *key > 0) return new ClientDetailsScreen(*key);
    return new ui::PlaceholderView(QStringLiteral("Client"),
                                   QStringLiteral("Missing or invalid client id.\nPass route arguments: arguments: clientId "
                                                  "or arguments: {clientId: id} when opening this screen."));
}

QWidget* fournisseurDetails(const QVariant& argument)
{
    const std::optional<qint64> key = keyOf(argument, QStringLiteral("fournisseurId"));
    if (key && *key > 0) return new FournisseurDetailsScreen(*key);
    return new ui::PlaceholderView(QStringLiteral("Supplier"),
                                   QStringLiteral("Missing or invalid supplier id.\nPass arguments: arguments: id or "
                                                  "arguments: {fournisseurId: id}."));
}

}  // namespace partyroutes

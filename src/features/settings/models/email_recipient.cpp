/*
 * Converts daily-report recipients to and from variant maps and lists, one map per recipient under
 * four keys that fromMap and toMap share.
 */
#include "features/settings/models/email_recipient.h"

EmailRecipient EmailRecipient::fromMap(const QVariantMap& map)
{
    EmailRecipient r;
    r.email = map.value(QStringLiteral("email")).toString();
    r.name = map.value(QStringLiteral("name")).toString();
    const QVariant all = map.value(QStringLiteral("includeAllDepots"));
    // A missing key gives an invalid variant, which counts as null, so the recipient defaults to
    // every depot.
    r.includeAllDepots = all.isNull() ? true : all.toBool();
    for (const QVariant& id : map.value(QStringLiteral("depotIds")).toList()) {
        bool ok = false;
        const qint64 value = id.toLongLong(&ok);
        // Ids that do not convert are dropped: [3, "x", "5"] reads as [3, 5].
        if (ok) r.depotIds << value;
    }
    return r;
}

QVariantMap EmailRecipient::toMap() const
{
    QVariantList ids;
    for (qint64 id : depotIds) ids << id;
    return {{QStringLiteral("email"), email},
            {QStringLiteral("name"), name},
            {QStringLiteral("includeAllDepots"), includeAllDepots},
            {QStringLiteral("depotIds"), ids}};
}

QList<EmailRecipient> EmailRecipient::listFrom(const QVariantList& maps)
{
    QList<EmailRecipient> out;
    // A non-map item reads as an empty map, giving a recipient with no email.
    for (const QVariant& item : maps) out << fromMap(item.toMap());
    return out;
}

QVariantList EmailRecipient::toList(const QList<EmailRecipient>& recipients)
{
    QVariantList out;
    for (const EmailRecipient& r : recipients) out << r.toMap();
    return out;
}

#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// One recipient of the daily e-mail report: every warehouse's PDF, or only
// those of the listed warehouses.
struct EmailRecipient
{
    QString email;
    QString name;
    bool includeAllDepots = true;
    QList<qint64> depotIds;

    // A missing or null "includeAllDepots" reads as true, missing
    // "depotIds" as an empty list.
    static EmailRecipient fromMap(const QVariantMap& map);
    // Keys "email", "name", "includeAllDepots", "depotIds".
    QVariantMap toMap() const;

    static QList<EmailRecipient> listFrom(const QVariantList& maps);
    static QVariantList toList(const QList<EmailRecipient>& recipients);

    bool operator==(const EmailRecipient&) const = default;
};

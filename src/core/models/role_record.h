#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

struct RoleRecordChanges
{
    std::optional<QString> id = std::nullopt;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> colorHex = std::nullopt;
    std::optional<bool> isBuiltin = std::nullopt;
};

// A stored role row of "roles".
class RoleRecord
{
public:
    QString id;                                   // normalised role id
    QString name;
    QString colorHex = QStringLiteral("#14B8A6"); // "#" and six hexadecimal digits
    bool isBuiltin = false;

    // From a "roles" row: id normalised, a missing name empty, a missing
    // colour "#14B8A6", built in only when the value is true.
    static RoleRecord fromMap(const QVariantMap& row);
    QVariantMap toMap() const;
    RoleRecord copyWith(const RoleRecordChanges& changes) const;

    bool operator==(const RoleRecord&) const = default;
};

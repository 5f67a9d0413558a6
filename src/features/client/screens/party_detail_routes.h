#pragma once

#include <QVariant>
#include <optional>

class QWidget;

// The pages behind "/clients/detail" and "/fournisseurs/detail": the key is
// the route argument itself (an integer) or its "clientId" /
// "fournisseurId" entry (an integer or a numeric text).
namespace partyroutes {

std::optional<qint64> keyOf(const QVariant& argument, const QString& entry);
QWidget* clientDetails(const QVariant& argument);
QWidget* fournisseurDetails(const QVariant& argument);

}  // namespace partyroutes

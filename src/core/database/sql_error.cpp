/*
 * Builds the exception text from the message, adding the SQLSTATE in parentheses when one is
 * given, and keeps the message, code and detail apart.
 */
#include "core/database/sql_error.h"

namespace {

std::string compose(const QString& message, const QString& sqlState)
{
    if (sqlState.isEmpty()) return message.toStdString();
    return (QStringLiteral("%1 (SQLSTATE %2)").arg(message, sqlState)).toStdString();
}

}  // namespace

SqlError::SqlError(const QString& message, const QString& sqlState, const QString& detail)
    : std::runtime_error(compose(message, sqlState)), message_(message), sqlState_(sqlState),
      detail_(detail)
{
}

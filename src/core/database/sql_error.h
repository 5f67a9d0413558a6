#pragma once

#include <QString>
#include <stdexcept>

// An error of the database layer. Server errors carry their SQLSTATE code;
// the text form ("what") holds the code and the server's message, so that
// callers that look for "3D000" or "does not exist" in the text find them.
class SqlError : public std::runtime_error
{
public:
    SqlError(const QString& message, const QString& sqlState = QString(),
             const QString& detail = QString());

    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }
    const QString& detail() const { return detail_; }
    QString text() const { return QString::fromUtf8(what()); }

    bool isUniqueViolation() const { return sqlState_ == QLatin1String("23505"); }
    bool isForeignKeyViolation() const { return sqlState_ == QLatin1String("23503"); }

private:
    QString message_;
    QString sqlState_;
    QString detail_;
};

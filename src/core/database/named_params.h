#pragma once

#include <QString>
#include <QStringList>

// SQL written with "@name" parameters, rewritten for the server as "$1",
// "$2", ... . Text inside single-quoted literals, double-quoted names,
// dollar-quoted bodies and comments is left alone, as is any "@" that is not
// followed by a name (operators such as "@>" or "@@").
struct NamedSql
{
    QString sql;          // the rewritten statement
    QStringList names;    // names[n] is the parameter bound to $(n+1)
};

NamedSql translateNamedParameters(const QString& sql);

// Whether a name may be spliced into SQL as an identifier.
bool isSafeIdentifier(const QString& name);
// The identifier, checked and double-quoted; throws SqlError when unsafe.
QString quoteIdentifier(const QString& name);

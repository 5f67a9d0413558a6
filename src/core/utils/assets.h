#pragma once

#include <QByteArray>
#include <QString>

// The program's data files ("assets/data/...", "assets/lang/..."), built
// into the binary.
class Assets
{
public:
    // Throws std::runtime_error when the file is not among the assets.
    static QByteArray read(const QString& relativePath);
    static QString readText(const QString& relativePath);
    static bool exists(const QString& relativePath);
};

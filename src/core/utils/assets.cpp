/*
 * Maps asset paths onto the Qt resource system and reads them whole, as bytes or as UTF-8 text.
 */
#include "core/utils/assets.h"

#include <QFile>
#include <stdexcept>

namespace {

QString resourcePath(const QString& relativePath)
{
    QString path = relativePath;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return QStringLiteral(":/") + path;
}

}  // namespace

QByteArray Assets::read(const QString& relativePath)
{
    QFile file(resourcePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Unable to load asset " + relativePath).toStdString());
    return file.readAll();
}

QString Assets::readText(const QString& relativePath)
{
    return QString::fromUtf8(read(relativePath));
}

bool Assets::exists(const QString& relativePath)
{
    return QFile::exists(resourcePath(relativePath));
}

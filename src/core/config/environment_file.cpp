/*
 * Reads the asset ".env" into a key-value table. load() gives up quietly when the file is missing
 * or unreadable, and loadFromText() keeps one KEY=VALUE pair per line.
 */
#include "core/config/environment_file.h"

#include "core/utils/assets.h"

EnvironmentFile& EnvironmentFile::instance()
{
    static EnvironmentFile file;
    return file;
}

void EnvironmentFile::load()
{
    if (!Assets::exists(QStringLiteral(".env"))) return;
    try {
        loadFromText(Assets::readText(QStringLiteral(".env")));
    } catch (const std::exception&) {
        // Unreadable: the values stay absent.
    }
}

void EnvironmentFile::loadFromText(const QString& text)
{
    values_.clear();
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines whose key would be empty, such as "=x".
        if (eq <= 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        // Strips one pair of matching outer quotes: 'abc' becomes abc, while 'abc" is kept as
        // written.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        values_.insert(line.left(eq).trimmed(), value);
    }
}

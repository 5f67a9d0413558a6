/*
 * Resolves the program's folders on a Unix-like system. Installation roots come from
 * QUILLMARK_ROOT or from a default chosen by the effective user, and Windows installation paths
 * are rewritten under those roots. Data, documents, temporary and log folders come from
 * QStandardPaths and are created on demand.
 */
#include "core/platform/platform_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

namespace {

// mkpath also creates missing parents. An empty location is skipped, and the path is returned
// whether or not creation succeeded.
QString ensured(const QString& path)
{
    if (!path.isEmpty()) QDir().mkpath(path);
    return path;
}

}  // namespace

QString PlatformPaths::defaultInstallationRoot()
{
    // A system-wide installation for the administrator, a per-user one
    // otherwise (the same choice the provisioning script makes).
    if (::geteuid() == 0) return QStringLiteral("/opt/Quillmark");
    return QDir::homePath() + QStringLiteral("/.local/opt/Quillmark");
}

QStringList PlatformPaths::installationRoots()
{
    QStringList roots;
    const QString env = qEnvironmentVariable("QUILLMARK_ROOT");
    // For example, QUILLMARK_ROOT="/srv/q/::/opt/q" gives ["/srv/q", "/opt/q"]: empty parts are
    // dropped and cleanPath removes trailing slashes.
    for (const QString& part : env.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        roots << QDir::cleanPath(part);
    if (roots.isEmpty()) roots << defaultInstallationRoot();
    return roots;
}

QString PlatformPaths::mapWindowsPath(const QString& windowsPath)
{
    QString normalized = windowsPath;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList roots = installationRoots();
    struct Mapping { QString prefix; int rootIndex; };
    const Mapping mappings[] = {
        {QStringLiteral("C:/Program Files (x86)/Quillmark"), 1},
        {QStringLiteral("C:/Program Files/Quillmark"), 0},
    };
    for (const Mapping& m : mappings) {
        // Accepts the prefix itself or the prefix followed by '/', so "C:/Program
        // Files/QuillmarkX" does not match.
        if (normalized.compare(m.prefix, Qt::CaseInsensitive) == 0
            || normalized.startsWith(m.prefix + QLatin1Char('/'), Qt::CaseInsensitive)) {
            // The x86 folder maps to the second root, or to the first when only one root exists.
            // For example, "C:\Program Files\Quillmark\bin" with the root /opt/Quillmark becomes
            // /opt/Quillmark/bin.
            const QString root = roots.value(m.rootIndex, roots.first());
            return QDir::cleanPath(root + normalized.mid(m.prefix.size()));
        }
    }
    return windowsPath;
}

QString PlatformPaths::executableDir()
{
    // applicationDirPath needs a QCoreApplication, so the current working directory is used until
    // one exists.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString PlatformPaths::applicationSupportDir()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString PlatformPaths::documentsDir()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString PlatformPaths::temporaryDir()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

QString PlatformPaths::logDir()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                   + QStringLiteral("/logs"));
}

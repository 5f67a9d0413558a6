#pragma once

#include <QString>
#include <QStringList>

// Where the program's folders lie on this platform. The installation folders
// that Windows builds know as "C:\Program Files\Quillmark" and
// "C:\Program Files (x86)\Quillmark" map to the provisioned installation
// root(s); QUILLMARK_ROOT (a ':'-separated list) overrides the default root.
class PlatformPaths
{
public:
    static QString defaultInstallationRoot();
    // The installation roots in the order they are searched; never empty.
    static QStringList installationRoots();
    // Maps a Windows installation path to its place under the installation
    // roots; any other path is returned unchanged.
    static QString mapWindowsPath(const QString& windowsPath);

    static QString executableDir();
    // These create the folder when it is missing.
    static QString applicationSupportDir();
    static QString documentsDir();
    static QString temporaryDir();
    static QString logDir();
};

// Test main: a Qt application with its own throwaway home, configuration,
// data and installation folders, so that tests never touch the user's files
// and test executables running side by side never share them.

#include "core/config/installation_settings.h"

#include <QCoreApplication>
#ifdef QUILL_TEST_WITH_WIDGETS
#include <QApplication>
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/quill-test-XXXXXX"));
    const QString root = sandbox.path();
    for (const char* sub : {"config", "data", "cache", "runtime", "install", "home/Documents"})
        QDir(root).mkpath(QLatin1String(sub));
    // Documents and the other user folders follow HOME.
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("QUILLMARK_ROOT", QFile::encodeName(root + QStringLiteral("/install")));
    qunsetenv("QUILLMARK_SETTINGS_FILE");

    // The installation settings of a standard installation.
    const QString settings = root + QStringLiteral("/install/quillmark.ini");
    QFile::copy(QStringLiteral(QUILL_SOURCE_DIR "/packaging/quillmark.ini"), settings);

#ifdef QUILL_TEST_WITH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    InstallationSettings::instance().load(settings);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

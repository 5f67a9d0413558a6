#pragma once

#include "ui/shell/exit_dialogs.h"

#include <QColor>
#include <QMainWindow>
#include <QVariantMap>
#include <functional>
#include <optional>

class AppNavigator;

// The result of the backup taken before exiting.
struct ExitBackupResult
{
    QString databasePath;
    QString configurationPath;
};

// The root view: applies the appearance settings, hosts the root navigator
// and handles the end of the program.
class MyApp : public QMainWindow
{
    Q_OBJECT
public:
    explicit MyApp(const QString& initialRoute = QStringLiteral("/login"), QWidget* parent = nullptr);
    ~MyApp() override;

    static MyApp* instance();
    AppNavigator* navigator() const { return navigator_; }

    // Appearance: stored first, applied only when storing succeeded.
    void updateThemeMode(const QString& mode);
    void updatePrimaryColor(const QColor& color);
    void updateLocale(const QString& languageCode);
    void updateFontFamily(const QString& family);

    QString themeMode() const { return themeMode_; }
    QColor primaryColor() const { return primaryColor_; }
    QString locale() const { return locale_; }
    QString fontFamily() const { return fontFamily_; }
    bool isQuitting() const { return quitting_; }

    // From now on the close button asks before closing.
    void setClosePrevention(bool on) { closePrevention_ = on; }
    void runExitBackupFlow();
    // The window title is the store's name.
    void refreshTitle();

    // The backup of the exit flow; nullopt means no backup was made. Until
    // backups are available the default runner fails with a message.
    using BackupRunner = std::function<std::optional<ExitBackupResult>()>;
    void setBackupRunner(BackupRunner runner) { backupRunner_ = std::move(runner); }
    // How the program ends (tests replace it).
    void setExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }
    // Lets tests answer the exit dialog.
    void setExitChoiceProvider(std::function<ExitChoice()> provider) { choiceProvider_ = std::move(provider); }

signals:
    void appearanceChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadSettings();
    void applyAppearance();
    void quitApplication();
    void quitApplicationFast();
    ExitChoice askExitChoice();

    AppNavigator* navigator_;
    QString themeMode_ = QStringLiteral("system");
    QColor primaryColor_ = QColor::fromRgba(0xFF2196F3);
    QString locale_ = QStringLiteral("ar");
    QString fontFamily_ = QStringLiteral("Roboto");
    bool quitting_ = false;
    bool closePrevention_ = false;
    bool asking_ = false;
    BackupRunner backupRunner_;
    std::function<void(int)> exitHandler_;
    std::function<ExitChoice()> choiceProvider_;
};

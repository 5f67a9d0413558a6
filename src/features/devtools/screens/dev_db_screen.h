#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DevDbSession;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The developer tools' one session, opened on first use off the UI thread
// and closed (rolled back) when the screen goes.
class DevSessionHandle
{
public:
    std::shared_ptr<DevDbSession> get();
    void close();

private:
    std::mutex mutex_;
    std::shared_ptr<DevDbSession> session_;
};

// The password gate in front of the developer tools.
class DeveloperGateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DeveloperGateDialog(QWidget* parent = nullptr);
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* unlock_ = nullptr;
};

// Table backups as JSON, the schema editor and the SQL runner.
class DevDbScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DevDbScreen(QWidget* parent = nullptr);
    ~DevDbScreen() override;

    QTabWidget* tabs() const { return tabs_; }

    // The save and open dialogs of the table backups; tests answer them.
    using SavePathChooser = std::function<std::optional<QString>(QWidget*, const QString& proposedName)>;
    using OpenPathChooser = std::function<std::optional<QString>(QWidget*)>;
    using Confirmation = std::function<bool(QWidget*, const QString& title, const QString& text)>;
    static void setDialogsForTesting(SavePathChooser save, OpenPathChooser open, Confirmation confirm);

signals:
    void closeRequested();

private:
    std::shared_ptr<DevSessionHandle> session_;
    QTabWidget* tabs_ = nullptr;
};

// Asks for the developer password and, when it is right, shows the tools as
// a page of their own.
void openDevDbScreen(QWidget* context);

#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

// Offers a newer release: the running and the new version, what changed,
// and a button that opens the download address in the browser.
class AppUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    AppUpdateDialog(const QString& version, const QString& downloadUrl, const QString& changelog,
                    QWidget* parent = nullptr);

    QPushButton* downloadButton() const { return download_; }
    QPushButton* laterButton() const { return later_; }

private:
    void openDownload();

    QString downloadUrl_;
    QPushButton* download_;
    QPushButton* later_;
};

// Opens the dialog over the context's window and returns at once.
void showAppUpdateDialog(QWidget* context, const QString& version, const QString& downloadUrl,
                         const QString& changelog);
// Asks for the latest release in the background and offers it when it is
// newer; shows nothing otherwise. Nothing happens once context is gone.
void checkForUpdateSilent(QWidget* context);
// The manual check, with a message for every outcome.
void checkForUpdate(QWidget* context);
// Offers the release found earlier (or asks once for it).
void showPendingAppUpdateDialog(QWidget* context);

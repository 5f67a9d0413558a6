#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

enum class ExitChoice { None, Cancel, ExitOnly, Backup };

// "Quit application?" with cancel, exit without backup, backup and exit.
class ExitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExitDialog(QWidget* parent = nullptr);
    ExitChoice choice() const { return choice_; }

private:
    ExitChoice choice_ = ExitChoice::None;
};

// Shown while the backup before exit runs; cannot be dismissed.
class ExitBackupProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExitBackupProgressDialog(QWidget* parent = nullptr);
    static QStringList messages();
    QString currentMessage() const;

protected:
    void reject() override {}  // back requests and Escape are blocked

private:
    QLabel* message_;
    QTimer timer_;
    int index_ = 0;
};

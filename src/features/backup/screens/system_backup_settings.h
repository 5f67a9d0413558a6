#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>
#include <optional>

class BackupPageState;
class QGridLayout;
class QLabel;
class QTimer;

// A tappable card of the backup page; a card with a hold action runs it
// after a three-second press, filling itself as the press goes on.
class BackupActionCard : public QFrame
{
    Q_OBJECT
public:
    BackupActionCard(const QString& title, const QString& subtitle, const QColor& accent, bool caution,
                     QWidget* parent = nullptr);
    void setLoading(bool loading);
    void setDone(bool done);
    void setTapEnabled(bool enabled);
    void setHoldEnabled(bool enabled) { holdEnabled_ = enabled; }
    double holdProgress() const { return progress_; }

signals:
    void tapped();
    void held();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void cancelHold();
    void step();

    QString title_;
    QString subtitle_;
    QColor accent_;
    bool caution_ = false;
    bool loading_ = false;
    bool done_ = false;
    bool tapEnabled_ = true;
    bool holdEnabled_ = false;
    bool holding_ = false;
    int steps_ = 0;
    double progress_ = 0;
    QTimer* holdTimer_ = nullptr;
    QWidget* spinner_ = nullptr;
};

// The page on which the user backs up and restores the database, tests the
// connection and reads its details; a long press on the connection test
// opens the developer tools.
class SystemBackupSettings : public QWidget
{
    Q_OBJECT
public:
    explicit SystemBackupSettings(QWidget* parent = nullptr);
    BackupPageState* state() const { return state_; }

    // The choice of the file to restore and its confirmation; tests answer
    // them without dialogs.
    using FileChooser = std::function<std::optional<QString>(QWidget*)>;
    using Confirmation = std::function<bool(QWidget*, const QString& file, const QString& target)>;
    static void setRestoreDialogsForTesting(FileChooser chooser, Confirmation confirmation);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void relayout();
    void restore();

    BackupPageState* state_ = nullptr;
    BackupActionCard* createCard_ = nullptr;
    BackupActionCard* restoreCard_ = nullptr;
    BackupActionCard* testCard_ = nullptr;
    QGridLayout* cards_ = nullptr;
    QGridLayout* diagnosticsGrid_ = nullptr;
    QLabel* badge_ = nullptr;
    QList<QPair<QString, QLabel*>> diagnosticValues_;
    int cardColumns_ = 0;
    int diagnosticColumns_ = 0;
};

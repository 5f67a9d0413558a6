#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

// "Permission required" for a route the current user may not open. It
// closes by itself after 3 seconds, with "OK" or with a click outside it.
class RouteDeniedDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RouteDeniedDialog(const QString& message, QWidget* parent = nullptr);

    QString message() const;
    QPushButton* okButton() const { return ok_; }

    // "Your <role> account cannot open this screen." for the current user.
    static QString messageForCurrentUser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_;
    QPushButton* ok_;
    QTimer autoClose_;
};

// Whether the current user may open the route; when not, the dialog opens
// over the context's window (without waiting) and the answer is false.
bool guardHomeRoute(QWidget* context, const QString& route);
void showRouteDeniedDialog(QWidget* context);

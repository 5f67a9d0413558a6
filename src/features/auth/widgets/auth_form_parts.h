#pragma once

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <functional>

class QToolButton;
class QVBoxLayout;

// The bar on top of the password screens: a back arrow and the title. A
// long press on the title runs onTitleLongPress when given.
class AuthAppBar : public QFrame
{
    Q_OBJECT
public:
    AuthAppBar(const QString& title, std::function<void()> onBack, QWidget* parent = nullptr);
    void setOnTitleLongPress(std::function<void()> callback) { onLongPress_ = std::move(callback); }
    QLabel* title() const { return title_; }
    QToolButton* backButton() const { return back_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* title_;
    QToolButton* back_;
    QTimer longPress_;
    std::function<void()> onLongPress_;
};

// Closes a screen: pops it when it is the navigator's top page with a page
// below, else closes its window when it is one.
void closeAuthScreen(QWidget* screen);

// The page of a password screen: the bar on top, then a centred, scrollable
// column with the heading and the explanatory line. Answers the column, to
// which the screen adds its fields.
QVBoxLayout* buildAuthFormPage(QWidget* screen, AuthAppBar* bar, const QString& heading, const QString& line);

// Follows the account state holder on a password screen: its error under the
// fields, and the spinner in place of the button while it works.
void showAccountState(QLabel* error, QWidget* button, QWidget* progress);

#pragma once

#include <QPointer>
#include <QStackedWidget>

// The pages a product screen opens over itself (details, form): the top
// one is shown, closing it shows the one below. A page finds the stack it
// lives in with of(); a page opened outside any stack is shown as a window
// of its own.
class PageStack : public QStackedWidget
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

    static PageStack* of(const QWidget* widget);
    // Shows the page on top; the stack owns it.
    void push(QWidget* page);
    // Removes and deletes the page (the top one in practice).
    void close(QWidget* page);
    // Puts `page` in place of `current` (no way back to it).
    void replace(QWidget* current, QWidget* page);
    int depth() const { return count(); }

signals:
    void pageClosed();
};

// Opens the page over `from`: on its stack when it has one, else as a
// window. Closing is the page's closeRequested-style signal's business; use
// closePage() from the page.
void openPage(const QWidget* from, QWidget* page);
void closePage(QWidget* page);
void replacePage(QWidget* current, QWidget* page);

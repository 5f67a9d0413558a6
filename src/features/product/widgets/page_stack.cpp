/*
 * Keeps a stack of pages in which the current page is the one shown, plus free functions that use
 * a widget's enclosing PageStack when it has one and fall back to separate top-level windows
 * otherwise.
 */
#include "features/product/widgets/page_stack.h"

PageStack* PageStack::of(const QWidget* widget)
{
    // The search starts at the parent, so passing a PageStack itself finds only an enclosing
    // stack.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) return stack;
    return nullptr;
}

void PageStack::push(QWidget* page)
{
    addWidget(page);
    setCurrentWidget(page);
}

void PageStack::close(QWidget* page)
{
    const int at = indexOf(page);
    if (at < 0) return;
    removeWidget(page);
    page->deleteLater();
    // After removal the last remaining page is shown, whatever the closed page's position was.
    if (count() > 0) setCurrentIndex(count() - 1);
    emit pageClosed();
}

void PageStack::replace(QWidget* current, QWidget* page)
{
    const int at = indexOf(current);
    if (at < 0) {
        push(page);
        return;
    }
    // The new page takes current's index before current is removed, so the pages below keep their
    // order.
    insertWidget(at, page);
    removeWidget(current);
    current->deleteLater();
    setCurrentWidget(page);
}

void openPage(const QWidget* from, QWidget* page)
{
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(page);
        return;
    }
    // Without a stack the page becomes its own window and is deleted when closed.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1100, 800);
    page->show();
}

void closePage(QWidget* page)
{
    if (PageStack* stack = PageStack::of(page)) {
        stack->close(page);
        return;
    }
    page->close();
}

void replacePage(QWidget* current, QWidget* page)
{
    if (PageStack* stack = PageStack::of(current)) {
        stack->replace(current, page);
        return;
    }
    openPage(current, page);
    current->close();
}

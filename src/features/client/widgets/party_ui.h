#pragma once

#include <QDateTime>
#include <QString>
#include <QAbstractItemView>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QStackedWidget;
class QWidget;
class User;

// Small pieces the client and supplier screens share.
namespace partyui {

// The store's currency text ("DZD" unless the profile sets another).
QString currency();
// Currency in the active language's locale, two decimals.
QString money(double amount);
// A whole number and the currency: "1500 DZD".
QString wholeMoney(double amount);
// "Mar 14, 2025" / with the time "Mar 14, 2025 9:30 AM".
QString dayText(const QDateTime& when);
QString dayTimeText(const QDateTime& when);
// A decimal typed with "," or "."; none when it does not read.
std::optional<double> parseAmount(const QString& text);

const std::optional<User>& currentUser();

// A title bar: a back button (when `onBack` is set), the title and room for
// actions at the end (the returned widget's layout).
QWidget* titleBar(const QString& title, const std::function<void()>& onBack, QWidget* parent,
                  QLabel** titleLabel = nullptr);
// A card with a bold title over its content.
QWidget* card(const QString& title, QWidget* content, QWidget* parent);
// A coloured figure: icon-less label over a large bold value.
QWidget* statCard(const QString& label, const QString& value, const QString& color, QWidget* parent,
                  QLabel** valueLabel = nullptr);
QPushButton* actionButton(const QString& text, const QString& color, QWidget* parent);
// Opens the mail program on the party's address, or says there is none.
void writeEmail(QWidget* host, const std::optional<QString>& email);
// Bold labels beside their values; every value starts beside its label.
QWidget* infoRows(const QList<std::pair<QString, QString>>& rows, QWidget* parent = nullptr, bool selectable = false);
// The coloured band of a details page: one large value over its caption per
// figure, side by side; each value label is handed back through its slot.
QWidget* figureBand(const QString& objectName, const QString& background,
                    const QList<std::pair<QString, QLabel**>>& figures, QWidget* parent);

// The search field of a list screen.
QLineEdit* searchField(const QString& placeholder, const QString& objectName, QWidget* parent);
// A list screen's table: rows selected whole, sorted by the header (no
// column at first), columns sharing the width.
void setUpTable(QTableView* table, QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                QAbstractItemView::SelectionMode selection);

// A stack of pages inside a screen: the screen's own page first, pushed
// pages above it. A pushed page is removed (and deleted) when popped.
class PageStack
{
public:
    explicit PageStack(QStackedWidget* stack) : stack_(stack) {}
    void push(QWidget* page);
    void pop();
    bool hasPushed() const;

private:
    QStackedWidget* stack_;
};

}  // namespace partyui

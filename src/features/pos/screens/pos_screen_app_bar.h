#pragma once

#include <QFrame>
#include <QList>

class QLineEdit;
class QTabBar;
class QToolButton;
class QPushButton;
class QLabel;
class QMenu;

// The top bar of the selling screen: the title and the shortcuts to the
// neighbouring screens (a menu below 900 pixels), and under them the sale
// windows as tabs with their line counts, the buttons that add and close a
// window, and the product return entry. It keeps nothing: the screen sets
// the windows and acts on the signals.
class PosScreenAppBar : public QFrame
{
    Q_OBJECT
public:
    explicit PosScreenAppBar(QWidget* parent = nullptr);

    // One tab per window with its number of cart lines; `current` is the
    // window shown.
    void setWindows(const QList<int>& lineCounts, int current);
    int currentIndex() const;
    // Below 900 pixels, or where the title and the four shortcuts do not
    // fit in one row: the shortcuts then go into the menu.
    bool isNarrow() const { return narrow_; }
    // The shortcuts never hold the screen wider: they give way to the menu.
    QSize minimumSizeHint() const override;

    QTabBar* tabs() const { return tabs_; }
    QToolButton* addWindowButton() const { return add_; }
    QToolButton* closeWindowButton() const { return close_; }
    QLineEdit* transactionIdField() const { return transactionId_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    // Acts on a menu value: "add", "close", "service", "inventory", "history".
    void chooseMenuValue(const QString& value);
    // What submitting the "Transaction ID" field does with a text.
    void submitTransactionId(const QString& text);

signals:
    void addWindowRequested();
    void closeWindowRequested();
    void tabSelected(int index);
    void returnRequested();
    void returnTransactionRequested(qint64 id);
    void addProductRequested();
    // A named route opened over the selling screen.
    void routeRequested(const QString& route);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWidth(int width);
    // What the toolbar needs for the wide layout's title and shortcuts.
    int wideToolbarWidth() const;

    bool narrow_ = false;
    bool currentEmpty_ = true;
    QLabel* shopIcon_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* wideActions_ = nullptr;
    QWidget* strip_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* close_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QWidget* returnEntry_ = nullptr;
    QLineEdit* transactionId_ = nullptr;
    QList<int> counts_;
};

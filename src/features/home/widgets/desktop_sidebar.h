#pragma once

#include "core/models/user.h"
#include "features/home/models/navigation_item.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

// The red count of unread online orders on a sidebar row.
class UnreadOrderBubble : public QWidget
{
    Q_OBJECT
public:
    explicit UnreadOrderBubble(QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return count_; }
    QString text() const { return textFor(count_); }
    // The count, or "99+" from 100 on.
    static QString textFor(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
};

// One navigation entry of the sidebar: its picture, and beside it, when
// expanded, its title over its description.
class DesktopSidebarNavTile : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopSidebarNavTile(const NavigationItem& item, QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    void setSelected(bool selected);
    // Shown only for a count above 0.
    void setBadgeCount(std::optional<int> count);

    bool isExpanded() const { return expanded_; }
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }
    const NavigationItem& item() const { return item_; }
    UnreadOrderBubble* bubble() const { return bubble_; }

signals:
    void tapped();

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Look
    {
        QColor background, border, iconBox;
    };
    Look targetLook() const;
    void animateLook();
    QRect iconBoxRect() const;
    void placeBubble();

    NavigationItem item_;
    bool expanded_ = false;
    bool selected_ = false;
    bool hovered_ = false;
    Look look_;
    QVariantAnimation* animation_;
    UnreadOrderBubble* bubble_;
};

// What the sidebar shows; the home screen hands over a new one on every
// change.
struct DesktopSidebarState
{
    QList<NavigationItem> items;            // the search result
    std::optional<QString> selectedRoute;
    bool rowsExpanded = false;              // the user's expansion: headings and row texts
    bool expanded = false;                  // the user's expansion or the compact layout
    bool compact = false;
    int unreadOrders = 0;
    std::optional<User> user;
    bool posShortcut = false;
    QString storeName;
    bool hasBackgroundImage = false;
};

// The collapsible column of the desktop home: brand, menu search, grouped
// entries, the user and the point-of-sale shortcut.
class DesktopSidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int expandedWidth = 260;
    static constexpr int collapsedWidth = 72;

    explicit DesktopSidebar(QWidget* parent = nullptr);

    void setState(const DesktopSidebarState& state);
    const DesktopSidebarState& state() const { return state_; }
    int targetWidth() const;
    // Jumps to the target width (no animation).
    void finishAnimation();

    QWidget* brandRow() const { return brand_; }
    QToolButton* collapseButton() const { return collapse_; }
    QLineEdit* searchField() const { return search_; }
    QList<DesktopSidebarNavTile*> tiles() const;
    QStringList groupHeadings() const;
    QWidget* userCard() const { return userCard_; }
    QString userInitial() const;
    QString userName() const;
    QString userRole() const;
    QPushButton* posButton() const { return posButton_; }
    QToolButton* posIconButton() const { return posIcon_; }

signals:
    void routeSelected(const QString& route);
    void searchChanged(const QString& text);
    void brandTapped();
    void collapseRequested();
    void posRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildList();
    void refreshRows();
    void refreshChrome();
    void applyWidth(int width);

    DesktopSidebarState state_;
    QList<NavigationItem> listedItems_;
    bool listedRowsExpanded_ = false;
    bool listBuilt_ = false;
    int width_ = collapsedWidth;
    QVariantAnimation* widthAnimation_;

    QWidget* brand_;
    QToolButton* collapse_;
    QLineEdit* search_;
    QAction* searchIcon_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QList<QPointer<DesktopSidebarNavTile>> tiles_;
    QList<QPointer<QLabel>> headings_;
    QWidget* userCard_;
    QLabel* userInitial_;
    QLabel* userName_;
    QLabel* userRole_;
    QPushButton* posButton_;
    QToolButton* posIcon_;
};

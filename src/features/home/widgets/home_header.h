#pragma once

#include "core/models/user.h"
#include "features/home/models/navigation_item.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A small tinted figure of the header: a picture, a label and a value; with
// a tap action it acts as a button.
class HomeStatCard : public QWidget
{
    Q_OBJECT
public:
    HomeStatCard(HomeIcon icon, const QColor& color, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setTapAction(std::function<void()> action);
    QString label() const;
    QString value() const;
    bool hasTapAction() const { return bool(action_); }

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    HomeIcon icon_;
    QColor color_;
    QLabel* picture_;
    QLabel* label_;
    QLabel* value_;
    std::function<void()> action_;
};

// The bell of the unread reminders, with a red count once there are some.
class ReminderBell : public QWidget
{
    Q_OBJECT
public:
    explicit ReminderBell(QWidget* parent = nullptr);

    void setUnreadCount(int count);
    int unreadCount() const { return count_; }
    // The count below 10, "9+" from 10 on, nothing without unread reminders.
    static QString badgeTextFor(int count);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
};

struct HomeHeaderState
{
    std::optional<User> user;
    std::optional<QString> terminalName;
    bool showFigures = true;     // the stat cards
    bool showPosButton = true;
    int lowStockCount = 0;
    QString todaySales;
    int unreadReminders = 0;
};

// The band above the main area: the user with the role and the terminal,
// the two stat cards, the reminder bell and the point-of-sale button.
class HomeHeader : public QWidget
{
    Q_OBJECT
public:
    explicit HomeHeader(QWidget* parent = nullptr);

    void setState(const HomeHeaderState& state);
    const HomeHeaderState& state() const { return state_; }

    QString userName() const;
    QString roleText() const;
    // Empty while the terminal line is hidden.
    QString terminalText() const;
    HomeStatCard* lowStockCard() const { return lowStock_; }
    HomeStatCard* salesCard() const { return sales_; }
    ReminderBell* bell() const { return bell_; }
    QPushButton* posButton() const { return pos_; }

signals:
    void posRequested();
    void lowStockRequested();
    void remindersRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    HomeHeaderState state_;
    QLabel* avatar_;
    QLabel* name_;
    QLabel* role_;
    QLabel* terminalIcon_;
    QLabel* terminal_;
    HomeStatCard* lowStock_;
    HomeStatCard* sales_;
    ReminderBell* bell_;
    QPushButton* pos_;
};

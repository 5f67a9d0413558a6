#pragma once

#include "core/models/user.h"
#include "features/depot/models/depot.h"

#include <QDate>
#include <QDialog>

class QCalendarWidget;

// The users that may be assigned to a warehouse; choosing one closes the
// dialog with that user.
class DepotAssignUserDialog : public QDialog
{
    Q_OBJECT
public:
    DepotAssignUserDialog(const QList<User>& candidates, const QList<Depot>& depots, QWidget* parent = nullptr);
    int candidateCount() const { return int(candidates_.size()); }
    void choose(int index);
    const std::optional<User>& chosen() const { return chosen_; }

private:
    QList<User> candidates_;
    std::optional<User> chosen_;
};

// Picks the first and last day of a period, 1 January 2000 to today.
class DepotRangeDialog : public QDialog
{
    Q_OBJECT
public:
    DepotRangeDialog(const QDate& first, const QDate& last, QWidget* parent = nullptr);
    QDate first() const;
    QDate last() const;
    void setRange(const QDate& first, const QDate& last);

private:
    QCalendarWidget* first_;
    QCalendarWidget* last_;
};

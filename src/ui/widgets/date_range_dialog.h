#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace ui {

// The texts of the dialog, in the caller's language.
struct DateRangeTexts
{
    QString help = QStringLiteral("Select Date Range");
    QString startDate = QStringLiteral("Start Date");
    QString endDate = QStringLiteral("End Date");
    QString cancel = QStringLiteral("Cancel");
    QString save = QStringLiteral("Save");
};

// Picks a range of days on one calendar: the first day clicked starts the
// range, the second ends it (a day before the start swaps the two), a third
// click starts a new range. The days of the range are highlighted and the
// header shows them. "Save" is enabled once the range has both ends; a
// one-day range is a start clicked twice. The calendar follows the
// dialog's locale, which the caller sets.
class DateRangeDialog : public QDialog
{
    Q_OBJECT
public:
    using Texts = DateRangeTexts;

    DateRangeDialog(const QDate& firstDate, const QDate& lastDate, const Texts& texts = {}, QWidget* parent = nullptr);

    // The range shown when the dialog opens (both ends, or none).
    void setRange(const QDate& start, const QDate& end);
    // What clicking a day does.
    void pick(const QDate& day);

    QDate start() const { return start_; }
    QDate end() const { return end_; }
    bool hasRange() const { return start_.isValid() && end_.isValid(); }

    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* rangeLabel() const { return range_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void paintRange(const QDate& from, const QDate& to, bool on);

    Texts texts_;
    QDate start_, end_;
    QDate paintedFrom_, paintedTo_;
    QCalendarWidget* calendar_ = nullptr;
    QLabel* range_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace ui

/*
 * A dialog that picks a range of days on one calendar. Clicks reach pick(), and setRange() applies
 * a range chosen by the caller. Both store start_ and end_, then call refresh(). refresh() clears
 * the days it highlighted last time, using paintedFrom_ and paintedTo_, before highlighting the
 * new span. It also rewrites the header text and enables Save only for a complete range. Locale
 * changes are passed on to the calendar and the header is rebuilt in the new locale.
 */
#include "ui/widgets/date_range_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace ui {

DateRangeDialog::DateRangeDialog(const QDate& firstDate, const QDate& lastDate, const Texts& texts, QWidget* parent)
    : QDialog(parent), texts_(texts)
{
    setObjectName(QStringLiteral("dateRangeDialog"));
    setWindowTitle(texts_.help);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    // The window title and the small header carry the same help text; the header shows it
    // upper-cased.
    auto* help = new QLabel(texts_.help.toUpper(), this);
    help->setObjectName(QStringLiteral("dateRangeHelp"));
    QFont small = help->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setBold(true);
    help->setFont(small);
    // The PlaceholderText role gives the header a muted colour from the current palette.
    help->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(help);
    range_ = new QLabel(this);
    range_->setObjectName(QStringLiteral("dateRangeText"));
    QFont big = range_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    range_->setFont(big);
    layout->addWidget(range_);

    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("dateRangeCalendar"));
    // The calendar will not move or select outside these dates; pick() enforces the same limits on
    // clicks.
    calendar_->setDateRange(firstDate, lastDate);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The calendar opens on the month of the last allowed day.
    calendar_->setSelectedDate(lastDate);
    connect(calendar_, &QCalendarWidget::clicked, this, &DateRangeDialog::pick);
    layout->addWidget(calendar_, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(texts_.cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("dateRangeCancel"));
    save_ = buttons->addButton(texts_.save, QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("dateRangeSave"));
    save_->setDefault(true);
    // Save closes the dialog only with both ends set.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (hasRange()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The first refresh shows the placeholder texts and leaves Save disabled.
    refresh();
}

void DateRangeDialog::setRange(const QDate& start, const QDate& end)
{
    // An invalid end clears the whole range. Valid ends are put in order: setRange(10 May, 2 May)
    // stores 2 May to 10 May.
    if (!start.isValid() || !end.isValid()) {
        start_ = end_ = QDate();
    } else {
        start_ = std::min(start, end);
        end_ = std::max(start, end);
        calendar_->setSelectedDate(end_);
    }
    refresh();
}

void DateRangeDialog::pick(const QDate& day)
{
    // Invalid days and days outside the calendar's limits are ignored.
    if (!day.isValid() || day < calendar_->minimumDate() || day > calendar_->maximumDate()) return;
    // A click with no start, or with a complete range, begins a new range. Clicks on the 5th, the
    // 3rd, then the 8th give 3rd–5th, then the 8th alone.
    if (!start_.isValid() || end_.isValid()) {
        start_ = day;
        end_ = QDate();
    } else if (day < start_) {
        end_ = start_;
        start_ = day;
    } else {
        // A day equal to the start gives a one-day range.
        end_ = day;
    }
    calendar_->setSelectedDate(day);
    refresh();
}

void DateRangeDialog::paintRange(const QDate& from, const QDate& to, bool on)
{
    if (!from.isValid() || !to.isValid()) return;
    // When `on` is false the format stays default, which resets the days to plain text.
    QTextCharFormat format;
    if (on) {
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.22f);
        format.setBackground(tint);
        format.setFontWeight(QFont::Bold);
    }
    // The format is set one day at a time, so each day of the span gets one call.
    for (QDate d = from; d <= to; d = d.addDays(1)) calendar_->setDateTextFormat(d, format);
}

void DateRangeDialog::refresh()
{
    // Clearing the old span first stops days from a longer earlier range from staying highlighted.
    paintRange(paintedFrom_, paintedTo_, false);
    paintedFrom_ = start_;
    // With only a start chosen, the highlighted span is that single day.
    paintedTo_ = end_.isValid() ? end_ : start_;
    paintRange(paintedFrom_, paintedTo_, true);
    const QString format = QStringLiteral("d MMM yyyy");
    // Dates are formatted through the dialog's locale, so month names follow it; a missing end
    // shows its placeholder text.
    const QString from = start_.isValid() ? locale().toString(start_, format) : texts_.startDate;
    const QString to = end_.isValid() ? locale().toString(end_, format) : texts_.endDate;
    range_->setText(from + QStringLiteral(" – ") + to);
    save_->setEnabled(hasRange());
}

void DateRangeDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        // The locale is passed on to the calendar explicitly, and the header is rebuilt with it.
        calendar_->setLocale(locale());
        refresh();
    }
}

}  // namespace ui

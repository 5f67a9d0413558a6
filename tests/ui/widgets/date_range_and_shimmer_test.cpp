/*
 * Tests the date range dialog and the shimmer placeholder. Dialog rows feed days through pick and
 * check start, end and the save button, which is enabled exactly when an end exists. The shimmer
 * case checks its size arithmetic and that it animates only while visible.
 */
#include "ui/widgets/date_range_dialog.h"
#include "ui/widgets/shimmer.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <gtest/gtest.h>

TEST(UiKitDateRangeDialog, ClicksMakeARangeInEitherOrder)
{
    const QDate a(2026, 3, 10), b(2026, 3, 20), c(2026, 3, 25);
    // An invalid QDate as end means no end chosen yet; a click before the start swaps the pair, so
    // clicks a, b, c, a give the range a to c.
    const struct
    {
        const char* name;
        QList<QDate> clicks;
        QDate start, end;
    } cases[] = {
        {"start then end", {a, b}, a, b},
        {"end then start", {b, a}, a, b},
        {"one day, clicked twice", {a, a}, a, a},
        {"a third click starts again", {a, b, c}, c, QDate()},
        {"a fourth ends the new range", {a, b, c, a}, a, c},
        {"days outside the limits count nothing", {QDate(1999, 12, 31), a, QDate(2027, 1, 1)}, a, QDate()},
    };
    for (const auto& t : cases) {
        // A fresh dialog per row, with the same limits; days outside them are ignored by pick.
        ui::DateRangeDialog dialog(QDate(2000, 1, 1), QDate(2026, 12, 31));
        for (const QDate& day : t.clicks) dialog.pick(day);
        EXPECT_EQ(dialog.start(), t.start) << t.name;
        EXPECT_EQ(dialog.end(), t.end) << t.name;
        EXPECT_EQ(dialog.saveButton()->isEnabled(), t.end.isValid()) << t.name;
    }
}

TEST(UiKitDateRangeDialog, HighlightsOnlyTheDaysOfTheRangeAndShowsThemInItsLocale)
{
    ui::DateRangeDialog dialog(QDate(2000, 1, 1), QDate(2026, 12, 31));
    dialog.setLocale(QLocale("fr"));
    // With no range yet the label shows the placeholder even in French.
    EXPECT_EQ(dialog.rangeLabel()->text(), "Start Date – End Date");
    // Given in reverse, the days are expected to be put in order and shown in the dialog's locale.
    dialog.setRange(QDate(2026, 3, 12), QDate(2026, 3, 10));
    EXPECT_EQ(dialog.start(), QDate(2026, 3, 10));
    EXPECT_EQ(dialog.rangeLabel()->text(), "10 mars 2026 – 12 mars 2026");
    // A day counts as marked when its calendar text format has a background brush.
    auto marked = [&](const QDate& d) { return dialog.calendar()->dateTextFormat(d).background().style() != Qt::NoBrush; };
    EXPECT_TRUE(marked(QDate(2026, 3, 11)));
    EXPECT_FALSE(marked(QDate(2026, 3, 13)));
    // A new range clears the marks of the old one.
    dialog.pick(QDate(2026, 3, 20));
    EXPECT_FALSE(marked(QDate(2026, 3, 11)));
    EXPECT_TRUE(marked(QDate(2026, 3, 20)));
}

TEST(UiKitShimmer, BoxesOfTheGivenHeightThatMoveOnlyWhileShown)
{
    QWidget host;
    ui::Shimmer shimmer(3, 100, &host);
    shimmer.setSpacing(12);
    // Height is the boxes plus the gaps between them: 3 * 100 + 2 * 12 = 324.
    EXPECT_EQ(shimmer.sizeHint().height(), 3 * 100 + 2 * 12);
    shimmer.resize(400, shimmer.sizeHint().height());
    // Box 2 starts at 2 * (100 + 12) = 224 and spans the full width.
    EXPECT_EQ(shimmer.boxRect(2), QRect(0, 224, 400, 100));
    EXPECT_FALSE(shimmer.isRunning());
    // Showing the host shows the shimmer and starts it; hiding the shimmer stops it.
    host.show();
    EXPECT_TRUE(shimmer.isRunning());
    shimmer.hide();
    EXPECT_FALSE(shimmer.isRunning());
}

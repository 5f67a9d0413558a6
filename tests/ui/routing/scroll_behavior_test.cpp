/*
 * Checks that MyCustomScrollBehavior::apply makes a list scroll under a mouse drag: 200 rows in a
 * 300-pixel-high view, pressed near the bottom and dragged upward, must leave the vertical scroll
 * bar above 0.
 */
#include "ui/routing/scroll_behavior.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(MyCustomScrollBehavior, AListScrollsWhenDraggedWithTheMouse)
{
    QListWidget list;
    for (int i = 0; i < 200; ++i) list.addItem(QString("Row %1").arg(i));
    list.resize(240, 300);
    list.show();
    MyCustomScrollBehavior::apply(&list);
    // Starting at the top means any later value above 0 comes from the drag.
    ASSERT_EQ(list.verticalScrollBar()->value(), 0);

    QWidget* viewport = list.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 250));
    // Twenty-one moves from y 240 up to 40, each 10 ms apart, drag 210 pixels from the press point
    // at 250.
    for (int y = 240; y >= 40; y -= 10) {
        QTest::mouseMove(viewport, QPoint(100, y), 10);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 40), 10);
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
}

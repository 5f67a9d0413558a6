/*
 * Covers small widgets: the message bar's replacement, placement, colours, spinner and timeout;
 * the elided label; icons that mirror in right-to-left and their punched-out holes; and the pill's
 * ink on dark surfaces. The two helpers compare rendered images by alpha only, so the ink colour
 * does not affect them.
 */
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The columns of an image that hold any opaque pixel.
QList<int> inkedColumns(const QImage& image)
{
    // A column counts as soon as one pixel in it is more than half opaque, and the scan moves on
    // to the next column.
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 128) {
                columns << x;
                break;
            }
    return columns;
}

// Two pictures are alike when no pixel's coverage differs by more than a
// rounding of the antialiasing.
bool alike(const QImage& a, const QImage& b)
{
    // Images of different sizes never match.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 48) return false;
    return true;
}

}  // namespace

TEST(UiKitMessageBar, ReplacesThePreviousBarAndGoesAwayOnTime)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // A 60 s timeout keeps the first bar alive, so only replacement can remove it.
    auto* first = ui::MessageBar::show(&window, "Saved", ui::MessageBar::Kind::Success, 60000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ui::MessageBar::current(&window), first);
    EXPECT_EQ(first->background(), QColor(0xFF4CAF50));

    // Held in a QPointer so the test can see it delete itself after 150 ms; showing it replaces
    // the first bar, leaving one direct child named messageBar.
    QPointer<ui::MessageBar> second = ui::MessageBar::show(&window, "Failed", ui::MessageBar::Kind::Error, 150);
    EXPECT_EQ(ui::MessageBar::current(&window), second);
    EXPECT_EQ(second->background(), AppTheme::current().error);
    EXPECT_EQ(window.findChildren<QLabel*>("messageBar", Qt::FindDirectChildrenOnly).size(), 1);
    // Centred near the bottom, at most 560 wide.
    EXPECT_EQ(second->width(), 560);
    EXPECT_EQ(second->x(), (800 - 560) / 2);
    EXPECT_EQ(second->geometry().bottom() + 1, 600 - 24);

    window.resize(400, 500);
    EXPECT_EQ(second->width(), 400 - 32);
    EXPECT_EQ(second->geometry().bottom() + 1, 500 - 24);

    // Waits up to 2 s for the bar to go; after that current reports none.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 2000));
    EXPECT_EQ(ui::MessageBar::current(&window), nullptr);
}

TEST(UiKitMessageBar, ACustomBackgroundAndABusyRing)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    // The colour overload is expected to use Info and add no spinner; true as the last argument
    // adds a turning spinner, and a null parent yields no bar.
    auto* bar = ui::MessageBar::show(&window, "Working", QColor(0xFF123456));
    EXPECT_EQ(bar->kind(), ui::MessageBar::Kind::Info);
    EXPECT_EQ(bar->background(), QColor(0xFF123456));
    EXPECT_EQ(bar->findChild<ui::Spinner*>(), nullptr);
    auto* busy = ui::MessageBar::show(&window, "Checking", ui::MessageBar::Kind::Info, 3000, true);
    auto* ring = busy->findChild<ui::Spinner*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isTurning());
    EXPECT_EQ(ui::MessageBar::show(nullptr, "nowhere"), nullptr);
}

TEST(UiKitElidedLabel, CutsOnlyWhatDoesNotFitAndKeepsTheFullText)
{
    const QString text = "Entrepôt principal de la rue Didouche Mourad, Alger";
    ui::ElidedLabel label(text);
    // Ten pixels of slack make the whole text fit.
    label.resize(label.fontMetrics().horizontalAdvance(text) + 10, 24);
    EXPECT_FALSE(label.isElided());
    EXPECT_EQ(label.shownText(), text);
    // At 80 pixels the shown text is cut and ends in an ellipsis while text still returns the
    // whole string; a zero minimum width lets layouts shrink it.
    label.resize(80, 24);
    EXPECT_TRUE(label.isElided());
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), 80);
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    // Changing the mode re-elides at the front.
    label.setElideMode(Qt::ElideLeft);
    EXPECT_TRUE(label.shownText().startsWith(QChar(0x2026)));
}

TEST(UiKitIcons, OnlyPicturesWithADirectionTurnRoundInRightToLeft)
{
    // For direction icons the mirrored render matches the plain render flipped horizontally and
    // differs from the plain render itself.
    for (const ui::Icon icon : {ui::Icon::arrowBack, ui::Icon::arrowForward, ui::Icon::chevronStart}) {
        EXPECT_TRUE(ui::hasDirection(icon));
        const QImage plain = ui::pixmap(icon, Qt::black, 24, 1.0).toImage();
        const QImage mirrored = ui::pixmap(icon, Qt::black, 24, 1.0, true).toImage();
        EXPECT_TRUE(alike(mirrored, plain.mirrored(true, false))) << int(icon);
        EXPECT_FALSE(alike(mirrored, plain)) << int(icon);
    }
    // The forward arrow is the back arrow turned round.
    EXPECT_TRUE(alike(ui::pixmap(ui::Icon::arrowForward, Qt::black, 24, 1.0).toImage(),
                      ui::pixmap(ui::Icon::arrowBack, Qt::black, 24, 1.0, true).toImage()));
    // Icons without direction render the same whether or not mirroring is asked for.
    for (const ui::Icon icon : {ui::Icon::person, ui::Icon::lock, ui::Icon::factoryFilled, ui::Icon::pencil}) {
        EXPECT_FALSE(ui::hasDirection(icon));
        EXPECT_EQ(ui::pixmap(icon, Qt::black, 24, 1.0, true).toImage(), ui::pixmap(icon, Qt::black, 24, 1.0).toImage());
    }
}

TEST(UiKitIcons, HolesShowWhatLiesBelowWhenPaintedOnASurface)
{
    // The lock's keyhole is punched out: on a white surface it stays white.
    QImage surface(48, 48, QImage::Format_ARGB32);
    // An opaque white surface, so the hole shows through as white.
    surface.fill(Qt::white);
    {
        QPainter p(&surface);
        ui::paintIcon(p, ui::Icon::lock, QRectF(0, 0, 48, 48), Qt::black);
    }
    // The keyhole point stays white, the corner keeps full alpha and a point on the body is black.
    EXPECT_EQ(QColor(surface.pixel(24, 31)), QColor(Qt::white));
    EXPECT_EQ(qAlpha(surface.pixel(0, 0)), 255);
    EXPECT_EQ(QColor(surface.pixel(14, 36)), QColor(Qt::black));
    // The plain pixmap must still carry ink.
    EXPECT_FALSE(inkedColumns(ui::pixmap(ui::Icon::lock, Qt::black, 24, 1.0).toImage()).isEmpty());
}

TEST(UiKitPill, LiftsDarkColoursOnADarkSurface)
{
    ui::Pill pill("Brouillon", QColor(0xFF1E3A8A));
    // On the default palette the ink is the given colour.
    EXPECT_EQ(pill.ink(), QColor(0xFF1E3A8A));
    QPalette dark = pill.palette();
    // A dark Window colour is expected to lighten the ink by a factor of 170 and set it as
    // WindowText too.
    dark.setColor(QPalette::Window, QColor(0xFF202020));
    pill.setPalette(dark);
    EXPECT_EQ(pill.ink(), QColor(0xFF1E3A8A).lighter(170));
    EXPECT_EQ(pill.palette().color(QPalette::WindowText), pill.ink());
}

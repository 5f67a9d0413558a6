/*
 * Tests the login screen's small widgets through their static helpers and through real widgets
 * that are shown and clicked with QTest: the hour-based greeting with its clock and date texts,
 * the sign-in button's phases, the store panel and server chip, the branding logo's image loading
 * with its fallback, and the typing animation. Timed behaviour is checked by polling with waitFor,
 * so each check passes as soon as its condition holds.
 */
#include "core/l10n/app_localizations.h"
#include "features/auth/widgets/animated_typing_text.h"
#include "features/auth/widgets/login_form_widgets.h"
#include "features/auth/widgets/login_panels.h"
#include "support/wait_for.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

TEST(DynamicGreeting, GreetsByTheHourInUsEnglish)
{
    // French is made active while every expected string below stays English, so the greeting, time
    // and date texts must not follow the active language; English is restored at the end so later
    // tests start from it.
    AppLocalizations::setActive("fr");
    // The cases sit on both sides of each boundary: 11:59 is still morning and 12:00 is afternoon,
    // 16:59 is afternoon and 17:00 is evening, and midnight counts as morning.
    const struct { int hour, minute; const char* greeting; } cases[] = {
        {0, 0, "Good Morning"}, {11, 59, "Good Morning"}, {12, 0, "Good Afternoon"},
        {16, 59, "Good Afternoon"}, {17, 0, "Good Evening"}, {23, 59, "Good Evening"},
    };
    for (const auto& c : cases) {
        // Every case uses the same day, so only the hour and minute change the greeting.
        const QDateTime at(QDate(2026, 1, 5), QTime(c.hour, c.minute));
        EXPECT_EQ(DynamicGreeting::greeting(at), c.greeting) << c.hour << ":" << c.minute;
    }
    const QDateTime morning(QDate(2026, 1, 5), QTime(9, 5));
    // The clock text is a zero-padded 12-hour time with an AM or PM suffix: 9:05 gives "09:05 AM"
    // and 21:30 gives "09:30 PM".
    EXPECT_EQ(DynamicGreeting::timeText(morning), "09:05 AM");
    EXPECT_EQ(DynamicGreeting::dateText(morning), "Monday, January 5");
    EXPECT_EQ(DynamicGreeting::timeText(QDateTime(QDate(2026, 1, 5), QTime(21, 30))), "09:30 PM");
    AppLocalizations::setActive("en");
}

TEST(AnimatedLoginButton, ActsOnlyWhenIdleWithACallback)
{
    // Only an idle button that has a callback counts a click; a loading button shows its status
    // text in place of its label, and a button without a callback ignores the click.
    const struct { LoginButtonPhase phase; bool withCallback; int presses; const char* text; } cases[] = {
        {LoginButtonPhase::Idle, true, 1, "Sign In"},
        {LoginButtonPhase::Loading, true, 0, "Checking credentials..."},
        {LoginButtonPhase::Success, true, 0, "Success"},
        {LoginButtonPhase::Idle, false, 0, "Sign In"},
    };
    for (const auto& c : cases) {
        // A fresh button for each case keeps one case's callback and phase out of the next.
        AnimatedLoginButton button("Sign In");
        // The button is given a real size and shown so the click lands inside it and reaches its
        // mouse handling.
        button.resize(320, 54);
        button.show();
        int presses = 0;
        if (c.withCallback) button.setOnPressed([&] { ++presses; });
        // The status text is set in every case but is expected on screen only in the Loading
        // phase.
        button.setStatusText("Checking credentials...");
        button.setPhase(c.phase);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(presses, c.presses) << loginButtonPhaseText(c.phase).toStdString();
        EXPECT_EQ(button.shownText(), c.text);
    }
    // The phase text has the form of an enum name, "LoginButtonPhase.loading", and it labels
    // failing cases above.
    EXPECT_EQ(loginButtonPhaseText(LoginButtonPhase::Loading), "LoginButtonPhase.loading");
}

TEST(LoginPanels, EmptyServerLabelsAndTheBusyChip)
{
    // An empty server label is shown as a dash until a real label is set.
    StoreInfoPanel panel("VELMORA", "", "2.9.9");
    EXPECT_EQ(panel.valueOf("Server"), "—");
    panel.setServerLabel("192.168.1.10:5433");
    EXPECT_EQ(panel.valueOf("Server"), "192.168.1.10:5433");

    int taps = 0;
    // A chip with an empty label shows an ellipsis, and while it is busy a click does not reach
    // its callback.
    TinyServerChip chip("", [&] { ++taps; });
    // Sizing the chip to its hint before showing it makes the default centre click land on it.
    chip.resize(chip.sizeHint());
    chip.show();
    EXPECT_EQ(chip.shownText(), "…");
    chip.setBusy(true);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    chip.setBusy(false);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(BrandingLogo, UsesTheStoreLogoOnlyWhenItDecodes)
{
    // The valid image, the broken file and the missing path all live in one temporary folder that
    // is removed with it.
    QTemporaryDir dir;
    const QString image = dir.filePath("logo.png");
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(image));
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();

    // loadLogo yields a null image for a file that does not decode, a path that does not exist and
    // no path at all, so only a decodable file counts as a store logo.
    EXPECT_FALSE(BrandingLogo::loadLogo(image).isNull());
    EXPECT_TRUE(BrandingLogo::loadLogo(broken).isNull());
    EXPECT_TRUE(BrandingLogo::loadLogo(dir.filePath("missing.png")).isNull());
    EXPECT_TRUE(BrandingLogo::loadLogo(std::nullopt).isNull());
    // Without a stored logo the storefront is shown.
    BrandingLogo logo(120);
    EXPECT_FALSE(logo.showsStoreLogo());
    // The fallback is a LogoFallbackIcon child of the logo widget, found by type.
    EXPECT_NE(logo.findChild<LogoFallbackIcon*>(), nullptr);
}

TEST(AnimatedTypingText, TypesCharactersThenBlinksThenMovesOn)
{
    // "é" written as e + combining accent is one character for the reader.
    const QString text = QString("Ae") + QChar(0x0301) + "z";
    // Three graphemes from four code units: the combining accent joins the letter before it.
    ASSERT_EQ(AnimatedTypingText::graphemeCount(text), 3);
    const QString accented = QString("Ae") + QChar(0x0301);
    // Step 0 is the bare cursor and each later step adds one grapheme; the accented letter arrives
    // whole in step 2, and once the text is complete the cursor turns off in step 4 and back on in
    // step 5.
    const QStringList frames = {"|", "A|", accented + "|", text + "|", text, text + "|"};
    for (int step = 0; step < frames.size(); ++step)
        EXPECT_EQ(AnimatedTypingText::frame(text, step), frames.at(step)) << step;

    AnimatedTypingText typing({"ab", "c"});
    // A 2 ms step and a 40 ms pause keep the run short, and the pause is long enough that polling
    // can see the cursorless full text.
    typing.setStepMs(2);
    typing.setPauseMs(40);
    // Right after construction only the cursor is shown.
    EXPECT_EQ(typing.displayedText(), "|");
    EXPECT_TRUE(waitFor([&] { return typing.displayedText() == "ab"; }));  // the pause after the first text
    EXPECT_TRUE(waitFor([&] { return typing.currentIndex() == 1; }));
    // After the last text the animation goes back to the first one.
    EXPECT_TRUE(waitFor([&] { return typing.currentIndex() == 0; }));  // and round again
}

/*
 * Tests the cash widgets without a server: the counter's rounding and count-up, the balance card's
 * date wording, movement rows, sound and closing, the bundled coin sound file, and the markdown
 * view of sale descriptions. The helper movements() builds fake ledger rows and texts() reads
 * labels by object name; the card tests assert on the labels the card creates. Each card test
 * shows a parent window first, because the card opens as an overlay sized to that parent's rect.
 */
#include "features/cash/services/coin_sound.h"
#include "features/cash/widgets/animated_amount_counter.h"
#include "features/cash/widgets/cash_balance_detail_card.h"
#include "features/cash/widgets/cash_description_markdown.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

namespace {

// Even indexes are +1200 and odd ones -50, each one hour older than the last, so index order is
// newest first; a list of 8 alternates +, -, +, - and so on.
QList<QVariantMap> movements(int count)
{
    QList<QVariantMap> out;
    for (int i = 0; i < count; ++i)
        out << QVariantMap{{"amount", i % 2 ? -50.0 : 1200.0}, {"reason", QString("Movement %1").arg(i)},
                           {"transaction_date", QDateTime::currentDateTime().addSecs(-3600 * i)}};
    return out;
}

// Collects, in findChildren order, the text of every QLabel under root with the given object name;
// the card tests use it to read rows by role.
QStringList texts(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name)) out << l->text();
    return out;
}

}  // namespace

TEST(AnimatedAmountCounterTest, CountsUpFromZeroToTheRoundedTarget)
{
    // The text rounds to whole units: 1234.56 gives 1235, and -0.4 rounds to a plain 0 with no
    // minus sign.
    EXPECT_EQ(AnimatedAmountCounter::textFor(1234.56, "DZD"), "1235 DZD");
    EXPECT_EQ(AnimatedAmountCounter::textFor(-0.4, "DA"), "0 DA");
    AnimatedAmountCounter counter(1234.56, "DZD");
    // A new counter starts at zero and is already animating, so the target only shows once the
    // animation ends.
    EXPECT_EQ(counter.text(), "0 DZD");
    EXPECT_TRUE(counter.isRunning());
    EXPECT_EQ(counter.font().pixelSize(), 32);
    ASSERT_TRUE(waitFor([&] { return !counter.isRunning(); }, 3000));
    EXPECT_EQ(counter.text(), "1235 DZD");
    // The label is rounded but shownValue keeps the exact target, 1234.56.
    EXPECT_DOUBLE_EQ(counter.shownValue(), 1234.56);
}

TEST(CashBalanceDetailCardTest, DateTexts)
{
    // With now at 15 March 2024 14:00: minus 3 h is the same day, so "Today, 11:00"; minus 30 h is
    // the 14th, so "Yesterday"; 3 and 6 days back read "N days ago"; the 5th is ten days back and
    // falls to a day/month/year date; a null date gives an empty text.
    const QDateTime now(QDate(2024, 3, 15), QTime(14, 0));
    struct Case { QDateTime date; QString text; };
    const Case cases[] = {
        {QDateTime(), ""},
        {now.addSecs(-3 * 3600), "Today, 11:00"},
        {QDateTime(QDate(2024, 3, 15), QTime(9, 5)), "Today, 09:05"},
        {now.addSecs(-30 * 3600), "Yesterday"},
        {now.addDays(-3), "3 days ago"},
        {now.addDays(-6), "6 days ago"},
        {QDateTime(QDate(2024, 3, 5), QTime(8, 0)), "5/3/2024"},
    };
    for (const Case& c : cases) EXPECT_EQ(CashBalanceDetailCard::formatDate(c.date, now), c.text) << c.text.toStdString();
}

TEST(CashBalanceDetailCardTest, ShowsTheFiveLatestMovementsWithSignsAndColours)
{
    QWidget window;
    window.resize(800, 700);
    window.show();
    QList<QVariantMap> list = movements(8);
    // Row 0 gets a zero amount and null reason and date, to test the fallbacks: "- 0 DZD",
    // "Transaction" and an empty date.
    list[0] = QVariantMap{{"amount", 0.0}, {"reason", QVariant()}, {"transaction_date", QVariant()}};
    auto* card = CashBalanceDetailCard::open(&window, 1234.56, "DZD", list);
    EXPECT_EQ(card->geometry(), window.rect());
    // Of the 8 rows only the 5 newest are listed.
    EXPECT_EQ(card->findChildren<QWidget*>("recentMovement").size(), 5);
    const QStringList amounts = texts(card, "movementAmount");
    EXPECT_EQ(amounts.first(), "- 0 DZD");
    EXPECT_EQ(amounts.at(1), "- 50 DZD");
    EXPECT_EQ(amounts.at(2), "+ 1200 DZD");
    EXPECT_EQ(texts(card, "movementReason").first(), "Transaction");
    EXPECT_EQ(texts(card, "movementDate").first(), "");
    // Among the five shown, rows 0 (zero), 1 and 3 (-50) get a down arrow and rows 2 and 4 (+1200)
    // an up arrow, so a zero amount counts as outgoing.
    EXPECT_EQ(card->findChildren<QLabel*>("arrowDown").size(), 3);
    EXPECT_EQ(card->findChildren<QLabel*>("arrowUp").size(), 2);
    // progress reaches 1.0 when the entrance animation is done; the inner card must be visible by
    // then.
    ASSERT_TRUE(waitFor([&] { return card->progress() >= 1.0; }, 3000));
    EXPECT_TRUE(card->card()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !card->counter()->isRunning(); }, 3000));
    EXPECT_EQ(card->counter()->text(), "1235 DZD");
    if (const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR"); !dir.isEmpty())
        window.grab().save(QDir(dir).filePath("cash_balance_card.png"));
}

TEST(CashBalanceDetailCardTest, EmptyListClosingAndOneSoundPerCard)
{
    QWidget window;
    window.resize(600, 600);
    window.show();
    const int before = CoinSound::requests();
    // An empty movement list shows a single placeholder label instead of rows.
    auto* first = CashBalanceDetailCard::open(&window, 0, "DZD", {});
    EXPECT_EQ(texts(first, "noRecentTransactions"), QStringList{"No recent transactions"});
    EXPECT_TRUE(first->soundPlayed());
    // Hiding and showing the same card must not request the sound again, so the count rises by one
    // only.
    first->hide();
    first->show();
    EXPECT_EQ(CoinSound::requests(), before + 1);
    ASSERT_TRUE(waitFor([&] { return first->progress() >= 1.0; }, 3000));

    // A click on the card keeps it; one on the veil closes it.
    QPointer<CashBalanceDetailCard> alive(first);
    // A click at (10, 10) inside the card keeps the overlay; a click at (3, 3) on the overlay
    // itself closes it, and the QPointer going null shows the widget was deleted.
    QTest::mouseClick(first->card(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(alive && alive->isVisible());
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }, 2000));

    auto* second = CashBalanceDetailCard::open(&window, 10, "DZD", movements(1));
    // Each newly opened card requests its own sound, so two cards bring the count to before + 2.
    EXPECT_EQ(CoinSound::requests(), before + 2);
    QPointer<CashBalanceDetailCard> secondAlive(second);
    second->findChild<QPushButton*>("closeBalanceCard")->click();
    ASSERT_TRUE(waitFor([&] { return secondAlive.isNull(); }, 2000));
}

TEST(CoinSoundTest, TheSoundIsAShortWaveOfOurOwnInTheResources)
{
    QFile wav(":/assets/sounds/mixkit-magical-coin-win-1936.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // A WAV file starts with a 44-byte header: "RIFF" at offset 0 and "WAVE" at offset 8.
    const QByteArray head = wav.read(44);
    EXPECT_TRUE(head.startsWith("RIFF"));
    EXPECT_EQ(head.mid(8, 4), "WAVE");
    EXPECT_LT(wav.size(), 64 * 1024);
    CoinSound::play();  // no output device here: plays nothing, throws nothing
}

TEST(CashTransactionDescriptionMarkdownTest, StoreCardSaleDescriptionKeepsItsStructure)
{
    const QString md = "**Quillmark card sale**\nClient: Amine\nCard balance: 1500.00 DZD\n\n- Huile 5L x1\n- Sucre 1kg x2";
    for (bool compact : {true, false}) {
        // Both styles are checked against the same markdown: compact uses a 10 px font, a 14 px
        // indent and a 4 px bottom margin with a dimmed header (alpha under 0.9); full uses 13 px,
        // 22 px and 8 px with an opaque header.
        auto doc = CashTransactionDescriptionMarkdown::styledDocument(md, compact, QApplication::font(), Qt::black);
        QTextBlock first = doc->begin();
        // The header and its two labels stay one paragraph with line breaks.
        EXPECT_EQ(first.text(), QString("Quillmark card sale") + QChar(QChar::LineSeparator) + "Client: Amine"
                                    + QChar(QChar::LineSeparator) + "Card balance: 1500.00 DZD");
        EXPECT_TRUE(first.begin().fragment().charFormat().fontWeight() >= QFont::Bold);
        EXPECT_EQ(doc->defaultFont().pixelSize(), compact ? 10 : 13);
        EXPECT_EQ(doc->indentWidth(), compact ? 14 : 22);
        int items = 0;
        // Only the two "- " lines after the header paragraph become list blocks.
        for (QTextBlock b = first.next(); b.isValid(); b = b.next())
            if (b.textList()) ++items;
        EXPECT_EQ(items, 2);
        EXPECT_EQ(first.blockFormat().bottomMargin(), compact ? 4 : 8);
        EXPECT_EQ(first.begin().fragment().charFormat().foreground().color().alphaF() < 0.9, compact);
    }
    CashTransactionDescriptionMarkdown view(md, false);
    view.resize(300, 10);
    EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
    // At a width of 300 the view grows taller than 60 px to fit the rendered text, and the text
    // stays mouse-selectable.
    EXPECT_GT(view.sizeHint().height(), 60);
}

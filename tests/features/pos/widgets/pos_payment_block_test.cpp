/*
 * Drives a PosPaymentBlock over a Till's cart and a loaded ClientProvider. It checks three things:
 * how the discount and amount fields gate the checkout buttons, how the tendered amount and change
 * are shown, and how choosing a client fills discount, debt and card balance before a checkout
 * writes one transaction row. Each test builds its own Till and block, fills the cart through
 * t.pos.addToCart, then types into the block's fields and reads its widgets back. SetUp waits for
 * the client load and requires exactly one client before any block is built.
 */
#include "features/client/providers/client_provider.h"
#include "features/pos/widgets/cart/pos_payment_block.h"
#include "pos_cart_fixture.h"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class PosPaymentBlockTest : public PosCartFixture
{
public:
    // Shared by every block built in a test; the block receives a pointer to it, so it must stay
    // loaded for the whole test.
    ClientProvider clients;

    void SetUp() override
    {
        PosCartFixture::SetUp();
        // loadClients returns a future; waitFor polls it with a 10000 limit, and a failed wait
        // stops SetUp.
        auto loaded = clients.loadClients();
        ASSERT_TRUE(waitFor([&] { return loaded.isFinished(); }, 10000));
        // The customer completion in the client test expects exactly one row, which rests on this
        // single client.
        ASSERT_EQ(clients.clients().size(), 1);
    }

    // Replaces a field's text as a user would: select all plus Backspace clears it, then each
    // character is typed so the field reacts key by key; an empty text only clears.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
};

TEST_F(PosPaymentBlockTest, AFieldInErrorHoldsTheCheckoutButtonsBack)
{
    struct Case
    {
        const char* name;
        const char* discount;
        bool percentage;
        const char* amount;
        bool blocked;
    };
    // One milk: a subtotal of 100.
    const Case cases[] = {
        {"discount within the subtotal", "40", false, "", false},
        {"discount above the subtotal", "250", false, "", true},
        {"100 %", "100", true, "", false},
        {"above 100 %", "150", true, "", true},
        {"amount that is no number", "", false, ".", true},
        {"amount above the total", "", false, "500", false},
    };
    // A fresh Till and block per case keeps mode and text from leaking between cases. The cart
    // holds one milk (subtotal 100): a flat 250 exceeds it and blocks, 150 % exceeds 100 % and
    // blocks, "." is no number and blocks, while 500 tendered above the total is allowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Till t(depot, till, user);
        PosPaymentBlock block(&t.pos, 0, &clients);
        block.resize(900, 320);
        block.show();
        ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
        (c.percentage ? block.percentModeButton() : block.amountModeButton())->click();
        type(block.discountField(), c.discount);
        type(block.amountField(), c.amount);
        EXPECT_EQ(block.hasFieldError(), c.blocked);
        // The discountError label is visible exactly when discountError() returns a non-empty
        // text.
        EXPECT_EQ(!block.findChild<QLabel*>("discountError")->isHidden(), !block.discountError().isEmpty());
        EXPECT_EQ(block.checkoutButton()->isEnabled(), !c.blocked);
        EXPECT_EQ(block.printButton()->isEnabled(), !c.blocked);
        // Only blocked cases assert the versement button; otherwise its state is not checked here.
        if (c.blocked) EXPECT_FALSE(block.versementButton()->isEnabled());
    }
}

TEST_F(PosPaymentBlockTest, AmountPaidShowsWhatWasTenderedAndTheChangeIsChange)
{
    Till t(depot, till, user);
    PosPaymentBlock block(&t.pos, 0, &clients);
    block.show();
    const Product milkRecord = record(milk);
    for (int k = 0; k < 12; ++k) ASSERT_TRUE(t.pos.addToCart(0, milkRecord));  // 1200
    // Against the 1200 total: 500 shows 500.0 paid with no change and versement enabled; 1200
    // shows 0.00 change; 1500 shows paid capped at 1200.0 and 300.00 change.
    const struct
    {
        const char* amount;
        const char* paid;
        bool change;
        const char* changeText;
        bool versement;
    } cases[] = {{"500", "500.0", false, "", true},
                 {"1200", "1200.0", true, "0.00 DZD", false},
                 {"1500", "1200.0", true, "300.00 DZD", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        type(block.amountField(), c.amount);
        EXPECT_EQ(block.amountPaidField()->text(), c.paid);
        EXPECT_EQ(block.changeValue()->isVisibleTo(&block), c.change);
        if (c.change) {
            EXPECT_EQ(block.changeLabel()->text(), "Change");
            EXPECT_EQ(block.changeValue()->text(), c.changeText);
        }
        EXPECT_EQ(block.versementButton()->isEnabled(), c.versement);
        EXPECT_FALSE(block.debtButton()->isEnabled());  // no client
        EXPECT_FALSE(block.excessChoice()->isVisibleTo(&block));
    }
    // With the third argument true the full tendered 1500 comes back, unlike the capped 1200.0
    // shown for the same input in the table above.
    EXPECT_EQ(PosPaymentBlock::amountPaidFor(1500, 1200, true), "1500.0");
}

TEST_F(PosPaymentBlockTest, ChoosingAClientFillsHisDiscountAndDebtAndTheCheckoutStoresTheSale)
{
    Till t(depot, till, user, true);
    PosPaymentBlock block(&t.pos, 0, &clients);
    block.resize(900, 360);
    block.show();
    EXPECT_TRUE(block.clientBar()->isHidden());
    // An empty cart: Checkout only moves to the amount; the others wait.
    EXPECT_TRUE(block.checkoutButton()->isEnabled());
    EXPECT_FALSE(block.printButton()->isEnabled());
    // Checkout on an empty cart stores no transaction.
    block.checkoutButton()->click();
    EXPECT_EQ(count("transactions"), 0);

    // Three milks make 300; the client's 10.00 % discount leaves 270, and the card balance of 1500
    // drops to 1230 after the sale.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
    type(block.customerField(), "kar");
    ASSERT_EQ(block.completer()->completionModel()->rowCount(), 1);
    // Choosing the client fills name, percentage discount, debt and card labels and selects the
    // card method, which hides the amount paid field.
    block.chooseClient(client);
    EXPECT_EQ(block.customerField()->text(), "Karim");
    EXPECT_EQ(block.discountField()->text(), "10.00");
    EXPECT_TRUE(block.percentModeButton()->isChecked());
    EXPECT_FALSE(block.clientBar()->isHidden());
    EXPECT_EQ(block.debtLabel()->text(), "Previous debt: 250.00 DZD");
    EXPECT_EQ(block.cardBalanceLabel()->text(), "Card: 1500.00 DZD");
    // The store card pays: 1500 - 270 left after the sale.
    EXPECT_TRUE(block.cardMethodButton()->isChecked());
    EXPECT_TRUE(block.amountPaidField()->isHidden());
    EXPECT_EQ(block.cardField()->text(), "Card: 1230.00");
    block.cashMethodButton()->click();
    EXPECT_FALSE(block.amountPaidField()->isHidden());

    // Overpaid with a client: the excess may go to his debt.
    type(block.amountField(), "300");
    EXPECT_FALSE(block.excessChoice()->isHidden());
    // The reduce-debt choice is written to the till window's reduceDebt flag.
    block.reduceDebtButton()->click();
    EXPECT_TRUE(t.pos.window(0).reduceDebt);
    EXPECT_FALSE(block.debtButton()->isEnabled());  // 300 is not below 270
    block.checkoutButton()->click();
    // Checkout runs asynchronously; wait until the row exists and the run has ended.
    ASSERT_TRUE(waitFor([&] { return count("transactions") == 1 && !t.pos.isCheckoutRunning(); }, 20000));
    const QVariantMap sale = sql("SELECT * FROM transactions").first();
    EXPECT_DOUBLE_EQ(sale["total_amount"].toDouble(), 270);
    EXPECT_DOUBLE_EQ(sale["amount_paid"].toDouble(), 300);
    // 300 paid on 270 stores a debt of -30; the client's debt of 250 falls by that excess to 220.
    EXPECT_DOUBLE_EQ(sale["debt"].toDouble(), -30);
    EXPECT_DOUBLE_EQ(sql("SELECT debt FROM clients").scalar().toDouble(), 220);
    // A finished checkout empties the cart and clears the customer field.
    EXPECT_TRUE(t.pos.window(0).cart.isEmpty());
    EXPECT_TRUE(block.customerField()->text().isEmpty());
}

TEST_F(PosPaymentBlockTest, Pictures)
{
    if (qEnvironmentVariableIsEmpty("QUILL_SHOT_DIR")) GTEST_SKIP() << "pictures only on request";
    for (const char* language : {"fr", "ar"}) {
        for (const bool dark : {false, true}) {
            AppLocalizations::setActive(language);
            useTheme(dark);
            Till t(depot, till, user, true);
            PosPaymentBlock block(&t.pos, 0, &clients);
            block.resize(960, 330);
            block.show();
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
            block.chooseClient(client);
            block.cashMethodButton()->click();
            type(block.amountField(), "500");
            const QString suffix = QString("_%1_%2").arg(language, dark ? "dark" : "light");
            shot(block, "payment" + suffix);
            // Percentage mode was set by the client, so 150 exceeds 100 % and the second picture
            // shows the error state.
            type(block.discountField(), "150");
            shot(block, "payment_error" + suffix);
        }
    }
    // Restores the light theme for tests that run afterwards.
    useTheme(false);
}

}  // namespace

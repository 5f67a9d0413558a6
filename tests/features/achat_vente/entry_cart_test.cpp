/*
 * Checks the in-memory entry cart without a database. Helpers build products priced 500 with one
 * box level of 12, and lines in warehouse 1. The tests drive an EntryWindow through adding,
 * merging, editing and VAT changes, then compare its subtotal, VAT, discount and total. A last
 * test calls the entrycheckout pricing, average-cost and paid-amount functions directly.
 */
#include "features/achat_vente/models/entry_cart.h"

#include <gtest/gtest.h>

namespace {

// Every product has the single collisage level 1, a Box holding 12, so prices at level 1 scale by
// 12.
Product product(qint64 id, bool weighed = false)
{
    Product p;
    p.id = id;
    p.name = "P" + QString::number(id);
    p.isWeighted = weighed;
    p.purchasePrice = 500;
    p.sellingPrice = 500;
    p.collisage = {{{"level", 1}, {"groupName", "Box"}, {"unitType", "box"}, {"quantityPerGroup", 12}}};
    return p;
}

// Level and variant default to 0; the depot is fixed at 1 because these tests never touch stock.
EntryLine line(qint64 id, double quantity, double price, int level = 0, qint64 variant = 0)
{
    EntryLine l;
    l.product = product(id);
    l.quantity = quantity;
    l.unitPrice = price;
    l.level = level;
    l.variantId = variant;
    l.depotId = 1;
    return l;
}

}  // namespace

TEST(EntryCartTest, TotalsFollowVatAndTheDiscountNeverMakesTheInvoiceNegative)
{
    struct Case
    {
        const char* name;
        bool tva;
        QString discount;
        bool percentage;
        double subtotal, tva19, discountValue, total;
    } cases[] = {
        {"vat on", true, "", false, 200, 38, 0, 238},
        {"vat off", false, "", false, 200, 0, 0, 200},
        {"percentage of the subtotal", true, "10", true, 200, 38, 20, 218},
        {"amount", false, "5.5", false, 200, 0, 5.5, 194.5},
        {"capped at the invoice", false, "500", false, 200, 0, 200, 0},
        {"unreadable", false, ".", false, 200, 0, 0, 200},
    };
    // Each case starts a fresh window with one line of 2 at 100 at a 19 % rate, giving a subtotal
    // of 200 and VAT of 38. A 10 % discount takes 20 off 238, leaving 218. An amount of 500 is
    // capped at the invoice, leaving 0. The text "." reads as no discount.
    for (const Case& c : cases) {
        EntryWindow w;
        w.tvaEnabled = c.tva;
        w.add(line(1, 2, 100), 19);
        w.discountText = c.discount;
        w.percentageDiscount = c.percentage;
        EXPECT_DOUBLE_EQ(w.subtotal(), c.subtotal) << c.name;
        EXPECT_DOUBLE_EQ(w.tvaAmount(19), c.tva19) << c.name;
        EXPECT_DOUBLE_EQ(w.discount(19), c.discountValue) << c.name;
        EXPECT_DOUBLE_EQ(w.total(19), c.total) << c.name;
        // The line total includes VAT only when VAT is on: 2 × 100 × 1.19 = 238.
        EXPECT_DOUBLE_EQ(w.lines.first().total, c.tva ? 238 : 200) << c.name;
    }
}

TEST(EntryCartTest, LinesMergeOnlyForTheSameProductLevelVariantAndPrice)
{
    EntryWindow w;
    w.tvaEnabled = true;
    // Adding 1 more of the same product, level, variant and price merges into index 0, giving 3 ×
    // 100 × 1.19 = 357.
    w.add(line(1, 2, 100), 19);
    EXPECT_EQ(w.add(line(1, 1, 100), 19), 0);  // merged
    ASSERT_EQ(w.lines.size(), 1);
    EXPECT_DOUBLE_EQ(w.lines.first().quantity, 3);
    EXPECT_DOUBLE_EQ(w.lines.first().total, 357);
    w.add(line(1, 1, 90), 19);     // another price
    w.add(line(1, 1, 100, 1), 19); // another level
    w.add(line(1, 1, 100, 0, 7), 19);  // a variant
    EXPECT_EQ(w.lines.size(), 4);
    EXPECT_EQ(w.selectedLine, 0);

    // A typed total includes VAT; a quantity of 0 removes the line.
    w.setLineTotal(0, 119, 19);
    // A typed total of 119 at 19 % gives back a unit price of 119 / 1.19 = 100.
    EXPECT_NEAR(w.lines.first().unitPrice, 100, 1e-9);
    // A unit price of 0 is refused and the call returns false.
    EXPECT_FALSE(w.setUnitPrice(0, 0, 19));
    w.selectedLine = 3;
    // Setting the quantity of the selected last line, index 3, to 0 removes it and moves the
    // selection to the new last line, 2.
    w.setQuantity(3, 0, 19);
    EXPECT_EQ(w.lines.size(), 3);
    EXPECT_EQ(w.selectedLine, 2);
    // Switching VAT off recomputes the line totals: the first line, 1 at 100, falls to 100.
    w.setTva(false, 19);
    EXPECT_DOUBLE_EQ(w.lines.first().total, 100);
}

TEST(EntryCartTest, AWeighedLineKeepsThePriceTypedAndItsUnitPriceBeforeVat)
{
    EntryWindow w;
    w.tvaEnabled = true;
    // 0.25 weighed for a typed 148.75 with VAT gives a unit price before VAT of 148.75 / 1.19 /
    // 0.25 = 500, while the total stays the typed 148.75.
    w.addWeighed(product(2, true), 0.25, 148.75, 0, 0, 1, 19);
    ASSERT_EQ(w.lines.size(), 1);
    EXPECT_NEAR(w.lines.first().unitPrice, 500, 1e-9);
    EXPECT_NEAR(w.lines.first().total, 148.75, 1e-9);
}

TEST(EntryCartTest, ProposedPricesAndTheAverageCost)
{
    const Product p = product(1);
    // At level 0 the proposed price is the given 90; at level 1 it is 90 × 12 = 1080.
    EXPECT_DOUBLE_EQ(entrycheckout::proposedPrice(p, 90, 0, 0), 90);
    EXPECT_DOUBLE_EQ(entrycheckout::proposedPrice(p, 90, 1, 0), 1080);
    // 10 pieces at 90, 2 boxes of 12 at 1200.
    EXPECT_NEAR(entrycheckout::weightedAverageCost(10, 90, 2400, 24), 97.0588235, 1e-6);
    // Stock below zero is left out of the average, leaving the receipt's own cost of 1200 / 12 =
    // 100.
    EXPECT_DOUBLE_EQ(entrycheckout::weightedAverageCost(-3, 90, 1200, 12), 100);
    // An empty paid text means the whole total was paid; any other text is read as the amount.
    EXPECT_DOUBLE_EQ(entrycheckout::paidAmount("", 238), 238);
    EXPECT_DOUBLE_EQ(entrycheckout::paidAmount("100", 238), 100);
}

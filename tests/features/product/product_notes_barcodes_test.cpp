/*
 * Tests ProductNotesBarcodes, which keeps a product's alternate barcodes and per-level packaging
 * barcodes as marker lines after the readable notes in one notes string. compose writes that
 * string, and the parse and extract functions read it back, tolerating malformed entries and user
 * text.
 */
#include "features/product/utils/product_notes_barcodes.h"

#include <gtest/gtest.h>

using N = ProductNotesBarcodes;

TEST(ProductNotesBarcodes, ComposeAndParse)
{
    // compose trims the readable notes, sorts the levels by number (2 was given before 1), joins
    // codes with '|' and levels with ';'.
    const QString notes = N::compose({"111", "222"}, {{2, {"444", "555"}}, {1, {"333"}}}, "  Fragile ");
    EXPECT_EQ(notes, "Fragile\n[ALT_BARCODES]:111|222\n[COLLISAGE_ALT_BARCODES]:1:333;2:444|555");
    EXPECT_EQ(N::extractHumanNotes(notes), "Fragile");
    EXPECT_EQ(N::parseAltBarcodes(notes), QStringList({"111", "222"}));
    const auto levels = N::parseCollisageAltBarcodes(notes);
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels.at(0), qMakePair(1, QStringList({"333"})));
    EXPECT_EQ(levels.at(1), qMakePair(2, QStringList({"444", "555"})));
    // The searched code is trimmed, and only whole codes match, so "55" finds no level.
    EXPECT_EQ(N::resolveCollisageLevel(notes, " 555 "), 2);
    EXPECT_FALSE(N::resolveCollisageLevel(notes, "55").has_value());

    EXPECT_EQ(N::compose({}, {}, "  "), "");
    EXPECT_EQ(N::compose({}, {}, " hi "), "hi");
    // Blank codes and codes that repeat after trimming are dropped.
    EXPECT_EQ(N::compose({"111", " ", " 111 "}, {}, ""), "[ALT_BARCODES]:111");
}

TEST(ProductNotesBarcodes, TolerantReading)
{
    EXPECT_EQ(N::extractHumanNotes("  plain  "), "plain");
    EXPECT_TRUE(N::parseAltBarcodes("plain").isEmpty());
    EXPECT_TRUE(N::parseCollisageAltBarcodes("plain").isEmpty());

    // Entries with no level, a zero, negative or non-numeric level are skipped; a level with no
    // codes is kept. The later "2:" entry replaces the earlier one, and levels stay in written
    // order rather than sorted.
    const auto levels = N::parseCollisageAltBarcodes("[COLLISAGE_ALT_BARCODES]:3:;x;:9;0:1;-1:2;a:3;2:A;2:B|C");
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels.at(0), qMakePair(3, QStringList()));
    EXPECT_EQ(levels.at(1), qMakePair(2, QStringList({"B", "C"})));

    const QString userLine = "[ALT_BARCODES]:111\n[user line]";
    EXPECT_EQ(N::parseAltBarcodes(userLine), QStringList({"111"}));
    EXPECT_EQ(N::extractHumanNotes(userLine), "[user line]");
    EXPECT_EQ(N::extractHumanNotes("[ALT_BARCODES]:111\nmore notes"), "");
    // Codes are matched case-sensitively, and when two levels share a code the first level listed
    // wins.
    EXPECT_FALSE(N::resolveCollisageLevel("[COLLISAGE_ALT_BARCODES]:1:abc", "ABC").has_value());
    EXPECT_EQ(N::resolveCollisageLevel("[COLLISAGE_ALT_BARCODES]:2:X;1:X", "X"), 2);

    // Only whole codes in a marker line count; the same digits inside a code or in free text do
    // not.
    EXPECT_TRUE(N::containsCode("[ALT_BARCODES]:12345", "12345"));
    EXPECT_FALSE(N::containsCode("[ALT_BARCODES]:12345", "234"));
    EXPECT_FALSE(N::containsCode("code 234 in the text", "234"));
}

/*
 * Pins how Transaction, TransactionItem and CashTransaction turn a row map into a record and back,
 * and tests the basePieces helper. saleRow is one complete sale row, withValues overlays changes
 * and then drops keys, and at builds times on the row's day. Transaction and TransactionItem read
 * leniently, turning unreadable numbers into 0 or none, though a transaction's type, payment
 * method and status are required. CashTransaction reads strictly and refuses any value of the
 * wrong kind.
 */
#include "core/models/transaction.h"

#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>

namespace {

QVariantMap saleRow()
{
    // The test at the first TEST requires toMap to write exactly these keys, so a column added to
    // Transaction must be added here too.
    return {{"id", 41},
            {"date_time", "2026-03-14T10:15:30.250"},
            {"total_amount", 1250.0},
            {"subtotal", 1300.0},
            {"discount", 50.0},
            {"payment_method", "cash"},
            {"customer_info", "Karim"},
            {"status", "completed"},
            {"client_id", 7},
            {"fournisseur_id", QVariant()},
            {"transaction_type", "sale"},
            {"amount_paid", 1000.0},
            {"debt", 250.0},
            {"depot_id", 2},
            {"original_transaction_id", QVariant()},
            {"return_reason", QVariant()},
            {"contains_services", false},
            {"service_notes", QVariant()}};
}

QVariantMap withValues(QVariantMap map, const QVariantMap& changes, const QStringList& removed = {})
{
    // Changes are inserted before keys are removed, so a key that is both changed and removed ends
    // up absent.
    map.insert(changes);
    for (const QString& key : removed) map.remove(key);
    return map;
}

// Every time built here falls on the same day as the sale row's date.
QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s, ms));
}

}  // namespace

TEST(TransactionModel, RowReadsEveryColumnAndWritesThemBackInTheSameForm)
{
    const Transaction t = Transaction::fromMap(saleRow());
    EXPECT_EQ(t.id, 41);
    EXPECT_EQ(t.dateTime, at(10, 15, 30, 250));
    EXPECT_EQ(t.totalAmount, 1250.0);
    EXPECT_EQ(t.subtotal, 1300.0);
    EXPECT_EQ(t.discount, 50.0);
    EXPECT_EQ(t.paymentMethod, "cash");
    EXPECT_EQ(t.customerInfo, QString("Karim"));
    EXPECT_EQ(t.status, "completed");
    EXPECT_EQ(t.clientId, 7);
    EXPECT_FALSE(t.fournisseurId);
    EXPECT_EQ(t.amountPaid, 1000.0);
    EXPECT_EQ(t.debt, 250.0);
    EXPECT_EQ(t.depotId, 2);
    EXPECT_FALSE(t.originalTransactionId);
    EXPECT_FALSE(t.returnReason);
    EXPECT_FALSE(t.containsServices);
    EXPECT_FALSE(t.serviceNotes);
    // prepaidCredit and prepaidDeduction are not columns of the row, so they read as 0.
    EXPECT_EQ(t.prepaidCredit, 0.0);
    EXPECT_EQ(t.prepaidDeduction, 0.0);

    // The map is the row again: the same keys, ids and amounts as numbers,
    // the date as ISO text with milliseconds, absent values as nulls.
    const QVariantMap map = t.toMap();
    EXPECT_EQ(map.keys(), saleRow().keys());
    // Values compare as text, so numbers must stay the same numbers and the date must come back as
    // the same ISO text with milliseconds.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant expected = saleRow().value(it.key());
        if (expected.isNull()) EXPECT_TRUE(it.value().isNull()) << it.key().toStdString();
        else EXPECT_EQ(it.value().toString(), expected.toString()) << it.key().toStdString();
    }
    EXPECT_FALSE(map.contains("prepaid_credit"));
    EXPECT_FALSE(map.contains("prepaid_deduction"));

    // A round trip through the map keeps every column.
    const Transaction again = Transaction::fromMap(map);
    // The whole maps are compared, so fromMap must accept every form toMap writes.
    EXPECT_EQ(again.toMap(), map);
}

TEST(TransactionModel, LenientReadingOfRows)
{
    struct Case
    {
        const char* what;
        QVariantMap changes;
        QStringList removed;
        std::function<void(const Transaction&)> check;
    };
    // Each case is the sale row with a few columns changed or removed, checked by its own lambda.
    const QList<Case> cases = {
        {"a payment without amount paid takes the total", {{"transaction_type", "payment"}, {"amount_paid", 0}, {"total_amount", 150}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.amountPaid, 150.0); }},
        {"a sale keeps its zero amount paid", {{"transaction_type", "vente"}, {"amount_paid", 0}, {"total_amount", 150}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.amountPaid, 0.0); }},
        {"a prepaid charge credits its amount paid", {{"transaction_type", "prepaid_charge"}, {"amount_paid", "NaN"}, {"total_amount", 300}, {"prepaid_credit", 5}}, {},
         [](const Transaction& t) {
             // For a prepaid charge the unreadable NaN amount paid is replaced by the total 300,
             // and the credit equals that amount, not the 5 given in prepaid_credit.
             EXPECT_EQ(t.amountPaid, 300.0);
             EXPECT_EQ(t.prepaidCredit, 300.0);
         }},
        {"the older deduction key is read", {{"prepaid_deduction", 20}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.prepaidDeduction, 20.0); }},
        {"the till's deduction key wins", {{"prepaid_deduct", "12.5"}, {"prepaid_deduction", 20}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.prepaidDeduction, 12.5); }},
        {"numbers as texts", {{"id", "41"}, {"total_amount", " 99.5 "}, {"debt", "-3"}, {"client_id", "12"}, {"depot_id", "x"}}, {},
         [](const Transaction& t) {
             // Texts are trimmed and parsed, so 41, 99.5 and -3 read as numbers, while the
             // unreadable depot x becomes none rather than 0.
             EXPECT_EQ(t.id, 41);
             EXPECT_EQ(t.totalAmount, 99.5);
             EXPECT_EQ(t.debt, -3.0);
             EXPECT_EQ(t.clientId, 12);
             EXPECT_FALSE(t.depotId);
         }},
        {"a zero or unreadable party is none", {{"client_id", 0}, {"fournisseur_id", "abc"}, {"original_transaction_id", 0.0}}, {},
         [](const Transaction& t) {
             // A zero id, integer or double, and unreadable text both mean no party.
             EXPECT_FALSE(t.clientId);
             EXPECT_FALSE(t.fournisseurId);
             EXPECT_FALSE(t.originalTransactionId);
         }},
        {"missing amounts are 0", {}, {"total_amount", "subtotal", "discount", "amount_paid", "debt", "id"},
         [](const Transaction& t) {
             // Without an id the transaction reads as 0, and missing amounts as 0.0.
             EXPECT_EQ(t.id, 0);
             EXPECT_EQ(t.totalAmount, 0.0);
             EXPECT_EQ(t.subtotal, 0.0);
             EXPECT_EQ(t.discount, 0.0);
             EXPECT_EQ(t.amountPaid, 0.0);
             EXPECT_EQ(t.debt, 0.0);
         }},
        {"no services flag reads as false", {}, {"contains_services"},
         [](const Transaction& t) { EXPECT_FALSE(t.containsServices); }},
        {"the flag as the server's text", {{"contains_services", "t"}}, {},
         [](const Transaction& t) { EXPECT_TRUE(t.containsServices); }},
        {"notes stand in for missing service notes", {{"notes", "Screen cracked"}}, {"service_notes"},
         [](const Transaction& t) { EXPECT_EQ(t.serviceNotes, QString("Screen cracked")); }},
        {"service notes win over notes", {{"notes", "old"}, {"service_notes", "new"}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.serviceNotes, QString("new")); }},
        {"a date as the server's value, with a space", {{"date_time", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.dateTime, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))); }},
        {"a date text with a space instead of T", {{"date_time", "2026-01-02 03:04:05"}}, {},
         [](const Transaction& t) { EXPECT_EQ(t.dateTime, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))); }},
        {"an unreadable date", {{"date_time", "yesterday"}}, {},
         [](const Transaction& t) { EXPECT_FALSE(t.dateTime.isValid()); }},
        {"a return keeps its negated totals", {{"transaction_type", "return"}, {"total_amount", -40}, {"amount_paid", -40}, {"return_reason", "Broken"}, {"original_transaction_id", 9}}, {},
         [](const Transaction& t) {
             // The negative totals of a return are read as given, not made positive.
             EXPECT_EQ(t.totalAmount, -40.0);
             EXPECT_EQ(t.amountPaid, -40.0);
             EXPECT_EQ(t.returnReason, QString("Broken"));
             EXPECT_EQ(t.originalTransactionId, 9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // withValues starts from a fresh saleRow for each case, so no case sees another's changes.
        c.check(Transaction::fromMap(withValues(saleRow(), c.changes, c.removed)));
    }
}

TEST(TransactionModel, TypeMethodAndStatusAreRequired)
{
    // Each required column is refused both when its key is missing and when it is present as null.
    for (const char* key : {"transaction_type", "payment_method", "status"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(Transaction::fromMap(withValues(saleRow(), {}, {key})), std::invalid_argument);
        EXPECT_THROW(Transaction::fromMap(withValues(saleRow(), {{key, QVariant()}})), std::invalid_argument);
    }
}

TEST(TransactionModel, ConstructorDefaultsAndCopyWith)
{
    // Only the required values are given. Every optional id and text starts absent, the prepaid
    // amounts start at 0 and the services flag starts false.
    const Transaction t(-1, at(9, 0, 0), 500, 500, 0, "cash", "Versed", "sale", 200, 300);
    EXPECT_EQ(t.id, -1);
    EXPECT_FALSE(t.clientId || t.fournisseurId || t.depotId || t.originalTransactionId);
    EXPECT_FALSE(t.customerInfo || t.returnReason || t.serviceNotes);
    EXPECT_EQ(t.prepaidCredit, 0.0);
    EXPECT_EQ(t.prepaidDeduction, 0.0);
    EXPECT_FALSE(t.containsServices);

    Transaction withParty = t;
    withParty.clientId = 4;
    withParty.prepaidDeduction = 10;
    withParty.serviceNotes = QString("n");
    // copyWith(500, 0) sets amount paid and debt. The map comparison shows every other field is
    // kept, including the party and notes set above, and the original still has 200 paid.
    const Transaction copy = withParty.copyWith(500, 0);
    EXPECT_EQ(copy.amountPaid, 500.0);
    EXPECT_EQ(copy.debt, 0.0);
    QVariantMap expected = withParty.toMap();
    expected.insert("amount_paid", 500.0);
    expected.insert("debt", 0.0);
    EXPECT_EQ(copy.toMap(), expected);
    EXPECT_EQ(copy.prepaidDeduction, 10.0);
    EXPECT_EQ(withParty.amountPaid, 200.0);
}

TEST(TransactionItemModel, RowRoundTripAndLenientReading)
{
    // A full item row that toMap must reproduce exactly, nulls included.
    const QVariantMap row{{"id", 3},
                          {"transaction_id", 41},
                          {"product_id", 17},
                          {"depot_id", 2},
                          {"quantity", 2.5},
                          {"unit_price", 120.0},
                          {"total_price", 300.0},
                          {"unit_level", 1},
                          {"returned_datetime", "2026-03-14T11:00:00.000"},
                          {"returned_by", 5},
                          {"service_id", QVariant()},
                          {"appointment_id", QVariant()},
                          {"technician_id", QVariant()},
                          {"warranty_expiry_date", QVariant()},
                          {"device_info", QVariant()},
                          {"service_notes", "Keep the box"}};
    const TransactionItem item = TransactionItem::fromMap(row);
    EXPECT_EQ(item.id, 3);
    EXPECT_EQ(item.transactionId, 41);
    EXPECT_EQ(item.productId, 17);
    EXPECT_EQ(item.quantity, 2.5);
    EXPECT_EQ(item.unitLevel, 1);
    EXPECT_EQ(item.returnedDatetime, at(11, 0, 0));
    EXPECT_EQ(item.returnedBy, 5);
    EXPECT_FALSE(item.serviceId);
    EXPECT_FALSE(item.warrantyExpiryDate);
    EXPECT_EQ(item.serviceNotes, QString("Keep the box"));
    EXPECT_EQ(item.toMap(), row);
    // toMap adds a product key only when it is given a product map.
    EXPECT_FALSE(item.toMap().contains("product"));
    const QVariantMap product{{"name", "Lait"}};
    EXPECT_EQ(item.toMap(product).value("product").toMap(), product);

    struct Case
    {
        const char* what;
        QVariantMap changes;
        std::function<void(const TransactionItem&)> check;
    };
    // An unparsable warranty date is none, text numbers are parsed, a technician id of 0 is none,
    // and a service line may have no product.
    const QList<Case> cases = {
        {"a warranty that does not parse is none", {{"warranty_expiry_date", "soon"}},
         [](const TransactionItem& i) { EXPECT_FALSE(i.warrantyExpiryDate); }},
        {"a warranty as the server's value", {{"warranty_expiry_date", at(12, 0, 0)}},
         [](const TransactionItem& i) { EXPECT_EQ(i.warrantyExpiryDate, at(12, 0, 0)); }},
        {"numbers as texts", {{"quantity", "-3"}, {"unit_level", "2"}, {"product_id", "17"}, {"technician_id", "0"}},
         [](const TransactionItem& i) {
             EXPECT_EQ(i.quantity, -3.0);
             EXPECT_EQ(i.unitLevel, 2);
             EXPECT_EQ(i.productId, 17);
             EXPECT_FALSE(i.technicianId);
         }},
        {"a service line has no product", {{"product_id", QVariant()}, {"service_id", 8}, {"device_info", "iPhone"}},
         [](const TransactionItem& i) {
             EXPECT_FALSE(i.productId);
             EXPECT_EQ(i.serviceId, 8);
             EXPECT_EQ(i.deviceInfo, QString("iPhone"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(TransactionItem::fromMap(withValues(row, c.changes)));
    }
    // An empty map gives a zero item with every optional field absent, rather than an error.
    const TransactionItem empty = TransactionItem::fromMap({});
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(empty.quantity, 0.0);
    EXPECT_FALSE(empty.productId || empty.returnedDatetime || empty.deviceInfo);
}

TEST(TransactionItemModel, CopyWithReplacesOnlyTheGivenFields)
{
    // copyWith takes a Changes struct whose unset members leave their fields as they were, so an
    // empty Changes gives an equal item.
    TransactionItem line(0, 0, 1, 2500, 2500, 0);
    line.serviceId = 3;
    line.deviceInfo = QString("Galaxy");
    TransactionItem::Changes changes;
    changes.appointmentId = 11;
    changes.serviceNotes = QString("Battery");
    changes.warrantyExpiryDate = at(8, 0, 0);
    const TransactionItem copy = line.copyWith(changes);
    EXPECT_EQ(copy.serviceId, 3);
    EXPECT_EQ(copy.deviceInfo, QString("Galaxy"));
    EXPECT_EQ(copy.appointmentId, 11);
    EXPECT_EQ(copy.serviceNotes, QString("Battery"));
    EXPECT_EQ(copy.warrantyExpiryDate, at(8, 0, 0));
    EXPECT_EQ(copy.totalPrice, 2500.0);
    EXPECT_EQ(line.copyWith({}).toMap(), line.toMap());
}

TEST(CashTransactionModel, StrictReadingAndRoundTrip)
{
    // No description is given, and toMap writes it as null; the date is written as ISO text with
    // milliseconds.
    const CashTransaction movement(5, at(18, 30, 0), "extraction", 2, -1500.0, 3500.0, QString("Retour"));
    const QVariantMap map = movement.toMap();
    EXPECT_EQ(map.value("transaction_date").toString(), "2026-03-14T18:30:00.000");
    EXPECT_TRUE(map.value("description").isNull());
    EXPECT_EQ(map.keys(), (QStringList{"amount", "balance_after", "description", "id", "reason", "transaction_date",
                                       "transaction_type", "user_id"}));
    EXPECT_EQ(CashTransaction::fromMap(map), movement);
    // copyWith with one amount replaces the balance after; setting it back to 3500 gives a
    // movement equal to the original.
    EXPECT_EQ(movement.copyWith(100).balanceAfter, 100.0);
    EXPECT_EQ(movement.copyWith(100).copyWith(3500.0), movement);

    struct Case
    {
        const char* what;
        QVariantMap changes;
    };
    // Unlike Transaction, CashTransaction refuses an integer amount, numbers given as text, a null
    // user, a QDateTime instead of date text and a reason of another kind.
    const QList<Case> refused = {
        {"an integer amount", {{"amount", 5}}},
        {"an amount as text", {{"amount", "5.0"}}},
        {"an id as text", {{"id", "5"}}},
        {"a missing user", {{"user_id", QVariant()}}},
        {"a date that is not text", {{"transaction_date", at(18, 30, 0)}}},
        {"a date text that does not parse", {{"transaction_date", "tonight"}}},
        {"a reason that is not text", {{"reason", 3}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(CashTransaction::fromMap(withValues(map, c.changes)), std::invalid_argument);
    }
}

TEST(TransactionValues, BasePiecesMultipliesTheLevelsUpToTheLine)
{
    // The factors per level are 6 as a number, 4 as text and a null third one.
    const QVariantList factors{6, "4", QVariant()};
    struct Case
    {
        int level;
        double quantity;
        bool weighed;
        double pieces;
    };
    // Level 1 with quantity 2 is 2×6 = 12, and level 2 is 2×6×4 = 48. Level 3 reaches the null
    // factor and stays at 48, and level 5, past the list, gives 1×6×4 = 24. A weighed line and
    // levels 0 and -1 keep the quantity unchanged.
    for (const Case& c : QList<Case>{{0, 3, false, 3}, {1, 2, false, 12}, {2, 2, false, 48}, {3, 2, false, 48},
                                     {5, 1, false, 24}, {2, 1.5, true, 1.5}, {-1, 7, false, 7}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(transactionvalues::basePieces(factors, c.level, c.quantity, c.weighed), c.pieces);
    }
}

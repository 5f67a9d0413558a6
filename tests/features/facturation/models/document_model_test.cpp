/*
 * Unit tests for the document model and its helpers, run with no database. The documentkind
 * functions map types and statuses to and from their stored codes, labels, conversions and
 * transitions. DocumentBase and DocumentLine compute discounts, tax and totals from their lines,
 * and copy and round-trip through maps. frenchwords writes amounts as French words in two styles.
 * The line helper builds one line from a quantity, a unit price, a discount percentage and a tax
 * rate.
 */
#include "core/models/document.h"
#include "features/facturation/services/french_amount_words.h"

#include <gtest/gtest.h>

namespace {

DocumentLine line(double quantity, double price, double discount, double tax)
{
    DocumentLine l;
    l.productName = "Article";
    l.quantity = quantity;
    l.unitPrice = price;
    l.discountPercentage = discount;
    l.taxRate = tax;
    return l;
}

TEST(DocumentKindTest, CodesLabelsAndLookups)
{
    EXPECT_EQ(documentkind::typeFromCode("SALES_INVOICE"), DocumentType::salesInvoice);
    // Codes must match exactly: the lowercase form and the empty string give no type.
    EXPECT_FALSE(documentkind::typeFromCode("sales_invoice"));
    EXPECT_FALSE(documentkind::typeFromCode(""));
    // The language "de" yields the English label.
    EXPECT_EQ(documentkind::nameInLanguage(DocumentType::goodsReceipt, "de"), "Goods Receipt");
    EXPECT_EQ(documentkind::nameInLanguage(DocumentType::purchaseInvoice, "fr"), "Facture d'Achat");
    // The stored text drops the underscore, and the lookup accepts the lowercase text but not the
    // underscored form.
    EXPECT_EQ(documentkind::storedText(DocumentStatus::partiallyDelivered), "PARTIALLYDELIVERED");
    EXPECT_FALSE(documentkind::statusFromStoredText("PARTIALLY_DELIVERED"));
    EXPECT_EQ(documentkind::statusFromStoredText("pendingapproval"), DocumentStatus::pendingApproval);
    for (DocumentType t : {DocumentType::creditNote, DocumentType::customerReturn, DocumentType::supplierReturn,
                           DocumentType::correctiveInvoice})
        EXPECT_TRUE(documentkind::conversionTargets(t).isEmpty());
    const QList<DocumentStatus> fromValidated = documentkind::allowedTransitions(DocumentStatus::validated);
    // validated allows nine next statuses, and overdue is not among them; paid and cancelled allow
    // none.
    EXPECT_EQ(fromValidated.size(), 9);
    EXPECT_FALSE(fromValidated.contains(DocumentStatus::overdue));
    EXPECT_TRUE(documentkind::allowedTransitions(DocumentStatus::pendingApproval).contains(DocumentStatus::validated));
    EXPECT_TRUE(documentkind::allowedTransitions(DocumentStatus::paid).isEmpty());
    EXPECT_TRUE(documentkind::allowedTransitions(DocumentStatus::cancelled).isEmpty());
}

TEST(DocumentModelTest, TotalsTakeLineDiscountsOff)
{
    DocumentBase empty;
    empty.totalPaid = 40;
    // A document with no lines totals 0, so what remains after 40 paid is 0 − 40 = −40.
    EXPECT_DOUBLE_EQ(empty.totalTtc(), 0);
    EXPECT_DOUBLE_EQ(empty.totalRemaining(), -40);

    DocumentBase d;
    // 2 × 100 at 10% off and 19% tax: the discount is 20, the tax is 19% of 180 = 34.2,
    // subtotal_ht stays 200 before the discount, and the total is 180 + 34.2 = 214.2.
    d.lines = {line(2, 100, 10, 19)};
    EXPECT_DOUBLE_EQ(d.lines[0].discountAmount(), 20);
    EXPECT_DOUBLE_EQ(d.lines[0].taxAmount(), 34.2);
    EXPECT_DOUBLE_EQ(d.lines[0].toMap()["subtotal_ht"].toDouble(), 200);
    EXPECT_DOUBLE_EQ(d.lines[0].toMap()["total_ttc"].toDouble(), 214.2);
    EXPECT_DOUBLE_EQ(d.totalTtc(), 214.2);
    d.discountPercentage = 5;
    EXPECT_DOUBLE_EQ(d.subtotalHt(), 200);
    // The document's 5% is taken of the 200 subtotal, giving 10, and the tax stays 34.2 after it.
    EXPECT_DOUBLE_EQ(d.discountAmount(), 10);
    EXPECT_DOUBLE_EQ(d.taxAmount(), 34.2);
    // 200 − 20 (line) − 10 (document) + 34.2
    EXPECT_DOUBLE_EQ(d.totalTtc(), 204.2);
    EXPECT_DOUBLE_EQ(d.toMap()["total_ttc"].toDouble(), 204.2);

    // A document discount above the lines' net leaves the tax alone.
    d.discountPercentage = 150;
    // 150% of 200 is 300, more than the 180 net, so the net part counts as 0 and only the 34.2 of
    // tax remains.
    EXPECT_DOUBLE_EQ(d.totalTtc(), 34.2);

    d.discountPercentage = 0;
    d.totalPaid = 300;
    // 300 paid against 214.2 leaves a negative remainder.
    EXPECT_LT(d.totalRemaining(), 0);
}

TEST(DocumentModelTest, PredicatesAndCopies)
{
    DocumentBase d;
    d.id = 7;
    d.lines = {line(1, 10, 0, 0)};
    // Delivered and overdue documents can be cancelled; invoiced, paid and cancelled ones cannot.
    for (const auto& [status, cancellable] : QList<std::pair<DocumentStatus, bool>>{
             {DocumentStatus::delivered, true}, {DocumentStatus::overdue, true}, {DocumentStatus::invoiced, false},
             {DocumentStatus::paid, false}, {DocumentStatus::cancelled, false}}) {
        d.status = status;
        EXPECT_EQ(d.canBeCancelled(), cancellable) << documentkind::valueName(status).toStdString();
    }
    d.partyType = PartyType::fournisseur;
    d.creditLimit = 1;
    // A supplier document is not over its limit, even though its total of 10 exceeds a limit of 1.
    EXPECT_FALSE(d.isOverCreditLimit());

    DocumentBase::Changes changes;
    changes.status = DocumentStatus::validated;
    const DocumentBase copy = d.copyWith(changes);
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.status, DocumentStatus::validated);
    // Compares data pointers, so the copy shares the original's line storage rather than holding
    // its own copy.
    EXPECT_EQ(copy.lines.constData(), d.lines.constData());  // the same shared list

    // Round-trips through toMap and fromMap, keeping the type, the party type and the one line.
    const DocumentBase back = DocumentBase::fromMap(d.toMap());
    EXPECT_EQ(back.documentType, d.documentType);
    EXPECT_EQ(back.partyType, PartyType::fournisseur);
    EXPECT_EQ(back.lines.size(), 1);
}

TEST(FrenchWordsTest, AmountsAreRoundedToCentsFirst)
{
    // The document style capitalises the first word and uses "DA" and "centime(s)". Amounts are
    // rounded to cents first: 12.999 becomes 13 and 12.345 becomes 12.35. A negative amount reads
    // as zero. "Quatre-vingts" and "cents" take an s only when nothing follows them, and "mille"
    // never does.
    const QList<std::pair<double, QString>> document{
        {0, "Zéro DA"},
        {12.00, "Douze DA"},
        {12.999, "Treize DA"},
        {12.345, "Douze DA et trente-cinq centime(s)"},  // as its figure "12,35" reads
        {21, "Vingt et un DA"},
        {71, "Soixante et onze DA"},
        {80, "Quatre-vingts DA"},
        {81, "Quatre-vingt-un DA"},
        {100, "Cent DA"},
        {180, "Cent quatre-vingts DA"},
        {200, "Deux cents DA"},
        {201, "Deux cent un DA"},
        {1000, "Mille DA"},
        {1001, "Mille un DA"},
        {21000, "Vingt et un mille DA"},
        {80000, "Quatre-vingts mille DA"},
        {200000, "Deux cents mille DA"},
        {1000000, "Un million DA"},
        {2500000, "Deux millions cinq cents mille DA"},
        {1000000000, "Un milliard DA"},
        {1234.50, "Mille deux cent trente-quatre DA et cinquante centime(s)"},
        {0.5, "Zéro DA et cinquante centime(s)"},
        {-5, "Zéro DA"},
    };
    for (const auto& [amount, words] : document)
        EXPECT_EQ(frenchwords::documentAmount(amount), words) << amount;

    // The transaction style is lowercase, puts "centimes" before the currency and ends with "DZD",
    // e.g. 0.29 reads "zéro et vingt-neuf centimes DZD".
    const QList<std::pair<double, QString>> transaction{
        {0, "zéro DZD"},
        {12, "douze DZD"},
        {21, "vingt et un DZD"},
        {71, "soixante et onze DZD"},
        {80, "quatre-vingts DZD"},
        {81, "quatre-vingt-un DZD"},
        {91, "quatre-vingt-onze DZD"},
        {100, "cent DZD"},
        {200, "deux cents DZD"},
        {1000, "mille DZD"},
        {1000000, "un million DZD"},
        {2000000, "deux millions DZD"},
        {357, "trois cent cinquante-sept DZD"},
        {1234.5, "mille deux cent trente-quatre et cinquante centimes DZD"},
        {0.29, "zéro et vingt-neuf centimes DZD"},
        {0.5, "zéro et cinquante centimes DZD"},
        {12.999, "treize DZD"},
    };
    for (const auto& [amount, words] : transaction)
        EXPECT_EQ(frenchwords::transactionAmount(amount), words) << amount;
}

}  // namespace

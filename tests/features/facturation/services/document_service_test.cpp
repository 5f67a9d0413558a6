/*
 * Tests DocumentService against a real database: creating, reading and listing documents, status
 * changes, payments that reach a linked sale and its client, conversion, concurrent numbering, the
 * upgrade script that removes repeated numbers, and archive file paths. Before the suite runs, the
 * service schema is set up once. Before each test, the tables are emptied, one client and one
 * supplier are inserted, and the archive root is pointed at a temporary folder. Every test builds
 * its service through service(), whose renderer counts its calls and returns fake PDF bytes.
 * Documents come from draft(), which fixes their content and takes a fresh number each time.
 */
#include "core/data/transaction_controller.h"
#include "core/database/database_helper.h"
#include "core/services/app_settings_service.h"
#include "core/utils/assets.h"
#include "features/facturation/services/document_service.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Every upgrade script; each test starts without documents, with one
// client, one supplier and an archive folder of its own.
class DocumentServiceTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        // Runs once per suite, after the base suite setup, rather than before each test.
        TransactionController().initServiceSchema();
    }

    QTemporaryDir archiveRoot;
    qint64 client = 0, supplier = 0;
    // Counts the renderer's calls. One create is expected to render exactly once.
    int rendered = 0;

    void SetUp() override
    {
        // RESTART IDENTITY restarts the ids, and emptying document_numbering restarts the
        // counters. The thousand-numbers test relies on this to expect FV-<year>-01000.
        sql("TRUNCATE document_comments, document_history, document_lines, approval_requests, workflow_configs, "
            "document_numbering, documents, transactions, clients, fournisseurs RESTART IDENTITY CASCADE");
        client = sql("INSERT INTO clients (name, balance, debt) VALUES ('Karim', 0, 0) RETURNING id").scalar().toLongLong();
        supplier = sql("INSERT INTO fournisseurs (name, balance, debt) VALUES ('Sarl Atlas', 0, 0) RETURNING id")
                       .scalar()
                       .toLongLong();
        AppSettingsService::instance().setDocumentArchiveRoot(archiveRoot.path());
        // Kind-then-party folder order, which the archive paths below assume unless a test
        // switches it.
        AppSettingsService::instance().setDocumentArchivePartyFirst(false);
    }

    QueryResult sql(const QString& text, const QVariantMap& params = {}) { return connection()->execute(text, params); }

    DocumentService service()
    {
        // A new service on every call. The renderer captures the fixture, so its counter sees
        // every render, and its output holds the document number so files can be told apart.
        return DocumentService(DocumentRepository(), WorkflowService(), ConversionService(),
                               DocumentArchiveService([this](const DocumentBase& d) {
                                   ++rendered;
                                   return QByteArray("%PDF-") + d.documentNumber.toUtf8();
                               }));
    }

    // Two lines: 2 × 100 − 10 % = 180, plus 19 % tax of 34.2, and then 5 × 20 = 100 with neither
    // discount nor tax. That makes 314.2 in all. Every call takes a new number from the numbering
    // service.
    DocumentBase draft(DocumentType type = DocumentType::quote, DocumentStatus status = DocumentStatus::draft)
    {
        DocumentBase d;
        d.documentType = type;
        d.documentNumber = DocumentNumberingService().generateNumber(type);
        d.documentDate = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
        d.partyType = PartyType::client;
        d.partyId = client;
        d.partyName = "Karim";
        d.status = status;
        d.notes = "Livraison le matin";
        d.internalNotes = "Client pressé";
        d.moneyMovement = false;
        DocumentLine a;
        a.lineNumber = 1;
        a.productName = "Lait";
        a.quantity = 2;
        a.unitPrice = 100;
        a.discountPercentage = 10;
        a.taxRate = 19;
        DocumentLine b;
        b.lineNumber = 2;
        b.productName = "Pain";
        b.description = "Complet";
        b.quantity = 5;
        b.unitPrice = 20;
        d.lines = {a, b};
        return d;
    }
};

TEST_F(DocumentServiceTest, StoresReadsAndListsWithStoredTotals)
{
    const DocumentBase stored = service().createDocument(draft());
    ASSERT_TRUE(stored.id);
    EXPECT_EQ(stored.lines.size(), 2);
    EXPECT_EQ(stored.lines[1].description, "Complet");
    // 2 × 100 − 10 % + 19 % tax, and 5 × 20.
    EXPECT_DOUBLE_EQ(stored.totalTtc(), 180 + 34.2 + 100);
    EXPECT_EQ(stored.internalNotes, "Client pressé");
    EXPECT_FALSE(stored.moneyMovement);
    EXPECT_EQ(rendered, 1);

    const QVariantMap row = sql("SELECT * FROM documents WHERE id = @id", {{"id", *stored.id}}).first();
    EXPECT_DOUBLE_EQ(row["total_ttc"].toDouble(), 314.2);
    EXPECT_DOUBLE_EQ(row["total_remaining"].toDouble(), 314.2);

    DocumentFilter filter;
    // The search is lower-cased while the stored number is not, so this also checks a
    // case-insensitive match.
    filter.searchQuery = stored.documentNumber.toLower();
    filter.types = {DocumentType::quote, DocumentType::salesOrder};
    const QList<DocumentBase> listed = service().listDocuments(filter);
    ASSERT_EQ(listed.size(), 1);
    // The list carries headers without lines, so its totals must come from the stored columns.
    EXPECT_TRUE(listed[0].lines.isEmpty());
    EXPECT_DOUBLE_EQ(listed[0].shownTotalTtc(), 314.2);
    EXPECT_DOUBLE_EQ(listed[0].shownTotalRemaining(), 314.2);
    filter.types = {DocumentType::salesInvoice};
    EXPECT_TRUE(service().listDocuments(filter).isEmpty());

    const QList<DocumentHistoryEntry> history = service().getHistory(*stored.id);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].action, "CREATED");
    EXPECT_EQ(history[0].comments, "Document created");

    // Archived under Sortie / kind / party / number.pdf.
    const QString file = QDir(archiveRoot.path()).filePath("Sortie/Devis/Karim/" + stored.documentNumber + ".pdf");
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// Every ordered pair of statuses, including a status to itself, gets its own new document. An
// allowed pair must land on the target status. Any other pair must throw the exact message and
// leave the stored status unchanged.
TEST_F(DocumentServiceTest, EveryAllowedTransitionWorksAndEveryOtherIsRefused)
{
    const DocumentService s = service();
    const DocumentBase base = draft();
    for (DocumentStatus from : documentkind::allStatuses()) {
        for (DocumentStatus to : documentkind::allStatuses()) {
            DocumentBase d = base;
            // Each document needs a new number, because the index refuses a repeated one (see the
            // thousand-numbers test).
            d.documentNumber = DocumentNumberingService().generateNumber(DocumentType::quote);
            d.status = from;
            const qint64 id = *s.createDocument(d).id;
            const bool allowed = documentkind::allowedTransitions(from).contains(to);
            const std::string name = (documentkind::valueName(from) + " -> " + documentkind::valueName(to)).toStdString();
            if (allowed) {
                EXPECT_EQ(s.transitionStatusWithPayment(id, to).status, to) << name;
            } else {
                try {
                    s.transitionStatusWithPayment(id, to);
                    ADD_FAILURE() << name << " was allowed";
                } catch (const std::exception& e) {
                    EXPECT_EQ(QString::fromUtf8(e.what()),
                              "Invalid transition " + documentkind::valueName(from) + " -> " + documentkind::valueName(to));
                }
                EXPECT_EQ(s.getDocument(id)->status, from) << name;
            }
        }
    }
}

TEST_F(DocumentServiceTest, ConfiguredMovesAndForcedMoves)
{
    const DocumentService s = service();
    const qint64 id = *s.createDocument(draft()).id;
    // DRAFT → PAID is refused until a workflow_configs row for quotes adds it.
    EXPECT_THROW(s.transitionStatusWithPayment(id, DocumentStatus::paid), std::runtime_error);
    sql("INSERT INTO workflow_configs (document_type_id, status_from, status_to) "
        "SELECT id, 'DRAFT', 'PAID' FROM document_types WHERE code = 'QUOTE'");
    EXPECT_EQ(s.transitionStatusWithPayment(id, DocumentStatus::paid).status, DocumentStatus::paid);

    const qint64 other = *s.createDocument(draft()).id;
    // The last argument forces the move, so even DRAFT → DRAFT passes. It is recorded as an admin
    // change, and getHistory lists that change first, ahead of the creation entry.
    EXPECT_EQ(s.transitionStatusWithPayment(other, DocumentStatus::draft, std::nullopt, std::nullopt, "fix", true).status,
              DocumentStatus::draft);
    EXPECT_EQ(s.getHistory(other).first().action, "ADMIN_STATUS_CHANGE");

    // Two requests leave two pending rows; a second request is not merged into the first.
    s.requestApproval(other);
    s.requestApproval(other);
    EXPECT_EQ(sql("SELECT count(*) FROM approval_requests WHERE document_id = @id AND status = 'PENDING'",
                  {{"id", other}})
                  .scalar()
                  .toInt(),
              2);
}

TEST_F(DocumentServiceTest, PaymentsAreBoundedAndReachTheLinkedTransactionAndParty)
{
    const qint64 sale =
        sql("INSERT INTO transactions (total_amount, transaction_type, status, payment_method) "
            "VALUES (314.2, 'vente', 'pending', 'cash') RETURNING id")
            .scalar()
            .toLongLong();
    DocumentBase d = draft(DocumentType::salesInvoice, DocumentStatus::validated);
    d.legacyTransactionId = sale;
    const DocumentService s = service();
    const qint64 id = *s.createDocument(d).id;

    // 1200 is capped at the document total of 314.2. The sale becomes completed with no debt and
    // takes the new payment method. The client's balance rises by 314.2 and its debt falls by the
    // same amount.
    DocumentBase paid = s.transitionStatusWithPayment(id, DocumentStatus::invoiced, 1200.0, QString("card"));
    EXPECT_DOUBLE_EQ(paid.totalPaid, 314.2);
    QVariantMap t = sql("SELECT * FROM transactions WHERE id = @id", {{"id", sale}}).first();
    EXPECT_EQ(t["status"].toString(), "completed");
    EXPECT_DOUBLE_EQ(t["debt"].toDouble(), 0);
    EXPECT_EQ(t["payment_method"].toString(), "card");
    QVariantMap c = sql("SELECT balance, debt FROM clients WHERE id = @id", {{"id", client}}).first();
    EXPECT_DOUBLE_EQ(c["balance"].toDouble(), 314.2);
    EXPECT_DOUBLE_EQ(c["debt"].toDouble(), -314.2);

    // Lowering the paid amount hands the difference back.
    s.transitionStatusWithPayment(id, DocumentStatus::partiallyPaid, 14.2);
    c = sql("SELECT balance, debt FROM clients WHERE id = @id", {{"id", client}}).first();
    EXPECT_NEAR(c["balance"].toDouble(), 14.2, 1e-9);
    t = sql("SELECT * FROM transactions WHERE id = @id", {{"id", sale}}).first();
    EXPECT_EQ(t["status"].toString(), "pending");
    EXPECT_NEAR(t["debt"].toDouble(), 300, 1e-9);
    EXPECT_EQ(t["payment_method"].toString(), "card");

    const QVariantMap row = sql("SELECT total_paid, total_remaining FROM documents WHERE id = @id", {{"id", id}}).first();
    EXPECT_DOUBLE_EQ(row["total_paid"].toDouble(), 14.2);
    EXPECT_NEAR(row["total_remaining"].toDouble(), 300, 1e-9);
    // A negative amount is clamped to 0.
    EXPECT_DOUBLE_EQ(s.transitionStatusWithPayment(id, DocumentStatus::overdue, -50.0).totalPaid, 0);

    // The lines belong to the sale; the header may still change.
    DocumentBase edited = *s.getDocument(id);
    edited.notes = "Payée en deux fois";
    EXPECT_EQ(s.updateDocument(edited).notes, "Payée en deux fois");
    // A document linked to a transaction refuses changes to its lines. The error names the
    // transaction, and the stored quantity stays 2.
    edited.lines[0].quantity = 3;
    try {
        s.updateDocument(edited);
        ADD_FAILURE() << "linked lines were edited";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString("linked to transaction #%1").arg(sale)))
            << e.what();
    }
    EXPECT_DOUBLE_EQ(s.getDocument(id)->lines[0].quantity, 2);
}

TEST_F(DocumentServiceTest, ConversionKeepsLinesAndTotalsButNotTheLink)
{
    const qint64 sale = sql("INSERT INTO transactions (total_amount, transaction_type) VALUES (314.2, 'vente') RETURNING id")
                            .scalar()
                            .toLongLong();
    DocumentBase quote = draft(DocumentType::quote, DocumentStatus::validated);
    quote.legacyTransactionId = sale;
    quote.totalPaid = 50;
    const DocumentService s = service();
    const DocumentBase source = s.createDocument(quote);

    // Conversion makes a new document with its own sales-order number. It keeps the status, the
    // paid 50, the lines and the total. It links back to its source but not to the sale, and
    // stores the comment in document_comments.
    const DocumentBase order =
        s.convertDocumentWithPayment(*source.id, DocumentType::salesOrder, std::nullopt, std::nullopt, "Accord client");
    EXPECT_NE(order.id, source.id);
    EXPECT_EQ(order.documentType, DocumentType::salesOrder);
    EXPECT_TRUE(order.documentNumber.startsWith("BDC-")) << order.documentNumber.toStdString();
    EXPECT_EQ(order.status, DocumentStatus::validated);
    EXPECT_EQ(order.sourceDocumentId, source.id);
    EXPECT_FALSE(order.legacyTransactionId);
    EXPECT_DOUBLE_EQ(order.totalPaid, 50);
    ASSERT_EQ(order.lines.size(), source.lines.size());
    for (qsizetype n = 0; n < order.lines.size(); ++n) EXPECT_TRUE(order.lines[n].sameContent(source.lines[n]));
    EXPECT_DOUBLE_EQ(order.totalTtc(), source.totalTtc());
    EXPECT_EQ(s.getHistory(*order.id).first().comments, QString("Document created from source #%1").arg(*source.id));
    EXPECT_EQ(sql("SELECT comment_text FROM document_comments WHERE document_id = @id", {{"id", *order.id}})
                  .scalar()
                  .toString(),
              "Accord client");
    EXPECT_EQ(s.getDocument(*source.id)->legacyTransactionId, sale);  // the quote is untouched

    try {
        // Conversions outside the allowed pairs throw with both type codes in the message.
        s.convertDocument(*source.id, DocumentType::purchaseInvoice);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Conversion from QUOTE to PURCHASE_INVOICE is not allowed");
    }

    // A forced conversion changes the kind in place.
    const DocumentBase invoice = s.createDocument(draft(DocumentType::salesInvoice, DocumentStatus::invoiced));
    // Forced with 0.0 paid, the conversion keeps the id and the number, changes only the type,
    // leaves no payment method, and records ADMIN_TYPE_CHANGE.
    const DocumentBase credit =
        s.convertDocumentWithPayment(*invoice.id, DocumentType::creditNote, 0.0, std::nullopt, std::nullopt, true);
    EXPECT_EQ(credit.id, invoice.id);
    EXPECT_EQ(credit.documentNumber, invoice.documentNumber);
    EXPECT_EQ(credit.documentType, DocumentType::creditNote);
    EXPECT_FALSE(credit.paymentMethod);
    EXPECT_EQ(s.getHistory(*invoice.id).first().action, "ADMIN_TYPE_CHANGE");
}

TEST_F(DocumentServiceTest, ThousandNumbersFromTwoConnectionsAreDistinct)
{
    QList<QString> numbers[2];
    std::exception_ptr failures[2];
    // Each thread creates 500 invoices through its own service. Exceptions are caught, because a
    // throw escaping a std::thread ends the process, and are rethrown on the main thread after the
    // join.
    auto work = [&](int side) {
        try {
            const DocumentService s = service();
            for (int n = 0; n < 500; ++n) {
                DocumentBase d = draft(DocumentType::salesInvoice);
                numbers[side] << s.createDocument(d).documentNumber;
            }
        } catch (...) {
            failures[side] = std::current_exception();
        }
        // Called at the end of each thread.
        DatabaseHelper::closeConnection();
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    QSet<QString> distinct;
    for (const auto& side : numbers)
        for (const QString& number : side) distinct.insert(number);
    EXPECT_EQ(distinct.size(), 1000);
    EXPECT_EQ(sql("SELECT count(DISTINCT document_number) FROM documents").scalar().toInt(), 1000);
    const int year = QDate::currentDate().year();
    // With the counters restarted in SetUp, 1000 invoices reach number 01000 for the current year.
    EXPECT_TRUE(distinct.contains(QString("FV-%1-01000").arg(year)));

    // The index refuses a number typed twice.
    DocumentBase twice = draft(DocumentType::salesInvoice);
    twice.documentNumber = QString("FV-%1-00001").arg(year);
    try {
        service().createDocument(twice);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Document number FV-")) << e.what();
    }
}

TEST_F(DocumentServiceTest, UpgradeKeepsTheFirstOfRepeatedNumbersAndCanRunAgain)
{
    // Numbers from before the counter repeated.
    sql("DROP INDEX documents_type_number_key");
    for (int n = 0; n < 3; ++n)
        sql("INSERT INTO documents (document_type_id, document_number) "
            "SELECT id, 'FV-2026-00042' FROM document_types WHERE code = 'SALES_INVOICE'");
    // Running the script twice checks that it can run again: the first copy keeps its number, the
    // later ones get -2 and -3, and the index exists exactly once at the end.
    for (int run = 0; run < 2; ++run)
        for (const QString& statement : TransactionController::splitPostgresStatements(
                 Assets::readText("assets/data/migrate_2.10.3_to_2.10.4.sql")))
            connection()->executeScript(statement);
    QStringList numbers;
    for (const QVariantMap& row : sql("SELECT document_number FROM documents ORDER BY id").rows)
        numbers << row["document_number"].toString();
    EXPECT_EQ(numbers, QStringList({"FV-2026-00042", "FV-2026-00042-2", "FV-2026-00042-3"}));
    EXPECT_EQ(sql("SELECT count(*) FROM pg_indexes WHERE indexname = 'documents_type_number_key'").scalar().toInt(), 1);
}

TEST_F(DocumentServiceTest, ArchiveFoldersAndNames)
{
    DocumentArchiveService archive([](const DocumentBase& d) { return d.documentNumber.toUtf8(); });
    DocumentBase d = draft(DocumentType::salesInvoice);
    d.id = 1;
    d.partyName = "Ali / Fils...";
    d.documentNumber = "FV-1";
    const QString root = archiveRoot.path();
    // The slash becomes an underscore and the trailing dots are removed. The party-first setting
    // only swaps the kind and party folders.
    EXPECT_EQ(archive.resolveArchiveFile(d), root + "/Sortie/Facture de Vente/Ali _ Fils/FV-1.pdf");
    AppSettingsService::instance().setDocumentArchivePartyFirst(true);
    EXPECT_EQ(archive.resolveArchiveFile(d), root + "/Sortie/Ali _ Fils/Facture de Vente/FV-1.pdf");
    AppSettingsService::instance().setDocumentArchivePartyFirst(false);

    // The direction folder follows the party type: a credit note goes to either side depending on
    // its party.
    for (const auto& [type, party, folder] : QList<std::tuple<DocumentType, PartyType, QString>>{
             {DocumentType::customerReturn, PartyType::client, "Sortie"},
             {DocumentType::supplierReturn, PartyType::fournisseur, "Entree"},
             {DocumentType::creditNote, PartyType::client, "Sortie"},
             {DocumentType::creditNote, PartyType::fournisseur, "Entree"},
             {DocumentType::purchaseOrder, PartyType::fournisseur, "Entree"}}) {
        DocumentBase k = d;
        k.documentType = type;
        k.partyType = party;
        EXPECT_EQ(DocumentArchiveService::directionFolder(k), folder);
    }
    // Blank or dot-only names fall back to a default. Tabs and reserved characters become
    // underscores, and repeated spaces collapse into one.
    for (const auto& [text, safe] : QList<std::pair<QString, QString>>{
             {"   ", "Sans nom"}, {"", "Sans nom"}, {"Etoile...", "Etoile"}, {"a\tb", "a_b"}, {"a  b", "a b"},
             {"..", "Sans nom"}, {"x:y*z?", "x_y_z_"}})
        EXPECT_EQ(DocumentArchiveService::sanitizePathPart(text), safe) << text.toStdString();

    // A root made only of spaces falls back to the default archive root.
    AppSettingsService::instance().setDocumentArchiveRoot("   ");
    EXPECT_TRUE(archive.resolveArchiveFile(d).startsWith(DocumentArchiveService::defaultArchiveRootPath()));
    AppSettingsService::instance().setDocumentArchiveRoot(root);

    // The same name for two documents: the second never replaces the first.
    const QString first = archive.archiveDocument(d);
    DocumentBase other = d;
    other.id = 2;
    // Both numbers give the same safe name. The second file must get a different path, and each
    // file keeps its own document's bytes.
    other.documentNumber = "FV:1";  // made safe, it reads "FV_1"
    d.documentNumber = "FV_1";
    const QString a = archive.archiveDocument(d);
    const QString b = archive.archiveDocument(other);
    EXPECT_NE(a, b);
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "FV_1");
    EXPECT_EQ(fb.readAll(), "FV:1");
    // Saving again replaces the document's own file.
    EXPECT_EQ(archive.archiveDocument(d), a);
    EXPECT_TRUE(QFile::exists(first));
}

}  // namespace

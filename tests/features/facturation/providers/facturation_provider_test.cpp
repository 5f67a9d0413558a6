/*
 * Checks FacturationProvider, the asynchronous state holder over DocumentService. Each operation
 * returns a QFuture, while the provider exposes the document list, the current document, the
 * history, a loading flag, an error text and a selection, and emits changed. Every test empties
 * the document tables, stores documents directly through a fresh service, then drives the provider
 * and waits on both its futures and its loading flag, because loading can still be set after a
 * future finishes. Failures inside the service are kept as "Exception: ..." text rather than
 * thrown.
 */
#include "core/data/transaction_controller.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/services/facturation_feature_flag_service.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QFuture>
#include <gtest/gtest.h>

namespace {

class FacturationProviderTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

    void SetUp() override
    {
        // Runs before each test: CASCADE also empties tables that reference these, and RESTART
        // IDENTITY resets their id sequences.
        connection()->execute("TRUNCATE document_comments, document_history, document_lines, document_numbering, "
                              "documents RESTART IDENTITY CASCADE");
    }

    static DocumentService service()
    {
        // A new service over default repositories, used both by the provider and by the tests to
        // read the database directly.
        return DocumentService(DocumentRepository(), WorkflowService(), ConversionService(), DocumentArchiveService());
    }

    static qint64 stored(DocumentStatus status, const QString& number)
    {
        // Stores a one-line quote (1 × 100, so a total of 100) with the given status and number,
        // and returns its new id.
        DocumentBase d;
        d.documentType = DocumentType::quote;
        d.documentNumber = number;
        d.documentDate = QDateTime::currentDateTime();
        d.partyName = "Karim";
        d.status = status;
        DocumentLine l;
        l.productName = "Lait";
        l.quantity = 1;
        l.unitPrice = 100;
        d.lines = {l};
        return *service().createDocument(d).id;
    }

    static void finish(QFuture<void> future)
    {
        // An ASSERT here only returns from this helper, so a timeout marks the test failed without
        // stopping it.
        ASSERT_TRUE(waitFor([&] { return future.isFinished(); }, 10000));
    }
};

TEST_F(FacturationProviderTest, SavesLoadsAndKeepsFailuresAsText)
{
    FacturationProvider provider(service());
    int notified = 0;
    QObject::connect(&provider, &FacturationProvider::changed, [&] { ++notified; });

    const qint64 id = stored(DocumentStatus::draft, "DEV-1");
    finish(provider.loadDocuments());
    ASSERT_EQ(provider.documents().size(), 1);
    EXPECT_DOUBLE_EQ(provider.documents()[0].shownTotalTtc(), 100);
    EXPECT_FALSE(provider.isLoading());

    // A failing save leaves what was there and says why.
    DocumentBase missing = provider.documents()[0];
    missing.id = 999;
    // Id 999 does not exist, so the save fails; the loading flag is awaited separately because it
    // can outlast the future.
    finish(provider.saveDocument(missing));
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading(); }));
    ASSERT_TRUE(provider.error());
    EXPECT_EQ(*provider.error(), "Exception: Document 999 not found");
    EXPECT_EQ(provider.documents().size(), 1);
    EXPECT_FALSE(provider.currentDocument());

    // A valid transition sets the current document and clears the earlier error.
    finish(provider.transitionStatusWithPayment(id, DocumentStatus::validated));
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading() && provider.currentDocument(); }));
    EXPECT_EQ(provider.currentDocument()->status, DocumentStatus::validated);
    EXPECT_FALSE(provider.error());

    finish(provider.loadDocument(id));
    // Two history entries, the first of which is the status change.
    EXPECT_EQ(provider.history().size(), 2);
    EXPECT_EQ(provider.history()[0].action, "STATUS_CHANGE");
    EXPECT_GT(notified, 0);
}

TEST_F(FacturationProviderTest, BulkCancelStopsAtTheFirstRefusalAndKeepsTheSelection)
{
    FacturationProvider provider(service());
    int notified = 0;
    QObject::connect(&provider, &FacturationProvider::changed, [&] { ++notified; });
    // With nothing selected, bulkCancel does nothing and emits no change.
    finish(provider.bulkCancel());
    EXPECT_EQ(notified, 0);

    const qint64 first = stored(DocumentStatus::draft, "DEV-1");
    const qint64 paid = stored(DocumentStatus::paid, "DEV-2");
    const qint64 third = stored(DocumentStatus::validated, "DEV-3");
    // Toggling third twice removes it and then appends it again, so the order stays first, paid,
    // third.
    for (qint64 id : {first, paid, third}) provider.toggleSelected(id);
    provider.toggleSelected(third);
    provider.toggleSelected(third);
    EXPECT_EQ(provider.selectedIds(), (QList<qint64>{first, paid, third}));

    // Cancels in selection order: first succeeds, paid is refused and stops the run, so third
    // stays validated and the whole selection is kept.
    finish(provider.bulkCancel());
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading(); }));
    EXPECT_EQ(*provider.error(), "Exception: Invalid transition paid -> cancelled");
    EXPECT_EQ(provider.selectedIds().size(), 3);
    EXPECT_EQ(service().getDocument(first)->status, DocumentStatus::cancelled);
    EXPECT_EQ(service().getDocument(third)->status, DocumentStatus::validated);

    provider.clearSelection();
    provider.toggleSelected(third);
    // A run that fully succeeds clears the selection.
    finish(provider.bulkCancel());
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading() && provider.selectedIds().isEmpty(); }));
    EXPECT_EQ(service().getDocument(third)->status, DocumentStatus::cancelled);
}

TEST(FacturationFeatureFlagTest, OffUntilSwitchedOn)
{
    // A new service reads as off until setEnabled() is called.
    FacturationFeatureFlagService flag;
    EXPECT_FALSE(flag.isEnabled());
    flag.setEnabled();
    EXPECT_TRUE(flag.isEnabled());
}

}  // namespace

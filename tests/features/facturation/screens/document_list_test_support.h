/*
 * Sets up the documents screen tests. Once per suite it creates the service schema. Before each
 * test it empties the documents tables, turns the module on, signs an administrator in and makes
 * French active. Documents are built with make and saved by store through a real DocumentService,
 * so numbering, totals and status rules come from the service. dialogNamed finds open popups,
 * shoot saves pictures, and TearDown removes dialogs left open.
 */
#pragma once

#include "app/app_providers.h"
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/models/user.h"
#include "features/auth/providers/user_provider.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/services/facturation_feature_flag_service.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QDir>
#include <QFuture>
#include <QImage>
#include <QWidget>

// A database with the documents tables, the module switched on and an
// administrator signed in; documents are made through the real service.
class DocumentScreenTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

    void SetUp() override
    {
        connection()->execute("TRUNCATE document_comments, document_history, document_lines, document_numbering, "
                              "documents RESTART IDENTITY CASCADE");
        FacturationFeatureFlagService().setEnabled();
        signIn(QStringLiteral("admin"));
        AppLocalizations::setActive(QStringLiteral("fr"));
    }

    void TearDown() override
    {
        AppLocalizations::setActive(QStringLiteral("fr"));
        // Dialogs left open would otherwise remain top-level widgets in the next test, so each one
        // is deleted once the event loop runs.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QDialog")) w->deleteLater();
    }

    static void signIn(const QString& role)
    {
        User user;
        // Sets the user directly, without a password: admin gets id 1 and any other role gets id
        // 2.
        user.id = role == QLatin1String("admin") ? 1 : 2;
        user.username = role;
        user.role = role;
        AppProviders::instance().userProvider().setCurrentUser(user);
    }

    static DocumentService service()
    {
        return DocumentService(DocumentRepository(), WorkflowService(), ConversionService(), DocumentArchiveService());
    }

    static DocumentBase make(DocumentType type, DocumentStatus status, const QString& number, const QString& party,
                             double price, const QDateTime& date = QDateTime::currentDateTime())
    {
        DocumentBase d;
        d.documentType = type;
        d.documentNumber = number;
        d.documentDate = date;
        d.partyName = party;
        d.status = status;
        DocumentLine l;
        l.productName = QStringLiteral("Lait");
        l.quantity = 2;
        l.unitPrice = price;
        // One line of two units with 19 % tax, so a price of 100 gives a total of 238.
        l.taxRate = 19;
        d.lines = {l};
        return d;
    }

    // Dereferences the created id, so the service must return one.
    static qint64 store(const DocumentBase& d) { return *service().createDocument(d).id; }

    static void finish(QFuture<void> future)
    {
        ASSERT_TRUE(waitFor([&] { return future.isFinished(); }, 10000));
    }

    template <typename T>
    static T* dialogNamed(const QString& name)
    {
        T* found = nullptr;
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible())
                    if (auto* t = qobject_cast<T*>(w)) found = t;
            return found != nullptr;
        });
        return found;
    }

    // Writes a picture of the widget when QUILL_SCREENSHOT_DIR names a folder.
    static void shoot(QWidget& widget, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUILL_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        widget.grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

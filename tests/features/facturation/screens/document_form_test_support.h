/*
 * Builds the document form tests' data in two stages. Once per suite it creates the service and
 * till schemas, a single depot with id 1 and an administrator account on it. Before each test it
 * empties the documents, stock, sales and party tables, inserts one product with stock in that
 * depot, one client and one till, signs the administrator in and points the providers at the depot
 * and till. Tests call ready to show a screen and save to press its button and wait for the
 * outcome; settle lets open loads end before the next emptying.
 */
#pragma once

// The document editor's fixture, shared by the editor's tests and the walk
// through the documents screens: a warehouse, a signed-in administrator, a
// till, a client and one product with stock.
#include "app/app_providers.h"
#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/screens/document_form_screen.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/product/providers/product_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

class DocumentFormScreenTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
        PosController().ensureSchema();
        // The depot is recreated with a fixed id because the stock row and the user below both
        // refer to depot 1.
        connection()->execute("TRUNCATE depots RESTART IDENTITY CASCADE");
        connection()->execute("INSERT INTO depots (id, name) VALUES (1, 'Principal')");
        // These credentials are the ones SetUp logs in with, so both must change together.
        UserController().createUser("nadia", "nadia@example.com", "nadia-pw", "admin", 1, 0);
    }

    // Row ids of the product, client and till inserted by SetUp, read back with RETURNING.
    qint64 milk = 0, client = 0, till = 0;

    void SetUp() override
    {
        // The texts below are the English ones, whatever an earlier screen test chose.
        AppLocalizations::setActive("en");
        // A load of an earlier screen may still read these tables; the
        // server then picks one side of the wait, possibly this one.
        for (int attempt = 0;; ++attempt) {
            try {
                sql("TRUNCATE document_comments, document_history, document_lines, document_numbering, documents, "
                    "stock_history, product_depot_stock, transaction_items, transactions, products, clients, "
                    "fournisseurs, cash_register_transactions, pos_terminals RESTART IDENTITY CASCADE");
                break;
            } catch (const std::exception&) {
                // Six attempts in all, counting from 0; the sixth failure is rethrown so the test
                // fails instead of running on stale rows.
                if (attempt == 5) throw;
                // A predicate that never holds makes the call a pause of 200 ms before the next
                // try.
                waitFor([] { return false; }, 200);
            }
        }
        milk = sql("INSERT INTO products (name, category_id, purchase_price, selling_price, reference, barcode) "
                   "VALUES ('Lait demi-écrémé 1 L', 1, 80, 100, 'REF-1', '6130001') RETURNING id")
                   .scalar().toLongLong();
        // Fifty units of the product, in depot 1, the depot the administrator works in.
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, 1, 50)", {{"p", milk}});
        client = sql("INSERT INTO clients (name, debt, balance) VALUES ('Karim Benali', 0, 0) RETURNING id")
                     .scalar().toLongLong();
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, pos_name, is_server) "
                   "VALUES ('10.0.0.5', 'CAISSE-01', 'Caisse 1', TRUE) RETURNING id").scalar().toLongLong();
        AppProviders& p = AppProviders::instance();
        // The login goes through the real provider with the password set in SetUpTestSuite; a
        // fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(p.userProvider().login("nadia", "nadia-pw"));
        p.depotProvider().loadDepots();
        // The till id from the insert above becomes the register's point of sale.
        p.cashRegisterProvider().setPosId(till);
    }
    // Lets the loads of the screens before finish, so that emptying the
    // tables meets no open read.
    static void settle()
    {
        AppProviders& p = AppProviders::instance();
        waitFor([&] {
            return !p.facturationProvider().isLoading() && !p.productProvider().isLoading()
                && !p.clientProvider().isLoading();
        }, 10000);
        // After the three providers report idle, a further 100 ms pause follows.
        waitFor([] { return false; }, 100);
    }
    void TearDown() override
    {
        // Runs before logout, so the screen's loads end while the user is still signed in and
        // before the next SetUp empties the tables.
        settle();
        AppProviders::instance().userProvider().logout();
        AppLocalizations::setActive("en");
    }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    static QVariant one(const QString& statement, const QVariantMap& params = {})
    {
        return sql(statement, params).scalar();
    }

    // The screen up, with its parties and products loaded.
    static void ready(DocumentFormScreen& screen)
    {
        // The form needs a current depot, which loadDepots in SetUp fills in; up to 10 s is
        // allowed.
        ASSERT_TRUE(waitFor([] { return AppProviders::instance().depotProvider().currentDepot().has_value(); }, 10000));
        screen.resize(1280, 860);
        screen.show();
        // A filled party selector shows the parties are in; the products are checked on their own
        // because they come from another provider.
        ASSERT_TRUE(waitFor([&] { return screen.partySelector()->count() > 0; }, 15000));
        ASSERT_TRUE(waitFor([] { return !AppProviders::instance().productProvider().products().isEmpty(); }, 15000));
    }
    static Product productNamed(const QString& name)
    {
        for (const Product& p : AppProviders::instance().productProvider().products())
            if (p.name == name) return p;
        // With no match a default-constructed Product comes back, so callers must check it before
        // use.
        return {};
    }
    static bool save(DocumentFormScreen& screen)
    {
        bool finished = false, saved = false;
        // The lambda captures the local flags by reference, so the connection is cut before they
        // go out of scope.
        auto c = QObject::connect(&screen, &DocumentFormScreen::saveFinished, [&](bool ok) {
            finished = true;
            saved = ok;
        });
        // The button waits for the holder's reload after a save.
        EXPECT_TRUE(waitFor([&] { return !screen.isBusy(); }, 10000));
        screen.saveButton()->click();
        // On timeout the failure message carries the screen's last message and both busy flags, to
        // show where the save stalled.
        EXPECT_TRUE(waitFor([&] { return finished; }, 20000))
            << screen.lastMessage().toStdString() << " busy " << screen.isBusy() << " loading "
            << AppProviders::instance().facturationProvider().isLoading();
        QObject::disconnect(c);
        return saved;
    }
    static void shot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
        // Without the environment variable no picture is taken.
        if (dir.isEmpty()) return;
        // Waits 200 ms so the widget has painted before it is grabbed.
        waitFor([] { return false; }, 200);
        w.grab().save(QDir(dir).filePath(name));
    }
};


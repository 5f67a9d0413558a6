/*
 * Shared setup for the cart widget tests, which drive a PosSaleProvider directly rather than a
 * full screen. Each test gets freshly seeded tables and builds a Till, which wires the
 * transaction, cash and sale providers together. whenDialog answers modal dialogs opened by an
 * action, while shot, depotNamed and useTheme help with pictures, warehouse lists and themes.
 */
#pragma once

#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/depot/models/depot.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/pos/providers/pos_sale_provider.h"
#include "features/product/controllers/product_controller.h"
#include "features/transaction/providers/transaction_provider.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <functional>

// A store with two warehouses, a till, a cashier, a client (Karim, 1500 DA
// on the store card, 10 % off), milk at 100 DA (50 in stock, packs of 12
// at 1100 DA, wholesale 90 DA, 19 % tax) and water at 40 DA.
class PosCartFixture : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
        PosController().ensureSchema();
    }

    // Ids of the seeded rows, reset by every SetUp.
    qint64 depot = 0, annex = 0, milk = 0, water = 0, client = 0, till = 0, user = 0;

    void SetUp() override
    {
        // The language is set before anything is built, so that texts compared by the tests are in
        // English.
        AppLocalizations::setActive("en");
        sql("TRUNCATE document_history, document_lines, documents, service_history, stock_history, "
            "product_depot_stock, collisage_levels, transaction_items, transactions, products, clients, "
            "cash_register_transactions, pos_terminal_sessions, pos_terminals, utilisateurs, depots "
            "RESTART IDENTITY CASCADE");
        depot = sql("INSERT INTO depots (name) VALUES ('Main') RETURNING id").scalar().toLongLong();
        annex = sql("INSERT INTO depots (name) VALUES ('Annex') RETURNING id").scalar().toLongLong();
        user = sql("INSERT INTO utilisateurs (username, password_hash) VALUES ('amina', 'x') RETURNING id")
                   .scalar().toLongLong();
        till = sql("INSERT INTO pos_terminals (ip_address, windows_machine_name, is_active, is_server) "
                   "VALUES ('10.0.0.1', 'TILL-1', TRUE, TRUE) RETURNING id").scalar().toLongLong();
        milk = product("Lait demi-écrémé", 100, "111", 50);
        // product() sets only the selling and purchase prices, so the wholesale price and tax rate
        // the price dialog uses are added afterwards.
        sql("UPDATE products SET wholesale_price = 90, tax_rate = 19 WHERE id = @p", {{"p", milk}});
        water = product("Eau minérale", 40, "222", 30);
        sql("INSERT INTO collisage_levels (product_id, level, group_name, unit_type, quantity_per_group, price, "
            "barcode) VALUES (@p, 1, 'Pack', 'pack', 12, 1100, '111-P')", {{"p", milk}});
        // The client has a percentage discount and a prepaid balance; these are the store-card
        // amount and the 10 % named in the note above the class.
        client = sql("INSERT INTO clients (name, phone, debt, balance, prepaid_balance, discount, "
                     "is_percentage_discount) VALUES ('Karim', '0550 12 34 56', 250, 0, 1500, 10, TRUE) RETURNING id")
                     .scalar().toLongLong();
    }

    void TearDown() override
    {
        // Lets background tasks in the global pool finish before the next test truncates their
        // tables.
        QThreadPool::globalInstance()->waitForDone();
        AppLocalizations::setActive("en");
    }

    static QueryResult sql(const QString& statement, const QVariantMap& params = {})
    {
        return connection()->execute(statement, params);
    }
    qint64 product(const QString& name, double price, const QString& barcode, double quantity)
    {
        const qint64 id = sql("INSERT INTO products (name, category_id, selling_price, purchase_price, barcode) "
                              "VALUES (@n, 1, @p, @p / 2, @b) RETURNING id",
                              {{"n", name}, {"p", price}, {"b", barcode}}).scalar().toLongLong();
        sql("INSERT INTO product_depot_stock (product_id, depot_id, quantity) VALUES (@p, @d, @q)",
            {{"p", id}, {"d", depot}, {"q", quantity}});
        return id;
    }
    // Reads a product as the controller returns it, scoped to the main warehouse. The result is
    // dereferenced without a check, so the id must exist.
    Product record(qint64 id) { return *ProductController().getProductById(id, DepotScope{depot, std::nullopt}); }
    // The table name is concatenated into the SQL, so only fixed names from the tests belong here.
    qint64 count(const QString& table) { return sql("SELECT COUNT(*) FROM " + table).scalar().toLongLong(); }

    struct Till
    {
        TransactionProvider transactions;
        CashRegisterProvider cash;
        // Declared after `transactions` and `cash`, so both are already constructed when the sale
        // provider is built from them.
        PosSaleProvider pos{transactions, cash};
        QStringList messages;

        // `card` turns on systemNegative and makes the client's default payment method the card
        // instead of cash.
        Till(qint64 depot, qint64 till, qint64 user, bool card = false)
        {
            transactions.setPrintHandler([](const QByteArray&) {});
            cash.setPosId(till);
            PosStoreSettings settings;
            settings.systemNegative = card;
            settings.defaultClientPaymentMethod = card ? "quillmark_card" : "cash";
            pos.setStoreSettings(settings);
            pos.setCurrentDepotId(depot);
            pos.setCurrentUserId(user);
            // Collects the text of every message the provider emits, whatever its kind, so tests
            // can inspect it.
            QObject::connect(&pos, &PosSaleProvider::message, &pos,
                             [this](const QString& text, PosSaleProvider::MessageKind) { messages << text; });
        }
    };
};

// Runs `fill` on the next modal dialog of type D once it shows, then lets
// the caller's action open it.
template <typename D>
inline void whenDialog(const std::function<void(D&)>& fill)
{
    // Parented to the application rather than to a widget, so the timer keeps polling even while
    // the caller is blocked in a modal loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fill] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            // Stops and schedules deletion on the first match, so `fill` runs exactly once.
            timer->deleteLater();
            fill(*dialog);
        }
    });
    timer->start();
}

// Set QUILL_SHOT_DIR to keep the widgets as pictures.
inline void shot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILL_SHOT_DIR");
    if (dir.isEmpty()) return;
    // The predicate never holds, so this just waits the full 150 ms before the grab.
    waitFor([] { return false; }, 150);
    widget.grab().save(QDir(dir).filePath(name + ".png"));
}

// Builds a Depot with only an id and a name, which is all the warehouse menu tests need.
inline Depot depotNamed(qint64 id, const QString& name)
{
    Depot depot;
    depot.id = id;
    depot.name = name;
    return depot;
}

inline void useTheme(bool dark)
{
    const QColor primary = QColor::fromRgba(0xFF2196F3);
    AppTheme::apply(*qApp, dark ? AppTheme::darkTheme("DejaVu Sans", primary) : AppTheme::lightTheme("DejaVu Sans", primary));
}

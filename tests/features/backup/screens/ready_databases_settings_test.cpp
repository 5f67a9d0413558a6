/*
 * Tests the ready databases settings page end to end. The catalogue comes from a local HTTP server
 * whose URL is stored in InstallationSettings, installs run against the test database, and a hook
 * replaces the confirmation dialog. Tests follow the page state's installing name and lastResult,
 * the add buttons found through their row's fileName property, and the message bar's text and
 * kind.
 */
#include "features/backup/screens/ready_databases_settings.h"

#include "core/config/installation_settings.h"
#include "core/l10n/app_localizations.h"
#include "features/backup/providers/ready_databases_state.h"
#include "support/local_http_server.h"
#include "support/test_database.h"
#include "support/wait_for.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString barText(QWidget* page)
{
    ui::MessageBar* bar = ui::MessageBar::current(page);
    return bar ? bar->text() : QString();
}

// Each listed catalogue row has an add button with this object name, so this returns one button
// per reachable file.
QList<QPushButton*> addButtons(QWidget* page)
{
    return page->findChildren<QPushButton*>(QStringLiteral("readyAdd"));
}

// Matches a button through its parent widget's fileName property, and returns nullptr when the
// file is not listed.
QPushButton* addButtonOf(QWidget* page, const QString& file)
{
    for (QPushButton* b : addButtons(page))
        if (b->parentWidget()->property("fileName").toString() == file)
            return b;
    return nullptr;
}

// The catalogue served from the local HTTP server: two files reachable, the
// third missing; the seed answers after `delayMs`.
class ReadyDatabasesPageTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Points the program's own connection at this test's database, so the page's installs land
        // where the assertions read.
        TestDatabase::useForProgram(databaseName());
        connection()->execute("DELETE FROM product_depot_stock");
        connection()->execute("DELETE FROM stock_history");
        connection()->execute("DELETE FROM products WHERE reference LIKE 'RD-%'");
        // The seed's product refers to category 1. A depot and that category are created only when
        // absent, so repeated runs do not duplicate them.
        if (connection()->execute("SELECT COUNT(*) FROM depots").scalar().toInt() == 0)
            connection()->execute("INSERT INTO depots (name) VALUES ('Principal')");
        if (connection()->execute("SELECT COUNT(*) FROM categories WHERE id = 1").scalar().toInt() == 0)
            connection()->execute("INSERT INTO categories (id, name) VALUES (1, 'Articles Scolaires & Bureau')");
        server_.setHandler([this](const LocalHttpServer::Request& request) {
            LocalHttpServer::Response r;
            // Only requests carrying a Range header count as probes, so only the real download of
            // alimentations.sql is delayed and loading the catalogue stays quick.
            const bool probe = request.headers.contains("range");
            if (request.path == "/cat/alimentations.sql") {
                r.body = seed_;
                r.delayMs = probe ? 0 : delayMs_;
            } else if (request.path == "/cat/maktaba.sql") {
                // The second statement drops a table, which must make the whole file fail,
                // including its otherwise valid insert.
                r.body = "INSERT INTO products (name, reference, category_id) VALUES ('x', 'RD-M', 1) ON CONFLICT DO NOTHING;"
                         "\nDROP TABLE products;";
            } else {
                r.status = 404;
            }
            return r;
        });
        InstallationSettings::instance().setValue("maker/ready_catalog_url", server_.baseUrl() + "/cat/");
        // Records the display name shown for each confirmation and answers with confirm_.
        ReadyDatabasesSettings::setConfirmationForTesting([this](QWidget*, const QString& name) {
            asked_ << name;
            return confirm_;
        });
    }
    void TearDown() override
    {
        ReadyDatabasesSettings::setConfirmationForTesting({});
        InstallationSettings::instance().setValue("maker/ready_catalog_url", QString());
        AppLocalizations::setActive("en");
        qApp->setLayoutDirection(Qt::LeftToRight);
    }

    static std::unique_ptr<ReadyDatabasesSettings> openPage()
    {
        auto page = std::make_unique<ReadyDatabasesSettings>();
        page->resize(900, 640);
        page->show();
        EXPECT_TRUE(waitFor([&] { return !page->state()->loading(); }, 10000));
        return page;
    }

    LocalHttpServer server_;
    // ON CONFLICT DO NOTHING lets the same seed run a second time, as the cancel test does,
    // without an error.
    QByteArray seed_ = "INSERT INTO products (name, reference, category_id, stock_quantity) VALUES ('Riz', 'RD-1', 1, 4) "
                       "ON CONFLICT DO NOTHING;\n-- __QUILLMARK_SEED_DONE__\n";
    int delayMs_ = 0;
    bool confirm_ = true;
    QStringList asked_;
};

TEST_F(ReadyDatabasesPageTest, NothingReachableShowsTheEmptyTextNotTheLoadError)
{
    // Every name under this folder returns 404, so the page must show its empty state with refresh
    // enabled rather than a load error.
    InstallationSettings::instance().setValue("maker/ready_catalog_url", server_.baseUrl() + "/nowhere/");
    auto page = openPage();
    auto* empty = page->findChild<ui::EmptyState*>("readyEmpty");
    ASSERT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->message(), "No catalogs are available right now. Try again in a moment.");
    EXPECT_TRUE(page->findChild<QPushButton*>("readyEmptyRefresh")->isEnabled());
    EXPECT_TRUE(addButtons(page.get()).isEmpty());
}

TEST_F(ReadyDatabasesPageTest, InstallsAfterConfirmationFollowingItsStagesOnTheRow)
{
    // Delays the download so the installing stage can be seen before it ends.
    delayMs_ = 700;
    auto page = openPage();
    ASSERT_EQ(page->state()->files().size(), 2);
    EXPECT_EQ(page->state()->files().at(0).displayName(), "Alimentations");

    // Cancelling the dialog changes nothing.
    confirm_ = false;
    // With confirm_ false, the hook is still asked with the display name, but no install starts
    // and nothing is written.
    addButtonOf(page.get(), "alimentations.sql")->click();
    EXPECT_EQ(asked_, QStringList({"Alimentations"}));
    EXPECT_TRUE(page->state()->installing().isEmpty());
    EXPECT_EQ(connection()->execute("SELECT COUNT(*) FROM products WHERE reference = 'RD-1'").scalar().toInt(), 0);

    confirm_ = true;
    addButtonOf(page.get(), "alimentations.sql")->click();
    // With confirmation given, installing holds the file name right after the click, before any
    // network answer.
    ASSERT_EQ(page->state()->installing(), "alimentations.sql");
    ASSERT_TRUE(waitFor([&] { return page->findChild<QLabel*>("readyStatus") != nullptr; }, 2000));
    // Compares only the first 21 characters, which is the stage label itself.
    EXPECT_EQ(page->findChild<QLabel*>("readyStatus")->text().left(21), "Getting your catalog…");
    EXPECT_TRUE(addButtonOf(page.get(), "alimentations.sql")->property("hourglass").toBool());
    // While an install runs, every add button and the refresh button are disabled, so a second
    // install cannot start.
    for (QPushButton* b : addButtons(page.get())) EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(page->findChild<QToolButton*>("readyRefresh")->isEnabled());
    page->grab().save("/tmp/backup_ready_installing_en.png");

    ASSERT_TRUE(waitFor([&] { return page->state()->installing().isEmpty(); }, 15000));
    ASSERT_TRUE(page->state()->lastResult());
    EXPECT_TRUE(page->state()->lastResult()->success) << page->state()->lastResult()->toString().toStdString();
    EXPECT_EQ(barText(page.get()), "Your store is ready. You can start selling.");
    EXPECT_EQ(ui::MessageBar::current(page.get())->kind(), ui::MessageBar::Kind::Success);
    QTest::qWait(50);
    bool installed = false;
    // After success, the row frame for this file carries the installed property, read after a
    // short wait.
    for (QFrame* f : page->findChildren<QFrame*>("readyRow"))
        if (f->property("fileName") == "alimentations.sql" && f->property("installed").toBool()) installed = true;
    EXPECT_TRUE(installed);
    EXPECT_EQ(connection()->execute("SELECT COUNT(*) FROM products WHERE reference = 'RD-1'").scalar().toInt(), 1);

    // A catalogue with a statement that is not catalogue data fails whole.
    addButtonOf(page.get(), "maktaba.sql")->click();
    // The failed run leaves no RD-M product, and afterwards no row shows as installed.
    ASSERT_TRUE(waitFor([&] { return page->state()->installing().isEmpty(); }, 15000));
    EXPECT_FALSE(page->state()->lastResult()->success);
    EXPECT_EQ(barText(page.get()), "Couldn't add this catalog. Try again.");
    EXPECT_EQ(connection()->execute("SELECT COUNT(*) FROM products WHERE reference = 'RD-M'").scalar().toInt(), 0);
    for (QFrame* f : page->findChildren<QFrame*>("readyRow")) EXPECT_FALSE(f->property("installed").toBool());
}

TEST_F(ReadyDatabasesPageTest, CancelStopsTheInstallationAndLeavingThePageLetsItFinish)
{
    // The 2.5 s delay keeps the download open long enough to press Cancel.
    delayMs_ = 2500;
    auto page = openPage();
    addButtonOf(page.get(), "alimentations.sql")->click();
    ASSERT_TRUE(waitFor([&] { return page->findChild<QPushButton*>("readyCancel") != nullptr; }, 2000));
    page->findChild<QPushButton*>("readyCancel")->click();
    ASSERT_TRUE(waitFor([&] { return page->state()->installing().isEmpty(); }, 5000));
    // A cancelled run is reported as cancelled with its own message, and it leaves no product
    // behind.
    EXPECT_TRUE(page->state()->lastResult()->cancelled);
    EXPECT_EQ(barText(page.get()), "Adding cancelled.");
    EXPECT_EQ(connection()->execute("SELECT COUNT(*) FROM products WHERE reference = 'RD-1'").scalar().toInt(), 0);

    delayMs_ = 500;
    addButtonOf(page.get(), "alimentations.sql")->click();
    ASSERT_FALSE(page->state()->installing().isEmpty());
    // Destroying the page mid-install must not abort it; the seed's product still appears within
    // 15 s.
    page.reset();
    EXPECT_TRUE(waitFor([&] {
        return connection()->execute("SELECT COUNT(*) FROM products WHERE reference = 'RD-1'").scalar().toInt() == 1;
    }, 15000));
}

TEST_F(ReadyDatabasesPageTest, ReadsInFrenchAndArabic)
{
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        qApp->setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        auto page = openPage();
        // Both reachable files get a button, and the first button's label is checked against each
        // language's translation.
        ASSERT_EQ(addButtons(page.get()).size(), 2);
        EXPECT_EQ(addButtons(page.get()).first()->text(), QString(language) == "ar" ? "أضف إلى المتجر" : "Ajouter au magasin");
        QTest::qWait(50);
        page->grab().save(QString("/tmp/backup_ready_%1.png").arg(language));
    }
}

}  // namespace

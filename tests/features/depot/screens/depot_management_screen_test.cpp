/*
 * Tests the depot management screen's cards and its deletion flow. A fixture seeds two depots and
 * logs in an admin tied to the main one. staffMember writes users straight into the table, so odd
 * names and roles reach the screen, and cardOf finds a card by its name label's tooltip. The first
 * test reads the header KPIs and the annexe card's avatars and figures, then logs in again as a
 * manager bound to the annexe and checks that the screen narrows to it. The second test answers
 * each confirmation box with a queued step and checks that deleting a stocked depot moves its
 * stock first.
 */
#include "app/app_providers.h"
#include "features/auth/controllers/user_controller.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/screens/depot_management_screen.h"
#include "features/depot/widgets/depot_parts.h"
#include "features/product/catalogue_test_support.h"
#include "features/product/controllers/product_controller.h"

#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

namespace {

class DepotCardsTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        main_ = insertDepot("Main Depot");
        annexe_ = insertDepot("Annexe");
        UserController().createUser("boss", "boss@example.com", "boss-pw", "admin", main_, 0);
        ASSERT_TRUE(AppProviders::instance().userProvider().login("boss", "boss-pw"));
    }
    void TearDown() override { AppProviders::instance().userProvider().logout(); }

    // Bypasses UserController and stores the name and role exactly as given, including an empty
    // name or a padded, capitalised role.
    static void staffMember(const QString& name, const QString& role, qint64 depot)
    {
        sql("INSERT INTO utilisateurs (username, password_hash, role, depot_id) VALUES (@n, 'x', @r, @d)",
            {{"n", name}, {"r", role}, {"d", depot}});
    }
    // Returns nullptr when no card's name label carries that tooltip, so callers assert before
    // use.
    static QFrame* cardOf(DepotManagementScreen& screen, const QString& name)
    {
        for (QFrame* card : screen.findChildren<QFrame*>("depotCard")) {
            if (card->findChild<QLabel*>("depotName")->toolTip() == name) return card;
        }
        return nullptr;
    }

    // Ids of the two depots, set in SetUp.
    qint64 main_ = 0, annexe_ = 0;
};

}  // namespace

TEST_F(DepotCardsTest, CardsShowTheirFiguresAndStaff)
{
    // Five annexe staff plus the admin at main make the six counted by the staff tile.
    staffMember("", "cashier", annexe_);
    // "Admin " with a capital and a trailing space must still be read as admin.
    staffMember("karim", "Admin ", annexe_);
    for (const char* name : {"lina", "omar", "sami"}) staffMember(name, "cashier", annexe_);
    // One product at stock 0 in the annexe gives that card an out-of-stock count of 1.
    Product empty = makeProduct("Riz", "R1", 0);
    ProductController().addProduct(empty, annexe_);

    DepotManagementScreen screen;
    screen.resize(1280, 800);
    screen.show();
    // Waits on the staff tile, which counts all six users across both depots.
    ASSERT_TRUE(waitFor([&] { return screen.kpis()[3]->value() == "6"; }));
    EXPECT_EQ(screen.kpis()[0]->value(), "2");
    EXPECT_EQ(screen.kpis()[3]->value(), "6");

    QFrame* annexe = cardOf(screen, "Annexe");
    ASSERT_TRUE(annexe);
    const QList<DepotAvatar*> avatars = annexe->findChildren<DepotAvatar*>();
    // Five staff show as four avatars plus a "+1" label.
    ASSERT_EQ(avatars.size(), 4) << "four avatars, then the count beyond";
    // The empty name yields "?" as its letter.
    EXPECT_EQ(avatars[0]->letter(), "?");
    EXPECT_TRUE(avatars[1]->isAdmin()) << "the stored role is normalised";
    bool more = false;
    for (QLabel* l : annexe->findChildren<QLabel*>()) more |= l->text() == "+1";
    EXPECT_TRUE(more);
    // The out-of-stock figure alerts from 1 on.
    bool alert = false;
    // Only a value of 1 with a non-empty style sheet counts, the style marking the alert.
    for (QLabel* v : annexe->findChildren<QLabel*>("figureValue")) alert |= v->text() == "1" && !v->styleSheet().isEmpty();
    EXPECT_TRUE(alert);

    QFrame* main = cardOf(screen, "Main Depot");
    ASSERT_TRUE(main);
    // As admin, the card carries a menu; it is checked on the main card.
    EXPECT_TRUE(main->findChild<QWidget*>("depotMenu"));
    screen.grab().save("/tmp/quill-depots-cards.png");

    // A user held to one warehouse sees only it, and nothing to manage.
    AppProviders::instance().userProvider().logout();
    // Created as admin through the controller, then switched to manager directly in the table.
    UserController().createUser("clerk", "clerk@example.com", "clerk-pw", "admin", annexe_, 0);
    sql("UPDATE utilisateurs SET role = 'manager' WHERE username = 'clerk'");
    ASSERT_TRUE(AppProviders::instance().userProvider().login("clerk", "clerk-pw"));
    // Waits for the provider to scope the list to the clerk's depot; if it never does, the else
    // branch records a failure instead of asserting.
    waitFor([] { return AppProviders::instance().depotProvider().scopedDepotId().has_value(); });
    if (AppProviders::instance().depotProvider().scopedDepotId()) {
        // Only Annexe is listed, the KPI counts 1, and neither the add button nor any card menu
        // appears.
        EXPECT_EQ(screen.listedDepots().size(), 1);
        EXPECT_EQ(screen.kpis()[0]->value(), "1");
        EXPECT_FALSE(screen.findChild<QPushButton*>("addDepotButton")->isVisible());
        EXPECT_TRUE(screen.findChildren<QWidget*>("depotMenu").isEmpty());
    } else {
        ADD_FAILURE() << "a manager is held to his warehouse";
    }
}

TEST_F(DepotCardsTest, DeletingAWarehouseWithStockOffersToMoveIt)
{
    // Three products of 4 each in the annexe make 12 units to move.
    for (const char* code : {"A", "B", "C"}) {
        Product p = makeProduct(code, code, 4);
        ProductController().addProduct(p, annexe_);
    }
    DepotManagementScreen screen;
    screen.resize(1280, 800);
    // The screen is never shown; waiting for the provider's two depots is enough for
    // confirmDelete.
    ASSERT_TRUE(waitFor([] { return AppProviders::instance().depotProvider().depots().size() == 2; }));

    std::deque<std::function<void(QMessageBox*)>> steps;
    QStringList asked;
    // Every dialog must be a message box. Its text is recorded, and the next queued step runs on a
    // zero-delay timer with the box as context.
    QObject::connect(&screen, &DepotManagementScreen::dialogOpened, [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        asked << box->text();
        auto step = steps.front();
        steps.pop_front();
        QTimer::singleShot(0, box, [box, step] { step(box); });
    });
    // yes clicks the box's confirm button by object name; no rejects the box.
    auto yes = [](QMessageBox* b) { b->findChild<QPushButton*>("confirmButton")->click(); };
    auto no = [](QMessageBox* b) { b->reject(); };
    Depot annexe;
    for (const Depot& d : AppProviders::instance().depotProvider().depots()) {
        if (d.id == annexe_) annexe = d;
    }

    // The first yes confirms the deletion; the second box offers to move the stock, and no
    // declines, so the annexe stays active.
    steps = {yes, no};
    screen.confirmDelete(annexe);
    // Waits until both boxes have been asked and both steps consumed.
    ASSERT_TRUE(waitFor([&] { return asked.size() == 2 && steps.empty(); }));
    processEvents();
    EXPECT_EQ(asked[1], "Annexe still holds stock for 3 products. Move all of it to Main Depot and delete the depot? "
                        "Each move is recorded as a stock transfer.");
    EXPECT_TRUE(sql("SELECT is_active FROM depots WHERE id = @id", {{"id", annexe_}}).scalar().toBool()) << "declined";

    // Through the card's menu this time: the cards are rebuilt under it.
    steps = {yes, yes};
    // The card is looked up afresh, and the delete action is picked by its data.
    QMenu* menu = cardOf(screen, "Annexe")->findChild<QToolButton*>("depotMenu")->menu();
    for (QAction* action : menu->actions()) {
        if (action->data() == "delete") action->trigger();
    }
    ASSERT_TRUE(waitFor([&] {
        return !sql("SELECT is_active FROM depots WHERE id = @id", {{"id", annexe_}}).scalar().toBool();
    }));
    // The three moves leave 12 units in main, with one transfer row per product.
    EXPECT_EQ(sql("SELECT COALESCE(SUM(quantity), 0) FROM product_depot_stock WHERE depot_id = @d", {{"d", main_}})
                  .scalar().toDouble(), 12);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM stock_transfers").scalar().toInt(), 3);
}

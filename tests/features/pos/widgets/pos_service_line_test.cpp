/*
 * Tests service lines in the point-of-sale cart. It covers labels and colours by service type, the
 * device information text and how it is parsed and encoded, reading a line from a map and back,
 * the delegate's hit areas in each layout, the suggestion fields and edit dialog, and the cart
 * panel's controls against a Till. The helpers build a Service with id 7 and a fixed date, a
 * service line whose total comes from refreshTotal, and a catalogue of three brands, one without
 * models. The fixture test clicks delegate action areas on the view's viewport, while whenDialog
 * callbacks drive each modal dialog a click opens. Later tests check that checkout and return
 * refuse a cart holding a service line.
 */
#include "features/pos/widgets/cart/pos_cart_line_delegate.h"
#include "features/pos/widgets/cart/pos_cart_line_model.h"
#include "features/pos/widgets/cart/pos_cart_panel.h"
#include "features/pos/widgets/cart/pos_line_dialogs.h"
#include "pos_cart_fixture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The id 7 reappears as serviceId when a line is written back to a map.
Service service(const QString& name, const QString& type, double price, int minutes, bool package = false)
{
    ServiceOptions options;
    options.isPackage = package;
    return Service(7, name, "", type, price, minutes, QDateTime(QDate(2024, 1, 1), QTime(9, 0)), options);
}

// refreshTotal derives the total from quantity, unit price and discount: 2 x 3000 less 500 gives
// the 5500 counted in the subtotal below.
PosCartLine serviceLine(const Service& s, double quantity, double unitPrice, double discount,
                        const QString& deviceInfo = {}, const QString& notes = {})
{
    PosCartLine line;
    line.service = s;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.discount = discount;
    line.deviceInfo = deviceInfo;
    line.notes = notes;
    line.refreshTotal();
    return line;
}

// Gamma maps to an empty list, so the dialog has a brand with no models to offer.
PhoneCatalogue catalogue()
{
    PhoneCatalogue c;
    c.brands = {"Alpha", "Beta", "Gamma"};
    c.models = {{"Alpha", {"A1", "A2"}}, {"Beta", {"B1"}}, {"Gamma", {}}};
    return c;
}

// Comparing maps ignores key order; text that is not a JSON object yields an empty map.
QVariantMap json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

class PosServiceLineTest : public PosCartFixture
{
public:
    // A failed ASSERT here only leaves press, not the calling test. The click lands on the
    // action's centre, and processEvents lets the panel handle it before the caller checks
    // results.
    static void press(PosCartPanel& panel, int row, PosCartAction action)
    {
        const QRect rect = panel.actionRect(row, action);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(PosServiceCard, TypesAndDeviceFieldsAreLabelledAndColoured)
{
    AppLocalizations::setActive("fr");
    const QColor amber(0xD9, 0x77, 0x06), slate(0x64, 0x74, 0x8B), purple(0x93, 0x33, 0xEA);
    struct Case
    {
        const char* type;
        const char* label;
        QColor color;
    };
    // Only the exact type "repair", in any case, is amber; "screen_repair", cleaning and the empty
    // type fall back to slate, and Consultation is purple. formatWords turns underscores and case
    // into capitalised words.
    for (const Case& c : {Case{"screen_repair", "Screen Repair", slate}, Case{"REPAIR", "Repair", amber},
                          Case{"cleaning", "Cleaning", slate}, Case{"Consultation", "Consultation", purple},
                          Case{"", "", slate}}) {
        EXPECT_EQ(poscart::formatWords(c.type), c.label) << c.type;
        EXPECT_EQ(poscart::serviceStyle(c.type).color, c.color) << c.type;
    }
    // Cleaning shares the fallback icon, while repair has its own.
    EXPECT_EQ(poscart::serviceStyle("cleaning").icon, poscart::serviceStyle("other").icon);
    EXPECT_NE(poscart::serviceStyle("repair").icon, poscart::serviceStyle("other").icon);
    // Known keys get French labels; unknown keys are turned into words, the double underscore
    // giving a single space.
    EXPECT_EQ(poscart::deviceFieldLabel("device_name"), "Nom de l'appareil");
    EXPECT_EQ(poscart::deviceFieldLabel("problem"), "Description du problème");
    EXPECT_EQ(poscart::deviceFieldLabel("serial__NUMBER"), "Serial Number");
    EXPECT_EQ(poscart::deviceFieldLabel("info"), "Info");
    // English is restored for later tests.
    AppLocalizations::setActive("en");
}

TEST(PosServiceCard, DeviceInformationThatIsNotAnObjectOfTextsIsOneInfoField)
{
    using Fields = QList<PosCartLine::DeviceField>;
    struct Case
    {
        const char* text;
        Fields fields;
    };
    // Empty text and "{}" give no fields. Plain text, an array or an object with a non-text value
    // become one "info" field holding the raw text. An object of texts gives fields ordered by
    // key: brand, problem, serial, though the text listed them in reverse.
    const std::vector<Case> cases{
        {"", {}},
        {"{}", {}},
        {"Cracked screen", {{"info", "Cracked screen"}}},
        {"[\"a\"]", {{"info", "[\"a\"]"}}},
        {"{\"brand\": 5}", {{"info", "{\"brand\": 5}"}}},
        {"{\"serial\":\"X9\",\"problem\":\"No sound\",\"brand\":\"Alpha\"}",
         {{"brand", "Alpha"}, {"problem", "No sound"}, {"serial", "X9"}}}};
    for (const Case& c : cases) EXPECT_EQ(PosCartLine::parseDeviceInfo(c.text), c.fields) << c.text;

    // The card drops blank values.
    const PosCartLine line = serviceLine(service("Repair", "repair", 100, 30), 1, 100, 0,
                                         "{\"brand\":\"Alpha\",\"model\":\"\",\"problem\":\"   \"}");
    // The empty model and the whitespace-only problem are dropped; only brand is shown.
    EXPECT_EQ(poscart::shownDeviceFields(line), (Fields{{"brand", "Alpha"}}));
    // Written back in field order, quotes escaped.
    const Fields fields{{"brand", "Alpha \"Pro\""}, {"info", "Cracked screen"}};
    // Encoding keeps the list's order and escapes inner quotes; parsing the result gives back the
    // same fields.
    EXPECT_EQ(PosCartLine::encodeDeviceInfo(fields), "{\"brand\":\"Alpha \\\"Pro\\\"\",\"info\":\"Cracked screen\"}");
    EXPECT_EQ(PosCartLine::parseDeviceInfo(PosCartLine::encodeDeviceInfo(fields)), fields);
    EXPECT_EQ(PosCartLine::encodeDeviceInfo({}), "{}");
}

TEST(PosServiceCard, AServiceLineReadsItsOwnKeysAndShowsItsOwnAmounts)
{
    const QVariantMap serviceRow = service("Screen change", "repair", 3000, 45).toMap();
    struct Case
    {
        QVariantMap map;
        bool service;
        double unitPrice, total;
    };
    // camelCase keys win over snake_case ones (10 over 20, 7 over the absent snake total), and
    // "total" wins over "total_price". Without a unit price key the price is 0. An explicit
    // "product" type makes a line that is not a service, despite its service map.
    const std::vector<Case> cases{
        {{{"service", serviceRow}, {"unit_price", 3000}, {"total_price", 5500}}, true, 3000, 5500},
        {{{"service", serviceRow}, {"unitPrice", 10}, {"unit_price", 20}, {"totalPrice", 7}}, true, 10, 7},
        {{{"type", "service"}, {"service", serviceRow}, {"total", 1}, {"total_price", 2}}, true, 0, 1},
        {{{"type", "product"}, {"service", serviceRow}, {"unitPrice", 4}, {"total", 4}}, false, 4, 4},
    };
    for (const Case& c : cases) {
        const PosCartLine line = PosCartLine::fromMap(c.map);
        EXPECT_EQ(line.isService(), c.service);
        EXPECT_DOUBLE_EQ(line.unitPrice, c.unitPrice);
        EXPECT_DOUBLE_EQ(line.total, c.total);
    }

    // 2 x 3000 less 500: 6000.00 struck through above the line's 5500.00.
    QVariantMap map{{"type", "service"}, {"service", serviceRow},  {"quantity", 2}, {"unitPrice", 3000},
                    {"total", 5500},     {"discount", 500},        {"notes", "Back cover too"},
                    {"deviceInfo", "Cracked screen"},              {"technicianId", 4}};
    // With a discount, the undiscounted 2 x 3000 = 6000 is shown struck above 5500; the duration
    // comes from the service's 45 minutes.
    PosCartLine line = PosCartLine::fromMap(map);
    poscart::ServiceAmounts shown = poscart::serviceAmounts(line, "DA");
    EXPECT_EQ(shown.struckTotal, "6000.00 DA");
    EXPECT_EQ(shown.total, "5500.00 DA");
    EXPECT_EQ(shown.unitPrice, "3000.00 DA");
    EXPECT_EQ(shown.duration, "45 min");  // no durationMinutes: the service's estimate
    map.insert("durationMinutes", 90);
    map.insert("discount", 0);
    // A durationMinutes of 90 overrides the service's estimate, and zero discount leaves no struck
    // total.
    line = PosCartLine::fromMap(map);
    shown = poscart::serviceAmounts(line, "DA");
    EXPECT_EQ(shown.duration, "90 min");
    EXPECT_TRUE(shown.struckTotal.isEmpty());

    // What the line gives back keeps what it did not use.
    const QVariantMap back = line.toMap();
    EXPECT_EQ(back.value("type").toString(), "service");
    EXPECT_EQ(back.value("serviceId").toLongLong(), 7);
    EXPECT_EQ(back.value("technicianId").toInt(), 4);
    EXPECT_EQ(back.value("deviceInfo").toString(), "Cracked screen");
    // sameContent checks that a line rebuilt from toMap matches the original.
    EXPECT_TRUE(PosCartLineModel::sameContent(PosCartLine::fromMap(back), line));
}

TEST(PosServiceCard, EveryLayoutOffersEditAndNoProductControls)
{
    const PosCartLine line = serviceLine(service("Screen change", "repair", 3000, 45), 2, 3000, 500,
                                         "{\"brand\":\"Alpha\",\"problem\":\"Cracked\"}", "Call before noon");
    // One rectangle per layout: a list card, a table row of kTableRowHeight, and a grid tile as
    // tall as gridTileHeight(true) gives.
    const QRect rects[] = {QRect(0, 0, 380, 260), QRect(0, 0, 380, poscart::kTableRowHeight),
                           QRect(0, 0, 185, PosCartLineDelegate::gridTileHeight(true))};
    const CartItemLayout layouts[] = {CartItemLayout::list, CartItemLayout::table, CartItemLayout::grid};
    for (int k = 0; k < 3; ++k) {
        for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            // In all three layouts and in both directions, Edit must sit inside the rectangle
            // clear of Remove, Price must exist, and the quantity and Ttc controls must be absent.
            const QList<PosCartHit> hits = PosCartLineDelegate::hits(layouts[k], rects[k], line, dir, true);
            const QRect edit = PosCartLineDelegate::hitRect(hits, PosCartAction::Edit);
            const QRect remove = PosCartLineDelegate::hitRect(hits, PosCartAction::Remove);
            ASSERT_TRUE(edit.isValid()) << k;
            EXPECT_TRUE(rects[k].contains(edit)) << k;
            EXPECT_FALSE(edit.intersects(remove)) << k;
            EXPECT_TRUE(PosCartLineDelegate::hitRect(hits, PosCartAction::Price).isValid()) << k;
            for (const PosCartAction absent : {PosCartAction::Minus, PosCartAction::Plus, PosCartAction::Ttc})
                EXPECT_FALSE(PosCartLineDelegate::hitRect(hits, absent).isValid()) << k;
            // The first part that holds the pencil's centre is the pencil.
            for (const PosCartHit& hit : hits)
                if (hit.rect.contains(edit.center())) {
                    EXPECT_EQ(hit.action, PosCartAction::Edit) << k;
                    break;
                }
        }
    }
    // The list card has room for its device rows and notes.
    const QList<PosCartHit> list = PosCartLineDelegate::hits(CartItemLayout::list, rects[0], line, Qt::LeftToRight, true);
    // The card height at width 376 must reach the pencil's bottom, and a line without device info
    // or notes is shorter.
    const int height = poscart::serviceListCardHeight(line, 376, QApplication::font());
    EXPECT_LE(PosCartLineDelegate::hitRect(list, PosCartAction::Edit).bottom(), height);
    EXPECT_GT(height, poscart::serviceListCardHeight(serviceLine(line.service.value(), 1, 1, 0), 376,
                                                     QApplication::font()));
}

TEST(PosServiceEditDialogTest, SuggestionsStartWithTheTextThenHoldIt)
{
    const QStringList brands{"Polo", "Noro", "alba", "Orka"};
    // An empty text returns all brands in their order. Otherwise the text is trimmed and matched
    // regardless of case. Orka, which begins with it, comes first; Noro and Polo, which only
    // contain it, follow in that order rather than the input's.
    EXPECT_EQ(PosSuggestionField::filter(brands, ""), brands);
    for (const char* text : {"o", " O ", "O"})
        EXPECT_EQ(PosSuggestionField::filter(brands, text), (QStringList{"Orka", "Noro", "Polo"})) << text;
    EXPECT_EQ(PosSuggestionField::filter(brands, "AL"), QStringList{"alba"});
    EXPECT_TRUE(PosSuggestionField::filter(brands, "zz").isEmpty());
}

TEST(PosServiceEditDialogTest, BrandAndModelMakeTheDeviceName)
{
    AppLocalizations::setActive("en");
    const PosCartLine line = serviceLine(service("Screen change", "repair", 3000, 45), 1, 2500, 0, "Cracked screen",
                                         "Old notes");
    // The title names the service, the price shows two decimals, and the model field stays
    // disabled until a brand is picked.
    PosServiceEditDialog dialog(line, catalogue(), "DA");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Edit Screen change");
    EXPECT_EQ(dialog.priceField()->text(), "2500.00");
    EXPECT_FALSE(dialog.modelField()->isEnabled());
    EXPECT_EQ(dialog.modelField()->edit()->placeholderText(), "Select brand first");

    // Picking a brand sets the device name to it and offers that brand's models; picking a model
    // appends it, and clearing the model drops it again.
    dialog.brandField()->pick("Alpha");
    EXPECT_EQ(dialog.deviceName(), "Alpha");
    EXPECT_TRUE(dialog.modelField()->isEnabled());
    EXPECT_EQ(dialog.modelField()->suggestions(), (QStringList{"A1", "A2"}));
    dialog.modelField()->pick("A1");
    EXPECT_EQ(dialog.deviceName(), "Alpha A1");
    dialog.modelField()->clear();
    EXPECT_EQ(dialog.deviceName(), "Alpha");
    dialog.modelField()->pick("A2");
    dialog.brandField()->pick("Beta");  // another brand empties the model
    EXPECT_EQ(dialog.model(), "");
    EXPECT_EQ(dialog.modelField()->text(), "");
    EXPECT_EQ(dialog.modelField()->suggestions(), QStringList{"B1"});
    EXPECT_EQ(dialog.deviceName(), "Beta");
    dialog.brandField()->clear();  // the device name stays
    EXPECT_EQ(dialog.deviceName(), "Beta");
    EXPECT_FALSE(dialog.modelField()->isEnabled());
    EXPECT_TRUE(dialog.modelField()->suggestions().isEmpty());

    // A brand without models offers none, and says so.
    dialog.brandField()->pick("Gamma");
    EXPECT_TRUE(dialog.modelField()->suggestions().isEmpty());
    QAbstractItemModel* offered = dialog.modelField()->completer()->model();
    ASSERT_EQ(offered->rowCount(), 1);
    EXPECT_EQ(offered->index(0, 0).data().toString(), "No models found");
    EXPECT_FALSE(offered->index(0, 0).flags() & Qt::ItemIsSelectable);

    // Typing without picking changes nothing.
    dialog.brandField()->edit()->setText("Alp");
    EXPECT_EQ(dialog.brand(), "Gamma");

    // Save: the plain text stays as "info"; no model, so no "model".
    dialog.problemField()->setPlainText("Touch dead");
    dialog.notesField()->setPlainText("Ready Friday");
    dialog.priceField()->setText("12,5");
    // The original plain text stays under "info", beside the brand, device name and problem.
    // "12,5", with a comma, is not read as a price.
    const QVariantMap info = json(dialog.deviceInfo());
    EXPECT_EQ(info, (QVariantMap{{"info", "Cracked screen"}, {"brand", "Gamma"}, {"device_name", "Gamma"},
                                 {"problem", "Touch dead"}}));
    EXPECT_DOUBLE_EQ(dialog.unitPrice(), 3000);  // unreadable: the service's base price
    EXPECT_EQ(dialog.notes(), "Ready Friday");

    // Nothing left gives an empty object.
    PosServiceEditDialog empty(serviceLine(line.service.value(), 1, 1, 0), {}, "DA");
    EXPECT_EQ(empty.deviceInfo(), "{}");
    EXPECT_TRUE(empty.brandField()->options().isEmpty());
}

TEST_F(PosServiceLineTest, TheCardsControlsEditTheServiceLine)
{
    // Two brands with one model each, identities reset, so the dialog's brand options come from
    // these rows; both tables are dropped at the end.
    connection()->executeScript(
        "CREATE TABLE IF NOT EXISTS phone_brands (id SERIAL PRIMARY KEY, name TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS phone_models (id SERIAL PRIMARY KEY, brand_id INTEGER, name TEXT);"
        "TRUNCATE phone_brands, phone_models RESTART IDENTITY;"
        "INSERT INTO phone_brands (name) VALUES ('Alpha'), ('Beta');"
        "INSERT INTO phone_models (brand_id, name) VALUES (1, 'A1'), (2, 'B1');");
    Till t(depot, till, user);
    PosCartPanel panel(&t.pos, 0);
    panel.setDepots({depotNamed(depot, "Main")});
    panel.resize(420, 720);
    panel.show();
    ASSERT_TRUE(t.pos.addToCart(0, record(water)));
    ASSERT_TRUE(t.pos.addServiceLine(0, serviceLine(service("Screen change", "repair", 3000, 45), 2, 3000, 500,
                                                    "Cracked screen")));
    // The service line sits at row 0 and the water at row 1; handing the water line to
    // addServiceLine is refused.
    ASSERT_FALSE(t.pos.addServiceLine(0, t.pos.window(0).cart.at(1)));  // a product line
    // Subtotal is the service's 5500 plus the water's 40.
    EXPECT_DOUBLE_EQ(t.pos.subtotal(0), 5500 + 40);
    QSignalSpy infos(&panel, &PosCartPanel::deviceInfoChanged);
    QSignalSpy notes(&panel, &PosCartPanel::notesChanged);

    // In each view mode the handler is set before the press that opens the modal edit dialog;
    // picking then cancelling must leave the line and emit nothing.
    for (const PosCartViewMode mode : {PosCartViewMode::list, PosCartViewMode::table, PosCartViewMode::grid}) {
        panel.setViewMode(mode);
        // Cancel reports nothing.
        bool seen = false;
        whenDialog<PosServiceEditDialog>([&seen](PosServiceEditDialog& d) {
            seen = true;
            d.brandField()->pick("Alpha");
            d.cancelButton()->click();
        });
        press(panel, 0, PosCartAction::Edit);
        // Waits until the handler has run and no modal dialog remains open.
        ASSERT_TRUE(waitFor([&] { return seen && QApplication::activeModalWidget() == nullptr; }, 15000));
        EXPECT_EQ(t.pos.window(0).cart.at(0).deviceInfo, "Cracked screen");
    }
    EXPECT_EQ(infos.count(), 0);
    EXPECT_EQ(notes.count(), 0);

    // Save: price, device and notes land in the line.
    panel.setViewMode(PosCartViewMode::list);
    bool opened = false;
    // Brand options come from the tables created above; saving 2800 makes the total 2 x 2800 - 500
    // = 5100.
    whenDialog<PosServiceEditDialog>([&](PosServiceEditDialog& d) {
        opened = true;
        EXPECT_EQ(d.brandField()->options(), (QStringList{"Alpha", "Beta"}));
        d.brandField()->pick("Alpha");
        d.modelField()->pick("A1");
        d.priceField()->setText("2800");
        d.notesField()->setPlainText("Case scratched");
        d.saveButton()->click();
    });
    press(panel, 0, PosCartAction::Edit);
    ASSERT_TRUE(waitFor([&] { return infos.count() == 1 && notes.count() == 1; }, 15000));
    EXPECT_TRUE(opened);
    const PosCartLine saved = t.pos.window(0).cart.at(0);
    EXPECT_DOUBLE_EQ(saved.unitPrice, 2800);
    EXPECT_DOUBLE_EQ(saved.total, 2 * 2800 - 500);
    EXPECT_EQ(json(saved.deviceInfo),
              (QVariantMap{{"info", "Cracked screen"}, {"brand", "Alpha"}, {"model", "A1"}, {"device_name", "Alpha A1"}}));
    EXPECT_EQ(saved.notes, "Case scratched");
    // The signal carries the row, 0, and the new device text.
    EXPECT_EQ(infos.at(0).at(0).toInt(), 0);
    EXPECT_EQ(infos.at(0).at(1).toString(), saved.deviceInfo);

    // Unit price, quantity and total dialogs as for products, in the table.
    panel.setViewMode(PosCartViewMode::table);
    // Return accepts the dialog, but the unreadable "oops" leaves the price at 2800.
    whenDialog<PosServicePriceDialog>([](PosServicePriceDialog& d) {
        EXPECT_EQ(d.field()->text(), "2800.00");
        d.field()->setText("oops");
        QTest::keyClick(d.field(), Qt::Key_Return);  // Enter is OK; unreadable keeps the price
    });
    press(panel, 0, PosCartAction::Price);
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(0).unitPrice, 2800);
    whenDialog<PosServicePriceDialog>([](PosServicePriceDialog& d) {
        d.field()->setText("3100");
        d.okButton()->click();
    });
    press(panel, 0, PosCartAction::Price);
    // 3100 gives 2 x 3100 - 500 = 5700.
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(0).total, 2 * 3100 - 500);
    whenDialog<PosQuantityDialog>([](PosQuantityDialog& d) {
        d.quantityField()->setText("3");
        d.okButton()->click();
    });
    // The quantity moves to 3 with no stock check.
    press(panel, 0, PosCartAction::Quantity);  // no stock check for labour
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(0).quantity, 3);
    whenDialog<PosTotalDialog>([](PosTotalDialog& d) {
        d.field()->setText("8500");
        d.okButton()->click();
    });
    press(panel, 0, PosCartAction::Total);
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(0).total, 8500);
    EXPECT_DOUBLE_EQ(t.pos.window(0).cart.at(0).unitPrice, 3000);  // (8500 + 500) / 3
    // A service line refuses the "ttc" price type, and notes are refused on row 1, the water line.
    EXPECT_FALSE(t.pos.commitPriceType(0, 0, "ttc"));
    EXPECT_FALSE(t.pos.setLineNotes(0, 1, "not a service"));
    connection()->executeScript("DROP TABLE phone_models; DROP TABLE phone_brands;");
}

TEST_F(PosServiceLineTest, TheTillRefusesToCheckOutAServiceLine)
{
    Till t(depot, till, user);
    ASSERT_TRUE(t.pos.addToCart(0, record(water)));
    ASSERT_TRUE(t.pos.addServiceLine(0, serviceLine(service("Diagnosis", "consultation", 800, 20), 1, 800, 0)));
    // handleCheckout returns a future. The refusal only shows a message, storing no transaction
    // and keeping both lines.
    QFuture<void> refused = t.pos.handleCheckout(0, false);
    ASSERT_TRUE(waitFor([&] { return refused.isFinished() && !t.messages.isEmpty(); }, 10000));
    EXPECT_EQ(t.messages.last(), "Service lines are checked out at the service point of sale.");
    EXPECT_EQ(count("transactions"), 0);
    EXPECT_EQ(t.pos.window(0).cart.size(), 2);
    // Nor does the return of this window.
    const QFuture<void> back = t.pos.confirmReturn();
    ASSERT_TRUE(waitFor([&] { return back.isFinished(); }, 10000));
    EXPECT_EQ(t.messages.last(), "Service lines are checked out at the service point of sale.");
    EXPECT_EQ(count("transactions"), 0);
}

TEST_F(PosServiceLineTest, Pictures)
{
    if (qEnvironmentVariableIsEmpty("QUILL_SHOT_DIR")) GTEST_SKIP() << "pictures only on request";
    for (const char* language : {"fr", "ar"}) {
        for (const bool dark : {false, true}) {
            AppLocalizations::setActive(language);
            useTheme(dark);
            // Clears the shared view mode so each new panel starts without the mode the previous
            // pass left.
            PosCartPanel::forgetSharedViewMode();
            Till t(depot, till, user);
            ASSERT_TRUE(t.pos.addToCart(0, record(milk)));
            t.pos.addServiceLine(0, serviceLine(service("Forfait diagnostic complet", "consultation", 1500, 30, true),
                                                1, 1500, 0));
            t.pos.addServiceLine(
                0, serviceLine(service("Remplacement écran", "repair", 3000, 45), 2, 3000, 500,
                               "{\"brand\":\"Samsung\",\"model\":\"Galaxy A52\",\"device_name\":\"Samsung Galaxy A52\","
                               "\"problem\":\"Écran fissuré après une chute, tactile qui ne répond plus en bas\"}",
                               "Client rappelle vendredi"));
            const QString suffix = QString("_%1_%2").arg(language, dark ? "dark" : "light");
            PosCartPanel panel(&t.pos, 0);
            panel.setDepots({depotNamed(depot, "Main"), depotNamed(annex, "Annex")});
            panel.resize(420, 820);
            panel.show();
            for (const PosCartViewMode mode : {PosCartViewMode::list, PosCartViewMode::table, PosCartViewMode::grid}) {
                panel.setViewMode(mode);
                shot(panel, "service_cart_" + poscart::viewModeName(mode) + suffix);
            }
            // The edit and price dialogs are only pictured in the light theme.
            if (dark) continue;
            PosServiceEditDialog edit(t.pos.window(0).cart.at(0), catalogue(), "DZD", &panel);
            edit.show();
            shot(edit, "service_edit" + suffix);
            // Clearing then picking Alpha shows the brand's model suggestions in the picture.
            edit.brandField()->clear();
            edit.brandField()->pick("Alpha");
            shot(edit, "service_edit_brand" + suffix);
            PosServicePriceDialog price(3000, "DZD", &panel);
            price.show();
            shot(price, "service_price" + suffix);
        }
    }
    // Restores the light theme and English for later tests.
    useTheme(false);
    AppLocalizations::setActive("en");
}

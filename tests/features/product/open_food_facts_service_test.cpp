/*
 * Tests barcode lookup and name search in the food-facts service against a local HTTP server.
 * SetUp points both base addresses at the server, and TearDown restores the earlier configuration,
 * because the configuration is static and shared. lookup and search call the static service with a
 * receiver object and run a local event loop until the callback fires or 20 seconds pass. The
 * cases cover falling back between addresses, mapping of fields, blank input, malformed or failing
 * replies, timeouts for each address, and base addresses read from installation settings.
 */
#include "core/config/installation_settings.h"
#include "features/product/services/open_food_facts_service.h"
#include "support/local_http_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

class OpenFoodFactsServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = OpenFoodFactsService::config();
        OpenFoodFactsService::Config config;
        config.foodBaseUrl = server.baseUrl() + "/food";
        config.beautyBaseUrl = server.baseUrl() + "/beauty";
        OpenFoodFactsService::setConfig(config);
    }
    void TearDown() override { OpenFoodFactsService::setConfig(saved); }

    std::optional<QVariantMap> lookup(const QString& code, bool beauty = false)
    {
        std::optional<QVariantMap> answer;
        bool done = false;
        QObject receiver;
        QEventLoop loop;
        OpenFoodFactsService::fetchProductByBarcode(code, beauty, &receiver, [&](std::optional<QVariantMap> a) {
            answer = a;
            done = true;
            loop.quit();
        });
        // This is checked before the loop runs, so a callback made synchronously would already
        // have set done.
        EXPECT_FALSE(done) << "answers arrive on the event loop";
        // Safety stop: if no answer comes within 20 seconds the loop quits and done stays false.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(done);
        return answer;
    }

    QList<QVariantMap> search(const QString& query, bool* answered = nullptr)
    {
        QList<QVariantMap> answer;
        QObject receiver;
        QEventLoop loop;
        if (answered) *answered = false;
        // answered is optional, and it lets a caller tell an empty list that was answered from a
        // timeout.
        OpenFoodFactsService::searchProductsByName(query, false, &receiver, [&](QList<QVariantMap> a) {
            answer = a;
            if (answered) *answered = true;
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return answer;
    }

    // Only the status and body are set; delayMs keeps its default.
    static LocalHttpServer::Response json(const QByteArray& body, int status = 200)
    {
        LocalHttpServer::Response r;
        r.status = status;
        r.body = body;
        return r;
    }

    OpenFoodFactsService::Config saved;
    LocalHttpServer server;
};

TEST_F(OpenFoodFactsServiceTest, BarcodeFallsBackToTheSecondAddress)
{
    server.setHandler([](const LocalHttpServer::Request& request) {
        // The first address reports failure, so the lookup must move on to the v0 address.
        if (request.path.startsWith("/food/api/v3/product/"))
            return json(R"({"status": "failure", "product": {}})");
        return json(R"({"status": 1, "product": {"code": "0123", "product_name": " Lait ", "brands": "Candia",
                        "quantity": "1 L", "categories": "Laits, , Boissons", "countries": "en:Algeria,en:France",
                        "ingredients_text": "lait", "image_small_url": "http://img/s.jpg"}})");
    });
    // The code is trimmed at both ends and the inner space is percent-encoded, so " 0123 4 "
    // becomes 0123%204 in both paths.
    const auto product = lookup(" 0123 4 ");
    ASSERT_TRUE(product);
    // The name joins the brand and the trimmed product name: "Candia" and " Lait " give "Candia -
    // Lait".
    EXPECT_EQ((*product)["name"], "Candia - Lait");
    EXPECT_EQ((*product)["description"], "lait");
    EXPECT_EQ((*product)["unit_type"], "L");
    // The empty entry between the commas is dropped, and the country values lose their en:
    // prefixes.
    EXPECT_EQ((*product)["tags"], "Laits, Boissons");
    EXPECT_EQ((*product)["supplier_info"], "Algeria,France");
    EXPECT_EQ((*product)["image_url"], "http://img/s.jpg");
    EXPECT_EQ((*product)["barcode"], "0123");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/food/api/v3/product/0123%204");
    EXPECT_EQ(requests[1].path, "/food/api/v0/product/0123%204.json");
    EXPECT_EQ(requests[0].headers.value("accept"), "application/json");
    EXPECT_TRUE(requests[0].headers.value("user-agent").startsWith("Quillmark/1.0 ("));
}

TEST_F(OpenFoodFactsServiceTest, FailuresAnswerNothing)
{
    // A code that is blank after trimming answers nothing and sends no request.
    EXPECT_FALSE(lookup("   "));
    EXPECT_TRUE(server.requests().isEmpty());

    server.setHandler([](const LocalHttpServer::Request& request) {
        // If the v3 reply is not JSON and the v0 reply is a 404, the lookup answers nothing. The
        // first request shows that beauty=true uses the beauty base.
        if (request.path.contains("/v3/")) return json("not json");
        return json("{}", 404);
    });
    EXPECT_FALSE(lookup("42", true));
    EXPECT_TRUE(server.requests().first().path.startsWith("/beauty/"));

    // A product object without a recognised status is still used.
    server.setHandler([](const LocalHttpServer::Request&) {
        // Without a status or a code, _id supplies the barcode and generic_name the name. Here the
        // quantity "100g" gives the unit "piece".
        return json(R"({"product": {"_id": "77", "generic_name": "Savon", "quantity": "100g"}})");
    });
    const auto soap = lookup("77", true);
    ASSERT_TRUE(soap);
    EXPECT_EQ((*soap)["name"], "Savon");
    EXPECT_EQ((*soap)["unit_type"], "piece");
    EXPECT_TRUE((*soap)["image_url"].isNull());
    EXPECT_EQ((*soap)["barcode"], "77");
}

TEST_F(OpenFoodFactsServiceTest, EachAddressIsBoundedByItsTimeOut)
{
    auto config = OpenFoodFactsService::config();
    // Each address gets 300 ms, so the v3 reply delayed by 3 s is abandoned and v0 answers.
    // Finishing under 2.5 s shows that the first wait was cut short.
    config.barcodeTimeoutMs = 300;
    OpenFoodFactsService::setConfig(config);
    server.setHandler([](const LocalHttpServer::Request& request) {
        auto r = json(R"({"status": 1, "product": {"product_name": "Late"}})");
        if (request.path.contains("/v3/")) r.delayMs = 3000;
        return r;
    });
    QElapsedTimer timer;
    timer.start();
    const auto product = lookup("9");
    ASSERT_TRUE(product);
    EXPECT_EQ((*product)["name"], "Late");
    EXPECT_LT(timer.elapsed(), 2500);
    // A default-constructed Config waits 12 s for barcodes and 15 s for searches.
    EXPECT_EQ(OpenFoodFactsService::Config().barcodeTimeoutMs, 12000);
    EXPECT_EQ(OpenFoodFactsService::Config().searchTimeoutMs, 15000);
}

TEST_F(OpenFoodFactsServiceTest, SearchDeduplicatesAndFallsBack)
{
    // The query " a " answers no hits without sending any request.
    EXPECT_TRUE(search(" a ").isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    server.setHandler([](const LocalHttpServer::Request& request) {
        // The v2 reply holds only an unnamed product and a non-object, so the search falls back to
        // search.pl.
        if (request.path.startsWith("/food/api/v2/search"))
            return json(R"({"products": [{"code": "1"}, "not an object"]})");
        return json(R"({"products": [{"code": "1", "product_name": "Jus"}, {"code": "1", "product_name": "Jus 2"},
                       {"product_name": "Thé Vert"}, {"product_name": "thé vert"}, {"product_name": "Café"}]})");
    });
    const auto hits = search("jus & thé");
    // Duplicates are dropped by code ("Jus 2" shares code 1) and by name regardless of case ("thé
    // vert"), and first-seen order is kept.
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0]["name"], "Jus");
    EXPECT_EQ(hits[1]["name"], "Thé Vert");
    EXPECT_EQ(hits[2]["name"], "Café");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    // Terms are percent-encoded as UTF-8: the space becomes %20, & becomes %26 and é becomes
    // %C3%A9.
    EXPECT_EQ(requests[0].path, "/food/api/v2/search?search_terms=jus%20%26%20th%C3%A9&page_size=20&page=1&json=1");
    EXPECT_EQ(requests[1].path,
              "/food/cgi/search.pl?search_terms=jus%20%26%20th%C3%A9&search_simple=1&action=process&json=1&page_size=20");
}

TEST_F(OpenFoodFactsServiceTest, BaseAddressesComeFromTheInstallationSettings)
{
    InstallationSettings& settings = InstallationSettings::instance();
    const QString foodKey = "product_lookup/food_base_url", beautyKey = "product_lookup/beauty_base_url";
    const QString food = settings.value(foodKey), beauty = settings.value(beautyKey);
    // When both settings are blank, defaultConfig falls back to the public food and beauty
    // addresses.
    settings.setValue(foodKey, QString());
    settings.setValue(beautyKey, QString());
    EXPECT_EQ(OpenFoodFactsService::defaultConfig().foodBaseUrl, "https://world.openfoodfacts.org");
    EXPECT_EQ(OpenFoodFactsService::defaultConfig().beautyBaseUrl, "https://world.openbeautyfacts.org");

    // Surrounding spaces and the trailing slash are trimmed, so request paths start at /f/api.
    settings.setValue(foodKey, " " + server.baseUrl() + "/f/ ");
    settings.setValue(beautyKey, server.baseUrl() + "/b");
    OpenFoodFactsService::setConfig(OpenFoodFactsService::defaultConfig());
    server.setHandler([](const LocalHttpServer::Request&) {
        return json(R"({"status": 1, "product": {"code": "5", "product_name": "Found"}})");
    });
    const auto fromFood = lookup("5");
    const auto fromBeauty = lookup("5", true);
    // The settings are restored before any ASSERT, so a failing check cannot leave them changed
    // for later tests.
    settings.setValue(foodKey, food);
    settings.setValue(beautyKey, beauty);
    ASSERT_TRUE(fromFood && fromBeauty);
    EXPECT_EQ((*fromFood)["name"], "Found");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/f/api/v3/product/5");
    EXPECT_EQ(requests[1].path, "/b/api/v3/product/5");
}

TEST_F(OpenFoodFactsServiceTest, SearchFailuresAnswerNoHitsAfterBothAddresses)
{
    auto config = OpenFoodFactsService::config();
    config.searchTimeoutMs = 300;
    OpenFoodFactsService::setConfig(config);
    struct Case
    {
        const char* what;
        int status;
        QByteArray body;
        int delayMs;
    };
    const Case cases[] = {
        {"server error", 500, R"({"products": [{"product_name": "Jus"}]})", 0},
        {"not JSON", 200, "<html>busy</html>", 0},
        {"products not a list", 200, R"({"products": "Jus"})", 0},
        {"no named product", 200, R"({"products": [{"code": "1"}]})", 0},
        {"too late", 200, R"({"products": [{"product_name": "Jus"}]})", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server keeps requests across cases, so each case counts only the ones it added.
        const qsizetype before = server.requests().size();
        server.setHandler([c](const LocalHttpServer::Request&) {
            auto r = json(c.body, c.status);
            r.delayMs = c.delayMs;
            return r;
        });
        QElapsedTimer timer;
        timer.start();
        bool answered = false;
        // Every failure kind must still answer an empty list after trying both addresses, with two
        // requests per case and within 2.5 s.
        EXPECT_TRUE(search("jus", &answered).isEmpty());
        EXPECT_TRUE(answered);
        EXPECT_LT(timer.elapsed(), 2500);
        EXPECT_EQ(server.requests().size() - before, 2);
    }
}

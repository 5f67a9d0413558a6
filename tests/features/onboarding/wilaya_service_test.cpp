/*
 * Checks how Wilaya and Commune are parsed from JSON, and the WilayaService singleton that loads
 * the program's lists. Parsing must turn numeric ids into text and throw std::runtime_error on
 * wrong kinds. For the service, repeated loadData calls must be harmless and its accessors must
 * return lists the caller can change.
 */
#include "core/services/wilaya_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonValue json(const char* text)
{
    // QJsonDocument::fromJson accepts only an object or an array at top level, so the text is
    // wrapped in brackets and element 0 is taken. Malformed text gives an empty array, and at(0)
    // then yields an undefined value.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

TEST(WilayaService, EntriesReadNumbersAsTextAndRejectWrongKinds)
{
    // The numeric id 16 must come back as the text "16", and the extra ar_name key is ignored.
    EXPECT_EQ(Wilaya::fromJson(json(R"({"id": 16, "code": "16", "name": "Alger", "ar_name": "x"})")),
              (Wilaya{"16", "16", "Alger"}));
    // Missing id and code give empty strings, not an error.
    EXPECT_EQ(Wilaya::fromJson(json(R"({"name": "Nowhere"})")), (Wilaya{"", "", "Nowhere"}));
    EXPECT_EQ(Commune::fromJson(json(R"({"id": 554, "post_code": "16001", "name": "Alger Centre", "wilaya_id": 16})")),
              (Commune{"554", "16001", "Alger Centre", "16"}));

    // Every entry must throw: a numeric name, a boolean id, a row carrying latitude (refused
    // although ar_name above was accepted), and an array in place of an object.
    const char* wrong[] = {
        R"({"id": "1", "name": 5})",
        R"({"id": true, "name": "Adrar"})",
        R"({"id": "1", "name": "Adrar", "latitude": 27.9})",
        R"(["not", "an", "object"])",
    };
    for (const char* text : wrong) EXPECT_THROW(Wilaya::fromJson(json(text)), std::runtime_error) << text;
    // A single bad element in the list fails the whole parse.
    EXPECT_THROW(WilayaService::parseCommunes(R"([{"id": "1", "name": "Adrar"}, 7])"), std::runtime_error);
}

TEST(WilayaService, LoadsTheProgramsListsOnceAndAnswersCopies)
{
    WilayaService& service = WilayaService::instance();
    service.loadData();
    // A second load must neither fail nor duplicate entries; the count of 58 below shows that.
    service.loadData();
    ASSERT_TRUE(service.isLoaded());

    QList<Wilaya> wilayas = service.getAllWilayas();
    ASSERT_EQ(wilayas.size(), 58);
    EXPECT_EQ(wilayas.first().name, "Adrar");
    EXPECT_EQ(wilayas.at(15).id, "16");
    // Clearing the returned list must leave the service's own list untouched.
    wilayas.clear();
    EXPECT_EQ(service.getAllWilayas().size(), 58);

    const QList<Commune> algiers = service.getCommunesByWilayaId(QStringLiteral("16"));
    EXPECT_FALSE(algiers.isEmpty());
    for (const Commune& c : algiers) EXPECT_EQ(c.wilayaId, "16");
    // Ids are compared as exact text, so a leading zero matches nothing.
    EXPECT_TRUE(service.getCommunesByWilayaId(QStringLiteral("016")).isEmpty());

    int total = 0;
    // The total over every wilaya confirms that all 1541 communes are reachable through their
    // wilaya's id.
    for (const Wilaya& w : service.getAllWilayas()) total += service.getCommunesByWilayaId(w.id).size();
    EXPECT_EQ(total, 1541);
}

}  // namespace

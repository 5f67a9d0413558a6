/*
 * Exercises Service against real services rows and in memory. ServiceRecordTest creates the
 * service schema once per suite and empties the table before each test. stored inserts one fixed
 * row, applies optional SQL assignments and reads the row back as a map for fromMap to decode. The
 * tests cover defaults for NULL and zero columns, array and time columns surviving fromMap and
 * toMap, rows refused for missing or mistyped columns, and the price arithmetic of getTotalPrice.
 */
#include "core/data/transaction_controller.h"
#include "core/models/service.h"
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

namespace {

class ServiceRecordTest : public DatabaseTest
{
public:
    static void SetUpTestSuite()
    {
        // The base suite setup runs before the service schema is created.
        DatabaseTest::SetUpTestSuite();
        TransactionController().initServiceSchema();
    }

    // RESTART IDENTITY resets the id sequence and CASCADE also empties rows that reference
    // services, so each test starts from an empty table.
    void SetUp() override { connection()->execute("TRUNCATE services RESTART IDENTITY CASCADE"); }

    // assignments is raw SQL placed after SET; an empty string skips the update and returns the
    // row as inserted.
    QVariantMap stored(const QString& assignments)
    {
        const qint64 id = connection()
                              ->execute("INSERT INTO services (name, service_type, base_price, created_at) "
                                        "VALUES ('Screen change', 'repair', 3000, '2024-05-02 10:15:00') RETURNING id")
                              .scalar()
                              .toLongLong();
        if (!assignments.isEmpty())
            connection()->execute("UPDATE services SET " + assignments + " WHERE id = @id", {{"id", id}});
        return connection()->execute("SELECT * FROM services WHERE id = @id", {{"id", id}}).first();
    }
};

}  // namespace

TEST_F(ServiceRecordTest, AStoredRowReadsWithItsDefaultsAndAbsences)
{
    // Flags are set to NULL and ids and counts to 0 to check how fromMap reads each.
    const Service s = Service::fromMap(
        stored("is_active = NULL, is_discountable = NULL, is_package = NULL, tags = NULL, category_id = 0, "
               "warranty_days = 0, buffer_time_minutes = 0, labor_cost = 300, notes = NULL"));
    EXPECT_EQ(s.name, "Screen change");
    EXPECT_EQ(s.serviceType(), "repair");
    EXPECT_EQ(s.basePrice(), 3000);
    EXPECT_EQ(s.sellingPrice, 3000);
    // The insert sets no duration, yet the service reads 60 minutes.
    EXPECT_EQ(s.estimatedDurationMinutes(), 60);
    EXPECT_EQ(s.createdAt(), QDateTime(QDate(2024, 5, 2), QTime(10, 15)));
    // Null flags take their defaults; 0 ids and counts read as absent.
    EXPECT_TRUE(s.isActive);
    EXPECT_TRUE(s.options().isDiscountable);
    EXPECT_FALSE(s.isPackage());
    EXPECT_FALSE(s.options().requiresTechnician);
    EXPECT_TRUE(s.options().tags.isEmpty());
    EXPECT_FALSE(s.options().categoryId);
    EXPECT_FALSE(s.options().warrantyDays);
    EXPECT_FALSE(s.options().bufferTimeMinutes);
    EXPECT_FALSE(s.options().packageServiceIds);
    EXPECT_FALSE(s.options().availableDays);
    EXPECT_FALSE(s.options().lastUpdated);
    // The sellable fields follow: labour alone is the purchase price, the
    // updated time is the creation time, no images.
    EXPECT_EQ(s.purchasePrice, 300);
    EXPECT_EQ(s.lastUpdate, s.createdAt());
    EXPECT_TRUE(s.imagePaths.isEmpty());
    EXPECT_EQ(s.notes, "");

    // toMap writes exactly the 31 keys of Service::columns. Absent options come out as 0 for
    // category_id and as null for warranty_days and parts_cost, and last_updated falls back to the
    // creation time as ISO text with milliseconds.
    const QVariantMap map = s.toMap();
    EXPECT_EQ(map.size(), 31);
    EXPECT_EQ(QStringList(map.keys()).size(), Service::columns().size());
    for (const QString& key : Service::columns()) EXPECT_TRUE(map.contains(key)) << key.toStdString();
    EXPECT_EQ(map.value("category_id").toLongLong(), 0);
    EXPECT_EQ(map.value("last_updated").toString(), "2024-05-02T10:15:00.000");
    EXPECT_EQ(map.value("default_discount_percentage").toDouble(), 0.0);
    EXPECT_TRUE(map.value("warranty_days").isNull());
    EXPECT_TRUE(map.value("parts_cost").isNull());
}

TEST_F(ServiceRecordTest, ArraysAndTimesOfARowSurviveARoundTrip)
{
    // Array columns are set in the server's brace form, one of them empty. The empty array must
    // decode to a present but empty list, not to none.
    const QVariantMap row = stored(
        "is_package = TRUE, package_service_ids = '{4,7}', package_discount = 20, required_part_ids = '{}', "
        "available_days = '{monday,friday}', available_hours_start = '09:00', tags = '{phone,fast}', "
        "last_updated = '2024-06-01 08:00:00', warranty_days = 90, category_id = 3, parts_cost = 150.5");
    const Service s = Service::fromMap(row);
    ASSERT_TRUE(s.options().packageServiceIds);
    EXPECT_EQ(*s.options().packageServiceIds, (QList<qint64>{4, 7}));
    ASSERT_TRUE(s.options().requiredPartIds);
    EXPECT_TRUE(s.options().requiredPartIds->isEmpty());
    EXPECT_EQ(*s.options().availableDays, (QStringList{"monday", "friday"}));
    EXPECT_EQ(s.options().tags, (QStringList{"phone", "fast"}));
    EXPECT_EQ(s.categoryId, 3);
    // With parts_cost 150.5 and no labor_cost assigned, purchasePrice is the parts cost.
    EXPECT_EQ(s.purchasePrice, 150.5);

    // What toMap writes reads back as the same service.
    const Service again = Service::fromMap(s.toMap());
    EXPECT_EQ(again.toMap(), s.toMap());
    EXPECT_EQ(again.lastUpdate, QDateTime(QDate(2024, 6, 1), QTime(8, 0)));

    // A service not stored yet has no "id".
    const Service fresh(0, "Setup", "", "installation", 500, 30, QDateTime::currentDateTime());
    EXPECT_FALSE(fresh.toMap().contains("id"));
    // This copyWith takes the active flag and the update time and keeps the options, as the equal
    // package ids show.
    const Service off = s.copyWith(false, QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    EXPECT_FALSE(off.isActive);
    EXPECT_EQ(off.lastUpdate, QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    EXPECT_EQ(off.toMap().value("package_service_ids"), s.toMap().value("package_service_ids"));
}

TEST(ServiceRecord, UnreadableRowsAreRefused)
{
    // good is the smallest row fromMap accepts: id, name, type and creation date. Each case
    // overwrites one key of it.
    const QVariantMap good{{"id", 1}, {"name", "Repair"}, {"service_type", "repair"},
                           {"created_at", "2024-01-01T00:00:00"}};
    EXPECT_NO_THROW(Service::fromMap(good));
    // Refused: null required texts or dates, an unparsable date, and values of the wrong kind for
    // texts and flags, including 1 for a flag.
    const std::vector<std::pair<const char*, QVariant>> cases{
        {"name", QVariant()},          {"service_type", QVariant()}, {"created_at", QVariant()},
        {"created_at", "yesterday"},   {"is_active", "yes"},         {"name", 42},
        {"warranty_terms", 12},        {"requires_appointment", 1}};
    for (const auto& [key, value] : cases) {
        QVariantMap row = good;
        row.insert(key, value);
        EXPECT_THROW(Service::fromMap(row), std::invalid_argument) << key;
    }
}

TEST(ServiceRecord, TotalPriceTakesPackageDiscountAndTax)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        ServiceOptions options;
        double expected;
    };
    ServiceOptions discounted;
    discounted.taxRate = 0.19;
    discounted.defaultDiscountPercentage = 10;
    ServiceOptions package;
    package.isPackage = true;
    package.packageDiscount = 20;
    package.isDiscountable = false;
    package.defaultDiscountPercentage = 50;  // not taken: not discountable
    ServiceOptions plain;  // discountable, no default discount
    // Discounted: 1000 less 10% is 900, and 19% tax makes 1071. Package: the 20% package discount
    // gives 800, and the 50% default is skipped because the service is not discountable. Plain
    // stays at 1000.
    for (const Case& c : {Case{discounted, 1071}, Case{package, 800}, Case{plain, 1000}}) {
        const Service s(1, "S", "", "repair", 1000, 60, now, c.options);
        EXPECT_NEAR(s.getTotalPrice(), c.expected, 1e-9);
    }
    ServiceOptions costs;
    // With default options the purchase price is 0, and a default discount percentage marks the
    // service as discounted.
    EXPECT_EQ(Service(1, "S", "", "repair", 1, 1, now, costs).purchasePrice, 0);
    EXPECT_TRUE(Service(1, "S", "", "repair", 1, 1, now, discounted).isDiscounted);
}

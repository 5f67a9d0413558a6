/*
 * Checks that the phone catalogue loader sorts brand names, sorts each brand's non-empty model
 * names, and gives an empty catalogue when the tables are missing. Each test builds its own tables
 * through the shared test connection, and TearDown drops them again.
 */
#include "core/services/phone_models_service.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

class PhoneModelsServiceTest : public DatabaseTest
{
protected:
    void TearDown() override
    {
        // phone_models is dropped first because its brand_id references phone_brands. IF EXISTS
        // lets this also run after the test that has already dropped both.
        connection()->executeScript("DROP TABLE IF EXISTS phone_models; DROP TABLE IF EXISTS phone_brands;");
    }
};

TEST_F(PhoneModelsServiceTest, ReadsBrandsAndModelsInNameOrder)
{
    connection()->executeScript(
        "CREATE TABLE phone_brands (id SERIAL PRIMARY KEY, name TEXT NOT NULL);"
        "CREATE TABLE phone_models (id SERIAL PRIMARY KEY, brand_id INTEGER REFERENCES phone_brands(id), name TEXT);"
        "INSERT INTO phone_brands (name) VALUES ('Orka'), ('Alba'), ('Noro');"
        "INSERT INTO phone_models (brand_id, name) VALUES (1, 'O9'), (1, 'O1'), (2, 'A5'), (2, ''), (2, NULL);");
    // Serial ids follow insert order, so Orka is 1 and Alba is 2: 'O9' and 'O1' belong to Orka,
    // and Alba gets 'A5', an empty name and a NULL name.
    const PhoneCatalogue catalogue = PhoneModelsService::getAllBrandsWithModelsOptimized();
    EXPECT_EQ(catalogue.brands, (QStringList{"Alba", "Noro", "Orka"}));
    EXPECT_EQ(catalogue.modelsOf("Orka"), (QStringList{"O1", "O9"}));
    // Empty model names are skipped; a brand without models has none.
    EXPECT_EQ(catalogue.modelsOf("Alba"), QStringList{"A5"});
    EXPECT_TRUE(catalogue.models.contains("Noro"));
    EXPECT_TRUE(catalogue.modelsOf("Noro").isEmpty());
}

TEST_F(PhoneModelsServiceTest, ADatabaseWithoutTheCatalogueGivesAnEmptyOne)
{
    connection()->executeScript("DROP TABLE IF EXISTS phone_models; DROP TABLE IF EXISTS phone_brands;");
    const PhoneCatalogue catalogue = PhoneModelsService::getAllBrandsWithModelsOptimized();
    EXPECT_TRUE(catalogue.isEmpty());
    EXPECT_TRUE(catalogue.models.isEmpty());
}

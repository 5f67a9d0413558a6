#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The phone brands and their models, brands in name order, each brand's
// models in name order; a brand without models has an empty list.
struct PhoneCatalogue
{
    QStringList brands;
    QHash<QString, QStringList> models;

    bool isEmpty() const { return brands.isEmpty(); }
    QStringList modelsOf(const QString& brand) const { return models.value(brand); }
};

// Reads the phone catalogue that the settings import into "phone_brands"
// and "phone_models". A database where it was never imported has neither
// table: that gives an empty catalogue, not an error for the caller.
class PhoneModelsService
{
public:
    // One query over the brands and their models. Any failure is printed
    // ("Error in optimized fetch: ...") and gives an empty catalogue. Runs
    // SQL: call it on a worker.
    static PhoneCatalogue getAllBrandsWithModelsOptimized();
};

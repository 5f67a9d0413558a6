#pragma once

#include "core/constants/store_details.h"
#include "core/services/wilaya_service.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// What the onboarding wizard has collected: the module choices and the
// store's identity, address, fiscal identifiers and invoice settings, as
// typed (untrimmed).
struct OnboardingAnswers
{
    QMap<QString, bool> features;  // by module key: "pos", "facturation", ...
    QString name;
    QString raisonSociale;
    QString email;
    QString activity;
    QStringList phones;
    QString logoFile;  // a picked image, not yet copied; empty: none
    QString street;
    QString postalCode;
    std::optional<Wilaya> wilaya;
    QString storedWilaya;  // a stored wilaya name that is not in the list
    std::optional<Commune> commune;
    QString nif;
    QString nis;
    QString articleNumber;
    QString tradeRegister;
    QString artisanCard;
    QString employees;
    QString tva = QStringLiteral("19");
    QString bankAccount;
    QString thanksFacture;
    QString thanksReceipt;

    // The current module switches.
    static QMap<QString, bool> currentFeatures();
    // Answers that start from a stored profile, so that finishing writes it
    // back as it was. The street holds the whole stored address; the
    // wilaya is looked up by name among the given ones.
    static OnboardingAnswers fromProfile(const StoreProfile& profile, const QList<Wilaya>& wilayas);

    // Chooses the wilaya of the stored name once the list is known.
    void adoptStoredWilaya(const QList<Wilaya>& wilayas);

    // The commune's name and the street, joined with ", ".
    QString buildAddress() const;
    // The store profile fields that finishing writes.
    StoreDetailsUpdate profileUpdate(const std::optional<QString>& logoPath) const;
};

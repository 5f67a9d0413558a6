#pragma once

#include "core/constants/store_details.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The edited copy of the settings screen: the store profile and the
// application settings as the pages show them, texts as typed. Nothing of it
// is stored until the save; the conversions below are the only treatment of
// the typed texts.
struct SettingsDraft
{
    QString storeName;
    QString facebookLink;
    QString instagramLink;
    QString telegramLink;
    QString phoneInput;  // the number being typed, before it is added
    QStringList phoneNumbers;
    QString logoFile;        // the logo shown: the stored logo file or a picked one; empty: none
    bool logoPicked = false; // logoFile was picked in this session (not the loaded logo)
    bool clearLogo = false;
    QString backgroundImageFile;  // an existing file, or empty
    QString backgroundImageText;  // the stored path or the picked file's name
    QString currency = QStringLiteral("DZD");
    bool emailNotifications = true;
    bool pushNotifications = true;
    bool isCosmetiqueStore = false;
    bool systemNegative = false;
    QString systemNegativeDefaultPaymentMethod = QStringLiteral("quillmark_card");
    bool posSharedCashier = false;
    bool autoRemoveMoneyWhenPurchase = false;
    QString thanksReceipt;
    QString thanksFacture;
    QString receiptMarginTop;
    QString receiptMarginBottom;
    QString receiptMarginLeft;
    QString receiptMarginRight;
    QString nis;
    QString nif;
    QString codePostal;
    QString wilaya;
    QString pays;
    QString tvaFacture;
    QString emailEntreprise;
    QString address;
    QString raisonSociale;
    QString articleNumber;
    QString tradeRegisterNumber;
    QString artisanCardNumber;
    QString activityNature;
    QString ccpCcb;
    QString employeeCount;
    QString archiveRoot;
    bool documentArchivePartyFirst = false;
    QString language = QStringLiteral("en");
    QString themeMode = QStringLiteral("system");
    quint32 primaryColor = 0xFF3B82F6;
    QString fontFamily = QStringLiteral("Roboto");

    // The copy of what the stores hold. `logoFile` is the resolved local
    // logo file (empty: none); `backgroundExists` whether the stored
    // background path names an existing file.
    static SettingsDraft fromStored(const StoreProfile& profile, const QVariantMap& appSettings,
                                    const QString& defaultArchiveRoot, const QString& logoFile,
                                    bool backgroundExists);

    // The store fields of the common save, without the logo and the
    // background (the save works those out with the files). Throws
    // std::invalid_argument with the message to show when the VAT rate is
    // not a number.
    StoreDetailsUpdate storeUpdate() const;

    // The text fields by name ("storeName", "nif", "receiptMarginTop", ...),
    // as the pages edit them; null for another name.
    QString* textField(const QString& name);
    QString textOf(const QString& name) const;

    bool operator==(const SettingsDraft&) const = default;
};

namespace settingsconv {

// A receipt margin as typed: a decimal comma is a point; 8 when it is not a
// number (the store profile then holds it to 0-80).
double margin(const QString& text);
// The VAT rate as typed, a decimal comma accepted; 0 for an empty field;
// none when the text is not a number.
std::optional<double> vat(const QString& text);
// The number of employees: the trimmed text as a whole number, else 0.
int employeeCount(const QString& text);
// The country: as typed, "Algerie" when empty.
QString country(const QString& text);
// A stored margin as the field shows it: rounded to a whole number.
QString marginText(double value);
// A stored rate as the field shows it: always with a fraction ("19.0").
QString vatText(double value);

}  // namespace settingsconv

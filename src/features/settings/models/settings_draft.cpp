/*
 * Moves settings between the stored store profile and the editable text draft of the settings
 * screen. fromStored copies the profile and the application settings into texts, using marginText
 * and vatText for numbers; storeUpdate parses them back with the settingsconv helpers into a store
 * update, rejecting only a non-numeric VAT rate. textField and textOf give access to the text
 * fields by name through one member-pointer table.
 */
#include "features/settings/models/settings_draft.h"

#include <QList>
#include <QLocale>
#include <utility>
#include <cmath>
#include <stdexcept>

namespace settingsconv {

namespace {

// Shared parse of typed numbers: a comma becomes a point and the C locale is used, so "12,5" gives
// 12.5 whatever the system locale; "1,234.5" becomes "1.234.5" and fails, and non-finite results
// count as no number.
std::optional<double> decimal(QString text)
{
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

double margin(const QString& text)
{
    // Empty or unparsable text, "abc" or "", falls back to 8.
    return decimal(text).value_or(8);
}

std::optional<double> vat(const QString& text)
{
    // Checked before parsing because an empty text would otherwise fail and make storeUpdate
    // throw; whitespace alone also counts as empty.
    if (text.trimmed().isEmpty()) return 0.0;
    return decimal(text);
}

int employeeCount(const QString& text)
{
    bool ok = false;
    // Base 10 only: " 7 " gives 7, while "7.5" or "1e3" fail and give 0.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

QString country(const QString& text)
{
    // Not trimmed: a field of spaces is kept as typed.
    return text.isEmpty() ? QStringLiteral("Algerie") : text;
}

QString marginText(double value)
{
    // Rounds half away from zero: 12.5 shows as 13 and 12.4 as 12, so an unchanged margin goes
    // back to the store rounded on the next save.
    return QString::number(std::llround(value));
}

QString vatText(double value)
{
    QString text = QString::number(value, 'g', 15);
    // The 'g' format drops a zero fraction, so 19 prints "19" and gets ".0"; 19.6 and exponent
    // forms like "1e-20" are left alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace settingsconv

// Both logo flags start false so the loaded logo is not taken for a new pick or a removal.
SettingsDraft SettingsDraft::fromStored(const StoreProfile& p, const QVariantMap& app, const QString& defaultArchiveRoot,
                                        const QString& logoFile, bool backgroundExists)
{
    SettingsDraft d;
    d.storeName = p.storeName;
    d.facebookLink = p.facebookLink;
    d.instagramLink = p.instagramLink;
    d.telegramLink = p.telegramLink;
    d.phoneNumbers = p.phoneNumbers;
    d.logoFile = logoFile;
    d.logoPicked = false;
    d.clearLogo = false;
    // The background is shown only when a path is stored and its file exists; otherwise both
    // background fields keep their empty defaults.
    if (!p.backgroundImage.isEmpty() && backgroundExists) {
        d.backgroundImageFile = p.backgroundImage;
        d.backgroundImageText = p.backgroundImage;
    }
    d.currency = p.currency;
    d.emailNotifications = p.emailNotifications;
    d.pushNotifications = p.pushNotifications;
    d.isCosmetiqueStore = p.isCosmetiqueStore;
    d.systemNegative = p.systemNegative;
    d.systemNegativeDefaultPaymentMethod = p.systemNegativeDefaultPaymentMethod;
    d.posSharedCashier = p.posSharedCashier;
    d.autoRemoveMoneyWhenPurchase = p.autoRemoveMoneyWhenPurchase;
    d.thanksReceipt = p.thanksReceipt;
    d.thanksFacture = p.thanksFacture;
    d.receiptMarginTop = settingsconv::marginText(p.receiptMarginTop);
    d.receiptMarginBottom = settingsconv::marginText(p.receiptMarginBottom);
    d.receiptMarginLeft = settingsconv::marginText(p.receiptMarginLeft);
    d.receiptMarginRight = settingsconv::marginText(p.receiptMarginRight);
    d.nis = p.nis;
    d.nif = p.nif;
    d.codePostal = p.codePostal;
    d.wilaya = p.wilaya;
    d.pays = p.pays;
    d.tvaFacture = settingsconv::vatText(p.tvaFacture);
    d.emailEntreprise = p.emailEntreprise;
    d.address = p.address;
    d.raisonSociale = p.raisonSociale;
    d.articleNumber = p.articleNumber;
    d.tradeRegisterNumber = p.tradeRegisterNumber;
    d.artisanCardNumber = p.artisanCardNumber;
    d.activityNature = p.activityNature;
    d.ccpCcb = p.ccpCcb;
    d.employeeCount = QString::number(p.employeeCount);
    const QVariant root = app.value(QStringLiteral("documentArchiveRoot"));
    // A missing archive-root setting falls back to the default archive folder passed in.
    d.archiveRoot = root.isNull() ? defaultArchiveRoot : root.toString();
    d.documentArchivePartyFirst = app.value(QStringLiteral("documentArchivePartyFirst")).toBool();
    // These four keep the struct's defaults ("en", "system", Roboto and the default colour) when
    // the setting is absent.
    if (app.contains(QStringLiteral("language"))) d.language = app.value(QStringLiteral("language")).toString();
    if (app.contains(QStringLiteral("themeMode"))) d.themeMode = app.value(QStringLiteral("themeMode")).toString();
    if (app.contains(QStringLiteral("primaryColor"))) d.primaryColor = app.value(QStringLiteral("primaryColor")).toUInt();
    if (app.contains(QStringLiteral("fontFamily"))) d.fontFamily = app.value(QStringLiteral("fontFamily")).toString();
    return d;
}

StoreDetailsUpdate SettingsDraft::storeUpdate() const
{
    const std::optional<double> rate = settingsconv::vat(tvaFacture);
    // Checked first, so a rate like "abc" throws before any field is copied; an empty rate has
    // already become 0.
    if (!rate) throw std::invalid_argument("The invoice VAT rate is not a number");
    StoreDetailsUpdate u;
    u.storeName = storeName;
    u.facebookLink = facebookLink;
    u.instagramLink = instagramLink;
    u.telegramLink = telegramLink;
    u.phoneNumbers = phoneNumbers;
    u.currency = currency;
    u.emailNotifications = emailNotifications;
    u.pushNotifications = pushNotifications;
    u.thanksReceipt = thanksReceipt;
    u.thanksFacture = thanksFacture;
    u.receiptMarginTop = settingsconv::margin(receiptMarginTop);
    u.receiptMarginBottom = settingsconv::margin(receiptMarginBottom);
    u.receiptMarginLeft = settingsconv::margin(receiptMarginLeft);
    u.receiptMarginRight = settingsconv::margin(receiptMarginRight);
    u.nis = nis;
    u.nif = nif;
    u.codePostal = codePostal;
    u.wilaya = wilaya;
    u.pays = settingsconv::country(pays);
    u.tvaFacture = *rate;
    u.emailEntreprise = emailEntreprise;
    u.address = address;
    u.raisonSociale = raisonSociale;
    u.articleNumber = articleNumber;
    u.tradeRegisterNumber = tradeRegisterNumber;
    u.artisanCardNumber = artisanCardNumber;
    u.activityNature = activityNature;
    u.ccpCcb = ccpCcb;
    u.employeeCount = settingsconv::employeeCount(employeeCount);
    u.isCosmetiqueStore = isCosmetiqueStore;
    u.systemNegative = systemNegative;
    u.systemNegativeDefaultPaymentMethod = systemNegativeDefaultPaymentMethod;
    u.posSharedCashier = posSharedCashier;
    u.autoRemoveMoneyWhenPurchase = autoRemoveMoneyWhenPurchase;
    return u;
}

QString* SettingsDraft::textField(const QString& name)
{
    // Built once on the first call; each name maps to a pointer-to-member, so making a text field
    // editable by name means adding a row here. Names not listed, such as "wilaya" or "currency",
    // give null.
    static const QList<std::pair<const char*, QString SettingsDraft::*>> fields = {
        {"storeName", &SettingsDraft::storeName},
        {"facebookLink", &SettingsDraft::facebookLink},
        {"instagramLink", &SettingsDraft::instagramLink},
        {"telegramLink", &SettingsDraft::telegramLink},
        {"phoneInput", &SettingsDraft::phoneInput},
        {"thanksReceipt", &SettingsDraft::thanksReceipt},
        {"thanksFacture", &SettingsDraft::thanksFacture},
        {"receiptMarginTop", &SettingsDraft::receiptMarginTop},
        {"receiptMarginBottom", &SettingsDraft::receiptMarginBottom},
        {"receiptMarginLeft", &SettingsDraft::receiptMarginLeft},
        {"receiptMarginRight", &SettingsDraft::receiptMarginRight},
        {"nis", &SettingsDraft::nis},
        {"nif", &SettingsDraft::nif},
        {"codePostal", &SettingsDraft::codePostal},
        {"pays", &SettingsDraft::pays},
        {"tvaFacture", &SettingsDraft::tvaFacture},
        {"emailEntreprise", &SettingsDraft::emailEntreprise},
        {"address", &SettingsDraft::address},
        {"raisonSociale", &SettingsDraft::raisonSociale},
        {"articleNumber", &SettingsDraft::articleNumber},
        {"tradeRegisterNumber", &SettingsDraft::tradeRegisterNumber},
        {"artisanCardNumber", &SettingsDraft::artisanCardNumber},
        {"activityNature", &SettingsDraft::activityNature},
        {"ccpCcb", &SettingsDraft::ccpCcb},
        {"employeeCount", &SettingsDraft::employeeCount},
        {"archiveRoot", &SettingsDraft::archiveRoot},
    };
    for (const auto& [key, member] : fields)
        if (name == QLatin1String(key)) return &(this->*member);
    return nullptr;
}

QString SettingsDraft::textOf(const QString& name) const
{
    // The const_cast only reuses the lookup table; the field is read, not written. An unknown name
    // gives an empty string.
    const QString* field = const_cast<SettingsDraft*>(this)->textField(name);
    return field ? *field : QString();
}

/*
 * Converts between the onboarding wizard's answers and a stored store profile. fromProfile fills
 * answers from a profile, and profileUpdate turns answers back into the fields that get written:
 * text is trimmed, and blank or unparsable numbers fall back to defaults. A wilaya name that
 * matches no known entry is carried in storedWilaya, so the round trip keeps it unchanged.
 */
#include "features/onboarding/models/onboarding_answers.h"

#include "core/constants/store_features.h"

#include <QLocale>
#include <QRegularExpression>

QMap<QString, bool> OnboardingAnswers::currentFeatures()
{
    return {{QStringLiteral("pos"), StoreFeatures::pos()},
            {QStringLiteral("facturation"), StoreFeatures::facturation()},
            {QStringLiteral("delivery"), StoreFeatures::delivery()},
            {QStringLiteral("services"), StoreFeatures::services()},
            {QStringLiteral("hr"), StoreFeatures::hr()},
            {QStringLiteral("zakat"), StoreFeatures::zakat()}};
}

OnboardingAnswers OnboardingAnswers::fromProfile(const StoreProfile& profile, const QList<Wilaya>& wilayas)
{
    OnboardingAnswers a;
    a.features = currentFeatures();
    a.name = profile.storeName;
    a.raisonSociale = profile.raisonSociale;
    a.email = profile.emailEntreprise;
    a.activity = profile.activityNature;
    a.phones = profile.phoneNumbers;
    a.street = profile.address;
    a.postalCode = profile.codePostal;
    a.storedWilaya = profile.wilaya;
    a.adoptStoredWilaya(wilayas);
    a.nif = profile.nif;
    a.nis = profile.nis;
    a.articleNumber = profile.articleNumber;
    a.tradeRegister = profile.tradeRegisterNumber;
    a.artisanCard = profile.artisanCardNumber;
    // A count of 0 shows as an empty field, and profileUpdate turns an empty field back into 0, so
    // the round trip keeps it.
    a.employees = profile.employeeCount == 0 ? QString() : QString::number(profile.employeeCount);
    // The shortest form is used, so 19.0 reads "19" and 9.5 reads "9.5", and decimalNumber parses
    // both back to the same value.
    a.tva = QString::number(profile.tvaFacture, 'g', QLocale::FloatingPointShortest);
    a.bankAccount = profile.ccpCcb;
    a.thanksFacture = profile.thanksFacture;
    a.thanksReceipt = profile.thanksReceipt;
    return a;
}

void OnboardingAnswers::adoptStoredWilaya(const QList<Wilaya>& wilayas)
{
    // Nothing happens once a wilaya is chosen or when there is no stored name. An unmatched name
    // is kept, so profileUpdate writes it back as it was.
    if (wilaya || storedWilaya.isEmpty()) return;
    for (const Wilaya& w : wilayas) {
        if (w.name == storedWilaya) {
            wilaya = w;
            // The name is cleared on a match so that profileUpdate takes it from wilaya instead.
            storedWilaya.clear();
            return;
        }
    }
}

QString OnboardingAnswers::buildAddress() const
{
    // Commune "X" and street " 12 rue " give "X, 12 rue"; with neither, the result is empty.
    QStringList parts;
    if (commune) parts << commune->name;
    const QString trimmedStreet = street.trimmed();
    if (!trimmedStreet.isEmpty()) parts << trimmedStreet;
    return parts.join(QStringLiteral(", "));
}

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    // The pattern requires the whole text to be an optionally signed run of digits. A digit string
    // too large for int still matches, but toInt then fails and the result is nullopt.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> decimalNumber(const QString& text)
{
    // Only plain decimals with an optional exponent pass, so "19,5", "inf" or "nan" give nullopt.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

StoreDetailsUpdate OnboardingAnswers::profileUpdate(const std::optional<QString>& logoPath) const
{
    StoreDetailsUpdate u;
    const QString trimmedName = name.trimmed();
    // A blank name still saves a non-empty store name.
    u.storeName = trimmedName.isEmpty() ? QStringLiteral("My Store") : trimmedName;
    u.raisonSociale = raisonSociale.trimmed();
    u.phoneNumbers = phones;
    u.emailEntreprise = email.trimmed();
    u.activityNature = activity.trimmed();
    u.logoPath = logoPath;
    u.address = buildAddress();
    // A chosen wilaya's name wins; otherwise the unmatched stored name is written back.
    u.wilaya = wilaya ? wilaya->name : storedWilaya;
    // A chosen commune supplies the postal code even when its own code is empty; the typed code is
    // used only when there is no commune.
    u.codePostal = commune ? commune->postCode : postalCode.trimmed();
    u.nif = nif.trimmed();
    u.nis = nis.trimmed();
    u.articleNumber = articleNumber.trimmed();
    u.tradeRegisterNumber = tradeRegister.trimmed();
    u.artisanCardNumber = artisanCard.trimmed();
    // Anything but a whole number, such as "12.5" or "abc", saves 0 employees.
    u.employeeCount = wholeNumber(employees.trimmed()).value_or(0);
    // A blank or unparsable rate saves 19, the same value the field starts with.
    u.tvaFacture = decimalNumber(tva.trimmed()).value_or(19);
    u.ccpCcb = bankAccount.trimmed();
    u.thanksFacture = thanksFacture.trimmed();
    u.thanksReceipt = thanksReceipt.trimmed();
    u.pays = QStringLiteral("Algerie");
    return u;
}

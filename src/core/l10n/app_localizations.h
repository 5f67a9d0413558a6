#pragma once

#include <QObject>
#include <QString>
#include <memory>

// The active language: French, English or Arabic. Every view takes its texts
// from the active object; a text is written inline as its three variants and
// `text(fr, en, ar)` picks the one of the active language.
class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;

    // The active object (English until a language is chosen).
    static const AppLocalizations& of();
    // Resolves a language code ("fr", "en", "ar"; anything else is English)
    // and makes it active; returns the active object.
    static const AppLocalizations& setActive(const QString& languageCode);
    // The object of a supported code; throws for any other code.
    static std::unique_ptr<AppLocalizations> lookup(const QString& languageCode);
    static bool isSupported(const QString& languageCode);
    // Supported locales, in order.
    static QStringList supportedLocales();
    // Maps deprecated or regional codes to the supported form ("fr_DZ" -> "fr").
    static QString canonicalCode(const QString& languageCode);

    virtual QString localeName() const = 0;
    virtual QString text(const QString& fr, const QString& en, const QString& ar) const = 0;
    bool isRightToLeft() const { return localeName() == QLatin1String("ar"); }

    // Shared texts.
    QString amount() const;
    QString date() const;
    QString invalidAmount() const;
    QString name() const;
    QString paymentRecorded() const;
    QString prepaidChargeRecorded() const;
    QString price() const;
    QString remove() const;
    QString stockQuantity() const;
    QString userId() const;
    QString cancel() const;
    QString exitAppPromptTitle() const;
    QString exitWithoutSaving() const;
    QString backupThenExit() const;
    QString assistantAskMoreSpecific() const;
    QString assistantLocalWarming() const;
    QString assistantStoreReadFailed() const;
    QString speechSetupTitle() const;
    QString speechSetupBody() const;
    QString speechSetupStart() const;
    QString speechSetupLater() const;
    QString error(const QString& text) const;
    QString errorUpdatingIp(const QString& text) const;
};

class AppLocalizationsFr : public AppLocalizations
{
public:
    QString localeName() const override { return QStringLiteral("fr"); }
    QString text(const QString& fr, const QString&, const QString&) const override { return fr; }
};

class AppLocalizationsEn : public AppLocalizations
{
public:
    QString localeName() const override { return QStringLiteral("en"); }
    QString text(const QString&, const QString& en, const QString&) const override { return en; }
};

class AppLocalizationsAr : public AppLocalizations
{
public:
    QString localeName() const override { return QStringLiteral("ar"); }
    QString text(const QString&, const QString&, const QString& ar) const override { return ar; }
};

// Shorthand for views: the variant of the active language.
inline QString tr3(const QString& fr, const QString& en, const QString& ar)
{
    return AppLocalizations::of().text(fr, en, ar);
}

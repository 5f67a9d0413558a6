/*
 * Covers the global active localization: setActive maps a locale name to a supported language and
 * changes what of() returns, while lookup refuses unknown codes. LanguageProvider reads and writes
 * the stored language preference. Both tests reset this shared state at the end, so later tests
 * see English and no stored language.
 */
#include "core/l10n/app_localizations.h"

#include <gtest/gtest.h>

TEST(AppLocalizations, ResolutionAndTexts)
{
    // setActive falls back to English and reduces fr_DZ to its language part, but lookup throws
    // for the same unsupported code.
    EXPECT_EQ(AppLocalizations::setActive("de").localeName(), "en") << "unsupported languages fall back to English";
    EXPECT_EQ(AppLocalizations::setActive("fr_DZ").localeName(), "fr");
    EXPECT_THROW(AppLocalizations::lookup("de"), std::invalid_argument);

    const struct { const char* code; const char* error; bool rtl; } cases[] = {
        {"fr", "Erreur : timeout", false}, {"en", "Error: timeout", false}, {"ar", "خطأ: timeout", true},
    };
    for (const auto& c : cases) {
        const AppLocalizations& l = AppLocalizations::setActive(c.code);
        EXPECT_EQ(l.error("timeout"), QString::fromUtf8(c.error)) << c.code;
        EXPECT_EQ(l.isRightToLeft(), c.rtl) << c.code;
    }
    // of() returns the last language set in the loop, Arabic, hence the Arabic cancel text.
    EXPECT_EQ(AppLocalizations::of().cancel(), QString::fromUtf8("إلغاء"));
    AppLocalizations::setActive("en");
}

#include "core/l10n/language_provider.h"
#include "core/services/shared_preferences_service.h"

TEST(LanguageProvider, LoadsStoredLanguageAndRefusesMissingFiles)
{
    SharedPreferencesService::instance().setString("language", "fr");
    LanguageProvider provider;
    EXPECT_EQ(provider.currentLanguage(), "fr");
    // loadTranslations switches the current language and stores it under the language key.
    provider.loadTranslations("ar");
    EXPECT_EQ(provider.currentLanguage(), "ar");
    EXPECT_EQ(SharedPreferencesService::instance().getString("language").value_or(""), "ar");

    provider.loadTranslations("de");  // no such language file
    // A language without a file leaves both the current language and the stored preference as they
    // were.
    EXPECT_EQ(provider.currentLanguage(), "ar");
    EXPECT_EQ(SharedPreferencesService::instance().getString("language").value_or(""), "ar");
    SharedPreferencesService::instance().remove("language");
}

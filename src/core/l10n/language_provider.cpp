/*
 * Keeps the chosen language code. On construction it reads the "language" preference, with English
 * when unset, and checks that language's asset file. loadTranslations accepts a code only when its
 * file is a JSON object whose values are all strings; it then stores the code and emits changed.
 */
#include "core/l10n/language_provider.h"

#include "core/services/error_logger.h"
#include "core/services/shared_preferences_service.h"
#include "core/utils/assets.h"

#include <QJsonDocument>
#include <QJsonObject>

LanguageProvider::LanguageProvider(QObject* parent) : QObject(parent)
{
    loadLanguage();
}

void LanguageProvider::loadLanguage()
{
    try {
        // The stored code becomes current even if its file then fails the check, because
        // loadTranslations catches and logs its own errors.
        currentLanguage_ = SharedPreferencesService::instance().getString(QStringLiteral("language")).value_or(QStringLiteral("en"));
        loadTranslations(currentLanguage_);
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("LanguageProvider._loadLanguage"));
    }
}

void LanguageProvider::loadTranslations(const QString& code)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(Assets::read(QStringLiteral("assets/lang/%1.json").arg(code)));
        // Nothing is changed or stored until every check has passed, so a bad file leaves the
        // previous language in place.
        if (!doc.isObject()) throw std::runtime_error("the language file is not a JSON object");
        const QJsonObject texts = doc.object();
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (!it.value().isString()) throw std::runtime_error(("not a text: " + it.key()).toStdString());
        currentLanguage_ = code;
        SharedPreferencesService::instance().setString(QStringLiteral("language"), code);
        emit changed();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("LanguageProvider.loadTranslations"));
    }
}

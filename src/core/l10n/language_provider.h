#pragma once

#include <QObject>
#include <QString>

// The stored language code, observable.
class LanguageProvider : public QObject
{
    Q_OBJECT
public:
    explicit LanguageProvider(QObject* parent = nullptr);

    QString currentLanguage() const { return currentLanguage_; }
    // Checks the language file "assets/lang/<code>.json" (a JSON object of
    // texts), then makes the code current and stores it. A failure is
    // logged and changes nothing.
    void loadTranslations(const QString& code);

signals:
    void changed();

private:
    void loadLanguage();
    QString currentLanguage_ = QStringLiteral("en");
};

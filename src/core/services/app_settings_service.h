#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// Application-wide settings of this PC, each one key of the preferences
// store: appearance, language, the point-of-sale list mode, the payroll
// reminder and the document archive folder. Colours are 32-bit ARGB.
class AppSettingsService
{
public:
    static AppSettingsService& instance();

    static constexpr quint32 kDefaultPrimaryColor = 0xFF2196F3;

    std::optional<QString> getThemeMode();
    void setThemeMode(const QString& mode);
    std::optional<quint32> getPrimaryColor();
    void setPrimaryColor(quint32 argb);
    std::optional<QString> getLanguage();
    void setLanguage(const QString& code);
    std::optional<QString> getFontFamily();
    void setFontFamily(const QString& family);
    std::optional<bool> getPosTableView();
    bool getPayrollReminderEnabled();
    void setPayrollReminderEnabled(bool enabled);
    int getPayrollReminderDayOfMonth();
    void setPayrollReminderDayOfMonth(int day);
    int getPayrollReminderMinutesSinceMidnight();
    void setPayrollReminderMinutesSinceMidnight(int minutes);
    std::optional<QString> getDocumentArchiveRoot();
    void setDocumentArchiveRoot(const QString& path);
    bool getDocumentArchivePartyFirst();
    void setDocumentArchivePartyFirst(bool partyFirst);

    QDateTime payrollReminderInstantFor(const QDate& date);

    // The ten settings with their defaults; "primaryColor" as quint32.
    QVariantMap loadAllAppSettings();
    static QStringList settingsKeys();
    // The form written into the system backup.
    static QVariantMap exportableMap(const QVariantMap& settings);

private:
    AppSettingsService() = default;
};

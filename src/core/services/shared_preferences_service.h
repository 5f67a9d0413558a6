#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

// Reading a key with another kind than the one it was written with.
class PreferencesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The typed gateway to the persistent preferences: one flat key space of
// texts, booleans, 64-bit integers and lists of texts, kept as a JSON file
// in the user's configuration folder. Keys are stored exactly as given.
class SharedPreferencesService
{
public:
    static SharedPreferencesService& instance();

    // The platform store, shared with the few services that use it directly.
    QSettings& preferences();

    std::optional<QString> getString(const QString& key);
    std::optional<bool> getBool(const QString& key);
    std::optional<qint64> getInt(const QString& key);
    std::optional<QStringList> getStringList(const QString& key);

    bool setString(const QString& key, const QString& value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setStringList(const QString& key, const QStringList& value);
    bool remove(const QString& key);

    // The store's file format, registered once.
    static QSettings::Format jsonFormat();

private:
    SharedPreferencesService() = default;
    bool commit();

    std::unique_ptr<QSettings> settings_;
};

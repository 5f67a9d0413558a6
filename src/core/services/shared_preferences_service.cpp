/*
 * Exposes the persistent preferences as typed get and set calls over one lazily created QSettings.
 * That QSettings uses a custom Qt format that reads and writes one JSON object. readJson and
 * writeJson translate between JSON values and the QVariant types the getters check, so only
 * booleans, 64-bit integers, texts and text lists keep their kind across a restart. Each setter
 * writes the value, syncs the file at once and returns whether QSettings reported no error.
 */
#include "core/services/shared_preferences_service.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A blank or whitespace-only file reads as an empty store; anything other than a JSON object makes
// QSettings report a format error. Numbers go through toInteger as 64-bit integers, array items
// become texts, and null or object values are skipped.
bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray data = device.readAll();
    if (data.trimmed().isEmpty()) return true;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (!doc.isObject()) return false;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        switch (v.type()) {
        case QJsonValue::Bool: map.insert(it.key(), v.toBool()); break;
        case QJsonValue::Double: map.insert(it.key(), v.toInteger()); break;
        case QJsonValue::String: map.insert(it.key(), v.toString()); break;
        case QJsonValue::Array: {
            QStringList list;
            for (const QJsonValue& item : v.toArray()) list << item.toString();
            map.insert(it.key(), list);
            break;
        }
        default: break;
        }
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant& v = it.value();
        // Int and LongLong become JSON numbers and text lists become arrays. Any other kind is
        // written as its text form, so it reads back as a text.
        switch (v.typeId()) {
        case QMetaType::Bool: object.insert(it.key(), v.toBool()); break;
        case QMetaType::Int:
        case QMetaType::LongLong: object.insert(it.key(), QJsonValue(v.toLongLong())); break;
        case QMetaType::QStringList: object.insert(it.key(), QJsonArray::fromStringList(v.toStringList())); break;
        default: object.insert(it.key(), v.toString()); break;
        }
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

}  // namespace

QSettings::Format SharedPreferencesService::jsonFormat()
{
    // The function-local static registers the format on the first call only; later calls return
    // the same format id.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

SharedPreferencesService& SharedPreferencesService::instance()
{
    static SharedPreferencesService service;
    return service;
}

QSettings& SharedPreferencesService::preferences()
{
    // Created on first use, so the file is located and read only when a preference is first
    // needed.
    if (!settings_)
        settings_ = std::make_unique<QSettings>(jsonFormat(), QSettings::UserScope,
                                                QStringLiteral("Quillmark"), QStringLiteral("preferences"));
    return *settings_;
}

namespace {

template <typename T>
std::optional<T> typedValue(QSettings& settings, const QString& key, QMetaType::Type type,
                            const char* kind)
{
    const QVariant v = settings.value(key);
    if (!v.isValid()) return std::nullopt;
    int id = v.typeId();
    // A plain int stored through preferences() counts as an integer, like the LongLong values from
    // setInt and readJson. For example, getString on a key holding true throws 'Preference "key"
    // is not a text', and a missing key gives nullopt.
    if (id == QMetaType::Int) id = QMetaType::LongLong;
    if (id != type)
        throw PreferencesError(QStringLiteral("Preference \"%1\" is not %2").arg(key, QLatin1String(kind)).toStdString());
    return v.value<T>();
}

}  // namespace

std::optional<QString> SharedPreferencesService::getString(const QString& key)
{
    return typedValue<QString>(preferences(), key, QMetaType::QString, "a text");
}

std::optional<bool> SharedPreferencesService::getBool(const QString& key)
{
    return typedValue<bool>(preferences(), key, QMetaType::Bool, "a boolean");
}

std::optional<qint64> SharedPreferencesService::getInt(const QString& key)
{
    return typedValue<qint64>(preferences(), key, QMetaType::LongLong, "an integer");
}

std::optional<QStringList> SharedPreferencesService::getStringList(const QString& key)
{
    return typedValue<QStringList>(preferences(), key, QMetaType::QStringList, "a list of texts");
}

bool SharedPreferencesService::commit()
{
    preferences().sync();
    // sync writes pending changes and rereads the file; false means a write or format error.
    return preferences().status() == QSettings::NoError;
}

bool SharedPreferencesService::setString(const QString& key, const QString& value)
{
    preferences().setValue(key, value);
    return commit();
}

bool SharedPreferencesService::setBool(const QString& key, bool value)
{
    preferences().setValue(key, value);
    return commit();
}

bool SharedPreferencesService::setInt(const QString& key, qint64 value)
{
    // Stored as qlonglong so that getInt's LongLong check matches within the same session.
    preferences().setValue(key, QVariant::fromValue<qlonglong>(value));
    return commit();
}

bool SharedPreferencesService::setStringList(const QString& key, const QStringList& value)
{
    preferences().setValue(key, value);
    return commit();
}

bool SharedPreferencesService::remove(const QString& key)
{
    preferences().remove(key);
    return commit();
}

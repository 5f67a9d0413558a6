/*
 * Reads two JSON arrays from the built-in assets, turns each element into a Wilaya or a Commune,
 * and keeps both lists in one shared instance. loadData must succeed before the getters return
 * anything. loadMutex_ lets only one caller read the files at a time, and mutex_ guards the lists
 * and the loaded flag. Loading takes loadMutex_ first and then mutex_. The getters hand out copies
 * taken under mutex_.
 */
#include "core/services/wilaya_service.h"

#include "core/utils/assets.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <exception>
#include <stdexcept>

namespace {

// Every parse failure below is raised through this as std::runtime_error, which loadData catches
// as std::exception.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QJsonObject objectOf(const QJsonValue& json)
{
    if (!json.isObject()) fail(QStringLiteral("An entry is not an object"));
    return json.toObject();
}

// A number or a text, as text; absent (or null) gives the empty text.
QString idText(const QJsonObject& object, const char* key)
{
    // An absent key and a JSON null both give the empty text, so an entry without an id is kept
    // rather than refused; booleans, arrays and objects throw.
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return QString();
    if (v.isString()) return v.toString();
    if (v.isDouble()) return v.toVariant().toString();
    fail(QStringLiteral("\"%1\" is neither a number nor a text").arg(QLatin1String(key)));
}

QString text(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return QString();
    if (!v.isString()) fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return v.toString();
}

QJsonArray arrayOf(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) fail(error.errorString());
    if (!doc.isArray()) fail(QStringLiteral("The document is not an array"));
    return doc.array();
}

}  // namespace

Wilaya Wilaya::fromJson(const QJsonValue& json)
{
    const QJsonObject o = objectOf(json);
    Wilaya w{idText(o, "id"), idText(o, "code"), text(o, "name")};
    // Only three fields are kept. These keys are read just so that a non-text value under any of
    // them, a number included, makes the entry throw.
    for (const char* key : {"ar_name", "longitude", "latitude"}) text(o, key);
    return w;
}

Commune Commune::fromJson(const QJsonValue& json)
{
    const QJsonObject o = objectOf(json);
    Commune c{idText(o, "id"), idText(o, "post_code"), text(o, "name"), idText(o, "wilaya_id")};
    for (const char* key : {"ar_name", "longitude", "latitude"}) text(o, key);
    return c;
}

WilayaService& WilayaService::instance()
{
    // A function-local static is built on the first call, and C++ runs that construction once even
    // when threads race.
    static WilayaService service;
    return service;
}

QList<Wilaya> WilayaService::parseWilayas(const QByteArray& json)
{
    QList<Wilaya> list;
    for (const QJsonValue& entry : arrayOf(json)) list << Wilaya::fromJson(entry);
    return list;
}

QList<Commune> WilayaService::parseCommunes(const QByteArray& json)
{
    QList<Commune> list;
    for (const QJsonValue& entry : arrayOf(json)) list << Commune::fromJson(entry);
    return list;
}

void WilayaService::loadData()
{
    QMutexLocker loading(&loadMutex_);
    // This is checked while loadMutex_ is held, so a caller that waited behind a successful load
    // returns at once without reading the files again.
    if (isLoaded()) return;

    // Both files are read even when the first fails; the first error wins.
    std::exception_ptr failure;
    try {
        // Each list is parsed in full before mutex_ is taken, so readers never see half a list. If
        // the communes then fail, the new wilayas stay in place while loaded_ stays false.
        QList<Wilaya> wilayas = parseWilayas(Assets::read(QStringLiteral("assets/data/Wilaya_Of_Algeria.json")));
        QMutexLocker lock(&mutex_);
        wilayas_ = std::move(wilayas);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error loading wilayas: " + QString::fromUtf8(e.what());
        failure = std::current_exception();
    }
    try {
        QList<Commune> communes = parseCommunes(Assets::read(QStringLiteral("assets/data/Commune_Of_Algeria.json")));
        QMutexLocker lock(&mutex_);
        communes_ = std::move(communes);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error loading communes: " + QString::fromUtf8(e.what());
        if (!failure) failure = std::current_exception();
    }
    // The first failure is logged once more and rethrown. QMutexLocker releases loadMutex_ while
    // unwinding, so the next call reads both files again.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Error loading location data: " + QString::fromUtf8(e.what());
            throw;
        }
    }
    QMutexLocker lock(&mutex_);
    // This is reached only when both files parsed, so isLoaded never reports a state with one list
    // missing.
    loaded_ = true;
}

bool WilayaService::isLoaded() const
{
    QMutexLocker lock(&mutex_);
    return loaded_;
}

QList<Wilaya> WilayaService::getAllWilayas() const
{
    QMutexLocker lock(&mutex_);
    return wilayas_;
}

QList<Commune> WilayaService::getCommunesByWilayaId(const QString& wilayaId) const
{
    QMutexLocker lock(&mutex_);
    QList<Commune> list;
    for (const Commune& commune : communes_)
        if (commune.wilayaId == wilayaId) list << commune;
    return list;
}

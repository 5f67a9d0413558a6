#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QString>

// An Algerian province.
struct Wilaya
{
    QString id;
    QString code;
    QString name;

    // "id" and "code" may be numbers or texts; "name" a text; "ar_name",
    // "longitude" and "latitude" are checked as texts. Throws on a value of
    // another kind or an element that is not an object.
    static Wilaya fromJson(const QJsonValue& json);
    bool operator==(const Wilaya&) const = default;
};

// A commune of a wilaya.
struct Commune
{
    QString id;
    QString postCode;
    QString name;
    QString wilayaId;

    static Commune fromJson(const QJsonValue& json);
    bool operator==(const Commune&) const = default;
};

// The wilayas and communes of Algeria, read once per run from the program's
// assets "assets/data/Wilaya_Of_Algeria.json" and
// "assets/data/Commune_Of_Algeria.json".
class WilayaService
{
public:
    static WilayaService& instance();

    // Loads both lists unless they are loaded; throws when a file is missing
    // or malformed (the next call tries again).
    void loadData();
    bool isLoaded() const;

    QList<Wilaya> getAllWilayas() const;
    QList<Commune> getCommunesByWilayaId(const QString& wilayaId) const;

    static QList<Wilaya> parseWilayas(const QByteArray& json);
    static QList<Commune> parseCommunes(const QByteArray& json);

private:
    WilayaService() = default;

    mutable QMutex mutex_;
    QMutex loadMutex_;
    QList<Wilaya> wilayas_;
    QList<Commune> communes_;
    bool loaded_ = false;
};

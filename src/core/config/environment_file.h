#pragma once

#include <QHash>
#include <QString>

// The environment file among the program's assets (".env": hosted-backend
// address and key, QR-login secret, image-upload key). A missing file
// leaves every value absent.
class EnvironmentFile
{
public:
    static EnvironmentFile& instance();
    void load();
    void loadFromText(const QString& text);
    QString value(const QString& key) const { return values_.value(key); }
    bool has(const QString& key) const { return !values_.value(key).isEmpty(); }

private:
    QHash<QString, QString> values_;
};

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A named filter preset of one screen (its scope).
struct SavedView
{
    QString id;
    QString scope;
    QString name;
    QVariantMap filters;
    QDateTime createdAt;

    QString toJson() const;
    // Missing texts read empty, missing filters as none, a missing or
    // unreadable creation time as now.
    static SavedView fromJson(const QString& json);
};

// The presets of each scope, kept in the preferences under
// "saved_views_<scope>" as a list of JSON texts.
class SavedViewService
{
public:
    SavedViewService() = delete;

    // Newest first.
    static QList<SavedView> loadViews(const QString& scope);
    // Replaces a view of the same trimmed name (compared without case) and
    // puts the new one first.
    static SavedView saveView(const QVariantMap& filters, const QString& name, const QString& scope);
    static void deleteView(const QString& id, const QString& scope);

private:
    static void store(const QString& scope, const QList<SavedView>& views);
};

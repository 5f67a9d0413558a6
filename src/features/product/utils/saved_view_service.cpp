/*
 * Keeps the filter presets of each scope in one preference string list, one compact JSON text per
 * SavedView. Every change reads the whole list through loadViews, edits it in memory and writes it
 * all back through store, so the stored order is the newest-first order loadViews produced. A read
 * that throws PreferencesError counts as no views.
 */
#include "features/product/utils/saved_view_service.h"

#include "core/services/shared_preferences_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

QString keyOf(const QString& scope)
{
    return QStringLiteral("saved_views_") + scope;
}

}  // namespace

QString SavedView::toJson() const
{
    // createdAt is written in ISO form with milliseconds, the same format fromJson parses, so a
    // view keeps its exact time across a save and load.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("scope"), scope},
        {QStringLiteral("name"), name},
        {QStringLiteral("filters"), QJsonObject::fromVariantMap(filters)},
        {QStringLiteral("createdAt"), createdAt.toString(Qt::ISODateWithMs)},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

SavedView SavedView::fromJson(const QString& json)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    SavedView view;
    view.id = object.value(QStringLiteral("id")).toString();
    view.scope = object.value(QStringLiteral("scope")).toString();
    view.name = object.value(QStringLiteral("name")).toString();
    view.filters = object.value(QStringLiteral("filters")).toObject().toVariantMap();
    view.createdAt = QDateTime::fromString(object.value(QStringLiteral("createdAt")).toString(), Qt::ISODateWithMs);
    // An unreadable time becomes now, so that view sorts as the newest on this load.
    if (!view.createdAt.isValid()) view.createdAt = QDateTime::currentDateTime();
    return view;
}

QList<SavedView> SavedViewService::loadViews(const QString& scope)
{
    QList<SavedView> views;
    std::optional<QStringList> stored;
    // A PreferencesError and an absent entry both leave stored empty, so the scope reads as having
    // no views.
    try {
        stored = SharedPreferencesService::instance().getStringList(keyOf(scope));
    } catch (const PreferencesError&) {
    }
    for (const QString& json : stored.value_or(QStringList())) views << SavedView::fromJson(json);
    // Sorted descending by createdAt; the stable sort keeps the stored order among views with
    // equal times.
    std::stable_sort(views.begin(), views.end(),
                     [](const SavedView& a, const SavedView& b) { return a.createdAt > b.createdAt; });
    return views;
}

SavedView SavedViewService::saveView(const QVariantMap& filters, const QString& name, const QString& scope)
{
    SavedView view;
    // The id is the current epoch milliseconds times 1000, e.g. 1234 ms gives "1234000".
    view.id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    view.scope = scope;
    view.name = name.trimmed();
    view.filters = filters;
    view.createdAt = QDateTime::currentDateTime();
    QList<SavedView> views = loadViews(scope);
    // Any stored view whose trimmed name equals the new trimmed name, ignoring case, is dropped,
    // e.g. saving " Sale " replaces a stored "sale".
    views.removeIf([&view](const SavedView& other) {
        return other.name.trimmed().compare(view.name, Qt::CaseInsensitive) == 0;
    });
    views.prepend(view);
    store(scope, views);
    return view;
}

void SavedViewService::deleteView(const QString& id, const QString& scope)
{
    QList<SavedView> views = loadViews(scope);
    views.removeIf([&id](const SavedView& view) { return view.id == id; });
    // Store runs even when no id matched, writing the same list back.
    store(scope, views);
}

void SavedViewService::store(const QString& scope, const QList<SavedView>& views)
{
    QStringList texts;
    for (const SavedView& view : views) texts << view.toJson();
    SharedPreferencesService::instance().setStringList(keyOf(scope), texts);
}

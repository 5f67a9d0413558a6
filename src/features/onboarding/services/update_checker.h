#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// A release newer than the running one, as the maker's update document
// announces it.
struct AppUpdateInfo
{
    QString version;
    QString downloadUrl;
    QString changelog;

    static AppUpdateInfo fromMap(const QVariantMap& map);  // the document's keys
    QVariantMap toMap() const;
    bool operator==(const AppUpdateInfo&) const = default;
};

// The release check against the maker's update document "version.json"
// (the installation's update address). These calls block while they ask
// the server: the screens run them off the UI thread.

// The running version ("2.9.9").
QString currentAppVersion();
// The address of the update document, or the empty text when the
// installation has none.
QString appUpdateDocumentUrl();

// The document's "version", "download_url" and "changelog", or none when no
// usable answer came (two tries). Never throws.
std::optional<QVariantMap> fetchVersionData();
// A newer release, or none. Unless forced, a newer release found less than
// an hour ago is answered without asking again.
std::optional<AppUpdateInfo> fetchLatestAppUpdate(bool forceRefresh = false);
// True once for each newer version seen (forced check).
bool shouldNotifyForAppUpdate();
// The last newer release found in this run.
std::optional<AppUpdateInfo> cachedAppUpdate();

bool isNewerAppVersion(const QString& version);
// 1 when version is newer than the running one, -1 when older, 0 when equal.
int compareAppVersions(const QString& version);
// At least three numbers: "v2.10" gives 2, 10, 0; a part that is not a
// number counts 0.
QList<int> parseAppVersion(const QString& text);
// The changelog as the update dialog shows it: one "• " line per change.
QString shapeChangelog(const QString& changelog);

// Forgets the release found, the time of the last check and the last
// version announced.
void resetAppUpdateStateForTesting();

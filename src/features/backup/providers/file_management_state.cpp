/*
 * Lists the files packaged below assets/files/ and copies one of them into the Downloads folder,
 * keeping busy marks for each file for the page. FileManagementState runs the listing and the
 * copying on the worker pool and applies the results on the UI thread. It feeds the keys into
 * PackagedFileModel, which derives a name, an extension and printability from each key. Busy keys
 * are tracked twice: in the state's own sets, for its guards, and in the model's sets, for the
 * painted rows. Every busy change therefore goes through both. The asset root and the Downloads
 * folder come from process-wide overrides when a test sets them.
 */
#include "features/backup/providers/file_management_state.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace {

// Process-wide override for assetRoot; while it is empty, the resource root is used.
QString& assetRootOverride()
{
    static QString root;
    return root;
}

// Outer optional unset: the system Downloads location is used. Set to nullopt: there is no folder
// at all. Set to a path: that path is used.
std::optional<std::optional<QString>>& downloadsOverride()
{
    static std::optional<std::optional<QString>> dir;
    return dir;
}

// Decodes the three UTF-8 literals, French, English and Arabic, and lets tr3 pick the text for the
// current language.
QString t(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

}  // namespace

// ---------------------------------------------------------------------------

int PackagedFileModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children, one row per key.
    return parent.isValid() ? 0 : int(keys_.size());
}

QVariant PackagedFileModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows yield an empty QVariant instead of reaching keys_.at.
    if (!index.isValid() || index.row() >= keys_.size()) return {};
    const QString& key = keys_.at(index.row());
    switch (role) {
    case KeyRole: return key;
    case Qt::DisplayRole:
    // Qt's display role and NameRole both give the last segment of the key.
    case NameRole: return nameOf(key);
    case ExtensionRole: return extensionOf(key);
    case DownloadingRole: return downloading_.contains(key);
    case PrintingRole: return printing_.contains(key);
    case PrintableRole: return isPrintable(key);
    default: return {};
    }
}

QHash<int, QByteArray> PackagedFileModel::roleNames() const
{
    return {{KeyRole, "key"},           {NameRole, "name"},         {ExtensionRole, "extension"},
            {DownloadingRole, "downloading"}, {PrintingRole, "printing"}, {PrintableRole, "printable"}};
}

void PackagedFileModel::reset(const QStringList& keys)
{
    // Busy marks are dropped together with the old keys, so a fresh list never shows stale
    // spinners.
    beginResetModel();
    keys_ = keys;
    downloading_.clear();
    printing_.clear();
    endResetModel();
}

void PackagedFileModel::setBusy(const QString& key, int role, bool busy)
{
    // Any role other than PrintingRole lands in the downloading set.
    QSet<QString>& set = role == PrintingRole ? printing_ : downloading_;
    if (busy) set.insert(key);
    else set.remove(key);
    const int row = int(keys_.indexOf(key));
    // Only that row and that role are repainted. A key missing from the list still updates the set
    // but signals nothing.
    if (row >= 0) emit dataChanged(index(row), index(row), {role});
}

QString PackagedFileModel::nameOf(const QString& key)
{
    // lastIndexOf returns -1 when there is no '/', so the whole key is kept:
    // "assets/files/a/b.pdf" gives "b.pdf" and "plain" gives "plain".
    return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
}

QString PackagedFileModel::extensionOf(const QString& key)
{
    const QString name = nameOf(key);
    // The same -1 rule applies: "b.tar.gz" gives "gz" and "README" gives "README".
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

bool PackagedFileModel::isPrintable(const QString& key)
{
    // The dot check rules out a file named just "pdf", whose extension would otherwise be "pdf".
    // For example, "Guide.PDF" is printable and "pdf" is not.
    return nameOf(key).contains(QLatin1Char('.')) && extensionOf(key).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------

FileManagementState::FileManagementState(QObject* parent) : QObject(parent) {}

QString FileManagementState::assetRoot()
{
    // ":" makes the paths Qt resource paths, such as ":/assets/files/x.pdf".
    return assetRootOverride().isEmpty() ? QStringLiteral(":") : assetRootOverride();
}

void FileManagementState::setAssetRootForTesting(const QString& root)
{
    assetRootOverride() = root;
}

QString FileManagementState::downloadsDir()
{
    // An override set to nullopt becomes an empty string, which download rejects as a missing
    // folder.
    if (downloadsOverride()) return downloadsOverride()->value_or(QString());
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

void FileManagementState::setDownloadsDirForTesting(const std::optional<QString>& dir)
{
    downloadsOverride() = dir;
}

QStringList FileManagementState::listAssets()
{
    // Keys are the paths relative to this base. With the default root, ":/assets/files/a.pdf"
    // minus ":/" gives "assets/files/a.pdf".
    const QString base = assetRoot() + QLatin1Char('/');
    QStringList keys;
    // Recurses into subfolders, so a nested file keeps its subfolder in its key.
    QDirIterator it(base + kPrefix, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString key = path.mid(base.size());
        if (key.startsWith(kPrefix)) keys << key;
    }
    // Sorting makes the row order independent of the order the iterator walks in.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QByteArray FileManagementState::readAsset(const QString& key)
{
    // Keys outside the prefix, or containing "..", are refused before any file is opened.
    if (!key.startsWith(kPrefix) || key.contains(QLatin1String("..")))
        throw std::runtime_error("Not a packaged file");
    QFile file(assetRoot() + QLatin1Char('/') + key);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(key, file.errorString()).toStdString());
    return file.readAll();
}

void FileManagementState::load()
{
    // Each load takes a new ticket, and replies carrying an older ticket are dropped. When two
    // loads overlap, only the last one lands.
    const int ticket = ++ticket_;
    loading_ = true;
    error_.reset();
    // Clearing the error and emitting before the worker starts lets the page switch to its loading
    // view at once.
    emit changed();
    // The QPointer becomes null if the state is destroyed before the worker replies, and both
    // handlers then do nothing.
    QPointer<FileManagementState> self(this);
    quill::runOnWorker([] { return listAssets(); })
        .then(quill::uiThread(),
              [self, ticket](QStringList keys) {
                  if (!self || ticket != self->ticket_) return;
                  // Clears the state's own busy sets so they match the model, whose reset clears
                  // its sets too.
                  self->downloading_.clear();
                  self->printing_.clear();
                  self->model_.reset(keys);
                  self->loading_ = false;
                  emit self->changed();
              })
        .onFailed(quill::uiThread(), [self, ticket](const std::exception& error) {
            if (!self || ticket != self->ticket_) return;
            // A failed load leaves an empty list next to the error text.
            self->model_.reset({});
            self->error_ = QString::fromUtf8(error.what());
            self->loading_ = false;
            emit self->changed();
        });
}

void FileManagementState::download(const QString& key)
{
    // A key that is already downloading or printing is ignored, so a double click starts only one
    // copy.
    if (downloading_.contains(key) || printing_.contains(key)) return;
    downloading_.insert(key);
    model_.setBusy(key, PackagedFileModel::DownloadingRole, true);
    emit changed();
    // Resolved here on the UI thread and handed to the worker by value.
    const QString target = downloadsDir();
    QPointer<FileManagementState> self(this);
    quill::runOnWorker([key, target]() -> QString {
        // Reading first means that an unreadable asset fails before the folder is even checked.
        const QByteArray bytes = readAsset(key);
        if (target.isEmpty() || !QDir(target).exists()) throw std::runtime_error("Downloads directory not found");
        // The file keeps its own name, inside the Downloads folder only.
        const QString name = PackagedFileModel::nameOf(key);
        // A key ending in '/' yields an empty name. A backslash is refused because Windows paths
        // accept it as a separator.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\')))
            throw std::runtime_error("Invalid file name");
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failed
        // copy leaves an existing file of that name as it was; a successful one overwrites it.
        QSaveFile file(QDir(target).filePath(name));
        // A short write also counts as a failure, and the save file's error text becomes the
        // exception message.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        return file.fileName();
    })
        .then(quill::uiThread(),
              [self, key](QString) {
                  // Downloads carry no ticket, so a copy that ends after a reload still clears its
                  // key from both sets.
                  if (!self) return;
                  self->downloading_.remove(key);
                  self->model_.setBusy(key, PackagedFileModel::DownloadingRole, false);
                  emit self->changed();
                  emit self->message(t("Fichier téléchargé avec succès", "File downloaded successfully", "تم تنزيل الملف بنجاح"),
                                     true);
              })
        .onFailed(quill::uiThread(), [self, key](const std::exception& error) {
            if (!self) return;
            self->downloading_.remove(key);
            self->model_.setBusy(key, PackagedFileModel::DownloadingRole, false);
            emit self->changed();
            emit self->message(t("Erreur lors du téléchargement du fichier : ", "Error downloading file: ",
                                 "خطأ أثناء تنزيل الملف: ")
                                   + QString::fromUtf8(error.what()),
                               false);
        });
}

void FileManagementState::setPrinting(const QString& key, bool printing)
{
    // Called by the page around each print. While the mark is set, download refuses the key.
    if (printing) printing_.insert(key);
    else printing_.remove(key);
    model_.setBusy(key, PackagedFileModel::PrintingRole, printing);
    emit changed();
}

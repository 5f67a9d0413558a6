/*
 * Writes a document's PDF into an archive tree and works out its path. The path runs from a root
 * (the setting, or a default under the documents folder) to a direction folder, then kind and
 * party folders in the order the setting picks, then the sanitized number. The renderer comes from
 * the instance, or else from a process-wide default guarded by a mutex. Before writing, a hidden
 * owner marker beside an existing PDF is read; if it names another id, the new file takes its own
 * id as a suffix. After the PDF is written, the marker is rewritten with this document's id.
 */
#include "features/facturation/services/document_archive_service.h"

#include "core/platform/platform_paths.h"
#include "core/services/app_settings_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

namespace {

// A hidden marker beside each PDF names the document that owns the file.
QString ownerFile(const QString& pdfPath)
{
    // For example, /a/b/F_12.pdf has its marker at /a/b/.F_12.pdf.owner.
    const QFileInfo info(pdfPath);
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".owner"));
}

// A document without an id gets an empty key, which turns off both the marker check and the marker
// write in archiveDocument.
QString ownerKey(const DocumentBase& d) { return d.id ? QString::number(*d.id) : QString(); }

}  // namespace

QString DocumentArchiveService::defaultArchiveRootPath()
{
    const QString path = QDir(PlatformPaths::documentsDir()).filePath(QStringLiteral("Quillmark Archive"));
    QDir().mkpath(path);
    return path;
}

QString DocumentArchiveService::directionFolder(const DocumentBase& d)
{
    using T = DocumentType;
    // Purchase-side kinds go under Entree. Credit notes and corrective invoices follow their
    // party: towards a fournisseur they go under Entree, otherwise under Sortie. Every other kind
    // goes under Sortie.
    switch (d.documentType) {
    case T::purchaseOrder:
    case T::goodsReceipt:
    case T::purchaseInvoice:
    case T::supplierReturn: return QStringLiteral("Entree");
    case T::creditNote:
    case T::correctiveInvoice:
        return d.partyType == PartyType::fournisseur ? QStringLiteral("Entree") : QStringLiteral("Sortie");
    default: return QStringLiteral("Sortie");
    }
}

QString DocumentArchiveService::sanitizePathPart(const QString& text)
{
    QString s = text.trimmed();
    // Path separators, the characters < > : " | ? * and control characters become underscores, so
    // "A/B: C" becomes "A_B_ C".
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\x{0000}-\\x{001F}]"));
    s.replace(unsafe, QStringLiteral("_"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    s.replace(spaces, QStringLiteral(" "));
    // Trailing dots and spaces are stripped, so "INV..." becomes "INV".
    static const QRegularExpression trailing(QStringLiteral("[. ]+$"));
    s.remove(trailing);
    // "." and ".." would climb out of the folder.
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return QStringLiteral("Sans nom");
    return s;
}

QString DocumentArchiveService::resolveArchiveFile(const DocumentBase& d) const
{
    AppSettingsService& settings = AppSettingsService::instance();
    const std::optional<QString> configured = settings.getDocumentArchiveRoot();
    // A configured root that is blank after trimming counts as unset.
    const QString root =
        configured && !configured->trimmed().isEmpty() ? configured->trimmed() : defaultArchiveRootPath();
    // The kind folder always uses the French name of the type, whatever language is passed
    // anywhere else.
    const QString kind = sanitizePathPart(documentkind::nameInLanguage(d.documentType, QStringLiteral("fr")));
    const QString party = sanitizePathPart(d.partyName);
    const bool partyFirst = settings.getDocumentArchivePartyFirst();
    QDir dir(root);
    QString path = dir.filePath(directionFolder(d));
    // The party-first setting swaps the middle two levels: root/Sortie/<party>/<kind>/<number>.pdf
    // instead of root/Sortie/<kind>/<party>/<number>.pdf.
    path = QDir(path).filePath(partyFirst ? party : kind);
    path = QDir(path).filePath(partyFirst ? kind : party);
    // The number is sanitized as well, so "F/12" is filed as F_12.pdf.
    return QDir(path).filePath(sanitizePathPart(d.documentNumber) + QStringLiteral(".pdf"));
}

namespace {

QMutex& rendererMutex()
{
    // Function-local statics are created on first use, and C++ makes that creation thread-safe.
    static QMutex mutex;
    return mutex;
}

DocumentArchiveService::Renderer& defaultRenderer()
{
    static DocumentArchiveService::Renderer renderer;
    return renderer;
}

}  // namespace

void DocumentArchiveService::setDefaultRenderer(Renderer renderer)
{
    // The lock keeps this assignment from racing a concurrent copy in renderer().
    QMutexLocker lock(&rendererMutex());
    defaultRenderer() = std::move(renderer);
}

DocumentArchiveService::Renderer DocumentArchiveService::renderer() const
{
    // An instance renderer wins. Otherwise a copy of the shared default is returned under the
    // lock, and the mutex is released before the caller renders with it.
    if (renderer_) return renderer_;
    QMutexLocker lock(&rendererMutex());
    return defaultRenderer();
}

QString DocumentArchiveService::archiveDocument(const DocumentBase& d) const
{
    const Renderer render = renderer();
    if (!render) return {};
    QString path = resolveArchiveFile(d);
    // Two documents whose numbers read the same once made safe would share
    // one file; the second gets its id in its name.
    const QString owner = ownerKey(d);
    QFile marker(ownerFile(path));
    // The marker is read only when this document has an id and the PDF already exists. A missing
    // or unreadable marker leaves the plain path, which is then overwritten.
    if (!owner.isEmpty() && QFileInfo::exists(path) && marker.open(QIODevice::ReadOnly)) {
        const QString held = QString::fromUtf8(marker.readAll()).trimmed();
        marker.close();
        // An empty marker counts as unowned.
        if (!held.isEmpty() && held != owner) {
            QString base = path;
            // chop(4) removes ".pdf". With owner 7 and a marker holding 3, F_12.pdf becomes
            // F_12_7.pdf.
            base.chop(4);
            path = base + QStringLiteral("_") + owner + QStringLiteral(".pdf");
        }
    }
    const QFileInfo info(path);
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(info.absolutePath()))
        throw std::runtime_error(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()).toStdString());
    // Rendering happens after the folders exist; an exception from the renderer escapes before any
    // file is opened.
    const QByteArray bytes = render(d);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier PDF in place.
    QSaveFile file(path);
    // A short write counts as a failure, the same as a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    if (!owner.isEmpty()) {
        // Failing to write the marker is ignored, and the PDF's path is still returned.
        QSaveFile ownerOut(ownerFile(path));
        if (ownerOut.open(QIODevice::WriteOnly)) {
            ownerOut.write(owner.toUtf8());
            ownerOut.commit();
        }
    }
    return path;
}

/*
 * Backs the audit trail page. AuditTrailProvider keeps the last loaded entries with a search text
 * and an optional action filter, and any change of these rebuilds AuditEntryModel from the
 * filtered list through refilter(). The model exposes each entry's fields as named roles for the
 * view, plus which single row is open. Loads are numbered so only the newest answer is applied.
 * Exports work on the filtered list as it stands when the export starts.
 */
#include "features/settings/providers/audit_trail_provider.h"

#include "features/settings/models/audit_view.h"
#include "features/settings/providers/settings_work.h"

int AuditEntryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the root has children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant AuditEntryModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end answer an empty QVariant.
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const AuditLogEntry& e = entries_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case DescriptionRole: return e.description;
    case ActionRole: return e.action;
    case EntityTypeRole: return e.entityType;
    case EntityIdRole: return e.entityId;
    case ActorRole: return e.actorName;
    case CreatedAtRole: return e.createdAt;
    case DetailsJsonRole: return AuditService::detailsJson(e.details);
    // True only for the open row; an empty expanded_ matches no row.
    case ExpandedRole: return expanded_ == index.row();
    case ColorRole: return AuditActionStyle::of(e.action).color;
    default: return {};
    }
}

QHash<int, QByteArray> AuditEntryModel::roleNames() const
{
    return {{ActionRole, "action"},         {EntityTypeRole, "entityType"}, {EntityIdRole, "entityId"},
            {DescriptionRole, "description"}, {ActorRole, "actor"},         {CreatedAtRole, "createdAt"},
            {DetailsJsonRole, "details"},   {ExpandedRole, "expanded"},     {ColorRole, "color"}};
}

void AuditEntryModel::reset(QList<AuditLogEntry> entries, std::optional<int> expanded)
{
    beginResetModel();
    entries_ = std::move(entries);
    expanded_ = expanded;
    endResetModel();
}

void AuditEntryModel::setExpanded(std::optional<int> row)
{
    const std::optional<int> before = expanded_;
    expanded_ = row;
    // Notifies the row that closed and the row that opened, so only those delegates repaint; rows
    // beyond the list are skipped.
    for (std::optional<int> r : {before, row})
        if (r && *r < entries_.size()) emit dataChanged(index(*r), index(*r), {ExpandedRole});
}

AuditTrailProvider::AuditTrailProvider(QObject* parent) : QObject(parent) {}

QList<AuditLogEntry> AuditTrailProvider::filtered() const
{
    return auditview::filtered(entries_, query_, action_);
}

QStringList AuditTrailProvider::actionTypes() const
{
    return auditview::actionTypes(entries_);
}

void AuditTrailProvider::load()
{
    // Each load takes a new ticket; an answer whose ticket is no longer the latest belongs to an
    // older load and is dropped.
    const quint64 ticket = ++ticket_;
    loading_ = true;
    emit changed();
    quill::whenDone(
        AuditService::instance().loadEntries(), this,
        [this, ticket](const QList<AuditLogEntry>& entries) {
            if (ticket != ticket_) return;
            entries_ = entries;
            loading_ = false;
            refilter();
        },
        [this, ticket](const QString& error) {
            // On failure the previously loaded entries stay shown.
            if (ticket != ticket_) return;
            loading_ = false;
            emit changed();
            emit loadFailed(QStringLiteral("Failed to load audit trail: ") + error);
        });
}

void AuditTrailProvider::setQuery(const QString& text)
{
    // Normalized first, so "  Login " and "login" are the same search and the second one does not
    // refilter.
    const QString query = text.trimmed().toLower();
    if (query == query_) return;
    query_ = query;
    refilter();
}

void AuditTrailProvider::tapAction(const QString& action)
{
    if (action_ == action) action_.reset();
    else action_ = action;
    refilter();
}

void AuditTrailProvider::clearAction()
{
    action_.reset();
    refilter();
}

void AuditTrailProvider::clearFilters()
{
    query_.clear();
    action_.reset();
    refilter();
}

void AuditTrailProvider::tapCard(int row)
{
    // Tapping the open card closes it; any other tap opens that row alone.
    expanded_ = expanded_ == row ? std::nullopt : std::optional<int>(row);
    model_.setExpanded(expanded_);
    emit changed();
}

void AuditTrailProvider::refilter()
{
    // The open row index is passed to the new model contents as it stands.
    model_.reset(filtered(), expanded_);
    emit changed();
}

void AuditTrailProvider::exportAudit(const QString& format, const FileSaver& saver, const PdfRenderer& pdf,
                                     const std::function<void(const QString&)>& openPdf)
{
    if (exporting_) return;
    exporting_ = true;
    emit changed();
    const QList<AuditLogEntry> list = filtered();
    const QString base = AuditService::defaultExportBaseName();
    // Counted now, so the message reports the entries that were handed to the export.
    const qsizetype count = list.size();
    auto finish = [this] {
        exporting_ = false;
        emit changed();
    };
    auto saveBytes = [this, saver, base, count, format, openPdf, finish](const QByteArray& bytes) {
        try {
            const bool isPdf = format == QLatin1String("pdf");
            const QString path = saver(bytes, base, format, isPdf ? QStringLiteral("application/pdf") : QStringLiteral("text/plain"));
            // An empty path means the save was cancelled: the export ends with no message.
            if (path.isEmpty()) {
                finish();
                return;
            }
            if (isPdf && openPdf) openPdf(path);
            // finish() runs before exported() so listeners already see isExporting() false.
            finish();
            emit exported(QStringLiteral("Exported %1 entries as %2").arg(count).arg(format.toUpper()));
        } catch (const std::exception& e) {
            finish();
            emit exportFailed(QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()));
        }
    };
    // PDF bytes come from the renderer's future; Markdown is built and saved at once on this
    // thread.
    if (format == QLatin1String("pdf")) {
        quill::whenDone(pdf(list), this, saveBytes, [this, finish](const QString& error) {
            finish();
            emit exportFailed(QStringLiteral("Export failed: ") + error);
        });
    } else {
        saveBytes(AuditService::exportToMarkdown(list).toUtf8());
    }
}

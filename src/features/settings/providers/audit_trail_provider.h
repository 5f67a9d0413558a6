#pragma once

#include "core/services/audit_service.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

// The audit entries the page shows (the filtered ones), one row each.
class AuditEntryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ActionRole = Qt::UserRole + 1, EntityTypeRole, EntityIdRole, DescriptionRole, ActorRole, CreatedAtRole,
                DetailsJsonRole, ExpandedRole, ColorRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(QList<AuditLogEntry> entries, std::optional<int> expanded);
    void setExpanded(std::optional<int> row);
    const QList<AuditLogEntry>& entries() const { return entries_; }

private:
    QList<AuditLogEntry> entries_;
    std::optional<int> expanded_;
};

// The state of the audit trail page: the trail as last loaded, the search,
// the action filter, the open card and the export.
class AuditTrailProvider : public QObject
{
    Q_OBJECT
public:
    // Saves the bytes under the base name with the extension; returns the
    // saved file's path, empty when the user cancelled.
    using FileSaver = std::function<QString(const QByteArray& bytes, const QString& baseName, const QString& extension,
                                            const QString& mimeType)>;
    using PdfRenderer = std::function<QFuture<QByteArray>(const QList<AuditLogEntry>&)>;

    explicit AuditTrailProvider(QObject* parent = nullptr);

    AuditEntryModel* model() { return &model_; }
    const QList<AuditLogEntry>& entries() const { return entries_; }
    QList<AuditLogEntry> filtered() const;
    QStringList actionTypes() const;
    bool isLoading() const { return loading_; }
    bool isExporting() const { return exporting_; }
    QString query() const { return query_; }
    const std::optional<QString>& selectedAction() const { return action_; }
    std::optional<int> expanded() const { return expanded_; }

    void load();
    void setQuery(const QString& text);
    // Selects the action, or clears the filter when it is the selected one.
    void tapAction(const QString& action);
    void clearAction();
    void clearFilters();
    void tapCard(int row);
    // Exports the shown entries as "md" or "pdf".
    void exportAudit(const QString& format, const FileSaver& saver, const PdfRenderer& pdf,
                     const std::function<void(const QString& path)>& openPdf);

signals:
    void changed();
    void loadFailed(const QString& message);
    void exported(const QString& message);
    void exportFailed(const QString& message);

private:
    void refilter();

    AuditEntryModel model_;
    QList<AuditLogEntry> entries_;
    QString query_;
    std::optional<QString> action_;
    std::optional<int> expanded_;
    bool loading_ = true;
    bool exporting_ = false;
    quint64 ticket_ = 0;
};

/*
 * Table model of client analytics rows held as maps. setRows swaps in the rows and the average
 * spend together in one model reset. setCurrency emits no signal, and the new currency is used
 * when cells are next read. Every cell is computed on demand through the clientanalytics helpers,
 * and a row's tier comes from its spend compared with the stored average. Custom roles give views
 * the whole row map and the tier as an integer.
 */
#include "features/client/providers/client_analytics_model.h"

#include "core/l10n/app_localizations.h"

namespace ca = clientanalytics;

ClientAnalyticsModel::ClientAnalyticsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ClientAnalyticsModel::setRows(const QList<QVariantMap>& rows, double averageSpent)
{
    beginResetModel();
    rows_ = rows;
    averageSpent_ = averageSpent;
    endResetModel();
}

int ClientAnalyticsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ClientAnalyticsModel::columnCount(const QModelIndex& parent) const
{
    // columnCount_ is the last enum value, so it equals the number of columns listed before it.
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ClientAnalyticsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const QVariantMap& row = rows_.at(index.row());
    // The tier is computed before the role is checked, because the tier role and the tier column
    // both need it.
    const ca::Tier tier = ca::tierOf(ca::spentOf(row), averageSpent_);
    if (role == RowRole) return row;
    if (role == TierRole) return int(tier);
    // Name and tier are aligned to the leading edge and the figures to the trailing edge; both
    // edges swap in right-to-left layouts.
    if (role == Qt::TextAlignmentRole)
        return index.column() == nameColumn || index.column() == tierColumn
                   ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                   : QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
    // Tooltips show the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case nameColumn: return ca::nameOf(row);
    case tierColumn: return ca::tierWord(tier);
    case spentColumn: return ca::money(ca::spentOf(row), currency_);
    case transactionsColumn: {
        const QString text = ca::transactionsText(row);
        // A row whose transactions text is empty shows 0.
        return text.isEmpty() ? QStringLiteral("0") : text;
    }
    case aovColumn: return ca::money(ca::averageOrderOf(row), currency_);
    // One decimal and a percent sign, e.g. 12.36 shows as 12.4%.
    case contributionColumn: return QString::number(ca::contributionOf(row), 'f', 1) + QLatin1Char('%');
    default: return {};
    }
}

QVariant ClientAnalyticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other orientations and roles fall back to the base class, which gives vertical headers their
    // 1-based row numbers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case nameColumn: return tr3(QStringLiteral("Nom du client"), QStringLiteral("Client Name"), QStringLiteral("اسم العميل"));
    case tierColumn: return tr3(QStringLiteral("Niveau"), QStringLiteral("Tier"), QStringLiteral("المستوى"));
    case spentColumn: return tr3(QStringLiteral("Total dépensé"), QStringLiteral("Total Spent"), QStringLiteral("إجمالي الإنفاق"));
    case transactionsColumn: return tr3(QStringLiteral("Transactions"), QStringLiteral("Transactions"), QStringLiteral("المعاملات"));
    case aovColumn:
        return tr3(QStringLiteral("Valeur moyenne des commandes"), QStringLiteral("Average Order Value"),
                   QStringLiteral("متوسط قيمة الطلب"));
    case contributionColumn: return tr3(QStringLiteral("Contribution"), QStringLiteral("Contribution"), QStringLiteral("المساهمة"));
    default: return {};
    }
}

#pragma once

#include "features/client/services/client_analytics.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>

// The client figures of the analytics screen, one row per client in the
// screen's order: name, tier, total spent, number of sales, average order
// value and contribution.
class ClientAnalyticsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { nameColumn, tierColumn, spentColumn, transactionsColumn, aovColumn, contributionColumn, columnCount_ };
    enum Role { RowRole = Qt::UserRole + 1, TierRole };

    explicit ClientAnalyticsModel(QObject* parent = nullptr);

    // The rows and the average spend that decides their tiers.
    void setRows(const QList<QVariantMap>& rows, double averageSpent);
    void setCurrency(const QString& currency) { currency_ = currency; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantMap> rows_;
    double averageSpent_ = 0;
    QString currency_ = QStringLiteral("DZD");
};

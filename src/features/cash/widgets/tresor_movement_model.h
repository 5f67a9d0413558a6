#pragma once

#include "features/cash/models/tresor.h"

#include <QAbstractTableModel>

// The movements of a safe in four columns: type (with description and
// terminal), amount, balance after, date.
class TresorMovementModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void reset(const QList<TresorTransaction>& movements, const QString& currency);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TresorTransaction> movements_;
    QString currency_;
};

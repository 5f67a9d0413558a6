/*
 * Table model of a safe's movements. reset swaps in the whole list and the currency in one model
 * reset, and views read four columns from the stored list. Amounts and balances are formatted with
 * the currency given at the last reset, and the amount column is also coloured by sign.
 */
#include "features/cash/widgets/tresor_movement_model.h"

#include "features/cash/services/cash_figures.h"

#include <QColor>

void TresorMovementModel::reset(const QList<TresorTransaction>& movements, const QString& currency)
{
    beginResetModel();
    movements_ = movements;
    currency_ = currency;
    endResetModel();
}

int TresorMovementModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: only the root has rows, and child indexes report none.
    return parent.isValid() ? 0 : int(movements_.size());
}

int TresorMovementModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TresorMovementModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end of the list yield an empty value.
    if (!index.isValid() || index.row() >= movements_.size()) return {};
    const TresorTransaction& m = movements_[index.row()];
    // Only the amount column is coloured. One colour covers zero or more and the other covers
    // negatives, so a zero movement takes the non-negative colour.
    if (role == Qt::ForegroundRole && index.column() == 1)
        return m.amount >= 0 ? QColor(0x15, 0x80, 0x3D) : QColor(0xB9, 0x1C, 0x1C);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case 0: {
        QString text = cashfig::typeLabel(m.transactionType);
        // The description gets its own line only when it is present and non-empty. The terminal
        // follows it, e.g. type, then description, then "POS #3" for posId 3.
        if (m.description && !m.description->isEmpty()) text += QLatin1Char('\n') + *m.description;
        if (m.posId) text += QStringLiteral("\nPOS #%1").arg(*m.posId);
        return text;
    }
    case 1: return cashfig::frenchMoney(m.amount, currency_);
    case 2: return cashfig::frenchMoney(m.balanceAfter, currency_);
    case 3: return m.transactionDate.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    return {};
}

QVariant TresorMovementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Headers are fixed English texts, in the same column order as data().
    static const char* names[] = {"TYPE", "AMOUNT", "BALANCE AFTER", "DATE"};
    return section >= 0 && section < 4 ? QString::fromLatin1(names[section]) : QVariant();
}

#pragma once

#include "features/pos/models/pos_cart_line.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class PosSaleProvider;

// The lines of one sale window's cart, one row per line, for the cart
// panel's views. It follows the window while others open and close, and
// turns each change of the cart into the smallest model change: an edited
// line repaints its row only, an added or removed line inserts or removes
// one row, a new selection repaints the two rows concerned.
class PosCartLineModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { SelectedRole = Qt::UserRole + 1, DepotRole };

    PosCartLineModel(PosSaleProvider* sale, int window, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const PosCartLine& lineAt(int row) const { return lines_.at(row); }
    int selectedRow() const { return selected_; }
    // The window shown now, or -1 when it is gone.
    int window() const;
    void setWindow(int window);
    PosSaleProvider* sale() const;

    // Two lines show the same.
    static bool sameContent(const PosCartLine& a, const PosCartLine& b);

public slots:
    void sync();

private:
    QPointer<PosSaleProvider> sale_;
    quint64 key_ = 0;
    int lastIndex_ = 0;
    QList<PosCartLine> lines_;
    int selected_ = -1;
};

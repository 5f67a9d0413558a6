#pragma once

#include "features/depot/models/depot.h"

#include <QToolButton>
#include <optional>

class QMenu;

// The warehouse chooser beside the product search: the warehouse sold from,
// a menu of the others and, when offered, "Show all products". Hidden with
// fewer than two warehouses.
class PosDepotSelector : public QToolButton
{
    Q_OBJECT
public:
    explicit PosDepotSelector(QWidget* parent = nullptr);

    void setDepots(const QList<Depot>& depots);
    void setSelectedDepotId(std::optional<qint64> id);
    void setShowAllProducts(bool on);
    void setShowAllOption(bool offered);

    const QList<Depot>& depots() const { return depots_; }
    // Whether the selector takes part in the search row at all.
    bool isOffered() const { return depots_.size() >= 2; }
    // The menu as it would open now (rebuilt on each opening).
    QMenu* buildMenu();
    // Acts on a menu value: "depot:<id>" or "show_all"; anything else is ignored.
    void choose(const QString& value);

signals:
    void depotSelected(qint64 id);
    void showAllToggled();

private:
    void refresh();

    QList<Depot> depots_;
    std::optional<qint64> selected_;
    bool showAll_ = false;
    bool showAllOption_ = false;
    QMenu* menu_;
};

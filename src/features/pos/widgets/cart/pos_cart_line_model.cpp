/*
 * Mirrors the cart of one sale window as a list model and keeps it in step with the sale
 * provider's changed signal. The window is remembered by its key plus the last index it had. sync
 * finds that window again, copies its cart and selected index, and compares the new list with the
 * held one. Edited rows get dataChanged, and a single line added or removed at one place becomes a
 * one-row insert or remove. Any other change resets the model. sameContent decides what counts as
 * a change.
 */
#include "features/pos/widgets/cart/pos_cart_line_model.h"

#include "features/pos/providers/pos_sale_provider.h"

PosCartLineModel::PosCartLineModel(PosSaleProvider* sale, int window, QObject* parent)
    : QAbstractListModel(parent), sale_(sale)
{
    setWindow(window);
    // sale_ is a QPointer, so once the provider is destroyed the other methods see null and behave
    // as if no window is shown.
    if (sale) connect(sale, &PosSaleProvider::changed, this, &PosCartLineModel::sync);
}

PosSaleProvider* PosCartLineModel::sale() const
{
    return sale_.data();
}

int PosCartLineModel::window() const
{
    if (!sale_) return -1;
    // The lookup goes by key, so windows closing before this one shift its index without losing
    // it.
    const int w = sale_->windowIndexOfKey(key_);
    if (w >= 0) return w;
    // The window closed: its place goes to the one that took it.
    return sale_->windowCount() > 0 ? std::min(lastIndex_, sale_->windowCount() - 1) : -1;
}

void PosCartLineModel::setWindow(int window)
{
    // An index outside the provider's windows is ignored and the current key is kept.
    if (!sale_ || window < 0 || window >= sale_->windowCount()) return;
    key_ = sale_->window(window).key;
    lastIndex_ = window;
    sync();
}

int PosCartLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant PosCartLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const PosCartLine& line = lines_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return line.service ? line.service->name : line.product.name;
    case SelectedRole: return index.row() == selected_;
    // A line with no depot gives an empty QVariant rather than an id.
    case DepotRole: return line.depotId ? QVariant(*line.depotId) : QVariant();
    default: return {};
    }
}

bool PosCartLineModel::sameContent(const PosCartLine& a, const PosCartLine& b)
{
    // Service fields are only read when both lines are services; the isService() equality checked
    // just before guarantees b.service is present whenever a.service is.
    return a.product.id == b.product.id && a.product.name == b.product.name && a.quantity == b.quantity
           && a.unitPrice == b.unitPrice && a.total == b.total && a.level == b.level && a.unitName == b.unitName
           && a.variantId == b.variantId && a.priceType == b.priceType && a.customPrice == b.customPrice
           && a.isDiscountApplied == b.isDiscountApplied && a.customDiscountPercentage == b.customDiscountPercentage
           && a.customDiscountAmount == b.customDiscountAmount && a.depotId == b.depotId && a.weighed == b.weighed
           && a.product.imagePaths == b.product.imagePaths && a.isService() == b.isService()
           && (!a.isService()
               || (a.service->id == b.service->id && a.service->name == b.service->name
                   && a.service->serviceType() == b.service->serviceType() && a.discount == b.discount
                   && a.notes == b.notes && a.deviceInfo == b.deviceInfo && a.durationMinutes == b.durationMinutes));
}

void PosCartLineModel::sync()
{
    const int w = window();
    if (w >= 0) {
        // Follow the window that now stands in this place.
        key_ = sale_->window(w).key;
        lastIndex_ = w;
    }
    const QList<PosCartLine> next = w >= 0 ? sale_->window(w).cart : QList<PosCartLine>();
    const int nextSelected = w >= 0 ? sale_->window(w).selectedIndex : -1;
    const qsizetype before = lines_.size(), after = next.size();
    // Checks count lines pairwise, starting at fromOld in the held list and fromNew in the new
    // one.
    const auto equalRange = [&](qsizetype fromOld, qsizetype fromNew, qsizetype count) {
        for (qsizetype k = 0; k < count; ++k)
            if (!sameContent(lines_.at(fromOld + k), next.at(fromNew + k))) return false;
        return true;
    };
    int oldSelected = selected_;
    // The selection is updated before any row signal, so data() on a repainted row already reports
    // the new selection.
    selected_ = nextSelected;
    if (after == before) {
        for (qsizetype k = 0; k < after; ++k) {
            if (sameContent(lines_.at(k), next.at(k))) continue;
            lines_[k] = next.at(k);
            emit dataChanged(index(int(k)), index(int(k)));
        }
    } else if (after == before + 1 || after == before - 1) {
        // Where the two lists first differ is where the line came or went.
        const qsizetype common = std::min(before, after);
        qsizetype at = 0;
        while (at < common && sameContent(lines_.at(at), next.at(at))) ++at;
        // Example: held [A,B,C], new [A,X,B,C]. The scan stops at 1, and equalRange(1, 2, 2)
        // matches B,C against B,C, so only X is inserted at row 1.
        if (after > before && equalRange(at, at + 1, before - at)) {
            beginInsertRows({}, int(at), int(at));
            lines_.insert(at, next.at(at));
            endInsertRows();
            // The old selected row moves with the rows it sat among, so the repaint below hits the
            // row it now occupies.
            if (oldSelected >= at) ++oldSelected;
        } else if (after < before && equalRange(at + 1, at, after - at)) {
            beginRemoveRows({}, int(at), int(at));
            lines_.removeAt(at);
            endRemoveRows();
            if (oldSelected > at) --oldSelected;
        } else {
            // The count differs by one but more than one place changed, so row-level signals
            // cannot describe it.
            beginResetModel();
            lines_ = next;
            endResetModel();
            return;
        }
    } else {
        // After a reset the views query every row again, so the selection repaint below is not
        // needed.
        beginResetModel();
        lines_ = next;
        endResetModel();
        return;
    }
    // Both the old and the new selected rows repaint; -1 and rows past the end are skipped.
    if (oldSelected != selected_) {
        for (const int row : {oldSelected, selected_})
            if (row >= 0 && row < lines_.size()) emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

#pragma once

#include "features/client/services/client_analytics.h"

#include <QStyledItemDelegate>

class QPainter;

namespace clientanalyticsviews {

QColor tierColour(clientanalytics::Tier tier);
// A star filled to `fill` (0, 0.5 or 1) of its width, from its start side.
void paintStar(QPainter& painter, const QRectF& box, const QColor& colour, double fill, bool rightToLeft);
// The tier's star and word from the start of `rect`; the width used.
int paintTierBadge(QPainter& painter, const QRect& rect, clientanalytics::Tier tier, const QFont& font, bool rightToLeft);

}  // namespace clientanalyticsviews

// The tier column: the star and the word in the tier's colour.
class ClientTierDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One client as a card, for narrow windows: the name with its tier, the
// total and the number of sales, the average order and the contribution.
class ClientAnalyticsCardDelegate : public QStyledItemDelegate
{
public:
    ClientAnalyticsCardDelegate(const QString& currency, QObject* parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString currency_;
};

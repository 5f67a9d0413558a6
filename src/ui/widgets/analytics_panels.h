#pragma once

#include "ui/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QChartView;
class QFrame;
class QLabel;
class QTableView;
class QWidget;

// The building blocks of the analytics detail pages (products, clients):
// rounded cards, the totals, the recommended actions, the chart of the
// leading rows and the ranking table, so that every such page looks and
// behaves alike.
namespace ui::analytics {

// A rounded card on the page; a tint colours its fill and border lightly.
QFrame* card(QWidget* parent, const QColor& tint = {});
// The title of a card.
QLabel* heading(const QString& text, QWidget* parent);

// One total: the icon in a tinted square beside the label and, under it, the
// value, whose label is handed back through `value` (object name
// "summaryValue").
QFrame* summaryCard(const QString& text, Icon icon, const QColor& colour, QWidget* parent, QLabel** value);

// One recommended action: the icon and the title in the colour, the message
// on at most three lines, and the examples on one line when there are any.
QFrame* actionCard(const QString& title, const QString& message, const QStringList& examples, const QColor& colour,
                   Icon icon);

// Puts on `view` a bar chart of `values` under their `labels`, with a money
// scale of five steps up to 1.2 times the highest value (100 when there is
// nothing to show) and, on hover, the row's full name and amount. Bars stay
// about 20 pixels wide. Returns the top of the scale.
double showRankingBars(QChartView* view, const QStringList& labels, const QList<double>& values,
                       const QStringList& names, const std::function<QString(double)>& money);

// The ranking table's shared look: read-only, no grid or frame, rows of two
// lines, every row shown (the page scrolls), clickable header with a sort
// indicator, at least `minimumSection` pixels a column.
void setUpRankingTable(QTableView* table, int minimumSection);

}  // namespace ui::analytics

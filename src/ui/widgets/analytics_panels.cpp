/*
 * Builds the pieces of analytics pages: tinted cards, headings, summary and action cards, a
 * ranking bar chart and the setup of ranking tables. Each piece reads AppTheme::current() or the
 * adaptive helpers once, when it is built, and writes those colours into style sheets or chart
 * settings, so a later theme change reaches it only when it is built again. Most widgets are
 * created under the given parent; the card from actionCard has none and is left to the caller.
 * showRankingBars replaces the chart in an existing view and returns the top of its value axis.
 */
#include "ui/widgets/analytics_panels.h"

#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/elided_label.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace ui::analytics {

// An invalid tint gives the scheme's card and divider colours; a valid one gives the tint at 8% as
// the fill and 35% as the border. The object-name selector keeps the rule from reaching nested
// QFrames.
QFrame* card(QWidget* parent, const QColor& tint)
{
    const ThemeData& theme = AppTheme::current();
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("analyticsCard"));
    const QColor fill = tint.isValid() ? withOpacity(tint, 0.08) : theme.card;
    const QColor border = tint.isValid() ? withOpacity(tint, 0.35) : theme.divider;
    frame->setStyleSheet(QStringLiteral("QFrame#analyticsCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(cssColor(fill), cssColor(border)));
    return frame;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; background: transparent; border: none;"));
    return label;
}

// The value label starts empty; when value is non-null it receives that label so the caller can
// set the figure later. The muted text colour is judged from parent, or from the stored scheme
// when parent is null.
QFrame* summaryCard(const QString& text, Icon icon, const QColor& colour, QWidget* parent, QLabel** value)
{
    QFrame* frame = card(parent);
    auto* l = new QHBoxLayout(frame);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(12);
    l->addWidget(new IconBadge(icon, colour, withOpacity(colour, 0.14), 44, frame, IconBadge::Shape::RoundedSquare));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new ElidedLabel(text, frame);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent; border: none;")
                             .arg(cssColor(adaptiveMutedText(parent))));
    auto* figure = new ElidedLabel(QString(), frame);
    figure->setObjectName(QStringLiteral("summaryValue"));
    figure->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; background: transparent; border: none;"));
    texts->addWidget(label);
    texts->addWidget(figure);
    l->addLayout(texts, 1);
    if (value) *value = figure;
    return frame;
}

QFrame* actionCard(const QString& title, const QString& message, const QStringList& examples, const QColor& colour,
                   Icon icon)
{
    // No parent: the caller must put the card into a layout or give it one.
    QFrame* frame = card(nullptr, colour);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(12, 8, 12, 8);
    l->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* mark = new QLabel(frame);
    mark->setPixmap(pixmap(icon, colour, 18));
    mark->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    top->addWidget(mark);
    auto* titleLabel = new ElidedLabel(title, frame);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 600; color: %1; background: transparent; border: none;")
                                  .arg(cssColor(colour.darker(130))));
    top->addWidget(titleLabel, 1);
    l->addLayout(top);
    auto* text = new QLabel(message, frame);
    text->setObjectName(QStringLiteral("actionMessage"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Caps the message at three lines of the label's current font.
    text->setMaximumHeight(3 * text->fontMetrics().lineSpacing());
    text->setStyleSheet(QStringLiteral("font-size: 12px; background: transparent; border: none;"));
    l->addWidget(text, 1);
    if (!examples.isEmpty()) {
        // Examples share one elided line; for example {"A","B"} gives "A  |  B". An empty list
        // adds no line.
        auto* items = new ElidedLabel(examples.join(QStringLiteral("  |  ")), frame);
        items->setObjectName(QStringLiteral("actionItems"));
        items->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; background: transparent; border: none;"));
        l->addWidget(items);
    }
    return frame;
}

// Entries beyond the shorter of labels and values are ignored, and names appear only in tooltips.
// The returned axis top tells the caller the scale.
double showRankingBars(QChartView* view, const QStringList& labels, const QList<double>& values,
                       const QStringList& names, const std::function<QString(double)>& money)
{
    const ThemeData& theme = AppTheme::current();
    const qsizetype bars = std::min(labels.size(), values.size());
    double highest = 0;
    QStringList categories;
    for (qsizetype n = 0; n < bars; ++n) {
        highest = std::max(highest, values.at(n));
        // The axis needs distinct categories; equal names differ by an
        // invisible mark.
        QString category = labels.at(n);
        while (categories.contains(category)) category += QChar(0x200B);
        categories << category;
    }
    // Example: a highest value of 500 gives a top of 600 and ticks at 0, 150, 300, 450 and 600; no
    // bars, or no positive value, gives 100.
    const double top = bars == 0 ? 100.0 : (highest > 0 ? 1.2 * highest : 100.0);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setLocalizeNumbers(false);
    auto* set = new QBarSet(QString());
    set->setColor(theme.primary);
    set->setBorderColor(theme.primary);
    for (qsizetype n = 0; n < bars; ++n) *set << values.at(n);
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);

    auto* x = new QBarCategoryAxis;
    // An empty axis gets one blank category.
    x->append(categories.isEmpty() ? QStringList{QString()} : categories);
    x->setLabelsAngle(-90);
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    x->setLabelsColor(theme.onSurface);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    // Amounts in the currency format: a category axis with a label on each
    // of five steps.
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int step = 0; step <= 4; ++step) {
        const double value = top * step / 4.0;
        // Each label gets as many invisible marks as its step number, so the five labels stay
        // distinct even when money formats two values alike.
        y->append(money(value) + QString(step, QChar(0x200B)), value);
    }
    y->setRange(0, top);
    y->setLineVisible(false);
    y->setGridLinePen(QPen(theme.divider, 1));
    y->setLabelsColor(theme.onSurface);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);

    // About 20 pixels per bar, whatever the width of the plot.
    auto fitBars = [chart, series, count = std::max<qsizetype>(1, bars)] {
        const double slot = chart->plotArea().width() / double(count);
        series->setBarWidth(slot > 0 ? std::clamp(20.0 / slot, 0.05, 1.0) : 0.5);
    };
    QObject::connect(chart, &QChart::plotAreaChanged, series, fitBars);
    // The tooltip's widget is held weakly, so a deleted view gives null instead of a dangling
    // pointer.
    QPointer<QChartView> tipOwner(view);
    QObject::connect(set, &QBarSet::hovered, view,
                     [tipOwner, names, values = values.mid(0, bars), money](bool on, int index) {
                         if (!on || index < 0 || index >= values.size()) {
                             QToolTip::hideText();
                             return;
                         }
                         const QString name = index < names.size() ? names.at(index) : QString();
                         QToolTip::showText(QCursor::pos(), name + QLatin1Char('\n') + money(values.at(index)), tipOwner);
                     });

    // A chart reads left to right in every language.
    view->setLayoutDirection(Qt::LeftToRight);
    // setChart releases the previous chart without deleting it, so it is deleted below, and only
    // when it is a different object.
    QChart* old = view->chart();
    view->setChart(chart);
    // Sets the bar width once now; later layouts call it through plotAreaChanged.
    fitBars();
    if (old && old != chart) delete old;
    return top;
}

// Rows fit two text lines plus 14 pixels, the vertical scroll bar is always off, and a horizontal
// one appears only when needed. Header sections are clickable, show a sort indicator and are never
// narrower than minimumSection.
void setUpRankingTable(QTableView* table, int minimumSection)
{
    const ThemeData& theme = AppTheme::current();
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideRight);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(2 * table->fontMetrics().height() + 14);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(minimumSection);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; padding: 6px; border: none; font-weight: 600; }")
                              .arg(cssColor(withOpacity(theme.primary, 0.08))));
}

}  // namespace ui::analytics

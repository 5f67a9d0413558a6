/*
 * A tool button that opens a menu of depots. setDepots and setSelectedDepotId store their state,
 * then refresh the button's visibility, icon and label. The menu is rebuilt from the stored state
 * each time it is about to show. Each action carries a string value, which choose turns into
 * depotSelected or showAllToggled. Choosing does not change the button's own selection; that waits
 * for setSelectedDepotId. The show-all settings are only stored and take effect at the next menu
 * build.
 */
#include "features/pos/widgets/product_area/pos_depot_selector.h"

#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QMenu>

PosDepotSelector::PosDepotSelector(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("posDepotSelector"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Instant popup opens the menu on any click instead of needing the arrow.
    setPopupMode(QToolButton::InstantPopup);
    setMinimumWidth(170);
    setMaximumWidth(240);
    setFixedHeight(40);
    setIconSize(QSize(20, 20));
    setToolTip(AppLocalizations::of().text(QStringLiteral("Dépôt"), QStringLiteral("Depot"),
                                           QStringLiteral("مستودع")));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("posDepotMenu"));
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] { buildMenu(); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { choose(action->data().toString()); });
    const ThemeData& theme = AppTheme::current();
    // Room for the menu arrow at the end side, in either direction.
    const bool rtl = AppLocalizations::of().isRightToLeft();
    // The padding sides and the indicator's side swap with the layout direction.
    setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; padding: 0 %2px 0 %3px; }"
                                 "QToolButton::menu-indicator { subcontrol-origin: padding;"
                                 " subcontrol-position: %4 center; %4: 8px; }")
                      .arg(cssColor(withOpacity(theme.divider, 0.9)))
                      .arg(rtl ? 8 : 26)
                      .arg(rtl ? 26 : 8)
                      .arg(rtl ? QStringLiteral("left") : QStringLiteral("right")));
    // The button stays hidden until refresh finds at least two depots.
    setVisible(false);
}

void PosDepotSelector::setDepots(const QList<Depot>& depots)
{
    depots_ = depots;
    refresh();
}

void PosDepotSelector::setSelectedDepotId(std::optional<qint64> id)
{
    selected_ = id;
    refresh();
}

void PosDepotSelector::setShowAllProducts(bool on)
{
    // This value is only stored; it is read the next time the menu is built.
    showAll_ = on;
}

void PosDepotSelector::setShowAllOption(bool offered)
{
    // This value is only stored; it takes effect at the next menu build.
    showAllOption_ = offered;
}

void PosDepotSelector::refresh()
{
    setVisible(isOffered());
    // With no depots, the button keeps its earlier icon and text.
    if (depots_.isEmpty()) return;
    // The first depot is shown when there is no selection or the selected id is not in the list.
    const Depot* shown = &depots_.first();
    for (const Depot& d : depots_)
        if (selected_ && d.id == *selected_) shown = &d;
    const ThemeData& theme = AppTheme::current();
    setIcon(ui::icon(ui::Icon::warehouse, theme.primary, 20));
    // Room for the icon, the padding and the menu arrow.
    setText(fontMetrics().elidedText(shown->name, Qt::ElideRight, maximumWidth() - 70));
}

QMenu* PosDepotSelector::buildMenu()
{
    // The menu is rebuilt from scratch so the check icon follows the current selection.
    menu_->clear();
    const ThemeData& theme = AppTheme::current();
    for (const Depot& d : depots_) {
        const bool current = selected_ && d.id == *selected_;
        QAction* action = menu_->addAction(current ? ui::icon(ui::Icon::checkCircle, theme.primary, 20)
                                                   : ui::icon(ui::Icon::warehouse, adaptiveMutedText(this), 20),
                                           d.name);
        // The action's value is read back by choose as "depot:<id>".
        action->setData(QStringLiteral("depot:") + QString::number(d.id));
    }
    if (showAllOption_) {
        menu_->addSeparator();
        QAction* all = menu_->addAction(QStringLiteral("Show all products"));
        all->setCheckable(true);
        // The check state comes from the stored show-all value; toggling only emits a signal.
        all->setChecked(showAll_);
        all->setData(QStringLiteral("show_all"));
    }
    return menu_;
}

void PosDepotSelector::choose(const QString& value)
{
    if (value == QLatin1String("show_all")) {
        emit showAllToggled();
        return;
    }
    if (!value.startsWith(QLatin1String("depot:"))) return;
    bool ok = false;
    // Skipping 6 characters drops "depot:"; a value whose id does not parse, such as "depot:x",
    // emits nothing.
    const qint64 id = value.mid(6).toLongLong(&ok);
    if (ok) emit depotSelected(id);
}

/*
 * Two modal pickers for the warehouse screens. The user picker turns each candidate into a
 * clickable row with an avatar, the name, the role and the warehouse found by id among the given
 * depots; a click stores that candidate and accepts the dialog, which the caller then reads
 * through chosen(). The range picker pairs two calendars, the first bounding the second from
 * below, and the caller reads first() and last() once exec() returns.
 */
#include "features/depot/widgets/depot_dialogs.h"

#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/depot/widgets/depot_parts.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

DepotAssignUserDialog::DepotAssignUserDialog(const QList<User>& candidates, const QList<Depot>& depots, QWidget* parent)
    : QDialog(parent), candidates_(candidates)
{
    setWindowTitle(tr3("Assigner un utilisateur", "Assign User", "تعيين مستخدم"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    layout->addWidget(title);
    // With no candidates only the notice is shown and no row exists, so chosen() stays empty
    // whatever way the dialog is closed.
    if (candidates_.isEmpty()) {
        layout->addWidget(new QLabel(tr3("Aucune donnée disponible", "No data available", "لا توجد بيانات متاحة"), this));
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int n = 0; n < candidates_.size(); ++n) {
        const User& u = candidates_[n];
        QString warehouse = QStringLiteral("—");
        // A user without a depot id keeps the dash; if several depots share the id, the last one
        // listed gives the name.
        for (const Depot& d : depots) {
            if (u.depotId && d.id == *u.depotId) warehouse = d.name;
        }
        auto* option = new QPushButton(list);
        option->setProperty("flat", true);
        // Names run candidate0, candidate1, … in list order, matching the index choose() takes.
        option->setObjectName(QStringLiteral("candidate%1").arg(n));
        option->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border-radius: 8px; }"
                                             "QPushButton:hover { background: %1; }")
                                  .arg(cssColor(adaptiveMutedSurface(this))));
        option->setMinimumHeight(52);
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(8, 4, 8, 4);
        row->addWidget(new DepotAvatar(u.username, AppPermissionService::isAdmin(u.role), 18, option));
        // The label is rich text, so the name, role and warehouse are escaped to be shown
        // literally.
        auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span>%2 · %3</span>")
                                    .arg(u.username.toHtmlEscaped(), u.role.toHtmlEscaped(), warehouse.toHtmlEscaped()),
                                option);
        // Clicks pass through the label to the button beneath, so the whole row responds.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        // n is captured by value, so each row keeps its own index after the loop ends.
        connect(option, &QPushButton::clicked, this, [this, n] { choose(n); });
        rows->addWidget(option);
    }
    rows->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

void DepotAssignUserDialog::choose(int index)
{
    // An index outside the list leaves the dialog open and chosen() unchanged.
    if (index < 0 || index >= candidates_.size()) return;
    chosen_ = candidates_[index];
    accept();
}

DepotRangeDialog::DepotRangeDialog(const QDate& first, const QDate& last, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr3("Période", "Period", "الفترة"));
    auto* layout = new QVBoxLayout(this);
    auto* calendars = new QHBoxLayout;
    auto calendar = [this, calendars](const QString& caption) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, this));
        auto* c = new QCalendarWidget(this);
        c->setMinimumDate(QDate(2000, 1, 1));
        // The upper bound is the day the dialog was built, not the day a date is picked.
        c->setMaximumDate(QDate::currentDate());
        c->setGridVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        column->addWidget(c);
        calendars->addLayout(column);
        return c;
    };
    first_ = calendar(tr3("Du", "From", "من"));
    last_ = calendar(tr3("Au", "To", "إلى"));
    layout->addLayout(calendars);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    cancel->setProperty("flat", true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("confirmRange"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The last day never comes before the first.
    connect(first_, &QCalendarWidget::selectionChanged, this, [this] {
        last_->setMinimumDate(first_->selectedDate());
    });
    // Runs after the signal is connected, so the initial first date also bounds the last calendar.
    setRange(first, last);
}

QDate DepotRangeDialog::first() const { return first_->selectedDate(); }
QDate DepotRangeDialog::last() const { return last_->selectedDate(); }

void DepotRangeDialog::setRange(const QDate& first, const QDate& last)
{
    first_->setSelectedDate(first);
    // Set directly as well: a calendar starts on today, so a first date equal to today emits no
    // selectionChanged and the connected update would not run.
    last_->setMinimumDate(first);
    last_->setSelectedDate(last);
}

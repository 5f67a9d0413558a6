/*
 * Loads the payroll reminder's on/off flag, day of month and time from the app settings service,
 * shows them in a switch card, a day combo box, a time button and a live preview line, and writes
 * them back on save. The constructor builds a two-page stack: a loading placeholder first, then
 * the scrolled body. A queued load call fills the three members and flips to the body. Each user
 * edit (toggle, day box, time picker) changes a member and then calls refresh, which re-derives
 * the widgets' look and text from enabled_, day_, time_ and saving_. placeCards rearranges the day
 * and time cards whenever the page is resized.
 */
#include "features/settings/widgets/payroll_reminder_settings.h"

#include "core/l10n/app_localizations.h"
#include "core/services/app_settings_service.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace settingsui;

namespace {

const QColor kAmber(0xFFF59E0B);

// Uses the app's chosen language rather than the system locale, so the same time reads in the
// short format of the language the user picked.
QString timeText(const QTime& time)
{
    return QLocale(AppLocalizations::of().localeName()).toString(time, QLocale::ShortFormat);
}

// Makes a word-wrapping label styled only by pixel size, weight and colour, with a transparent
// background and no border so it blends into whatever card holds it.
QLabel* plain(const QString& text, int px, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
                         .arg(cssColor(color))
                         .arg(px)
                         .arg(weight));
    return l;
}

}  // namespace

// The function-local static is one picker shared by every instance, so assigning through the
// returned reference changes all later pickTime calls. The default shows a modal HH:mm editor that
// starts at the given time and returns nullopt unless the dialog is accepted.
std::function<std::optional<QTime>(QWidget*, const QTime&)>& PayrollReminderSettings::timePicker()
{
    static std::function<std::optional<QTime>(QWidget*, const QTime&)> picker =
        [](QWidget* parent, const QTime& start) -> std::optional<QTime> {
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Time"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new QTimeEdit(start, &dialog);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // The editor is a child of the stack-allocated dialog, so it is still alive here after
        // exec returns and its time can be read.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return edit->time();
    };
    return picker;
}

PayrollReminderSettings::PayrollReminderSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("payrollReminderSettings"));
    const bool dark = isDark();
    // Index 0 is the loading placeholder and index 1 the body; load switches to 1, so the order of
    // the two addWidget calls below matters.
    stack_ = new QStackedLayout(this);
    auto* loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(plain(QStringLiteral("…"), 20, 400, mutedText(), loading), 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    auto* body = new QWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // column is dereferenced right after this call, relying on settingsScrollPage to set it
    // through the out pointer.
    outer->addWidget(settingsScrollPage(body, &column, QStringLiteral("payrollScroll")));
    column->addWidget(new SettingsPageHeader(
        ui::Icon::payments, kAmber,
        tr3(QStringLiteral("Rappel de paie des employés"), QStringLiteral("Employee payroll reminder"),
            QStringLiteral("تذكير رواتب الموظفين")),
        tr3(QStringLiteral("Afficher des rappels dans le centre de rappels après le jour et l’heure choisis chaque mois lorsque la "
                           "paie du mois en cours est encore en attente."),
            QStringLiteral("Show reminders in the reminders panel after the chosen day and time each month when employee payroll "
                           "for the current month is still pending."),
            QStringLiteral("عرض تذكيرات في مركز التنبيهات بعد اليوم والوقت المحددين كل شهر عندما تكون رواتب الشهر الحالي لا تزال "
                           "معلّقة.")),
        dark, body));

    auto* switchCard = new SettingsCard(dark, body);
    auto* switchRow = new QHBoxLayout;
    auto* bell = new SettingsSectionIcon(ui::Icon::bell, kAmber, 40, switchCard);
    bell_ = bell;
    switchRow->addWidget(bell);
    auto* texts = new QVBoxLayout;
    texts->addWidget(plain(tr3(QStringLiteral("Activer les rappels de paie"), QStringLiteral("Enable payroll payment reminders"),
                               QStringLiteral("تفعيل تذكيرات الرواتب")),
                           15, 700, textColor(), switchCard));
    texts->addWidget(plain(QStringLiteral("Send a reminder notification before payroll is due"), 12, 400, mutedText(), switchCard));
    switchRow->addLayout(texts, 1);
    toggle_ = new SettingsToggle(kAmber, switchCard);
    toggle_->setObjectName(QStringLiteral("payrollEnabledToggle"));
    // clicked comes only from user action, not from the setChecked call in refresh, so this
    // handler does not loop back into itself.
    connect(toggle_, &QAbstractButton::clicked, this, [this](bool on) { setEnabled(on); });
    switchRow->addWidget(toggle_);
    switchCard->body()->addLayout(switchRow);
    column->addWidget(switchCard);

    auto* pair = new QWidget(body);
    auto* grid = new QGridLayout(pair);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(20);
    auto* dayCard = new SettingsCard(dark, pair);
    auto* dayHead = new QHBoxLayout;
    dayHead->addWidget(new SettingsSectionIcon(ui::Icon::calendar, QColor(0xFF3B82F6), 32, dayCard));
    dayHead->addWidget(plain(tr3(QStringLiteral("Jour du mois"), QStringLiteral("Day of month"), QStringLiteral("يوم الشهر")), 14, 700,
                             textColor(), dayCard),
                       1);
    dayCard->body()->addLayout(dayHead);
    dayBox_ = new QComboBox(dayCard);
    dayBox_->setObjectName(QStringLiteral("payrollDayBox"));
    // Item i holds day i+1 in its data; refresh relies on this when it selects index day_ - 1.
    for (int d = 1; d <= 31; ++d) dayBox_->addItem(QStringLiteral("Day %1").arg(d), d);
    // activated fires only on a user choice, so refresh's setCurrentIndex does not re-enter this
    // handler.
    connect(dayBox_, &QComboBox::activated, this, [this](int i) {
        day_ = dayBox_->itemData(i).toInt();
        refresh();
    });
    dayCard->body()->addWidget(dayBox_);
    auto* timeCard = new SettingsCard(dark, pair);
    auto* timeHead = new QHBoxLayout;
    timeHead->addWidget(new SettingsSectionIcon(ui::Icon::history, QColor(0xFF8B5CF6), 32, timeCard));
    timeHead->addWidget(plain(tr3(QStringLiteral("Heure du rappel"), QStringLiteral("Reminder time"), QStringLiteral("وقت التذكير")),
                              14, 700, textColor(), timeCard),
                        1);
    timeCard->body()->addLayout(timeHead);
    auto* timeButton = new QPushButton(timeCard);
    timeButton->setObjectName(QStringLiteral("payrollTimeBox"));
    timeButton->setCursor(Qt::PointingHandCursor);
    timeBox_ = timeButton;
    connect(timeButton, &QPushButton::clicked, this, &PayrollReminderSettings::pickTime);
    timeCard->body()->addWidget(timeButton);
    pairGrid_ = grid;
    dayCard_ = dayCard;
    timeCard_ = timeCard;
    // The grid is still empty here, so count() is not 2 and placeCards places both cards now,
    // whatever the width.
    sideBySide_ = false;
    placeCards();
    column->addWidget(pair);

    auto* previewCard = new SettingsCard(dark, body);
    previewCard->setObjectName(QStringLiteral("settingsCard"));
    auto* previewHead = new QHBoxLayout;
    previewHead->addWidget(new SettingsSectionIcon(ui::Icon::visibility, QColor(0xFF10B981), 32, previewCard));
    previewHead->addWidget(plain(QStringLiteral("Preview"), 14, 700, textColor(), previewCard), 1);
    previewCard->body()->addLayout(previewHead);
    preview_ = plain(QString(), 14, 400, textColor(), previewCard);
    preview_->setObjectName(QStringLiteral("payrollPreview"));
    previewCard->body()->addWidget(preview_);
    // Dims the whole preview card: refresh fades it to 0.4 while reminders are off and back to 1.0
    // when they are on.
    previewFade_ = new QGraphicsOpacityEffect(previewCard);
    previewCard->setGraphicsEffect(previewFade_);
    column->addWidget(previewCard);

    save_ = new SettingsSaveButton(
        tr3(QStringLiteral("Enregistrer les modifications"), QStringLiteral("Save Changes"), QStringLiteral("حفظ التغييرات")), kAmber,
        body);
    save_->setObjectName(QStringLiteral("savePayrollButton"));
    connect(save_, &QAbstractButton::clicked, this, &PayrollReminderSettings::save);
    column->addWidget(save_);
    column->addStretch();
    stack_->addWidget(body);

    // A zero-delay single shot lets the loading placeholder show first and reads the settings once
    // the event loop runs.
    QTimer::singleShot(0, this, &PayrollReminderSettings::load);
}

void PayrollReminderSettings::load()
{
    AppSettingsService& settings = AppSettingsService::instance();
    enabled_ = settings.getPayrollReminderEnabled();
    day_ = settings.getPayrollReminderDayOfMonth();
    const int minutes = settings.getPayrollReminderMinutesSinceMidnight();
    // Splits minutes since midnight into hours and minutes, e.g. 545 becomes 9:05.
    time_ = QTime(minutes / 60, minutes % 60);
    stack_->setCurrentIndex(1);
    refresh();
}

void PayrollReminderSettings::setEnabled(bool on)
{
    enabled_ = on;
    refresh();
}

void PayrollReminderSettings::setTime(const QTime& time)
{
    time_ = time;
    refresh();
}

QString PayrollReminderSettings::previewText() const
{
    return preview_->text();
}

qreal PayrollReminderSettings::previewOpacity() const
{
    return previewFade_->opacity();
}

void PayrollReminderSettings::refresh()
{
    // Only writes when the state differs, so a refresh that comes from the toggle's own click
    // leaves it alone.
    if (toggle_->isChecked() != enabled_) toggle_->setChecked(enabled_);
    static_cast<SettingsSectionIcon*>(bell_)->setColor(enabled_ ? kAmber : QColor(0xFF64748B));
    // Clamping keeps the index valid for any stored day: 0 selects Day 1 and 40 selects Day 31.
    // day_ itself is left unchanged.
    dayBox_->setCurrentIndex(std::clamp(day_, 1, 31) - 1);
    // Disabling the reminder greys out both day and time controls, and pickTime also refuses to
    // open while disabled.
    dayBox_->setEnabled(enabled_);
    timeBox_->setEnabled(enabled_);
    timeBox_->setText(timeText(time_) + QStringLiteral("   ✎"));
    // The same field look as the time box, in both themes.
    dayBox_->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                          " padding: 8px 12px; font-size: 14px; font-weight: 600; }"
                                          " QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %4; }")
                               .arg(cssColor(fieldFill()), cssColor(enabled_ ? textColor() : mutedText()),
                                    cssColor(borderColor()), cssColor(withOpacity(kAmber, 0.35))));
    timeBox_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                                           " padding: 12px; font-size: 26px; font-weight: 700; }")
                                .arg(cssColor(fieldFill()), cssColor(enabled_ ? textColor() : mutedText()),
                                     cssColor(borderColor())));
    // Example: enabled, day 28 and 9:00 give "A reminder will be sent on day 28 of each month at "
    // followed by 9:00 in the locale's short format and a full stop.
    preview_->setText(enabled_ ? QStringLiteral("A reminder will be sent on day ") + QString::number(day_)
                                     + QStringLiteral(" of each month at ") + timeText(time_) + QStringLiteral(".")
                               : QStringLiteral("Payroll reminders are currently disabled."));
    const qreal target = enabled_ ? 1.0 : 0.4;
    // Starts an animation only when the opacity must change, so repeated refreshes in the same
    // state start nothing new. The animation belongs to the effect and deletes itself when it
    // stops.
    if (!qFuzzyCompare(previewFade_->opacity(), target)) {
        auto* anim = new QPropertyAnimation(previewFade_, "opacity", previewFade_);
        anim->setDuration(200);
        anim->setEndValue(target);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        // The final value holds even when no frame runs (offscreen).
        previewFade_->setProperty("targetOpacity", target);
    }
    // Keeps the button's busy look in step with saving_; save sets and clears the flag around the
    // writes.
    save_->setBusy(saving_);
}

void PayrollReminderSettings::pickTime()
{
    // The button is already disabled in this state; this also covers calls that do not come from
    // the button.
    if (!enabled_) return;
    if (const std::optional<QTime> picked = timePicker()(this, time_)) setTime(*picked);
}

void PayrollReminderSettings::save()
{
    // saving_ blocks re-entry while a save is running. The refresh right after shows the busy
    // state before the settings are written.
    if (saving_) return;
    saving_ = true;
    refresh();
    try {
        AppSettingsService& settings = AppSettingsService::instance();
        settings.setPayrollReminderEnabled(enabled_);
        settings.setPayrollReminderDayOfMonth(day_);
        // The inverse of load's split: 9:05 is stored as 545.
        settings.setPayrollReminderMinutesSinceMidnight(time_.hour() * 60 + time_.minute());
    } catch (const std::exception& e) {
        // On any exception the busy state is cleared, an error bar is shown and saveRequested is
        // not emitted. Setters that already ran before the throw are not undone here.
        saving_ = false;
        refresh();
        ui::MessageBar::show(this, AppLocalizations::of().error(QString::fromUtf8(e.what())), ui::MessageBar::Kind::Error);
        return;
    }
    // Emitted while saving_ is still true, so a handler that calls save again returns at once.
    emit saveRequested();
    saving_ = false;
    refresh();
    ui::MessageBar::show(this,
                         QStringLiteral("✓  ")
                             + tr3(QStringLiteral("Paramètres de rappel de paie enregistrés"),
                                   QStringLiteral("Payroll reminder settings saved"),
                                   QStringLiteral("تم حفظ إعدادات تذكير الرواتب")),
                         ui::MessageBar::Kind::Success);
}

void PayrollReminderSettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Runs after the base class handles the resize, so width() already reports the new size.
    placeCards();
}

void PayrollReminderSettings::placeCards()
{
    // Guards against a call before the constructor has stored the grid and the cards.
    if (!pairGrid_) return;
    const bool wide = width() > kSideBySideWidth;
    // Nothing to do when the mode is unchanged and both cards are already in the grid; the count
    // check makes the first call place them.
    if (wide == sideBySide_ && pairGrid_->count() == 2) return;
    sideBySide_ = wide;
    pairGrid_->removeWidget(dayCard_);
    pairGrid_->removeWidget(timeCard_);
    pairGrid_->addWidget(dayCard_, 0, 0);
    // Example: at width 800 (above 750) the time card goes to row 0, column 1, beside the day
    // card; at 750 it goes to row 1, column 0, below it.
    pairGrid_->addWidget(timeCard_, wide ? 0 : 1, wide ? 1 : 0);
    pairGrid_->setColumnStretch(0, 1);
    // When the cards are stacked, column 1 gets no stretch, so the empty column takes no width.
    pairGrid_->setColumnStretch(1, wide ? 1 : 0);
}

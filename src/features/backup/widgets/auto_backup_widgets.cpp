/*
 * Builds the automatic-backup screens: a row of interval chips, a one-time setup question and a
 * settings card that mirrors the backup service. The picker keeps its own value and re-checks the
 * matching chip whenever that value is set, but emits changed only after a user click.
 * maybeShowAutoBackupSetup opens the question without blocking and, when it finishes, passes
 * either a refusal or the chosen interval to AutoBackupService::configure. The card sends the
 * switch and chip choices straight to the service and redraws only from the status it reports,
 * once at construction and then on each statusChanged.
 */
#include "features/backup/widgets/auto_backup_widgets.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/backup/services/auto_backup_service.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Chooses among the French, English and Arabic texts through tr3; the literals are UTF-8 source
// text, so each one is decoded with fromUtf8 before the choice.
QString t(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Shared by the setup dialog and the settings card, so both state the same retention rule.
QString retentionSentence()
{
    return t("Une copie n'est créée que si les données ont changé. Toutes les copies des dernières 24 heures sont "
             "conservées, puis une par jour pendant 30 jours.",
             "A new copy is made only when data changed. Every copy of the last 24 hours is kept, then one per day "
             "for 30 days.",
             "لا تُنشأ نسخة جديدة إلا إذا تغيّرت البيانات. تُحفظ كل نسخ آخر 24 ساعة، ثم نسخة واحدة يوميًا لمدة 30 يومًا.");
}

// Shared by the card's error line and the failed "Back up now" message.
QString lastFailurePrefix()
{
    return t("Dernière tentative échouée : ", "Last attempt failed: ", "فشلت آخر محاولة: ");
}

// Day before month, 24-hour clock, no seconds.
QString formatted(const QDateTime& time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The value label goes back through the reference parameter so the caller can set its text later,
// while the returned row is the widget to show or hide. The fixed 140-pixel name column lines up
// the values of every row, and the value takes the remaining width.
QWidget* infoRow(const QString& label, QLabel*& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* name = new QLabel(label, row);
    name->setFixedWidth(140);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(parent).name()));
    value = new QLabel(row);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    layout->addWidget(name);
    layout->addWidget(value, 1);
    return row;
}

}  // namespace

// Worked values: 1440 or more reads "Daily", so 2880 does too; under 60 stays in minutes, 45 gives
// "45 min"; anything else is whole hours by integer division, 90 gives "1 h" and 360 gives "6 h".
QString autoBackupIntervalLabel(int minutes)
{
    if (minutes >= 1440) return t("Chaque jour", "Daily", "يوميًا");
    if (minutes < 60) return QString::number(minutes) + t(" min", " min", " د");
    return QString::number(minutes / 60) + t(" h", " h", " سا");
}

// ---------------------------------------------------------------------------

const QList<int>& AutoBackupIntervalPicker::choices()
{
    // Minutes, and also the button ids in the picker, so a value not in this list leaves every
    // chip unchecked.
    static const QList<int> values{5, 10, 15, 30, 60, 120, 240, 360, 720, 1440};
    return values;
}

AutoBackupIntervalPicker::AutoBackupIntervalPicker(int minutes, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    group_ = new QButtonGroup(this);
    // Not exclusive, so setValue can leave no chip checked for an unlisted value. Clicking the
    // checked chip unchecks it on its own, but the idClicked handler calls setValue with that id
    // and checks it again.
    group_->setExclusive(false);
    for (int choice : choices()) {
        auto* chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("intervalChip%1").arg(choice));
        chip->setCheckable(true);
        // The 30-minute chip carries the star that matches the dialog's "Recommended" label and
        // the default value of 30.
        chip->setText(choice == 30 ? QStringLiteral("★ ") + autoBackupIntervalLabel(choice) : autoBackupIntervalLabel(choice));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral(
            "QToolButton { border: 1px solid %1; border-radius: 14px; padding: 4px 10px; }"
            "QToolButton:checked { background: %2; border-color: %3; font-weight: 600; }")
                                .arg(adaptiveBorder(this).name(), cssColor(withOpacity(QColor(0x3F51B5), 0.15)),
                                     QColor(0x3F51B5).name()));
        // Each chip's id is its number of minutes, so idClicked hands the handler the minutes
        // directly.
        group_->addButton(chip, choice);
        layout->addWidget(chip);
    }
    layout->addStretch();
    // The value is set before emitting so the chips already show the click. setValue never emits,
    // so updates made from code, such as the card's render, don't feed back into the service.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        setValue(id);
        emit changed(id);
    });
    setValue(minutes);
}

void AutoBackupIntervalPicker::setValue(int minutes)
{
    value_ = minutes;
    // Exactly the chip whose id equals minutes ends up checked; every other chip is unchecked.
    for (QAbstractButton* button : group_->buttons()) button->setChecked(group_->id(button) == minutes);
}

// ---------------------------------------------------------------------------

AutoBackupSetupDialog::AutoBackupSetupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("autoBackupSetupDialog"));
    setModal(true);
    setWindowTitle(t("Sauvegarde automatique", "Automatic backup", "النسخ الاحتياطي التلقائي"));
    setFixedWidth(480);
    const QColor indigo(0x3F51B5);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* badge = new ui::IconBadge(ui::Icon::history, indigo, withOpacity(indigo, 0.12), 48, this);
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = new QLabel(windowTitle(), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* question = new QLabel(
        t("Protégez vos ventes et votre stock : Quillmark peut sauvegarder la base de données automatiquement tant "
          "qu'il est ouvert. À quelle fréquence ?",
          "Protect your sales and stock: Quillmark can back up the database automatically while it is open. How often "
          "should it make a backup?",
          "احمِ مبيعاتك ومخزونك: يمكن لـ Quillmark نسخ قاعدة البيانات احتياطيًا تلقائيًا أثناء تشغيله. كم مرة يجب إنشاء "
          "نسخة؟"),
        this);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel(t("Sauvegarder toutes les", "Back up every", "نسخة احتياطية كل"), this));
    heading->addStretch();
    heading->addWidget(new QLabel(QStringLiteral("★ ") + t("Recommandé", "Recommended", "موصى به"), this));
    layout->addLayout(heading);
    // Starts at interval_, which is 30, and interval_ then follows the picker's changed signal.
    auto* picker = new AutoBackupIntervalPicker(interval_, this);
    picker->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    // Ten chips do not fit on one line of a 480-wide dialog: wrap them in two rows.
    auto* rows = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* bottom = new QHBoxLayout;
    // The chips are the picker's children in creation order, so the top row gets the first five
    // choices (5 to 60 minutes) and the bottom row the other five (120 to 1440).
    const QList<QAbstractButton*> chips = picker->findChildren<QAbstractButton*>();
    for (int i = 0; i < chips.size(); ++i) (i < 5 ? top : bottom)->addWidget(chips.at(i));
    top->addStretch();
    bottom->addStretch();
    // QWidget::setLayout refuses a widget that already has a layout, so the old one is deleted
    // first; the chips stay children of the picker and survive.
    delete picker->layout();
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(top);
    rows->addLayout(bottom);
    picker->setLayout(rows);
    // Only clicks change interval_, so accepting without touching a chip keeps 30.
    connect(picker, &AutoBackupIntervalPicker::changed, this, [this](int minutes) { interval_ = minutes; });
    layout->addWidget(picker);
    auto* info = new QLabel(retentionSentence() + QStringLiteral("\n")
                                + t("Vous pouvez la modifier à tout moment dans Paramètres › Sauvegarde.",
                                    "You can change this anytime in Settings › Backup.",
                                    "يمكنك تغيير ذلك في أي وقت من الإعدادات › النسخ الاحتياطي."),
                            this);
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 10px;")
                            .arg(cssColor(withOpacity(indigo, 0.08))));
    layout->addWidget(info);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* later = new QPushButton(t("Plus tard", "Not now", "ليس الآن"), this);
    later->setObjectName(QStringLiteral("autoBackupNotNow"));
    later->setProperty("flat", true);
    auto* enable = new QPushButton(ui::icon(ui::Icon::check, Qt::white, 18),
                                   t("Activer la sauvegarde automatique", "Enable automatic backup",
                                     "تفعيل النسخ الاحتياطي التلقائي"),
                                   this);
    enable->setObjectName(QStringLiteral("autoBackupEnable"));
    // Enter triggers Enable, since it is the default button.
    enable->setDefault(true);
    buttons->addWidget(later);
    buttons->addWidget(enable);
    layout->addLayout(buttons);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(enable, &QPushButton::clicked, this, &QDialog::accept);
}

void AutoBackupSetupDialog::keyPressEvent(QKeyEvent* event)
{
    // The question is answered with one of its two buttons only.
    if (event->key() == Qt::Key_Escape) return;
    // Every other key, Enter included, gets the normal dialog handling.
    QDialog::keyPressEvent(event);
}

void maybeShowAutoBackupSetup(QWidget* context)
{
    AutoBackupService& service = AutoBackupService::instance();
    QPointer<QWidget> view(context);
    // No prompt unless the service asks for one and the context still exists and is shown; the
    // QPointer becomes null once the context is deleted.
    if (!service.shouldPrompt() || !view || !view->isVisible()) return;
    // Parented to the context's top-level window and deleted when closed. open() returns at once,
    // so the answer is handled in the finished slot.
    auto* dialog = new AutoBackupSetupDialog(view->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, view](int result) {
        AutoBackupService& s = AutoBackupService::instance();
        // Not now, and closing the window, both give Rejected and switch the backups off; Escape
        // is swallowed by keyPressEvent.
        if (result != QDialog::Accepted) {
            s.configure(false);
            return;
        }
        s.configure(true, dialog->interval());
        // The view may have been hidden or deleted while the dialog was open, so the success bar
        // appears only when it is still visible.
        if (view && view->isVisible())
            ui::MessageBar::show(view, t("Sauvegarde automatique activée : toutes les ", "Automatic backup enabled: every ",
                                         "تم تفعيل النسخ الاحتياطي التلقائي: كل ")
                                           + autoBackupIntervalLabel(dialog->interval()),
                                 ui::MessageBar::Kind::Success);
    });
    dialog->open();
}

// ---------------------------------------------------------------------------

AutoBackupSettingsCard::AutoBackupSettingsCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("autoBackupCard"));
    // The selector names the card's object name, so the border applies to the card itself and not
    // to its child widgets.
    setStyleSheet(QStringLiteral("#autoBackupCard { border: 1px solid %1; border-radius: 12px; }")
                      .arg(adaptiveBorder(this).name()));
    const QColor indigo(0x3F51B5);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::pixmap(ui::Icon::history, indigo, 22));
    header->addWidget(icon);
    auto* title = new QLabel(t("Sauvegarde automatique", "Automatic backup", "النسخ الاحتياطي التلقائي"), this);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    header->addWidget(title);
    // The spinner and the "Backing up…" label are shown only while the status reports a running
    // backup.
    spinner_ = new ui::Spinner(14, this);
    header->addWidget(spinner_);
    runningLabel_ = new QLabel(t("Sauvegarde en cours…", "Backing up…", "جارٍ النسخ…"), this);
    header->addWidget(runningLabel_);
    header->addStretch();
    toggle_ = new QCheckBox(this);
    toggle_->setObjectName(QStringLiteral("autoBackupSwitch"));
    header->addWidget(toggle_);
    layout->addLayout(header);

    // Shown only when the database is not local; the switch and "Back up now" are then disabled.
    remoteNote_ = new QLabel(t("Cet ordinateur utilise la base de données d'une autre machine. Activez la sauvegarde "
                               "automatique sur l'ordinateur serveur.",
                               "This computer uses the database of another machine. Enable automatic backup on the "
                               "server computer.",
                               "يستخدم هذا الحاسوب قاعدة بيانات جهاز آخر. فعّل النسخ الاحتياطي التلقائي على الحاسوب الخادم."),
                             this);
    remoteNote_->setObjectName(QStringLiteral("autoBackupRemoteNote"));
    remoteNote_->setWordWrap(true);
    remoteNote_->setStyleSheet(QStringLiteral("color: #E65100;"));
    layout->addWidget(remoteNote_);

    intervalSection_ = new QWidget(this);
    auto* section = new QVBoxLayout(intervalSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->addWidget(new QLabel(t("Sauvegarder toutes les", "Back up every", "نسخة احتياطية كل"), intervalSection_));
    // Starts at 30, but the render call at the end of the constructor replaces this with the
    // service's interval.
    picker_ = new AutoBackupIntervalPicker(30, intervalSection_);
    section->addWidget(picker_);
    layout->addWidget(intervalSection_);

    layout->addWidget(infoRow(t("Dernière sauvegarde", "Last backup", "آخر نسخة"), lastValue_, this));
    nextRow_ = infoRow(t("Prochaine sauvegarde", "Next backup", "النسخة القادمة"), nextValue_, this);
    layout->addWidget(nextRow_);
    savedRow_ = infoRow(t("Enregistrée dans", "Saved to", "محفوظة في"), savedValue_, this);
    layout->addWidget(savedRow_);
    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("autoBackupError"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: #C62828;"));
    layout->addWidget(errorLabel_);

    auto* footer = new QHBoxLayout;
    auto* retention = new QLabel(retentionSentence(), this);
    retention->setWordWrap(true);
    retention->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(adaptiveMutedText(this).name()));
    footer->addWidget(retention, 1);
    backupNow_ = new QPushButton(t("Sauvegarder maintenant", "Back up now", "نسخ الآن"), this);
    backupNow_->setObjectName(QStringLiteral("autoBackupNow"));
    footer->addWidget(backupNow_);
    layout->addLayout(footer);

    AutoBackupService& service = AutoBackupService::instance();
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's clicks reach
    // configure.
    connect(toggle_, &QCheckBox::clicked, this, [](bool on) { AutoBackupService::instance().configure(on); });
    // Picking an interval also keeps the backups enabled, since the picker is visible only while
    // they are on.
    connect(picker_, &AutoBackupIntervalPicker::changed, this,
            [](int minutes) { AutoBackupService::instance().configure(true, minutes); });
    connect(backupNow_, &QPushButton::clicked, this, &AutoBackupSettingsCard::backUpNow);
    connect(&service, &AutoBackupService::statusChanged, this, &AutoBackupSettingsCard::render);
    // Draws the current status once, so the card is right before the first statusChanged arrives.
    render(service.status());
}

void AutoBackupSettingsCard::render(const AutoBackupStatus& s)
{
    spinner_->setVisible(s.running);
    runningLabel_->setVisible(s.running);
    {
        // Blocks the switch's signals while render sets its state from the status.
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(s.enabled);
    }
    toggle_->setEnabled(s.databaseIsLocal);
    remoteNote_->setVisible(!s.databaseIsLocal);
    intervalSection_->setVisible(s.enabled);
    // setValue does not emit changed, so this cannot call configure again.
    picker_->setValue(s.intervalMinutes);
    lastValue_->setText(s.lastBackupAt ? formatted(*s.lastBackupAt) : t("Jamais", "Never", "أبدًا"));
    const std::optional<QDateTime> next = s.nextBackupAt();
    // Without a next time the row is hidden and its old text is left as it was.
    nextRow_->setVisible(next.has_value());
    if (next) nextValue_->setText(formatted(*next));
    savedRow_->setVisible(s.lastBackupPath.has_value());
    // The text is set even when the row is hidden, becoming empty when there is no path.
    savedValue_->setText(s.lastBackupPath.value_or(QString()));
    errorLabel_->setVisible(s.lastError.has_value());
    errorLabel_->setText(lastFailurePrefix() + s.lastError.value_or(QString()));
    // Disabled during a running backup and when the database is not local.
    backupNow_->setEnabled(!s.running && s.databaseIsLocal);
}

void AutoBackupSettingsCard::backUpNow()
{
    // The QPointer turns null if the card is deleted before the backup finishes; the continuation
    // then returns without touching it.
    QPointer<AutoBackupSettingsCard> self(this);
    AutoBackupService::instance().backupNow().then(quill::uiThread(), [self](BackupNowResult result) {
        if (!self) return;
        // A result carrying a path counts as success; otherwise its error text is shown after the
        // failure prefix.
        if (result.path)
            ui::MessageBar::show(self, t("Sauvegarde enregistrée", "Backup saved", "تم حفظ النسخة الاحتياطية")
                                           + QStringLiteral(": ") + *result.path,
                                 ui::MessageBar::Kind::Success);
        else
            ui::MessageBar::show(self, lastFailurePrefix() + result.error, ui::MessageBar::Kind::Error);
    });
}

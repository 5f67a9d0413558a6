/*
 * Builds the Advanced tools settings page as a scrolling column of cards: SMS credentials, the
 * daily e-mail report settings and recipients, placeholder catalogue buttons, the data wipe zone,
 * the phone database import, application information and logout. Widgets hand every user action to
 * provider_. provider_'s changed signal drives refresh(), which rewrites all labels, switches,
 * buttons and recipient rows from provider_'s state, and its message signal becomes a MessageBar.
 * Modal dialogs are reached through the replaceable table returned by dialogs(), and installDir()
 * and programStarter() can be replaced too. Work off the UI thread goes through settingswork::run
 * and quill::whenDone with this page as context, and most methods that open a modal dialog hold a
 * QPointer to check afterwards that the page still exists.
 */
#include "features/settings/widgets/advanced_settings.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/services/shared_preferences_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/backup/services/system_backup_service.h"
#include "features/depot/providers/depot_provider.h"
#include "features/onboarding/widgets/app_update_dialog.h"
#include "features/settings/providers/settings_work.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <zint.h>

using namespace settingsui;

namespace {

// Accent colours given as ARGB values; each card and its buttons use one of them, with red also
// marking destructive rows.
const QColor kGreen(0xFF10B981), kBlue(0xFF3B82F6), kRed(0xFFEF4444), kAmber(0xFFF59E0B), kTeal(0xFF14B8A6),
    kIndigo(0xFF6366F1), kViolet(0xFF8B5CF6), kGrey(0xFF64748B);

// Makes a word-wrapped label styled entirely through its own stylesheet; banner(), purgeNote_ and
// timeValue_ later append more rules to that same stylesheet string.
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

SettingsCard* card(QWidget* parent)
{
    // A card takes the light or dark look that isDark() reports at the moment it is built.
    return new SettingsCard(isDark(), parent);
}

// The header of a card: icon tile, title, subtitle and, when active, a dot.
QWidget* cardHeader(ui::Icon icon, const QColor& accent, const QString& title, const QString& subtitle, QWidget* parent,
                    QLabel** subtitleLabel = nullptr, QWidget** dot = nullptr)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new SettingsSectionIcon(icon, accent, 40, w));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plain(title, 16, 700, textColor(), w));
    QLabel* sub = plain(subtitle, 12, 400, mutedText(), w);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    // The dot is always created hidden; only a caller that receives it through dot can show it, as
    // refresh() does with emailDot_ while reports are on.
    auto* d = new QWidget(w);
    d->setFixedSize(10, 10);
    d->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(cssColor(accent)));
    d->hide();
    row->addWidget(d);
    // Both out-parameters are optional; a null pointer just skips handing that widget back.
    if (subtitleLabel) *subtitleLabel = sub;
    if (dot) *dot = d;
    return w;
}

QAbstractButton* primaryButton(ui::Icon icon, const QString& text, const QColor& color, QWidget* parent)
{
    auto* b = settingsFilledButton(icon, text, color, parent);
    // Expanding horizontally makes the button fill the card width.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

QLabel* banner(const QString& text, QWidget* parent)
{
    auto* l = plain(QStringLiteral("ⓘ  ") + text, 12, 400, isDark() ? QColor(0xFFBFDBFE) : QColor(0xFF1E40AF), parent);
    // The tint depends on the theme: 0.18 opacity in dark mode, 0.08 in light mode.
    l->setStyleSheet(l->styleSheet() + QStringLiteral(" background: %1; border-radius: 10px; padding: 10px;")
                                            .arg(cssColor(withOpacity(kBlue, isDark() ? 0.18 : 0.08))));
    return l;
}

// A row that runs an action when clicked.
class TapRow : public QFrame
{
public:
    // valueLabel hands back the value line so the caller can change it later, as the
    // scheduled-time row does with timeValue_.
    TapRow(ui::Icon icon, const QColor& accent, const QString& title, const QString& value, bool chevron, bool danger,
           QWidget* parent, QLabel** valueLabel = nullptr)
        : QFrame(parent)
    {
        // QLabel derives from QFrame, so a plain QFrame selector would also frame every label
        // inside; the tapRow property limits the border to this row.
        setProperty("tapRow", true);
        setStyleSheet(QStringLiteral("QFrame[tapRow=\"true\"] { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(cssColor(fieldFill()), cssColor(borderColor())));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new SettingsSectionIcon(icon, danger ? kRed : accent, 34, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // A danger row draws both its icon and its title in red.
        texts->addWidget(plain(title, 14, 600, danger ? kRed : textColor(), this));
        QLabel* v = plain(value, 12, 400, mutedText(), this);
        texts->addWidget(v);
        row->addLayout(texts, 1);
        if (chevron) {
            auto* c = new QLabel(this);
            c->setPixmap(ui::pixmap(ui::Icon::chevronStart, mutedText(), 18, 2.0, !rightToLeft()));
            c->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
            row->addWidget(c);
        }
        if (valueLabel) *valueLabel = v;
    }
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Fires only when the left button is released inside the row, so pressing and dragging out
        // cancels the tap; with no onTap set nothing happens.
        if (e->button() == Qt::LeftButton && onTap && rect().contains(e->position().toPoint())) onTap();
    }
};

// ---------------------------------------------------------------------------
// Default dialogs

bool confirmDialog(QWidget* parent, const QString& title, const QString& message, bool danger, const QString& confirmLabel)
{
    // Each dialog lives on the stack and runs modally through exec(); its child widgets are
    // parented to it and are destroyed when the function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(&dialog);
    // danger selects the warning icon with the amber accent, otherwise the blue one.
    icon->setPixmap(ui::pixmap(danger ? ui::Icon::warning : ui::Icon::errorOutline, danger ? kAmber : kBlue, 24));
    head->addWidget(icon);
    head->addWidget(plain(title, 16, 700, textColor(), &dialog), 1);
    layout->addLayout(head);
    layout->addWidget(plain(message, 13, 400, textColor(), &dialog));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(AppLocalizations::of().cancel(), QDialogButtonBox::RejectRole);
    // An empty confirmLabel falls back to a generic confirm label.
    QPushButton* ok = buttons->addButton(confirmLabel.isEmpty() ? QStringLiteral("Confirm") : confirmLabel, QDialogButtonBox::AcceptRole);
    ok->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(cssColor(danger ? kAmber : kBlue)));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

// Returns 0 when cancelled or closed, 1 for continue and 2 for back up first; answer is set by the
// button lambdas before accept().
int purgeQuestion(QWidget* parent, const QString& title, const QString& message, bool offerBackup)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(plain(title, 16, 700, kRed, &dialog));
    layout->addWidget(plain(message, 13, 400, textColor(), &dialog));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(AppLocalizations::of().cancel(), QDialogButtonBox::RejectRole);
    int answer = 0;
    // The backup choice appears only when the caller found a way to make a backup.
    if (offerBackup) {
        QPushButton* backup = buttons->addButton(QStringLiteral("Back up first"), QDialogButtonBox::ActionRole);
        QObject::connect(backup, &QPushButton::clicked, &dialog, [&] {
            answer = 2;
            dialog.accept();
        });
    }
    QPushButton* go = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    go->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(cssColor(kAmber)));
    QObject::connect(go, &QPushButton::clicked, &dialog, [&] {
        answer = 1;
        dialog.accept();
    });
    // Cancel only rejects, leaving answer at 0; accepted is not connected because each accepting
    // button closes the dialog itself.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    return answer;
}

std::optional<QString> typeDeleteDialog(QWidget* parent, const QString& label)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Type DELETE to confirm"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(plain(QStringLiteral("Type DELETE to confirm"), 16, 700, kRed, &dialog));
    layout->addWidget(plain(label, 14, 700, textColor(), &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setPlaceholderText(QStringLiteral("DELETE"));
    layout->addWidget(field);
    field->setFocus();
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(AppLocalizations::of().cancel(), QDialogButtonBox::RejectRole);
    QPushButton* del = buttons->addButton(QStringLiteral("Delete permanently"), QDialogButtonBox::AcceptRole);
    del->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(cssColor(kRed)));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel yields nullopt; otherwise the raw text is returned, and the caller trims and compares
    // it.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

std::optional<EmailRecipient> recipientDialog(QWidget* parent, const std::optional<EmailRecipient>& given,
                                              const QList<QPair<qint64, QString>>& depots)
{
    QDialog dialog(parent);
    // A given recipient switches the dialog to editing and pre-fills every field from it.
    const bool editing = given.has_value();
    dialog.setWindowTitle(editing ? QStringLiteral("Edit Recipient") : QStringLiteral("Add Recipient"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(plain(editing ? QStringLiteral("✎  Edit Recipient") : QStringLiteral("＋  Add Recipient"), 16, 700,
                            textColor(), &dialog));
    auto* name = new QLineEdit(given ? given->name : QString(), &dialog);
    name->setPlaceholderText(QStringLiteral("e.g., Store Manager"));
    auto* email = new QLineEdit(given ? given->email : QString(), &dialog);
    email->setPlaceholderText(QStringLiteral("manager@example.com"));
    layout->addWidget(plain(QStringLiteral("Name"), 12, 600, mutedText(), &dialog));
    layout->addWidget(name);
    layout->addWidget(plain(QStringLiteral("Email"), 12, 600, mutedText(), &dialog));
    layout->addWidget(email);
    auto* all = new QCheckBox(QStringLiteral("Include all depots"), &dialog);
    // A new recipient starts with all depots included.
    all->setChecked(given ? given->includeAllDepots : true);
    layout->addWidget(all);
    layout->addWidget(plain(QStringLiteral("Recipient will receive reports for all depots"), 11, 400, mutedText(), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const auto& [id, depotName] : depots) {
        auto* item = new QListWidgetItem(depotName, list);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only depots passed in get items, so an id stored in given but missing from depots is
        // dropped on save, because ids are rebuilt from this list.
        item->setCheckState(given && given->depotIds.contains(id) ? Qt::Checked : Qt::Unchecked);
    }
    list->setVisible(!all->isChecked());
    // Switching to all depots also unchecks every item, so turning it off again starts from an
    // empty choice.
    QObject::connect(all, &QCheckBox::toggled, list, [list](bool on) {
        list->setVisible(!on);
        if (on)
            for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
    });
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(AppLocalizations::of().cancel(), QDialogButtonBox::RejectRole);
    QPushButton* submit = buttons->addButton(editing ? QStringLiteral("Update") : QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    std::optional<EmailRecipient> result;
    // Submit has its own lambda instead of the accepted signal, so a validation problem keeps the
    // dialog open with an error bar.
    QObject::connect(submit, &QPushButton::clicked, &dialog, [&] {
        QList<qint64> ids;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ids << list->item(i)->data(Qt::UserRole).toLongLong();
        // recipientProblem() sees the untrimmed text, while the stored email and name are trimmed.
        const QString problem = AdvancedSettings::recipientProblem(email->text(), name->text(), all->isChecked(), ids);
        if (!problem.isEmpty()) {
            ui::MessageBar::show(&dialog, problem, ui::MessageBar::Kind::Error, 4000);
            return;
        }
        // With all depots checked, the id list is stored empty.
        result = EmailRecipient{email->text().trimmed(), name->text().trimmed(), all->isChecked(), all->isChecked() ? QList<qint64>{} : ids};
        dialog.accept();
    });
    layout->addWidget(buttons);
    dialog.exec();
    return result;
}

std::optional<QTime> timeDialog(QWidget* parent, const QTime& start)
{
    QDialog dialog(parent);
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QTimeEdit(start, &dialog);
    // Only hours and minutes are shown for editing.
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->time();
}

std::optional<QDate> dateDialog(QWidget* parent, const QDate& initial, const QDate& first, const QDate& last)
{
    QDialog dialog(parent);
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    // The calendar always uses the French locale, and only dates from first to last can be picked.
    calendar->setLocale(QLocale(QLocale::French));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

std::optional<QString> anyDeskDialog(QWidget* parent)
{
    QDialog dialog(parent);
    const QString title = tr3(QStringLiteral("Assistance à distance"), QStringLiteral("Remote Assistance"), QStringLiteral("المساعدة عن بُعد"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(plain(title, 16, 700, textColor(), &dialog));
    layout->addWidget(plain(tr3(QStringLiteral("Veuillez entrer votre ID AnyDesk"), QStringLiteral("Please enter your AnyDesk ID"),
                                QStringLiteral("الرجاء إدخال معرف AnyDesk الخاص بك")),
                            13, 400, textColor(), &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setPlaceholderText(tr3(QStringLiteral("ID AnyDesk"), QStringLiteral("AnyDesk ID"), QStringLiteral("معرف AnyDesk")));
    // The digits-only input hint is a hint only; the text itself is checked just for being
    // non-empty after trimming.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), QDialogButtonBox::RejectRole);
    QPushButton* send = buttons->addButton(tr3(QStringLiteral("Envoyer"), QStringLiteral("Send"), QStringLiteral("إرسال")),
                                           QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    std::optional<QString> id;
    // The send button validates before accepting; an empty id keeps the dialog open with a
    // message.
    QObject::connect(send, &QPushButton::clicked, &dialog, [&] {
        const QString typed = field->text().trimmed();
        if (typed.isEmpty()) {
            ui::MessageBar::show(&dialog, tr3(QStringLiteral("Veuillez entrer un ID AnyDesk valide"),
                                              QStringLiteral("Please enter a valid AnyDesk ID"),
                                              QStringLiteral("الرجاء إدخال معرف AnyDesk صالح")));
            return;
        }
        id = typed;
        dialog.accept();
    });
    layout->addWidget(buttons);
    dialog.exec();
    return id;
}

// The QR code of a text as a picture, error correction level M.
QImage qrCode(const QString& text, int width)
{
    zint_symbol* symbol = ZBarcode_Create();
    // A failed allocation returns a null image, which turns into an empty pixmap for the caller.
    if (!symbol) return {};
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = 2;
    symbol->scale = 1;
    const QByteArray data = text.toUtf8();
    QImage image;
    // The byte length is passed explicitly. A return below 5 copies the rendered bitmap; any other
    // result leaves the image null.
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0) < 5) {
        QImage raw(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
        for (int y = 0; y < symbol->bitmap_height; ++y)
            memcpy(raw.scanLine(y), symbol->bitmap + y * symbol->bitmap_width * 3, size_t(symbol->bitmap_width) * 3);
        // Fast, nearest-pixel scaling keeps the module edges hard; a width of 200 gives a 200 by
        // 200 picture because the symbol is square.
        image = raw.scaled(width, width, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    // The symbol is freed only after the copy, since raw and image own their own pixel memory.
    ZBarcode_Delete(symbol);
    return image;
}

// Shows the address both as a QR code and as selectable text; the open button hands it to the
// desktop's default handler.
void downloadAppDialog(QWidget* parent, const QString& address)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Download SMS App"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(plain(QStringLiteral("Download SMS App"), 16, 700, textColor(), &dialog));
    layout->addWidget(plain(QStringLiteral("Scan this QR code with your Android phone to download the httpSMS app."), 13, 400,
                            textColor(), &dialog));
    auto* qr = new QLabel(&dialog);
    qr->setObjectName(QStringLiteral("smsAppQr"));
    qr->setPixmap(QPixmap::fromImage(qrCode(address, 200)));
    qr->setStyleSheet(QStringLiteral("background: white; padding: 10px;"));
    qr->setAlignment(Qt::AlignCenter);
    layout->addWidget(qr, 0, Qt::AlignHCenter);
    auto* link = new QLabel(address, &dialog);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    link->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 11px;"));
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    QPushButton* open = buttons->addButton(QStringLiteral("Open link"), QDialogButtonBox::ActionRole);
    // address is captured by value, so the button keeps working for as long as the dialog is open.
    QObject::connect(open, &QPushButton::clicked, &dialog, [address] { QDesktopServices::openUrl(QUrl(address)); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace

// ---------------------------------------------------------------------------

AdvancedDialogs& AdvancedSettings::dialogs()
{
    // One process-wide table of the default dialogs, returned by reference: replacing an entry
    // changes every later call made through dialogs().
    static AdvancedDialogs d{confirmDialog, purgeQuestion, typeDeleteDialog, recipientDialog, timeDialog, dateDialog, anyDeskDialog,
                             downloadAppDialog};
    return d;
}

std::function<QString()>& AdvancedSettings::installDir()
{
    // Defaults to the application's directory and can be replaced through the returned reference.
    static std::function<QString()> dir = [] { return QCoreApplication::applicationDirPath(); };
    return dir;
}

std::function<bool(const QString&)>& AdvancedSettings::programStarter()
{
    static std::function<bool(const QString&)> start = [](const QString& program) {
        // Starts the program detached and without arguments; false means it could not be started.
        return QProcess::startDetached(program, {});
    };
    return start;
}

QString AdvancedSettings::smsAppAddress()
{
    return QStringLiteral("https://github.com/NdoleStudio/httpsms/releases/latest/download/HttpSms.apk");
}

QString AdvancedSettings::recipientProblem(const QString& email, const QString& name, bool includeAllDepots,
                                           const QList<qint64>& depotIds)
{
    // Checks run in order and the first problem wins; an empty string means the input is accepted.
    // Example: email "x" with name "Ann" fails on the missing @.
    if (email.isEmpty() || name.isEmpty()) return QStringLiteral("Please fill in all fields");
    if (!email.contains(QLatin1Char('@'))) return QStringLiteral("Please enter a valid email address");
    if (!includeAllDepots && depotIds.isEmpty()) return QStringLiteral("Please choose at least one depot");
    return {};
}

bool AdvancedSettings::isCacheKey(const QString& key)
{
    // Matches keys that begin with cache_ or cached_, end with _cache or _cached, or contain
    // _cache_; product_cache matches, cachet does not. saved_reminders also counts as cache.
    static const QRegularExpression pattern(QStringLiteral("(^cache_|_cache$|_cache_|^cached_|_cached$)"));
    return pattern.match(key).hasMatch() || key == QLatin1String("saved_reminders");
}

AdvancedSettings::AdvancedSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("advancedSettings"));
    const bool dark = isDark();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // settingsScrollPage() hands back the column layout through the out-parameter, and every card
    // below is added to it.
    outer->addWidget(settingsScrollPage(this, &column, QStringLiteral("advancedScroll")));
    column->addWidget(new SettingsPageHeader(ui::Icon::layers, kRed,
                                             tr3(QStringLiteral("Outils avancés"), QStringLiteral("Advanced tools"), QStringLiteral("أدوات متقدمة")),
                                             QStringLiteral("SMS, automated emails, product imports, and system configuration."), dark,
                                             this));

    // SMS.
    SettingsCard* sms = card(this);
    sms->setObjectName(QStringLiteral("settingsCard"));
    sms->body()->addWidget(cardHeader(ui::Icon::email, kBlue, QStringLiteral("SMS Settings"),
                                      QStringLiteral("Configure sender number and API for notifications"), sms));
    apiKey_ = new SettingsTextField(QStringLiteral("SMS API Key"), ui::Icon::lock, 1, SettingsTextField::Input::Password, QString(),
                                    false, sms);
    apiKey_->setObjectName(QStringLiteral("smsApiKeyField"));
    apiKey_->setPlaceholder(QStringLiteral("Enter your httpSMS API key"));
    // Edits go to provider_ as they are typed; nothing is stored until saveSms() runs.
    connect(apiKey_, &SettingsTextField::textEdited, this, [this](const QString& t) { provider_.setApiKey(t); });
    sms->body()->addWidget(apiKey_);
    sender_ = new SettingsTextField(QStringLiteral("Sender Phone Number"), ui::Icon::computer, 1, SettingsTextField::Input::Phone,
                                    QString(), false, sms);
    sender_->setObjectName(QStringLiteral("smsSenderField"));
    sender_->setPlaceholder(QStringLiteral("+213XXXXXXXXX"));
    connect(sender_, &SettingsTextField::textEdited, this, [this](const QString& t) { provider_.setSenderNumber(t); });
    sms->body()->addWidget(sender_);
    sms->body()->addWidget(banner(QStringLiteral("This number will be used as the sender for all SMS notifications. Must be "
                                                 "registered with your httpSMS account."),
                                  sms));
    QAbstractButton* download = settingsOutlineButton(ui::Icon::output, QStringLiteral("Download SMS app"), kBlue, sms);
    download->setObjectName(QStringLiteral("downloadSmsAppButton"));
    // The download dialog receives the fixed address returned by smsAppAddress().
    connect(download, &QAbstractButton::clicked, this, [this] { dialogs().downloadApp(this, smsAppAddress()); });
    sms->body()->addWidget(download);
    QAbstractButton* saveSms = primaryButton(ui::Icon::check, QStringLiteral("Save SMS Settings"), kBlue, sms);
    saveSms->setObjectName(QStringLiteral("saveSmsButton"));
    connect(saveSms, &QAbstractButton::clicked, this, [this] { provider_.saveSms(); });
    sms->body()->addWidget(saveSms);
    column->addWidget(sms);

    // Daily reports.
    SettingsCard* email = card(this);
    // The subtitle starts empty; the subtitle label and the dot are kept so refresh() can fill and
    // show them.
    email->body()->addWidget(cardHeader(ui::Icon::email, kGreen, QStringLiteral("Automated Daily Reports"), QString(), email,
                                        &emailSubtitle_, &emailDot_));
    emailBusy_ = new QWidget(email);
    auto* busyLayout = new QHBoxLayout(emailBusy_);
    auto* spinner = new ui::Spinner(28, emailBusy_);
    spinner->setColor(kGreen);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    email->body()->addWidget(emailBusy_);
    emailBox_ = new QWidget(email);
    emailBox_->setObjectName(QStringLiteral("emailSection"));
    auto* emailLayout = new QVBoxLayout(emailBox_);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->setSpacing(12);
    auto* toggleTile = new SettingsSwitchTile(ui::Icon::bell, kGreen, QStringLiteral("Enable Daily Reports"),
                                              QStringLiteral("Automatically send comprehensive reports every day"), false, emailBox_);
    toggleTile->setObjectName(QStringLiteral("dailyReportsToggle"));
    // The tile's inner switch is kept so refresh() can align it with provider_.
    emailToggle_ = toggleTile->toggle();
    connect(toggleTile, &SettingsSwitchTile::toggled, this, &AdvancedSettings::toggleEmail);
    emailLayout->addWidget(toggleTile);
    auto* timeRow = new TapRow(ui::Icon::history, kGreen, QStringLiteral("Scheduled Time"), QString(), true, false, emailBox_, &timeValue_);
    timeRow->setObjectName(QStringLiteral("scheduledTimeRow"));
    timeRow->setCursor(Qt::PointingHandCursor);
    timeRow->onTap = [this] { changeScheduledTime(); };
    timeValue_->setStyleSheet(timeValue_->styleSheet() + QStringLiteral(" color: %1; font-weight: 700;").arg(cssColor(kGreen)));
    emailLayout->addWidget(timeRow);
    auto* recipientsBox = new QFrame(emailBox_);
    recipientsBox->setObjectName(QStringLiteral("recipientsBox"));
    recipientsBox->setStyleSheet(QStringLiteral("QFrame#recipientsBox { border: 1px solid %1; border-radius: 12px; }").arg(cssColor(borderColor())));
    auto* recLayout = new QVBoxLayout(recipientsBox);
    auto* recHead = new QHBoxLayout;
    recHead->addWidget(plain(QStringLiteral("Email Recipients"), 14, 700, textColor(), recipientsBox), 1);
    auto* add = new QToolButton(recipientsBox);
    add->setObjectName(QStringLiteral("addRecipientButton"));
    add->setText(QStringLiteral("＋ Add"));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 10px; padding: 4px 10px; font-weight: 700; }")
                           .arg(cssColor(withOpacity(kGreen, 0.12)), cssColor(kGreen)));
    connect(add, &QToolButton::clicked, this, &AdvancedSettings::addRecipient);
    recHead->addWidget(add);
    recLayout->addLayout(recHead);
    // recipientRows_ is emptied and refilled by rebuildRecipients() on every refresh.
    recipientRows_ = new QVBoxLayout;
    recLayout->addLayout(recipientRows_);
    emailLayout->addWidget(recipientsBox);
    sendButton_ = primaryButton(ui::Icon::arrowForward, QStringLiteral("Send a Previous Report Now"), kGreen, emailBox_);
    sendButton_->setObjectName(QStringLiteral("sendReportButton"));
    connect(sendButton_, &QAbstractButton::clicked, this, &AdvancedSettings::sendTestReport);
    emailLayout->addWidget(sendButton_);
    emailLayout->addWidget(banner(QStringLiteral("Reports are sent at the scheduled time. Each depot gets its own PDF attachment with "
                                                 "sales, expenses, inventory and analytics data from the previous day."),
                                  emailBox_));
    email->body()->addWidget(emailBox_);
    column->addWidget(email);

    // Catalogue imports.
    SettingsCard* data = card(this);
    data->body()->addWidget(cardHeader(ui::Icon::box, kTeal, QStringLiteral("Data Management"),
                                       QStringLiteral("Download and import product catalogues"), data));
    auto* dataRow = new QHBoxLayout;
    // Both catalogue buttons only show a not-available message.
    for (const auto& [text, color, name] :
         {std::tuple{QStringLiteral("Download Products"), kTeal, QStringLiteral("downloadProductsButton")},
          std::tuple{QStringLiteral("Import Products (CSV)"), kAmber, QStringLiteral("importCsvButton")}}) {
        QAbstractButton* b = settingsOutlineButton(ui::Icon::output, text, color, data);
        b->setObjectName(name);
        connect(b, &QAbstractButton::clicked, this, [this] {
            ui::MessageBar::show(this, tr3(QStringLiteral("Cet écran n'est pas encore disponible."),
                                           QStringLiteral("This screen is not available yet."), QStringLiteral("هذه الشاشة غير متوفرة بعد.")));
        });
        dataRow->addWidget(b, 1);
    }
    data->body()->addLayout(dataRow);
    column->addWidget(data);

    // Danger zone.
    SettingsCard* danger = card(this);
    danger->body()->addWidget(cardHeader(ui::Icon::trash, kRed, QStringLiteral("Danger zone — wipe local data"),
                                         QStringLiteral("Permanently delete records from this PC database. Type DELETE to confirm."),
                                         danger));
    purgeNote_ = plain(QString(), 12, 500, kRed, danger);
    purgeNote_->setObjectName(QStringLiteral("purgeNote"));
    purgeNote_->setStyleSheet(purgeNote_->styleSheet() + QStringLiteral(" background: %1; border-radius: 10px; padding: 10px;")
                                                           .arg(cssColor(withOpacity(kRed, 0.08))));
    danger->body()->addWidget(purgeNote_);
    auto* purgeGrid = new QGridLayout;
    // Each entry becomes one red button whose object name ends with the group's enum value.
    const struct { PurgeGroup group; ui::Icon icon; const char* label; const char* description; } groups[] = {
        {PurgeGroup::Transactions, ui::Icon::receipt, "Delete all transactions",
         "Deletes every sale / transaction and related cash-register sale lines."},
        {PurgeGroup::Products, ui::Icon::box, "Delete all products",
         "Deletes all products, stock, variants, batches and related stock history."},
        {PurgeGroup::Clients, ui::Icon::people, "Delete all clients", "Deletes every client record from the local database."},
        {PurgeGroup::Fournisseurs, ui::Icon::truck, "Delete all fournisseurs",
         "Deletes all suppliers and related supplier payment / transaction rows."},
        {PurgeGroup::Services, ui::Icon::handyman, "Delete all services",
         "Deletes all services, appointments, history and service templates."},
    };
    int slot = 0;
    for (const auto& g : groups) {
        QAbstractButton* b = settingsOutlineButton(g.icon, QString::fromLatin1(g.label), kRed, danger);
        b->setObjectName(QStringLiteral("purgeButton%1").arg(int(g.group)));
        const PurgeGroup group = g.group;
        const QString label = QString::fromLatin1(g.label), description = QString::fromLatin1(g.description);
        // The lambda holds its own copies of group, label and description, so the stack table can
        // go out of scope.
        connect(b, &QAbstractButton::clicked, this, [this, group, label, description] { runPurge(group, description, label); });
        purgeButtons_ << b;
        // Three buttons per grid row: slots 0 to 2 fill row 0, slots 3 and 4 fill row 1.
        purgeGrid->addWidget(b, slot / 3, slot % 3);
        ++slot;
    }
    danger->body()->addLayout(purgeGrid);
    column->addWidget(danger);

    // Phone database.
    SettingsCard* phones = card(this);
    phones->body()->addWidget(cardHeader(ui::Icon::computer, kIndigo, QStringLiteral("Phone Database"),
                                         QStringLiteral("Brands & Models database (~9,700 entries)"), phones));
    phoneStatus_ = plain(QString(), 13, 500, textColor(), phones);
    phoneStatus_->setObjectName(QStringLiteral("phoneStatus"));
    phones->body()->addWidget(phoneStatus_);
    phoneButton_ = primaryButton(ui::Icon::output, QString(), kIndigo, phones);
    phoneButton_->setObjectName(QStringLiteral("phoneImportButton"));
    connect(phoneButton_, &QAbstractButton::clicked, this, &AdvancedSettings::importPhoneData);
    phones->body()->addWidget(phoneButton_);
    column->addWidget(phones);

    // Application information.
    SettingsCard* info = card(this);
    info->body()->addWidget(cardHeader(ui::Icon::errorOutline, kViolet, QStringLiteral("Application Information"),
                                       QStringLiteral("App details, remote support, and cache management"), info));
    auto* remote = new TapRow(ui::Icon::people, kBlue,
                              tr3(QStringLiteral("Assistance à distance"), QStringLiteral("Remote Assistance"), QStringLiteral("المساعدة عن بُعد")),
                              QStringLiteral("Launch AnyDesk and submit your ID"), true, false, info);
    remote->setObjectName(QStringLiteral("remoteSupportRow"));
    remote->setCursor(Qt::PointingHandCursor);
    remote->onTap = [this] { launchRemoteSupport(); };
    info->body()->addWidget(remote);
    auto* update = new TapRow(ui::Icon::refresh, kGreen,
                              tr3(QStringLiteral("Vérifier les mises à jour"), QStringLiteral("Check for Updates"), QStringLiteral("التحقق من التحديثات")),
                              QStringLiteral("Check for the latest Quillmark version"), true, false, info);
    update->setObjectName(QStringLiteral("checkUpdatesRow"));
    update->setCursor(Qt::PointingHandCursor);
    update->onTap = [this] { checkForUpdate(this); };
    info->body()->addWidget(update);
    info->body()->addWidget(new TapRow(ui::Icon::errorOutline, kGrey,
                                       tr3(QStringLiteral("Version de l'application"), QStringLiteral("App Version"), QStringLiteral("إصدار التطبيق")),
                                       QStringLiteral("2.9.9"), false, false, info));
    auto* cache = new TapRow(ui::Icon::trash, kRed,
                             tr3(QStringLiteral("Vider le cache"), QStringLiteral("Clear Cache"), QStringLiteral("مسح الذاكرة المؤقتة")),
                             QStringLiteral("Clear cached preferences (keeps theme/language)"), true, true, info);
    cache->setObjectName(QStringLiteral("clearCacheRow"));
    cache->setCursor(Qt::PointingHandCursor);
    cache->onTap = [this] { clearCache(); };
    info->body()->addWidget(cache);
    column->addWidget(info);

    auto* logout = new QPushButton(ui::icon(ui::Icon::login, QColor(0xFFDC2626), 18),
                                   tr3(QStringLiteral("Déconnexion"), QStringLiteral("Logout"), QStringLiteral("تسجيل الخروج")), this);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setCursor(Qt::PointingHandCursor);
    logout->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #DC2626; border: 1px solid %2; border-radius: 12px;"
                                         " padding: 12px; font-weight: 700; }")
                              .arg(cssColor(withOpacity(QColor(0xFFDC2626), 0.08)), cssColor(withOpacity(QColor(0xFFDC2626), 0.35))));
    // Logout sits outside every card and only emits logoutRequested for the owner to handle.
    connect(logout, &QPushButton::clicked, this, &AdvancedSettings::logoutRequested);
    column->addWidget(logout);
    column->addStretch();

    // After construction, provider_'s changed signal is the only path that updates these widgets.
    connect(&provider_, &AdvancedSettingsProvider::changed, this, &AdvancedSettings::refresh);
    connect(&provider_, &AdvancedSettingsProvider::message, this, [this](bool ok, const QString& text) {
        ui::MessageBar::show(this, (ok ? QStringLiteral("✓  ") : QStringLiteral("⚠  ")) + text,
                             ok ? ui::MessageBar::Kind::Success : ui::MessageBar::Kind::Error);
    });
    // refresh() runs once with provider_'s current state before the loads start; the loads can
    // emit changed later.
    refresh();
    provider_.loadEmailSettings();
    provider_.loadSms();
    provider_.checkPhoneData();
}

QList<QPair<qint64, QString>> AdvancedSettings::depotChoices() const
{
    QList<QPair<qint64, QString>> out;
    // Only active depots are offered in the recipient dialog.
    for (const Depot& d : AppProviders::instance().depotProvider().depots())
        if (d.isActive) out.append({d.id, d.name});
    return out;
}

void AdvancedSettings::refresh()
{
    const bool on = provider_.autoSending();
    const QString label = AdvancedSettingsProvider::timeLabel(provider_.scheduledTime());
    // The subtitle embeds the label from timeLabel() while reports are on, and reads Disabled
    // otherwise.
    emailSubtitle_->setText(on ? QStringLiteral("Active — sends at ") + label + QStringLiteral(" every day") : QStringLiteral("Disabled"));
    emailDot_->setVisible(on);
    // While the email settings load, the spinner replaces the whole section.
    emailBusy_->setVisible(provider_.emailLoading());
    emailBox_->setVisible(!provider_.emailLoading());
    // The switch is set only when it disagrees with provider_.
    if (emailToggle_->isChecked() != on) emailToggle_->setChecked(on);
    timeValue_->setText(label);
    sendButton_->setEnabled(!provider_.testSending());
    sendButton_->setText(provider_.testSending() ? QStringLiteral("Sending Report…") : QStringLiteral("Send a Previous Report Now"));
    rebuildRecipients();

    // A field that has focus is left alone, so a refresh during typing does not replace the user's
    // text.
    if (!sender_->lineEdit()->hasFocus()) sender_->setText(provider_.senderNumber());
    if (!apiKey_->lineEdit()->hasFocus()) apiKey_->setText(provider_.apiKey());

    const bool purging = provider_.purgeRunning();
    purgeNote_->setText(purging ? QStringLiteral("Deleting… please wait.")
                                : QStringLiteral("Irreversible. Prefer deleting transactions before products if sales still reference them."));
    // All five wipe buttons stay disabled while a purge runs.
    for (QAbstractButton* b : purgeButtons_) b->setEnabled(!purging);

    const bool imported = provider_.phoneImported();
    phoneStatus_->setText(imported ? QStringLiteral("✓  Phone database is already imported (116+ brands, 9,927+ models)")
                                   : QStringLiteral("ⓘ  Phone brands and models are not imported yet"));
    const QColor statusColor = imported ? kGreen : kAmber;
    phoneStatus_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 10px; font-weight: 500;")
                                    .arg(cssColor(statusColor), cssColor(withOpacity(statusColor, 0.1))));
    phoneButton_->setEnabled(!provider_.phoneBusy());
    // Busy wins over imported, which wins over not imported.
    phoneButton_->setText(provider_.phoneBusy() ? QStringLiteral("Importing…")
                          : imported            ? QStringLiteral("Re-import Phone Database")
                                                : QStringLiteral("Import Phone Brands & Models"));
}

void AdvancedSettings::rebuildRecipients()
{
    // Removes every item: widgets are hidden at once and deleted later by the event loop, while
    // the layout item itself is deleted now.
    while (QLayoutItem* item = recipientRows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<EmailRecipient>& list = provider_.recipients();
    if (list.isEmpty()) {
        // With no recipients, one placeholder label fills the list; it is removed like a row on
        // the next rebuild.
        recipientRows_->addWidget(plain(QStringLiteral("✉  No recipients configured"), 13, 400, mutedText(), emailBox_));
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        const EmailRecipient& r = list[i];
        auto* row = new QWidget(emailBox_);
        row->setObjectName(QStringLiteral("recipientRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        // The avatar shows the first letter of the name in upper case, or ? for an empty name.
        auto* avatar = new QLabel(r.name.isEmpty() ? QStringLiteral("?") : r.name.left(1).toUpper(), row);
        avatar->setFixedSize(34, 34);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 17px; font-weight: 700;").arg(cssColor(kGreen)));
        layout->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(plain(r.name, 13, 700, textColor(), row));
        texts->addWidget(plain(r.email, 12, 400, mutedText(), row));
        layout->addLayout(texts, 1);
        QStringList ids;
        for (qint64 id : r.depotIds) ids << QString::number(id);
        // The tag lists depot ids, not depot names.
        auto* tag = plain(r.includeAllDepots ? QStringLiteral("All Depots") : QStringLiteral("Depots: ") + ids.join(QStringLiteral(", ")),
                          11, 600, kTeal, row);
        tag->setObjectName(QStringLiteral("recipientTag"));
        tag->setWordWrap(false);
        layout->addWidget(tag);
        auto* edit = new QToolButton(row);
        edit->setIcon(ui::icon(ui::Icon::pencil, kBlue, 16));
        // Rows capture their index i; rows are rebuilt on each refresh, so the index matches
        // provider_.recipients(), and the handlers recheck the range anyway.
        connect(edit, &QToolButton::clicked, this, [this, i] { editRecipient(i); });
        layout->addWidget(edit);
        auto* remove = new QToolButton(row);
        remove->setIcon(ui::icon(ui::Icon::trash, kRed, 16));
        connect(remove, &QToolButton::clicked, this, [this, i] { removeRecipient(i); });
        layout->addWidget(remove);
        recipientRows_->addWidget(row);
    }
}

void AdvancedSettings::toggleEmail(bool on)
{
    provider_.toggleEmailScheduling(on);
}

void AdvancedSettings::changeScheduledTime()
{
    // A cancelled time dialog changes nothing.
    if (const std::optional<QTime> picked = dialogs().time(this, provider_.scheduledTime())) provider_.changeScheduledTime(*picked);
}

void AdvancedSettings::addRecipient()
{
    // The modal dialog runs its own event loop, during which this page may be deleted; alive then
    // turns null and provider_ is not touched.
    QPointer<AdvancedSettings> alive(this);
    const std::optional<EmailRecipient> r = dialogs().recipient(this, std::nullopt, depotChoices());
    if (alive && r) provider_.addRecipient(*r);
}

void AdvancedSettings::editRecipient(int position)
{
    // Positions outside the recipient list are ignored.
    if (position < 0 || position >= provider_.recipients().size()) return;
    QPointer<AdvancedSettings> alive(this);
    const std::optional<EmailRecipient> r = dialogs().recipient(this, provider_.recipients()[position], depotChoices());
    if (alive && r) provider_.editRecipient(position, *r);
}

void AdvancedSettings::removeRecipient(int position)
{
    if (position < 0 || position >= provider_.recipients().size()) return;
    QPointer<AdvancedSettings> alive(this);
    const bool yes = dialogs().confirm(this, QStringLiteral("Remove Recipient"),
                                       QStringLiteral("Remove ") + provider_.recipients()[position].name + QStringLiteral("?"), false,
                                       QStringLiteral("Confirm"));
    if (alive && yes) provider_.removeRecipient(position);
}

void AdvancedSettings::sendTestReport()
{
    // Nothing opens while provider_ refuses a test report.
    if (!provider_.canSendTestReport()) return;
    QPointer<AdvancedSettings> alive(this);
    const QDateTime now = QDateTime::currentDateTime();
    // The picker starts 24 hours before now and allows dates from a fixed earliest day up to 24
    // hours after now.
    const std::optional<QDate> day =
        dialogs().date(this, now.addSecs(-24 * 3600).date(), QDate(2025, 1, 1), now.addSecs(24 * 3600).date());
    if (alive && day) provider_.sendTestReport(*day);
}

void AdvancedSettings::runPurge(PurgeGroup group, const QString& description, const QString& label)
{
    // Order of steps: look up on a worker which tables the wipe reaches, ask, require DELETE to be
    // typed, then purge, optionally after a backup.
    if (provider_.purgeRunning()) return;
    // Which tables the wipe reaches is looked up first, so that the question
    // names every one of them.
    auto ask = [this, group, description, label](const QStringList& reached) {
        // Checked again because a purge may have started while the lookup ran.
        if (provider_.purgeRunning()) return;
        QPointer<AdvancedSettings> alive(this);
        // A backup is offered only when resolvePgBin() finds a value.
        const bool offerBackup = SystemBackupService::resolvePgBin().has_value();
        const QString message = description + QStringLiteral("\n\nThis cannot be undone. Related rows are removed too (CASCADE).")
                                + QStringLiteral("\n\nTables emptied: ") + reached.join(QStringLiteral(", "));
        const int answer = dialogs().purgeQuestion(this, label, message, offerBackup);
        // 0 means cancelled; the page may also have been deleted while the question was open.
        if (!alive || answer == 0) return;
        const std::optional<QString> typed = dialogs().typeDelete(this, label);
        // The typed text is trimmed and upper-cased, so " delete " confirms as well.
        if (!alive || !typed || typed->trimmed().toUpper() != QLatin1String("DELETE")) return;
        // Answer 1 purges at once; only answer 2 goes through the backup below.
        if (answer != 2) {
            provider_.purge(group, label);
            return;
        }
        // The backup runs on a worker; the purge follows only when a backup path comes back, and
        // both a missing path and an error show a failure bar instead.
        quill::whenDone(
            settingswork::run(nullptr, [] { return SystemBackupService::createDatabaseBackup(); }), this,
            [this, group, label](const std::optional<QString>& path) {
                if (!path) {
                    ui::MessageBar::show(this, label + QStringLiteral(" failed: No backup was made"), ui::MessageBar::Kind::Error);
                    return;
                }
                provider_.purge(group, label);
            },
            [this, label](const QString& error) {
                ui::MessageBar::show(this, label + QStringLiteral(" failed: ") + error, ui::MessageBar::Kind::Error);
            });
    };
    // ask runs with the looked-up tables, or with purgeTables(group) when the lookup fails, so the
    // question always names a table list.
    quill::whenDone(
        settingswork::run(nullptr, [group] { return SettingsController::tablesReachedBy(group); }), this, ask,
        [ask, group](const QString&) { ask(SettingsController::purgeTables(group)); });
}

void AdvancedSettings::importPhoneData()
{
    QPointer<AdvancedSettings> alive(this);
    const bool yes = dialogs().confirm(this, QStringLiteral("Import Phone Database"),
                                       QStringLiteral("This will import 116+ phone brands and 9,927+ phone models. The operation may "
                                                      "take a few seconds."),
                                       false, QStringLiteral("Yes, Import"));
    // Declining leaves the phone data untouched.
    if (alive && yes) provider_.importPhoneData();
}

void AdvancedSettings::launchRemoteSupport()
{
    // The backslash path is tried first, then a forward-slash one; the not-found message names the
    // backslash path.
    const QString path = installDir()() + QStringLiteral("\\AnyDesk.exe");
    const QString local = QFileInfo::exists(path) ? path : installDir()() + QStringLiteral("/AnyDesk.exe");
    // A launch failure only shows a message; the id dialog below opens either way.
    try {
        if (!QFileInfo::exists(local)) throw std::runtime_error(("AnyDesk.exe not found at " + path).toStdString());
        if (!programStarter()(local)) throw std::runtime_error(("Could not start " + local).toStdString());
    } catch (const std::exception& e) {
        ui::MessageBar::show(this, QStringLiteral("Failed to launch AnyDesk: ") + QString::fromUtf8(e.what()));
    }
    QPointer<AdvancedSettings> alive(this);
    const std::optional<QString> id = dialogs().anyDeskId(this);
    if (!alive || !id) return;
    const QString storeName = StoreDetails::current().storeName;
    // With no signed-in user, an empty user name is sent.
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    const QString userName = user ? user->username : QString();
    const QString anyDeskId = *id;
    // Carries the result and the error text out of the worker to the UI-side handler.
    struct Outcome { bool sent = false; QString error; };
    quill::whenDone(
        settingswork::run(nullptr,
                          [anyDeskId, storeName, userName] {
                              Outcome o;
                              // sendAnyDeskId() writes any error text into o.error through the
                              // pointer.
                              o.sent = SettingsController::sendAnyDeskId(anyDeskId, storeName, userName, &o.error);
                              return o;
                          }),
        this,
        [this](const Outcome& o) {
            const QString notSent = tr3(QStringLiteral("Échec de l'envoi de l'ID AnyDesk"), QStringLiteral("Failed to send AnyDesk ID"),
                                        QStringLiteral("فشل في إرسال معرف AnyDesk"));
            // A false result shows the failure phrase, followed by the error text when there is
            // one; an exception shows the same phrase with the exception text.
            if (o.sent)
                ui::MessageBar::show(this, tr3(QStringLiteral("ID AnyDesk envoyé avec succès"), QStringLiteral("AnyDesk ID sent successfully"),
                                               QStringLiteral("تم إرسال معرف AnyDesk بنجاح")));
            else
                ui::MessageBar::show(this, o.error.isEmpty() ? notSent : notSent + QStringLiteral(": ") + o.error);
        },
        [this](const QString& error) {
            ui::MessageBar::show(this, tr3(QStringLiteral("Échec de l'envoi de l'ID AnyDesk"), QStringLiteral("Failed to send AnyDesk ID"),
                                           QStringLiteral("فشل في إرسال معرف AnyDesk"))
                                           + QStringLiteral(": ") + error);
        });
}

void AdvancedSettings::clearCache()
{
    QPointer<AdvancedSettings> alive(this);
    const bool yes = dialogs().confirm(this, tr3(QStringLiteral("Vider le cache"), QStringLiteral("Clear Cache"), QStringLiteral("مسح الذاكرة المؤقتة")),
                                       QStringLiteral("Clear cached preferences (keeps theme/language)"), false, QString());
    if (!alive || !yes) return;
    SharedPreferencesService& prefs = SharedPreferencesService::instance();
    // Only keys that isCacheKey() accepts are removed; every other key stays.
    for (const QString& key : prefs.preferences().allKeys())
        if (isCacheKey(key)) prefs.remove(key);
    // Store details are reloaded on a worker; success shows a confirmation, a reload failure shows
    // nothing.
    quill::whenDone(settingswork::run(nullptr, [] { StoreDetails::initialize(); }), this,
                           [this] {
                               ui::MessageBar::show(this, tr3(QStringLiteral("Cache vidé avec succès"), QStringLiteral("Cache cleared successfully"),
                                                              QStringLiteral("تم مسح الذاكرة المؤقتة بنجاح")));
                           },
                           [](const QString&) {});
}

/*
 * Lets a user edit the database connection values, fill them from built-in production values or a
 * local development profile, and store them. The constructor builds a two-page stack, with a
 * spinner at index 0 and the form at index 1. It fetches the stored settings on a worker thread
 * and only then switches to the form. save() runs validate() first, then setSaving(true) blocks a
 * second save while the worker stores the values and closes the connection. Back on the UI thread
 * it writes an audit entry, shows a message bar and emits finished(true); on failure it shows the
 * error and re-enables the button.
 */
#include "features/backup/screens/hidden_db_settings_screen.h"

#include "core/database/database_helper.h"
#include "core/l10n/app_localizations.h"
#include "core/services/audit_service.h"
#include "core/utils/worker_task.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Picks one of three translations through tr3; the literals are UTF-8, hence fromUtf8, so the
// accented and Arabic text decodes correctly.
QString t(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Each field gets one of these under it; it starts hidden, and only check() reveals it.
QLabel* errorLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setStyleSheet(QStringLiteral("color: #C62828; font-size: 12px;"));
    l->hide();
    return l;
}

// Sets the message even when ok but shows the label only when the test failed, so a field that
// becomes valid on the next attempt hides its old error. Returns ok unchanged so validate() can
// chain the calls.
bool check(QLabel* label, bool ok, const QString& message)
{
    label->setText(message);
    label->setVisible(!ok);
    return ok;
}

}  // namespace

HiddenDbSettingsScreen::HiddenDbSettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hiddenDbSettingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton(this);
    back->setIcon(ui::icon(ui::Icon::arrowBack, palette().color(QPalette::WindowText), 20, isRightToLeft()));
    back->setAutoRaise(true);
    bar->addWidget(back);
    auto* title = new QLabel(t("Paramètres de connexion", "Connection Settings", "إعدادات الاتصال"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    bar->addWidget(title, 1);
    auto* dev = new QPushButton(t("Charger les paramètres dev", "Load Dev Settings", "تحميل إعدادات التطوير"), this);
    dev->setObjectName(QStringLiteral("loadDevSettings"));
    dev->setProperty("flat", true);
    auto* prod = new QPushButton(t("Charger les paramètres prod", "Load Prod Settings", "تحميل إعدادات الإنتاج"), this);
    prod->setObjectName(QStringLiteral("loadProdSettings"));
    prod->setProperty("flat", true);
    bar->addWidget(dev);
    bar->addWidget(prod);
    outer->addLayout(bar);

    // Stack page 0 is the spinner and page 1 the scrolling form; the form stays hidden until the
    // settings arrive or a load button is pressed.
    auto* holder = new QWidget(this);
    stack_ = new QStackedLayout(holder);
    auto* loading = new QWidget(holder);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ui::Spinner(32, loading), 0, Qt::AlignCenter);
    stack_->addWidget(loading);
    auto* scroll = new QScrollArea(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    scroll->setWidget(form);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(32, 24, 32, 24);
    auto* heading = new QLabel(t("Configuration DB cachée", "Hidden DB Configuration", "إعداد القاعدة المخفي"), form);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    layout->addWidget(heading);
    auto* explain = new QLabel(t("Mettez à jour les valeurs de connexion à la base de données et enregistrez-les en stockage sécurisé.",
                                 "Update database connection values and save to secure storage.",
                                 "حدّث قيم الاتصال بقاعدة البيانات واحفظها في تخزين آمن."),
                               form);
    explain->setWordWrap(true);
    layout->addWidget(explain);
    // Adds a caption, an edit and its hidden error label, in that order, and stores the new
    // widgets through the member pointers passed by reference. The lambda captures layout and form
    // by reference, which only works because it is called inside this constructor.
    auto field = [&](const QString& label, QLineEdit*& edit, QLabel*& error, const char* name) {
        layout->addWidget(new QLabel(label, form));
        edit = new QLineEdit(form);
        edit->setObjectName(QLatin1String(name));
        layout->addWidget(edit);
        error = errorLabel(form);
        layout->addWidget(error);
    };
    field(t("Hôte", "Host", "المضيف"), host_, hostError_, "dbHost");
    field(t("Port", "Port", "المنفذ"), port_, portError_, "dbPort");
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    field(t("Base de données", "Database", "قاعدة البيانات"), database_, databaseError_, "dbName");
    field(t("Nom d'utilisateur", "Username", "اسم المستخدم"), username_, usernameError_, "dbUser");
    field(t("Mot de passe", "Password", "كلمة المرور"), password_, passwordError_, "dbPassword");
    password_->setEchoMode(QLineEdit::Password);
    QAction* eye = password_->addAction(ui::icon(ui::Icon::visibilityOff, Qt::gray, 18), QLineEdit::TrailingPosition);
    // hidden is read before the echo mode changes, so one press both reveals the text and swaps in
    // the open-eye icon, and the next press reverses both.
    connect(eye, &QAction::triggered, this, [this, eye] {
        const bool hidden = password_->echoMode() == QLineEdit::Password;
        password_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(ui::icon(hidden ? ui::Icon::visibility : ui::Icon::visibilityOff, Qt::gray, 18));
    });
    saveButton_ = new QPushButton(ui::icon(ui::Icon::check, Qt::white, 18), t("Enregistrer", "Save", "حفظ"), form);
    saveButton_->setObjectName(QStringLiteral("dbSave"));
    layout->addSpacing(8);
    layout->addWidget(saveButton_);
    layout->addStretch();
    stack_->addWidget(scroll);
    outer->addWidget(holder, 1);

    connect(back, &QToolButton::clicked, this, [this] { emit finished(false); });
    connect(dev, &QPushButton::clicked, this, &HiddenDbSettingsScreen::loadDevelopmentSettings);
    connect(prod, &QPushButton::clicked, this, &HiddenDbSettingsScreen::loadProductionSettings);
    connect(saveButton_, &QPushButton::clicked, this, &HiddenDbSettingsScreen::save);

    // The QPointer turns null if the screen is destroyed while the worker is still reading, and
    // the continuation then returns without touching deleted widgets. A key missing from the map
    // yields an empty QString, which leaves that field blank.
    QPointer<HiddenDbSettingsScreen> self(this);
    quill::runOnWorker([] { return DatabaseHelper::getConnectionSettings(); })
        .then(quill::uiThread(), [self](QMap<QString, QString> s) {
            if (!self) return;
            self->host_->setText(s.value(QStringLiteral("host")));
            self->port_->setText(s.value(QStringLiteral("port")));
            self->database_->setText(s.value(QStringLiteral("database")));
            self->username_->setText(s.value(QStringLiteral("username")));
            self->password_->setText(s.value(QStringLiteral("password")));
            self->stack_->setCurrentIndex(1);
        });
}

// Fills the form from DatabaseHelper's accessors, turning the numeric port into text. It switches
// to the form page even if the initial load has not returned yet.
void HiddenDbSettingsScreen::loadProductionSettings()
{
    host_->setText(DatabaseHelper::host());
    port_->setText(QString::number(DatabaseHelper::port()));
    database_->setText(DatabaseHelper::database());
    username_->setText(DatabaseHelper::username());
    password_->setText(DatabaseHelper::password());
    stack_->setCurrentIndex(1);
}

void HiddenDbSettingsScreen::loadDevelopmentSettings()
{
    // The development profile's account comes from the developer's own
    // environment; nothing of it is built into the program.
    host_->setText(QStringLiteral("localhost"));
    port_->setText(QStringLiteral("5432"));
    database_->setText(QStringLiteral("velmora"));
    // An unset variable yields an empty string, which validate() then reports as a missing
    // required field.
    username_->setText(qEnvironmentVariable("QUILLMARK_DEV_DB_USER"));
    password_->setText(qEnvironmentVariable("QUILLMARK_DEV_DB_PASSWORD"));
    stack_->setCurrentIndex(1);
}

bool HiddenDbSettingsScreen::validate()
{
    // Each check runs before being combined with && ok, so every error label is refreshed in one
    // pass instead of stopping at the first failure. Only the password is not trimmed, so
    // surrounding spaces count as part of it.
    bool portOk = false;
    const int port = port_->text().trimmed().toInt(&portOk);
    bool ok = check(hostError_, !host_->text().trimmed().isEmpty(), t("L'hôte est requis", "Host is required", "المضيف مطلوب"));
    // Example: " 5432 " trims to 5432 and passes; "0" parses but is below 1; "70000" is above
    // 65535; "abc" fails the parse and leaves portOk false.
    ok = check(portError_, portOk && port >= 1 && port <= 65535,
               t("Entrez un port valide (1-65535)", "Enter a valid port (1-65535)", "أدخل منفذاً صحيحاً (1-65535)")) && ok;
    ok = check(databaseError_, !database_->text().trimmed().isEmpty(),
               t("La base de données est requise", "Database is required", "قاعدة البيانات مطلوبة")) && ok;
    ok = check(usernameError_, !username_->text().trimmed().isEmpty(),
               t("Le nom d'utilisateur est requis", "Username is required", "اسم المستخدم مطلوب")) && ok;
    ok = check(passwordError_, !password_->text().isEmpty(),
               t("Le mot de passe est requis", "Password is required", "كلمة المرور مطلوبة")) && ok;
    return ok;
}

// The disabled button and the saving_ flag together keep a second click, or a direct call, from
// starting another save before the first one ends.
void HiddenDbSettingsScreen::setSaving(bool saving)
{
    saving_ = saving;
    saveButton_->setEnabled(!saving);
    saveButton_->setText(saving ? t("Enregistrement...", "Saving...", "جاري الحفظ...") : t("Enregistrer", "Save", "حفظ"));
}

// Values are read and trimmed on the UI thread and copied into the worker lambda, so the worker
// never touches widgets. toInt without an ok flag is enough here because validate() has already
// accepted the port text.
void HiddenDbSettingsScreen::save()
{
    if (saving_ || !validate()) return;
    setSaving(true);
    const int port = port_->text().trimmed().toInt();
    const QString host = host_->text().trimmed();
    const QString database = database_->text().trimmed();
    const QString user = username_->text().trimmed();
    const QString password = password_->text();
    QPointer<HiddenDbSettingsScreen> self(this);
    // Stores all five values and then closes the open connection, in that order within one worker
    // task; a failure reported as std::exception is shown by the onFailed handler below.
    quill::runOnWorker([=] {
        DatabaseHelper::saveFullConnectionSettings(database, host, password, port, user);
        DatabaseHelper::closeConnection();
    })
        .then(quill::uiThread(), [self, host, port, database, user] {
            // The audit entry is written before the null check, so it is recorded even when the
            // screen is already gone; the password is not among the logged details.
            AuditService::instance().log(QStringLiteral("db_connection_update"), QStringLiteral("Updated database connection settings"),
                                         database, QStringLiteral("database"),
                                         {{QStringLiteral("host"), host}, {QStringLiteral("port"), port},
                                          {QStringLiteral("database"), database}, {QStringLiteral("username"), user}});
            if (!self) return;
            self->setSaving(false);
            // The bar is shown on the top-level window, and finished(true) is emitted last, after
            // the button has been re-enabled.
            ui::MessageBar::show(self->window(), t("Paramètres de connexion enregistrés avec succès.",
                                                   "Connection settings saved successfully.", "تم حفظ إعدادات الاتصال بنجاح."),
                                 ui::MessageBar::Kind::Success);
            emit self->finished(true);
        })
        .onFailed(quill::uiThread(), [self](const std::exception& error) {
            // On failure the screen stays open with its values intact and the button enabled
            // again, so the user can correct them and retry; the exception text follows the
            // translated prefix.
            if (!self) return;
            self->setSaving(false);
            ui::MessageBar::show(self, t("Échec de l'enregistrement des paramètres : ", "Failed to save settings: ", "فشل حفظ الإعدادات: ")
                                           + QString::fromUtf8(error.what()),
                                 ui::MessageBar::Kind::Error);
        });
}

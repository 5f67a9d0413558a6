/*
 * Builds the server settings page: a fixed header, then a body of cards that render() rebuilds
 * from the ServerSettingsState the page owns. The constructor connects the state's changed signal
 * to render and its message signal to a message bar. It draws once and then asks the state to
 * refresh. Each render empties the body. With a status present, it rebuilds a status card, a setup
 * card with the password and setup buttons, a firewall card and, when steps exist, a card of the
 * last setup steps. Button clicks call back into the state, whose changed signal triggers the next
 * redraw.
 */
#include "features/backup/screens/server_settings_page.h"

#include "core/l10n/app_localizations.h"
#include "features/backup/providers/server_settings_state.h"
#include "features/backup/widgets/backup_card.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Lets call sites pass three UTF-8 literals in French, English, Arabic order and hands them to tr3
// as QStrings.
QString t(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Creates a BackupCard with an empty subtitle and returns its body layout through the reference.
// Callers therefore reuse one layout pointer for each new card's content.
QFrame* card(const QString& title, QWidget* parent, QVBoxLayout*& layout)
{
    auto* frame = new BackupCard(QStringLiteral("serverCard"), title, {}, parent);
    layout = frame->body();
    return frame;
}

// One status line: a check icon when good, otherwise the remove icon in grey. Then comes a
// medium-weight label ending in ": ", and a stretching value the user can select with the mouse,
// for example to copy the LAN IP.
QWidget* statusRow(const QString& label, const QString& value, bool good, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* icon = new QLabel(row);
    icon->setPixmap(ui::pixmap(good ? ui::Icon::checkCircle : ui::Icon::remove, good ? QColor(0x2E7D32) : QColor(0x9E9E9E), 16));
    h->addWidget(icon);
    auto* name = new QLabel(label + QStringLiteral(": "), row);
    name->setStyleSheet(QStringLiteral("font-weight: 500;"));
    h->addWidget(name);
    auto* text = new QLabel(value, row);
    text->setObjectName(QStringLiteral("statusValue"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(text, 1);
    return row;
}

}  // namespace

ServerSettingsPage::ServerSettingsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("serverSettingsPage"));
    state_ = new ServerSettingsState(this);
    // The returned layout sits inside the scrolled content widget, and that widget parents
    // everything added below.
    QVBoxLayout* layout = backupScrollingPage(this, 16);
    QWidget* content = layout->parentWidget();
    const QColor primary = palette().color(QPalette::Highlight);
    layout->addLayout(backupPageHeader(
        content,
        new ui::IconBadge(ui::Icon::dns, primary, withOpacity(primary, 0.12), 44, content,
                          ui::IconBadge::Shape::RoundedSquare),
        t("Paramètres serveur", "Server Settings", "إعدادات الخادم"),
        t("Configurer ce PC comme serveur Quillmark pour les clients du réseau.",
          "Configure this PC as the Quillmark database server for client devices on your network.",
          "تكوين هذا الجهاز كخادم Quillmark لأجهزة العملاء على الشبكة.")));
    // body_ holds only what render replaces; the header added above stays in place across redraws.
    body_ = new QWidget(content);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(16);
    layout->addWidget(body_);
    // The trailing stretch keeps the cards at the top when the page is taller than its content.
    layout->addStretch();

    connect(state_, &ServerSettingsState::changed, this, &ServerSettingsPage::render);
    // A kind of 1 gets a bar in its own colour, 0 a success bar, and any other value an error bar.
    connect(state_, &ServerSettingsState::message, this, [this](const QString& text, int kind) {
        if (kind == 1) ui::MessageBar::show(this, text, QColor(0xEF6C00));
        else ui::MessageBar::show(this, text, kind == 0 ? ui::MessageBar::Kind::Success : ui::MessageBar::Kind::Error);
    });
    // The page is drawn once with whatever the state holds now, then refresh is requested; any
    // later changed signal redraws it.
    render();
    state_->refresh();
}

void ServerSettingsPage::render()
{
    // A small page of a few cards: drawn anew on every change.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        // Uses deleteLater rather than delete because render can run while a clicked handler of a
        // button being removed is still on the stack. Deleting the layout item alone does not free
        // the widget.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // While loading, the body shows only a centred 32 px spinner.
    if (state_->loading()) {
        auto* spinner = new ui::Spinner(32, body_);
        bodyLayout_->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    const std::optional<ServerStatus>& status = state_->status();
    // With no status yet, the body stays empty after clearing.
    if (!status) return;
    const bool busy = state_->busy();
    const QString yes = t("Oui", "Yes", "نعم");
    const QString no = t("Non", "No", "لا");

    // Each card() call repoints l at the newest card's body, so rows go to the card created just
    // before them.
    QVBoxLayout* l = nullptr;
    bodyLayout_->addWidget(card(t("État actuel", "Current status", "الحالة الحالية"), body_, l));
    // With no LAN IP, the row shows a dash and the not-good icon.
    l->addWidget(statusRow(t("IP LAN", "LAN IP", "IP الشبكة المحلية"), status->lanIp.value_or(QStringLiteral("—")),
                           status->lanIp.has_value(), body_));
    // The port row is marked good whatever the number is.
    l->addWidget(statusRow(t("Port PostgreSQL", "PostgreSQL port", "منفذ PostgreSQL"), QString::number(status->port), true, body_));
    // The host text is always shown; only its icon depends on dbReachable.
    l->addWidget(statusRow(t("Hôte base de données", "Database host", "مضيف قاعدة البيانات"), status->host, status->dbReachable, body_));
    l->addWidget(statusRow(t("Marqué comme serveur", "Marked as server", "مُعلَّم كخادم"), status->markedAsServer ? yes : no,
                           status->markedAsServer, body_));
    l->addWidget(statusRow(t("Écoute sur toutes les interfaces", "Listening on all interfaces", "يستمع على جميع الواجهات"),
                           status->listenAllAddresses ? yes : no, status->listenAllAddresses, body_));
    l->addWidget(statusRow(t("pg_hba.conf configuré", "pg_hba.conf configured", "تم تكوين pg_hba.conf"),
                           status->pgHbaConfigured ? yes : no, status->pgHbaConfigured, body_));
    // The data directory appears as small grey text only when the status carries one.
    if (status->pgDataDir) {
        auto* dir = new QLabel(*status->pgDataDir, body_);
        dir->setStyleSheet(QStringLiteral("color: grey; font-size: 11px;"));
        l->addWidget(dir);
    }
    if (status->lanIp) {
        auto* hint = new QLabel(t("Sur les clients, définissez l'adresse serveur ", "On client PCs, set the server address to ",
                                  "على أجهزة العملاء، عيّن عنوان الخادم ")
                                    + *status->lanIp + QLatin1Char(':') + QString::number(status->port)
                                    + t(" à la connexion.", " at login.", " عند تسجيل الدخول."),
                                body_);
        hint->setObjectName(QStringLiteral("clientHint"));
        hint->setWordWrap(true);
        l->addWidget(hint);
    }

    bodyLayout_->addWidget(card(t("Configuration serveur", "Server setup", "إعداد الخادم"), body_, l));
    auto* summary = new QLabel(t("Le serveur écoute sur le réseau avec un certificat TLS, les PC du réseau local se connectent "
                                 "en TLS (pg_hba.conf), le pare-feu est ouvert et cet appareil devient le serveur.",
                                 "The server listens on the network with a TLS certificate, PCs of the local network connect "
                                 "over TLS (pg_hba.conf), the firewall is opened and this device becomes the server.",
                                 "يستمع الخادم على الشبكة بشهادة TLS، وتتصل أجهزة الشبكة المحلية عبر TLS (pg_hba.conf)، ويُفتح "
                                 "الجدار الناري ويصبح هذا الجهاز هو الخادم."),
                               body_);
    summary->setWordWrap(true);
    l->addWidget(summary);
    if (status->usesDefaultPassword) {
        // Opening the server is refused until the shipped password is replaced.
        auto* warn = new QLabel(t("La base de données utilise encore le mot de passe par défaut de l'installation. Choisissez-en "
                                  "un nouveau (10 caractères au moins) avant d'ouvrir le serveur au réseau.",
                                  "The database still uses the installation's default password. Choose a new one (at least 10 "
                                  "characters) before opening the server to the network.",
                                  "لا تزال قاعدة البيانات تستخدم كلمة المرور الافتراضية. اختر كلمة جديدة (10 أحرف على الأقل) قبل "
                                  "فتح الخادم للشبكة."),
                                body_);
        warn->setObjectName(QStringLiteral("defaultPasswordWarning"));
        warn->setWordWrap(true);
        warn->setStyleSheet(QStringLiteral("color: #E65100;"));
        l->addWidget(warn);
        // The row is a bare layout. Once it is added to the card body, its field and button are
        // reparented into the card, so deleting the card on the next render frees them too.
        auto* row = new QHBoxLayout;
        auto* field = new QLineEdit(body_);
        field->setObjectName(QStringLiteral("newDatabasePassword"));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(t("Nouveau mot de passe", "New password", "كلمة مرور جديدة"));
        auto* save = new QPushButton(t("Changer le mot de passe", "Change password", "تغيير كلمة المرور"), body_);
        save->setObjectName(QStringLiteral("changeDatabasePassword"));
        // The page makes no length check of its own; the field text goes to changePassword as
        // typed.
        save->setEnabled(!busy);
        row->addWidget(field, 1);
        row->addWidget(save);
        l->addLayout(row);
        // The lambda reads the field at click time; the field lives until the card holding it is
        // deleted by a later render.
        connect(save, &QPushButton::clicked, this, [this, field] { state_->changePassword(field->text()); });
    }
    auto* setup = new QPushButton(ui::icon(ui::Icon::dns, Qt::white, 18),
                                  t("Définir cet appareil comme serveur", "Make this device the server", "جعل هذا الجهاز خادماً"), body_);
    setup->setObjectName(QStringLiteral("makeServer"));
    // Both setup actions stay disabled while the default password is in use, which matches the
    // warning shown above them.
    setup->setEnabled(!busy && !status->usesDefaultPassword);
    auto* hbaOnly = new QPushButton(ui::icon(ui::Icon::security, palette().color(QPalette::ButtonText), 18),
                                    t("Configurer pg_hba.conf uniquement", "Configure pg_hba.conf only", "تكوين pg_hba.conf فقط"), body_);
    hbaOnly->setObjectName(QStringLiteral("pgHbaOnly"));
    hbaOnly->setProperty("flat", true);
    hbaOnly->setEnabled(!busy && !status->usesDefaultPassword);
    auto* firewall = new QPushButton(ui::icon(ui::Icon::security, palette().color(QPalette::ButtonText), 18),
                                     t("Ajouter une règle pare-feu pour PostgreSQL", "Add firewall rule for PostgreSQL",
                                       "إضافة قاعدة جدار ناري لـ PostgreSQL"),
                                     body_);
    firewall->setObjectName(QStringLiteral("firewallRule"));
    firewall->setProperty("flat", true);
    // Adding a firewall rule needs a port of at least 1 and an available firewall tool, so a port
    // of 0 keeps it disabled.
    firewall->setEnabled(!busy && status->port >= 1 && ServerSettingsService::firewallToolAvailable());
    for (QPushButton* b : {setup, hbaOnly, firewall}) l->addWidget(b);
    connect(setup, &QPushButton::clicked, this, [this] { state_->runSetup(ServerSettingsState::Setup::WholeServer); });
    connect(hbaOnly, &QPushButton::clicked, this, [this] { state_->runSetup(ServerSettingsState::Setup::ClientAccessOnly); });
    // Connected straight to the state's slot, so the receiver is state_, not the page.
    connect(firewall, &QPushButton::clicked, state_, &ServerSettingsState::addFirewallRule);

    bodyLayout_->addWidget(card(t("Pare-feu", "Firewall", "الجدار الناري"), body_, l));
    // The hint text depends on whether a firewall tool is available. Without one, the page says
    // there is nothing to open.
    auto* fwHint = new QLabel(ServerSettingsService::firewallToolAvailable()
                                  ? t("Si les clients ne peuvent pas se connecter, autorisez PostgreSQL dans le pare-feu.",
                                      "If clients cannot connect, allow PostgreSQL through the firewall.",
                                      "إذا لم يتمكن العملاء من الاتصال، اسمح بـ PostgreSQL عبر الجدار الناري.")
                                  : t("Aucun pare-feu n'est installé sur ce PC : rien à ouvrir.",
                                      "No firewall tool is installed on this PC: nothing to open.",
                                      "لا يوجد جدار ناري مثبت على هذا الجهاز: لا شيء لفتحه."),
                              body_);
    fwHint->setWordWrap(true);
    l->addWidget(fwHint);
    auto* openFw = new QPushButton(t("Ouvrir le pare-feu", "Open firewall settings", "فتح إعدادات الجدار الناري"), body_);
    openFw->setProperty("flat", true);
    // Both open buttons are disabled while busy or when no firewall tool exists.
    openFw->setEnabled(!busy && ServerSettingsService::firewallToolAvailable());
    auto* openAdvanced = new QPushButton(t("Ouvrir les paramètres avancés du pare-feu", "Open advanced firewall settings",
                                           "فتح إعدادات الجدار الناري المتقدمة"),
                                         body_);
    openAdvanced->setProperty("flat", true);
    openAdvanced->setEnabled(!busy && ServerSettingsService::firewallToolAvailable());
    l->addWidget(openFw);
    l->addWidget(openAdvanced);
    // These static calls leave the state untouched, so clicking them causes no redraw.
    connect(openFw, &QPushButton::clicked, this, [] { ServerSettingsService::openFirewallProperties(); });
    connect(openAdvanced, &QPushButton::clicked, this, [] { ServerSettingsService::openFirewallAdvancedSettings(); });

    // The steps card appears only when the state holds at least one recorded step.
    if (!state_->lastSteps().isEmpty()) {
        bodyLayout_->addWidget(card(t("Dernières étapes exécutées", "Last setup steps", "آخر خطوات التنفيذ"), body_, l));
        for (const ServerSetupStep& step : state_->lastSteps()) {
            auto* row = new QHBoxLayout;
            auto* icon = new QLabel(body_);
            // Each step shows a check for ok or an error icon.
            icon->setPixmap(ui::pixmap(step.ok ? ui::Icon::checkCircle : ui::Icon::error,
                                       step.ok ? QColor(0x2E7D32) : QColor(0xC62828), 18));
            // The icon is top-aligned so it stays beside the first line when the text wraps.
            row->addWidget(icon, 0, Qt::AlignTop);
            // A step with a detail shows it on a second line under the label; without one, only
            // the label is shown.
            auto* text = new QLabel(step.label + (step.detail ? QStringLiteral("\n") + *step.detail : QString()), body_);
            text->setObjectName(QStringLiteral("setupStep"));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            l->addLayout(row);
        }
    }
}

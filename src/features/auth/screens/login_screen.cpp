/*
 * Builds the sign-in screen: a left panel with greeting, logo and store details, and a scrollable
 * right card with the warehouse dropdown, the credentials, two error cards and an animated login
 * button. At start it reads the server label, makes sure the local database runs and loads the
 * warehouses. refreshView rebuilds every visible state from member flags and from the user and
 * depot providers, and is called after each change. login moves the button through Idle, Loading
 * and Success, then fades out, and finishLogin scopes the warehouses and opens home. Timers drive
 * the clock, the status text, the background drift and a long press that opens guarded hidden
 * settings.
 */
#include "features/auth/screens/login_screen.h"

#include "app/app_providers.h"
#include "core/config/installation_settings.h"
#include "core/constants/store_details.h"
#include "core/database/database_connection_messages.h"
#include "core/database/database_helper.h"
#include "core/l10n/app_localizations.h"
#include "core/services/error_logger.h"
#include "core/services/server/local_postgres_startup.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/auth/widgets/login_panels.h"
#include "features/auth/widgets/overlay_dialog.h"
#include "features/depot/providers/depot_provider.h"
#include "features/onboarding/widgets/app_update_dialog.h"
#include "features/pos/providers/pos_provider.h"
#include "ui/routing/current_terminal.h"
#include "ui/routing/navigation_keys.h"
#include "ui/widgets/placeholder_view.h"
#include "ui/routing/scroll_behavior.h"
#include "features/backup/screens/hidden_db_settings_screen.h"
#include "features/devtools/services/developer_access.h"
#include "ui/shell/app_navigator.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFutureWatcher>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrent>
#include <cmath>

namespace {

// Matched by exact text in LoginErrorCard::showText; it is one of the two kinds of error that
// bring up the Retry row.
const QString kNotRunning =
    QStringLiteral("Local database is not running. Start the Quillmark PostgreSQL service, then tap Retry.");

// Primary and error colours are read from the palette's Highlight and BrightText roles, so they
// follow whatever palette is set.
QColor primaryOf(const QWidget* w) { return w->palette().color(QPalette::Highlight); }
QColor errorOf(const QWidget* w) { return w->palette().color(QPalette::BrightText); }

// 0 → 1 → 0 over twice the period.
double pingPong(qint64 elapsedMs, int periodMs)
{
    // Example with a 10000 ms period: 15000 ms gives cycle 1.5 and a result of 0.5, and 5000 ms
    // also gives 0.5.
    const double cycle = std::fmod(double(elapsedMs) / periodMs, 2.0);
    return cycle <= 1.0 ? cycle : 2.0 - cycle;
}

QString depotWord()
{
    return tr3("Dépôt", "Depot", "مستودع");
}

// Fades an item in while moving it up by 18 px into its place.
class EntranceEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setProgress(double value)
    {
        // An unchanged value skips update(), so repeated animation values cause no repaint.
        if (qFuzzyCompare(value, progress_)) return;
        progress_ = value;
        update();
    }

protected:
    // The rectangle grows by 18 px at the bottom so the pixmap, drawn lower during the entrance,
    // is not clipped.
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, 18); }
    void draw(QPainter* painter) override
    {
        // At progress 0 nothing is drawn, so an item stays invisible until its slot in the
        // entrance begins.
        if (progress_ <= 0) return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(progress_);
        // At progress 0.5 the item is drawn half transparent and 9 px below its place; at 1 it is
        // drawn opaque and in place.
        painter->drawPixmap(QPointF(offset) + QPointF(0, 18 * (1 - progress_)), pixmap);
        painter->restore();
    }

private:
    double progress_ = 0;
};

// A wrapped label inside nested layouts gets too little height unless told
// what its width needs.
class WrappedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const int needed = heightForWidth(width());
        // Only a positive height that differs from the current minimum is set, so each resize does
        // not set the same value again.
        if (needed > 0 && needed != minimumHeight()) setMinimumHeight(needed);
    }
};

// The warehouse dropdown, with its own chevron: the shared input style
// leaves the drop-down button bare.
class DepotDropdown : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::WindowText);
        // The chevron is drawn fainter when the dropdown is disabled.
        ink.setAlphaF(isEnabled() ? 0.7f : 0.3f);
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron sits 20 px from the right edge, or from the left edge in right-to-left
        // layout, and is drawn as a V 10 px wide and 5 px tall.
        const QPointF centre(layoutDirection() == Qt::RightToLeft ? 20 : width() - 20, height() / 2.0);
        p.drawPolyline(QPolygonF({centre + QPointF(-5, -2.5), centre + QPointF(0, 2.5), centre + QPointF(5, -2.5)}));
    }
};

}  // namespace

// The error card of the login form: an icon and the text in the error
// colours, with Retry when the database does not answer.
class LoginErrorCard : public QFrame
{
public:
    // The name serves as both the object name and the stylesheet selector, so the border and
    // background apply to this frame only.
    LoginErrorCard(const QString& name, std::function<void()> onRetry, QWidget* parent) : QFrame(parent)
    {
        setObjectName(name);
        const QColor error = errorOf(this);
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                     " QLabel { background: transparent; border: none; }")
                          .arg(name, cssColor(withOpacity(error, 0.08)), cssColor(withOpacity(error, 0.30))));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setPixmap(ui::pixmap(ui::Icon::errorOutline, error, 20));
        icon->setAlignment(Qt::AlignTop);
        text_ = new WrappedLabel(this);
        text_->setObjectName(QStringLiteral("errorCardText"));
        text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text_->setWordWrap(true);
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(error.name()));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text_, 1);
        column->addLayout(row);

        retryRow_ = new QWidget(this);
        auto* retryLayout = new QHBoxLayout(retryRow_);
        retryLayout->setContentsMargins(0, 0, 0, 0);
        retryLayout->addStretch();
        spinner_ = new ui::Spinner(14, retryRow_);
        spinner_->setColor(error);
        retry_ = new QPushButton(retryRow_);
        retry_->setObjectName(QStringLiteral("retryButton"));
        retry_->setProperty("flat", true);
        retry_->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 4px 10px; font-size: 13px; }")
                                  .arg(error.name()));
        retry_->setCursor(Qt::PointingHandCursor);
        retryLayout->addWidget(spinner_);
        retryLayout->addWidget(retry_);
        column->addWidget(retryRow_);
        // onRetry may be empty; the check avoids calling an empty std::function.
        connect(retry_, &QPushButton::clicked, this, [onRetry] { if (onRetry) onRetry(); });
        // The card starts hidden; showText is what shows it.
        hide();
    }

    void showText(const QString& text, bool preparing)
    {
        text_->setText(text);
        // Retry is offered only for a refused connection or the not-running text; any other error
        // shows its text alone.
        const bool offerRetry = DatabaseConnectionMessages::isConnectionRefused(text) || text == kNotRunning;
        retryRow_->setVisible(offerRetry);
        spinner_->setVisible(offerRetry && preparing);
        // While the database is being prepared, Retry is disabled and reads "Connecting…" next to
        // the spinner, so its clicks do not fire a second preparation.
        retry_->setEnabled(!preparing);
        retry_->setText(preparing ? QStringLiteral("Connecting…") : QStringLiteral("Retry"));
        retry_->setIcon(preparing ? QIcon() : ui::icon(ui::Icon::refresh, errorOf(this), 16));
        show();
    }

private:
    QLabel* text_;
    QWidget* retryRow_;
    ui::Spinner* spinner_;
    QPushButton* retry_;
};

// ---------------------------------------------------------------------------

QStringList LoginScreen::loginStatusTexts()
{
    // loginStatusIndex_ indexes into this list, and the status timer wraps it modulo its five
    // entries, so their order is the order shown.
    return {QStringLiteral("Authenticating..."), QStringLiteral("Checking credentials..."),
            QStringLiteral("Connecting to database..."), QStringLiteral("Loading permissions..."),
            QStringLiteral("Preparing workspace...")};
}

// now_ is set before the panels are built because DynamicGreeting receives it when it is
// constructed.
LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent), now_(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("loginScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setFocusPolicy(Qt::StrongFocus);

    welcomeHoldTimer_ = new QTimer(this);
    welcomeHoldTimer_->setObjectName(QStringLiteral("welcomeHoldTimer"));
    welcomeHoldTimer_->setSingleShot(true);
    welcomeHoldTimer_->setInterval(kWelcomeHoldMs);
    connect(welcomeHoldTimer_, &QTimer::timeout, this, [this] {
        // The chip's press starts this single-shot timer; the dialog opens only if the hold is
        // still active when it fires, that is, not released or cancelled.
        if (welcomeHoldActive_) openHiddenAccessPasswordDialog();
    });
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("clockTimer"));
    clockTimer_->setInterval(kClockMs);
    connect(clockTimer_, &QTimer::timeout, this, [this] {
        now_ = QDateTime::currentDateTime();
        // The greeting is refreshed every kClockMs with the current date and time.
        greeting_->setDateTime(now_);
    });
    loginStatusTimer_ = new QTimer(this);
    loginStatusTimer_->setObjectName(QStringLiteral("loginStatusTimer"));
    loginStatusTimer_->setInterval(kStatusStepMs);
    connect(loginStatusTimer_, &QTimer::timeout, this, [this] {
        // The text advances only in the Loading phase; for example index 4 becomes (4 + 1) % 5 = 0
        // and the first text returns.
        if (loginPhase_ != LoginButtonPhase::Loading) return;
        loginStatusIndex_ = (loginStatusIndex_ + 1) % int(loginStatusTexts().size());
        refreshView();
    });
    backgroundTimer_ = new QTimer(this);
    // The background ticks every 40 ms, about 25 times a second; showEvent starts the timer and
    // hideEvent stops it.
    backgroundTimer_->setInterval(40);
    connect(backgroundTimer_, &QTimer::timeout, this, &LoginScreen::onBackgroundTick);

    // Background glows, under the panels.
    const QColor primary = primaryOf(this);
    // The glows are children of the screen created before content_, and placeOverlays lowers them
    // on each pass so they stay under the panels.
    glowA_ = new GlowBlob(primary, 380, 0.16, this);
    glowB_ = new GlowBlob(AppTheme::current().secondary, 320, 0.12, this);
    pointerGlow_ = new GlowBlob(primary, 220, 0.10, this);
    // The pointer glow stays hidden until the cursor first enters the screen.
    pointerGlow_->hide();

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("loginContent"));
    auto* panels = new QHBoxLayout(content_);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(buildLeftPanel(), 4);
    rightPanel_ = buildRightPanel();
    // The left and right panels share the width in a 4 to 5 ratio.
    panels->addWidget(rightPanel_, 5);

    // The chip is a child of the screen rather than of content_, so placeOverlays can pin it to
    // the bottom-left corner above the panels.
    serverChip_ = new TinyServerChip(QString(), [this] { showChangeIpDialog(); }, this);
    serverChip_->setObjectName(QStringLiteral("serverChip"));

    auto* submit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    submit->setContext(Qt::WidgetWithChildrenShortcut);
    // Ctrl+L moves focus to the username field; WidgetWithChildrenShortcut keeps these shortcuts
    // active only while focus is inside this screen.
    connect(submit, &QShortcut::activated, this, [this] { username_->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    auto* focusPassword = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    focusPassword->setContext(Qt::WidgetWithChildrenShortcut);
    connect(focusPassword, &QShortcut::activated, this,
            [this] { password_->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    auto* server = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), this);
    server->setContext(Qt::WidgetWithChildrenShortcut);
    connect(server, &QShortcut::activated, this, [this] {
        // Alt+S is ignored while a server change is running.
        if (!isChangingServer_) showChangeIpDialog();
    });

    UserProvider& users = AppProviders::instance().userProvider();
    DepotProvider& depots = AppProviders::instance().depotProvider();
    // Any change in users or warehouses re-renders the whole view.
    connect(&users, &UserProvider::changed, this, &LoginScreen::refreshView);
    connect(&depots, &DepotProvider::changed, this, &LoginScreen::refreshView);

    // Entrance of the panel items over 900 ms.
    entrance_ = new QVariantAnimation(this);
    entrance_->setDuration(900);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { onEntranceProgress(value.toDouble()); });
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        // When the entrance ends, the effects are removed so the items paint directly, and the
        // list is cleared so onEntranceProgress has nothing left to drive.
        for (const auto& item : std::as_const(entranceItems_)) item.first->setGraphicsEffect(nullptr);
        entranceItems_.clear();
    });
    entrance_->start();
    clockTimer_->start();

    refreshView();
    // The database work is queued on the event loop, so the constructor returns and the screen can
    // appear before the slow start.
    QTimer::singleShot(0, this, [this] { initServerAndData(); });
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        checkForUpdateSilent(this);
        // The focus request is also queued, so it lands after the widget has been shown.
        username_->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

LoginScreen::~LoginScreen() = default;

// ---------------------------------------------------------------------------
// Panels

QWidget* LoginScreen::buildLeftPanel()
{
    auto* panel = new QWidget(content_);
    panel->setObjectName(QStringLiteral("loginLeftPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 32, 40, 60);
    column->setSpacing(14);
    // Equal stretches above and below centre the block vertically; the store info is placed below
    // the lower stretch, at the bottom.
    column->addStretch(1);

    greeting_ = new DynamicGreeting(now_, panel);
    column->addWidget(greeting_);
    // The index picks the item's slot: item i begins fading at i/6 of the entrance.
    animatedItem(greeting_, 0);

    auto* logo = new BrandingLogo(120, panel);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    animatedItem(logo, 1);

    auto* storeName = new QLabel(StoreDetails::current().storeName, panel);
    storeName->setObjectName(QStringLiteral("storeNameHeadline"));
    storeName->setAlignment(Qt::AlignCenter);
    storeName->setWordWrap(true);
    storeName->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 800; color: %1;").arg(primaryOf(this).name()));
    column->addWidget(storeName);
    animatedItem(storeName, 2);

    auto* chip = new WelcomeHoldChip(tr3("Bon retour !", "Welcome Back!", "مرحبًا بعودتك!"),
                                     [this] { startWelcomeTextHold(); }, [this] { cancelWelcomeTextHold(); },
                                     [this] { cancelWelcomeTextHold(); }, panel);
    column->addWidget(chip, 0, Qt::AlignHCenter);
    animatedItem(chip, 3);

    auto* subtitle = new QLabel(tr3("Connectez-vous pour continuer", "Sign in to continue", "تسجيل الدخول للمتابعة"), panel);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(adaptiveMutedText(this).name()));
    column->addWidget(subtitle);
    animatedItem(subtitle, 4);

    auto* banner = new FeatureTypingBanner(panel);
    column->addWidget(banner);
    animatedItem(banner, 5);

    column->addStretch(1);
    // serverLabel_ is read before loadServerLabel runs; refreshView later passes the loaded label
    // through setServerLabel.
    storeInfo_ = new StoreInfoPanel(StoreDetails::current().storeName, serverLabel_,
                                    QStringLiteral(QUILL_APP_VERSION), panel);
    column->addWidget(storeInfo_);
    animatedItem(storeInfo_, 6);
    return panel;
}

QWidget* LoginScreen::buildRightPanel()
{
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("loginRightPanel"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and its inner widget are made transparent so the gradient that
    // paintEvent draws behind the right panel shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#loginRightPanel, QScrollArea#loginRightPanel > QWidget > QWidget"
                                         " { background: transparent; }"));
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    column->addStretch(1);

    // The form has no parent yet; GlassCard receives it below.
    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);

    auto* title = new QLabel(tr3("Se connecter", "Sign In", "تسجيل الدخول"), form);
    title->setObjectName(QStringLiteral("signInTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800;"));
    fields->addWidget(title);
    auto* subtitle = new QLabel(tr3("Connectez-vous pour continuer", "Sign in to continue", "تسجيل الدخول للمتابعة"), form);
    subtitle->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(adaptiveMutedText(this).name()));
    fields->addWidget(subtitle);
    fields->addSpacing(4);

    infoCard_ = buildInfoCard(form);
    fields->addWidget(infoCard_);
    databaseErrorCard_ = new LoginErrorCard(QStringLiteral("databaseErrorCard"),
                                            [this] { ensureDatabaseAndLoadDepots(); }, form);
    fields->addWidget(databaseErrorCard_);
    fields->addWidget(buildDepotDropdown(form));

    username_ = new ModernTextField(
        tr3("Nom d'utilisateur", "Username", "اسم المستخدم"), ui::Icon::person,
        [](const QString& text) {
            // The username is trimmed, so text made only of spaces counts as empty; the password
            // below is checked untrimmed.
            return text.trimmed().isEmpty() ? tr3("Veuillez entrer votre nom d'utilisateur", "Please enter your username",
                                                  "يرجى إدخال اسم المستخدم")
                                            : QString();
        },
        ModernTextField::KeyboardAction::Next, {}, form);
    username_->setObjectName(QStringLiteral("usernameField"));
    fields->addWidget(username_);

    password_ = new ModernTextField(
        tr3("Mot de passe", "Password", "كلمة المرور"), ui::Icon::lock,
        [](const QString& text) {
            return text.isEmpty() ? tr3("Veuillez entrer votre mot de passe", "Please enter your password",
                                        "يرجى إدخال كلمة المرور")
                                  : QString();
        },
        ModernTextField::KeyboardAction::Done, [this] { login(); }, form);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setObscured(true);
    eye_ = password_->addSuffixAction(ui::icon(ui::Icon::visibilityOff, adaptiveMutedText(this), 20));
    eye_->setObjectName(QStringLiteral("togglePasswordVisibility"));
    connect(eye_, &QAction::triggered, this, [this] {
        // Each press flips the obscured state and swaps the eye icon to match.
        obscurePassword_ = !obscurePassword_;
        password_->setObscured(obscurePassword_);
        eye_->setIcon(ui::icon(obscurePassword_ ? ui::Icon::visibilityOff : ui::Icon::visibility,
                               adaptiveMutedText(this), 20));
    });
    // The username's Next action moves focus to the password field.
    username_->setNextField(password_->lineEdit());
    fields->addWidget(password_);

    auto* forgot = new QPushButton(tr3("Mot de passe oublié ?", "Forgot Password?", "نسيت كلمة المرور؟"), form);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setProperty("flat", true);
    forgot->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; font-size: 13px; }"));
    forgot->setCursor(Qt::PointingHandCursor);
    connect(forgot, &QPushButton::clicked, this, [this] {
        if (AppNavigator* navigator = navigatorOf(this)) navigator->pushNamed(QStringLiteral("/forgot-password"));
    });
    fields->addWidget(forgot, 0, Qt::AlignRight);

    userErrorCard_ = new LoginErrorCard(QStringLiteral("userErrorCard"), [this] { ensureDatabaseAndLoadDepots(); }, form);
    fields->addWidget(userErrorCard_);

    loginButton_ = new AnimatedLoginButton(tr3("Se connecter", "Sign In", "تسجيل الدخول"), form);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    fields->addSpacing(4);
    fields->addWidget(loginButton_);

    card_ = new GlassCard(form, inner);
    // The card keeps a width between 380 and 520 px.
    card_->setMaximumWidth(520);
    card_->setMinimumWidth(380);
    column->addWidget(card_, 0, Qt::AlignHCenter);
    // On the right panel the card uses slot 1, the shortcuts bar slot 2 and the footer slot 3.
    animatedItem(card_, 1);

    auto* shortcuts = new KeyboardShortcutsBar(inner);
    column->addWidget(shortcuts);
    animatedItem(shortcuts, 2);
    auto* footer = new LoginScreenFooter(inner);
    column->addWidget(footer);
    animatedItem(footer, 3);
    column->addStretch(1);

    scroll->setWidget(inner);
    MyCustomScrollBehavior::apply(scroll);
    return scroll;
}

QWidget* LoginScreen::buildDepotDropdown(QWidget* parent)
{
    depotDropdown_ = new DepotDropdown(parent);
    depotDropdown_->setObjectName(QStringLiteral("depotDropdown"));
    depotDropdown_->setPlaceholderText(depotWord());
    depotDropdown_->setMinimumHeight(46);
    depotDropdown_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    depotDropdown_->setStyleSheet(QStringLiteral("QComboBox { padding-left: 12px; }"
                                                 " QComboBox::drop-down { subcontrol-origin: padding;"
                                                 " subcontrol-position: center right; width: 32px; border: none;"
                                                 " background: transparent; }"));
    connect(depotDropdown_, &QComboBox::activated, this, [this](int index) {
        const QList<Depot>& depots = AppProviders::instance().depotProvider().depots();
        // dropdownIds_ holds the depot id of each row, in the same order as the names that
        // refreshView puts in; an index outside it is ignored.
        if (index < 0 || index >= dropdownIds_.size()) return;
        for (const Depot& depot : depots) {
            // The selected depot is copied from the provider's list by id; if no id matches,
            // selectedDepot_ keeps its previous value.
            if (depot.id == dropdownIds_.at(index)) selectedDepot_ = depot;
        }
    });
    return depotDropdown_;
}

QWidget* LoginScreen::buildInfoCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("databaseInfoCard"));
    const QColor primary = primaryOf(this);
    card->setStyleSheet(QStringLiteral("QFrame#databaseInfoCard { background: %1; border-radius: 12px; }"
                                       " QLabel { background: transparent; }")
                            .arg(cssColor(withOpacity(primary, 0.08))));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new ui::Spinner(16, card));
    auto* text = new QLabel(QStringLiteral("Starting local database…"), card);
    row->addWidget(text, 1);
    // Hidden at first; refreshView shows it while isPreparingDatabase_ is true.
    card->hide();
    return card;
}

void LoginScreen::animatedItem(QWidget* item, int index)
{
    // The effect is parented to the item and is removed when the entrance finishes.
    auto* effect = new EntranceEffect(item);
    item->setGraphicsEffect(effect);
    entranceItems_.append({item, index});
}

void LoginScreen::onEntranceProgress(double t)
{
    const QEasingCurve curve(QEasingCurve::OutCubic);
    for (const auto& [item, index] : std::as_const(entranceItems_)) {
        const double start = qBound(0.0, index / 6.0, 1.0);
        const double end = qBound(0.0, (index + 2) / 6.0, 1.0);
        // Item i fades over the span from i/6 to (i+2)/6 of the animation. For index 3 at t = 0.6,
        // start is 0.5 and end is 0.833, so local is 0.3 and OutCubic turns it into about 0.657.
        // For index 6 both bounds clamp to 1, so local is 1 from the first value.
        const double local = end > start ? qBound(0.0, (t - start) / (end - start), 1.0) : 1.0;
        // The cast skips an item whose effect is no longer an EntranceEffect.
        if (auto* effect = dynamic_cast<EntranceEffect*>(item->graphicsEffect()))
            effect->setProgress(curve.valueForProgress(local));
    }
}

QColor LoginScreen::softPanelColor(const QColor& color, double opacity) const
{
    const QColor surface = adaptiveSurface(this);
    // Each channel is blended over the surface; for example red 200 at opacity 0.05 over 255 gives
    // 10 + 242.25, which rounds to 252.
    auto mix = [opacity](int over, int under) { return int(std::lround(over * opacity + under * (1 - opacity))); };
    return QColor(mix(color.red(), surface.red()), mix(color.green(), surface.green()),
                  mix(color.blue(), surface.blue()));
}

void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor primary = primaryOf(this);
    const QColor secondary = AppTheme::current().secondary;
    QLinearGradient base(rect().topLeft(), rect().bottomRight());
    base.setColorAt(0, softPanelColor(primary, 0.05));
    base.setColorAt(1, adaptiveSurface(this));
    // The base is a diagonal fade from a light primary tint at the top-left to the plain surface
    // at the bottom-right.
    p.fillRect(rect(), base);

    if (rightPanel_) {
        const QRect right(rightPanel_->mapTo(this, QPoint(0, 0)), rightPanel_->size());
        const double t = rightBackground_;
        QLinearGradient shifting(right.topLeft(), right.bottomRight());
        // As rightBackground_ goes from 0 to 1, the primary share falls from 10% to 6% and the
        // secondary share rises from 4% to 10%.
        shifting.setColorAt(0, softPanelColor(primary, 0.10 - 0.04 * t));
        shifting.setColorAt(1, softPanelColor(secondary, 0.04 + 0.06 * t));
        p.fillRect(right, shifting);
    }
}

void LoginScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // content_ is not in a layout of this widget, so it is sized by hand to fill the screen before
    // the overlays are placed.
    content_->setGeometry(rect());
    placeOverlays();
}

void LoginScreen::placeOverlays()
{
    const double w = width();
    const double h = height();
    // As background_ goes from 0 to 1, glow A drifts from (16%, 24%) to (22%, 32%) of the size and
    // glow B from (82%, 80%) to (77%, 74%).
    glowA_->moveCentre(QPointF(w * (0.16 + 0.06 * background_), h * (0.24 + 0.08 * background_)));
    glowB_->moveCentre(QPointF(w * (0.82 - 0.05 * background_), h * (0.80 - 0.06 * background_)));
    if (hasPointer_) pointerGlow_->moveCentre(pointerGlowAt_);
    // They are lowered again on each pass so they stay under content_ however the widgets were
    // stacked in between.
    glowA_->lower();
    glowB_->lower();
    pointerGlow_->lower();
    serverChip_->adjustSize();
    // The chip sits 16 px from the left edge and 14 px above the bottom, and is raised above the
    // panels.
    serverChip_->move(16, height() - serverChip_->height() - 14);
    serverChip_->raise();
}

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    backgroundTimer_->start();
}

void LoginScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    backgroundTimer_->stop();
}

void LoginScreen::onBackgroundTick()
{
    // Time is counted in timer intervals rather than wall-clock time, so it pauses while the
    // screen is hidden.
    backgroundMs_ += backgroundTimer_->interval();
    // Each value goes up for 10 s and down again over 20 s, and the right panel's over 32 s.
    background_ = pingPong(backgroundMs_, 10000);
    rightBackground_ = pingPong(backgroundMs_, 16000);

    const QPoint cursor = mapFromGlobal(QCursor::pos());
    if (rect().contains(cursor)) {
        // On first entry the glow jumps straight to the cursor instead of sliding in from the
        // origin.
        if (!hasPointer_) {
            hasPointer_ = true;
            pointerGlowAt_ = cursor;
            pointerGlow_->show();
        }
        // pointer_ is updated only while the cursor is inside; once set, hasPointer_ is not
        // cleared here, so the glow settles at the last position inside.
        pointer_ = cursor;
    }
    // The glow covers 18% of the remaining distance on each tick; for example it moves 18 px when
    // 100 px away, then about 14.8 px.
    if (hasPointer_) pointerGlowAt_ += (pointer_ - pointerGlowAt_) * 0.18;
    const QRect right(rightPanel_->mapTo(this, QPoint(0, 0)), rightPanel_->size());
    if (right.contains(cursor)) onCardHover(cursor - right.topLeft(), right.size());
    else if (!card_->shift().isNull()) card_->setShift({0, 0});
    placeOverlays();
    // Only the right panel's rectangle is repainted, since its gradient is the only painted part
    // that changes over time.
    update(QRect(rightPanel_->mapTo(this, QPoint(0, 0)), rightPanel_->size()));
}

void LoginScreen::onCardHover(const QPointF& position, const QSize& area)
{
    if (area.isEmpty()) return;
    // The shift ranges from -2 to +2 px on each axis; for example the pointer at three quarters of
    // the width gives (0.75 - 0.5) × 4 = 1 px.
    const QPointF shift((position.x() / area.width() - 0.5) * 4, (position.y() / area.height() - 0.5) * 4);
    // Changes smaller than 0.5 px in Manhattan length are skipped, which keeps small pointer moves
    // from resetting the card.
    if ((shift - card_->shift()).manhattanLength() >= 0.5) card_->setShift(shift);
}

// ---------------------------------------------------------------------------
// View state

void LoginScreen::refreshView()
{
    infoCard_->setVisible(isPreparingDatabase_);
    // The database error card shows its Retry or Connecting state according to
    // isPreparingDatabase_.
    if (databaseError_) databaseErrorCard_->showText(*databaseError_, isPreparingDatabase_);
    else databaseErrorCard_->hide();

    // The warehouse list; rebuilt only when it changed.
    const QList<Depot>& depots = AppProviders::instance().depotProvider().depots();
    QList<qint64> ids;
    QStringList names;
    for (const Depot& depot : depots) {
        ids << depot.id;
        names << depot.name;
    }
    QStringList shown;
    for (int i = 0; i < depotDropdown_->count(); ++i) shown << depotDropdown_->itemText(i);
    // Both ids and names are compared, so a renamed warehouse rebuilds the list even when its id
    // is unchanged.
    if (ids != dropdownIds_ || names != shown) {
        // The blocker keeps clear and addItems from emitting signals while the rows are replaced.
        const QSignalBlocker block(depotDropdown_);
        depotDropdown_->clear();
        depotDropdown_->addItems(names);
        dropdownIds_ = ids;
    }
    {
        const QSignalBlocker block(depotDropdown_);
        // Having no selection, or a selected depot that is no longer listed, gives index -1, which
        // shows the placeholder.
        depotDropdown_->setCurrentIndex(selectedDepot_ ? int(dropdownIds_.indexOf(selectedDepot_->id)) : -1);
    }
    depotDropdown_->setEnabled(!dropdownIds_.isEmpty());

    const std::optional<QString>& userError = AppProviders::instance().userProvider().error();
    // The user error card is shown only in the Idle phase; it is hidden while loading and after
    // success.
    if (userError && loginPhase_ == LoginButtonPhase::Idle) userErrorCard_->showText(*userError, isPreparingDatabase_);
    else userErrorCard_->hide();

    loginButton_->setPhase(loginPhase_);
    loginButton_->setStatusText(loginStatusTexts().at(loginStatusIndex_));
    // Presses are wired only in the Idle phase; in any other phase the handler is cleared and the
    // button is disabled too.
    if (loginPhase_ == LoginButtonPhase::Idle) loginButton_->setOnPressed([this] { login(); });
    else loginButton_->setOnPressed({});
    loginButton_->setEnabled(loginPhase_ == LoginButtonPhase::Idle);

    serverChip_->setLabel(serverLabel_);
    serverChip_->setBusy(isChangingServer_);
    storeInfo_->setServerLabel(serverLabel_);
    placeOverlays();
}

void LoginScreen::showMessage(const QString& text, bool isError)
{
    ui::MessageBar::show(this, text, isError ? ui::MessageBar::Kind::Error : ui::MessageBar::Kind::Info, 3000);
}

// ---------------------------------------------------------------------------
// Database and warehouses

void LoginScreen::initServerAndData()
{
    loadServerLabel();
    ensureDatabaseAndLoadDepots();
}

void LoginScreen::loadServerLabel()
{
    try {
        serverLabel_ = DatabaseHelper::getDisplayHost();
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("LoginScreen._loadServerLabel"));
        // On failure the error is logged and the label is cleared; refreshView still runs, so the
        // chip shows the empty label.
        serverLabel_.clear();
    }
    refreshView();
}

void LoginScreen::ensureDatabaseAndLoadDepots()
{
    isPreparingDatabase_ = true;
    databaseError_.reset();
    // The preparing flag is set and shown first, so the info card and "Connecting…" appear before
    // any waiting begins.
    refreshView();
    // After a successful last ping the start-up is skipped and the warehouses load straight away
    // on this thread.
    if (DatabaseHelper::lastPingSucceeded()) {
        afterDatabaseStart();
        return;
    }
    // Starting the server waits for it: beside the event loop.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // afterDatabaseStart runs whether or not the start-up threw; a failure there is only
        // logged, and loadDepots then turns any connection problem into databaseError_.
        afterDatabaseStart();
    });
    watcher->setFuture(QtConcurrent::run([] {
        try {
            LocalPostgresStartup::ensureRunning();
        } catch (const std::exception& error) {
            ErrorLogger::logError(error, QStringLiteral("LoginScreen._ensureDatabaseAndLoadDepots"));
        }
    }));
}

void LoginScreen::afterDatabaseStart()
{
    isPreparingDatabase_ = false;
    refreshView();
    loadDepots();
}

void LoginScreen::loadDepots()
{
    DepotProvider& depots = AppProviders::instance().depotProvider();
    try {
        depots.loadDepots();
        // A provider error becomes a friendly message and clears the selection, which then blocks
        // login.
        if (depots.error()) {
            databaseError_ = DatabaseConnectionMessages::friendly(*depots.error());
            selectedDepot_.reset();
        } else {
            databaseError_.reset();
            // On success the first warehouse is preselected, or none when the list is empty.
            selectedDepot_ = depots.depots().isEmpty() ? std::nullopt : std::optional<Depot>(depots.depots().first());
        }
    } catch (const std::exception& error) {
        // A thrown exception is turned into the same kind of friendly message as a provider error.
        databaseError_ = DatabaseConnectionMessages::friendly(QString::fromUtf8(error.what()));
        selectedDepot_.reset();
    }
    refreshView();
}

// ---------------------------------------------------------------------------
// Login

void LoginScreen::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter that no child consumed triggers login; login's own checks decide whether
    // anything happens.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        login();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginScreen::login()
{
    // The checks run in a fixed order: the phase, then the database error, then the warehouse,
    // then both fields.
    if (loginPhase_ != LoginButtonPhase::Idle) return;
    if (databaseError_) {
        showMessage(*databaseError_, true);
        return;
    }
    if (!selectedDepot_) {
        // Without a warehouse, the message is only the word for it.
        showMessage(depotWord(), true);
        return;
    }
    const bool userValid = username_->validate();
    // Both fields are validated before the results are combined, so each field shows its own error
    // in the same pass.
    const bool passwordValid = password_->validate();
    if (!userValid || !passwordValid) return;

    loginPhase_ = LoginButtonPhase::Loading;
    startLoginStatusCycle();
    refreshView();
    // repaint draws the Loading state at once rather than on the next event-loop pass.
    loginButton_->repaint();
    // The username is trimmed, while the password is sent exactly as typed.
    const QString username = username_->text().trimmed();
    const QString password = password_->text();
    // The account is checked on a worker; the button stays in its busy
    // phase (and ignores presses) until the answer is here.
    AppProviders::instance().userProvider().loginAsync(username, password).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](bool ok) {
        if (!alive) return;
        stopLoginStatusCycle();
        if (!ok) {
            loginPhase_ = LoginButtonPhase::Idle;
            refreshView();
            return;
        }
        loginPhase_ = LoginButtonPhase::Success;
        refreshView();
        // On success the Success phase is shown for 900 ms, then the content fades out over 550 ms
        // before finishLogin runs.
        QTimer::singleShot(900, this, [this] {
            auto* fade = new QGraphicsOpacityEffect(content_);
            content_->setGraphicsEffect(fade);
            auto* exit = new QPropertyAnimation(fade, "opacity", this);
            exit->setDuration(550);
            exit->setStartValue(1.0);
            exit->setEndValue(0.0);
            exit->setEasingCurve(QEasingCurve::InCubic);
            connect(exit, &QPropertyAnimation::finished, this, &LoginScreen::finishLogin);
            exit->start(QAbstractAnimation::DeleteWhenStopped);
        });
    });
}

void LoginScreen::finishLogin()
{
    const std::optional<User> user = AppProviders::instance().userProvider().currentUser();
    const std::optional<qint64> terminal = CurrentTerminal::id();
    // The session is recorded only when both a user and a terminal id are known.
    if (user && terminal) {
        const qint64 terminalId = *terminal;
        const qint64 userId = user->id;
        // The session is written beside the event loop; its failure does
        // not stop the login.
        AppProviders::instance().posProvider().recordLogin(terminalId, userId);
    }
    if (user) {
        // The warehouse scope is built from the user's id, role and depot together with the
        // warehouse chosen on this screen.
        AppProviders::instance().depotProvider().applyUserScope(DepotUserScope{user->id, user->role, user->depotId},
                                                                 selectedDepot_);
    }
    // replaceTop swaps the login route for home rather than pushing home on top of it.
    if (AppNavigator* navigator = navigatorOf(this)) navigator->replaceTop(QStringLiteral("/home"));
}

void LoginScreen::startLoginStatusCycle()
{
    loginStatusTimer_->stop();
    loginStatusIndex_ = 0;
    // Stopping and starting again resets the interval, so the first status text holds for a full
    // kStatusStepMs.
    loginStatusTimer_->start();
}

void LoginScreen::stopLoginStatusCycle()
{
    loginStatusTimer_->stop();
}

// ---------------------------------------------------------------------------
// Hidden settings

void LoginScreen::startWelcomeTextHold()
{
    // No hold starts while the access dialog is already open.
    if (hiddenAccessDialogOpen_) return;
    welcomeHoldActive_ = true;
    welcomeHoldTimer_->stop();
    // Restarting gives every new press the full kWelcomeHoldMs.
    welcomeHoldTimer_->start();
}

void LoginScreen::cancelWelcomeTextHold()
{
    welcomeHoldActive_ = false;
    welcomeHoldTimer_->stop();
}

void LoginScreen::openHiddenAccessPasswordDialog()
{
    if (hiddenAccessDialogOpen_) return;
    cancelWelcomeTextHold();
    // The flag blocks a second dialog; it is cleared only when this dialog finishes.
    hiddenAccessDialogOpen_ = true;

    auto* dialog = new OverlayDialog(this, 420);
    dialog->setObjectName(QStringLiteral("hiddenAccessDialog"));
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(dialog->card());
    icon->setPixmap(ui::pixmap(ui::Icon::security, primaryOf(this), 26));
    auto* title = new QLabel(QStringLiteral("Protected Access"), dialog->card());
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    header->addWidget(icon);
    header->addWidget(title, 1);
    dialog->body()->addLayout(header);
    auto* text = new QLabel(QStringLiteral("Enter password to open hidden settings."), dialog->card());
    text->setWordWrap(true);
    dialog->body()->addWidget(text);
    auto* hint = new QLabel(QStringLiteral("Hint: phone"), dialog->card());
    hint->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(adaptiveMutedText(this).name()));
    dialog->body()->addWidget(hint);

    // The guard lets tryOpen return when the dialog has been destroyed.
    QPointer<OverlayDialog> guard(dialog);
    auto* field = new ModernTextField(QStringLiteral("Password"), ui::Icon::lock, {},
                                      ModernTextField::KeyboardAction::Done, {}, dialog->card());
    field->setObjectName(QStringLiteral("hiddenAccessPassword"));
    field->setObscured(true);
    QAction* eye = field->addSuffixAction(ui::icon(ui::Icon::visibilityOff, adaptiveMutedText(this), 20));
    // The field is the connection's context, so the toggle lives only as long as the field.
    connect(eye, &QAction::triggered, field, [this, field, eye] {
        field->setObscured(!field->isObscured());
        eye->setIcon(ui::icon(field->isObscured() ? ui::Icon::visibilityOff : ui::Icon::visibility,
                              adaptiveMutedText(this), 20));
    });
    dialog->body()->addWidget(field);

    auto tryOpen = [guard, field] {
        if (!guard) return;
        // Compared, exactly as typed, with the installation's stored hash; an
        // installation without one keeps the settings closed.
        if (DeveloperAccess::matchesInstalled(field->text())) guard->done(OverlayDialog::Accepted);
        else field->setErrorText(QStringLiteral("Incorrect password"));
    };
    // The Done key and the Open button share tryOpen.
    field->setOnSubmit(tryOpen);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog->card());
    cancel->setObjectName(QStringLiteral("hiddenAccessCancel"));
    cancel->setProperty("flat", true);
    auto* open = new QPushButton(QStringLiteral("Open"), dialog->card());
    open->setObjectName(QStringLiteral("hiddenAccessOpen"));
    actions->addWidget(cancel);
    actions->addWidget(open);
    dialog->body()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(OverlayDialog::Rejected); });
    connect(open, &QPushButton::clicked, dialog, tryOpen);

    connect(dialog, &OverlayDialog::finished, this, [this](int result) {
        // The flag is cleared on any result; the settings open only on Accepted.
        hiddenAccessDialogOpen_ = false;
        if (result == OverlayDialog::Accepted) openHiddenSettings();
    });
    dialog->open();
    field->lineEdit()->setFocus(Qt::PopupFocusReason);
}

void LoginScreen::openHiddenSettings()
{
    // A full page over the login, opened only after the access check above:
    // the named route would ask for a signed-in user's rights first.
    auto* page = new QDialog(window());
    page->setObjectName(QStringLiteral("hiddenSettingsPage"));
    // With this attribute set, done() deletes the page after it finishes.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowTitle(QStringLiteral("Quillmark"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new HiddenDbSettingsScreen(page);
    layout->addWidget(screen);
    // A save maps to result 1 and anything else to 0; the finished handler below reloads either
    // way.
    connect(screen, &HiddenDbSettingsScreen::finished, page, [page](bool saved) { page->done(saved ? 1 : 0); });
    // The page takes the size of the window it covers.
    page->resize(window()->size());
    // Whatever the outcome, the server label and the warehouses are read again.
    connect(page, &QDialog::finished, this, [this] {
        loadServerLabel();
        loadDepots();
    });
    page->open();
}

// ---------------------------------------------------------------------------
// Server address

void LoginScreen::showChangeIpDialog()
{
    auto* dialog = new OverlayDialog(this, 460);
    dialog->setObjectName(QStringLiteral("changeIpDialog"));
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(dialog->card());
    icon->setPixmap(ui::pixmap(ui::Icon::dns, primaryOf(this), 24));
    auto* title = new QLabel(tr3("Changer l'adresse IP", "Change IP Address", "تغيير عنوان IP"), dialog->card());
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    header->addWidget(icon);
    header->addWidget(title, 1);
    dialog->body()->addLayout(header);

    auto* field = new ModernTextField(
        tr3("Adresse IP du serveur", "Server IP Address", "عنوان IP الخاص بالخادم"), ui::Icon::dns,
        [](const QString& text) {
            try {
                DatabaseHelper::parseHostInput(text);
                return QString();
            } catch (const HostFormatError& error) {
                QString message = QString::fromUtf8(error.what());
                // A successful parse returns an empty message; on failure the leading
                // "FormatException: " prefix, 17 characters, is stripped before the message is
                // shown.
                if (message.startsWith(QLatin1String("FormatException: "))) message.remove(0, 17);
                return message;
            }
        },
        ModernTextField::KeyboardAction::Done, {}, dialog->card());
    field->setObjectName(QStringLiteral("serverAddressField"));
    field->setPlaceholderText(QStringLiteral("e.g., 192.168.1.100:5432"));
    field->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    try {
        // The field is prefilled with the current host; if reading it fails, the error is logged
        // and the field is left empty.
        field->setText(DatabaseHelper::getDisplayHost());
    } catch (const std::exception& error) {
        ErrorLogger::logError(error, QStringLiteral("LoginScreen._showChangeIpDialog"));
    }
    dialog->body()->addWidget(field);

    QPointer<OverlayDialog> guard(dialog);
    auto save = [this, guard, field] {
        if (!guard || !field->validate()) return;
        // The text is read before the dialog finishes, and is then handed to applyServerAddress.
        const QString address = field->text();
        guard->done(OverlayDialog::Accepted);
        applyServerAddress(address);
    };
    field->setOnSubmit(save);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), dialog->card());
    cancel->setObjectName(QStringLiteral("changeIpCancel"));
    cancel->setProperty("flat", true);
    auto* saveButton = new QPushButton(tr3("Enregistrer", "Save", "حفظ"), dialog->card());
    saveButton->setObjectName(QStringLiteral("changeIpSave"));
    actions->addWidget(cancel);
    actions->addWidget(saveButton);
    dialog->body()->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(OverlayDialog::Rejected); });
    // The button's context is the screen, so the guard inside save covers a dialog that is already
    // gone.
    connect(saveButton, &QPushButton::clicked, this, save);
    dialog->open();
    field->lineEdit()->setFocus(Qt::PopupFocusReason);
}

void LoginScreen::applyServerAddress(const QString& address)
{
    // The busy flag makes the chip spin and blocks Alt+S until the test ends.
    isChangingServer_ = true;
    refreshView();
    // The connection test may wait up to its time-out: beside the event loop.
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, address] {
        const std::optional<QString> failure = watcher->result();
        watcher->deleteLater();
        try {
            // A failed test is rethrown so it reaches the same catch block, and the same message,
            // as a failure while saving.
            if (failure) throw std::runtime_error(failure->toStdString());
            // The typed port is the one tested, so it is the one kept.
            const HostInput parsed = DatabaseHelper::parseHostInput(address);
            DatabaseHelper::saveConnectionSettings(address, parsed.port.value_or(DatabaseHelper::port()));
            loadServerLabel();
            loadDepots();
            showMessage(tr3("Adresse IP mise à jour avec succès", "IP address updated successfully",
                            "تم تحديث عنوان IP بنجاح"));
        } catch (const std::exception& error) {
            showMessage(AppLocalizations::of().errorUpdatingIp(QString::fromUtf8(error.what())), true);
        }
        // The busy state is cleared after success and after failure alike.
        isChangingServer_ = false;
        refreshView();
    });
    // The worker returns the error text instead of throwing, so the result can be read from the
    // watcher as a plain value.
    watcher->setFuture(QtConcurrent::run([address]() -> std::optional<QString> {
        try {
            DatabaseHelper::testConnection(address);
            return std::nullopt;
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }));
}

/*
 * Builds the not-activated screen and drives its polling. Three timers call checkStatus while
 * autoCheck_ is on: a 2 s first check, a 5 s periodic check and a 1 s countdown for the pill. The
 * pill button switches them through toggleAutoCheck. checkStatus asks the PosProvider whether this
 * machine's terminal is active and hands the answer to applyDeviceStatus on the UI thread. The
 * checking_ flag keeps one request in flight, and refreshPill mirrors both flags into the pill and
 * the Check Now button. Once the answer is active, polling stops, the terminal id is recorded and
 * activated is emitted two seconds later.
 */
#include "features/pos/screens/device_not_activated_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/platform/windows_machine_identity.h"
#include "core/services/error_logger.h"
#include "core/utils/worker_task.h"
#include "features/pos/providers/pos_provider.h"
#include "ui/routing/current_terminal.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds a centred, word-wrapped label and applies the style sheet only when one is given.
QLabel* centred(const QString& text, QWidget* parent, const QString& style = QString())
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

}  // namespace

DeviceNotActivatedScreen::DeviceNotActivatedScreen(PosProvider& provider, QWidget* parent)
    : QWidget(parent), provider_(provider)
{
    setObjectName(QStringLiteral("deviceNotActivatedScreen"));
    // Auto-fill is needed for the palette's Window colour, the theme primary, to paint the
    // screen's background.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppTheme::current().primary);
    setPalette(p);

    // Stretches above and below the fixed 560 px column centre it vertically, and the column is
    // centred horizontally when it is added.
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* content = new QWidget(this);
    content->setFixedWidth(560);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(16);

    auto* icon = new QLabel(content);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96));
    column->addWidget(icon);
    column->addWidget(centred(tr3("Appareil non activé", "Device Not Activated", "الجهاز غير مفعل"), content,
                              QStringLiteral("color: white; font-size: 28px; font-weight: bold;")));

    auto* pill = new QFrame(content);
    pill->setObjectName(QStringLiteral("autoCheckPill"));
    pill->setStyleSheet(QStringLiteral("QFrame#autoCheckPill { background: rgba(255,255,255,40); border-radius: 16px; }"
                                       " QLabel { color: white; background: transparent; }"));
    auto* pillRow = new QHBoxLayout(pill);
    pillText_ = new QLabel(pill);
    pillText_->setObjectName(QStringLiteral("autoCheckText"));
    pillButton_ = new QToolButton(pill);
    pillButton_->setObjectName(QStringLiteral("autoCheckToggle"));
    pillRow->addWidget(pillText_, 1);
    pillRow->addWidget(pillButton_);
    // The pill's button pauses and resumes the automatic checks.
    connect(pillButton_, &QToolButton::clicked, this, &DeviceNotActivatedScreen::toggleAutoCheck);
    column->addWidget(pill);

    auto* box = new QFrame(content);
    box->setProperty("card", true);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(centred(tr3("Cet appareil n'est pas activé. Veuillez contacter votre administrateur pour l'activer.",
                                     "This device is not activated. Please contact your administrator to activate it.",
                                     "هذا الجهاز غير مفعل. يرجى التواصل مع المسؤول لتفعيله."), box));
    boxColumn->addWidget(centred(tr3("Contacter l'administrateur", "Contact Administrator", "الاتصال بالمسؤول"), box,
                                 QStringLiteral("font-weight: bold;")));
    column->addWidget(box);

    // Check Now runs a check at once whether auto-check is on or paused, and refreshPill disables
    // it while a check is pending.
    checkNow_ = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Check Now"), content);
    checkNow_->setObjectName(QStringLiteral("checkNow"));
    connect(checkNow_, &QPushButton::clicked, this, &DeviceNotActivatedScreen::checkStatus);
    column->addWidget(checkNow_);

    auto* info = new QFrame(content);
    info->setObjectName(QStringLiteral("adminInfo"));
    info->setStyleSheet(QStringLiteral("QFrame#adminInfo { background: rgba(255,255,255,30); border-radius: 12px; }"
                                       " QLabel { color: white; background: transparent; }"));
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->addWidget(centred(QStringLiteral("Administrator Information"), info, QStringLiteral("font-weight: bold;")));
    infoColumn->addWidget(centred(QStringLiteral("To activate this device, an administrator must enable it in the POS Management section."), info));
    infoColumn->addWidget(centred(QStringLiteral("This screen automatically checks for activation every 5 seconds."), info));
    column->addWidget(info);

    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch();

    // Entrance: the content fades in over 1.5 s.
    auto* fade = new QGraphicsOpacityEffect(content);
    content->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", this);
    animation->setDuration(1500);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InQuad);
    // When the fade ends the effect is removed, which deletes it, so the content is painted
    // directly from then on.
    connect(animation, &QPropertyAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
    animation->start();

    // The first automatic check comes 2 s after auto-check starts, sooner than the 5 s period.
    firstCheck_.setSingleShot(true);
    firstCheck_.setInterval(2000);
    connect(&firstCheck_, &QTimer::timeout, this, [this] {
        if (autoCheck_) checkStatus();
    });
    periodicCheck_.setInterval(5000);
    connect(&periodicCheck_, &QTimer::timeout, this, [this] {
        // Periodic ticks are skipped while a check is still pending, so slow answers do not pile
        // up requests.
        if (autoCheck_ && !checking_) checkStatus();
    });
    countdownTimer_.setInterval(1000);
    connect(&countdownTimer_, &QTimer::timeout, this, [this] {
        if (!autoCheck_) return;
        // The countdown runs 5, 4, 3, 2, 1 and wraps back to 5 on the next tick. It only drives
        // the pill text and is not synchronised with periodicCheck_.
        countdown_ = countdown_ <= 1 ? 5 : countdown_ - 1;
        refreshPill();
    });
    // The pill is filled before the timers start because auto-check is on from construction.
    refreshPill();
    startAutoCheck();
}

void DeviceNotActivatedScreen::refreshPill()
{
    if (autoCheck_) {
        pillText_->setText(QStringLiteral("Auto-checking every 5s (next in %1 s)").arg(countdown_));
        pillButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    } else {
        pillText_->setText(QStringLiteral("Auto-check paused"));
        pillButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    }
    // In both modes Check Now is disabled and shows an ellipsis while a request is pending.
    checkNow_->setEnabled(!checking_);
    checkNow_->setText(checking_ ? QStringLiteral("…") : QStringLiteral("Check Now"));
}

void DeviceNotActivatedScreen::startAutoCheck()
{
    // Stopping first makes each call restart all three timers from zero.
    cancelAllAutoCheckTimers();
    firstCheck_.start();
    periodicCheck_.start();
    countdownTimer_.start();
}

void DeviceNotActivatedScreen::cancelAllAutoCheckTimers()
{
    firstCheck_.stop();
    periodicCheck_.stop();
    countdownTimer_.stop();
}

void DeviceNotActivatedScreen::toggleAutoCheck()
{
    autoCheck_ = !autoCheck_;
    if (autoCheck_) {
        startAutoCheck();
        // The countdown is reset after restarting so the pill shows 5 s again.
        countdown_ = 5;
    } else {
        cancelAllAutoCheckTimers();
    }
    refreshPill();
}

void DeviceNotActivatedScreen::applyDeviceStatus(bool active)
{
    if (active) {
        // Polling ends once the terminal is active. The timer handlers also test autoCheck_, so
        // none of them starts another check.
        autoCheck_ = false;
        cancelAllAutoCheckTimers();
        // The login after the activation records its session on this
        // terminal: "/login" comes without an argument from here.
        if (provider_.deviceTerminal() && provider_.deviceTerminal()->id > 0)
            CurrentTerminal::set(provider_.deviceTerminal()->id);
        ui::MessageBar::show(this, QStringLiteral("Device activated! Redirecting to home..."), ui::MessageBar::Kind::Success,
                         2000);
        // activated fires after the same 2 s for which the success bar is shown.
        QTimer::singleShot(2000, this, &DeviceNotActivatedScreen::activated);
    } else if (autoCheck_) {
        ui::MessageBar::show(this,
                         QStringLiteral("Auto-check: Device not activated yet. Next check in %1 seconds.")
                             .arg(countdown_),
                         ui::MessageBar::Kind::Warning, 2000);
    }
}

void DeviceNotActivatedScreen::checkStatus()
{
    // Only one request runs at a time: calls made while checking_ is set are ignored, whether they
    // come from a timer or the button.
    if (checking_) return;
    checking_ = true;
    // Refreshing now disables Check Now before the request starts.
    refreshPill();
    // The terminals are read on a worker; the answer comes back here.
    provider_.checkDeviceActive(environmentMachineName(), hardwareMachineName())
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](bool active) {
            // alive becomes null if the screen was destroyed before the answer arrived, and the
            // callback then does nothing.
            if (!alive) return;
            // checking_ is cleared before applyDeviceStatus so the final refreshPill re-enables
            // Check Now.
            checking_ = false;
            applyDeviceStatus(active);
            refreshPill();
        })
        .onFailed(quill::uiThread(), [this, alive = QPointer<QObject>(this)](const std::exception& error) {
            if (!alive) return;
            // Failures are always logged, but the error bar appears only while auto-checking.
            ErrorLogger::logError(error, QStringLiteral("DeviceNotActivatedScreen._checkDeviceStatus"),
                                  ErrorLogger::currentStackTrace());
            checking_ = false;
            if (autoCheck_)
                ui::MessageBar::show(this,
                                 QStringLiteral("Error checking device status: ") + QString::fromUtf8(error.what()),
                                 ui::MessageBar::Kind::Error, 3000);
            refreshPill();
        });
}

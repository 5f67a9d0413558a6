/*
 * A full-window dim overlay holding a centred balance card: an animated counter, up to
 * kShownMovements recent movements read from plain maps, and a close button. open() parents it to
 * the anchor's window and sizes it to cover that window. On first show it plays the coin sound,
 * lays out the card, snapshots it and hides it. paintEvent then draws that snapshot scaled and
 * faded until the animation finishes and the live card is shown. Presses outside the card close
 * the overlay, while presses on the card itself are swallowed by the event filter.
 */
#include "features/cash/widgets/cash_balance_detail_card.h"

#include "features/cash/services/coin_sound.h"
#include "features/cash/widgets/animated_amount_counter.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QColor kGreen(0x66, 0xBB, 0x6A);
const QColor kRed(0xEF, 0x53, 0x50);

QLabel* label(const QString& text, int px, int weight, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// Reads the "amount", "reason" and "transaction_date" keys. A missing amount reads as 0, which
// counts as down and shows red; a null or empty reason shows "Transaction".
QWidget* movementRow(const QVariantMap& movement, const QString& currency, QWidget* parent)
{
    const double amount = movement.value(QStringLiteral("amount")).toDouble();
    const bool up = amount > 0;
    const QColor colour = up ? kGreen : kRed;
    const QVariant reason = movement.value(QStringLiteral("reason"));
    const QDateTime when = movement.value(QStringLiteral("transaction_date")).toDateTime();

    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("recentMovement"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    auto* arrow = label(up ? QStringLiteral("↑") : QStringLiteral("↓"), 18, 800, colour, row);
    arrow->setObjectName(up ? QStringLiteral("arrowUp") : QStringLiteral("arrowDown"));
    arrow->setFixedWidth(18);
    arrow->setAlignment(Qt::AlignCenter);
    h->addWidget(arrow);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = label(reason.isNull() || reason.toString().isEmpty() ? QStringLiteral("Transaction") : reason.toString(),
                        13, 600, Qt::white, row);
    title->setObjectName(QStringLiteral("movementReason"));
    texts->addWidget(title);
    auto* date = label(CashBalanceDetailCard::formatDate(when), 11, 400, withOpacity(Qt::white, 0.7), row);
    date->setObjectName(QStringLiteral("movementDate"));
    texts->addWidget(date);
    h->addLayout(texts, 1);
    auto* value = label(CashBalanceDetailCard::signedAmount(amount, currency), 13, 700, colour, row);
    value->setObjectName(QStringLiteral("movementAmount"));
    h->addWidget(value);
    return row;
}
}  // namespace

QString CashBalanceDetailCard::formatDate(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid()) return {};
    // Counts whole 24-hour spans, truncated, not calendar days. A movement at 23:00 seen at 01:00
    // the next day is 2 hours old, so days is 0 and the text reads "Today, 23:00".
    const qint64 days = date.msecsTo(now) / (24LL * 3600 * 1000);
    if (days == 0)
        return QStringLiteral("Today, %1:%2").arg(date.time().hour(), 2, 10, QLatin1Char('0'))
            .arg(date.time().minute(), 2, 10, QLatin1Char('0'));
    if (days == 1) return QStringLiteral("Yesterday");
    if (days < 7) return QString::number(days) + QStringLiteral(" days ago");
    // From 7 days on, the date prints as day/month/year without zero padding.
    return QStringLiteral("%1/%2/%3").arg(date.date().day()).arg(date.date().month()).arg(date.date().year());
}

// Only amounts above 0 get "+ ". The magnitude is rounded half away from zero, so -12.5 gives "-
// 13 DZD".
QString CashBalanceDetailCard::signedAmount(double amount, const QString& currency)
{
    return (amount > 0 ? QStringLiteral("+ ") : QStringLiteral("- ")) + QString::number(std::round(std::abs(amount)), 'f', 0)
           + QLatin1Char(' ') + currency;
}

CashBalanceDetailCard::CashBalanceDetailCard(double balance, const QString& currency, const QList<QVariantMap>& recent,
                                             QWidget* parent)
    : QWidget(parent), card_(new QWidget(this)), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("cashBalanceDetailCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Falls back to a fixed blue when the theme has no valid primary colour.
    const QColor primary = AppTheme::current().primary.isValid() ? AppTheme::current().primary : QColor(0x21, 0x96, 0xF3);

    card_->setObjectName(QStringLiteral("balanceCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet(QStringLiteral("QWidget#balanceCard { border-radius: 24px; background: qlineargradient(x1:0, y1:0,"
                                        " x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                             .arg(cssColor(primary), cssColor(withOpacity(primary, 0.8))));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setColor(withOpacity(primary, 0.4));
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 10);
    card_->setGraphicsEffect(shadow);
    // Lets eventFilter stop presses aimed at the card widget itself, so they never reach the
    // overlay.
    card_->installEventFilter(this);

    auto* v = new QVBoxLayout(card_);
    v->setContentsMargins(24, 24, 24, 16);
    v->setSpacing(16);
    auto* head = new QHBoxLayout;
    head->setSpacing(16);
    auto* wallet = new QLabel(card_);
    wallet->setObjectName(QStringLiteral("cash-balance-icon"));
    wallet->setPixmap(ui::pixmap(ui::Icon::payments, Qt::white, 36));
    wallet->setFixedSize(56, 56);
    wallet->setAlignment(Qt::AlignCenter);
    wallet->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border-radius: 16px;"));
    head->addWidget(wallet);
    auto* balanceTexts = new QVBoxLayout;
    balanceTexts->setSpacing(2);
    balanceTexts->addWidget(label(QStringLiteral("Current Balance"), 14, 500, withOpacity(Qt::white, 0.85), card_));
    // Starts counting as soon as it is made, while the card is hidden behind the snapshot; the
    // snapshot is re-grabbed on each frame so the count shows while the card grows.
    counter_ = new AnimatedAmountCounter(balance, currency, card_);
    QPalette cp = counter_->palette();
    cp.setColor(QPalette::WindowText, Qt::white);
    counter_->setPalette(cp);
    balanceTexts->addWidget(counter_);
    head->addLayout(balanceTexts, 1);
    v->addLayout(head);

    auto* panel = new QWidget(card_);
    panel->setObjectName(QStringLiteral("recentPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#recentPanel { background: rgba(0,0,0,45); border-radius: 16px; }"));
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(16, 12, 16, 12);
    pv->setSpacing(6);
    auto* panelHead = new QHBoxLayout;
    auto* historyIcon = new QLabel(panel);
    historyIcon->setPixmap(ui::pixmap(ui::Icon::history, Qt::white, 18));
    panelHead->addWidget(historyIcon);
    panelHead->addWidget(label(QStringLiteral("Recent Activity"), 14, 700, Qt::white, panel), 1);
    pv->addLayout(panelHead);
    if (recent.isEmpty()) {
        auto* none = label(QStringLiteral("No recent transactions"), 13, 400, withOpacity(Qt::white, 0.7), panel);
        none->setObjectName(QStringLiteral("noRecentTransactions"));
        none->setAlignment(Qt::AlignCenter);
        pv->addWidget(none);
    } else {
        // Only the first kShownMovements maps are shown, in the order given.
        for (int i = 0; i < std::min<int>(kShownMovements, recent.size()); ++i) pv->addWidget(movementRow(recent[i], currency, panel));
    }
    v->addWidget(panel);

    auto* close = new QPushButton(QStringLiteral("✕  Close"), card_);
    close->setObjectName(QStringLiteral("closeBalanceCard"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 6px 14px; font-weight: 600; }"
                                        " QPushButton:hover { background: rgba(255,255,255,30); border-radius: 10px; }"));
    // Closing runs closeEvent; with the WA_DeleteOnClose flag set by open(), it also deletes the
    // overlay.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    v->addWidget(close, 0, Qt::AlignHCenter);

    // The card grows from 80 % on an ease-out-back curve while it fades
    // in; it is drawn from a snapshot until the animation ends.
    animation_->setDuration(kAnimationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        if (progress_ < 1) snapshot_ = card_->grab();  // the counter keeps counting while the card grows
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, &CashBalanceDetailCard::finish);
}

CashBalanceDetailCard* CashBalanceDetailCard::open(QWidget* anchor, double balance, const QString& currency,
                                                   const QList<QVariantMap>& recent)
{
    // Without an anchor the overlay has no parent and becomes its own 480 by 640 window.
    QWidget* window = anchor ? anchor->window() : nullptr;
    auto* card = new CashBalanceDetailCard(balance, currency, recent, window);
    // The overlay frees itself when closed, so the returned pointer must not be used after close.
    card->setAttribute(Qt::WA_DeleteOnClose);
    if (window) card->setGeometry(window->rect());
    else card->resize(480, 640);
    card->show();
    card->raise();
    return card;
}

void CashBalanceDetailCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent can come again after a hide and show; the sound, snapshot and animation run only
    // the first time.
    if (soundPlayed_) return;
    soundPlayed_ = true;
    CoinSound::play();
    // The card is laid out before the grab so the snapshot has its final size, then hidden so only
    // the painted snapshot is visible.
    placeCard();
    snapshot_ = card_->grab();
    card_->hide();
    animation_->start();
}

void CashBalanceDetailCard::closeEvent(QCloseEvent* event)
{
    // Stops the frame updates before closed() is emitted, so no repaint runs on a closing overlay.
    animation_->stop();
    emit closed();
    QWidget::closeEvent(event);
}

void CashBalanceDetailCard::finish()
{
    // Dropping the snapshot makes paintEvent draw only the backdrop, while the live card takes
    // over.
    progress_ = 1;
    snapshot_ = QPixmap();
    card_->show();
    update();
}

void CashBalanceDetailCard::placeCard()
{
    // The width is the overlay width minus 48, clamped to 280..420. An overlay 600 wide gives 552,
    // capped to 420; one 300 wide gives 252, raised to 280.
    const int width = std::min(420, std::max(280, this->width() - 48));
    card_->setFixedWidth(width);
    card_->adjustSize();
    // Keeps whichever size is larger, the hint or the current size, before centring.
    const QSize s = card_->sizeHint().expandedTo(card_->size());
    card_->setGeometry(QRect(QPoint((this->width() - s.width()) / 2, (this->height() - s.height()) / 2), s));
}

void CashBalanceDetailCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void CashBalanceDetailCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The dim backdrop is drawn on every paint, including after the live card is shown.
    p.fillRect(rect(), withOpacity(Qt::black, 0.5));
    if (snapshot_.isNull()) return;
    QEasingCurve grow(QEasingCurve::OutBack);
    QEasingCurve fade(QEasingCurve::InQuad);
    // Scale runs from 0.8 to 1.0; the ease-out-back curve overshoots 1 near the end, so the card
    // briefly draws larger than its size. At progress 0.5 the in-quad opacity is 0.25.
    const double scale = 0.8 + 0.2 * grow.valueForProgress(progress_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(fade.valueForProgress(progress_));
    const QRectF target = QRectF(card_->geometry());
    const QPointF centre = target.center();
    // Translating to the centre, scaling, then translating back makes the scale happen around the
    // card's centre rather than the overlay's corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawPixmap(target, snapshot_, QRectF(snapshot_.rect()));
}

void CashBalanceDetailCard::mousePressEvent(QMouseEvent* event)
{
    // Any press closes the overlay while the card is still hidden during the animation, and
    // afterwards any press outside the card's rectangle does.
    if (!card_->isVisible() || !card_->geometry().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool CashBalanceDetailCard::eventFilter(QObject* watched, QEvent* event)
{
    // Clicks on the card itself stay on it.
    if (watched == card_ && event->type() == QEvent::MouseButtonPress) return true;
    return QWidget::eventFilter(watched, event);
}

/*
 * The home screen's header row: an avatar, the user's name over a role chip and terminal name, two
 * figure cards, a reminder bell and a point-of-sale button. HomeHeader::setState stores the state
 * and calls refresh, which rebuilds every text, pixmap, style sheet and visibility from state_ and
 * the current palette. changeEvent runs refresh again on a palette change, because colours are
 * baked into pixmaps and style sheets. HomeStatCard is a tinted tile with a label over a bold
 * value, clickable through a stored action. ReminderBell paints a bell with a count badge and
 * emits tapped. Both react only to a left-button release inside their own rect.
 */
#include "features/home/widgets/home_header.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icons.h"
#include "features/home/widgets/home_paint.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace HomePaint;

namespace {

// A window colour with HSL lightness below 128 (of 255) counts as dark; paintEvent uses this to
// choose the header's fill opacity.
bool isDarkPalette(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

// The role as the header names it: its first letter in capitals.
QString roleLabel(const QString& role)
{
    // An empty role falls back to "cashier", so the chip always has text: "manager" gives
    // "Manager", and "" gives "Cashier".
    const QString text = role.isEmpty() ? QStringLiteral("cashier") : role;
    return text.left(1).toUpper() + text.mid(1);
}

// Setting a pixel size instead of a point size fixes the text height in pixels.
void setPixelFont(QLabel* label, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    label->setFont(f);
}

// Colours through the palette's WindowText role, which a later palette change can replace, so
// callers set it again after each PaletteChange.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------------------
// HomeStatCard

HomeStatCard::HomeStatCard(HomeIcon icon, const QColor& color, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color)
{
    setObjectName(QStringLiteral("homeStatCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 10, 6);
    row->setSpacing(6);
    // The picture is drawn once in the card's fixed colour, so a palette change leaves it
    // unchanged.
    picture_ = new QLabel(this);
    picture_->setPixmap(ui::pixmap(icon_, color_, 20));
    row->addWidget(picture_);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    label_ = new ui::ElidedLabel(QString(), this);
    setPixelFont(label_, 10);
    value_ = new QLabel(this);
    setPixelFont(value_, 13, QFont::Bold);
    column->addWidget(label_);
    column->addWidget(value_);
    // Stretch factor 1 lets the text column take the card's spare width.
    row->addLayout(column, 1);
    setTextColor(label_, adaptiveMutedText(this));
}

void HomeStatCard::setLabel(const QString& label)
{
    label_->setText(label);
}

void HomeStatCard::setValue(const QString& value)
{
    value_->setText(value);
}

QString HomeStatCard::label() const
{
    return label_->text();
}

QString HomeStatCard::value() const
{
    return value_->text();
}

void HomeStatCard::setTapAction(std::function<void()> action)
{
    action_ = std::move(action);
    // An empty function clears the action, which restores the arrow cursor and makes releases do
    // nothing.
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HomeStatCard::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The base handler runs first; a release dragged outside the card runs nothing.
    if (action_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) action_();
}

void HomeStatCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) setTextColor(label_, adaptiveMutedText(this));
}

void HomeStatCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Only the background is painted here, in the card colour at alpha 0.08 with radius 12; the
    // child labels draw over it.
    p.setBrush(withAlpha(color_, 0.08));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

// ---------------------------------------------------------------------------
// ReminderBell

ReminderBell::ReminderBell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reminderBell"));
    // The fixed 44×44 size is the coordinate space that paintEvent lays the disc and badge out in.
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void ReminderBell::setUnreadCount(int count)
{
    count_ = count;
    update();
}

QString ReminderBell::badgeTextFor(int count)
{
    // Zero or a negative count gives an empty string, 1 to 9 gives the digit, and 10 or more gives
    // "9+": 7 gives "7", 12 gives "9+".
    if (count <= 0) return QString();
    return count < 10 ? QString::number(count) : QStringLiteral("9+");
}

void ReminderBell::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void ReminderBell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    const QRectF disc(4, 4, 36, 36);
    if (count_ > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(primary, 0.10));
        p.drawEllipse(disc);
    }
    // With unread reminders the icon takes the highlight colour; otherwise it takes the window
    // text colour at alpha 0.6.
    const QColor iconColor = count_ > 0 ? primary : withAlpha(palette().color(QPalette::WindowText), 0.6);
    // An inset of 8 on the 36-pixel disc leaves a 20×20 icon at (12,12).
    ui::paintIcon(p, HomeIcon::bell, disc.adjusted(8, 8, -8, -8), iconColor);
    if (count_ <= 0) return;

    QFont f = font();
    f.setPixelSize(8);
    f.setBold(true);
    const QString text = badgeTextFor(count_);
    // The width is the text advance plus 6 pixels, but at least 14, so with height 14 and radius 7
    // a single digit gives a circle and "9+" a wider pill.
    const qreal w = std::max<qreal>(14, QFontMetricsF(f).horizontalAdvance(text) + 6);
    // The right edge is 4 pixels past the disc's (40 + 4 = 44, the widget's edge) and the top is
    // at y=1; the rect then goes to visualRectF with the layout direction.
    const QRectF logical(disc.right() - w + 4, 1, w, 14);
    const QRectF badge = visualRectF(layoutDirection(), QRectF(rect()), logical);
    p.setBrush(QColor::fromRgba(0xFFEF4444));
    p.drawRoundedRect(badge, 7, 7);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
}

// ---------------------------------------------------------------------------
// HomeHeader

HomeHeader::HomeHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeHeader"));
    // Never widens the window: below its natural width the parts close up.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(0);

    avatar_ = new QLabel(this);
    avatar_->setFixedSize(48, 48);
    avatar_->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar_);
    row->addSpacing(12);

    auto* whoBox = new QWidget(this);
    // The minimum of 90 keeps the name column from vanishing when the header shrinks.
    whoBox->setMinimumWidth(90);
    auto* who = new QVBoxLayout(whoBox);
    who->setContentsMargins(0, 0, 0, 0);
    who->setSpacing(4);
    name_ = new ui::ElidedLabel(QString(), this);
    // An Ignored horizontal policy keeps a long username from setting the header's width.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_->setObjectName(QStringLiteral("homeHeaderName"));
    setPixelFont(name_, 18, QFont::Bold);
    who->addWidget(name_);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    role_ = new QLabel(this);
    role_->setObjectName(QStringLiteral("homeHeaderRole"));
    chips->addWidget(role_);
    terminalIcon_ = new QLabel(this);
    chips->addWidget(terminalIcon_);
    terminal_ = new ui::ElidedLabel(QString(), this);
    terminal_->setObjectName(QStringLiteral("homeHeaderTerminal"));
    setPixelFont(terminal_, 12);
    chips->addWidget(terminal_);
    chips->addStretch();
    who->addLayout(chips);
    // Stretch 1 gives the name column all spare width, pushing the cards, bell and button to the
    // far edge.
    row->addWidget(whoBox, 1);

    lowStock_ = new HomeStatCard(HomeIcon::lowStock, QColor::fromRgba(0xFFFF9800), this);
    lowStock_->setObjectName(QStringLiteral("lowStockCard"));
    // Only the low-stock card gets an action; the sales card stays unclickable with an arrow
    // cursor.
    lowStock_->setTapAction([this] { emit lowStockRequested(); });
    row->addWidget(lowStock_);
    row->addSpacing(8);
    sales_ = new HomeStatCard(HomeIcon::sales, QColor::fromRgba(0xFF4CAF50), this);
    sales_->setObjectName(QStringLiteral("todaySalesCard"));
    row->addWidget(sales_);
    row->addSpacing(8);

    bell_ = new ReminderBell(this);
    connect(bell_, &ReminderBell::tapped, this, &HomeHeader::remindersRequested);
    row->addWidget(bell_);

    row->addSpacing(12);
    pos_ = new QPushButton(this);
    pos_->setObjectName(QStringLiteral("headerPosButton"));
    pos_->setCursor(Qt::PointingHandCursor);
    pos_->setIconSize(QSize(20, 20));
    connect(pos_, &QPushButton::clicked, this, &HomeHeader::posRequested);
    row->addWidget(pos_);
    row->addSpacing(12);
    // Filling from the default state_ means the header is not blank before the first setState.
    refresh();
}

void HomeHeader::setState(const HomeHeaderState& state)
{
    state_ = state;
    refresh();
}

QString HomeHeader::userName() const
{
    return name_->text();
}

QString HomeHeader::roleText() const
{
    return role_->text();
}

QString HomeHeader::terminalText() const
{
    // A hidden terminal label returns empty text instead of whatever it last held.
    return terminal_->isVisibleTo(this) ? terminal_->text() : QString();
}

void HomeHeader::refresh()
{
    const QColor primary = palette().color(QPalette::Highlight);
    const QColor muted = adaptiveMutedText(this);
    {
        // A 96×96 pixmap at device pixel ratio 2 shows as 48×48 logical pixels; it is repainted on
        // each refresh because it uses the current highlight colour.
        QPixmap avatar(QSize(48, 48) * 2);
        avatar.setDevicePixelRatio(2);
        avatar.fill(Qt::transparent);
        QPainter p(&avatar);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(primary, 0.12));
        p.drawEllipse(QRectF(0, 0, 48, 48));
        ui::paintIcon(p, HomeIcon::person, QRectF(12, 12, 24, 24), primary);
        p.end();
        avatar_->setPixmap(avatar);
    }

    const std::optional<User>& user = state_.user;
    // With no user, the name is a guest word in French, English or Arabic, and roleLabel gives
    // "Cashier".
    name_->setText(user ? user->username
                        : tr3(QStringLiteral("Invité"), QStringLiteral("Guest"), QStringLiteral("زائر")));
    role_->setText(roleLabel(user ? user->role : QString()));
    // The chip's colours are written into the style sheet, so each refresh must build it again for
    // the new highlight.
    role_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px;"
                                        " padding: 2px 10px; font-size: 11px; font-weight: 600; }")
                             .arg(cssColor(primary), cssColor(withAlpha(primary, 0.12))));

    // The terminal is hidden when no name is set or the name is the literal "Error"; its icon and
    // text hide together.
    const bool terminalShown = state_.terminalName && *state_.terminalName != QLatin1String("Error");
    terminal_->setText(terminalShown ? *state_.terminalName : QString());
    setTextColor(terminal_, muted);
    terminal_->setVisible(terminalShown);
    terminalIcon_->setPixmap(ui::pixmap(HomeIcon::computer, muted, 14));
    terminalIcon_->setVisible(terminalShown);

    lowStock_->setLabel(tr3(QStringLiteral("Articles en faible stock"), QStringLiteral("Low Stock Items"),
                            QStringLiteral("العناصر منخفضة المخزون")));
    lowStock_->setValue(QString::number(state_.lowStockCount));
    sales_->setLabel(tr3(QStringLiteral("Ventes du jour"), QStringLiteral("Today's Sales"), QStringLiteral("مبيعات اليوم")));
    sales_->setValue(state_.todaySales);
    // showFigures shows or hides both cards together.
    lowStock_->setVisible(state_.showFigures);
    sales_->setVisible(state_.showFigures);

    bell_->setUnreadCount(state_.unreadReminders);

    pos_->setText(tr3(QStringLiteral("Ouvrir POS"), QStringLiteral("Open POS"), QStringLiteral("فتح نقطة البيع")));
    pos_->setIcon(ui::icon(HomeIcon::pointOfSale, Qt::white, 20));
    // The hover background uses darker(110), which divides the highlight's brightness by 1.1.
    pos_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                                       " padding: 10px 14px; font-size: 14px; font-weight: bold; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(cssColor(primary), cssColor(primary.darker(110))));
    pos_->setVisible(state_.showPosButton);
    update();
}

void HomeHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Refresh is needed here because the pixmaps, style sheets and label palettes keep the old
    // colours.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void HomeHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = Qt::white;
    // The fill is white at alpha 0.05 on a dark palette and 0.66 on a light one, drawn with radius
    // 20.
    fill.setAlphaF(isDarkPalette(this) ? 0.05f : 0.66f);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
}

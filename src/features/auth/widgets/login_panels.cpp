/*
 * Supplies the self-contained widgets that surround the login form: a translucent card, an info
 * panel, a clock greeting, a feature banner, chips, logos and a background glow blob. Most paint
 * themselves with QPainter from palette colours, read at construction or at paint time, and the
 * card picks stronger shadows and a lower fill alpha when the window colour is dark. BrandingLogo
 * is the only one that composes another: it adds a LogoFallbackIcon child when no logo image
 * loads. Animated pieces keep their current value and restart a QVariantAnimation from it on every
 * change, so interrupted motions reverse smoothly.
 */
#include "features/auth/widgets/login_panels.h"

#include "core/constants/store_details.h"
#include "features/auth/widgets/animated_typing_text.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icons.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

QColor primaryOf(const QWidget* w) { return w->palette().color(QPalette::Highlight); }
QColor inkOf(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

// Dark means the window colour's lightness is below 128 on the 0–255 scale.
bool isDarkPalette(const QWidget* w)
{
    return w->palette().color(QPalette::Window).lightness() < 128;
}

// kGlassShadow is the band around the card body reserved for the painted shadow; kGlassPadding is
// the gap between the body and the child.
constexpr int kGlassShadow = 14;
constexpr int kGlassPadding = 28;

}  // namespace

// ---------------------------------------------------------------------------

GlassCard::GlassCard(QWidget* child, QWidget* parent, double opacity) : QFrame(parent), opacity_(opacity)
{
    setObjectName(QStringLiteral("glassCard"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(child);
    setShift({0, 0});
}

void GlassCard::setShift(const QPointF& shift)
{
    shift_ = shift;
    // The child follows the shift by moving margin from one side to the other: a shift of (3, −2)
    // gives left 45, top 40, right 39, bottom 44, so its size never changes.
    const int m = kGlassShadow + kGlassPadding;
    const int dx = qRound(shift.x());
    const int dy = qRound(shift.y());
    layout()->setContentsMargins(m + dx, m + dy, m - dx, m - dy);
    update();
}

void GlassCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painting is translated by the same shift, so the drawn body and the child move together
    // while the widget itself stays in place.
    p.translate(shift_);
    const QRectF body = QRectF(rect()).adjusted(kGlassShadow, kGlassShadow, -kGlassShadow, -kGlassShadow);
    const bool dark = isDarkPalette(this);

    // A soft shadow: rings that fade outwards, a little below the card.
    for (int i = kGlassShadow; i > 0; i -= 2) {
        // For i = 14, 12, …, 2 the strength is 0, 1/7, …, 6/7, so the outermost ring is
        // transparent and the overlapping translucent rings add up darker toward the body, 6 px
        // below it.
        const double strength = (1.0 - double(i) / kGlassShadow);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(Qt::black, (dark ? 0.05 : 0.022) * strength));
        p.drawRoundedRect(body.adjusted(-i, -i + 6, i, i + 6), 24 + i, 24 + i);
    }
    QColor fill = adaptiveSurface(this);
    // Fill alpha is 0.65 on dark and 0.78 on light, scaled by opacity_: 0.5 on a light palette
    // gives 0.39.
    fill.setAlphaF(float((dark ? 0.65 : 0.78) * opacity_));
    p.setBrush(fill);
    p.setPen(QPen(withOpacity(inkOf(this), dark ? 0.12 : 0.07), 1));
    p.drawRoundedRect(body, 24, 24);
}

// ---------------------------------------------------------------------------

StoreInfoPanel::StoreInfoPanel(const QString& storeName, const QString& serverLabel, const QString& version,
                               QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("storeInfoPanel"));
    const QColor ink = inkOf(this);
    setStyleSheet(QStringLiteral("QFrame#storeInfoPanel { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                 " QLabel { background: transparent; border: none; }")
                      .arg(cssColor(withOpacity(ink, 0.04)), cssColor(withOpacity(ink, 0.08))));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    // Column 1 takes all spare width, so the values get the room and the names stay narrow.
    grid->setColumnStretch(1, 1);
    store_ = infoRow(QStringLiteral("Store"), storeName);
    server_ = infoRow(QStringLiteral("Server"), serverLabel);
    version_ = infoRow(QStringLiteral("Version"), version);
    // Run again so that an empty server label shows a dash rather than nothing.
    setServerLabel(serverLabel);
}

ui::ElidedLabel* StoreInfoPanel::infoRow(const QString& label, const QString& value)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // When the grid reports a single row and cell (0,0) is empty, as for a fresh grid, row 0 is
    // used; afterwards each call appends below, so Store, Server and Version fill rows 0, 1 and 2.
    const int row = grid->rowCount() == 1 && !grid->itemAtPosition(0, 0) ? 0 : grid->rowCount();
    auto* name = new QLabel(label, this);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(adaptiveMutedText(this).name()));
    auto* shown = new ui::ElidedLabel(value, this);
    // The value labels are named from the lower-cased caption: storeValue, serverValue,
    // versionValue.
    shown->setObjectName(label.toLower() + QStringLiteral("Value"));
    shown->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
    grid->addWidget(name, row, 0);
    grid->addWidget(shown, row, 1);
    return shown;
}

void StoreInfoPanel::setServerLabel(const QString& serverLabel)
{
    // For an empty label valueOf("Server") then returns the dash, not an empty string.
    server_->setText(serverLabel.isEmpty() ? QStringLiteral("—") : serverLabel);
}

void StoreInfoPanel::setStoreName(const QString& storeName)
{
    store_->setText(storeName);
}

QString StoreInfoPanel::valueOf(const QString& label) const
{
    // Only the exact captions Store, Server and Version match; any other text yields an empty
    // string.
    if (label == QLatin1String("Store")) return store_->text();
    if (label == QLatin1String("Server")) return server_->text();
    if (label == QLatin1String("Version")) return version_->text();
    return QString();
}

// ---------------------------------------------------------------------------

DynamicGreeting::DynamicGreeting(const QDateTime& now, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("greetingTime"));
    time_->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: 800;"));
    greeting_ = new QLabel(this);
    greeting_->setObjectName(QStringLiteral("greetingText"));
    greeting_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    date_ = new QLabel(this);
    date_->setObjectName(QStringLiteral("greetingDate"));
    date_->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(adaptiveMutedText(this).name()));
    for (QLabel* label : {time_, greeting_, date_}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    // The texts are set once here and change only when setDateTime is called again.
    setDateTime(now);
}

void DynamicGreeting::setDateTime(const QDateTime& now)
{
    time_->setText(timeText(now));
    greeting_->setText(greeting(now));
    date_->setText(dateText(now));
}

QString DynamicGreeting::greeting(const QDateTime& now)
{
    // Hours 0–11 give morning, 12–16 afternoon and 17–23 evening: 16:59 is still afternoon, 17:00
    // is evening.
    const int hour = now.time().hour();
    if (hour < 12) return QStringLiteral("Good Morning");
    if (hour >= 17) return QStringLiteral("Good Evening");
    return QStringLiteral("Good Afternoon");
}

QString DynamicGreeting::timeText(const QDateTime& now)
{
    // A fixed US English locale keeps the AM/PM marker in English whatever the system locale; with
    // AP, hh is the 12-hour clock with a leading zero, so 17:05 shows as 05:05 PM.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(now, QStringLiteral("hh:mm AP"));
}

QString DynamicGreeting::dateText(const QDateTime& now)
{
    // Full weekday, full month name, then the day without a leading zero, all in English.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(now, QStringLiteral("dddd, MMMM d"));
}

// ---------------------------------------------------------------------------

FeatureTypingBanner::FeatureTypingBanner(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The seven feature lines and the primary colour are handed over here; the banner itself only
    // fixes the height and font.
    typing_ = new AnimatedTypingText(featureTexts(), this);
    typing_->setObjectName(QStringLiteral("featureTyping"));
    QFont font = typing_->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    typing_->setFont(font);
    typing_->setColor(primaryOf(this));
    row->addWidget(typing_);
}

QStringList FeatureTypingBanner::featureTexts()
{
    return {
        QStringLiteral("Point of Sale & Cash Register — built for speed"),
        QStringLiteral("Real-time inventory across multiple depots"),
        QStringLiteral("100% offline — your data stays on your machine"),
        QStringLiteral("AI assistant for stock, sales & business insights"),
        QStringLiteral("Barcode scanning, invoicing & NIF/NIS compliance"),
        QStringLiteral("Arabic · French · English — one platform"),
        QStringLiteral("Pharmacy, retail & repair — one unified system"),
    };
}

// ---------------------------------------------------------------------------

WelcomeHoldChip::WelcomeHoldChip(const QString& text, std::function<void()> onPressStart,
                                 std::function<void()> onPressEnd, std::function<void()> onPressCancel,
                                 QWidget* parent)
    : QLabel(text, parent), onPressStart_(std::move(onPressStart)), onPressEnd_(std::move(onPressEnd)),
      onPressCancel_(std::move(onPressCancel))
{
    setObjectName(QStringLiteral("welcomeHoldChip"));
    const QColor primary = primaryOf(this);
    setStyleSheet(QStringLiteral("QLabel#welcomeHoldChip { color: %1; background: %2; border: 1px solid %3;"
                                 " border-radius: 16px; padding: 6px 18px; font-size: 16px; font-weight: 700; }")
                      .arg(primary.name(), cssColor(withOpacity(primary, 0.10)), cssColor(withOpacity(primary, 0.28))));
    // The Maximum horizontal policy keeps the chip no wider than its text and padding.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void WelcomeHoldChip::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a hold; other buttons are ignored entirely.
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    pressPoint_ = event->position();
    if (onPressStart_) onPressStart_();
}

void WelcomeHoldChip::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_) return;
    const QPointF delta = event->position() - pressPoint_;
    // The hold is cancelled when the pointer leaves the chip or drifts more than 18 px in
    // Manhattan distance: 10 right plus 9 down is 19 and cancels.
    if (!rect().contains(event->position().toPoint()) || delta.manhattanLength() > 18) {
        // Clearing pressed_ stops the later release from also reporting an end, so each press
        // reports at most one of end or cancel.
        pressed_ = false;
        if (onPressCancel_) onPressCancel_();
    }
}

void WelcomeHoldChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (onPressEnd_) onPressEnd_();
}

// ---------------------------------------------------------------------------

LogoFallbackIcon::LogoFallbackIcon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logoFallbackIcon"));
    // Mouse events go to the widget beneath, so inside BrandingLogo the hover still reaches the
    // logo and turns it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoFallbackIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(adaptiveSurface(this));
    p.drawEllipse(rect());
    // The icon is 46% of the smaller side and at least 16 px: an 88 px circle gets int(40.48) =
    // 40.
    const int icon = qMax(16, int(qMin(width(), height()) * 0.46));
    p.drawPixmap((width() - icon) / 2, (height() - icon) / 2, ui::pixmap(ui::Icon::shopFront, primaryOf(this), icon));
}

BrandingLogo::BrandingLogo(int size, QWidget* parent) : QWidget(parent), size_(size)
{
    setObjectName(QStringLiteral("brandingLogo"));
    // The 28 px extra (14 per side) leaves room for the glow outside the ring.
    setFixedSize(size + 28, size + 28);
    logo_ = loadLogo(StoreDetails::current().logoPath);
    if (logo_.isNull()) {
        fallback_ = new LogoFallbackIcon(this);
        // The fallback fills the ring's inner disc, whose diameter is size − 12: size 100 gives an
        // 88 px widget at (20, 20) in the 128 px box.
        const int inner = size_ - 12;
        fallback_->setGeometry((width() - inner) / 2, (height() - inner) / 2, inner, inner);
    }
    turn_ = new QVariantAnimation(this);
    turn_->setDuration(280);
    turn_->setEasingCurve(QEasingCurve::OutCubic);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rotation_ = value.toDouble();
        update();
    });
}

// A null pixmap, which the constructor answers with the fallback, comes back for no path, a blank
// path, a path that is not a file or an image that fails to decode.
QPixmap BrandingLogo::loadLogo(const std::optional<QString>& path)
{
    if (!path || path->trimmed().isEmpty()) return {};
    if (!QFileInfo(*path).isFile()) return {};
    QImageReader reader(*path);
    const QImage image = reader.read();
    if (image.isNull()) return {};
    return QPixmap::fromImage(image);
}

void BrandingLogo::turnTo(double degrees)
{
    turn_->stop();
    // Starting from the current angle makes a quick enter and leave reverse smoothly instead of
    // snapping.
    turn_->setStartValue(rotation_);
    turn_->setEndValue(degrees);
    turn_->start();
}

void BrandingLogo::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    turnTo(2.0);
}

void BrandingLogo::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    turnTo(0.0);
}

void BrandingLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    const QColor primary = primaryOf(this);

    // The glow behind the ring.
    QRadialGradient glow(centre, width() / 2.0);
    // Inside 70% of the half-width the gradient holds the first stop's 28% primary, then fades to
    // transparent at the edge.
    glow.setColorAt(0.70, withOpacity(primary, 0.28));
    glow.setColorAt(1.0, withOpacity(primary, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(rect());

    p.translate(centre);
    // Everything after this turns with rotation_ about the centre; the glow was drawn before and
    // does not turn.
    p.rotate(rotation_);
    const double radius = size_ / 2.0;
    QLinearGradient ring(QPointF(-radius, -radius), QPointF(radius, radius));
    ring.setColorAt(0, primary);
    ring.setColorAt(1, primary.lighter(150));
    p.setBrush(ring);
    p.drawEllipse(QPointF(0, 0), radius, radius);
    // A 6 px band of the ring stays visible around the inner disc.
    const double inner = radius - 6;
    if (!logo_.isNull()) {
        QPainterPath clip;
        clip.addEllipse(QPointF(0, 0), inner, inner);
        p.setClipPath(clip);
        // Expanding scaling covers the whole circle: inner 44 gives an 88 px square, so a 200×100
        // logo becomes 176×88, centred, with its sides cut off by the clip.
        const QSize cover = logo_.size().scaled(QSize(int(inner * 2), int(inner * 2)), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(-cover.width() / 2.0, -cover.height() / 2.0, cover.width(), cover.height()), logo_,
                     QRectF(logo_.rect()));
    } else {
        // The fallback child paints over this disc and, being a separate widget, does not rotate.
        p.setBrush(adaptiveSurface(this));
        p.drawEllipse(QPointF(0, 0), inner, inner);
    }
}

// ---------------------------------------------------------------------------

TinyServerChip::TinyServerChip(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("tinyServerChip"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(30);
}

void TinyServerChip::setLabel(const QString& label)
{
    label_ = label;
    // updateGeometry tells layouts the hint changed, and adjustSize resizes the chip to the new
    // hint at once.
    updateGeometry();
    adjustSize();
    update();
}

void TinyServerChip::setBusy(bool busy)
{
    busy_ = busy;
    // Busy drops the pointer cursor, dims the content and makes taps do nothing.
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QString TinyServerChip::shownText() const
{
    // An empty label shows an ellipsis, so the chip never shrinks to the icon alone.
    return label_.isEmpty() ? QStringLiteral("…") : label_;
}

QSize TinyServerChip::sizeHint() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    // Width is the text advance at 11 px plus 46 px of fixed room; paintEvent puts the icon at x
    // 10 and the text from x 30.
    return {QFontMetrics(font).horizontalAdvance(shownText()) + 14 + 8 + 24, 30};
}

void TinyServerChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = adaptiveSurface(this);
    fill.setAlphaF(0.9f);
    p.setBrush(fill);
    p.setPen(QPen(adaptiveBorder(this), 1));
    p.drawRoundedRect(box, height() / 2.0, height() / 2.0);
    // Opacity is lowered after the background is drawn, so only the icon and the text dim.
    if (busy_) p.setOpacity(0.55);
    p.drawPixmap(10, (height() - 14) / 2, ui::pixmap(ui::Icon::dns, primaryOf(this), 14));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(adaptiveMutedText(this));
    p.drawText(QRect(30, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

void TinyServerChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on a left release inside the chip; no press is tracked, so a release after a press
    // elsewhere counts too.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (!busy_ && onTap_) onTap_();
}

// ---------------------------------------------------------------------------

KeyboardShortcutsBar::KeyboardShortcutsBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("keyboardShortcutsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Stretches on both sides centre the four legend chips.
    row->addStretch();
    row->addWidget(chip(QStringLiteral("Enter"), QStringLiteral("Login")));
    row->addWidget(chip(QStringLiteral("Ctrl+L"), QStringLiteral("Username")));
    row->addWidget(chip(QStringLiteral("Ctrl+P"), QStringLiteral("Password")));
    row->addWidget(chip(QStringLiteral("Alt+S"), QStringLiteral("Server")));
    row->addStretch();
}

// Each chip pairs a key box with a caption; it only shows text and installs no shortcut.
QWidget* KeyboardShortcutsBar::chip(const QString& keys, const QString& label)
{
    auto* chip = new QWidget(this);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor ink = inkOf(this);
    auto* box = new QLabel(keys, chip);
    box->setObjectName(QStringLiteral("shortcutKeys"));
    box->setStyleSheet(QStringLiteral("QLabel#shortcutKeys { font-family: monospace; font-size: 11px; padding: 2px 6px;"
                                      " border: 1px solid %1; border-radius: 6px; background: %2; color: %3; }")
                           .arg(cssColor(withOpacity(ink, 0.16)), cssColor(withOpacity(ink, 0.05)), cssColor(withOpacity(ink, 0.80))));
    auto* text = new QLabel(label, chip);
    text->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(cssColor(withOpacity(ink, 0.55))));
    row->addWidget(box);
    row->addWidget(text);
    return chip;
}

// ---------------------------------------------------------------------------

LoginScreenFooter::LoginScreenFooter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreenFooter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QLabel(this);
    const QPixmap image(QStringLiteral(":/assets/images/logo.png"));
    // showsLogo_ records whether the bundled image loaded; if not, the shop-front icon in the
    // primary colour takes its place at the same 22 px height.
    showsLogo_ = !image.isNull();
    logo->setPixmap(showsLogo_ ? image.scaledToHeight(22, Qt::SmoothTransformation)
                               : ui::pixmap(ui::Icon::shopFront, primaryOf(this), 22));
    row->addStretch();
    row->addWidget(logo);
    row->addStretch();
}

// ---------------------------------------------------------------------------

GlowBlob::GlowBlob(const QColor& color, int diameter, double opacity, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter), opacity_(opacity)
{
    // Mouse events pass through, so a blob behind other widgets never blocks their clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The square is the disc plus a halo margin on each side: diameter 300 gives margin 120 and a
    // 540 px side.
    const int side = diameter + 2 * margin();
    resize(side, side);
}

void GlowBlob::setColor(const QColor& color)
{
    color_ = color;
    update();
}

int GlowBlob::margin() const
{
    // The halo: spread 0.05 and blur 0.35 of the diameter.
    return int(std::ceil(diameter_ * 0.40));
}

void GlowBlob::moveCentre(const QPointF& centre)
{
    // Centres the widget on the point; the coordinates are truncated toward zero.
    move(int(centre.x() - width() / 2.0), int(centre.y() - height() / 2.0));
}

void GlowBlob::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double radius = diameter_ / 2.0;
    const double spread = diameter_ * 0.05;
    const double blur = diameter_ * 0.35;

    // The halo reaches exactly the widget edge: for diameter 300, 150 + 15 + 105 = 270, half of
    // 540.
    const double outer = radius + spread + blur;
    QRadialGradient halo(centre, outer);
    halo.setColorAt(0.0, withOpacity(color_, opacity_ * 0.6));
    // The halo stays flat at 60% of opacity_ out to radius + spread − blur/2, then fades to
    // nothing; for diameter 300 that stop is 112.5 / 270 ≈ 0.42.
    halo.setColorAt((radius + spread - blur / 2) / outer, withOpacity(color_, opacity_ * 0.6));
    halo.setColorAt(1.0, withOpacity(color_, 0.0));
    p.setBrush(halo);
    p.drawEllipse(centre, outer, outer);

    // A second gradient over the disc itself fades from full opacity_ at the centre to transparent
    // at the rim, adding to the halo beneath.
    QRadialGradient fill(centre, radius);
    fill.setColorAt(0.0, withOpacity(color_, opacity_));
    fill.setColorAt(1.0, withOpacity(color_, 0.0));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

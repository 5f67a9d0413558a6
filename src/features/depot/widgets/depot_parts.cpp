/*
 * Theme-derived colours and small painted widgets shared by the warehouse screens and sheets.
 * Every colour is computed on demand from the current theme and from whether the given widget's
 * window colour reads as dark, so the same call yields different shades in light and dark
 * palettes. Panels and tiles style themselves once at construction; the avatar, share bar, sheet
 * and step dots paint by hand in paintEvent. DepotSheet takes its DepotTokens once when built and
 * keeps them for its life.
 */
#include "features/depot/widgets/depot_parts.h"

#include "ui/theme/app_theme.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace depotui {

namespace {
bool dark(const QWidget* w)
{
    // Dark means a window lightness under 128 of 255; a null widget falls back to a default
    // palette.
    return (w ? w->palette() : QPalette()).color(QPalette::Window).lightness() < 128;
}
QColor surface(const QWidget* w) { return adaptiveSurface(w); }
QColor mix(const QColor& over, const QColor& base, double t)
{
    // Linear blend per channel: t = 0 gives base, t = 1 gives over, so 0.16 keeps 84% of the
    // surface.
    return QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * t, base.greenF() + (over.greenF() - base.greenF()) * t,
                            base.blueF() + (over.blueF() - base.blueF()) * t);
}
}  // namespace

QColor toneColor(const QWidget* context, Tone tone)
{
    switch (tone) {
    case Tone::warning: return dark(context) ? QColor(0xFFFFB547) : QColor(0xFFB54708);
    case Tone::danger: return AppTheme::current().error;
    // Normal leaves the switch and shares the primary colour with any value not listed.
    case Tone::normal: break;
    }
    return AppTheme::current().primary;
}

QColor primaryContainer(const QWidget* context)
{
    // Dark palettes take a stronger share of the colour, 0.35 against 0.16, so the container stays
    // visible on a dark surface.
    return mix(AppTheme::current().primary, surface(context), dark(context) ? 0.35 : 0.16);
}

QColor tertiary(const QWidget*) { return AppTheme::current().secondary; }

QColor tertiaryContainer(const QWidget* context)
{
    return mix(AppTheme::current().secondary, surface(context), dark(context) ? 0.35 : 0.16);
}

QColor outline(const QWidget* context) { return adaptiveBorder(context); }

QLabel* mutedLabel(const QString& text, QWidget* parent, int delta)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    // The font never drops below 7 points: a 9-point default with delta -3 gives 7, not 6.
    f.setPointSize(std::max(7, f.pointSize() + delta));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, adaptiveMutedText(parent));
    l->setPalette(p);
    return l;
}

QWidget* spinnerBox(QWidget* parent, int diameter)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    auto* spinner = new ui::Spinner(diameter, box);
    spinner->setColor(AppTheme::current().primary);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch();
    return box;
}

}  // namespace depotui

using namespace depotui;

DepotPanel::DepotPanel(ui::Icon icon, const QString& title, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("depotPanel"));
    // The selector names this frame alone; QLabel derives from QFrame, so a bare QFrame selector
    // would also draw the border around every label inside.
    setStyleSheet(QStringLiteral("QFrame#depotPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(adaptiveSurface(parent)), cssColor(outline(parent))));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(10);
    head_ = new QHBoxLayout;
    head_->setSpacing(8);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(ui::pixmap(icon, AppTheme::current().primary, 20));
    title_ = new QLabel(title, this);
    QFont f = title_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 1);
    title_->setFont(f);
    head_->addWidget(iconLabel);
    head_->addWidget(title_, 1);
    layout->addLayout(head_);
    body_ = new QVBoxLayout;
    body_->setSpacing(8);
    layout->addLayout(body_, 1);
}

void DepotPanel::setTitle(const QString& title) { title_->setText(title); }

void DepotPanel::setTrailing(QWidget* trailing)
{
    // A null view is ignored. Each call appends another widget after the stretching title, so
    // trailing views line up at the far end of the header.
    if (trailing) head_->addWidget(trailing);
}

DepotKpiTile::DepotKpiTile(ui::Icon icon, const QString& label, QWidget* parent) : QFrame(parent), icon_(icon)
{
    setObjectName(QStringLiteral("depotKpi"));
    setStyleSheet(QStringLiteral("QFrame#depotKpi { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(adaptiveSurface(parent)), cssColor(outline(parent))));
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    iconLabel_ = new QLabel(this);
    iconLabel_->setFixedSize(36, 36);
    iconLabel_->setAlignment(Qt::AlignCenter);
    row->addWidget(iconLabel_);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("kpiLabel"));
    QPalette muted = caption->palette();
    muted.setColor(QPalette::WindowText, adaptiveMutedText(parent));
    caption->setPalette(muted);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("kpiValue"));
    QFont f = value_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    value_->setFont(f);
    // Long labels and amounts are cut rather than widening the row.
    for (QLabel* l : {caption, value_}) {
        l->setMinimumWidth(1);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    text->addWidget(caption);
    text->addWidget(value_);
    row->addLayout(text, 1);
    // painted_ is still false here, so this first call styles the icon and value even though they
    // match the defaults.
    setValue(QStringLiteral("0"));
}

void DepotKpiTile::setValue(const QString& value, Tone tone, bool toneValue)
{
    // The screens set every figure at each change of their holders: a
    // figure that stays is not styled again.
    if (painted_ && value == value_->text() && tone == tone_ && toneValue == toneValue_) return;
    value_->setText(value);
    // Only a new tone restyles the tile: a style sheet set again polishes
    // the labels anew.
    if (painted_ && tone == tone_ && toneValue == toneValue_) return;
    painted_ = true;
    toneValue_ = toneValue;
    tone_ = tone;
    // Colours come from this tile's own palette, so the tone follows the light or dark window it
    // sits in.
    const QColor c = toneColor(this, tone);
    iconLabel_->setPixmap(ui::pixmap(icon_, c, 20));
    iconLabel_->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(cssColor(withOpacity(c, 0.12))));
    // The value is coloured only for a warning or danger tone with toneValue set; otherwise the
    // sheet is cleared and the label keeps its default colour.
    value_->setStyleSheet(tone != Tone::normal && toneValue ? QStringLiteral("color: %1;").arg(cssColor(c)) : QString());
}

QString DepotKpiTile::value() const { return value_->text(); }

DepotAvatar::DepotAvatar(const QString& username, bool admin, int radius, QWidget* parent)
    : QWidget(parent), admin_(admin), radius_(radius)
{
    const QString trimmed = username;
    if (trimmed.isEmpty()) {
        letter_ = QStringLiteral("?");
    } else {
        // One user-perceived character: a base letter with a following
        // combining mark or the two halves of a surrogate pair.
        int n = 1;
        if (trimmed.at(0).isHighSurrogate() && trimmed.size() > 1) n = 2;
        while (n < trimmed.size() && trimmed.at(n).category() == QChar::Mark_NonSpacing) ++n;
        letter_ = trimmed.left(n).toUpper();
    }
    // The widget is fixed to the diameter: radius 18 gives 36 by 36.
    setFixedSize(sizeHint());
}

QSize DepotAvatar::sizeHint() const { return {radius_ * 2, radius_ * 2}; }

void DepotAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = admin_ ? primaryContainer(this) : tertiaryContainer(this);
    const QColor ink = admin_ ? AppTheme::current().primary : tertiary(this);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    QFont f = font();
    f.setBold(true);
    // The letter scales with the badge but never below 10 px: radius 18 gives 16 px, radius 8
    // gives 10.
    f.setPixelSize(std::max(10, radius_ - 2));
    p.setFont(f);
    p.setPen(dark(this) ? ink.lighter(150) : ink.darker(115));
    p.drawText(rect(), Qt::AlignCenter, letter_);
}

DepotShareBar::DepotShareBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DepotShareBar::setShare(double share)
{
    // Out-of-range shares are held to the ends: 1.4 fills the bar, -0.2 leaves it empty.
    share_ = std::clamp(share, 0.0, 1.0);
    update();
}

void DepotShareBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(adaptiveMutedSurface(this).darker(dark(this) ? 80 : 104));
    p.drawRoundedRect(rect(), 4, 4);
    if (share_ <= 0) return;
    QRectF fill = rect();
    fill.setWidth(fill.width() * share_);
    // In right-to-left layouts the fill is pushed to the right edge: at width 120 and share 0.25
    // it covers 90 to 120 instead of 0 to 30.
    if (layoutDirection() == Qt::RightToLeft) fill.moveRight(rect().right() + 1);
    p.setBrush(QColor(0xFF179D43));
    p.drawRoundedRect(fill, 4, 4);
}

DepotTokens DepotTokens::sync(const QWidget* context)
{
    const ThemeData& theme = AppTheme::current();
    const bool isDark = depotui::dark(context);
    DepotTokens t;
    t.surface = adaptiveSurface(context);
    t.surfaceElevated = adaptiveMutedSurface(context);
    t.border = adaptiveBorder(context);
    t.accent = theme.primary;
    t.accentSoft = withOpacity(theme.primary, 0.12);
    t.success = isDark ? QColor(0xFF34C759) : QColor(0xFF179D43);
    t.warning = isDark ? QColor(0xFFFF9500) : QColor(0xFFB54708);
    t.danger = theme.error;
    t.dangerSoft = withOpacity(theme.error, 0.12);
    t.transfer = depotui::tertiary(context);
    t.transferSoft = withOpacity(t.transfer, 0.12);
    t.textPrimary = theme.onSurface;
    // Secondary text is pulled toward the background: darker in dark palettes, lighter in light
    // ones.
    t.textSecondary = isDark ? theme.onSurface.darker(125) : theme.onSurface.lighter(160);
    t.textMuted = adaptiveMutedText(context);
    return t;
}

DepotSheet::DepotSheet(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Taken from the parent, since the sheet itself has no palette of its own yet.
    tokens_ = DepotTokens::sync(parent);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 10, 22, 18);
    outer->setSpacing(14);
    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(tokens_.border)));
    outer->addWidget(handle, 0, Qt::AlignHCenter);
    content_ = new QVBoxLayout;
    content_->setSpacing(14);
    outer->addLayout(content_, 1);
    setMinimumWidth(440);
}

void DepotSheet::place()
{
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host) return;
    // The sheet is 520 wide unless its minimum is larger or the window narrower: in a 480-wide
    // window it is 480.
    const int w = std::min(std::max(minimumWidth(), 520), host->width());
    resize(w, sizeHint().height());
    // Measured from the middle of the window's bottom edge, so the sheet is centred and its bottom
    // meets the window's bottom.
    const QPoint bottom = host->mapToGlobal(QPoint(host->width() / 2, host->height()));
    move(bottom.x() - w / 2, bottom.y() - height());
}

void DepotSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placed after the base show handling, on every show, so the sheet follows the window's
    // current size.
    place();
}

void DepotSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The window is frameless, so the sheet fills its own background and draws only a top rule as
    // its edge.
    p.fillRect(rect(), tokens_.surface);
    p.setPen(QPen(tokens_.border, 1));
    p.drawLine(rect().topLeft(), rect().topRight());
}

DepotStepDots::DepotStepDots(int steps, const QColor& active, const QColor& idle, QWidget* parent)
    : QWidget(parent), steps_(steps), active_(active), idle_(idle)
{
    setFixedSize(sizeHint());
}

// Each dot takes 8 plus a 6 gap, and the current one 12 more: three steps give 20+6+8+6+8+6 = 54.
QSize DepotStepDots::sizeHint() const { return {steps_ * 14 + 12, 10}; }

void DepotStepDots::setStep(int step)
{
    step_ = step;
    update();
}

void DepotStepDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal x = 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int n = 0; n < steps_; ++n) {
        const qreal w = n == step_ ? 20 : 8;
        // Steps before the current one are also filled with the active colour, so progress reads
        // as a run of filled dots.
        p.setBrush(n <= step_ ? active_ : idle_);
        QRectF r(x, 1, w, 8);
        // Mirrored from the right edge: with width 54 the first dot, 20 wide, spans 34 to 54.
        if (rtl) r.moveRight(width() - x);
        p.drawRoundedRect(r, 4, 4);
        x += w + 6;
    }
}

/*
 * Builds the two input pieces of the sign-in form: a labelled text field with a validation message
 * and an animated focus glow, and a self-painted login button whose colour, shadow and content
 * follow its phase and hover. Colours come from the widget palette: Highlight is the primary
 * colour, HighlightedText the ink drawn on it and BrightText the error colour. The field watches
 * its own line edit through an event filter, which drives the focus styling and turns Enter into
 * moving to the next field or submitting. Every button state change goes through animateTo, so the
 * colour and the hover amount animate from their current values.
 */
#include "features/auth/widgets/login_form_widgets.h"

#include "ui/theme/app_theme.h"

#include <QAction>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

QColor primaryOf(const QWidget* w) { return w->palette().color(QPalette::Highlight); }
QColor onPrimaryOf(const QWidget* w) { return w->palette().color(QPalette::HighlightedText); }
QColor errorOf(const QWidget* w) { return w->palette().color(QPalette::BrightText); }

// Returns a copy with only the alpha replaced (0 transparent, 255 opaque); the argument is taken
// by value, so the caller's colour is untouched.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

const QColor kSuccessGreen = QColor::fromRgba(0xFF4CAF50);

}  // namespace

// ---------------------------------------------------------------------------

ModernTextField::ModernTextField(const QString& label, ui::Icon prefixIcon, Validator validator,
                                 KeyboardAction action, std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), validator_(std::move(validator)), action_(action), onSubmit_(std::move(onSubmit))
{
    // The field is a vertical column with 4 px spacing: label, then the framed line edit, then the
    // error text.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("fieldLabel"));
    column->addWidget(label_);

    frame_ = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(frame_);
    edit_->setMinimumHeight(46);
    edit_->setAccessibleName(label);
    // The leading icon is rendered once, in the primary colour at 20 px; later palette changes do
    // not recolour it.
    edit_->addAction(ui::icon(prefixIcon, primaryOf(this), 20), QLineEdit::LeadingPosition);
    // The filter lets eventFilter see the edit's focus changes and Enter presses before the edit
    // handles them.
    edit_->installEventFilter(this);
    frameLayout->addWidget(edit_);
    column->addWidget(frame_);
    // Focusing the field hands the focus to the line edit, so setFocus on this widget, or on a
    // field stored as next_, lands in the input.
    setFocusProxy(edit_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("fieldError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(errorOf(this).name()));
    error_->hide();
    column->addWidget(error_);

    // A zero-offset shadow around the frame spreads evenly on every side; it starts disabled and
    // fully transparent.
    glow_ = new QGraphicsDropShadowEffect(frame_);
    glow_->setOffset(0, 0);
    glow_->setBlurRadius(0);
    glow_->setColor(withAlpha(primaryOf(this), 0));
    glow_->setEnabled(false);
    frame_->setGraphicsEffect(glow_);
    glowAnimation_ = new QVariantAnimation(this);
    glowAnimation_->setDuration(200);
    // The animated value runs from 0 to 1 and scales both the blur (up to 18 px) and the alpha (up
    // to 110): at 0.5 the blur is 9 px and the alpha 55.
    connect(glowAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double v = value.toDouble();
        glow_->setBlurRadius(18 * v);
        glow_->setColor(withAlpha(primaryOf(this), int(110 * v)));
    });
    // The effect is switched off only after a fade-out ends with the field still unfocused, so the
    // fade stays visible and a refocus during it keeps the glow on.
    connect(glowAnimation_, &QVariantAnimation::finished, this, [this] {
        if (!focused_) glow_->setEnabled(false);
    });
    // Sets the muted label colour and runs the glow from 0 to 0, which ends with the effect
    // disabled.
    setFocused(false);
}

QString ModernTextField::text() const
{
    return edit_->text();
}

void ModernTextField::setText(const QString& text)
{
    edit_->setText(text);
}

void ModernTextField::setObscured(bool obscured)
{
    // Only the echo mode changes and the text is kept; obscured_ just mirrors the state for
    // isObscured.
    obscured_ = obscured;
    edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

QAction* ModernTextField::addSuffixAction(const QIcon& icon)
{
    // The line edit creates and parents the action; the caller connects to its triggered signal.
    QAction* action = edit_->addAction(icon, QLineEdit::TrailingPosition);
    return action;
}

void ModernTextField::setPlaceholderText(const QString& text)
{
    edit_->setPlaceholderText(text);
}

bool ModernTextField::validate()
{
    // Without a validator every value counts as valid, and any error already shown is cleared.
    const QString message = validator_ ? validator_(edit_->text()) : QString();
    setErrorText(message);
    return message.isEmpty();
}

void ModernTextField::setErrorText(const QString& text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    // The dynamic "error" property lets style sheets select the edit in its error state; unpolish
    // and polish make the style read the new value.
    edit_->setProperty("error", !text.isEmpty());
    edit_->style()->unpolish(edit_);
    edit_->style()->polish(edit_);
}

QString ModernTextField::errorText() const
{
    return error_->text();
}

void ModernTextField::setFocused(bool focused)
{
    // focused_ is set before the animation starts, so the finished handler sees the new state.
    focused_ = focused;
    const QColor color = focused ? primaryOf(this) : adaptiveMutedText(this);
    label_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(color.name()));
    if (focused) glow_->setEnabled(true);
    glowAnimation_->stop();
    // The new run starts from the current intensity, recovered from the blur: a 9 px blur resumes
    // at 0.5, so a quick focus toggle reverses smoothly instead of jumping.
    glowAnimation_->setStartValue(glow_->blurRadius() / 18.0);
    glowAnimation_->setEndValue(focused ? 1.0 : 0.0);
    glowAnimation_->start();
}

bool ModernTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) {
            setFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            setFocused(false);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both the main Return key and the keypad Enter key are handled.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (action_ == KeyboardAction::Next) {
                    // next_ is a QPointer, so a deleted target reads as null and the press is just
                    // swallowed.
                    if (next_) next_->setFocus(Qt::TabFocusReason);
                } else if (onSubmit_) {
                    onSubmit_();
                }
                // Returning true consumes the key, so the line edit never sees this press, even
                // when there was nothing to do.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

QString loginButtonPhaseText(LoginButtonPhase phase)
{
    // A value outside the three phases falls through to an empty string.
    switch (phase) {
    case LoginButtonPhase::Idle: return QStringLiteral("LoginButtonPhase.idle");
    case LoginButtonPhase::Loading: return QStringLiteral("LoginButtonPhase.loading");
    case LoginButtonPhase::Success: return QStringLiteral("LoginButtonPhase.success");
    }
    return QString();
}

AnimatedLoginButton::AnimatedLoginButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent), label_(label)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    // The fill starts at its target colour, so the first animation has nothing to fade.
    color_ = targetColor();

    // The spinner is a child widget shown only while loading; paintEvent moves it into place
    // instead of drawing it.
    spinner_ = new ui::Spinner(18, this);
    spinner_->setColor(onPrimaryOf(this));
    spinner_->hide();

    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setBlurRadius(12);
    shadow_->setOffset(0, 4);
    shadow_->setColor(withAlpha(color_, 90));
    setGraphicsEffect(shadow_);

    colorAnimation_ = new QVariantAnimation(this);
    colorAnimation_->setDuration(220);
    colorAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(colorAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        color_ = value.value<QColor>();
        shadow_->setColor(withAlpha(color_, 90));
        update();
    });
    hoverAnimation_ = new QVariantAnimation(this);
    hoverAnimation_->setDuration(200);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // hover_ runs from 0 to 1; at 0.5 the shadow blur is 17 and its drop 5.5 px.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hover_ = value.toDouble();
        shadow_->setBlurRadius(12 + 10 * hover_);
        shadow_->setOffset(0, 4 + 3 * hover_);
        update();
    });

    // A click reaches onPressed_ only while isActionable holds, so clicks while loading, after
    // success or with no callback do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (isActionable()) onPressed_();
    });
}

void AnimatedLoginButton::setLabel(const QString& label)
{
    label_ = label;
    update();
}

void AnimatedLoginButton::setStatusText(const QString& text)
{
    status_ = text;
    update();
}

void AnimatedLoginButton::setPhase(LoginButtonPhase phase)
{
    // Setting the current phase again returns early, without restarting animations or repainting.
    if (phase_ == phase) return;
    phase_ = phase;
    spinner_->setVisible(phase_ == LoginButtonPhase::Loading);
    // The pointing cursor shows that a click would act; it depends on the phase and on a callback,
    // which is why setOnPressed updates it too.
    setCursor(isActionable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    animateTo();
    update();
}

void AnimatedLoginButton::setOnPressed(std::function<void()> callback)
{
    onPressed_ = std::move(callback);
    setCursor(isActionable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    animateTo();
}

QString AnimatedLoginButton::shownText() const
{
    switch (phase_) {
    case LoginButtonPhase::Idle: return label_;
    case LoginButtonPhase::Loading: return status_;
    case LoginButtonPhase::Success: return QStringLiteral("Success");
    }
    return label_;
}

QColor AnimatedLoginButton::targetColor() const
{
    // Success is green whatever the hover; otherwise the primary colour, 10% lighter only when
    // hovered and actionable.
    if (phase_ == LoginButtonPhase::Success) return kSuccessGreen;
    const QColor primary = primaryOf(this);
    return hovered_ && isActionable() ? primary.lighter(110) : primary;
}

void AnimatedLoginButton::animateTo()
{
    colorAnimation_->stop();
    colorAnimation_->setStartValue(color_);
    colorAnimation_->setEndValue(targetColor());
    colorAnimation_->start();
    hoverAnimation_->stop();
    hoverAnimation_->setStartValue(hover_);
    // The hover amount goes to 1 only when hovered and actionable, so a button that cannot act
    // loses its lift even under the mouse.
    hoverAnimation_->setEndValue(hovered_ && isActionable() ? 1.0 : 0.0);
    hoverAnimation_->start();
}

void AnimatedLoginButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    animateTo();
}

void AnimatedLoginButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    animateTo();
}

QSize AnimatedLoginButton::sizeHint() const
{
    return {320, 54};
}

QSize AnimatedLoginButton::minimumSizeHint() const
{
    return {160, 54};
}

void AnimatedLoginButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the antialiased rounded edge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    p.fillPath(shape, color_);
    // The focus ring sits 2 px inside the body, with a 12 px radius so it stays concentric with
    // the 14 px outer corners.
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(onPrimaryOf(this), 140), 1.5));
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 12, 12);
    }

    QFont font = p.font();
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const QColor ink = onPrimaryOf(this);
    p.setPen(ink);

    const QString text = shownText();
    const int textWidth = metrics.horizontalAdvance(text);
    const int iconSize = 20;
    const int gap = 10;
    const int centreY = height() / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The pieces from the leading side, laid out left to right or mirrored.
    struct Piece { int width; std::function<void(int x)> draw; };
    QList<Piece> pieces;
    const auto textPiece = Piece{textWidth, [&](int x) {
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }};
    // Makes a piece of the given width whose draw centres the pixmap vertically; shift moves only
    // the drawing, not the layout of the other pieces.
    const auto iconPiece = [&](ui::Icon icon, int size, int shift = 0) {
        return Piece{size, [&, icon, size, shift](int x) {
            p.drawPixmap(x + shift, centreY - size / 2, ui::pixmap(icon, ink, size));
        }};
    };
    switch (phase_) {
    case LoginButtonPhase::Idle:
        // Idle shows login icon, label and arrow; the 18 px arrow slides up to 4 px toward the
        // trailing side as hover_ rises, and the offset is negative right to left.
        pieces = {iconPiece(ui::Icon::login, iconSize), textPiece,
                  iconPiece(rtl ? ui::Icon::arrowBack : ui::Icon::arrowForward, 18,
                            int((rtl ? -4 : 4) * hover_))};
        break;
    case LoginButtonPhase::Loading:
        // The loading piece only moves the spinner child; its width is the spinner's own width.
        pieces = {Piece{spinner_->width(), [&](int x) { spinner_->move(x, centreY - spinner_->height() / 2); }},
                  textPiece};
        break;
    case LoginButtonPhase::Success:
        pieces = {iconPiece(ui::Icon::check, iconSize), textPiece};
        break;
    }
    // Reversing mirrors the order for right to left; the arrow is already chosen to point
    // backwards.
    if (rtl) std::reverse(pieces.begin(), pieces.end());
    int total = 0;
    for (const Piece& piece : pieces) total += piece.width;
    // Gaps go only between pieces. Idle with a 62 px text: 20 + 62 + 18 + 2 × 10 = 120, so drawing
    // starts at (320 − 120) / 2 = 100 on a 320 px button.
    total += gap * int(pieces.size() - 1);
    int x = (width() - total) / 2;
    for (const Piece& piece : pieces) {
        piece.draw(x);
        x += piece.width + gap;
    }
}

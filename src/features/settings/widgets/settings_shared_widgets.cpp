/*
 * Builds the shared look of the settings pages: colour helpers that follow the current theme,
 * painted widgets (icon tiles, section bands, the save button, the on/off switch) and labelled
 * field boxes built around Qt editors. The colour helpers read AppTheme::current() on every call.
 * Widgets bake those colours into style sheets when they are built, so a widget keeps its colours
 * until it is rebuilt. SettingsSwitchTile combines a SettingsSectionIcon and a SettingsToggle and
 * forwards clicks from the whole row. The field classes share one box style, and they emit their
 * signals only for user edits. alignTextsToLeadingEdge installs an application-wide event filter,
 * limited to one widget tree, that right-aligns plain left-aligned labels in right-to-left
 * layouts.
 */
#include "features/settings/widgets/settings_shared_widgets.h"

#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace settingsui {

// Reads the theme on each call, so every colour helper below returns a different colour as soon as
// the theme changes; nothing is cached here.
bool isDark()
{
    return AppTheme::current().dark;
}

// Each colour helper picks one of two fixed colours by isDark(). A caller that puts the result
// into a style sheet must rebuild that sheet to follow a later theme switch.
QColor textColor()
{
    return isDark() ? QColor(0xFFF1F5F9) : QColor(0xFF0F172A);
}

QColor mutedText()
{
    return isDark() ? QColor(0xFF94A3B8) : QColor(0xFF64748B);
}

QColor cardColor()
{
    return isDark() ? QColor(0xFF1E293B) : QColor(Qt::white);
}

QColor borderColor()
{
    return isDark() ? QColor(0xFF334155) : QColor(0xFFE2E8F0);
}

QColor fieldFill()
{
    return isDark() ? QColor(0xFF273449) : QColor(0xFFF8FAFC);
}

// Reads the application-wide direction. The painted widgets below test their own layoutDirection()
// instead, which can differ when a widget overrides it.
bool rightToLeft()
{
    return QApplication::layoutDirection() == Qt::RightToLeft;
}

}  // namespace settingsui

using namespace settingsui;

namespace {

// Draws a tinted rounded square with the icon in the same colour. Unlike SettingsSectionIcon it
// has a border, and its corner radius scales with its size.
class IconTile : public QWidget
{
public:
    IconTile(ui::Icon icon, const QColor& color, int size, QWidget* parent) : QWidget(parent), icon_(icon), color_(color)
    {
        // The tile is square, and paintEvent derives the radius and the icon inset from width().
        // For size 52 the corner radius is 13 and the icon inset is 52 * 0.24 ≈ 12.5 px per side.
        setFixedSize(size, size);
    }
    void setColor(const QColor& c)
    {
        color_ = c;
        // The colour is only read at paint time, so a repaint is all that is needed to show the
        // new one.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1 px antialiased outline inside the widget instead of
        // clipping it at the edges.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The border is drawn at 20% and the fill at 10% opacity of one colour, so a single colour
        // defines the whole tile.
        p.setPen(QPen(withOpacity(color_, 0.2), 1));
        p.setBrush(withOpacity(color_, 0.1));
        p.drawRoundedRect(r, width() / 4.0, width() / 4.0);
        const qreal inset = width() * 0.24;
        ui::paintIcon(p, icon_, r.adjusted(inset, inset, -inset, -inset), color_);
    }

private:
    ui::Icon icon_;
    QColor color_;
};

// Sets the colour both in the palette and in a style sheet, because a style sheet overrides the
// palette once one is active. The transparent background stops the label from painting over the
// card behind it. Callers append " border: none;" to the returned sheet, which relies on it ending
// with a complete declaration.
QLabel* makeLabel(const QString& text, int px, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return l;
}

// The class-name selectors style only the field frames themselves. The editors inside get
// innerEditStyle, so that the box drawn here is the only visible frame.
QString fieldBoxStyle()
{
    return QStringLiteral("SettingsTextField, SettingsDropdownField { background: %1; border: 1px solid %2; border-radius: 12px; }")
        .arg(cssColor(fieldFill()), cssColor(borderColor()));
}

// Strips the editor's own background and border so it blends into the box from fieldBoxStyle. The
// text colour is fixed when the editor is built.
QString innerEditStyle()
{
    return QStringLiteral("background: transparent; border: none; padding: 2px 0; color: %1; font-size: 14px;")
        .arg(cssColor(textColor()));
}

}  // namespace

// ---------------------------------------------------------------------------

SettingsPageHeader::SettingsPageHeader(ui::Icon icon, const QColor& color, const QString& title,
                                       const QString& subtitle, bool dark, QWidget* parent)
    : QWidget(parent)
{
    // Puts a 52 px IconTile beside a title and subtitle column. The bottom margin of 20 separates
    // the header from the first card. The colours come from the dark flag passed in, not from
    // isDark().
    setObjectName(QStringLiteral("settingsPageHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 20);
    row->setSpacing(14);
    // AlignTop keeps the tile level with the title when a wrapped subtitle makes the column taller
    // than the tile.
    row->addWidget(new IconTile(icon, color, 52, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    title_ = makeLabel(title, 24, QFont::Bold, dark ? QColor(0xFFF8FAFC) : QColor(0xFF0F172A), this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    subtitle_ = makeLabel(subtitle, 14, QFont::Normal, dark ? QColor(0xFF94A3B8) : QColor(0xFF64748B), this);
    subtitle_->setObjectName(QStringLiteral("pageSubtitle"));
    subtitle_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    // Stretch 1 gives the text column all the spare width, so a long subtitle wraps instead of
    // widening the header.
    row->addLayout(column, 1);
}

QString SettingsPageHeader::title() const
{
    return title_->text();
}

QString SettingsPageHeader::subtitle() const
{
    return subtitle_->text();
}

// ---------------------------------------------------------------------------

SettingsCard::SettingsCard(bool dark, QWidget* parent) : QFrame(parent)
{
    // The selector matches the card class, so the background, border and 16 px radius apply to the
    // frame and not to the widgets placed inside it.
    setObjectName(QStringLiteral("settingsCard"));
    setStyleSheet(QStringLiteral("SettingsCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(cssColor(dark ? QColor(0xFF1E293B) : QColor(Qt::white)),
                           cssColor(dark ? QColor(0xFF334155) : QColor(0xFFE2E8F0))));
    // A dynamic property that is true only in light mode; other code can read it through
    // property("hasShadow").
    setProperty("hasShadow", !dark);
    // Callers fill the card through body(). Store pages zero the top and side margins so that a
    // section band can span the card edge to edge.
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(18, 18, 18, 18);
    body_->setSpacing(14);
}

// ---------------------------------------------------------------------------

SettingsSectionHeader::SettingsSectionHeader(ui::Icon icon, const QColor& color, const QString& title, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color), title_(title)
{
    setObjectName(QStringLiteral("settingsSectionHeader"));
    // The minimum height of 44, the fixed vertical policy and the sizeHint of 44 together keep the
    // band exactly 44 px tall.
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The title is painted rather than held by a child label, so the accessible name is the only
    // place assistive tools can read it from.
    setAccessibleName(title);
}

void SettingsSectionHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Rounds only the top corners, with quadratic curves of radius 12, and keeps the bottom square
    // so the band sits flush on the card body below it.
    QPainterPath path;
    const qreal radius = 12;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    // A diagonal gradient from the full colour to 80% opacity, from the top-left to the
    // bottom-right corner.
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, color_);
    gradient.setColorAt(1, withOpacity(color_, 0.8));
    p.fillPath(path, gradient);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The 28 px tile sits 8 px from the top, which centres it in the 44 px band (8 + 28 + 8), and
    // 12 px from the leading edge. In RTL, r.right() - 40 puts its right edge 12 px from the right
    // side.
    const QRectF tile = rtl ? QRectF(r.right() - 40, r.top() + 8, 28, 28) : QRectF(r.left() + 12, r.top() + 8, 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 51));
    p.drawRoundedRect(tile, 7, 7);
    ui::paintIcon(p, icon_, tile.adjusted(6, 6, -6, -6), Qt::white);
    QFont f = font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text starts past the tile: in LTR x = 52 = 12 + 28 + 12, and width - 64 leaves a 12 px
    // trailing margin. In RTL the text starts 12 px from the left and ends 52 px from the right.
    const QRectF text = rtl ? QRectF(r.left() + 12, r.top(), r.width() - 64, r.height())
                            : QRectF(r.left() + 52, r.top(), r.width() - 64, r.height());
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), title_);
}

// ---------------------------------------------------------------------------

SettingsSectionIcon::SettingsSectionIcon(ui::Icon icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color)
{
    // Fixed square; paintEvent scales the icon inset from this size while the corner radius stays
    // 8.
    setFixedSize(size, size);
}

void SettingsSectionIcon::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void SettingsSectionIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color_, 0.1));
    p.drawRoundedRect(rect(), 8, 8);
    // The inset is 22% per side, so a 34 px tile leaves about a 19 px icon. Unlike IconTile, no
    // border is drawn.
    const qreal inset = width() * 0.22;
    ui::paintIcon(p, icon_, QRectF(rect()).adjusted(inset, inset, -inset, -inset), color_);
}

// ---------------------------------------------------------------------------

SettingsTextField::SettingsTextField(const QString& labelText, ui::Icon icon, int maxLines, Input input,
                                     const QString& suffix, bool readOnly, QWidget* parent)
    : QFrame(parent), readOnly_(readOnly)
{
    setObjectName(QStringLiteral("settingsFieldBox"));
    setStyleSheet(fieldBoxStyle());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(ui::pixmap(icon, AppTheme::current().primary, 20));
    iconLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // With several lines the icon is aligned to the top, so it stays beside the label instead of
    // floating in the middle of a tall editor.
    row->addWidget(iconLabel, 0, maxLines > 1 ? Qt::AlignTop : Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    label_ = makeLabel(labelText, 11, QFont::Medium, mutedText(), this);
    // Appends to the makeLabel sheet, so the label keeps its colour and transparent background and
    // draws no frame of its own inside the box.
    label_->setStyleSheet(label_->styleSheet() + QStringLiteral(" border: none;"));
    column->addWidget(label_);
    // maxLines > 1 builds a QPlainTextEdit, otherwise a QLineEdit. Exactly one of line_ and area_
    // is set, and text(), setText() and setPlaceholder() branch on line_ to pick it.
    if (maxLines > 1) {
        area_ = new QPlainTextEdit(this);
        area_->setStyleSheet(innerEditStyle());
        area_->setReadOnly(readOnly);
        // Fits maxLines lines plus padding. For example, with a line spacing of 17 and maxLines 3
        // the height is 10 + 3 * (17 + 2) = 67 px.
        area_->setFixedHeight(10 + maxLines * (area_->fontMetrics().lineSpacing() + 2));
        area_->setAccessibleName(labelText);
        column->addWidget(area_);
        // QPlainTextEdit::textChanged also fires for setPlainText, so the settingText_ flag
        // filters those changes out and only typing emits textEdited.
        connect(area_, &QPlainTextEdit::textChanged, this, [this] {
            if (!settingText_) emit textEdited(area_->toPlainText());
        });
    } else {
        line_ = new QLineEdit(this);
        line_->setStyleSheet(innerEditStyle());
        line_->setReadOnly(readOnly);
        line_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line_->setAccessibleName(labelText);
        // Only Password changes what is shown. The other kinds set input method hints, which guide
        // on-screen keyboards but do not reject typed characters.
        if (input == Input::Password) line_->setEchoMode(QLineEdit::Password);
        if (input == Input::Number) line_->setInputMethodHints(Qt::ImhDigitsOnly);
        if (input == Input::Decimal) line_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (input == Input::Email) line_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        if (input == Input::Phone) line_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        column->addWidget(line_);
        // QLineEdit::textEdited already excludes setText, so this branch needs no settingText_
        // guard.
        connect(line_, &QLineEdit::textEdited, this, &SettingsTextField::textEdited);
    }
    row->addLayout(column, 1);
    // A suffix label, such as a unit, is added only when a suffix is given. It sits after the
    // editor in the row.
    if (!suffix.isEmpty()) {
        auto* s = makeLabel(suffix, 14, QFont::DemiBold, mutedText(), this);
        s->setObjectName(QStringLiteral("fieldSuffix"));
        s->setStyleSheet(s->styleSheet() + QStringLiteral(" border: none;"));
        row->addWidget(s);
    }
}

QString SettingsTextField::text() const
{
    return line_ ? line_->text() : area_->toPlainText();
}

void SettingsTextField::setText(const QString& text)
{
    // Skips identical text. Replacing it would move the cursor and clear the editor's undo history
    // while the user is typing.
    if (this->text() == text) return;
    // Raised only for the duration of the set, so the multi-line branch's textChanged handler
    // stays silent for this call.
    settingText_ = true;
    if (line_) line_->setText(text);
    else area_->setPlainText(text);
    settingText_ = false;
}

QString SettingsTextField::label() const
{
    return label_->text();
}

void SettingsTextField::setPlaceholder(const QString& hint)
{
    if (line_) line_->setPlaceholderText(hint);
    else area_->setPlaceholderText(hint);
}

// ---------------------------------------------------------------------------

SettingsDropdownField::SettingsDropdownField(const QString& labelText, ui::Icon icon,
                                             const QList<QPair<QString, QVariant>>& items, const QVariant& value,
                                             QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("settingsFieldBox"));
    // Uses the same class-selected box style as SettingsTextField, so both fields look alike in a
    // form.
    setStyleSheet(fieldBoxStyle());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(ui::pixmap(icon, AppTheme::current().primary, 20));
    iconLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    row->addWidget(iconLabel);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* l = makeLabel(labelText, 11, QFont::Medium, mutedText(), this);
    l->setStyleSheet(l->styleSheet() + QStringLiteral(" border: none;"));
    column->addWidget(l);
    combo_ = new QComboBox(this);
    combo_->setAccessibleName(labelText);
    combo_->setStyleSheet(QStringLiteral("QComboBox { background: transparent; border: none; padding: 2px 0; color: %1;"
                                         " font-size: 14px; }")
                              .arg(cssColor(textColor())));
    // Items keep the given order, and each stores its value as item data for findData and
    // currentData.
    for (const auto& [text, data] : items) combo_->addItem(text, data);
    // Runs after the items are added so that findData can match the initial value.
    setValue(value);
    column->addWidget(combo_);
    row->addLayout(column, 1);
    // activated fires only for user choices, not for setCurrentIndex, so valueChosen never echoes
    // setValue. It carries the chosen item's data.
    connect(combo_, &QComboBox::activated, this, [this](int index) { emit valueChosen(combo_->itemData(index)); });
}

QVariant SettingsDropdownField::value() const
{
    // With nothing selected (index -1) the result is an invalid QVariant.
    return combo_->currentIndex() < 0 ? QVariant() : combo_->currentData();
}

void SettingsDropdownField::setValue(const QVariant& value)
{
    // An invalid value clears the selection. A value not among the items also gives -1 from
    // findData and clears it. With duplicate values, the first matching item is chosen.
    combo_->setCurrentIndex(value.isValid() ? combo_->findData(value) : -1);
}

// ---------------------------------------------------------------------------

SettingsSaveButton::SettingsSaveButton(const QString& label, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), color_(color)
{
    setObjectName(QStringLiteral("settingsSaveButton"));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Press feedback: the animation runs forward on press and backward on release, and each value
    // is eased through an InQuad curve into scale_, which paintEvent uses.
    press_ = new QVariantAnimation(this);
    press_->setStartValue(0.0);
    press_->setEndValue(0.08);
    press_->setDuration(120);
    connect(press_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = 1.0 - 0.06 * QEasingCurve(QEasingCurve::InQuad).valueForProgress(v.toDouble());
        update();
    });
    // The spinner turns 0 to 360 degrees every 900 ms. A loop count of -1 repeats it until
    // setBusy(false) stops it.
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spin_ = v.toDouble();
        update();
    });
}

void SettingsSaveButton::setBusy(bool busy)
{
    // Ignores repeated calls, so the spinner is not restarted and the cursor is not reset.
    if (busy_ == busy) return;
    busy_ = busy;
    setCursor(busy ? Qt::WaitCursor : Qt::PointingHandCursor);
    if (busy) spinner_->start();
    else spinner_->stop();
    update();
}

void SettingsSaveButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize SettingsSaveButton::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    // Width is the text width plus 72, which leaves room for the 20 px icon, the 10 px gap and
    // padding; height is 48. For example, text 120 px wide gives 192×48. The hint measures text(),
    // not the busy label.
    return {QFontMetrics(f).horizontalAdvance(text()) + 72, 48};
}

void SettingsSaveButton::mousePressEvent(QMouseEvent* event)
{
    press_->setDirection(QAbstractAnimation::Forward);
    // Starts from the current value, so a release that reverses a half-run animation continues
    // smoothly instead of jumping.
    press_->start();
    QAbstractButton::mousePressEvent(event);
}

void SettingsSaveButton::mouseReleaseEvent(QMouseEvent* event)
{
    press_->setDirection(QAbstractAnimation::Backward);
    press_->start();
    // While busy, the release clears the down state and swallows the event, so the base class
    // never emits clicked and the action does not run again. Presses still reach the base class.
    if (busy_) {
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void SettingsSaveButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales about the widget's centre: translate to the centre, scale, then translate back.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale_, scale_);
    p.translate(-width() / 2.0, -height() / 2.0);
    // The bottom inset of 4 instead of 2 leaves room for the shadow, which is drawn 2 px lower.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -4);
    // When busy, the button gets a flat half-opacity fill with no shadow. Otherwise a faint shadow
    // is drawn first and then a gradient fill; the drawRoundedRect below uses whichever brush was
    // set.
    if (busy_) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color_, 0.5));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color_, 0.18));
        p.drawRoundedRect(r.translated(0, 2), 12, 12);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, color_);
        g.setColorAt(1, withOpacity(color_, 0.8));
        p.setBrush(g);
    }
    p.drawRoundedRect(r, 12, 12);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QString label = busy_ ? QStringLiteral("Saving…") : text();
    const int textWidth = QFontMetrics(f).horizontalAdvance(label);
    // The icon (20 px), the gap (10 px) and the text are centred as one group. With textWidth 100
    // the total is 130 and x = centre - 65. In LTR the icon is at x and the text at x + 30; in RTL
    // the text is at x and the icon at x + 110.
    const qreal total = 20 + 10 + textWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    qreal x = r.center().x() - total / 2;
    const QRectF iconRect = rtl ? QRectF(x + textWidth + 10, r.center().y() - 10, 20, 20)
                                : QRectF(x, r.center().y() - 10, 20, 20);
    const QRectF textRect = rtl ? QRectF(x, r.top(), textWidth + 2, r.height())
                                : QRectF(x + 30, r.top(), textWidth + 2, r.height());
    if (busy_) {
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in 1/16 degree. The start angle -spin_ turns the arc clockwise as
        // spin_ grows, and the 270° span leaves a quarter gap that shows the motion.
        p.drawArc(iconRect.adjusted(3, 3, -3, -3), int(-spin_ * 16), 270 * 16);
    } else {
        ui::paintIcon(p, ui::Icon::check, iconRect, Qt::white);
    }
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignCenter, label);
}

// ---------------------------------------------------------------------------

SettingsToggle::SettingsToggle(const QColor& onColor, QWidget* parent) : QAbstractButton(parent), onColor_(onColor)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(44, 24);
    // paintEvent reads isChecked(), so each toggled signal schedules a repaint.
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

void SettingsToggle::setOnColor(const QColor& color)
{
    onColor_ = color;
    update();
}

void SettingsToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 44×24 widget gives a 42×20 track, with a pill radius of half the track height.
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? onColor_ : (isDark() ? QColor(0xFF475569) : QColor(0xFFCBD5E1)));
    // The opacity is set before any drawing, so a disabled switch fades both the track and the
    // knob.
    if (!isEnabled()) p.setOpacity(0.45);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is the track height minus 4 (16 px for the default size), leaving a 2 px gap around
    // it.
    const qreal d = track.height() - 4;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The knob sits at the right end when the switch is checked in LTR, or unchecked in RTL: the
    // two flags are combined as an XOR. The LTR checked case gives x = track.right() - 2 - 16.
    const bool atEnd = isChecked() != rtl;
    const qreal x = atEnd ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

// ---------------------------------------------------------------------------

SettingsSwitchTile::SettingsSwitchTile(ui::Icon icon, const QColor& color, const QString& title,
                                       const QString& subtitle, bool value, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("settingsSwitchTile"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("SettingsSwitchTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(fieldFill()), cssColor(borderColor())));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new SettingsSectionIcon(icon, color, 34, this));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = makeLabel(title, 14, QFont::DemiBold, textColor(), this);
    title_->setStyleSheet(title_->styleSheet() + QStringLiteral(" border: none;"));
    auto* sub = makeLabel(subtitle, 12, QFont::Normal, mutedText(), this);
    sub->setStyleSheet(sub->styleSheet() + QStringLiteral(" border: none;"));
    sub->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(sub);
    row->addLayout(column, 1);
    toggle_ = new SettingsToggle(color, this);
    // Set before the connect below. The tile forwards clicked, not toggled, so setChecked calls,
    // including later ones from setDraft, never emit the tile's toggled signal.
    toggle_->setChecked(value);
    row->addWidget(toggle_);
    connect(toggle_, &QAbstractButton::clicked, this, [this](bool checked) { emit toggled(checked); });
}

QString SettingsSwitchTile::title() const
{
    return title_->text();
}

void SettingsSwitchTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A left-button release anywhere inside the tile clicks the switch, which emits clicked and so
    // the tile's toggled. The switch, as a button, takes presses made on it directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle_->click();
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

QAbstractButton* settingsOutlineButton(ui::Icon icon, const QString& text, const QColor& color, QWidget* parent)
{
    // The icon uses the button colour. The style derives a faint fill, a border, a hover fill and
    // a disabled look from that one colour at different opacities.
    auto* b = new QPushButton(ui::icon(icon, color, 18), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                    " padding: 9px 14px; font-weight: 600; }"
                                    "QPushButton:hover { background: %4; }"
                                    "QPushButton:disabled { color: %5; border-color: %5; }")
                         .arg(cssColor(withOpacity(color, 0.06)), cssColor(color), cssColor(withOpacity(color, 0.45)),
                              cssColor(withOpacity(color, 0.14)), cssColor(withOpacity(color, 0.35))));
    return b;
}

QAbstractButton* settingsFilledButton(ui::Icon icon, const QString& text, const QColor& color, QWidget* parent)
{
    // White icon and text on a solid fill; the disabled state drops the fill to 30% opacity.
    auto* b = new QPushButton(ui::icon(icon, Qt::white, 18), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                    " padding: 10px 16px; font-weight: 600; }"
                                    "QPushButton:disabled { background: %2; }")
                         .arg(cssColor(color), cssColor(withOpacity(color, 0.3))));
    return b;
}

QWidget* settingsScrollPage(QWidget* parent, QVBoxLayout** column, const QString& objectName)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    // widgetResizable makes the content follow the viewport width, so pages scroll only
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent; setWidget below takes ownership of it.
    auto* content = new QWidget;
    content->setObjectName(objectName + QStringLiteral("Content"));
    content->setAutoFillBackground(false);
    // The object-name selector makes only the content widget transparent, not its descendants.
    content->setStyleSheet(QStringLiteral("QWidget#%1Content { background: transparent; }").arg(objectName));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    scroll->setWidget(content);
    // With the viewport's fill turned off, the page background shows through behind the cards.
    scroll->viewport()->setAutoFillBackground(false);
    *column = layout;
    // `column` must point to a writable pointer. The caller adds the returned scroll area to its
    // own layout and fills the column.
    return scroll;
}

namespace {

void leadWithLayout(QLabel* label)
{
    // Only labels laid out right to left are changed.
    if (!label->isRightToLeft()) return;
    const Qt::Alignment a = label->alignment();
    // Labels that are already absolute (set by a caller, or by an earlier pass here) are skipped,
    // and so are labels whose horizontal alignment is anything but plain AlignLeft, such as
    // centred ones. This makes repeated calls no-ops.
    if ((a & Qt::AlignAbsolute) || (a & Qt::AlignHorizontal_Mask) != Qt::AlignLeft) return;
    // Keeps the vertical bits and switches to an absolute right alignment, which Qt does not
    // mirror. For example, AlignLeft|AlignVCenter becomes AlignRight|AlignAbsolute|AlignVCenter.
    label->setAlignment((a & Qt::AlignVertical_Mask) | Qt::AlignRight | Qt::AlignAbsolute);
}

class LeadingEdgeTexts : public QObject
{
public:
    // Parented to the scope, so it is deleted with it, and deleting an event filter object removes
    // it from the application.
    explicit LeadingEdgeTexts(QWidget* scope) : QObject(scope), scope_(scope)
    {
        setObjectName(QStringLiteral("leadingEdgeTexts"));
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish arrives before a widget is first shown, so labels created later inside the scope
        // are aligned at that point. isAncestorOf limits the change to the scope's tree.
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && scope_->isAncestorOf(label)) leadWithLayout(label);
        }
        // Always returns false, so events continue to their receivers unchanged.
        return false;
    }

private:
    QWidget* scope_;
};

}  // namespace

void alignTextsToLeadingEdge(QWidget* scope)
{
    if (!scope) return;
    // Looks up the filter by object name among direct children, so repeated calls install it only
    // once.
    if (!scope->findChild<QObject*>(QStringLiteral("leadingEdgeTexts"), Qt::FindDirectChildrenOnly))
        new LeadingEdgeTexts(scope);
    // Pages built apart and put in later were polished outside the scope.
    for (QLabel* label : scope->findChildren<QLabel*>()) leadWithLayout(label);
}

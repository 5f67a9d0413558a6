/*
 * Formatting helpers, button styles and small widgets for the production screen and its dialogs.
 * money and quantity turn raw doubles into locale-formatted text, and the style functions take
 * their colours from each button's own palette. FlowLayout places its items left to right and
 * wraps them onto new lines; heightForWidth and setGeometry both go through doLayout, and only
 * setGeometry moves the items. Box paints its own rounded fill and border, and Panel, MetricCard
 * and InfoChip build on it. DialogField lays a suffix label over its line edit and uses an event
 * filter on the edit to keep that label in place.
 */
#include "features/production/widgets/production_widgets.h"

#include "ui/theme/app_theme.h"
#include "ui/widgets/elided_label.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace productionui {

QString money(double value)
{
    // llround rounds halves away from zero, so 1234.5 becomes 1235. The sign is split off so that
    // it goes before the currency code: -12.4 rounds to -12 and is written as "-DZD 12".
    const qlonglong rounded = std::llround(value);
    const QString digits = QLocale().toString(rounded < 0 ? -rounded : rounded);
    return (rounded < 0 ? QStringLiteral("-DZD ") : QStringLiteral("DZD ")) + digits;
}

QString quantity(double value)
{
    // Values below half a thousandth are snapped to zero, because -0.0004 would otherwise format
    // as "-0.000" and then be trimmed to "-0".
    if (std::abs(value) < 0.0005) value = 0;
    const QLocale locale;
    // The value is always formatted with three decimals and then trimmed, so 1.5 becomes "1.500"
    // and then "1.5", and 2 becomes "2.000" and then "2".
    QString text = locale.toString(value, 'f', 3);
    const QString point = locale.decimalPoint();
    // The trimming only runs when the locale's decimal point is present, so the zeros of a whole
    // number are never removed.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        // The decimal point is dropped once no digits follow it. chop uses the point's length in
        // case the locale's separator is longer than one character.
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

QString dateTime(const QDateTime& value) { return value.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

namespace {

// Buttons take their primary colour from the palette's Highlight role, so they follow the widget's
// palette rather than a fixed colour.
QColor primary(const QWidget* w) { return w->palette().color(QPalette::Highlight); }
QColor onPrimary(const QWidget* w) { return w->palette().color(QPalette::HighlightedText); }

}  // namespace

void styleFilled(QPushButton* b)
{
    // The disabled look is the window text colour at 12% opacity for the fill and 38% for the
    // label. The hover fill is the primary colour darkened by 10%.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                    " padding: 8px 16px; font-weight: bold; font-size: 14px; }"
                                    "QPushButton:hover { background: %3; }"
                                    "QPushButton:disabled { background: %4; color: %5; }")
                         .arg(cssColor(primary(b)), cssColor(onPrimary(b)), cssColor(primary(b).darker(110)),
                              cssColor(withOpacity(b->palette().color(QPalette::WindowText), 0.12)),
                              cssColor(withOpacity(b->palette().color(QPalette::WindowText), 0.38))));
    b->setCursor(Qt::PointingHandCursor);
}

void styleOutlined(QPushButton* b)
{
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                    " border-radius: 8px; padding: 8px 16px; font-weight: bold; font-size: 14px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:disabled { color: %3; border-color: %3; }")
                         .arg(cssColor(primary(b)), cssColor(withOpacity(primary(b), 0.08)),
                              cssColor(withOpacity(b->palette().color(QPalette::WindowText), 0.38))));
    b->setCursor(Qt::PointingHandCursor);
}

void styleText(QPushButton* b)
{
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                    " border-radius: 8px; padding: 8px 14px; font-weight: bold; font-size: 14px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(cssColor(primary(b)), cssColor(withOpacity(primary(b), 0.08))));
    b->setCursor(Qt::PointingHandCursor);
}

// --- FlowLayout -------------------------------------------------------------

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing)
{
    // Margins default to zero, so the area doLayout uses is the whole rect unless the caller sets
    // margins.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so every item left in it is taken out and deleted here.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // An out-of-range index gives null instead of failing; QLayout's own iteration relies on this
    // to know where the items end.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// The height is measured with a zero-height rect and apply set to false, so no item is moved.
int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the largest single item minimum, because each item can be wrapped onto a line
    // of its own.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        // The preferred size puts every item on one line. Each item adds its width plus one
        // spacing, and the extra trailing spacing is removed when the size is returned.
        width += item->sizeHint().width() + hSpacing_;
        height = qMax(height, item->sizeHint().height());
    }
    return {qMax(0, width - hSpacing_), height};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Items are placed only here, when the layout receives its real rectangle.
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Mirroring follows the parent widget's direction, not the application's direction.
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        // Empty items, such as hidden widgets, take no space and add no spacing.
        if (item->isEmpty()) continue;
        // An item is never given more than the full line width. A very wide item is shrunk to fit
        // instead of overflowing.
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // An item wraps only when it is not first on its line, so an item that fills the whole
        // width still starts a line rather than leaving an empty one.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (apply) {
            QRect r(QPoint(x, y), size);
            // Each rectangle is mirrored within the area. For example, with area x 0 and right
            // 299, an item at 0..99 moves to 200..299.
            if (rtl) r.moveLeft(area.x() + area.right() - r.right());
            item->setGeometry(r);
        }
        x += size.width() + hSpacing_;
        lineHeight = qMax(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // The result counts from the top of rect: it includes the top margin (area starts below it),
    // every line with its spacing, and the bottom margin.
    return y + lineHeight - rect.y() + m.bottom();
}

// --- Panel, labels ---------------------------------------------------

Box::Box(const QColor& fill, const QColor& border, int radius, QWidget* parent)
    : QFrame(parent), fill_(fill), border_(border), radius_(radius)
{
}

void Box::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border_.isValid() ? QPen(border_, 1) : QPen(Qt::NoPen));
    p.setBrush(fill_);
    // The rectangle is inset by half a pixel so the 1 px antialiased border falls on whole pixels
    // and is not clipped at the widget's edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

Panel::Panel(QWidget* parent, int radius) : Box(adaptiveSurface(parent), adaptiveBorder(parent), radius, parent) {}

Qt::Alignment leadingEdge()
{
    // Absolute, so that a Latin text in a right-to-left layout still starts on the right.
    return (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

Qt::Alignment trailingEdge()
{
    // This mirrors leadingEdge and is also absolute, so the trailing edge stays on the opposite
    // side from the leading one.
    return (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
}

QLabel* titleLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text format stops text passed in from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(leadingEdge() | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(leadingEdge() | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    // Only the WindowText role is changed, so the rest of the parent's palette is kept.
    pal.setColor(QPalette::WindowText, adaptiveMutedText(parent));
    label->setPalette(pal);
    return label;
}

// --- MetricCard, InfoChip, kit pieces, ErrorBanner --------------------------

MetricCard::MetricCard(const MetricData& data, QWidget* parent) : Panel(parent)
{
    // Metric cards have a fixed height, so cards in the same row line up whatever their text.
    setFixedHeight(104);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(new ui::IconBadge(data.icon, data.colour, withOpacity(data.colour, 0.12), 44, this), 0,
                   Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addStretch();
    auto* value = new ui::ElidedLabel(data.value, this);
    // A pointer to the label is kept so that setValue can change the figure later without
    // rebuilding the card.
    value_ = value;
    value->setObjectName(QStringLiteral("metricValue"));
    QFont f = value->font();
    f.setPixelSize(24);
    f.setBold(true);
    value->setFont(f);
    // The figure gets exactly one line of height, and ElidedLabel cuts off anything longer.
    value->setFixedHeight(QFontMetrics(f).height());
    column->addWidget(value);
    QLabel* label = mutedLabel(data.label, this);
    // The caption may wrap but is limited to two lines, plus 2 px so the second line is not
    // clipped.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(label);
    column->addStretch();
    row->addLayout(column, 1);
}

void MetricCard::setValue(const QString& value)
{
    // Setting the same text again is skipped, which avoids a needless relayout and repaint.
    if (value_->text() == value) return;
    value_->setText(value);
}

InfoChip::InfoChip(ui::Icon icon, const QString& text, QWidget* parent)
    : Box(adaptiveMutedSurface(parent), adaptiveBorder(parent), 8, parent)
{
    setObjectName(QStringLiteral("infoChip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    auto* image = new QLabel(this);
    // The icon is drawn at the application's device pixel ratio so it stays sharp on high-density
    // screens.
    image->setPixmap(ui::pixmap(icon, adaptiveMutedText(parent), 14, qApp->devicePixelRatio()));
    row->addWidget(image);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    row->addWidget(label);
}

ui::Pill* statusPill(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* pill = new ui::Pill(text, colour, parent);
    pill->setPixelSize(12);
    pill->setFillOpacity(0.10);
    pill->setPadding(12, 4);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

ui::EmptyState* emptyState(ui::Icon icon, const QString& title, const QString& message, QWidget* parent)
{
    auto* state = new ui::EmptyState(icon, title, message, parent);
    // If the kit's message label is not found under this object name, the state is returned with
    // its default font.
    state->setFixedWidth(420);
    // The production lists write their hints a little larger than the kit's default.
    if (auto* body = state->findChild<QLabel*>(QStringLiteral("emptyStateMessage"))) {
        QFont f = body->font();
        f.setPixelSize(14);
        body->setFont(f);
    }
    return state;
}

ui::Spinner* loadingSpinner(QWidget* parent)
{
    auto* spinner = new ui::Spinner(40, parent);
    spinner->setLineWidth(4);
    spinner->setPeriod(720);
    return spinner;
}

ErrorBanner::ErrorBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    const QColor red(colours::red);
    setStyleSheet(QStringLiteral("QFrame#errorBanner { background: %1; border-radius: 10px; }")
                      .arg(cssColor(QColor(colours::redSoft))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::pixmap(ui::Icon::error, red, 22, qApp->devicePixelRatio()));
    row->addWidget(icon);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(red)));
    row->addWidget(message_, 1);
    auto* retry = new QPushButton(QStringLiteral("Retry"), this);
    retry->setObjectName(QStringLiteral("retry"));
    retry->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                        " padding: 6px 12px; font-weight: bold; font-size: 14px; }")
                             .arg(cssColor(red)));
    // The Retry button's click is forwarded as the banner's own signal, so callers do not need to
    // reach into its children.
    connect(retry, &QPushButton::clicked, this, &ErrorBanner::retryRequested);
    row->addWidget(retry);
}

void ErrorBanner::setMessage(const QString& message) { message_->setText(message); }

// --- dialog fields ---------------------------------------------------------

QWidget* captioned(const QString& label, QWidget* input, int width, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // A width of zero or less leaves the box free to size itself.
    if (width > 0) box->setFixedWidth(width);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* caption = mutedLabel(label, box, 12);
    // Captions stay on one line even though mutedLabel turns on word wrap.
    caption->setWordWrap(false);
    column->addWidget(caption);
    // The input is reparented into the box. DialogField relies on this, because its edit is
    // created without a parent.
    input->setParent(box);
    column->addWidget(input);
    return box;
}

DialogField::DialogField(int width, const QString& label, const QString& text, bool numeric, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(text)), suffix_(nullptr)
{
    if (width > 0) setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(captioned(label, edit_, width, this));
    // For numeric fields this only sets an input hint for virtual keyboards; typed text is not
    // validated.
    if (numeric) edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The suffix is a child of the edit, so it is drawn on top of the text area. Mouse events pass
    // through it, so clicks still reach the edit.
    suffix_ = new QLabel(edit_);
    suffix_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = suffix_->palette();
    pal.setColor(QPalette::WindowText, adaptiveMutedText(parent));
    suffix_->setPalette(pal);
    suffix_->hide();
    edit_->installEventFilter(this);
}

void DialogField::setSuffix(const QString& suffix)
{
    suffix_->setText(suffix);
    suffix_->setVisible(!suffix.isEmpty());
    suffix_->adjustSize();
    // The edit reserves the suffix's width plus 12 px on its trailing side, so typed text stops
    // before the suffix. An empty suffix reserves no room.
    const int room = suffix.isEmpty() ? 0 : suffix_->width() + 12;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    edit_->setTextMargins(rtl ? room : 0, 0, rtl ? 0 : room, 0);
    // The suffix is placed now because setting it does not resize the edit, so the resize filter
    // would not run.
    placeSuffix();
}

void DialogField::placeSuffix()
{
    const int y = (edit_->height() - suffix_->height()) / 2;
    // The suffix sits 10 px in from the trailing edge, which leaves 2 px of the reserved room
    // between it and the text, and it is centred vertically.
    suffix_->move(layoutDirection() == Qt::RightToLeft ? 10 : edit_->width() - suffix_->width() - 10, y);
}

bool DialogField::eventFilter(QObject* watched, QEvent* event)
{
    // The edit only gets its real size once it is laid out, so the suffix is placed again on every
    // resize.
    if (watched == edit_ && event->type() == QEvent::Resize) placeSuffix();
    return QWidget::eventFilter(watched, event);
}

}  // namespace productionui

#include "features/production/widgets/production_widgets.h"

#include "ui/theme/app_theme.h"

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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace productionui {

QString money(double value)
{
    const qlonglong rounded = std::llround(value);
    const QString digits = QLocale().toString(rounded < 0 ? -rounded : rounded);
    return (rounded < 0 ? QStringLiteral("-DZD ") : QStringLiteral("DZD ")) + digits;
}

QString quantity(double value)
{
    if (std::abs(value) < 0.0005) value = 0;
    const QLocale locale;
    QString text = locale.toString(value, 'f', 3);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

QString dateTime(const QDateTime& value) { return value.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

namespace {

QColor primary(const QWidget* w) { return w->palette().color(QPalette::Highlight); }
QColor onPrimary(const QWidget* w) { return w->palette().color(QPalette::HighlightedText); }

void drawGlyph(QPainter& p, Glyph glyph, const QColor& colour)
{
    // Drawn on a 24 x 24 grid.
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    auto poly = [&](std::initializer_list<QPointF> pts, bool closed) {
        QPolygonF polygon(pts);
        closed ? p.drawPolygon(polygon) : p.drawPolyline(polygon);
    };
    auto dot = [&](qreal x, qreal y, qreal r) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    switch (glyph) {
    case Glyph::factory:
        p.setBrush(colour);
        poly({{3, 21}, {3, 11}, {8, 14}, {8, 11}, {13, 14}, {13, 11}, {16, 13}, {16, 3}, {20, 3}, {21, 21}}, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0));
        break;
    case Glyph::refresh: {
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        p.setBrush(colour);
        poly({{20.5, 3}, {20.5, 9.5}, {14, 9.5}}, true);
        break;
    }
    case Glyph::add: line(12, 5, 12, 19); line(5, 12, 19, 12); break;
    case Glyph::remove: line(5, 12, 19, 12); break;
    case Glyph::play:
        p.setBrush(colour);
        poly({{8, 5}, {19, 12}, {8, 19}}, true);
        break;
    case Glyph::block: p.drawEllipse(QPointF(12, 12), 8.5, 8.5); line(6, 18, 18, 6); break;
    case Glyph::check: poly({{5, 12.5}, {10, 17.5}, {19, 7}}, false); break;
    case Glyph::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        poly({{8, 12.5}, {11, 15.5}, {16.5, 9}}, false);
        break;
    case Glyph::error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        line(12, 7.5, 12, 13);
        dot(12, 16.5, 1.3);
        break;
    case Glyph::warning:
        poly({{12, 3.5}, {21.5, 20}, {2.5, 20}}, true);
        line(12, 9.5, 12, 14);
        dot(12, 17, 1.2);
        break;
    case Glyph::trendingUp:
        poly({{3, 17}, {9, 11}, {13, 15}, {21, 7}}, false);
        poly({{15, 7}, {21, 7}, {21, 13}}, false);
        break;
    case Glyph::search: p.drawEllipse(QPointF(10, 10), 6, 6); line(14.5, 14.5, 20, 20); break;
    case Glyph::recipe:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        line(8.5, 8, 15.5, 8);
        line(8.5, 12, 15.5, 12);
        line(8.5, 16, 12.5, 16);
        break;
    case Glyph::order:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
        p.drawRoundedRect(QRectF(9, 2.5, 6, 4), 1, 1);
        poly({{8.5, 13.5}, {11, 16}, {15.5, 11}}, false);
        break;
    case Glyph::inventory:
        poly({{12, 3}, {20.5, 7.5}, {20.5, 16.5}, {12, 21}, {3.5, 16.5}, {3.5, 7.5}}, true);
        poly({{3.5, 7.5}, {12, 12}, {20.5, 7.5}}, false);
        line(12, 12, 12, 21);
        break;
    case Glyph::history:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        poly({{12, 7}, {12, 12}, {15.5, 14}}, false);
        break;
    case Glyph::output:
        line(4, 12, 17, 12);
        poly({{13, 7.5}, {18, 12}, {13, 16.5}}, false);
        line(20.5, 5, 20.5, 19);
        break;
    case Glyph::money:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        break;
    case Glyph::layers:
        poly({{12, 3.5}, {21, 8.5}, {12, 13.5}, {3, 8.5}}, true);
        poly({{3, 13}, {12, 18}, {21, 13}}, false);
        break;
    case Glyph::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        line(3.5, 10, 20.5, 10);
        line(8, 3, 8, 7);
        line(16, 3, 16, 7);
        break;
    case Glyph::flag:
        line(5.5, 3, 5.5, 21);
        p.setBrush(withOpacity(colour, 0.35));
        poly({{5.5, 4}, {18.5, 4}, {15.5, 8.5}, {18.5, 13}, {5.5, 13}}, true);
        break;
    case Glyph::dragHandle:
        for (qreal y : {7.0, 12.0, 17.0}) {
            dot(9, y, 1.6);
            dot(15, y, 1.6);
        }
        break;
    case Glyph::trash:
        line(4, 6.5, 20, 6.5);
        line(9.5, 6.5, 10, 3.5);
        line(10, 3.5, 14, 3.5);
        line(14, 3.5, 14.5, 6.5);
        poly({{6, 6.5}, {7.2, 20.5}, {16.8, 20.5}, {18, 6.5}}, false);
        line(10, 10, 10, 17);
        line(14, 10, 14, 17);
        break;
    }
}

}  // namespace

QPixmap glyphPixmap(Glyph glyph, const QColor& colour, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawGlyph(p, glyph, colour);
    return pixmap;
}

QIcon glyphIcon(Glyph glyph, const QColor& colour, int size)
{
    QIcon icon;
    icon.addPixmap(glyphPixmap(glyph, colour, size, 1.0));
    icon.addPixmap(glyphPixmap(glyph, colour, size, 2.0));
    return icon;
}

void styleFilled(QPushButton* b)
{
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
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        width += item->sizeHint().width() + hSpacing_;
        height = qMax(height, item->sizeHint().height());
    }
    return {qMax(0, width - hSpacing_), height};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (apply) {
            QRect r(QPoint(x, y), size);
            if (rtl) r.moveLeft(area.x() + area.right() - r.right());
            item->setGeometry(r);
        }
        x += size.width() + hSpacing_;
        lineHeight = qMax(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

// --- Panel, Badge, labels ---------------------------------------------------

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
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

Panel::Panel(QWidget* parent, int radius) : Box(adaptiveSurface(parent), adaptiveBorder(parent), radius, parent) {}

Badge::Badge(Glyph glyph, const QColor& foreground, const QColor& background, int diameter, QWidget* parent)
    : QWidget(parent), glyph_(glyph), foreground_(foreground), background_(background), diameter_(diameter)
{
    setFixedSize(diameter, diameter);
}

void Badge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawEllipse(rect());
    const int icon = diameter_ * 11 / 20;
    p.drawPixmap((diameter_ - icon) / 2, (diameter_ - icon) / 2,
                 glyphPixmap(glyph_, foreground_, icon, devicePixelRatioF()));
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    p.drawText(r, static_cast<int>(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
               shown);
}

Qt::Alignment leadingEdge()
{
    // Absolute, so that a Latin text in a right-to-left layout still starts on the right.
    return (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

Qt::Alignment trailingEdge()
{
    return (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
}

QLabel* titleLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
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
    pal.setColor(QPalette::WindowText, adaptiveMutedText(parent));
    label->setPalette(pal);
    return label;
}

// --- MetricCard, InfoChip, StatusPill, EmptyState, ErrorBanner ---------------

MetricCard::MetricCard(const MetricData& data, QWidget* parent) : Panel(parent)
{
    setFixedHeight(104);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(new Badge(data.icon, data.colour, withOpacity(data.colour, 0.12), 44, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addStretch();
    auto* value = new ElidedLabel(data.value, this);
    value->setObjectName(QStringLiteral("metricValue"));
    QFont f = value->font();
    f.setPixelSize(24);
    f.setBold(true);
    value->setFont(f);
    value->setFixedHeight(QFontMetrics(f).height());
    column->addWidget(value);
    QLabel* label = mutedLabel(data.label, this);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(label);
    column->addStretch();
    row->addLayout(column, 1);
}

InfoChip::InfoChip(Glyph icon, const QString& text, QWidget* parent)
    : Box(adaptiveMutedSurface(parent), adaptiveBorder(parent), 8, parent)
{
    setObjectName(QStringLiteral("infoChip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    auto* image = new QLabel(this);
    image->setPixmap(glyphPixmap(icon, adaptiveMutedText(parent), 14, qApp->devicePixelRatio()));
    row->addWidget(image);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    row->addWidget(label);
}

StatusPill::StatusPill(const QString& text, const QColor& colour, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPill(text, colour);
}

void StatusPill::setPill(const QString& text, const QColor& colour)
{
    colour_ = colour;
    setText(text);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    setFont(f);
    setContentsMargins(12, 4, 12, 4);
    QPalette pal = palette();
    // On a dark surface the darker tones need lifting to stay readable.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    pal.setColor(QPalette::WindowText, dark && colour.lightness() < 110 ? colour.lighter(170) : colour);
    setPalette(pal);
    update();
}

void StatusPill::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(colour_, 0.10));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    QLabel::paintEvent(event);
}

EmptyState::EmptyState(Glyph icon, const QString& title, const QString& message, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 32, 16, 32);
    column->setSpacing(8);
    auto* image = new QLabel(this);
    image->setPixmap(glyphPixmap(icon, adaptiveMutedText(parent), 48, qApp->devicePixelRatio()));
    image->setAlignment(Qt::AlignCenter);
    column->addWidget(image);
    QLabel* heading = titleLabel(title, 17, this);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    QLabel* body = mutedLabel(message, this, 14);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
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
    icon->setPixmap(glyphPixmap(Glyph::error, red, 22, qApp->devicePixelRatio()));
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
    connect(retry, &QPushButton::clicked, this, &ErrorBanner::retryRequested);
    row->addWidget(retry);
}

void ErrorBanner::setMessage(const QString& message) { message_->setText(message); }

Spinner::Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setFixedSize(40, 40);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(4, 4, 32, 32), -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*) { timer_->start(); }
void Spinner::hideEvent(QHideEvent*) { timer_->stop(); }

// --- dialog fields ---------------------------------------------------------

QWidget* captioned(const QString& label, QWidget* input, int width, QWidget* parent)
{
    auto* box = new QWidget(parent);
    if (width > 0) box->setFixedWidth(width);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* caption = mutedLabel(label, box, 12);
    caption->setWordWrap(false);
    column->addWidget(caption);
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
    if (numeric) edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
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
    const int room = suffix.isEmpty() ? 0 : suffix_->width() + 12;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    edit_->setTextMargins(rtl ? room : 0, 0, rtl ? 0 : room, 0);
    placeSuffix();
}

void DialogField::placeSuffix()
{
    const int y = (edit_->height() - suffix_->height()) / 2;
    suffix_->move(layoutDirection() == Qt::RightToLeft ? 10 : edit_->width() - suffix_->width() - 10, y);
}

bool DialogField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::Resize) placeSuffix();
    return QWidget::eventFilter(watched, event);
}

}  // namespace productionui

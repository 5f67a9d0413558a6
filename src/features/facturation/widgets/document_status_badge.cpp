/*
 * Draws a document status as a rounded pill with the status icon on the leading side and the
 * status label beside it. It does this in two ways. As a widget, it sets the pill's text, colour
 * and margins and paints the icon over the base pill. As a static routine for item delegates, it
 * draws the whole pill itself. Both ways measure through sizeFor and labelFont with the same
 * padding constants, so the two pills have the same geometry. In a right-to-left layout the icon
 * moves to the right.
 */
#include "features/facturation/widgets/document_status_badge.h"

#include "core/l10n/app_localizations.h"
#include "features/facturation/widgets/document_colors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

// These paddings are shared by the widget's margins, sizeFor and the static paint, so changing one
// changes every pill.
constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 3;
constexpr int kGap = 4;

// An empty code falls back to the active locale's name; any other code is passed through
// unchanged.
QString labelFor(DocumentStatus status, const QString& languageCode)
{
    const QString code = languageCode.isEmpty() ? AppLocalizations::of().localeName() : languageCode;
    return documentkind::nameInLanguage(status, code);
}

// The icon is a square as tall as the font's line height, so it grows with the label font.
int iconSide(const QFontMetrics& metrics) { return metrics.height(); }

}  // namespace

// Keeps the base font's family but fixes 11 px demi-bold; sizeFor and paint both measure with this
// font, so the widget and delegate pills agree.
QFont DocumentStatusBadge::labelFont(const QFont& baseFont)
{
    QFont f = baseFont;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The pill starts with empty text; the setStatus call at the end fills in the label, tooltip and
// margins. The 0.12 fill matches the tint used by the static paint.
DocumentStatusBadge::DocumentStatusBadge(DocumentStatus status, QWidget* parent, const QString& languageCode)
    : ui::Pill(QString(), doccolors::statusColor(status), parent), status_(status), languageCode_(languageCode)
{
    setObjectName(QStringLiteral("documentStatusBadge"));
    // The font must be set before setStatus, because applyMargins measures with fontMetrics().
    setFont(labelFont(font()));
    setFillOpacity(0.12);
    setStatus(status);
}

void DocumentStatusBadge::setStatus(DocumentStatus status)
{
    status_ = status;
    // The label width depends on the status, so margins and geometry are redone after the text
    // changes.
    setPill(labelFor(status, languageCode_), doccolors::statusColor(status));
    setToolTip(text());
    applyMargins();
    updateGeometry();
}

void DocumentStatusBadge::applyMargins()
{
    // Room for the picture on the leading side.
    const int lead = kHorizontalPadding + iconSide(fontMetrics()) + kGap;
    if (layoutDirection() == Qt::RightToLeft)
        setContentsMargins(kHorizontalPadding, kVerticalPadding, lead, kVerticalPadding);
    else
        setContentsMargins(lead, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
}

QSize DocumentStatusBadge::sizeHint() const { return sizeFor(status_, font(), languageCode_); }

// Margins depend on both the direction and the font height, so either change redoes them.
void DocumentStatusBadge::changeEvent(QEvent* event)
{
    ui::Pill::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) applyMargins();
}

void DocumentStatusBadge::paintEvent(QPaintEvent* event)
{
    // The base class paints the pill and its label; the icon is drawn over the leading padding,
    // centred vertically, in the pill's ink colour.
    ui::Pill::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = iconSide(fontMetrics());
    const int x = layoutDirection() == Qt::RightToLeft ? width() - kHorizontalPadding - side : kHorizontalPadding;
    ui::paintIcon(p, doccolors::statusIcon(status_), QRectF(x, (height() - side) / 2.0, side, side), ink(),
                  layoutDirection() == Qt::RightToLeft);
}

// Example: a line height of 13 and a label advance of 40 give 16 + 13 + 4 + 40 + 1 = 74 wide and
// 13 + 6 = 19 high.
QSize DocumentStatusBadge::sizeFor(DocumentStatus status, const QFont& baseFont, const QString& languageCode)
{
    const QFontMetrics m(labelFont(baseFont));
    // One pixel more than the rounded advance, so the label is never cut
    // by the fraction that the rounding dropped.
    const int w = kHorizontalPadding * 2 + iconSide(m) + kGap + m.horizontalAdvance(labelFor(status, languageCode)) + 1;
    return {w, m.height() + kVerticalPadding * 2};
}

QRect DocumentStatusBadge::paint(QPainter& painter, const QRect& area, DocumentStatus status, Qt::Alignment alignment,
                                 bool rightToLeft, const QFont& baseFont, const QString& languageCode)
{
    const QFont font = labelFont(baseFont);
    const QFontMetrics m(font);
    QSize size = sizeFor(status, baseFont, languageCode);
    // The pill is clamped to the area so it never spills out of a narrow cell; the label is then
    // elided to fit.
    size.setWidth(qMin(size.width(), area.width()));
    Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    // Only the horizontal bits count; in right-to-left, left and right swap so the pill keeps its
    // leading or trailing place, and centring is unchanged.
    if (rightToLeft) {
        if (h & Qt::AlignLeft) h = Qt::AlignRight;
        else if (h & Qt::AlignRight) h = Qt::AlignLeft;
    }
    int x = area.left();
    // QRect::right() is inclusive, hence the +1. Example: area left 0, width 100, pill 74 gives x
    // = 26.
    if (h & Qt::AlignRight) x = area.right() + 1 - size.width();
    else if (h & Qt::AlignHCenter) x = area.left() + (area.width() - size.width()) / 2;
    const QRect pill(x, area.top() + (area.height() - size.height()) / 2, size.width(), size.height());

    const QColor color = doccolors::statusColor(status);
    // save/restore return the caller's painter untouched.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(doccolors::tinted(color, 0.12));
    // A radius of half the height makes the ends fully round.
    painter.drawRoundedRect(QRectF(pill), pill.height() / 2.0, pill.height() / 2.0);
    const int side = iconSide(m);
    const int iconX = rightToLeft ? pill.right() + 1 - kHorizontalPadding - side : pill.left() + kHorizontalPadding;
    ui::paintIcon(painter, doccolors::statusIcon(status), QRectF(iconX, pill.top() + (pill.height() - side) / 2.0, side, side),
                  color, rightToLeft);
    // The text box runs from the gap after the icon to the far padding. In right-to-left it ends
    // one gap before the icon.
    QRect text = pill.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    if (rightToLeft) text.setRight(iconX - kGap);
    else text.setLeft(iconX + side + kGap);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(text, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                     m.elidedText(labelFor(status, languageCode), Qt::ElideRight, text.width()));
    painter.restore();
    // Returns the rect actually drawn, which can be narrower than sizeFor when the area was small.
    return pill;
}

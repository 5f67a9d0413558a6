/*
 * Draws the onboarding wizard's sidebar: a brand header, one tile per step returned by steps(),
 * and a hint footer. The sidebar's setCurrentStep pushes done and active flags into every tile.
 * Each tile animates an emphasis value between 0 and 1 over 200 ms and repaints its marker,
 * connector line and texts from that value. Done tiles show a pointing cursor and report left
 * clicks, which the sidebar forwards as jumpRequested. The constructor ends with
 * setCurrentStep(0), so the first tile starts active.
 */
#include "features/onboarding/widgets/onboarding_sidebar.h"

#include "ui/widgets/badge.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace OnboardingStyle;

namespace {

// Marker circle diameter, tile body height, and the extra height below each non-last tile where
// the connector line runs.
constexpr int kMarker = 30;
constexpr int kTileHeight = 58;
constexpr int kConnector = 14;

// Linear blend of every channel, alpha included: t = 0 gives a, t = 1 gives b, and t = 0.5 between
// black and white gives (0.5, 0.5, 0.5).
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

}  // namespace

OnboardingStepTile::OnboardingStepTile(int index, const OnboardingStep& step, bool last, QWidget* parent)
    : QWidget(parent), index_(index), step_(step), last_(last), animation_(new QVariantAnimation(this))
{
    // Gives each tile a distinct object name, e.g. stepTile0 for the first.
    setObjectName(QStringLiteral("stepTile%1").arg(index));
    setAccessibleName(step.title);
    animation_->setDuration(200);
    // Each animation frame stores the value in emphasis_, which paintEvent uses to scale colour
    // blends and alpha.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        emphasis_ = value.toReal();
        update();
    });
}

QSize OnboardingStepTile::sizeHint() const
{
    // The last tile has no connector, so it is 58 px tall; the others are 58 + 14 = 72.
    return {220, kTileHeight + (last_ ? 0 : kConnector)};
}

void OnboardingStepTile::setState(bool done, bool active)
{
    // The cursor is updated on every call, but the animation restarts only when a flag changed or
    // emphasis has not yet reached its target.
    const bool changed = done != done_ || active != active_;
    done_ = done;
    active_ = active;
    setCursor(done ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const qreal target = (done || active) ? 1.0 : 0.0;
    if (!changed && emphasis_ == target) return;
    animation_->stop();
    // Starting from the current emphasis lets an interrupted animation continue from where it is
    // instead of jumping.
    animation_->setStartValue(emphasis_);
    animation_->setEndValue(target);
    animation_->start();
    update();
}

void OnboardingStepTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Only done steps are clickable, and the release must land inside the tile, so dragging out
    // before releasing emits nothing.
    if (event->button() == Qt::LeftButton && done_ && rect().contains(event->position().toPoint()))
        emit clicked(index_);
    QWidget::mouseReleaseEvent(event);
}

void OnboardingStepTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor text = pal.color(QPalette::WindowText);
    const QColor grey = mutedText(this);
    const QRect body(0, 0, width(), kTileHeight);

    if (active_) {
        QPainterPath background;
        background.addRoundedRect(body.adjusted(0, 2, 0, -2), 10, 10);
        // The highlight's alpha grows from 0 to 30 as emphasis rises.
        p.fillPath(background, withAlpha(accent(), int(30 * emphasis_)));
    }

    // Centres the marker vertically: (58 - 30) / 2 = 14 px from the top, 12 px from the left.
    const QRect marker(12, (kTileHeight - kMarker) / 2, kMarker, kMarker);
    if (done_) {
        p.setPen(Qt::NoPen);
        p.setBrush(mix(grey, accent(), emphasis_));
        p.drawEllipse(marker);
        p.setPen(QPen(pal.color(QPalette::Base), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(marker).center();
        // Three points relative to the marker centre form a check mark.
        p.drawPolyline(QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(6, -4)}));
    } else {
        // The active ring blends from grey to accent with emphasis; a pending step gets a faint
        // grey ring and no fill.
        const QColor ring = active_ ? mix(grey, accent(), emphasis_) : withAlpha(grey, 90);
        p.setPen(QPen(ring, 1.6));
        p.setBrush(active_ ? QBrush(withAlpha(accent(), int(36 * emphasis_))) : QBrush(Qt::NoBrush));
        p.drawEllipse(QRectF(marker).adjusted(0.8, 0.8, -0.8, -0.8));
        QFont numberFont = font();
        numberFont.setBold(true);
        p.setFont(numberFont);
        p.setPen(active_ ? accent() : grey);
        // Steps are shown 1-based: index 0 displays "1".
        p.drawText(marker, Qt::AlignCenter, QString::number(index_ + 1));
    }

    if (!last_) {
        p.setPen(QPen(done_ ? withAlpha(accent(), 160) : withAlpha(grey, 70), 2));
        const int x = marker.center().x();
        // The line runs from below the marker to the bottom of the widget, through the 14 px
        // connector area toward the next tile.
        p.drawLine(x, marker.bottom() + 6, x, height());
    }

    const int textLeft = marker.right() + 14;
    QFont titleFont = font();
    titleFont.setWeight(active_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(titleFont);
    p.setPen((done_ || active_) ? text : grey);
    // Title box starts 3 px above the marker and is 19 px tall; the subtitle box sits 2 px below
    // it.
    const QRect titleRect(textLeft, marker.top() - 3, width() - textLeft - 8, kMarker / 2 + 4);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, step_.title);
    QFont subtitleFont = font();
    subtitleFont.setPointSizeF(subtitleFont.pointSizeF() * 0.85);
    p.setFont(subtitleFont);
    p.setPen(grey);
    const QRect subtitleRect(textLeft, titleRect.bottom() + 2, titleRect.width(), kMarker / 2 + 2);
    p.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter, step_.subtitle);
}

OnboardingSidebar::OnboardingSidebar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingSidebar"));
    setFixedWidth(260);
    setAttribute(Qt::WA_StyledBackground);
    // The stylesheet background on a plain QWidget needs WA_StyledBackground to be painted.
    setStyleSheet(QStringLiteral("QWidget#onboardingSidebar { background: palette(base); border-right: 1px solid palette(mid); }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 22, 16, 18);
    column->setSpacing(0);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(12);
    brand->addWidget(new ui::IconBadge(QStringLiteral("⌂"), accent(), withAlpha(accent(), 38), 40));
    auto* brandTexts = new QVBoxLayout;
    brandTexts->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Quillmark"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.25);
    name->setFont(nameFont);
    auto* tagline = new QLabel(QStringLiteral("First-time setup"));
    QPalette muted = tagline->palette();
    muted.setColor(QPalette::WindowText, mutedText(tagline));
    tagline->setPalette(muted);
    brandTexts->addWidget(name);
    brandTexts->addWidget(tagline);
    brand->addLayout(brandTexts, 1);
    column->addLayout(brand);
    column->addSpacing(28);

    const QList<OnboardingStep>& all = steps();
    for (int i = 0; i < all.size(); ++i) {
        // Only the final tile is flagged last, so it alone omits the connector.
        auto* tile = new OnboardingStepTile(i, all.at(i), i == all.size() - 1, this);
        connect(tile, &OnboardingStepTile::clicked, this, &OnboardingSidebar::jumpRequested);
        tiles_ << tile;
        column->addWidget(tile);
    }
    column->addStretch(1);

    auto* hint = new QHBoxLayout;
    hint->setSpacing(8);
    auto* info = new QLabel(QStringLiteral("ℹ"));
    info->setPalette(muted);
    auto* hintText = new QLabel(QStringLiteral("You can update all of this\nanytime in Settings."));
    hintText->setPalette(muted);
    hint->addWidget(info, 0, Qt::AlignTop);
    hint->addWidget(hintText, 1);
    column->addLayout(hint);
    setCurrentStep(0);
}

void OnboardingSidebar::setCurrentStep(int step)
{
    // Tiles before step are done, the one at step is active, later ones pending; e.g. step 2 marks
    // tiles 0 and 1 done and tile 2 active, and a step past the end marks every tile done.
    for (int i = 0; i < tiles_.size(); ++i) tiles_.at(i)->setState(i < step, i == step);
}

/*
 * Draws the home's sidebar: a brand row, a search field, a scrolling list of navigation tiles with
 * group headings and dividers, a user card and two alternative POS controls. DesktopSidebar gets
 * everything it shows through setState. That call rebuilds the tile list only when the items or
 * the row mode change, refreshes selection and styling, then animates the fixed width between
 * collapsedWidth and expandedWidth. applyWidth runs at every animation step and shows the text and
 * buttons that depend on width only past 150 pixels. User input leaves the sidebar only as
 * signals.
 */
#include "features/home/widgets/desktop_sidebar.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/icons.h"
#include "features/home/widgets/home_paint.h"
#include "ui/routing/scroll_behavior.h"
#include "ui/theme/app_theme.h"

#include <QAction>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <functional>

using namespace HomePaint;

// ---------------------------------------------------------------------------
// UnreadOrderBubble

UnreadOrderBubble::UnreadOrderBubble(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("unreadOrderBubble"));
    // Clicks pass through the bubble to the tile below, so tapping on the badge still selects the
    // entry.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UnreadOrderBubble::setCount(int count)
{
    count_ = count;
    // Resizing on every count change lets the pill widen for longer text.
    resize(sizeHint());
    update();
}

QString UnreadOrderBubble::textFor(int count)
{
    // Any count from 100 up reads "99+", so the bubble never holds more than three characters.
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QSize UnreadOrderBubble::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(9);
    f.setBold(true);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    // The bubble is at least 16 pixels wide, so a single digit gives a 16 by 16 bubble; longer
    // text adds 4 pixels of padding on each side.
    return {std::max(16, textWidth + 8), 16};
}

void UnreadOrderBubble::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // The outline uses the window colour so the bubble stands apart from the tile beneath it.
    p.setPen(QPen(palette().color(QPalette::Window), 1.5));
    p.setBrush(QColor::fromRgba(0xFFEF4444));
    p.drawRoundedRect(box, 10, 10);
    QFont f = font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------
// DesktopSidebarNavTile

DesktopSidebarNavTile::DesktopSidebarNavTile(const NavigationItem& item, QWidget* parent)
    : QWidget(parent), item_(item), animation_(new QVariantAnimation(this)), bubble_(new UnreadOrderBubble(this))
{
    setObjectName(QStringLiteral("sidebarTile"));
    setFixedHeight(54);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    bubble_->hide();
    // look_ starts at the target without animation, so a new tile appears already in its state.
    look_ = targetLook();
    animation_->setDuration(220);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
}

void DesktopSidebarNavTile::setExpanded(bool expanded)
{
    if (expanded_ == expanded) return;
    // Switching between text rows and icon-only rows moves the icon box, so the bubble is
    // re-placed; unlike selection, this change is not animated.
    expanded_ = expanded;
    placeBubble();
    update();
}

void DesktopSidebarNavTile::setSelected(bool selected)
{
    if (selected_ == selected) return;
    selected_ = selected;
    animateLook();
}

void DesktopSidebarNavTile::setBadgeCount(std::optional<int> count)
{
    // An absent, zero or negative count hides the bubble.
    const bool shown = count && *count > 0;
    if (shown) bubble_->setCount(*count);
    bubble_->setVisible(shown);
    placeBubble();
}

DesktopSidebarNavTile::Look DesktopSidebarNavTile::targetLook() const
{
    const QColor primary = palette().color(QPalette::Highlight);
    // Selection outranks hover. The three colours are background, border and icon box, in that
    // order.
    if (selected_) return {withAlpha(primary, 0.16), withAlpha(primary, 0.22), withAlpha(primary, 0.14)};
    if (hovered_) return {withAlpha(primary, 0.08), Qt::transparent, withAlpha(primary, 0.14)};
    return {Qt::transparent, Qt::transparent, Qt::transparent};
}

void DesktopSidebarNavTile::animateLook()
{
    // Starting from the current look_ rather than the old target lets an interrupted animation
    // continue from the colours on screen.
    const Look from = look_;
    const Look to = targetLook();
    animation_->stop();
    // Dropping the previous valueChanged handler ensures only the newest from/to pair drives
    // look_.
    animation_->disconnect(this);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& value) {
        const double t = value.toDouble();
        look_ = {blend(from.background, to.background, t), blend(from.border, to.border, t),
                 blend(from.iconBox, to.iconBox, t)};
        update();
    });
    animation_->start();
}

bool DesktopSidebarNavTile::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The tooltip shows the entry's title centred below the tile.
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, height() + 20)), item_.title, this);
        return true;
    }
    if (event->type() == QEvent::PaletteChange) {
        // A palette change jumps to the new colours without animating.
        look_ = targetLook();
        update();
    }
    return QWidget::event(event);
}

void DesktopSidebarNavTile::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    animateLook();
}

void DesktopSidebarNavTile::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    animateLook();
}

void DesktopSidebarNavTile::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release counts as a tap only for the left button and only inside the tile, so dragging off
    // the tile cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

QRect DesktopSidebarNavTile::iconBoxRect() const
{
    const int top = (height() - 32) / 2;
    // Expanded rows put the 32-pixel box 10 pixels from the leading edge, and collapsed rows
    // centre it. visualRect mirrors the box for right-to-left layouts.
    const QRect logical = expanded_ ? QRect(6 + 4, top, 32, 32) : QRect((width() - 32) / 2, top, 32, 32);
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void DesktopSidebarNavTile::placeBubble()
{
    const QRect box = iconBoxRect();
    const QSize size = bubble_->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The bubble is centred on the icon box's trailing edge and starts 6 pixels above the box's
    // top: the right edge normally, the left edge in right-to-left layouts.
    const int x = rtl ? box.left() - size.width() / 2 : box.right() - size.width() / 2;
    bubble_->setGeometry(QRect(QPoint(x, box.top() - 6), size));
    bubble_->raise();
}

void DesktopSidebarNavTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBubble();
}

void DesktopSidebarNavTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Idle tiles have a fully transparent border and therefore get no pen, so no outline is drawn.
    p.setPen(look_.border.alpha() > 0 ? QPen(look_.border, 1) : Qt::NoPen);
    p.setBrush(look_.background);
    p.drawRoundedRect(frame, 18, 18);

    const QRect box = iconBoxRect();
    p.setPen(Qt::NoPen);
    p.setBrush(look_.iconBox);
    p.drawRoundedRect(box, 10, 10);
    // The icon is drawn in the highlight colour when selected, the text colour on hover, and the
    // theme's icon colour otherwise.
    const QColor iconColor = selected_  ? palette().color(QPalette::Highlight)
                             : hovered_ ? palette().color(QPalette::WindowText)
                                        : AppTheme::current().icon;
    ui::paintIcon(p, item_.icon, QRectF(box).adjusted(7, 7, -7, -7), iconColor);

    // Collapsed tiles stop after the icon.
    if (!expanded_) return;
    // Text starts past the icon box: 6 + 4 padding, a 32-pixel box and a 10-pixel gap, 52 pixels
    // from the leading edge in all.
    const int textStart = 6 + 4 + 32 + 10;
    QRect textRect(textStart, 5, width() - textStart - 8, height() - 10);
    textRect = QStyle::visualRect(layoutDirection(), rect(), textRect);

    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(selected_ ? QFont::ExtraBold : QFont::DemiBold);
    QFont descriptionFont = font();
    descriptionFont.setPixelSize(11);
    QColor body = palette().color(QPalette::WindowText);
    // Measure first, then centre the two blocks vertically.
    const qreal titleHeight = elidedLinesHeight(item_.title, titleFont, textRect, 2);
    const QRectF rest = QRectF(textRect).adjusted(0, titleHeight + 1, 0, 0);
    const qreal descriptionHeight = elidedLinesHeight(item_.description, descriptionFont, rest, 2);
    // Example: a 54-pixel tile gives a 44-pixel text area. A 16-pixel title and a 14-pixel
    // description leave (44 − 16 − 1 − 14) / 2 = 6.5 pixels above them. Taller text clamps the
    // offset to 0 and starts at the top.
    const qreal offset = std::max<qreal>(0, (textRect.height() - titleHeight - 1 - descriptionHeight) / 2);
    const QRectF titleRect = QRectF(textRect).translated(0, offset);
    drawElidedLines(p, item_.title, titleFont, body, titleRect, 2, layoutDirection());
    drawElidedLines(p, item_.description, descriptionFont, withAlpha(body, 0.66),
                    QRectF(textRect).adjusted(0, offset + titleHeight + 1, 0, 0), 2, layoutDirection());
}

// ---------------------------------------------------------------------------
// The brand row: logo, store name and the collapse button.

namespace {

class BrandRow : public QWidget
{
public:
    // The row reads the sidebar's state while painting; the sidebar creates it as its own child.
    BrandRow(const DesktopSidebar* sidebar, QWidget* parent) : QWidget(parent), sidebar_(sidebar)
    {
        setObjectName(QStringLiteral("sidebarBrand"));
        setFixedHeight(72);
        setCursor(Qt::PointingHandCursor);
    }

    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QWidget::mouseReleaseEvent(event);
        // An unset onTap makes the row ignore taps.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::Highlight);
        QLinearGradient wash(rect().topLeft(), rect().bottomRight());
        wash.setColorAt(0, withAlpha(primary, 0.10));
        wash.setColorAt(1, withAlpha(primary, 0.02));
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawPath(topRoundedRect(QRectF(rect()), 32));

        // progress runs from 0 at collapsedWidth to 1 at expandedWidth during the width animation,
        // growing the logo from 36 to 42 pixels; widths outside that range are clamped.
        const qreal progress = std::clamp(
            (width() - DesktopSidebar::collapsedWidth) / qreal(DesktopSidebar::expandedWidth - DesktopSidebar::collapsedWidth),
            0.0, 1.0);
        // The name and status are drawn only when the state is expanded and the row is wider than
        // 150 pixels, so they do not squeeze into a narrow animation frame.
        const bool expanded = sidebar_->state().expanded && width() > 150;
        const qreal logo = 36 + 6 * progress;
        QRectF logoRect(expanded ? 16 : (width() - logo) / 2, (height() - logo) / 2, logo, logo);
        logoRect = visualRectF(layoutDirection(), QRectF(rect()), logoRect);
        QLinearGradient brand(logoRect.topLeft(), logoRect.bottomRight());
        brand.setColorAt(0, primary);
        brand.setColorAt(1, AppTheme::current().secondary);
        p.setBrush(brand);
        p.drawRoundedRect(logoRect, 12, 12);
        ui::paintIcon(p, HomeIcon::storefront, logoRect.adjusted(logo * 0.22, logo * 0.22, -logo * 0.22, -logo * 0.22),
                      Qt::white);
        if (!expanded) return;

        const qreal textStart = 16 + logo + 12;
        // In compact mode no collapse button is shown, so the name may run to 12 pixels from the
        // edge. Otherwise it leaves room for the 30-pixel button and an 8-pixel gap.
        const qreal end = sidebar_->state().compact ? 12 : 12 + 30 + 8;
        QRectF nameRect(textStart, height() / 2.0 - 20, width() - textStart - end, 22);
        nameRect = visualRectF(layoutDirection(), QRectF(rect()), nameRect);
        QFont nameFont = font();
        nameFont.setPixelSize(15);
        nameFont.setBold(true);
        p.setFont(nameFont);
        p.setPen(palette().color(QPalette::WindowText));
        // AlignAbsolute makes left and right literal, because the rectangle has already been
        // mirrored by visualRectF.
        const Qt::Alignment align =
            Qt::AlignAbsolute | Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        // Long store names are elided to the rectangle's width.
        p.drawText(nameRect, align,
                   QFontMetrics(nameFont).elidedText(sidebar_->state().storeName, Qt::ElideRight, int(nameRect.width())));

        // The status dot and its text sit under the name and are mirrored the same way.
        QRectF dot(textStart, height() / 2.0 + 7, 7, 7);
        dot = visualRectF(layoutDirection(), QRectF(rect()), dot);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFF22C55E));
        p.drawEllipse(dot);
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(adaptiveMutedText(this));
        QRectF online(textStart + 12, height() / 2.0 + 2, 80, 17);
        online = visualRectF(layoutDirection(), QRectF(rect()), online);
        p.drawText(online, align, QStringLiteral("Online"));
    }

private:
    const DesktopSidebar* sidebar_;
};

// A small card of the signed-in user with the first letter of the name.
class InitialBadge : public QLabel
{
public:
    explicit InitialBadge(QWidget* parent) : QLabel(parent)
    {
        setFixedSize(36, 36);
        setAlignment(Qt::AlignCenter);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(16);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::Highlight);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, primary);
        g.setColorAt(1, primary.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

class UserCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(palette().color(QPalette::Highlight), 0.06));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// DesktopSidebar

DesktopSidebar::DesktopSidebar(QWidget* parent) : QWidget(parent), widthAnimation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("desktopSidebar"));
    // width_ keeps its initial value until the first setState jumps it to the target.
    setFixedWidth(width_);
    widthAnimation_->setDuration(250);
    widthAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step goes through applyWidth, so the parts that depend on width change
    // visibility during the animation, not only at its end.
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyWidth(value.toInt()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* brand = new BrandRow(this, this);
    brand->onTap = [this] { emit brandTapped(); };
    brand_ = brand;
    // The collapse button is a child of the brand row outside any layout; applyWidth positions it.
    collapse_ = new QToolButton(brand_);
    collapse_->setObjectName(QStringLiteral("sidebarCollapse"));
    collapse_->setFixedSize(30, 30);
    collapse_->setCursor(Qt::PointingHandCursor);
    collapse_->setAutoRaise(true);
    connect(collapse_, &QToolButton::clicked, this, &DesktopSidebar::collapseRequested);
    column->addWidget(brand_);
    column->addSpacing(8);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("sidebarSearch"));
    search_->setClearButtonEnabled(true);
    // The leading action only carries the search icon, which refreshChrome sets.
    searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    // Every edit, including clearing the field, is forwarded as searchChanged.
    connect(search_, &QLineEdit::textChanged, this, &DesktopSidebar::searchChanged);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 0, 10, 8);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sidebarList"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Both scroll bars stay hidden. The area and its viewport fill no background, so the sidebar's
    // own painting shows through.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll_);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(8, 4, 8, 4);
    listLayout_->setSpacing(2);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);
    MyCustomScrollBehavior::apply(scroll_);
    column->addWidget(scroll_, 1);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 8);
    bottom->setSpacing(0);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    bottom->addWidget(divider);
    bottom->addSpacing(12);

    userCard_ = new UserCard(this);
    userCard_->setObjectName(QStringLiteral("sidebarUserCard"));
    auto* card = new QHBoxLayout(userCard_);
    card->setContentsMargins(8, 8, 8, 8);
    card->setSpacing(10);
    userInitial_ = new InitialBadge(userCard_);
    card->addWidget(userInitial_);
    auto* who = new QVBoxLayout;
    who->setSpacing(3);
    userName_ = new QLabel(userCard_);
    QFont bold = userName_->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    userName_->setFont(bold);
    who->addWidget(userName_);
    userRole_ = new QLabel(userCard_);
    userRole_->setObjectName(QStringLiteral("sidebarUserRole"));
    who->addWidget(userRole_, 0, Qt::AlignLeading);
    card->addLayout(who, 1);
    bottom->addWidget(userCard_);
    bottom->addSpacing(8);

    // posButton_ and posIcon_ are alternatives; applyWidth shows at most one of them.
    posButton_ = new QPushButton(this);
    posButton_->setObjectName(QStringLiteral("sidebarPosButton"));
    posButton_->setCursor(Qt::PointingHandCursor);
    posButton_->setIconSize(QSize(20, 20));
    connect(posButton_, &QPushButton::clicked, this, &DesktopSidebar::posRequested);
    posIcon_ = new QToolButton(this);
    posIcon_->setObjectName(QStringLiteral("sidebarPosIcon"));
    posIcon_->setFixedSize(40, 40);
    posIcon_->setIconSize(QSize(20, 20));
    posIcon_->setCursor(Qt::PointingHandCursor);
    connect(posIcon_, &QToolButton::clicked, this, &DesktopSidebar::posRequested);
    bottom->addWidget(posButton_);
    bottom->addWidget(posIcon_, 0, Qt::AlignHCenter);
    column->addLayout(bottom);

    // The chrome is styled once from the default state_ before any real state arrives.
    refreshChrome();
}

int DesktopSidebar::targetWidth() const
{
    // The target depends only on state_.expanded; rowsExpanded never changes the width.
    return state_.expanded ? expandedWidth : collapsedWidth;
}

void DesktopSidebar::finishAnimation()
{
    // Stops any running animation and jumps straight to the target width.
    widthAnimation_->stop();
    applyWidth(targetWidth());
}

void DesktopSidebar::applyWidth(int width)
{
    width_ = width;
    setFixedWidth(width);
    // 150 pixels separates the full bottom controls from the icon-only ones. Example: with POS on
    // and the state expanded, the wide button shows at 200 pixels, and the round icon shows
    // instead at 120 pixels mid-animation.
    const bool wide = width > 150;
    posButton_->setVisible(state_.posShortcut && state_.expanded && wide);
    posIcon_->setVisible(state_.posShortcut && !(state_.expanded && wide));
    userCard_->setVisible(state_.expanded && wide);
    // The collapse button sits 12 pixels in from the trailing edge of the brand row and is centred
    // vertically.
    collapse_->move(layoutDirection() == Qt::RightToLeft ? 12 : width - 12 - collapse_->width(),
                    (brand_->height() - collapse_->height()) / 2);
    brand_->update();
    // The parent repaints so that anything it draws from the sidebar's geometry, such as a shadow,
    // follows the new width.
    if (parentWidget()) parentWidget()->update();
}

void DesktopSidebar::setState(const DesktopSidebarState& state)
{
    // before is the previous state's target, taken before state_ is replaced.
    const int before = targetWidth();
    const bool firstState = !listBuilt_;
    state_ = state;
    // Selection and badge changes reuse the existing tiles.
    if (!listBuilt_ || listedItems_ != state_.items || listedRowsExpanded_ != state_.rowsExpanded) rebuildList();
    refreshRows();
    refreshChrome();
    // The very first state, and any state that arrives while the sidebar is hidden, jump straight
    // to the target width.
    if (firstState || !isVisible()) {
        widthAnimation_->stop();
        applyWidth(targetWidth());
    } else if (before != targetWidth() || width_ != targetWidth()) {
        widthAnimation_->stop();
        widthAnimation_->setStartValue(width_);
        widthAnimation_->setEndValue(targetWidth());
        widthAnimation_->start();
    } else {
        applyWidth(width_);
    }
}

void DesktopSidebar::rebuildList()
{
    // takeAt also removes the spacings and the stretch. Widgets are hidden at once and deleted on
    // a later event-loop turn.
    while (QLayoutItem* child = listLayout_->takeAt(0)) {
        if (QWidget* w = child->widget()) {
            w->hide();
            w->deleteLater();
        }
        // This frees only the layout item; its widget is handled above.
        delete child;
    }
    tiles_.clear();
    headings_.clear();
    const QList<NavigationGroup> groups = HomeNavigation::group(state_.items);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // Headings appear only in expanded row mode; collapsed rows show tiles and dividers only.
        if (state_.rowsExpanded) {
            listLayout_->addSpacing(8);
            auto* heading = new QLabel(groups[g].label.toUpper(), list_);
            heading->setObjectName(QStringLiteral("sidebarGroupHeading"));
            QFont f = heading->font();
            f.setPixelSize(10);
            f.setBold(true);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            heading->setFont(f);
            heading->setContentsMargins(8, 0, 8, 2);
            listLayout_->addWidget(heading);
            heading->show();
            headings_ << heading;
        }
        for (const NavigationItem& item : groups[g].items) {
            auto* tile = new DesktopSidebarNavTile(item, list_);
            tile->setExpanded(state_.rowsExpanded);
            // The route is copied into the lambda, so the tap handler does not depend on the item
            // list staying alive.
            const QString route = item.route;
            connect(tile, &DesktopSidebarNavTile::tapped, this, [this, route] { emit routeSelected(route); });
            listLayout_->addWidget(tile);
            tile->show();
            tiles_ << tile;
        }
        // Dividers separate groups; none follows the last group.
        if (g + 1 < groups.size()) {
            listLayout_->addSpacing(8);
            auto* line = new QFrame(list_);
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            line->setObjectName(QStringLiteral("sidebarDivider"));
            listLayout_->addWidget(line);
            line->show();
            listLayout_->addSpacing(8);
        }
    }
    // The stretch packs the rows against the top of the list.
    listLayout_->addStretch();
    // Recording what was built lets setState skip the next rebuild when nothing has changed.
    listedItems_ = state_.items;
    listedRowsExpanded_ = state_.rowsExpanded;
    listBuilt_ = true;
}

void DesktopSidebar::refreshRows()
{
    for (const QPointer<DesktopSidebarNavTile>& tile : tiles_) {
        if (!tile) continue;
        tile->setSelected(state_.selectedRoute && tile->item().route == *state_.selectedRoute);
        // Only the "/orders" tile gets a badge count, and setBadgeCount hides the badge while that
        // count is 0.
        tile->setBadgeCount(tile->item().route == QLatin1String("/orders") ? std::optional<int>(state_.unreadOrders)
                                                                         : std::nullopt);
    }
}

void DesktopSidebar::refreshChrome()
{
    const QColor primary = palette().color(QPalette::Highlight);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The collapse button and the search field show only at expanded width outside compact mode.
    collapse_->setVisible(state_.expanded && !state_.compact);
    collapse_->setIcon(ui::icon(HomeIcon::chevronStart, primary, 18, rtl));
    collapse_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }")
                                 .arg(cssColor(withAlpha(primary, 0.12))));

    search_->setVisible(state_.expanded && !state_.compact);
    search_->setPlaceholderText(tr3(QStringLiteral("Rechercher dans le menu..."), QStringLiteral("Search menu..."),
                                    QStringLiteral("ابحث في القائمة...")));
    searchIcon_->setIcon(ui::icon(HomeIcon::search, adaptiveMutedText(this), 18));
    search_->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 12px; padding: 6px 8px;"
                                          " background: %1; font-size: 13px; }")
                               .arg(cssColor(withAlpha(primary, 0.06))));

    const std::optional<User>& user = state_.user;
    const QString name = user ? user->username : QString();
    // A missing user or an empty username shows "U" as the initial.
    userInitial_->setText(name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper());
    const QString displayName = user ? user->username
                                     : tr3(QStringLiteral("Invité"), QStringLiteral("Guest"), QStringLiteral("زائر"));
    // The visible name is elided to 150 pixels. The full name stays in the tooltip, which is what
    // userName() returns.
    userName_->setText(QFontMetrics(userName_->font()).elidedText(displayName, Qt::ElideRight, 150));
    userName_->setToolTip(displayName);
    // No user, or a user without a role, reads "User".
    userRole_->setText(user && !user->role.isEmpty() ? user->role : QStringLiteral("User"));
    userRole_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px;"
                                            " padding: 1px 8px; font-size: 10px; font-weight: 600; }")
                                 .arg(cssColor(primary), cssColor(withAlpha(primary, 0.12))));

    const QString posText = tr3(QStringLiteral("Ouvrir POS"), QStringLiteral("Open POS"), QStringLiteral("فتح نقطة البيع"));
    posButton_->setText(posText);
    posButton_->setIcon(ui::icon(HomeIcon::pointOfSale, Qt::white, 20));
    posButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                             " border-radius: 12px; padding: 10px 12px; font-size: 14px;"
                                             " font-weight: bold; }")
                                  .arg(cssColor(primary)));
    posIcon_->setToolTip(posText);
    posIcon_->setIcon(ui::icon(HomeIcon::pointOfSale, primary, 20));
    posIcon_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                                .arg(cssColor(withAlpha(primary, 0.14))));

    const QColor headingColor = withAlpha(palette().color(QPalette::WindowText), 0.5);
    for (const QPointer<QLabel>& heading : headings_) {
        if (!heading) continue;
        heading->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
        QPalette pal = heading->palette();
        pal.setColor(QPalette::WindowText, headingColor);
        heading->setPalette(pal);
    }
    // Every child with this object name is restyled, both the bottom divider and the ones between
    // groups.
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("sidebarDivider"))) {
        line->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }")
                                .arg(cssColor(withAlpha(palette().color(QPalette::WindowText), 0.10))));
    }
    update();
}

QList<DesktopSidebarNavTile*> DesktopSidebar::tiles() const
{
    QList<DesktopSidebarNavTile*> out;
    // Tiles already destroyed by a rebuild are skipped.
    for (const QPointer<DesktopSidebarNavTile>& tile : tiles_)
        if (tile) out << tile.data();
    return out;
}

QStringList DesktopSidebar::groupHeadings() const
{
    QStringList out;
    for (const QPointer<QLabel>& heading : headings_)
        if (heading) out << heading->text();
    return out;
}

QString DesktopSidebar::userInitial() const
{
    return userInitial_->text();
}

QString DesktopSidebar::userName() const
{
    return userName_->toolTip();
}

QString DesktopSidebar::userRole() const
{
    return userRole_->text();
}

void DesktopSidebar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Palette and direction changes re-derive the colours and the mirrored positions.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) {
        refreshChrome();
        applyWidth(width_);
    }
}

void DesktopSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor card = AppTheme::current().card;
    const QColor primary = palette().color(QPalette::Highlight);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // With a store background picture the sidebar gets a solid card fill. Otherwise it gets a
    // gradient that fades and tints toward the highlight colour.
    if (state_.hasBackgroundImage) {
        p.setBrush(card);
    } else {
        QLinearGradient g(frame.topLeft(), frame.bottomRight());
        g.setColorAt(0, card);
        g.setColorAt(0.35, withAlpha(card, 0.95));
        g.setColorAt(0.7, withAlpha(card, 0.85));
        g.setColorAt(1, blend(card, primary, 0.08));
        p.setBrush(g);
    }
    p.setPen(QPen(withAlpha(primary, 0.14), 1));
    p.drawRoundedRect(frame, 32, 32);
}

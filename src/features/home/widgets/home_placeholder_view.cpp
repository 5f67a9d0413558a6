/*
 * Fills a route's slot with a centred picture, a bold title and a muted description, all looked up
 * through HomeNavigation. An optional back button re-emits its click as backRequested. The
 * constructor builds the layout once and refresh fills in the content. refresh runs at
 * construction and again on appearanceChanged, palette changes and layout-direction changes, so
 * the colours and the back arrow's direction follow the current theme and direction.
 */
#include "features/home/widgets/home_placeholder_view.h"

#include "features/home/models/navigation_item.h"
#include "features/home/widgets/home_icons.h"
#include "ui/shell/my_app.h"
#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

HomePlaceholderView::HomePlaceholderView(const QString& route, bool withBackButton, QWidget* parent)
    : QWidget(parent), route_(route)
{
    setObjectName(QStringLiteral("homePlaceholder"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // Without a back button, back_ stays null, and refresh checks for that.
    if (withBackButton) {
        back_ = new QToolButton(this);
        back_->setObjectName(QStringLiteral("homePlaceholderBack"));
        back_->setAutoRaise(true);
        back_->setIconSize(QSize(24, 24));
        back_->setCursor(Qt::PointingHandCursor);
        connect(back_, &QToolButton::clicked, this, &HomePlaceholderView::backRequested);
        auto* bar = new QHBoxLayout;
        bar->addWidget(back_);
        bar->addStretch();
        outer->addLayout(bar);
    }
    // The stretches before the picture and after the description centre the content vertically.
    outer->addStretch();
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    outer->addWidget(picture_);
    outer->addSpacing(12);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("homePlaceholderTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont font = title_->font();
    font.setPixelSize(22);
    font.setBold(true);
    title_->setFont(font);
    outer->addWidget(title_);
    description_ = new QLabel(this);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    outer->addWidget(description_);
    outer->addStretch();
    // With no MyApp instance nothing is connected, but palette and direction changes still reach
    // changeEvent.
    if (MyApp* app = MyApp::instance()) connect(app, &MyApp::appearanceChanged, this, &HomePlaceholderView::refresh);
    refresh();
}

QString HomePlaceholderView::title() const
{
    return title_->text();
}

void HomePlaceholderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) refresh();
}

void HomePlaceholderView::refresh()
{
    // For an unknown route the dashboard icon is shown, the route string becomes the title and the
    // description is left empty.
    const std::optional<NavigationItem> item = HomeNavigation::itemFor(route_);
    const QColor primary = palette().color(QPalette::Highlight);
    picture_->setPixmap(homeIcon(item ? item->icon : HomeIcon::dashboard, primary, 56).pixmap(56, 56));
    title_->setText(item ? item->title : route_);
    // A description equal to the title is dropped, so the same text is not shown twice.
    description_->setText(item && item->description != item->title ? item->description : QString());
    QPalette muted = description_->palette();
    muted.setColor(QPalette::WindowText, adaptiveMutedText(this));
    description_->setPalette(muted);
    // The arrow is mirrored in right-to-left layouts, so it points towards the start side.
    if (back_) back_->setIcon(homeIcon(HomeIcon::arrowBack, palette().color(QPalette::WindowText), 24, isRightToLeft()));
}

/*
 * Shared pieces of the password screens. AuthAppBar is a 56 px bar with a back button and a title
 * label. The bar watches the title through an event filter, and a left press held 500 ms fires the
 * long-press callback. buildAuthFormPage lays the bar above a scroll area holding a centred column
 * at most 460 px wide and hands that column back for the screen's fields. closeAuthScreen leaves a
 * screen either by popping the navigator or by closing its window. showAccountState copies the
 * shared UserProvider's error and loading flag into a screen's label, button and spinner.
 */
#include "features/auth/widgets/auth_form_parts.h"

#include "app/app_providers.h"
#include "features/auth/providers/user_provider.h"
#include "ui/routing/navigation_keys.h"
#include "ui/routing/scroll_behavior.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

AuthAppBar::AuthAppBar(const QString& title, std::function<void()> onBack, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("authAppBar"));
    setProperty("appBar", true);
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("backButton"));
    back_->setAutoRaise(true);
    back_->setIcon(ui::icon(ui::Icon::arrowBack, palette().color(QPalette::HighlightedText), 24));
    back_->setIconSize(QSize(24, 24));
    back_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px; }"));
    back_->setCursor(Qt::PointingHandCursor);
    // onBack is captured by value and checked, so an empty function makes the arrow do nothing.
    connect(back_, &QToolButton::clicked, this, [onBack] { if (onBack) onBack(); });
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    title_->installEventFilter(this);
    row->addWidget(back_);
    row->addWidget(title_, 1);

    longPress_.setSingleShot(true);
    longPress_.setInterval(500);
    // The callback is read when the timer fires, so setOnTitleLongPress may be called after
    // construction, and an unset callback does nothing.
    connect(&longPress_, &QTimer::timeout, this, [this] { if (onLongPress_) onLongPress_(); });
}

bool AuthAppBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == title_) {
        // Only a left press arms the timer; releasing or leaving the title before 500 ms stops it,
        // so no long press fires.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            longPress_.start();
        else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave)
            longPress_.stop();
    }
    // The base result is returned, so the title still gets every event it watches.
    return QFrame::eventFilter(watched, event);
}

void closeAuthScreen(QWidget* screen)
{
    if (!screen) return;
    AppNavigator* navigator = navigatorOf(screen);
    // Pops only when this screen is the top page and a page lies below it; otherwise a top-level
    // screen is closed, and an embedded one is left alone.
    if (navigator && navigator->currentWidget() == screen && navigator->canPop()) {
        navigator->pop();
        return;
    }
    if (screen->isWindow()) screen->close();
}

QVBoxLayout* buildAuthFormPage(QWidget* screen, AuthAppBar* bar, const QString& heading, const QString& line)
{
    auto* page = new QVBoxLayout(screen);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(bar);

    // The scroll area lets a tall form scroll in a short window instead of being squeezed.
    auto* scroll = new QScrollArea(screen);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* vertical = new QVBoxLayout(inner);
    vertical->setContentsMargins(24, 32, 24, 32);
    auto* centre = new QHBoxLayout;
    auto* content = new QWidget(inner);
    content->setMaximumWidth(460);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new QLabel(heading, content);
    title->setObjectName(QStringLiteral("formHeading"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700;"));
    column->addWidget(title);
    auto* explanation = new QLabel(line, content);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    explanation->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(adaptiveMutedText(content).name()));
    column->addWidget(explanation);
    column->addSpacing(10);
    // Stretches on both sides centre the column and keep it at its 460 px cap on wide windows.
    centre->addStretch();
    centre->addWidget(content, 1);
    centre->addStretch();
    // Vertical stretches centre the form when it is shorter than the view.
    vertical->addStretch();
    vertical->addLayout(centre);
    vertical->addStretch();
    scroll->setWidget(inner);
    MyCustomScrollBehavior::apply(scroll);
    page->addWidget(scroll, 1);
    return column;
}

void showAccountState(QLabel* error, QWidget* button, QWidget* progress)
{
    // The state comes from the app-wide provider, so every screen calling this shows the same
    // account error and loading flag.
    const UserProvider& users = AppProviders::instance().userProvider();
    error->setText(users.error().value_or(QString()));
    error->setVisible(users.error().has_value());
    // The button and the spinner are never visible together.
    button->setVisible(!users.isLoading());
    progress->setVisible(users.isLoading());
}

/*
 * Keeps a list of route entries, each with its arguments and a lazily built screen, and shows the
 * last one in the stacked widget. Every stack change edits the list first and then calls
 * showTop(), which builds the top screen through its route factory if it has none and emits
 * routeChanged. Screens that leave the list are removed from the widget and deleted later. A route
 * that is unknown, or whose factory throws or returns null, is logged and shown as a
 * GlobalErrorView that leads back to "/login".
 */
#include "ui/shell/app_navigator.h"

#include "core/l10n/app_localizations.h"
#include "core/services/error_logger.h"
#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

AppNavigator::AppNavigator(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("rootNavigator"));
}

void AppNavigator::setRoutes(const QHash<QString, ScreenFactory>& routes)
{
    // Replaces every route factory; entries already on the stack keep their screens.
    routes_ = routes;
}

void AppNavigator::setRoute(const QString& name, ScreenFactory factory)
{
    routes_.insert(name, std::move(factory));
}

bool AppNavigator::hasRoute(const QString& name) const
{
    return routes_.contains(name);
}

QWidget* AppNavigator::build(const QString& route, const QVariant& arguments)
{
    try {
        auto it = routes_.constFind(route);
        if (it == routes_.constEnd())
            throw std::runtime_error(("No screen for the route " + route).toStdString());
        // Exceptions derived from std::exception thrown by the factory land in the same handler as
        // the two thrown here.
        QWidget* screen = it.value()(arguments);
        if (!screen) throw std::runtime_error(("The route " + route + " built no screen").toStdString());
        screen->setProperty("route", route);
        return screen;
    } catch (const std::exception& error) {
        ErrorLogger::handleViewError(QString::fromUtf8(error.what()), ErrorLogger::currentStackTrace());
    }
    // The error view gets this navigator as its fallback target and is tagged with the route it
    // stands in for.
    auto* fallback = new GlobalErrorView(this);
    fallback->setProperty("route", route);
    return fallback;
}

void AppNavigator::showTop()
{
    if (entries_.isEmpty()) return;
    Entry& top = entries_.last();
    // The screen is a QPointer, so one deleted elsewhere reads null here and is built again;
    // entries below the top stay unbuilt until they are shown.
    if (!top.screen) {
        top.screen = build(top.route, top.arguments);
        addWidget(top.screen);
    }
    setCurrentWidget(top.screen);
    emit routeChanged(top.route);
}

void AppNavigator::pushNamed(const QString& route, const QVariant& arguments)
{
    entries_.append({route, arguments, nullptr});
    showTop();
}

void AppNavigator::replaceAll(const QString& route, const QVariant& arguments)
{
    const QList<Entry> old = entries_;
    entries_.clear();
    entries_.append({route, arguments, nullptr});
    // The new screen is shown before the old ones are removed, so the stack never switches to an
    // old screen in between.
    showTop();
    for (const Entry& e : old) {
        if (e.screen) {
            removeWidget(e.screen);
            // deleteLater rather than delete: the call may come from a click handler inside one of
            // these screens, such as the error view's buttons.
            e.screen->deleteLater();
        }
    }
}

void AppNavigator::replaceTop(const QString& route, const QVariant& arguments)
{
    if (entries_.isEmpty()) {
        pushNamed(route, arguments);
        return;
    }
    const Entry old = entries_.takeLast();
    entries_.append({route, arguments, nullptr});
    showTop();
    if (old.screen) {
        removeWidget(old.screen);
        old.screen->deleteLater();
    }
}

void AppNavigator::pop()
{
    // canPop() needs at least two entries, so the last route always stays.
    if (!canPop()) return;
    const Entry old = entries_.takeLast();
    showTop();
    if (old.screen) {
        removeWidget(old.screen);
        old.screen->deleteLater();
    }
}

void AppNavigator::rebuildAll()
{
    for (Entry& e : entries_) {
        // Screens that follow the appearance themselves keep their state.
        if (e.screen && !e.screen->property("followsAppearance").toBool()) {
            removeWidget(e.screen);
            e.screen->deleteLater();
            // Only the top is built again by showTop(); lower entries are rebuilt when a pop
            // uncovers them.
            e.screen = nullptr;
        }
    }
    showTop();
}

QString AppNavigator::currentRoute() const
{
    return entries_.isEmpty() ? QString() : entries_.last().route;
}

QVariant AppNavigator::currentArguments() const
{
    return entries_.isEmpty() ? QVariant() : entries_.last().arguments;
}

QStringList AppNavigator::routeStack() const
{
    QStringList out;
    for (const Entry& e : entries_) out << e.route;
    return out;
}

GlobalErrorView::GlobalErrorView(AppNavigator* navigator, QWidget* parent)
    : QWidget(parent), builtWith_(navigator)
{
    setObjectName(QStringLiteral("globalErrorView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    outer->addWidget(icon);
    outer->addSpacing(16);
    auto* message = new QLabel(tr3("Une erreur est survenue. Veuillez réessayer.", "An error occurred. Please try again.",
                                   "حدث خطأ. يرجى المحاولة مرة أخرى."), this);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    outer->addWidget(message);
    outer->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    auto* back = new QPushButton(tr3("Retour à la connexion", "Return to login", "العودة إلى تسجيل الدخول"), this);
    back->setObjectName(QStringLiteral("returnToLogin"));
    auto* restart = new QPushButton(tr3("Redémarrer", "Restart", "إعادة التشغيل"), this);
    restart->setObjectName(QStringLiteral("restart"));
    restart->setProperty("outlined", true);
    row->addWidget(back);
    row->addWidget(restart);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    connect(back, &QPushButton::clicked, this, [this] {
        // The navigator as it is now: the one this view sits in.
        AppNavigator* current = nullptr;
        for (QWidget* w = parentWidget(); w && !current; w = w->parentWidget()) current = qobject_cast<AppNavigator*>(w);
        // With no navigator ancestor, the one that built the view is used; it may itself be gone.
        returnToLogin(current ? current : builtWith_.data());
    });
    // Restart takes the same path as the back button but always uses the navigator that built the
    // view.
    connect(restart, &QPushButton::clicked, this, [this] { returnToLogin(builtWith_.data()); });
}

void GlobalErrorView::returnToLogin(AppNavigator* navigator)
{
    // With no navigator left, only a message bar is shown and the stack stays as it is.
    if (!navigator) {
        ui::MessageBar::show(this, tr3("Réessayer", "Retry", "إعادة المحاولة"));
        return;
    }
    navigator->replaceAll(QStringLiteral("/login"));
}

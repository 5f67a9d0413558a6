#pragma once

#include "core/models/user.h"
#include "features/auth/widgets/overlay_dialog.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

// "Permission required" with the sentence of what was refused; closes by
// itself after 3 seconds, with "OK", or by a tap outside.
class PermissionDeniedDialog : public OverlayDialog
{
    Q_OBJECT
public:
    static constexpr int kAutoCloseMs = 3000;

    PermissionDeniedDialog(QWidget* host, const QString& message);
    QString message() const { return message_; }
    bool isAutoCloseRunning() const { return autoClose_.isActive(); }

private:
    QString message_;
    QTimer autoClose_;
};

// The checks that screens make before opening a route or acting on a
// reminder, with the denial dialog.
class PermissionUi
{
public:
    PermissionUi() = delete;

    // Shows the dialog over the window of context and returns at once; the
    // dialog's finished() tells when it has closed. With popCurrentRoute the
    // current route is closed first when the navigator can go back. Nothing
    // happens when context is gone.
    static QPointer<PermissionDeniedDialog> showDeniedDialog(
        QWidget* context, const QString& actionLabel = QStringLiteral("perform this action"),
        bool popCurrentRoute = false, const std::optional<QString>& route = std::nullopt);
    // True when the current user may open the route; otherwise starts the
    // denial dialog and answers false.
    static bool guardRoute(QWidget* context, const QString& route);
    static bool canOpenReminder(const std::optional<User>& user, const QString& actionKey);

    // "Your <role> account cannot open this screen." with a route, else the
    // refused action's sentence. No user counts as a cashier.
    static QString deniedText(const QString& actionLabel, const std::optional<QString>& route);
};

// Shown by the route guard in place of a refused screen: closes its own
// page and shows the denial dialog.
class PermissionDeniedRouteHandler : public QWidget
{
    Q_OBJECT
public:
    explicit PermissionDeniedRouteHandler(const QString& route, QWidget* parent = nullptr);
    QString route() const { return route_; }

private:
    QString route_;
};

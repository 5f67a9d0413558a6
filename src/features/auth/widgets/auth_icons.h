#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The small line icons of the login and password screens, drawn in one
// colour on a 24-unit grid.
enum class AuthIcon
{
    Person,
    Lock,
    Visibility,
    VisibilityOff,
    Dns,
    Storefront,
    Login,
    ArrowForward,
    ArrowBack,
    Check,
    Refresh,
    ErrorOutline,
    Security,
    Email,
};

QPixmap authIconPixmap(AuthIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
QIcon authIcon(AuthIcon icon, const QColor& color, int size = 24);

/*
 * Builds a centred placeholder page with the screen's name, a localized notice and a Back button
 * that starts hidden. The button's visibility is settled once the page sits in a navigator, and a
 * click pops that navigator.
 */
#include "ui/routing/pending_screen.h"

#include "core/l10n/app_localizations.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PendingScreen::PendingScreen(const QString& screenName, QWidget* parent) : QWidget(parent), screenName_(screenName)
{
    setObjectName(QStringLiteral("pendingScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch();
    auto* name = new QLabel(screenName, this);
    name->setObjectName(QStringLiteral("pendingScreenName"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    column->addWidget(name);
    auto* line = new QLabel(tr3("Cet écran n'est pas encore disponible.", "This screen is not available yet.",
                                "هذه الشاشة غير متوفرة بعد."),
                            this);
    line->setAlignment(Qt::AlignCenter);
    // The muted colour is read once here, so it follows the theme only when the screen is built
    // again.
    line->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(this).name()));
    column->addWidget(line);
    auto* back = new QPushButton(tr3("Retour", "Back", "رجوع"), this);
    back->setObjectName(QStringLiteral("pendingBack"));
    back->setProperty("outlined", true);
    back->hide();
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(back, &QPushButton::clicked, this, [this] {
        // Checked again at click time, so the last remaining route of a stack is never popped.
        if (AppNavigator* navigator = navigatorOf(this); navigator && navigator->canPop()) navigator->pop();
    });
    // Offered only when there is a page to go back to.
    QTimer::singleShot(0, back, [this, back] {
        AppNavigator* navigator = navigatorOf(this);
        back->setVisible(navigator && navigator->canPop() && navigator->currentWidget() == this);
    });
}

/*
 * Configures the shared transaction screen for purchases, titled Purchase Invoice and coloured
 * with the current theme's primary and secondary colours.
 */
#include "features/pos/screens/achat_screen.h"

#include "ui/theme/app_theme.h"

AchatScreen::AchatScreen(QWidget* parent)
    : CommonTransactionScreen(TransactionType::purchase, QStringLiteral("Purchase Invoice"), AppTheme::current().primary,
                              AppTheme::current().secondary, std::nullopt, parent)
{
}

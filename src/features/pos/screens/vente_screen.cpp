/*
 * The common transaction entry screen for sales, titled "Sale Invoice", in the theme's primary and
 * secondary colours.
 */
#include "features/pos/screens/vente_screen.h"

#include "ui/theme/app_theme.h"

VenteScreen::VenteScreen(QWidget* parent)
    : CommonTransactionScreen(TransactionType::sale, QStringLiteral("Sale Invoice"), AppTheme::current().primary,
                              AppTheme::current().secondary, std::nullopt, parent)
{
}

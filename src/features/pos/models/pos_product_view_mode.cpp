/*
 * Maps each product view mode to its preference name and back, with categories as the fallback
 * both ways.
 */
#include "features/pos/models/pos_product_view_mode.h"

QString posProductViewModeName(PosProductViewMode mode)
{
    switch (mode) {
    case PosProductViewMode::list: return QStringLiteral("list");
    case PosProductViewMode::favorites: return QStringLiteral("favorites");
    // Breaking out sends categories and any value outside the enum to the same return.
    case PosProductViewMode::categories: break;
    }
    return QStringLiteral("categories");
}

PosProductViewMode posProductViewModeFromName(const QString& name)
{
    if (name == QLatin1String("list")) return PosProductViewMode::list;
    if (name == QLatin1String("favorites")) return PosProductViewMode::favorites;
    return PosProductViewMode::categories;
}

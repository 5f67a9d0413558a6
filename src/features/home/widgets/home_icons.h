#pragma once

// The home's pictures are the shared icon set; these names stay for the
// callers that still use them.
#include "features/home/models/navigation_item.h"
#include "ui/widgets/icons.h"

inline QIcon homeIcon(HomeIcon icon, const QColor& color, int size = 24, bool mirrored = false)
{
    return ui::icon(icon, color, size, mirrored);
}

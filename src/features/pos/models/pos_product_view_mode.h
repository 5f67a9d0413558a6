#pragma once

#include <QString>

// The views of the selling screen's product area, kept by name in the
// preferences.
enum class PosProductViewMode { categories, list, favorites };

QString posProductViewModeName(PosProductViewMode mode);
// The mode of that name; any other text gives `categories`.
PosProductViewMode posProductViewModeFromName(const QString& name);

#pragma once

#include "features/home/models/navigation_item.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Line pictures drawn on a 24-unit grid in one colour. `mirrored` flips
// them for right-to-left layouts (chevrons and arrows only).
void paintHomeIcon(QPainter& painter, HomeIcon icon, const QRectF& target, const QColor& color,
                   bool mirrored = false);
QIcon homeIcon(HomeIcon icon, const QColor& color, int size = 24, bool mirrored = false);

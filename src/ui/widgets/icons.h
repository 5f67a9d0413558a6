#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace ui {

// The line pictures of the program, drawn in one colour on a 24-unit grid.
enum class Icon
{
    // Navigation, header and sidebar.
    analytics,
    dashboard,
    payments,
    history,
    lineChart,
    bookmark,
    receipt,
    category,
    box,
    handyman,
    target,
    factory,
    storefront,
    people,
    truck,
    groups,
    computer,
    givingHand,
    robot,
    qrCode,
    gear,
    search,
    person,
    bell,
    pointOfSale,
    chevronStart,
    arrowBack,
    arrowForward,
    lowStock,
    sales,
    // Forms and sign-in.
    lock,
    visibility,
    visibilityOff,
    dns,
    shopFront,
    login,
    check,
    refresh,
    errorOutline,
    security,
    email,
    // Lists, orders and editing.
    factoryFilled,
    add,
    remove,
    play,
    block,
    checkCircle,
    recipe,
    order,
    output,
    money,
    layers,
    calendar,
    flag,
    dragHandle,
    trash,
    pencil,
    swap,
    // Files.
    download,
    print,
    folder,
    folderOff,
    file,
    image,
    archive,
    hourglass,
    // Selling screen.
    star,
    gridView,
    tableRows,
    palette,
    warehouse,
    cart,
    close,

    // Other names of the same pictures.
    trendingUp = sales,
    warning = lowStock,
    error = errorOutline,
    inventory = box,
};

// Pictures with a direction (chevrons and arrows), which `mirrored` flips.
bool hasDirection(Icon icon);

// Draws the picture centred in `target`, scaled to its shorter side.
// `mirrored` flips the pictures with a direction, for right-to-left layouts.
void paintIcon(QPainter& painter, Icon icon, const QRectF& target, const QColor& color, bool mirrored = false);
QPixmap pixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0, bool mirrored = false);
// Pixmaps for ratios 1 and 2.
QIcon icon(Icon icon, const QColor& color, int size = 24, bool mirrored = false);

}  // namespace ui

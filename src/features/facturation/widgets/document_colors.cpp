/*
 * Maps each document status and type to one colour, one kit icon and one icon name through two
 * tables indexed by the enumerator's integer value. Each public getter looks up the row with
 * look() and returns one field, so every screen that calls them gets the same colour and icon for
 * a value; tints and localised labels are derived alongside.
 */
#include "features/facturation/widgets/document_colors.h"

#include "core/l10n/app_localizations.h"

namespace doccolors {

namespace {

// One row of either table.
struct Look
{
    // Given to QColor::fromRgb, which ignores the alpha bits, so each colour comes out opaque.
    QRgb color;
    ui::Icon icon;
    // Kept beside the kit icon and returned as text by the IconName getters.
    const char* iconName;
};

// In enumeration order; the kit's pictures stand in for the Material names.
const Look kStatusLooks[] = {
    {0x9E9E9E, ui::Icon::pencil, "edit_note"},                    // draft
    {0x2196F3, ui::Icon::checkCircle, "check_circle_outline"},    // validated
    {0xFF9800, ui::Icon::hourglass, "schedule"},                  // pendingApproval
    {0x4CAF50, ui::Icon::security, "verified"},                   // approved
    {0x00BCD4, ui::Icon::order, "receipt"},                       // partiallyInvoiced
    {0x009688, ui::Icon::receipt, "receipt_long"},                // invoiced
    {0x03A9F4, ui::Icon::output, "local_shipping_outlined"},      // partiallyDelivered
    {0x8BC34A, ui::Icon::truck, "local_shipping"},                // delivered
    {0x4CAF50, ui::Icon::payments, "payments"},                   // paid
    {0xCDDC39, ui::Icon::money, "payment"},                       // partiallyPaid
    {0xF44336, ui::Icon::errorOutline, "error_outline"},          // overdue
    {0x9E9E9E, ui::Icon::block, "cancel"},                        // cancelled
};

// Also in enumeration order: row n belongs to the type whose integer value is n.
const Look kTypeLooks[] = {
    {0x9C27B0, ui::Icon::file, "description_outlined"},     // quote
    {0x2196F3, ui::Icon::pointOfSale, "shopping_cart"},     // salesOrder
    {0x3F51B5, ui::Icon::storefront, "shopping_bag"},       // purchaseOrder
    {0x009688, ui::Icon::truck, "local_shipping"},          // deliveryNote
    {0x4CAF50, ui::Icon::box, "inventory_2"},               // goodsReceipt
    {0xFF9800, ui::Icon::receipt, "receipt_long"},          // salesInvoice
    {0xFF5722, ui::Icon::order, "receipt"},                 // purchaseInvoice
    {0xE91E63, ui::Icon::swap, "assignment_return"},        // creditNote
    {0x795548, ui::Icon::arrowBack, "keyboard_return"},     // customerReturn
    {0x607D8B, ui::Icon::refresh, "undo"},                  // supplierReturn
    {0xFFC107, ui::Icon::pencil, "edit_note"},              // correctiveInvoice
};

// There is no range check, so the value must be a declared enumerator for the index to fall inside
// the table.
const Look& look(DocumentStatus s) { return kStatusLooks[int(s)]; }
const Look& look(DocumentType t) { return kTypeLooks[int(t)]; }

}  // namespace

QColor statusColor(DocumentStatus status) { return QColor::fromRgb(look(status).color); }
ui::Icon statusIcon(DocumentStatus status) { return look(status).icon; }
QString statusIconName(DocumentStatus status) { return QString::fromLatin1(look(status).iconName); }

QColor typeColor(DocumentType type) { return QColor::fromRgb(look(type).color); }
ui::Icon typeIcon(DocumentType type) { return look(type).icon; }
QString typeIconName(DocumentType type) { return QString::fromLatin1(look(type).iconName); }

QColor tinted(const QColor& color, qreal opacity)
{
    QColor c = color;
    // Scales the existing alpha rather than replacing it: an opaque colour at 0.10 gets alpha
    // 0.10, and one already at 0.5 gets 0.05.
    c.setAlphaF(color.alphaF() * opacity);
    return c;
}

QColor selectedRowBackground(bool darkTheme, const QColor& primary)
{
    // On a light theme the fixed mint is used whatever primary is.
    return darkTheme ? tinted(primary, 0.28) : kMint;
}

QString statusLabel(DocumentStatus status)
{
    // Reads the active locale name at each call, so labels follow a change of language.
    return documentkind::nameInLanguage(status, AppLocalizations::of().localeName());
}

QString typeLabel(DocumentType type)
{
    return documentkind::nameInLanguage(type, AppLocalizations::of().localeName());
}

}  // namespace doccolors

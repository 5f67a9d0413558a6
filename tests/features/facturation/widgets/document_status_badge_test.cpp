/*
 * Checks the colour and icon that doccolors gives every document status and type, and how
 * DocumentStatusBadge picks its label by language, moves its icon to the right-hand side in a
 * right-to-left layout and paints a pill whose size matches sizeFor. LanguageScope sets the active
 * language for its own lifetime. Each expected-colour table is first compared in size with
 * documentkind's full list, so a status or type added to the enum fails here until it is given a
 * row.
 */
#include "core/l10n/app_localizations.h"
#include "features/facturation/widgets/document_colors.h"
#include "features/facturation/widgets/document_status_badge.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Sets the active language while it lives and sets French again when it ends, so later tests in
// the binary start from the same language.
struct LanguageScope
{
    explicit LanguageScope(const QString& code) { AppLocalizations::setActive(code); }
    // Always sets "fr", whatever language was active before the scope began.
    ~LanguageScope() { AppLocalizations::setActive(QStringLiteral("fr")); }
};

}  // namespace

TEST(DocumentColorsTest, EveryStatusAndKindHasItsColourAndPicture)
{
    const QList<std::pair<DocumentStatus, QRgb>> statuses = {
        {DocumentStatus::draft, 0x9E9E9E},          {DocumentStatus::validated, 0x2196F3},
        {DocumentStatus::pendingApproval, 0xFF9800}, {DocumentStatus::approved, 0x4CAF50},
        {DocumentStatus::partiallyInvoiced, 0x00BCD4}, {DocumentStatus::invoiced, 0x009688},
        {DocumentStatus::partiallyDelivered, 0x03A9F4}, {DocumentStatus::delivered, 0x8BC34A},
        {DocumentStatus::paid, 0x4CAF50},           {DocumentStatus::partiallyPaid, 0xCDDC39},
        {DocumentStatus::overdue, 0xF44336},        {DocumentStatus::cancelled, 0x9E9E9E},
    };
    // The tables below are checked entry by entry, so this size check is what makes sure that no
    // status is missing from them.
    ASSERT_EQ(statuses.size(), documentkind::allStatuses().size());
    for (const auto& [status, rgb] : statuses)
        EXPECT_EQ(doccolors::statusColor(status).rgb() & 0xFFFFFF, rgb) << documentkind::valueName(status).toStdString();
    // The pairs that share a colour are told apart by their picture.
    EXPECT_NE(doccolors::statusIcon(DocumentStatus::draft), doccolors::statusIcon(DocumentStatus::cancelled));
    EXPECT_NE(doccolors::statusIcon(DocumentStatus::approved), doccolors::statusIcon(DocumentStatus::paid));
    EXPECT_EQ(doccolors::statusIconName(DocumentStatus::draft), "edit_note");
    EXPECT_EQ(doccolors::statusIconName(DocumentStatus::cancelled), "cancel");

    const QList<std::pair<DocumentType, QRgb>> types = {
        {DocumentType::quote, 0x9C27B0},          {DocumentType::salesOrder, 0x2196F3},
        {DocumentType::purchaseOrder, 0x3F51B5},  {DocumentType::deliveryNote, 0x009688},
        {DocumentType::goodsReceipt, 0x4CAF50},   {DocumentType::salesInvoice, 0xFF9800},
        {DocumentType::purchaseInvoice, 0xFF5722}, {DocumentType::creditNote, 0xE91E63},
        {DocumentType::customerReturn, 0x795548}, {DocumentType::supplierReturn, 0x607D8B},
        {DocumentType::correctiveInvoice, 0xFFC107},
    };
    // Same completeness check as for the statuses, against documentkind::allTypes.
    ASSERT_EQ(types.size(), documentkind::allTypes().size());
    for (const auto& [type, rgb] : types) EXPECT_EQ(doccolors::typeColor(type).rgb() & 0xFFFFFF, rgb);
}

TEST(DocumentStatusBadgeTest, LabelFollowsTheLanguageAndThePictureLeads)
{
    struct Case
    {
        QString language;
        DocumentStatus status;
        QString label;
    };
    // The German case expects the English name, so a language with no names of its own falls back
    // to English.
    const QList<Case> cases = {
        {"fr", DocumentStatus::draft, documentkind::nameInLanguage(DocumentStatus::draft, "fr")},
        {"en", DocumentStatus::paid, documentkind::nameInLanguage(DocumentStatus::paid, "en")},
        {"ar", DocumentStatus::cancelled, documentkind::nameInLanguage(DocumentStatus::cancelled, "ar")},
        {"de", DocumentStatus::overdue, documentkind::nameInLanguage(DocumentStatus::overdue, "en")},
    };
    for (const Case& c : cases) {
        // The language is passed in directly here, so these badges do not depend on the globally
        // active language.
        DocumentStatusBadge badge(c.status, nullptr, c.language);
        EXPECT_EQ(badge.text(), c.label) << c.language.toStdString();
        EXPECT_EQ(badge.color(), doccolors::statusColor(c.status));
        // Every status is expected to use the same fill opacity; only the colour changes from one
        // status to another.
        EXPECT_DOUBLE_EQ(badge.fillOpacity(), 0.12);
    }

    // Arabic: the whole screen runs right to left, so the picture stands on the right;
    // the colours stay as they are.
    LanguageScope arabic(QStringLiteral("ar"));
    // Both badges take the label from the active language (Arabic). Only rtl is given a
    // right-to-left direction, so any difference between the two comes from the direction alone.
    DocumentStatusBadge ltr(DocumentStatus::overdue);
    DocumentStatusBadge rtl(DocumentStatus::overdue);
    rtl.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(rtl.text(), documentkind::nameInLanguage(DocumentStatus::overdue, "ar"));
    EXPECT_EQ(rtl.color(), ltr.color());
    // The size hint must leave more room than the text alone needs, because it also has to fit the
    // icon and the padding.
    EXPECT_GT(rtl.sizeHint().width(), rtl.fontMetrics().horizontalAdvance(rtl.text()));
    // Both badges are resized to their size hints before their margins are compared.
    ltr.resize(ltr.sizeHint());
    rtl.resize(rtl.sizeHint());
    // The label is pushed away from the side the picture takes.
    EXPECT_GT(ltr.contentsMargins().left(), ltr.contentsMargins().right());
    // Mirrored: the wider margin is now on the right, where the icon sits.
    EXPECT_LT(rtl.contentsMargins().left(), rtl.contentsMargins().right());
}

// Paints every status into a 300×40 image and checks that the returned pill rectangle matches what
// sizeFor announced for the same font and language.
TEST(DocumentStatusBadgeTest, DelegatePaintingFitsTheSizeItAnnounces)
{
    QImage img(300, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    const QFont base;
    for (const DocumentStatus s : documentkind::allStatuses()) {
        const QRect pill = DocumentStatusBadge::paint(p, QRect(0, 0, 300, 40), s, Qt::AlignRight, false, base, "fr");
        EXPECT_EQ(pill.size(), DocumentStatusBadge::sizeFor(s, base, "fr"));
        // Aligned right in a rectangle that starts at 0 and is 300 wide, so the pill's right edge
        // is at 299, because QRect::right() is x + width − 1.
        EXPECT_EQ(pill.right(), 299);
        // With the mirror flag set, the same right alignment puts the pill against the left edge
        // instead.
        const QRect mirrored = DocumentStatusBadge::paint(p, QRect(0, 0, 300, 40), s, Qt::AlignRight, true, base, "fr");
        EXPECT_EQ(mirrored.left(), 0);
    }
}

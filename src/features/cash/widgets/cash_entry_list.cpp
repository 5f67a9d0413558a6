/*
 * Gives the cash screen's entries to list views and paints each one as a rounded tile.
 * CashEntryModel stores the entries, a user-id-to-name map and the currency, all replaced together
 * by reset. It gets each field through its own role: labels, formatted money, date text, user
 * name, reason, description and balance-after text. CashEntryDelegate reads only these roles.
 * Tiles are fixed-height in compact mode; full tiles grow with an optional reason line and a
 * Markdown description. The delegate's sizeHint and paint must agree on the column widths so the
 * measured description fits the area it is painted into.
 */
#include "features/cash/widgets/cash_entry_list.h"

#include "core/l10n/app_localizations.h"
#include "features/cash/widgets/cash_description_markdown.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QPainter>
#include <QTextDocument>
#include <cmath>

void CashEntryModel::reset(const QList<cashfig::Entry>& entries, const QHash<qint64, QString>& userNames,
                           const QString& currency)
{
    // Replacing all three members inside one model reset makes attached views drop and re-query
    // every row at once.
    beginResetModel();
    entries_ = entries;
    userNames_ = userNames;
    currency_ = currency;
    endResetModel();
}

int CashEntryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant CashEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const cashfig::Entry& e = entries_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    // The display role returns the type label too, so a plain view shows the entry type.
    case TypeLabelRole: return cashfig::typeLabel(e.typeKey());
    case AmountRole: return e.shownAmount();
    case AmountTextRole: return cashfig::money(e.shownAmount(), currency_);
    case WhenTextRole: return e.when().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // Users missing from the map show as "Unknown".
    case UserNameRole: return userNames_.value(e.userId(), QStringLiteral("Unknown"));
    // Expense records have no movement reason, description or balance, so these roles give empty
    // text for them. The delegate then skips those lines.
    case ReasonRole: return e.isExpense ? QString() : e.movement.reason.value_or(QString());
    case DescriptionRole: return e.isExpense ? QString() : e.movement.description.value_or(QString());
    case BalanceTextRole:
        return e.isExpense ? QString()
                           : AppLocalizations::of().text("Solde après", "Balance After", "الرصيد بعد") + QStringLiteral(": ")
                + cashfig::money(e.movement.balanceAfter, currency_);
    case IncomingRole: return e.isIncoming();
    case IsExpenseRole: return e.isExpense;
    default: return {};
    }
}

namespace {
const QColor kGreen(0x38, 0x8E, 0x3C);
const QColor kRed(0xD3, 0x2F, 0x2F);
}  // namespace

QSize CashEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Compact tiles are always 48 px high, whatever their content.
    if (compact_) return {option.rect.width(), 48};
    int h = 60;
    if (!index.data(CashEntryModel::ReasonRole).toString().isEmpty()) h += 18;
    const QString description = index.data(CashEntryModel::DescriptionRole).toString();
    if (!description.isEmpty()) {
        // The description column is the row width minus 8 px of card margins, 48 px for the icon
        // and 140 px for the amount column, and at least 80 px. Example: a 400 px row gives 204
        // px. Paint's text rectangle has the same width.
        const int width = std::max(80, option.rect.width() - 8 - 48 - 140);
        auto doc = CashTransactionDescriptionMarkdown::styledDocument(description, true, option.font, option.palette.color(QPalette::Text));
        doc->setTextWidth(width);
        // The 60 px base covers label, date and padding. A reason adds 18 px, and a description
        // adds its laid-out height plus 4 px.
        h += int(std::ceil(doc->size().height())) + 4;
    }
    return {option.rect.width(), h};
}

void CashEntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(4, 3, -4, -3);
    p->setPen(QPen(QColor(0, 0, 0, 25)));
    p->setBrush(option.palette.base());
    p->drawRoundedRect(r, 8, 8);
    const bool rtl = option.direction == Qt::RightToLeft;
    const double amount = index.data(CashEntryModel::AmountRole).toDouble();
    // Compact tiles colour by the amount's sign, with zero counted as green. Full tiles use the
    // entry's incoming flag.
    const bool green = compact_ ? amount >= 0 : index.data(CashEntryModel::IncomingRole).toBool();
    const QColor colour = green ? kGreen : kRed;

    const int iconSize = 28;
    // In right-to-left layouts the icon and text columns are mirrored: the icon sits at the right
    // edge and the 140 px amount column at the left.
    QRect iconRect(rtl ? r.right() - 10 - iconSize : r.left() + 10, r.top() + 10, iconSize, iconSize);
    p->setPen(Qt::NoPen);
    p->setBrush(withOpacity(colour, 0.12));
    p->drawEllipse(iconRect);
    ui::paintIcon(*p, green ? ui::Icon::trendingUp : ui::Icon::remove, iconRect.adjusted(6, 6, -6, -6), colour);

    const int textStart = iconSize + 20;
    QRect text = r.adjusted(rtl ? 140 : textStart, 8, rtl ? -textStart : -140, -6);
    QFont bold = option.font;
    bold.setBold(true);
    const Qt::Alignment lead = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    const Qt::Alignment trail = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
    p->setFont(bold);
    p->setPen(option.palette.color(QPalette::Text));
    const QString label = index.data(CashEntryModel::TypeLabelRole).toString();
    p->drawText(text, lead, label);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    p->setFont(small);
    const QColor muted = withOpacity(option.palette.color(QPalette::Text), 0.6);
    if (compact_) {
        p->setPen(muted);
        p->drawText(text.adjusted(0, 18, 0, 0), lead,
                    index.data(CashEntryModel::WhenTextRole).toString().section(QLatin1Char(' '), 1));
    } else {
        const int labelWidth = QFontMetrics(bold).horizontalAdvance(label) + 10;
        QRect tag = text;
        tag.setHeight(18);
        p->setPen(muted);
        // The user name follows the bold label on the same line, 10 px past the label's width, on
        // its leading side.
        if (rtl) tag.setRight(text.right() - labelWidth); else tag.setLeft(text.left() + labelWidth);
        p->drawText(tag, lead, QStringLiteral("· ") + index.data(CashEntryModel::UserNameRole).toString());
        int y = 20;
        p->drawText(text.adjusted(0, y, 0, 0), lead, index.data(CashEntryModel::WhenTextRole).toString());
        y += 18;
        const QString reason = index.data(CashEntryModel::ReasonRole).toString();
        if (!reason.isEmpty()) {
            QFont italic = small;
            italic.setItalic(true);
            p->setFont(italic);
            p->drawText(text.adjusted(0, y, 0, 0), lead,
                        QFontMetrics(italic).elidedText(reason, Qt::ElideRight, text.width()));
            y += 18;
        }
        const QString description = index.data(CashEntryModel::DescriptionRole).toString();
        if (!description.isEmpty()) {
            auto doc = CashTransactionDescriptionMarkdown::styledDocument(description, true, option.font,
                                                                    option.palette.color(QPalette::Text));
            doc->setTextWidth(text.width());
            if (rtl) {
                QTextOption o = doc->defaultTextOption();
                o.setTextDirection(Qt::RightToLeft);
                doc->setDefaultTextOption(o);
            }
            p->save();
            p->translate(text.left(), text.top() + y);
            // The painter is moved to the description's top-left corner. The clip rectangle ends
            // at the card's bottom, so overflow cannot paint outside the tile.
            doc->drawContents(p, QRectF(0, 0, text.width(), r.bottom() - text.top() - y));
            p->restore();
        }
    }
    p->setFont(bold);
    p->setPen(colour);
    // The amount and, in full tiles, the balance-after line below it sit on the trailing side, 20
    // px apart.
    QRect right = r.adjusted(8, 10, -10, -6);
    p->drawText(right, trail, index.data(CashEntryModel::AmountTextRole).toString());
    if (!compact_) {
        p->setFont(small);
        p->setPen(muted);
        p->drawText(right.adjusted(0, 20, 0, 0), trail, index.data(CashEntryModel::BalanceTextRole).toString());
    }
    p->restore();
}

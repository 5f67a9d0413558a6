/*
 * Builds the audit trail page. From top to bottom it holds a header with an entry-count badge, a
 * search field, an export menu and a refresh button, a sideways-scrolling row of action filter
 * chips, and a stacked body that shows loading placeholders, the entry list or an empty view. All
 * data comes from the owned AuditTrailProvider: user input is passed to it, and each of its
 * changed signals runs refresh(), which works out every visible state again and rebuilds the chips
 * only when the action list or the selection differs from what is shown. AuditCardDelegate paints
 * each entry from model roles, and its sizeHint adds up the same spacings that paint uses for
 * opened cards. Exports go through the static fileSaver and fileOpener hooks, which can be
 * replaced.
 */
#include "features/settings/widgets/audit_trail_settings.h"

#include "core/platform/platform_paths.h"
#include "features/settings/models/audit_view.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/reports/audit_pdf_export.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace settingsui;

namespace {

// Height of a card's closed summary area. Both paint and sizeHint build on it, so changing it
// moves the summary row, the divider and the opened section together.
constexpr int kClosedHeight = 72;

// Picks the card icon for an action style kind. Any kind not listed here falls back to the receipt
// icon.
ui::Icon iconFor(AuditActionStyle::Kind kind)
{
    switch (kind) {
    case AuditActionStyle::Kind::Destructive: return ui::Icon::trash;
    case AuditActionStyle::Kind::Creation: return ui::Icon::add;
    case AuditActionStyle::Kind::Change: return ui::Icon::pencil;
    case AuditActionStyle::Kind::Backup: return ui::Icon::output;
    case AuditActionStyle::Kind::Restore: return ui::Icon::refresh;
    case AuditActionStyle::Kind::SignIn: return ui::Icon::login;
    case AuditActionStyle::Kind::SignOut: return ui::Icon::arrowBack;
    default: return ui::Icon::receipt;
    }
}

// Paints a 20 px high rounded pill holding the text in an 11 px demibold copy of base. The pill is
// filled with the colour at 12% opacity and lettered in the full colour. Its width is the text
// advance plus 14, about 7 px of padding per side. at is the leading edge: the left edge in
// left-to-right, the right edge in right-to-left, so the pill grows away from where reading
// starts. It returns the drawn rect so callers can place the next item past it.
QRectF drawTag(QPainter& p, const QString& text, const QColor& color, QPointF at, bool rtl, const QFont& base)
{
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    const qreal w = QFontMetrics(f).horizontalAdvance(text) + 14;
    const QRectF r = rtl ? QRectF(at.x() - w, at.y(), w, 20) : QRectF(at.x(), at.y(), w, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.12));
    p.drawRoundedRect(r, 6, 6);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    return r;
}

// The placeholder boxes shown while loading, their middle shade pulsing.
class ShimmerBox : public QWidget
{
public:
    // Fixed at 64 px high. The animation takes phase_ from 0 to 1 over 1100 ms with a sine ease,
    // and the finished handler below keeps it going back and forth while the box exists.
    explicit ShimmerBox(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(64);
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        anim_->setDuration(1100);
        anim_->setEasingCurve(QEasingCurve::InOutSine);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            phase_ = v.toDouble();
            update();
        });
        // One run of the animation ends at its end value, so reversing the direction and
        // restarting on each finish makes the band sweep back and forth.
        connect(anim_, &QVariantAnimation::finished, this, [this] {
            anim_->setDirection(anim_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
            anim_->start();
        });
        anim_->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Horizontal gradient across the full width with the lighter band at phase_. The clamp to
        // 0.05–0.95 keeps the middle stop strictly inside the 0 and 1 stops, so both edges always
        // show the base shade; phase 0, for example, puts the band at 0.05.
        QLinearGradient g(0, 0, width(), 0);
        const QColor base = isDark() ? QColor(0xFF1E293B) : QColor(0xFFF1F5F9);
        const QColor mid = isDark() ? QColor(0xFF334155) : QColor(0xFFE2E8F0);
        g.setColorAt(0, base);
        g.setColorAt(std::clamp(phase_, 0.05, 0.95), mid);
        g.setColorAt(1, base);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    QVariantAnimation* anim_;
    qreal phase_ = 0;
};

}  // namespace

// Paints one entry as a card from model roles: the bordered card, the icon tile, the description,
// the action and entity-type tags, the actor, the time and a ▲/▼ state arrow. Opened entries also
// get an entity/ID chip row, a Payload heading and the details JSON in a monospace box. Every
// horizontal position is mirrored when the option's direction is right-to-left.
void AuditCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(index.data(AuditEntryModel::ColorRole).toUInt());
    const bool open = index.data(AuditEntryModel::ExpandedRole).toBool();
    const AuditActionStyle style = AuditActionStyle::of(index.data(AuditEntryModel::ActionRole).toString());
    const bool rtl = option.direction == Qt::RightToLeft;
    // Insets the item rect by 1 px at the top and sides and 9 px at the bottom, leaving 10 px
    // between neighbouring cards. Opened cards get a 2 px border in the entry colour; closed ones
    // get a 1 px border in the border colour.
    const QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -9);
    p->setPen(QPen(open ? color : borderColor(), open ? 2 : 1));
    p->setBrush(cardColor());
    p->drawRoundedRect(card, 12, 12);

    // Summary row: inset 12 px on each side and kClosedHeight − 8 = 64 px tall from the card top,
    // so it stays the same whether the card is open or closed.
    const QRectF row(card.left() + 12, card.top(), card.width() - 24, kClosedHeight - 8);
    // 40 px icon tile, centred vertically in the row at the leading edge; the icon is drawn 10 px
    // inside it.
    const QRectF iconBox = rtl ? QRectF(row.right() - 40, row.center().y() - 20, 40, 40)
                               : QRectF(row.left(), row.center().y() - 20, 40, 40);
    p->setPen(Qt::NoPen);
    p->setBrush(withOpacity(color, 0.12));
    p->drawRoundedRect(iconBox, 10, 10);
    ui::paintIcon(*p, iconFor(style.kind), iconBox.adjusted(10, 10, -10, -10), color);

    QFont f = option.font;
    const QString when = AuditService::displayTime(index.data(AuditEntryModel::CreatedAtRole).toDateTime());
    f.setPixelSize(11);
    // The time's width plus 8 px is reserved at the trailing edge, and the text area also skips 52
    // px at the leading edge (the 40 px tile plus a 12 px gap). For a 600 px row and a time
    // needing 92 px with its pad, the text area is 600 − 52 − 92 = 456 px wide.
    const qreal whenWidth = QFontMetrics(f).horizontalAdvance(when) + 8;
    const QRectF textArea = rtl ? QRectF(row.left() + whenWidth, row.top(), row.width() - 52 - whenWidth, row.height())
                                : QRectF(row.left() + 52, row.top(), row.width() - 52 - whenWidth, row.height());
    QFont df = option.font;
    df.setPixelSize(14);
    df.setWeight(QFont::DemiBold);
    p->setFont(df);
    p->setPen(textColor());
    const QString description = index.data(AuditEntryModel::DescriptionRole).toString();
    // The description is elided to the text area's width so it never runs under the time column.
    p->drawText(QRectF(textArea.left(), textArea.top() + 10, textArea.width(), 20),
                Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                QFontMetrics(df).elidedText(description, Qt::ElideRight, int(textArea.width())));
    // Tags start 36 px below the row top at the leading side. Each next item is placed 6 px past
    // the trailing edge of the rect returned by the previous tag.
    QPointF at(rtl ? textArea.right() : textArea.left(), textArea.top() + 36);
    QRectF tag = drawTag(*p, index.data(AuditEntryModel::ActionRole).toString(), color, at, rtl, option.font);
    at.setX(rtl ? tag.left() - 6 : tag.right() + 6);
    // The entity-type tag uses a fixed neutral colour rather than the entry colour.
    tag = drawTag(*p, index.data(AuditEntryModel::EntityTypeRole).toString(), QColor(0xFF64748B), at, rtl, option.font);
    const QRectF person = rtl ? QRectF(tag.left() - 20, at.y() + 2, 16, 16) : QRectF(tag.right() + 6, at.y() + 2, 16, 16);
    ui::paintIcon(*p, ui::Icon::person, person, mutedText());
    QFont af = option.font;
    af.setPixelSize(12);
    p->setFont(af);
    p->setPen(mutedText());
    // The actor name takes whatever width is left between the person icon and the text area's
    // trailing edge. The max with 0 stops elidedText from getting a negative width when the tags
    // already fill the row.
    const QRectF actor = rtl ? QRectF(textArea.left(), at.y(), person.left() - 4 - textArea.left(), 20)
                             : QRectF(person.right() + 4, at.y(), textArea.right() - person.right() - 4, 20);
    p->drawText(actor, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                QFontMetrics(af).elidedText(index.data(AuditEntryModel::ActorRole).toString(), Qt::ElideRight,
                                            int(std::max<qreal>(0, actor.width()))));
    // Switches back to the 11 px font that was measured for whenWidth, so the time fits the column
    // reserved for it.
    p->setFont(f);
    const QRectF whenRect = rtl ? QRectF(row.left(), row.top() + 12, whenWidth, 18)
                                : QRectF(row.right() - whenWidth, row.top() + 12, whenWidth, 18);
    // The time sits at the trailing edge 12 px below the row top, and the ▲/▼ arrow sits 6 px
    // below it in the same column.
    p->drawText(whenRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), when);
    p->drawText(QRectF(whenRect.left(), whenRect.bottom() + 6, whenRect.width(), 18),
                Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), open ? QStringLiteral("▲") : QStringLiteral("▼"));

    // The opened section starts kClosedHeight below the card top: a divider 4 px above that line,
    // the chip row, the Payload heading 32 px lower and the JSON box 22 px below the heading.
    // These are the same 32 and 22 that sizeHint adds.
    if (open) {
        qreal y = card.top() + kClosedHeight;
        p->setPen(QPen(borderColor(), 1));
        p->drawLine(QPointF(card.left() + 12, y - 4), QPointF(card.right() - 12, y - 4));
        QPointF chip(rtl ? card.right() - 12 : card.left() + 12, y + 4);
        QRectF c = drawTag(*p, QStringLiteral("Entity: ") + index.data(AuditEntryModel::EntityTypeRole).toString(), color, chip,
                           rtl, option.font);
        chip.setX(rtl ? c.left() - 8 : c.right() + 8);
        drawTag(*p, QStringLiteral("ID: #") + index.data(AuditEntryModel::EntityIdRole).toString(), QColor(0xFF64748B), chip, rtl,
                option.font);
        y += 32;
        QFont cf = option.font;
        cf.setPixelSize(12);
        cf.setWeight(QFont::DemiBold);
        p->setFont(cf);
        p->setPen(textColor());
        p->drawText(QRectF(card.left() + 12, y, card.width() - 24, 18), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                    QStringLiteral("Payload"));
        y += 22;
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        p->setFont(mono);
        // The box reaches to 10 px above the card bottom, so its height follows the height
        // sizeHint gave the item. With TextDontClip, the JSON text is drawn without being clipped
        // to the box.
        const QRectF box(card.left() + 12, y, card.width() - 24, card.bottom() - y - 10);
        p->setPen(Qt::NoPen);
        p->setBrush(fieldFill());
        p->drawRoundedRect(box, 8, 8);
        p->setPen(textColor());
        p->drawText(box.adjusted(10, 8, -10, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                    index.data(AuditEntryModel::DetailsJsonRole).toString());
    }
    // Undoes the save at the top, so the pens, brushes, fonts and render hints set here don't
    // carry over to the view's other items.
    p->restore();
}

// Closed cards are kClosedHeight + 8 = 80 px. Opened cards add the chip row (32), the heading
// (22), one line spacing of a 12 px monospace-family font per JSON line (newline count + 1), and
// 30 px for box padding and the bottom gap. A 5-line payload with 15 px spacing gives 80 + 32 + 22
// + 75 + 30 = 239 px.
QSize AuditCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.data(AuditEntryModel::ExpandedRole).toBool()) return {option.rect.width(), kClosedHeight + 8};
    QFont mono(QStringLiteral("monospace"));
    mono.setPixelSize(12);
    const int lines = int(index.data(AuditEntryModel::DetailsJsonRole).toString().count(QLatin1Char('\n'))) + 1;
    return {option.rect.width(), kClosedHeight + 8 + 32 + 22 + lines * QFontMetrics(mono).lineSpacing() + 30};
}

// Default saver, a function-local static returned by reference so it can be reassigned. It
// suggests base.ext in the documents folder, asks for a path and writes the bytes. An empty return
// means the dialog was cancelled. A failed open or a short write throws std::runtime_error naming
// the path. The fourth argument is ignored.
AuditTrailProvider::FileSaver& AuditTrailSettings::fileSaver()
{
    static AuditTrailProvider::FileSaver saver = [](const QByteArray& bytes, const QString& base, const QString& ext,
                                                    const QString&) -> QString {
        const QString suggested = PlatformPaths::documentsDir() + QLatin1Char('/') + base + QLatin1Char('.') + ext;
        const QString path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Export audit trail"), suggested,
                                                          QStringLiteral("*.") + ext);
        if (path.isEmpty()) return {};
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(path).toStdString());
        return path;
    };
    return saver;
}

// Default opener, also a replaceable static: it hands the saved path to the desktop as a
// local-file URL.
std::function<void(const QString&)>& AuditTrailSettings::fileOpener()
{
    static std::function<void(const QString&)> opener = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

// Lays out the header, toolbar, chip strip and stacked body in that order. The provider signals
// are connected before the first refresh() and load(), so the loading state and any load failure
// reach the widgets.
AuditTrailSettings::AuditTrailSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("auditTrailSettings"));
    const QColor brown(0xFF92400E);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* headerTile = new SettingsSectionIcon(ui::Icon::checkCircle, brown, 48, this);
    header->addWidget(headerTile);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Audit Trail"), this);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(cssColor(textColor())));
    auto* sub = new QLabel(
        QStringLiteral("Track all sensitive changes across settings, products, clients, and system configuration."), this);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(cssColor(mutedText())));
    texts->addWidget(title);
    texts->addWidget(sub);
    header->addLayout(texts, 1);
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("auditCountBadge"));
    badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 4px 12px; font-weight: 700;")
                              .arg(cssColor(withOpacity(brown, 0.12)), cssColor(brown)));
    header->addWidget(badge_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* toolbar = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("auditSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by action, entity, actor…"));
    search_->setClearButtonEnabled(true);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                          " padding: 8px 10px; font-size: 13px; } QLineEdit:focus { border: 2px solid %4; }")
                               .arg(cssColor(fieldFill()), cssColor(textColor()), cssColor(borderColor()),
                                    cssColor(AppTheme::current().primary)));
    search_->addAction(ui::icon(ui::Icon::search, mutedText(), 18), QLineEdit::LeadingPosition);
    // Every keystroke goes straight to the provider. refresh() writes the provider's query back
    // into the field only when the two differ.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { provider_.setQuery(t); });
    toolbar->addWidget(search_, 1);
    exportButton_ = new QPushButton(ui::icon(ui::Icon::output, textColor(), 18), QStringLiteral("Export"), this);
    exportButton_->setObjectName(QStringLiteral("auditExportButton"));
    exportButton_->setToolTip(QStringLiteral("Export audit trail"));
    exportButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                                " padding: 8px 14px; font-weight: 600; }"
                                                "QPushButton:disabled { color: %4; }")
                                     .arg(cssColor(cardColor()), cssColor(textColor()), cssColor(borderColor()),
                                          cssColor(withOpacity(mutedText(), 0.6))));
    // The export button only opens this menu. Each action passes its file extension to exportAs.
    auto* menu = new QMenu(exportButton_);
    menu->addAction(QStringLiteral("Export Markdown (.md)"), this, [this] { exportAs(QStringLiteral("md")); });
    menu->addAction(QStringLiteral("Export PDF (.pdf)"), this, [this] { exportAs(QStringLiteral("pdf")); });
    exportButton_->setMenu(menu);
    toolbar->addWidget(exportButton_);
    auto* refreshButton = new QToolButton(this);
    refreshButton->setObjectName(QStringLiteral("auditRefreshButton"));
    refreshButton->setIcon(ui::icon(ui::Icon::refresh, textColor(), 20));
    refreshButton->setFixedSize(40, 40);
    refreshButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                                " QToolButton:hover { border-color: %3; }")
                                     .arg(cssColor(fieldFill()), cssColor(borderColor()), cssColor(AppTheme::current().primary)));
    connect(refreshButton, &QToolButton::clicked, this, [this] { provider_.load(); });
    toolbar->addWidget(refreshButton);
    column->addLayout(toolbar);

    // Chip strip: a 44 px fixed-height scroll area with no vertical scroll bar. rebuildChips
    // reaches it through chipBox_'s grandparent (the viewport's parent) to hide it when there are
    // no action types.
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("auditChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(44);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipBox_ = new QWidget;
    chipRow_ = new QHBoxLayout(chipBox_);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    chipScroll->setWidget(chipBox_);
    column->addWidget(chipScroll);

    // A stack of three pages, chosen by refresh(): eight pulsing placeholder boxes while loading,
    // the entry list, and the empty view.
    auto* bodyBox = new QWidget(this);
    body_ = new QStackedLayout(bodyBox);
    shimmer_ = new QWidget(bodyBox);
    auto* shimmerLayout = new QVBoxLayout(shimmer_);
    shimmerLayout->setContentsMargins(0, 0, 0, 0);
    shimmerLayout->setSpacing(8);
    for (int i = 0; i < 8; ++i) shimmerLayout->addWidget(new ShimmerBox(shimmer_));
    shimmerLayout->addStretch();
    body_->addWidget(shimmer_);
    list_ = new QListView(bodyBox);
    list_->setObjectName(QStringLiteral("auditList"));
    // The view shows the provider's model directly, so filtering by query or action changes the
    // rows without touching the view.
    list_->setModel(provider_.model());
    list_->setItemDelegate(new AuditCardDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Nothing can be selected. A click only hands the row number to provider_.tapCard.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->viewport()->setAutoFillBackground(false);
    list_->setMouseTracking(true);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { provider_.tapCard(i.row()); });
    body_->addWidget(list_);
    empty_ = new QWidget(bodyBox);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch();
    auto* emptyIcon = new QLabel(empty_);
    emptyIcon->setPixmap(ui::pixmap(ui::Icon::search, mutedText(), 48));
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("No audit entries found"), empty_);
    emptyText->setObjectName(QStringLiteral("auditEmptyText"));
    emptyText->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(cssColor(mutedText())));
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    clearFilters_ = new QPushButton(ui::icon(ui::Icon::remove, AppTheme::current().primary, 16), QStringLiteral("Clear filters"), empty_);
    clearFilters_->setObjectName(QStringLiteral("auditClearFilters"));
    clearFilters_->setProperty("flat", true);
    // Clearing the search text first also sends an empty query to the provider through
    // textChanged. Then the provider's other filters are cleared.
    connect(clearFilters_, &QPushButton::clicked, this, [this] {
        search_->clear();
        provider_.clearFilters();
    });
    emptyLayout->addWidget(clearFilters_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    body_->addWidget(empty_);
    column->addWidget(bodyBox, 1);

    // Every provider change reruns refresh(). Load and export results appear as message bars, and
    // a successful export gets a check-mark prefix.
    connect(&provider_, &AuditTrailProvider::changed, this, &AuditTrailSettings::refresh);
    connect(&provider_, &AuditTrailProvider::loadFailed, this,
            [this](const QString& m) { ui::MessageBar::show(this, m, ui::MessageBar::colorFor(ui::MessageBar::Kind::Error)); });
    connect(&provider_, &AuditTrailProvider::exported, this,
            [this](const QString& m) { ui::MessageBar::show(this, QStringLiteral("✓  ") + m, QColor(0xFF059669)); });
    connect(&provider_, &AuditTrailProvider::exportFailed, this,
            [this](const QString& m) { ui::MessageBar::show(this, m, QColor(0xFFDC2626)); });
    // refresh() runs before load() so the page matches the provider's current state before the
    // first load starts.
    refresh();
    provider_.load();
}

// True only while the stack shows the empty page. During loading the shimmer page shows instead,
// even when there are no rows.
bool AuditTrailSettings::showsEmptyView() const
{
    return body_->currentWidget() == empty_;
}

// Passes the format with the current saver, the PDF exporter and the opener. The statics are read
// at call time, so later replacements take effect.
void AuditTrailSettings::exportAs(const QString& format)
{
    provider_.exportAudit(format, fileSaver(), &AuditPdfExport::exportToPdf, fileOpener());
}

// Works out every visible state from the provider. The badge shows the total entry count and is
// hidden while loading, while the body page and the export button depend on the filtered model's
// row count. Loading wins over both the list and the empty page.
void AuditTrailSettings::refresh()
{
    const bool loading = provider_.isLoading();
    badge_->setVisible(!loading);
    badge_->setText(QStringLiteral("%1 entries").arg(provider_.entries().size()));
    const qsizetype shown = provider_.model()->rowCount();
    body_->setCurrentWidget(loading ? shimmer_ : shown > 0 ? static_cast<QWidget*>(list_) : empty_);
    // Clear filters shows only when a query or an action is active, so an empty view with no
    // filters shows just the message.
    clearFilters_->setVisible(!provider_.query().isEmpty() || provider_.selectedAction().has_value());
    // Export is enabled only when there are rows, nothing is loading and no export is running.
    // While exporting, the icon switches to refresh; when the button is disabled, the icon is
    // dimmed to 60% muted text.
    exportButton_->setEnabled(!loading && shown > 0 && !provider_.isExporting());
    exportButton_->setIcon(ui::icon(provider_.isExporting() ? ui::Icon::refresh : ui::Icon::output,
                                    exportButton_->isEnabled() ? textColor() : withOpacity(mutedText(), 0.6), 18));
    // Compares the field's trimmed, lower-cased text with the provider's query, so typing "ABC "
    // leaves the field alone when the query is "abc". Only a real difference, such as the provider
    // clearing its query, rewrites the text. The blocker stops that setText from calling setQuery
    // again.
    if (search_->text().trimmed().toLower() != provider_.query()) {
        const QSignalBlocker block(search_);
        search_->setText(provider_.query());
    }
    const QStringList actions = provider_.actionTypes();
    // The chips are rebuilt only when the action list or the selection changed, so other refreshes
    // keep the existing buttons.
    if (actions != shownActions_ || provider_.selectedAction() != shownSelection_) rebuildChips();
}

// Records the state being shown, then removes the old chips with deleteLater, since this can run
// from inside a chip's own click handler. A Clear chip comes first when an action is selected,
// followed by one chip per action in the provider's order.
void AuditTrailSettings::rebuildChips()
{
    shownActions_ = provider_.actionTypes();
    shownSelection_ = provider_.selectedAction();
    for (QToolButton* chip : chips_) chip->deleteLater();
    chips_.clear();
    while (QLayoutItem* item = chipRow_->takeAt(0)) delete item;
    chipBox_->parentWidget()->parentWidget()->setVisible(!shownActions_.isEmpty());
    // A selected chip gets a 14% tint of its colour as fill, the colour as text, a 50% border and
    // weight 600. Other chips get the card fill, normal text and border colours, and weight 400.
    auto addChip = [this](const QString& text, const QColor& color, bool selected, const QString& name) {
        auto* chip = new QToolButton(chipBox_);
        chip->setObjectName(name);
        chip->setText(text);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
                                           " padding: 5px 12px; font-weight: %4; }")
                                .arg(cssColor(selected ? withOpacity(color, 0.14) : cardColor()),
                                     cssColor(selected ? color : textColor()),
                                     cssColor(selected ? withOpacity(color, 0.5) : borderColor()),
                                     selected ? QStringLiteral("600") : QStringLiteral("400")));
        chips_ << chip;
        chipRow_->addWidget(chip);
        return chip;
    };
    if (shownSelection_) {
        QToolButton* clear = addChip(QStringLiteral("✕ Clear"), QColor(0xFFEF4444), true, QStringLiteral("auditClearChip"));
        connect(clear, &QToolButton::clicked, this, [this] { provider_.clearAction(); });
    }
    for (const QString& action : shownActions_) {
        QToolButton* chip = addChip(action, QColor::fromRgba(AuditActionStyle::of(action).color), shownSelection_ == action,
                                    QStringLiteral("auditActionChip"));
        // The action is stored on the chip as a property and captured by value in the click
        // handler, which passes it to the provider's tapAction.
        chip->setProperty("action", action);
        connect(chip, &QToolButton::clicked, this, [this, action] { provider_.tapAction(action); });
    }
    // A trailing stretch keeps the chips packed at the leading side.
    chipRow_->addStretch();
}

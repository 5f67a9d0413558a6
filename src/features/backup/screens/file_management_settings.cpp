/*
 * Builds the file management page: a header with a file count and a refresh button, above a
 * stacked area. The stacked area shows a shimmer placeholder, an error card, an empty notice or
 * the file list. FileManagementState does the listing and the copying, and each of its changed()
 * signals runs render, which picks the stack page. The list draws every file as a card through
 * FileCardDelegate, whose painted buttons call downloadFile or printFile. Printing runs on the UI
 * thread through a replaceable print flow, which by default is a print dialog followed by the PDF
 * printer.
 */
#include "features/backup/screens/file_management_settings.h"

#include "features/backup/widgets/backup_card.h"

#include "core/l10n/app_localizations.h"
#include "features/backup/providers/file_management_state.h"
#include "ui/reports/pdf_kit.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Decodes the three UTF-8 literals, French, English and Arabic, and lets tr3 choose one.
QString t(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Process-wide hook. While it is empty, runPrintFlow shows the real print dialog.
FileManagementSettings::PrintFlow& printFlow()
{
    static FileManagementSettings::PrintFlow flow;
    return flow;
}

void runPrintFlow(QWidget* parent, const QByteArray& bytes)
{
    // A hook that is set replaces the dialog entirely.
    if (printFlow()) {
        printFlow()(parent, bytes);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // A cancelled dialog prints nothing and is not treated as an error.
    if (dialog.exec() != QDialog::Accepted) return;
    pdf::printPdf(bytes, printer);
}

struct FileStyle
{
    ui::Icon icon;
    QColor color;
};

FileStyle styleOf(const QString& extension)
{
    // Lower-cased first, so "PDF" and "pdf" match. Unknown or empty extensions get the generic
    // file icon.
    const QString e = extension.toLower();
    if (e == QLatin1String("pdf")) return {ui::Icon::file, QColor(0xE53935)};
    if (e == QLatin1String("xlsx") || e == QLatin1String("xls") || e == QLatin1String("csv"))
        return {ui::Icon::dashboard, QColor(0x43A047)};
    if (e == QLatin1String("docx") || e == QLatin1String("doc")) return {ui::Icon::recipe, QColor(0x1E88E5)};
    if (e == QLatin1String("png") || e == QLatin1String("jpg") || e == QLatin1String("jpeg") || e == QLatin1String("svg"))
        return {ui::Icon::image, QColor(0xFFB300)};
    if (e == QLatin1String("zip") || e == QLatin1String("rar")) return {ui::Icon::archive, QColor(0x8E24AA)};
    return {ui::Icon::file, QColor(0x64748B)};
}

const QColor kBlue(0x1E88E5);
const QColor kSlate(0x64748B);
// Each item is kRowHeight plus kGap tall; cardRect cuts the gap from the bottom of the item.
constexpr int kRowHeight = 64;
constexpr int kGap = 8;

// One card per file, its two buttons at the end. Clicks on a button are
// taken in editorEvent.
class FileCardDelegate : public QStyledItemDelegate
{
public:
    explicit FileCardDelegate(FileManagementSettings* page) : QStyledItemDelegate(page), page_(page) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The width follows the view; the height is 64 for the card plus 8 for the gap below it.
        return {option.rect.width(), kRowHeight + kGap};
    }

    // The download button, then the print button, at the trailing end.
    static QRect buttonRect(const QRect& card, int which, bool rtl)
    {
        const int size = 36;
        const int y = card.center().y() - size / 2;
        // which 0 is download, which 1 is print. Download: 12 + 42 = 54 from the end. Print: 12
        // from the end. In left-to-right layouts print sits at right − 48 and download at right −
        // 90; right-to-left mirrors this from the left edge.
        const int fromEnd = 12 + (1 - which) * (size + 6);
        const int x = rtl ? card.left() + fromEnd : card.right() - fromEnd - size;
        return {x, y, size, size};
    }

    // Removes the gap at the bottom, so neighbouring cards never touch.
    static QRect cardRect(const QRect& item) { return item.adjusted(0, 0, 0, -kGap); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The page gives the colours: the list itself is see-through.
        const QWidget* view = page_;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect card = cardRect(option.rect);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p->fillPath(shape, adaptiveSurface(view));
        p->setPen(QPen(adaptiveBorder(view), 1));
        p->drawPath(shape);

        const QString extension = index.data(PackagedFileModel::ExtensionRole).toString();
        // A name without a dot passes an empty extension, because extensionOf would return the
        // whole name. "README" therefore gets the generic style.
        const FileStyle style = styleOf(PackagedFileModel::nameOf(index.data(PackagedFileModel::KeyRole).toString()).contains(QLatin1Char('.'))
                                            ? extension
                                            : QString());
        // The icon tile sits at the leading edge: on the left for left-to-right, on the right for
        // right-to-left.
        const int tileX = rtl ? card.right() - 12 - 40 : card.left() + 12;
        const QRectF tile(tileX, card.center().y() - 20, 40, 40);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 10, 10);
        p->fillPath(tilePath, withOpacity(style.color, 0.14));
        ui::paintIcon(*p, style.icon, tile.adjusted(9, 9, -9, -9), style.color);

        const bool downloading = index.data(PackagedFileModel::DownloadingRole).toBool();
        const bool printing = index.data(PackagedFileModel::PrintingRole).toBool();
        const bool printable = index.data(PackagedFileModel::PrintableRole).toBool();
        // While either action runs, both buttons are drawn disabled.
        const bool busy = downloading || printing;
        const QRect download = buttonRect(card, 0, rtl);
        const QRect print = buttonRect(card, 1, rtl);
        paintButton(*p, download, ui::Icon::download, kBlue, !busy, downloading, view);
        // A file that cannot be printed gets no print button, yet the print slot still bounds the
        // text.
        if (printable) paintButton(*p, print, ui::Icon::print, kSlate, !busy, printing, view);

        // Name and badge between the tile and the buttons.
        QFont badgeFont = option.font;
        badgeFont.setPixelSize(11);
        badgeFont.setWeight(QFont::Bold);
        const QString badge = extension.toUpper();
        const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 14;
        const int textStart = rtl ? print.left() - 12 : int(tile.right()) + 12;
        const int textEnd = rtl ? int(tile.left()) - 12 : print.left() - 12;
        const int textLeft = rtl ? download.right() + 12 : textStart;
        // The room left for the name after the badge and a 10 px gap. Elision never goes below 20
        // px.
        const int available = (rtl ? textEnd - textLeft : textEnd - textStart) - badgeWidth - 10;
        QFont nameFont = option.font;
        nameFont.setPixelSize(14);
        nameFont.setWeight(QFont::DemiBold);
        const QFontMetrics nameMetrics(nameFont);
        const QString name = nameMetrics.elidedText(index.data(PackagedFileModel::NameRole).toString(), Qt::ElideRight,
                                                    qMax(20, available));
        const int nameWidth = nameMetrics.horizontalAdvance(name);
        p->setFont(nameFont);
        p->setPen(view ? view->palette().color(QPalette::WindowText) : Qt::black);
        QRect nameRect;
        QRect badgeRect;
        // Right-to-left places the name against textEnd with the badge to its left; left-to-right
        // starts the name at textStart with the badge after it.
        if (rtl) {
            nameRect = QRect(textEnd - nameWidth, card.top(), nameWidth, card.height());
            badgeRect = QRect(nameRect.left() - 10 - badgeWidth, card.center().y() - 10, badgeWidth, 20);
        } else {
            nameRect = QRect(textStart, card.top(), nameWidth, card.height());
            badgeRect = QRect(nameRect.right() + 10, card.center().y() - 10, badgeWidth, 20);
        }
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badgeRect), 10, 10);
        p->fillPath(pill, withOpacity(style.color, 0.14));
        p->setFont(badgeFont);
        p->setPen(style.color);
        p->drawText(badgeRect, Qt::AlignCenter, badge);
        // Restores the painter, so the font, pen and antialiasing set here do not leak into the
        // next item.
        p->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        // Acts only on release of the left button. Returning false leaves every other event to the
        // view.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect card = cardRect(option.rect);
        const QString key = index.data(PackagedFileModel::KeyRole).toString();
        const bool busy = index.data(PackagedFileModel::DownloadingRole).toBool() || index.data(PackagedFileModel::PrintingRole).toBool();
        // A busy row ignores button clicks, matching its disabled look.
        if (busy) return false;
        // Hit-tests with the same geometry paint uses, so a click lands on the button that was
        // drawn there.
        if (buttonRect(card, 0, rtl).contains(mouse->position().toPoint())) {
            page_->downloadFile(key);
            return true;
        }
        // The print slot reacts only for printable rows, the only rows where it is drawn.
        if (index.data(PackagedFileModel::PrintableRole).toBool() && buttonRect(card, 1, rtl).contains(mouse->position().toPoint())) {
            page_->printFile(key);
            return true;
        }
        return false;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect card = cardRect(option.rect);
        // Tooltips use the same rectangles; everywhere else the default help handling applies.
        if (buttonRect(card, 0, rtl).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Download"), view);
            return true;
        }
        if (index.data(PackagedFileModel::PrintableRole).toBool() && buttonRect(card, 1, rtl).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Print"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    static void paintButton(QPainter& p, const QRect& r, ui::Icon icon, const QColor& color, bool enabled, bool running,
                            const QWidget* view)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(r), 10, 10);
        // A disabled button takes grey ink for both its fill and its icon.
        const QColor ink = enabled ? color : QColor(0x9E9E9E);
        p.fillPath(path, withOpacity(ink, 0.12));
        if (running) {
            // A still arc stands for the spinner inside a painted row.
            p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
            // Qt angles are in sixteenths of a degree: the arc starts at twelve o'clock and sweeps
            // 270 degrees clockwise.
            p.drawArc(QRectF(r).adjusted(10, 10, -10, -10), 90 * 16, -270 * 16);
            return;
        }
        Q_UNUSED(view);
        ui::paintIcon(p, icon, QRectF(r).adjusted(9, 9, -9, -9), ink);
    }

    // Also the delegate's Qt parent; paint reads its palette and its adaptive colours through it.
    QPointer<FileManagementSettings> page_;
};

// The loading placeholder: six rows whose middle tone moves back and forth.
class ShimmerRows : public QWidget
{
public:
    explicit ShimmerRows(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fileShimmer"));
        // Six rows of 64 px plus five gaps of 10 px give 434 px.
        setMinimumHeight(6 * 64 + 5 * 10);
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(1100);
        // -1 repeats the animation until hideEvent stops it.
        animation_->setLoopCount(-1);
        animation_->setEasingCurve(QEasingCurve::InOutSine);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // There and back again in each loop.
            const double x = v.toDouble();
            // x = 0.25 gives 0.5, x = 0.5 gives 1 and x = 0.75 gives 0.5 again, so the highlight
            // crosses and returns within each 1100 ms loop.
            phase_ = x < 0.5 ? x * 2 : 2 - x * 2;
            update();
        });
    }

protected:
    // The animation runs only while the placeholder is shown, that is, while it is the current
    // stack page.
    void showEvent(QShowEvent*) override { animation_->start(); }
    void hideEvent(QHideEvent*) override { animation_->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor base = adaptiveMutedSurface(this);
        // A light base gets a slightly darker highlight and a dark base a lighter one, so the band
        // shows in both themes.
        const QColor light = base.lightness() > 128 ? base.darker(106) : base.lighter(130);
        for (int i = 0; i < 6; ++i) {
            // Row i starts at i × 74: 64 px of row plus a 10 px gap.
            const QRectF r(0, i * 74, width(), 64);
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, base);
            // Clamped so the moving stop never lands on the end stops at 0 and 1.
            g.setColorAt(qBound(0.05, phase_, 0.95), light);
            g.setColorAt(1, base);
            QPainterPath path;
            path.addRoundedRect(r, 12, 12);
            p.fillPath(path, g);
        }
    }

private:
    QVariantAnimation* animation_ = nullptr;
    double phase_ = 0;
};

}  // namespace

// Applies to the whole process; an empty function brings the print dialog back.
void FileManagementSettings::setPrintFlowForTesting(PrintFlow flow)
{
    printFlow() = std::move(flow);
}

FileManagementSettings::FileManagementSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fileManagementSettings"));
    // Owned by the page, so its worker replies meet a null QPointer once the page is gone.
    state_ = new FileManagementState(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    const QColor primary = palette().color(QPalette::Highlight);
    QHBoxLayout* header = backupPageHeader(
        this,
        new ui::IconBadge(ui::Icon::folder, primary, withOpacity(primary, 0.12), 48, this,
                          ui::IconBadge::Shape::RoundedSquare),
        t("Gestion des fichiers", "File Management", "إدارة الملفات"), t("Fichiers disponibles", "Available Files", "الملفات المتاحة"),
        false);
    count_ = new ui::Pill(QString(), primary, this);
    count_->setObjectName(QStringLiteral("fileCount"));
    header->addWidget(count_, 0, Qt::AlignVCenter);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("fileRefresh"));
    refresh_->setAutoRaise(true);
    refresh_->setIcon(ui::icon(ui::Icon::refresh, palette().color(QPalette::ButtonText), 20));
    header->addWidget(refresh_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    auto* host = new QWidget(this);
    // The stack order is fixed: 0 shimmer, 1 error card, 2 empty notice, 3 list. render selects
    // pages by these indexes.
    content_ = new QStackedLayout(host);
    content_->addWidget(new ShimmerRows(host));

    auto* errorCard = new QFrame(host);
    errorCard->setObjectName(QStringLiteral("fileErrorCard"));
    errorCard->setStyleSheet(QStringLiteral("#fileErrorCard { border: 1px solid %1; border-radius: 12px; }")
                                 .arg(adaptiveBorder(this).name()));
    auto* errorLayout = new QVBoxLayout(errorCard);
    auto* errorIcon = new QLabel(errorCard);
    errorIcon->setPixmap(ui::pixmap(ui::Icon::error, QColor(0xC62828), 36));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    auto* errorTitle = new QLabel(QStringLiteral("Failed to load files"), errorCard);
    errorTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    errorLayout->addWidget(errorTitle, 0, Qt::AlignHCenter);
    errorText_ = new QLabel(errorCard);
    errorText_->setObjectName(QStringLiteral("fileErrorText"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorText_);
    auto* retry = new QPushButton(QStringLiteral("Retry"), errorCard);
    retry->setObjectName(QStringLiteral("fileRetry"));
    retry->setProperty("flat", true);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    auto* errorPage = new QWidget(host);
    auto* errorPageLayout = new QVBoxLayout(errorPage);
    errorPageLayout->setContentsMargins(0, 0, 0, 0);
    errorPageLayout->addWidget(errorCard);
    errorPageLayout->addStretch();
    content_->addWidget(errorPage);

    empty_ = new ui::EmptyState(ui::Icon::folderOff, QString(),
                                t("Aucun fichier n’est inclus sous assets/files/. Ajoutez vos fichiers dans le dossier "
                                  "assets/files/ du projet, puis reconstruisez complètement l’application.",
                                  "No files are packaged under assets/files/. Add your files to the project's "
                                  "assets/files/ folder, then rebuild the application completely.",
                                  "لا توجد ملفات معبأة ضمن assets/files/. أضف ملفاتك إلى المجلد assets/files/ في المشروع، "
                                  "ثم أعد بناء التطبيق بالكامل."),
                                host);
    empty_->setObjectName(QStringLiteral("fileEmpty"));
    content_->addWidget(empty_);

    list_ = new QListView(host);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setModel(state_->model());
    list_->setItemDelegate(new FileCardDelegate(this));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    // All rows share one size hint, which sizeHint already guarantees.
    list_->setUniformItemSizes(true);
    // The viewport is not filled, so the page background shows behind and between the cards.
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    content_->addWidget(list_);
    layout->addWidget(host, 1);

    // Refresh and Retry both start a new load; render disables refresh while one is running.
    connect(refresh_, &QToolButton::clicked, state_, &FileManagementState::load);
    connect(retry, &QPushButton::clicked, state_, &FileManagementState::load);
    connect(state_, &FileManagementState::changed, this, &FileManagementSettings::render);
    // A busy change arrives as dataChanged for a single row; repainting the viewport redraws that
    // card with its new button state.
    connect(state_->model(), &QAbstractItemModel::dataChanged, list_->viewport(), [this] { list_->viewport()->update(); });
    connect(state_, &FileManagementState::message, this, [this](const QString& text, bool ok) {
        ui::MessageBar::show(this, text, ok ? ui::MessageBar::Kind::Success : ui::MessageBar::Kind::Error);
    });
    // The first render runs before any load. The state starts with loading set, so the shimmer
    // shows.
    render();
    QPointer<FileManagementSettings> self(this);
    // Queued, so the load starts after the constructor has returned. The guard drops it if the
    // page is destroyed first.
    QMetaObject::invokeMethod(this, [self] { if (self) self->state_->load(); }, Qt::QueuedConnection);
}

void FileManagementSettings::downloadFile(const QString& key)
{
    state_->download(key);
}

void FileManagementSettings::printFile(const QString& key)
{
    // Repeats the delegate's checks, so a direct call is refused for a key that cannot be printed
    // or is busy.
    if (!PackagedFileModel::isPrintable(key) || state_->isPrinting(key) || state_->isDownloading(key)) return;
    // Marked before the blocking work, so download refuses this key and the row shows busy
    // meanwhile.
    state_->setPrinting(key, true);
    QPointer<FileManagementSettings> self(this);
    // Reading and printing run synchronously here. A modal dialog spins its own event loop, so the
    // page may be destroyed before this returns.
    try {
        const QByteArray bytes = FileManagementState::readAsset(key);
        runPrintFlow(this, bytes);
    } catch (const std::exception& error) {
        // The error is shown only while the page still exists.
        if (self)
            ui::MessageBar::show(this,
                                 t("Erreur lors de l'impression du fichier : ", "Error printing file: ", "خطأ أثناء طباعة الملف: ")
                                     + QString::fromUtf8(error.what()),
                                 ui::MessageBar::Kind::Error);
    }
    // The mark is cleared after success and failure alike, as long as the page is still there.
    if (self) state_->setPrinting(key, false);
}

void FileManagementSettings::render()
{
    const bool loading = state_->loading();
    // Reloading is refused while a load runs, and the count stays hidden until it ends.
    refresh_->setEnabled(!loading);
    const int n = state_->model()->rowCount();
    count_->setVisible(!loading);
    count_->setPill(QStringLiteral("%1 files").arg(n), palette().color(QPalette::Highlight));
    // Loading takes precedence, then an error, then an empty list; otherwise the list is shown.
    if (loading) content_->setCurrentIndex(0);
    else if (state_->error()) {
        errorText_->setText(*state_->error());
        content_->setCurrentIndex(1);
    } else if (n == 0) content_->setCurrentIndex(2);
    else content_->setCurrentIndex(3);
}

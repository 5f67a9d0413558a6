/*
 * Shows one commercial document held by the facturation provider as a detail page. The page has a
 * header with number, status and total, an action bar, five tabs (lines, summary, history,
 * comments, related) and a sidebar with payment health, quick exports and metadata. The document
 * page is rebuilt from scratch each time the provider signals a change, while the selected tab and
 * any unsent comment survive the rebuild. Status changes, conversions, comments and approval
 * requests go to the provider as futures, and report() turns their outcome into a message bar.
 * Exports go through the PDF, CSV and archive services, write files with QSaveFile and open the
 * results through the replaceable openFile_ function.
 */
#include "features/facturation/screens/document_detail_screen.h"
#include "features/facturation/widgets/document_dates.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/facturation/dialogs/document_action_dialog.h"
#include "features/facturation/dialogs/document_detail_dialogs.h"
#include "features/facturation/pdf/document_export_service.h"
#include "features/facturation/pdf/document_pdf_service.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/services/document_archive_service.h"
#include "features/facturation/widgets/document_colors.h"
#include "features/facturation/widgets/document_status_badge.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The signed-in user as the user provider holds it now; the permission checks below read it at
// each call rather than keeping a copy.
const std::optional<User>& currentUser() { return AppProviders::instance().userProvider().currentUser(); }

// Accent colours for this page's buttons and payment figures; the other colours come from
// doccolors.
const QColor kBlue(0x3B82F6);
const QColor kAmber(0xF59E0B);
const QColor kGreen(0x059669);
const QColor kRemainingRed(0xDC2626);

// Button style that uses the given colour for both text and border over a transparent fill; the
// one %1 argument fills both places.
QString outlined(const QColor& color)
{
    return QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; padding: 6px 12px; "
                          "background: transparent; }")
        .arg(color.name());
}

// Solid counterpart of outlined(): white text on the given colour and no border.
QString filled(const QColor& color)
{
    return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px; "
                          "padding: 7px 14px; }")
        .arg(color.name());
}

// A pixelSize of 0 keeps the default font size, and an invalid (default) colour sets no style
// sheet, so callers pass only what they change.
QLabel* label(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false, const QColor& color = {})
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

// All dates on this page share the long form from docdates.
QString dateText(const QDateTime& date) { return docdates::longDate(date); }

// The #name selector limits the border and fill to the frame itself. A plain QFrame selector would
// also reach the child QLabels, which are QFrames too. The fill follows adaptiveSurface of the
// parent.
QFrame* card(QWidget* parent, const QString& name = QStringLiteral("detailCard"))
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #E2E8F0; border-radius: 10px; background: %2; }")
                             .arg(name, cssColor(adaptiveSurface(parent))));
    return frame;
}

// Rounded-square icon tile whose background is the same colour tinted at 0.10.
QWidget* iconBox(ui::Icon icon, const QColor& color, int side, QWidget* parent)
{
    return new ui::IconBadge(icon, color, doccolors::tinted(color, 0.10), side, parent, ui::IconBadge::Shape::RoundedSquare);
}

}  // namespace

// A route argument becomes a document id only when it is valid, non-null and converts to
// qlonglong. Anything else gives nullopt; showEvent then loads nothing and refresh() shows the
// loading or not-found page.
DocumentDetailScreen::DocumentDetailScreen(const QVariant& routeArgument, QWidget* parent)
    : DocumentDetailScreen(AppProviders::instance().facturationProvider(),
                           routeArgument.canConvert<qlonglong>() && routeArgument.isValid() && !routeArgument.isNull()
                               ? std::optional<qint64>(routeArgument.toLongLong())
                               : std::nullopt,
                           parent)
{}

// build() must run before the provider connection and the first refresh(), since refresh()
// switches pages_ and reads pdfButton_ and menuButton_. The currency falls back to DZD when the
// store has none set.
DocumentDetailScreen::DocumentDetailScreen(FacturationProvider& provider, std::optional<qint64> documentId,
                                           QWidget* parent)
    : QWidget(parent), provider_(provider), documentId_(documentId)
{
    setObjectName(QStringLiteral("documentDetailScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    currency_ = StoreDetails::current().currency;
    if (currency_.isEmpty()) currency_ = QStringLiteral("DZD");
    documentsFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    temporaryFolder_ = QDir::tempPath();
    // openFile_ returns whether the desktop could open the path; the exports show their success
    // message only when it did.
    openFile_ = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    build();
    connect(&provider_, &FacturationProvider::changed, this, &DocumentDetailScreen::refresh);
    refresh();
}

// Only the paths of later exports and prints change; files already written stay where they are.
void DocumentDetailScreen::setFolders(const QString& documentsFolder, const QString& temporaryFolder)
{
    documentsFolder_ = documentsFolder;
    temporaryFolder_ = temporaryFolder;
}

// Points into the provider's stored document, so the pointer is good only until the provider's
// next change. Callers that hand work to dialogs or workers copy the document first.
const DocumentBase* DocumentDetailScreen::document() const
{
    return provider_.currentDocument() ? &*provider_.currentDocument() : nullptr;
}

bool DocumentDetailScreen::canEdit() const { return AppPermissionService::canEditDocuments(currentUser()); }
bool DocumentDetailScreen::canDelete() const { return AppPermissionService::canDeleteDocuments(currentUser()); }
// Admin status alone, without the edit permission; the status and type dialogs combine both
// checks.
bool DocumentDetailScreen::isAdmin() const
{
    const std::optional<User>& user = currentUser();
    return user && user->isAdmin();
}

// Two decimals followed by the store currency, e.g. 1250.5 gives "1250.50 DZD"; there is no
// thousands grouping.
QString DocumentDetailScreen::money(double amount) const
{
    const QString text = QString::number(amount, 'f', 2) + QLatin1Char(' ') + currency_;
    // The marks keep "12.00 DZD" in that order inside Arabic text.
    if (AppLocalizations::of().isRightToLeft()) return QChar(0x200E) + text + QChar(0x200E);
    return text;
}

// started_ makes only the first show start a load. The zero-delay timer runs the load from the
// event loop once this show event has returned. Without a document id nothing is loaded.
void DocumentDetailScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] {
        if (documentId_) provider_.loadDocument(*documentId_);
    });
}

// Builds only the fixed frame: the app bar and a stack of three pages (loading, not found,
// document). The document page's content is filled later by rebuildDocumentView().
void DocumentDetailScreen::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("detailAppBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAutoRaise(true);
    back->setIcon(ui::icon(ui::Icon::arrowBack, doccolors::kSlate, 22, layoutDirection() == Qt::RightToLeft));
    // Back does nothing when there is no navigator or nothing to pop.
    connect(back, &QToolButton::clicked, this, [this] {
        if (AppNavigator* navigator = navigatorOf(this); navigator && navigator->canPop()) navigator->pop();
    });
    row->addWidget(back);
    row->addWidget(label(tr3("Détails du document", "Document details", "تفاصيل المستند"), bar, 19, true), 1);
    pdfButton_ = new QToolButton(bar);
    pdfButton_->setObjectName(QStringLiteral("exportPdfButton"));
    pdfButton_->setAutoRaise(true);
    pdfButton_->setIcon(ui::icon(ui::Icon::file, doccolors::kRed, 22));
    pdfButton_->setToolTip(tr3("Exporter PDF", "Export PDF", "تصدير PDF"));
    connect(pdfButton_, &QToolButton::clicked, this, &DocumentDetailScreen::exportToPdf);
    row->addWidget(pdfButton_);
    menuButton_ = new QToolButton(bar);
    menuButton_->setObjectName(QStringLiteral("exportMenuButton"));
    menuButton_->setAutoRaise(true);
    menuButton_->setText(QStringLiteral("⋮"));
    menuButton_->setToolTip(tr3("Plus d'options d'export", "More export options", "المزيد من خيارات التصدير"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    // The menu actions call the same slots as the pdf button and the sidebar quick actions, each
    // tagged with a data string naming its kind.
    auto* menu = new QMenu(menuButton_);
    menu->addAction(ui::icon(ui::Icon::file, doccolors::kRed, 18), tr3("Exporter PDF", "Export PDF", "تصدير PDF"), this,
                    &DocumentDetailScreen::exportToPdf)->setData(QStringLiteral("pdf"));
    menu->addAction(ui::icon(ui::Icon::layers, kGreen, 18), tr3("Exporter CSV", "Export CSV", "تصدير CSV"), this,
                    &DocumentDetailScreen::exportToCsv)->setData(QStringLiteral("csv"));
    menu->addSeparator();
    menu->addAction(ui::icon(ui::Icon::print, doccolors::kSlate, 18), tr3("Imprimer", "Print", "طباعة"), this,
                    &DocumentDetailScreen::printDocument)->setData(QStringLiteral("print"));
    menu->addAction(ui::icon(ui::Icon::download, doccolors::kSlate, 18), tr3("Partager", "Share", "مشاركة"), this,
                    &DocumentDetailScreen::showExportOptions)->setData(QStringLiteral("share"));
    menuButton_->setMenu(menu);
    row->addWidget(menuButton_);
    column->addWidget(bar);

    // refresh() switches the pages: loadingPage_ while the provider loads and holds no document,
    // emptyPage_ when it holds none and is idle, documentPage_ otherwise.
    pages_ = new QStackedWidget(this);
    loadingPage_ = new QWidget(pages_);
    auto* loading = new QVBoxLayout(loadingPage_);
    auto* spinner = new ui::Spinner(36, loadingPage_);
    spinner->setColor(doccolors::kTeal);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    pages_->addWidget(loadingPage_);
    emptyPage_ = new ui::EmptyState(ui::Icon::search, tr3("Document introuvable", "Document not found", "المستند غير موجود"),
                                    QString(), pages_);
    emptyPage_->setObjectName(QStringLiteral("documentNotFound"));
    static_cast<ui::EmptyState*>(emptyPage_)->setIconSize(72);
    pages_->addWidget(emptyPage_);
    documentPage_ = new QWidget(pages_);
    documentLayout_ = new QVBoxLayout(documentPage_);
    documentLayout_->setContentsMargins(0, 0, 0, 0);
    documentLayout_->setSpacing(0);
    pages_->addWidget(documentPage_);
    column->addWidget(pages_, 1);
}

// The app bar export buttons show only with a document and the edit permission; the sidebar quick
// actions are not hidden this way.
void DocumentDetailScreen::refreshTitleActions()
{
    const bool shown = document() && canEdit();
    pdfButton_->setVisible(shown);
    menuButton_->setVisible(shown);
}

// Slot for every provider change as well as the constructor's first call. With a document it
// rebuilds the whole document page each time.
void DocumentDetailScreen::refresh()
{
    refreshTitleActions();
    const DocumentBase* d = document();
    if (!d) {
        pages_->setCurrentWidget(provider_.isLoading() ? loadingPage_ : emptyPage_);
        return;
    }
    rebuildDocumentView(*d);
    pages_->setCurrentWidget(documentPage_);
}

// The order of steps matters. The tab index and unsent comment are read before the old widgets go,
// and tabs_ and comment_ are reset. buildCommentsTab() then sets comment_ again before the draft
// is restored into it.
void DocumentDetailScreen::rebuildDocumentView(const DocumentBase& d)
{
    const int tab = tabs_ ? tabs_->currentIndex() : 0;
    const QString draftComment = comment_ ? comment_->toPlainText() : QString();
    while (QLayoutItem* item = documentLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the page at once, deleted once its own events are over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Cleared so the old widgets, already queued for deletion, are never reached through these
    // members.
    tabs_ = nullptr;
    comment_ = nullptr;
    documentLayout_->addWidget(buildHeader(d));
    actionBar_ = buildActionBar(d);
    documentLayout_->addWidget(actionBar_);
    auto* body = new QWidget(documentPage_);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tabs_ = new QTabWidget(body);
    tabs_->setObjectName(QStringLiteral("detailTabs"));
    tabs_->setDocumentMode(true);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { color: #64748B; padding: 10px 16px; } "
                                        "QTabBar::tab:selected { color: #14B8A6; border-bottom: 3px solid #14B8A6; }"));
    tabs_->addTab(buildLinesTab(d), tr3("Lignes", "Lines", "البنود"));
    tabs_->addTab(buildSummaryTab(d), tr3("Résumé", "Summary", "ملخص"));
    tabs_->addTab(buildHistoryTab(), tr3("Historique", "History", "السجل"));
    tabs_->addTab(buildCommentsTab(), tr3("Commentaires", "Comments", "التعليقات"));
    tabs_->addTab(buildRelatedTab(d), tr3("Liés", "Related", "ذات صلة"));
    // Restores the tab on the fresh widget; the first build uses index 0.
    tabs_->setCurrentIndex(tab);
    comment_->setPlainText(draftComment);
    row->addWidget(tabs_, 1);
    row->addWidget(buildSidebar(d));
    documentLayout_->addWidget(body, 1);
}

// Header row with three parts: the type icon tile; the number and status badge above a line of
// party, type and date; and, on the trailing side, the TTC total plus the discount percentage when
// it is above zero.
QWidget* DocumentDetailScreen::buildHeader(const DocumentBase& d)
{
    auto* header = new QWidget(documentPage_);
    header->setObjectName(QStringLiteral("documentHeader"));
    header->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(16);
    const QColor typeColor = doccolors::typeColor(d.documentType);
    row->addWidget(iconBox(doccolors::typeIcon(d.documentType), typeColor, 56, header), 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    auto* number = label(d.documentNumber, header, 22, true);
    number->setObjectName(QStringLiteral("documentNumber"));
    first->addWidget(number);
    auto* badge = new DocumentStatusBadge(d.status, header);
    first->addWidget(badge, 0, Qt::AlignVCenter);
    first->addStretch(1);
    middle->addLayout(first);
    auto* second = new QHBoxLayout;
    auto addInfo = [header, second](ui::Icon icon, const QString& text) {
        auto* pic = new QLabel(header);
        pic->setPixmap(ui::pixmap(icon, doccolors::kSlate, 16));
        second->addWidget(pic);
        second->addWidget(label(text, header, 0, false, doccolors::kSlate));
        second->addSpacing(12);
    };
    // Client documents show a person icon; every other party type shows the storefront icon.
    addInfo(d.partyType == PartyType::client ? ui::Icon::person : ui::Icon::storefront, d.partyName);
    addInfo(ui::Icon::category, doccolors::typeLabel(d.documentType));
    addInfo(ui::Icon::calendar, dateText(d.documentDate));
    second->addStretch(1);
    middle->addLayout(second);
    row->addLayout(middle, 1);

    auto* end = new QVBoxLayout;
    auto* totalTitle = label(tr3("Montant total", "Total amount", "المبلغ الإجمالي"), header, 0, false, doccolors::kSlate);
    totalTitle->setAlignment(Qt::AlignTrailing);
    end->addWidget(totalTitle);
    auto* total = label(money(d.totalTtc()), header, 24, true, doccolors::kTeal);
    total->setObjectName(QStringLiteral("headerTotal"));
    total->setAlignment(Qt::AlignTrailing);
    end->addWidget(total);
    // Shown with one decimal, e.g. a discount of 12.5 reads "Inc. 12.5% discount".
    if (d.discountPercentage > 0) {
        const QString p = QString::number(d.discountPercentage, 'f', 1);
        auto* discount = label(tr3("Dont %1 % de remise", "Inc. %1% discount", "يشمل خصم %1%").arg(p), header, 0, false, kGreen);
        discount->setObjectName(QStringLiteral("headerDiscount"));
        discount->setAlignment(Qt::AlignTrailing);
        end->addWidget(discount);
    }
    row->addLayout(end);
    return header;
}

// Each button appears only when its rule holds. Convert needs edit rights and canBeConverted();
// status change needs edit rights and at least one allowed transition; approval needs edit rights
// and requiresApproval(). Cancel needs the delete right and canBeCancelled(), and
// edit-without-converting needs only edit rights.
QWidget* DocumentDetailScreen::buildActionBar(const DocumentBase& d)
{
    auto* bar = new QFrame(documentPage_);
    bar->setObjectName(QStringLiteral("documentActionBar"));
    bar->setStyleSheet(QStringLiteral("#documentActionBar { border-top: 1px solid #E2E8F0; border-bottom: 1px solid #E2E8F0; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    // Filled buttons get a white icon, outlined ones an icon in the button colour.
    auto button = [bar, row](const QString& name, const QString& text, ui::Icon icon, const QColor& color, bool isFilled) {
        auto* b = new QPushButton(ui::icon(icon, isFilled ? QColor(Qt::white) : color, 16), text, bar);
        b->setObjectName(name);
        b->setStyleSheet(isFilled ? filled(color) : outlined(color));
        row->addWidget(b);
        return b;
    };
    const bool edit = canEdit();
    if (edit && d.canBeConverted())
        connect(button(QStringLiteral("convertButton"), tr3("Convertir", "Convert", "تحويل"), ui::Icon::swap, doccolors::kTeal, false),
                &QPushButton::clicked, this, &DocumentDetailScreen::showConversionDialog);
    // Offered whenever the workflow allows a move from this status.
    if (edit && !documentkind::allowedTransitions(d.status).isEmpty())
        connect(button(QStringLiteral("changeStatusButton"), tr3("Changer le statut", "Change status", "تغيير الحالة"),
                       ui::Icon::refresh, kBlue, false),
                &QPushButton::clicked, this, &DocumentDetailScreen::showStatusChangeDialog);
    if (edit && d.requiresApproval())
        connect(button(QStringLiteral("requestApprovalButton"), tr3("Demander l'approbation", "Request approval", "طلب الموافقة"),
                       ui::Icon::security, kAmber, false),
                &QPushButton::clicked, this, &DocumentDetailScreen::requestApproval);
    // The stretch pushes cancel and edit-without-converting to the trailing end of the bar.
    row->addStretch(1);
    if (canDelete() && d.canBeCancelled())
        connect(button(QStringLiteral("cancelDocumentButton"), tr3("Annuler", "Cancel", "إلغاء"), ui::Icon::block,
                       doccolors::kRed, false),
                &QPushButton::clicked, this, &DocumentDetailScreen::cancelDocument);
    if (edit)
        connect(button(QStringLiteral("editWithoutConvertingButton"),
                       tr3("Modifier sans convertir", "Edit without converting", "تعديل دون تحويل"), ui::Icon::pencil,
                       doccolors::kTeal, true),
                &QPushButton::clicked, this, &DocumentDetailScreen::openEditWithoutConverting);
    return bar;
}

// Read-only grid of the document lines: eight columns, one row per line, with no editing or
// selection.
QWidget* DocumentDetailScreen::buildLinesTab(const DocumentBase& d)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* frame = card(page, QStringLiteral("linesCard"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(1, 1, 1, 1);
    auto* model = new QStandardItemModel(0, 8, frame);
    model->setHorizontalHeaderLabels({QStringLiteral("#"), tr3("Produit", "Product", "المنتج"),
                                      tr3("Description", "Description", "الوصف"), tr3("Quantité", "Quantity", "الكمية"),
                                      tr3("Prix unitaire", "Unit Price", "سعر الوحدة"), tr3("Rem. %", "Disc %", "خصم %"),
                                      tr3("Taxe %", "Tax %", "ضريبة %"), tr3("Total", "Total", "الإجمالي")});
    const QLocale locale;
    auto number = [&locale](double v) {
        // Quantities keep the decimals they have.
        return locale.toString(v, 'f', qFuzzyCompare(v, std::round(v)) ? 0 : 3).remove(QRegularExpression(QStringLiteral("0+$")));
    };
    // A window colour with lightness below 128 is taken as a dark theme and picks the darker
    // background for the total column.
    const QColor totalBackground = palette().color(QPalette::Window).lightness() < 128 ? QColor(0x1B3A4B) : QColor(0xE6F7FF);
    for (const DocumentLine& line : d.lines) {
        // Line total is the gross amount, less its line discount percentage, plus the line tax
        // amount. For example, gross 200 with a 10 % discount and a tax amount of 34.20 gives 200
        // - 20 + 34.20 = 214.20. The cell order must match the eight header labels.
        QList<QStandardItem*> cells = {
            new QStandardItem(QString::number(line.lineNumber)),
            new QStandardItem(line.productName),
            new QStandardItem(line.description.value_or(QString())),
            new QStandardItem(number(line.quantity)),
            new QStandardItem(money(line.unitPrice)),
            new QStandardItem(number(line.discountPercentage)),
            new QStandardItem(number(line.taxRate)),
            new QStandardItem(money(line.grossAmount() - line.discountPercentage / 100.0 * line.grossAmount() + line.taxAmount())),
        };
        // The number columns (#, quantity, price, discount, tax, total) align to the trailing
        // side, which flips with the layout direction.
        for (int c : {0, 3, 4, 5, 6, 7}) cells[c]->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        cells[7]->setBackground(totalBackground);
        for (QStandardItem* cell : cells) cell->setEditable(false);
        model->appendRow(cells);
    }
    auto* view = new QTableView(frame);
    view->setObjectName(QStringLiteral("linesGrid"));
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(48);
    view->horizontalHeader()->setFixedHeight(48);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFrameShape(QFrame::NoFrame);
    // Starting width for each column; the product column then stretches to take the rest.
    const QList<int> widths = {60, 250, 200, 100, 120, 90, 80, 130};
    for (int c = 0; c < widths.size(); ++c) view->horizontalHeader()->resizeSection(c, widths[c]);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    inner->addWidget(view);
    layout->addWidget(frame);
    return page;
}

// Summary tab inside a scroll area. It holds the financial card, the document information, the
// party information and, when a note is set, a notes card.
QWidget* DocumentDetailScreen::buildSummaryTab(const DocumentBase& d)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    // Adds a titled card to the column and returns its inner layout, which receives that card's
    // rows.
    auto summaryCard = [page, column](const QString& title, const QString& name) {
        auto* frame = card(page, name);
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(0, 0, 0, 8);
        auto* strip = new QLabel(title, frame);
        strip->setStyleSheet(QStringLiteral("font-weight: bold; padding: 10px 16px; border-bottom: 1px solid #E2E8F0; "
                                            "border-top-left-radius: 10px; border-top-right-radius: 10px; background: %1;")
                                 .arg(cssColor(adaptiveMutedSurface(page))));
        inner->addWidget(strip);
        column->addWidget(frame);
        return inner;
    };
    // amountRow is declared before the local layout named money below, so its money() call still
    // reaches the member formatter. A row marked negative gets a leading "-". Total rows use a
    // larger bold font and teal unless a colour is given.
    auto amountRow = [this, page](QVBoxLayout* into, const QString& name, const QString& text, double amount,
                                  const QColor& color, bool negative, bool total) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 4, 16, 4);
        row->addWidget(label(text, page, total ? 15 : 0, total, doccolors::kSlate), 1);
        const QColor ink = color.isValid() ? color : (total ? doccolors::kTeal : doccolors::kDarkSlate);
        auto* value = label((negative ? QStringLiteral("-") : QString()) + money(amount), page, total ? 18 : 14, true, ink);
        value->setObjectName(name);
        row->addWidget(value);
        into->addLayout(row);
    };
    // Label and value row; the label has a fixed 150 px width so the values line up, and long
    // values wrap.
    auto infoRow = [page](QVBoxLayout* into, const QString& text, const QString& value) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 4, 16, 4);
        auto* l = label(text, page, 0, false, doccolors::kSlate);
        l->setFixedWidth(150);
        row->addWidget(l, 0, Qt::AlignTop);
        auto* v = label(value, page, 0, true);
        v->setWordWrap(true);
        row->addWidget(v, 1);
        into->addLayout(row);
    };

    // From here on, money names this card's layout, not the formatter.
    QVBoxLayout* money = summaryCard(tr3("Résumé financier", "Financial summary", "الملخص المالي"), QStringLiteral("financialCard"));
    amountRow(money, QStringLiteral("subtotalValue"), tr3("Sous-total (HT)", "Subtotal (HT)", "المجموع الفرعي (HT)"),
              d.subtotalHt(), {}, false, false);
    // The discount amount is passed as a positive number and shown with the leading minus.
    amountRow(money, QStringLiteral("discountValue"), tr3("Remise", "Discount", "الخصم"), d.discountAmount(), {}, true, false);
    amountRow(money, QStringLiteral("taxValue"), tr3("Taxe (TVA)", "Tax (TVA)", "الضريبة (TVA)"), d.taxAmount(), {}, false, false);
    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    money->addWidget(divider);
    amountRow(money, QStringLiteral("totalValue"), tr3("Total (TTC)", "Total (TTC)", "الإجمالي (TTC)"), d.totalTtc(), {}, false, true);
    amountRow(money, QStringLiteral("paidValue"), tr3("Total payé", "Total paid", "إجمالي المدفوع"), d.totalPaid, kGreen, false, false);
    infoRow(money, tr3("Méthode de paiement", "Payment Method", "طريقة الدفع"), paymentMethodLabel(d.paymentMethod));
    // Remaining is the TTC total minus the paid amount, e.g. a total of 1000 with 250 paid shows
    // 750.00.
    amountRow(money, QStringLiteral("remainingValue"), tr3("Reste", "Remaining", "المتبقي"), d.totalTtc() - d.totalPaid,
              kRemainingRed, false, false);

    QVBoxLayout* info = summaryCard(tr3("Informations du document", "Document information", "معلومات المستند"),
                                    QStringLiteral("documentInfoCard"));
    infoRow(info, tr3("Type de document", "Document type", "نوع المستند"), doccolors::typeLabel(d.documentType));
    infoRow(info, tr3("Numéro du document", "Document number", "رقم المستند"), d.documentNumber);
    infoRow(info, tr3("Date du document", "Document date", "تاريخ المستند"), dateText(d.documentDate));
    if (d.dueDate) infoRow(info, tr3("Date d'échéance", "Due date", "تاريخ الاستحقاق"), dateText(*d.dueDate));
    infoRow(info, tr3("Statut", "Status", "الحالة"), doccolors::statusLabel(d.status));
    infoRow(info, tr3("Étape du flux", "Workflow stage", "مرحلة سير العمل"),
            tr3("Étape %1", "Stage %1", "المرحلة %1").arg(d.workflowStage));
    infoRow(info, tr3("Version du document", "Document version", "إصدار المستند"),
            tr3("v", "v", "ن") + QString::number(d.version));
    // The linked transaction row appears only when the document has one, shown as "#" and its id.
    if (d.legacyTransactionId)
        infoRow(info, tr3("Transaction liée", "Linked transaction", "معاملة مرتبطة"), QStringLiteral("#%1").arg(*d.legacyTransactionId));

    QVBoxLayout* party = summaryCard(tr3("Informations du tiers", "Party information", "معلومات الطرف"), QStringLiteral("partyCard"));
    infoRow(party, tr3("Type de tiers", "Party type", "نوع الطرف"),
            d.partyType == PartyType::client ? tr3("Client", "Client", "العميل") : tr3("Fournisseur", "Supplier", "المورد"));
    infoRow(party, tr3("Nom du tiers", "Party name", "اسم الطرف"), d.partyName);
    if (d.partyId) infoRow(party, tr3("ID du tiers", "Party ID", "معرّف الطرف"), QString::number(*d.partyId));

    // The card is added when either note is set; a row appears only for a non-empty text.
    if (d.notes || d.internalNotes) {
        QVBoxLayout* notes = summaryCard(tr3("Notes", "Notes", "ملاحظات"), QStringLiteral("notesCard"));
        if (d.notes && !d.notes->isEmpty()) infoRow(notes, tr3("Notes publiques", "Public notes", "ملاحظات عامة"), *d.notes);
        if (d.internalNotes && !d.internalNotes->isEmpty())
            infoRow(notes, tr3("Notes internes", "Internal notes", "ملاحظات داخلية"), *d.internalNotes);
    }
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// Reads the provider's history list; with no entries an empty state stands in for the list.
QWidget* DocumentDetailScreen::buildHistoryTab()
{
    const QList<DocumentHistoryEntry>& history = provider_.history();
    if (history.isEmpty())
        return new ui::EmptyState(ui::Icon::history, QString(),
                                  tr3("Aucun historique disponible", "No history available", "لا يوجد سجل"));
    auto* view = new QListView;
    view->setObjectName(QStringLiteral("historyList"));
    view->setSpacing(6);
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setWordWrap(true);
    view->setIconSize(QSize(28, 28));
    historyModel_ = new QStandardItemModel(view);
    const QIcon timeline(ui::pixmap(ui::Icon::history, doccolors::kTeal, 28));
    // Each entry becomes one item: action and short date-time, then its comment when non-empty,
    // then "old → new" only when both statuses are present.
    for (const DocumentHistoryEntry& entry : history) {
        QStringList lines{entry.action + QStringLiteral("    ") +
                          docdates::shortDateTime(entry.createdAt)};
        if (entry.comments && !entry.comments->isEmpty()) lines << *entry.comments;
        if (entry.oldStatus && entry.newStatus) lines << *entry.oldStatus + QStringLiteral("  →  ") + *entry.newStatus;
        auto* item = new QStandardItem(timeline, lines.join(QLatin1Char('\n')));
        item->setEditable(false);
        historyModel_->appendRow(item);
    }
    view->setModel(historyModel_);
    return view;
}

// The composer's field becomes comment_ and its button post_; rebuildDocumentView() restores any
// draft into comment_ right after this call.
QWidget* DocumentDetailScreen::buildCommentsTab()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto* composer = card(page, QStringLiteral("commentComposer"));
    auto* inner = new QVBoxLayout(composer);
    inner->addWidget(label(tr3("Ajouter un commentaire", "Add comment", "إضافة تعليق"), composer, 0, true));
    comment_ = new QPlainTextEdit(composer);
    comment_->setObjectName(QStringLiteral("commentField"));
    comment_->setPlaceholderText(tr3("Écrivez votre commentaire ici...", "Write your comment here...", "اكتب تعليقك هنا..."));
    comment_->setMinimumHeight(comment_->fontMetrics().lineSpacing() * 3 + 16);
    comment_->setMaximumHeight(comment_->fontMetrics().lineSpacing() * 5 + 16);
    inner->addWidget(comment_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = new QPushButton(tr3("Effacer", "Clear", "مسح"), composer);
    clear->setObjectName(QStringLiteral("clearCommentButton"));
    clear->setStyleSheet(outlined(doccolors::kSlate));
    connect(clear, &QPushButton::clicked, comment_, &QPlainTextEdit::clear);
    post_ = new QPushButton(tr3("Publier", "Post", "نشر"), composer);
    post_->setObjectName(QStringLiteral("postCommentButton"));
    post_->setStyleSheet(filled(doccolors::kTeal) + QStringLiteral(" QPushButton:disabled { background: #94A3B8; }"));
    // Post is enabled only while a stored document (one with an id) is shown and the text has
    // something besides whitespace. The check runs once now and again on every edit.
    auto follow = [this] { post_->setEnabled(document() && document()->id && !comment_->toPlainText().trimmed().isEmpty()); };
    // post_ is the context object, so this connection ends when the button is deleted.
    connect(comment_, &QPlainTextEdit::textChanged, post_, follow);
    connect(post_, &QPushButton::clicked, this, &DocumentDetailScreen::postComment);
    follow();
    buttons->addWidget(clear);
    buttons->addWidget(post_);
    inner->addLayout(buttons);
    column->addWidget(composer);
    column->addWidget(label(tr3("Commentaires", "Comments", "التعليقات"), page, 15, true));
    auto* none = label(tr3("Aucun commentaire", "No comments yet", "لا تعليقات بعد"), page, 0, false, doccolors::kSlate);
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(none, 1);
    return page;
}

// Checks the document id and trimmed text again, since the button state can lag behind. The button
// stays disabled while the request runs.
void DocumentDetailScreen::postComment()
{
    const DocumentBase* d = document();
    if (!d || !d->id || !comment_) return;
    const QString text = comment_->toPlainText().trimmed();
    if (text.isEmpty()) return;
    post_->setEnabled(false);
    // The QPointer lets the continuation see whether the screen was destroyed before the future
    // finished.
    QPointer<DocumentDetailScreen> alive(this);
    provider_.addComment(*d->id, text).then(quill::uiThread(), [alive](QFuture<void> f) {
        if (!alive || !alive->comment_) return;
        // A comment that could not be stored stays in the composer.
        if (!quill::failureOf(f)) alive->comment_->clear();
        else alive->post_->setEnabled(true);
    });
}

// Related tab with three cards: the source document, which shows a chevron only when a source id
// exists; the version; and the recurrence, which always reads "Not recurring".
QWidget* DocumentDetailScreen::buildRelatedTab(const DocumentBase& d)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto related = [page, column](const QString& title, const QString& subtitle, ui::Icon icon, bool tappable) {
        auto* frame = card(page, QStringLiteral("relatedCard"));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(iconBox(icon, doccolors::kTeal, 40, frame));
        auto* texts = new QVBoxLayout;
        texts->addWidget(label(title, frame, 0, true));
        texts->addWidget(label(subtitle, frame, 0, false, doccolors::kSlate));
        row->addLayout(texts, 1);
        if (tappable) {
            auto* chevron = new QLabel(frame);
            chevron->setPixmap(ui::pixmap(ui::Icon::chevronStart, doccolors::kSlate, 18, 2.0, page->layoutDirection() != Qt::RightToLeft));
            row->addWidget(chevron);
        }
        column->addWidget(frame);
    };
    related(tr3("Document source", "Source document", "المستند المصدر"),
            d.sourceDocumentId ? tr3("ID : %1", "ID: %1", "المعرّف: %1").arg(*d.sourceDocumentId) : tr3("Aucun", "None", "لا يوجد"),
            ui::Icon::bookmark, d.sourceDocumentId.has_value());
    related(tr3("Version du document", "Document version", "إصدار المستند"), QStringLiteral("v%1 (Latest)").arg(d.version),
            ui::Icon::history, false);
    related(tr3("Configuration récurrente", "Recurring configuration", "إعداد التكرار"),
            tr3("Non récurrent", "Not recurring", "غير متكرر"), ui::Icon::refresh, false);
    column->addStretch(1);
    return page;
}

// The paid share is bounded to 0..1 and is 0 when the total is zero or negative. For example, 250
// paid of 1000 gives 0.25, drawn as 250 on the bar's 0..1000 range. A remaining amount of 0.009 or
// less counts as settled, so a leftover under one cent turns the card green.
QWidget* DocumentDetailScreen::buildPaymentHealthCard(const DocumentBase& d)
{
    const double total = d.totalTtc();
    const double share = total <= 0 ? 0.0 : qBound(0.0, d.totalPaid / total, 1.0);
    const double remaining = total - d.totalPaid;
    const bool settled = remaining <= 0.009;
    const QColor color = settled ? kGreen : kAmber;
    auto* frame = card(documentPage_, QStringLiteral("paymentHealthCard"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 14, 14, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(new ui::IconBadge(settled ? ui::Icon::security : ui::Icon::payments, color, doccolors::tinted(color, 0.12),
                                     40, frame, ui::IconBadge::Shape::RoundedSquare));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(tr3("Santé du paiement", "Payment health", "حالة الدفع"), frame, 0, true));
    auto* subtitle = label(settled ? tr3("Entièrement réglé", "Fully settled", "مسدد بالكامل")
                                   : tr3("Reste %1", "Outstanding %1", "متبقٍ %1").arg(money(remaining)),
                           frame, 0, false, color);
    subtitle->setObjectName(QStringLiteral("paymentHealthSubtitle"));
    titles->addWidget(subtitle);
    top->addLayout(titles, 1);
    column->addLayout(top);
    auto* bar = new QProgressBar(frame);
    bar->setObjectName(QStringLiteral("paymentHealthBar"));
    // A 0..1000 range gives the bar a resolution of a tenth of a percent.
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(share * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #E2E8F0; border: none; border-radius: 4px; } "
                                      "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                           .arg(color.name()));
    column->addWidget(bar);
    auto* figures = new QHBoxLayout;
    auto item = [frame](const QString& title, const QString& value, const QString& name) {
        auto* box = new QVBoxLayout;
        box->addWidget(label(title, frame, 11, false, doccolors::kSlate));
        auto* v = label(value, frame, 0, true);
        v->setObjectName(name);
        box->addWidget(v);
        return box;
    };
    // Two figures side by side, paid and remaining, each with its own object name.
    figures->addLayout(item(QStringLiteral("Paid"), money(d.totalPaid), QStringLiteral("healthPaid")), 1);
    figures->addLayout(item(tr3("Reste", "Remaining", "المتبقي"), money(remaining), QStringLiteral("healthRemaining")), 1);
    column->addLayout(figures);
    return frame;
}

// Fixed 320 px side column. Its border sits on the side facing the tabs, which is the right edge
// in right-to-left layout.
QWidget* DocumentDetailScreen::buildSidebar(const DocumentBase& d)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailSidebar"));
    scroll->setFixedWidth(320);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(layoutDirection() == Qt::RightToLeft
                              ? QStringLiteral("#detailSidebar { border-right: 1px solid #E2E8F0; }")
                              : QStringLiteral("#detailSidebar { border-left: 1px solid #E2E8F0; }"));
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(buildPaymentHealthCard(d));
    column->addWidget(label(tr3("Actions rapides", "Quick actions", "إجراءات سريعة"), page, 14, true));
    // Name, label, icon and member slot for each quick action; the loop below makes one button per
    // entry and connects it to its slot.
    const struct { QString name; QString text; ui::Icon icon; void (DocumentDetailScreen::*action)(); } quick[] = {
        {QStringLiteral("quickPdf"), tr3("Exporter PDF", "Export PDF", "تصدير PDF"), ui::Icon::file, &DocumentDetailScreen::exportToPdf},
        {QStringLiteral("quickCsv"), tr3("Exporter CSV", "Export CSV", "تصدير CSV"), ui::Icon::layers, &DocumentDetailScreen::exportToCsv},
        {QStringLiteral("quickPrint"), tr3("Imprimer", "Print", "طباعة"), ui::Icon::print, &DocumentDetailScreen::printDocument},
        {QStringLiteral("quickShare"), tr3("Partager", "Share", "مشاركة"), ui::Icon::download, &DocumentDetailScreen::showExportOptions},
    };
    for (const auto& q : quick) {
        auto* b = new QPushButton(ui::icon(q.icon, doccolors::kSlate, 18), q.text, page);
        b->setObjectName(q.name);
        // The text aligns to the reading side: left in left-to-right layout, right in
        // right-to-left layout.
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: %1; border: 1px solid #E2E8F0; border-radius: 8px; "
                                        "padding: 8px 12px; background: transparent; }")
                             .arg(layoutDirection() == Qt::RightToLeft ? QStringLiteral("right") : QStringLiteral("left")));
        connect(b, &QPushButton::clicked, this, q.action);
        column->addWidget(b);
    }
    column->addWidget(label(tr3("Métadonnées", "Metadata", "بيانات وصفية"), page, 14, true));
    // Each metadata entry is a small title label followed by a bold value label carrying the given
    // object name.
    auto meta = [page, column](const QString& title, const QString& value, const QString& name) {
        column->addWidget(label(title, page, 11, false, doccolors::kSlate));
        auto* v = label(value, page, 0, true);
        v->setObjectName(name);
        // A value of digits alone stands on the reading side like the others.
        if (page->layoutDirection() == Qt::RightToLeft) v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(v);
    };
    // The created entry shows the document date.
    meta(tr3("Créé", "Created", "تاريخ الإنشاء"), dateText(d.documentDate), QStringLiteral("metaCreated"));
    meta(tr3("Mouvement d'argent", "Money movement", "حركة الأموال"),
         d.moneyMovement ? tr3("Oui", "Yes", "نعم") : tr3("Non", "No", "لا"), QStringLiteral("metaMoney"));
    meta(tr3("Nombre d'articles", "Total items", "إجمالي البنود"), QString::number(d.lines.size()), QStringLiteral("metaItems"));
    meta(tr3("Statut", "Status", "الحالة"), doccolors::statusLabel(d.status), QStringLiteral("metaStatus"));
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// A null or empty code reads "Not specified"; any other code is labelled by DocumentActionDialog.
QString DocumentDetailScreen::paymentMethodLabel(const std::optional<QString>& code)
{
    if (!code || code->isEmpty()) return tr3("Non spécifié", "Not specified", "غير محدد");
    return DocumentActionDialog::paymentMethodLabel(*code);
}

// Every known status except the document's current one.
QList<DocumentStatus> DocumentDetailScreen::adminStatuses(const DocumentBase& document)
{
    QList<DocumentStatus> all = documentkind::allStatuses();
    all.removeAll(document.status);
    return all;
}

// Every known type except the document's current one.
QList<DocumentType> DocumentDetailScreen::adminTypes(const DocumentBase& document)
{
    QList<DocumentType> all = documentkind::allTypes();
    all.removeAll(document.documentType);
    return all;
}

// Puts the English export next to the archive file: "/docs/FAC-001.pdf" gives
// "/docs/FAC-001_export_en.pdf". completeBaseName drops only the last suffix, so "a.b.pdf" keeps
// "a.b".
QString DocumentDetailScreen::englishExportPath(const QString& archiveFile)
{
    const QFileInfo info(archiveFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_export_en.pdf");
}

// Draft for the editor. It keeps the source's number, party, due date, lines, notes, discount and
// payment snapshot. It takes the target type, the current time as document date, draft status,
// stage 1 and no id of its own, with sourceDocumentId pointing back at the source.
DocumentBase DocumentDetailScreen::buildEditableConvertedDraft(const DocumentBase& source, DocumentType target)
{
    DocumentBase draft;
    draft.documentType = target;
    draft.documentNumber = source.documentNumber;
    draft.documentDate = QDateTime::currentDateTime();
    draft.dueDate = source.dueDate;
    draft.partyType = source.partyType;
    draft.partyId = source.partyId;
    draft.partyName = source.partyName;
    draft.status = DocumentStatus::draft;
    draft.workflowStage = 1;
    for (const DocumentLine& line : source.lines) {
        DocumentLine copy = line.copyWith(line.lineNumber, line.quantity);
        // Line ids are cleared so each copied line carries no id from the source document.
        copy.id.reset();
        draft.lines << copy;
    }
    draft.sourceDocumentId = source.id;
    draft.notes = source.notes;
    draft.internalNotes = source.internalNotes;
    draft.discountPercentage = source.discountPercentage;
    draft.totalPaid = source.totalPaid;
    draft.paymentMethod = source.paymentMethod;
    return draft;
}

// Every outcome shown here is also emitted as operationFinished, together with its failure flag.
void DocumentDetailScreen::message(const QString& text, bool failed, int durationMs)
{
    ui::MessageBar::show(this, text, failed ? ui::MessageBar::Kind::Error : ui::MessageBar::Kind::Success, durationMs);
    emit operationFinished(text, failed);
}

// The success text shows only when the future carries no exception and the provider holds no error
// afterwards; failures stay up for 6 seconds.
void DocumentDetailScreen::report(QFuture<void> future, const QString& success)
{
    QPointer<DocumentDetailScreen> alive(this);
    future.then(quill::uiThread(), [alive, success](QFuture<void> f) {
        if (!alive) return;
        // The state holder keeps the failure's text; a future that failed
        // of its own (approval requests) carries it.
        if (const std::exception_ptr failure = quill::failureOf(f)) {
            alive->message(FacturationProvider::errorText(quill::failureText(failure)), true, 6000);
            return;
        }
        if (alive->provider_.error()) alive->message(*alive->provider_.error(), true, 6000);
        else alive->message(success, false);
    });
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed or
// short write leaves any existing file as it was. Missing folders are created first. failure must
// point to a string, which receives the error text.
bool DocumentDetailScreen::writeFile(const QString& path, const QByteArray& bytes, QString* failure) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *failure = file.errorString();
        return false;
    }
    return true;
}

// The document and store profile are copied, so the worker never reads provider state. The
// progress dialog is indeterminate (range 0..0), window-modal, has no cancel button and deletes
// itself on close.
void DocumentDetailScreen::exportToPdf()
{
    const DocumentBase* current = document();
    if (!current) return;
    const DocumentBase d = *current;
    auto* progress = new QProgressDialog(this);
    progress->setObjectName(QStringLiteral("exportProgress"));
    progress->setLabelText(tr3("Export en cours…", "Exporting…", "جارٍ التصدير…"));
    progress->setCancelButton(nullptr);
    progress->setRange(0, 0);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->show();
    // The dialog and the screen may each be gone when the worker ends; each QPointer lets the
    // continuation check one of them.
    QPointer<QProgressDialog> dialog(progress);
    QPointer<DocumentDetailScreen> alive(this);
    const StoreProfile store = StoreDetails::current();
    quill::runOnWorker([d, store] {
        const QByteArray bytes = DocumentExportService().exportToPdf(d, store);
        // The English report has a file of its own beside the archived
        // French copy, which stays as the archive wrote it.
        const QString path = englishExportPath(DocumentArchiveService().resolveArchiveFile(d));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        return path;
    }).then(quill::uiThread(), [alive, dialog](QFuture<QString> f) {
        // The dialog closes on success and failure alike, even when the screen itself is gone.
        if (dialog) dialog->close();
        if (!alive) return;
        if (const std::exception_ptr failure = quill::failureOf(f)) {
            alive->message(tr3("Échec de l'export : %1", "Export failed: %1", "فشل التصدير: %1").arg(quill::failureText(failure)),
                           true);
            return;
        }
        const QString path = f.result();
        // lastWrittenFile_ is set as soon as the file exists; the success message follows only
        // when the system could open the file.
        alive->lastWrittenFile_ = path;
        if (!alive->openFile_(path)) return;
        alive->message(tr3("PDF exporté : %1", "PDF exported: %1", "تم تصدير PDF: %1").arg(path), false, 6000);
    });
}

// Written on the UI thread into the documents folder as <sanitized number>_<milliseconds since
// epoch>.csv. Repeated exports therefore get distinct names unless two fall in the same
// millisecond.
void DocumentDetailScreen::exportToCsv()
{
    const DocumentBase* current = document();
    if (!current) return;
    const QString path = documentsFolder_ + QLatin1Char('/') + DocumentArchiveService::sanitizePathPart(current->documentNumber) +
                         QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".csv");
    QString failure;
    if (!writeFile(path, DocumentExportService().exportToCsv(*current).toUtf8(), &failure)) {
        message(tr3("Échec de l'export : %1", "Export failed: %1", "فشل التصدير: %1").arg(failure), true);
        return;
    }
    lastWrittenFile_ = path;
    if (!openFile_(path)) return;
    message(tr3("CSV exporté : %1", "CSV exported: %1", "تم تصدير CSV: %1").arg(path), false, 6000);
}

// The preview bytes are built synchronously; an exception from the generator becomes a failure
// message and no dialog opens.
void DocumentDetailScreen::printDocument()
{
    const DocumentBase* current = document();
    if (!current) return;
    // The printout is the A4 document itself, previewed before it goes out.
    QByteArray bytes;
    try {
        bytes = DocumentPdfService().generatePreview(*current);
    } catch (const std::exception& e) {
        message(tr3("Échec de l'impression : %1", "Print failed: %1", "فشل الطباعة: %1").arg(QString::fromUtf8(e.what())), true);
        return;
    }
    auto* preview = new DocumentPrintPreviewDialog(bytes, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Accepting the preview writes the same bytes to print_<milliseconds>.pdf in the temporary
    // folder and hands that file to openFile_.
    connect(preview, &QDialog::accepted, this, [this, bytes] {
        const QString path = temporaryFolder_ + QStringLiteral("/print_") +
                             QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".pdf");
        QString failure;
        if (!writeFile(path, bytes, &failure)) {
            message(tr3("Échec de l'impression : %1", "Print failed: %1", "فشل الطباعة: %1").arg(failure), true);
            return;
        }
        lastWrittenFile_ = path;
        openFile_(path);
    });
    preview->open();
}

// Runs when the dialog closes by any means; a choice other than PDF or CSV does nothing.
void DocumentDetailScreen::showExportOptions()
{
    if (!document()) return;
    auto* dialog = new ExportOptionsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        if (dialog->choice() == ExportOptionsDialog::Choice::Pdf) exportToPdf();
        else if (dialog->choice() == ExportOptionsDialog::Choice::Csv) exportToCsv();
    });
    dialog->open();
}

void DocumentDetailScreen::share(const QString& path)
{
    // No share sheet on the desktop: the file's folder opens and its path
    // goes to the clipboard, ready for a mail or a chat.
    QGuiApplication::clipboard()->setText(path);
    // The clipboard is set before the attempt, so it holds the path even when opening the folder
    // fails.
    if (!openFile_(QFileInfo(path).absolutePath()))
        message(tr3("Échec du partage : %1", "Share failed: %1", "فشل المشاركة: %1").arg(path), true);
}

// The id is copied now because the provider's document may change while the box is open. Only the
// yes button starts the request, a document without id sends nothing, and the result goes through
// report().
void DocumentDetailScreen::cancelDocument()
{
    const DocumentBase* d = document();
    if (!d) return;
    const std::optional<qint64> id = d->id;
    auto* box = new QMessageBox(QMessageBox::Warning, tr3("Annuler le document", "Cancel document", "إلغاء المستند"),
                                tr3("Voulez-vous vraiment annuler ce document ?", "Are you sure you want to cancel this document?",
                                    "هل أنت متأكد من إلغاء هذا المستند؟"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("cancelConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(tr3("Non", "No", "لا"), QMessageBox::RejectRole);
    QPushButton* yes = box->addButton(tr3("Oui, annuler", "Yes, cancel", "نعم، إلغاء"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirmCancel"));
    yes->setStyleSheet(filled(doccolors::kRed));
    connect(box, &QMessageBox::buttonClicked, this, [this, yes, id](QAbstractButton* clicked) {
        if (clicked != yes || !id) return;
        report(provider_.transitionStatus(*id), tr3("Document annulé", "Document cancelled", "تم إلغاء المستند"));
    });
    box->open();
}

// The first bar shows at once; report() shows a second message, recorded or failed, when the
// future ends.
void DocumentDetailScreen::requestApproval()
{
    const DocumentBase* d = document();
    if (!d || !d->id) return;
    ui::MessageBar::show(this, tr3("Demande d'approbation envoyée", "Approval request sent", "تم إرسال طلب الموافقة"));
    report(provider_.requestApproval(*d->id),
           tr3("Demande d'approbation enregistrée", "Approval request recorded", "تم تسجيل طلب الموافقة"));
}

// Admin correction is offered only to users with both edit rights and admin status.
// adminCorrectionMode_ keeps the dialog's toggle for the next status or type dialog.
void DocumentDetailScreen::showStatusChangeDialog()
{
    const DocumentBase* d = document();
    if (!d) return;
    auto* dialog = new ChoiceListDialog(ChoiceListDialog::Kind::Status, *d, canEdit() && isAdmin(), adminCorrectionMode_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ChoiceListDialog::adminModeChanged, this, [this](bool on) { adminCorrectionMode_ = on; });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (dialog->chosenStatus()) runStatusChange(*dialog->chosenStatus(), dialog->chosenForce());
    });
    dialog->open();
}

// A forced choice changes the type in place; otherwise the user picks between direct conversion
// and editing a converted draft.
void DocumentDetailScreen::showConversionDialog()
{
    const DocumentBase* d = document();
    if (!d) return;
    auto* dialog = new ChoiceListDialog(ChoiceListDialog::Kind::Type, *d, canEdit() && isAdmin(), adminCorrectionMode_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ChoiceListDialog::adminModeChanged, this, [this](bool on) { adminCorrectionMode_ = on; });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->chosenType()) return;
        if (dialog->chosenForce()) runKindChange(*dialog->chosenType(), true);
        else chooseConversion(*dialog->chosenType());
    });
    dialog->open();
}

// force is refused for non-admins, with a message and a null result. Otherwise this returns the
// current document, or null when there is none.
const DocumentBase* DocumentDetailScreen::documentForChange(bool force)
{
    const DocumentBase* current = document();
    if (current && force && !isAdmin()) {
        message(tr3("La correction admin est réservée aux administrateurs.", "Admin correction is for administrators only.",
                    "تصحيح المسؤول مخصص للمسؤولين فقط."),
                true);
        return nullptr;
    }
    return current;
}

// Payment fields appear for paid, partially paid and overdue targets. The dialog's paid amount,
// method and comments then go to the provider together with force.
void DocumentDetailScreen::runStatusChange(DocumentStatus target, bool force)
{
    const DocumentBase* current = documentForChange(force);
    if (!current) return;
    // Copied so the dialog's later callback works on the document as it was when the dialog
    // opened.
    const DocumentBase d = *current;
    const QString targetLabel = doccolors::statusLabel(target);
    DocumentActionDialog::Inputs in = paymentSnapshot(d, targetLabel);
    in.title = tr3("Changer le statut vers ", "Change status to ", "تغيير الحالة إلى ") + targetLabel;
    in.confirmLabel = tr3("Appliquer le statut", "Apply status", "تطبيق الحالة");
    in.showPaymentFields = target == DocumentStatus::paid || target == DocumentStatus::partiallyPaid ||
                           target == DocumentStatus::overdue;
    in.explanation = force ? tr3("Le mode correction admin est actif. Cela peut reculer le document.",
                                 "Admin correction mode is active. This can move the document backward.",
                                 "وضع تصحيح المسؤول نشط. يمكن أن يُرجع المستند إلى حالة سابقة.")
                           : tr3("Les montants de paiement mettront à jour le solde du document et toute transaction liée.",
                                 "Payment values will update the document balance and any linked transaction.",
                                 "قيم الدفع تحدّث رصيد المستند وأي معاملة مرتبطة.");
    // Runs only when the action dialog is accepted; a document without id sends nothing.
    openActionDialog(in, [this, d, target, force, targetLabel](const DocumentActionResult& r) {
        if (!d.id) return;
        report(provider_.transitionStatusWithPayment(*d.id, target, r.totalPaid, r.paymentMethod, r.comments, force),
               tr3("Statut changé : %1", "Status changed: %1", "تم تغيير الحالة: %1").arg(targetLabel));
    });
}

// With force, the title, explanation and success text speak of correcting the type in place;
// without it, of a new converted document. Payment fields appear for sales and purchase invoices
// and for credit notes.
void DocumentDetailScreen::runKindChange(DocumentType target, bool force)
{
    const DocumentBase* current = documentForChange(force);
    if (!current) return;
    const DocumentBase d = *current;
    const QString targetLabel = doccolors::typeLabel(target);
    DocumentActionDialog::Inputs in = paymentSnapshot(d, targetLabel);
    in.title = force ? tr3("Corriger le type de document", "Correct document type", "تصحيح نوع المستند")
                     : tr3("Convertir", "Convert", "تحويل");
    in.confirmLabel = force ? tr3("Appliquer le type", "Apply type", "تطبيق النوع") : tr3("Convertir", "Convert", "تحويل");
    in.showPaymentFields = target == DocumentType::salesInvoice || target == DocumentType::purchaseInvoice ||
                           target == DocumentType::creditNote;
    in.explanation = force ? tr3("Le mode correction admin met à jour le type du document actuel.",
                                 "Admin correction mode updates the current document type in place.",
                                 "وضع تصحيح المسؤول يحدّث نوع المستند الحالي مباشرة.")
                           : tr3("Un nouveau document converti sera créé avec l'instantané de paiement ci-dessous.",
                                 "A new converted document will be created with the payment snapshot below.",
                                 "سيُنشأ مستند محوّل جديد بلقطة الدفع أدناه.");
    openActionDialog(in, [this, d, target, force, targetLabel](const DocumentActionResult& r) {
        if (!d.id) return;
        report(provider_.convertDocumentWithPayment(*d.id, target, r.totalPaid, r.paymentMethod, r.comments, force),
               force ? tr3("Type corrigé : %1", "Type corrected: %1", "تم تصحيح النوع: %1").arg(targetLabel)
                     : tr3("Document converti : %1", "Document converted: %1", "تم تحويل المستند: %1").arg(targetLabel));
    });
}

// Direct goes through runKindChange without force. Edit opens the form on a draft built from the
// source and reloads the source once the form's page is gone. Cancel does nothing.
void DocumentDetailScreen::chooseConversion(DocumentType target)
{
    const DocumentBase* current = document();
    if (!current) return;
    const DocumentBase source = *current;
    auto* dialog = new ConversionChoiceDialog(doccolors::typeLabel(target), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog, source, target](int) {
        switch (dialog->answer()) {
        case ConversionChoiceDialog::Answer::Direct: runKindChange(target, false); break;
        case ConversionChoiceDialog::Answer::Edit:
            openForm(buildEditableConvertedDraft(source, target), [this, id = source.id] {
                if (id) provider_.loadDocument(*id);
            });
            break;
        case ConversionChoiceDialog::Answer::Cancel: break;
        }
    });
    dialog->open();
}

// Opens the form on a copy of this document itself, then reloads it from the provider once the
// form's page has closed.
void DocumentDetailScreen::openEditWithoutConverting()
{
    const DocumentBase* current = document();
    if (!current) return;
    const DocumentBase d = *current;
    openForm(d, [this, id = d.id] {
        if (id) provider_.loadDocument(*id);
    });
}

// formRequested is emitted even when there is no navigator or form route, in which case nothing
// else happens.
void DocumentDetailScreen::openForm(const DocumentBase& document, std::function<void()> whenClosed)
{
    emit formRequested(document);
    AppNavigator* navigator = navigatorOf(this);
    if (!navigator || !navigator->hasRoute(QStringLiteral("/facturation/form"))) return;
    navigator->pushNamed(QStringLiteral("/facturation/form"), QVariant::fromValue(document));
    // Back on this page once the form's page is gone.
    QPointer<DocumentDetailScreen> alive(this);
    // The stack size is read after the push, so depth counts the form page. For example, [list,
    // detail] becomes 3 entries, and the callback fires on the first change that leaves fewer than
    // 3. watch is the connection's context and is deleted then; as a child of this screen it also
    // goes with the screen.
    const QStringList stack = navigator->routeStack();
    auto* watch = new QObject(this);
    connect(navigator, &AppNavigator::routeChanged, watch, [alive, navigator, depth = stack.size(), whenClosed, watch] {
        if (!alive || navigator->routeStack().size() >= depth) return;
        watch->deleteLater();
        whenClosed();
    });
}

// The dialog starts from the document's paid amount and TTC total, with cash as the method when
// none is stored.
DocumentActionDialog::Inputs DocumentDetailScreen::paymentSnapshot(const DocumentBase& d, const QString& targetLabel) const
{
    DocumentActionDialog::Inputs in;
    in.currency = currency_;
    in.currentPaid = d.totalPaid;
    in.total = d.totalTtc();
    in.initialPaymentMethod = d.paymentMethod.value_or(QStringLiteral("cash"));
    in.targetLabel = targetLabel;
    in.paymentMethods = DocumentActionDialog::standardPaymentMethods();
    return in;
}

// The result is read from the dialog on acceptance, while the dialog still exists; rejecting the
// dialog calls nothing.
void DocumentDetailScreen::openActionDialog(const DocumentActionDialog::Inputs& in,
                                            std::function<void(const DocumentActionResult&)> accepted)
{
    auto* dialog = new DocumentActionDialog(in, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [dialog, accepted = std::move(accepted)] { accepted(dialog->result()); });
    dialog->open();
}

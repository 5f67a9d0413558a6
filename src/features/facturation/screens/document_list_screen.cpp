/*
 * Shows the documents held by FacturationProvider as a wide grid, phone cards, rows or a kanban
 * board, with a search field, filter chips, a bulk-action bar and buttons to create documents. The
 * constructor builds every page and view once and connects the provider's changed signal to
 * refresh and the list model's reset to rebuildKanban. The first showEvent reads the feature flag
 * on a worker thread, and only an enabled flag leads to loadDocuments. refresh then chooses
 * between the loading, module-off, error and content pages, and refreshContent chooses the view
 * inside the content page. Filter choices stay in this screen until applyFilters hands them to the
 * provider and reloads, while the selection used by the bulk bar lives in the provider.
 */
#include "features/facturation/screens/document_list_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/facturation/dialogs/document_list_dialogs.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/services/facturation_feature_flag_service.h"
#include "features/facturation/widgets/document_chip.h"
#include "features/facturation/widgets/document_colors.h"
#include "features/facturation/widgets/document_dates.h"
#include "features/facturation/widgets/document_item_delegate.h"
#include "features/facturation/widgets/grid_filter_header.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/spinner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width in pixels above which grid mode shows the table. At or below it, grid mode shows phone
// cards: a screen 1100 wide shows cards and one 1101 wide shows the table.
constexpr int kWideGrid = 1100;

// Returns the provider's optional user by reference. The permission checks receive it as it is,
// possibly empty.
const std::optional<User>& currentUser() { return AppProviders::instance().userProvider().currentUser(); }

// Stylesheet for a bordered, transparent button. Text and border take the same colour because both
// %1 markers are filled by the single arg.
QString outlined(const QColor& color)
{
    return QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; padding: 5px 12px; "
                          "background: transparent; }")
        .arg(color.name());
}

// Stylesheet for a solid button with white text on the given colour, with more padding than the
// outlined style.
QString filled(const QColor& color)
{
    return QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px; "
                          "padding: 7px 16px; }")
        .arg(color.name());
}

// Label in bold at a size in pixels rather than points, so it keeps the same height whatever the
// font's point size.
QLabel* bold(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

// Keeps the documents of one status, for one kanban column.
class StatusFilter : public QSortFilterProxyModel
{
public:
    // One of these proxies is created per kanban column, each over the shared list model.
    StatusFilter(int status, QObject* parent) : QSortFilterProxyModel(parent), status_(status) {}

protected:
    // A row is kept when StatusRole on column 0 of the source row, read as an int, equals this
    // column's status value.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return sourceModel()->index(row, 0, parent).data(DocumentListModel::StatusRole).toInt() == status_;
    }

private:
    int status_;
};

// Builds the shared list view behind cards, rows and kanban columns. The delegate is parented to
// the view and dies with it. Uniform item sizes let the view take every row's height from a single
// item. Selection is off in the view because the bulk selection lives in the provider. Mouse
// tracking lets the delegate receive mouse moves without a button pressed.
QListView* cardList(DocumentItemDelegate::Style style, const QString& currency, QWidget* parent)
{
    auto* view = new QListView(parent);
    view->setItemDelegate(new DocumentItemDelegate(style, currency, view));
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    return view;
}

}  // namespace

// Delegates to the main constructor with the application-wide provider.
DocumentListScreen::DocumentListScreen(QWidget* parent)
    : DocumentListScreen(AppProviders::instance().facturationProvider(), parent)
{}

// The currency is read before build() because every delegate receives it when it is created, and
// an empty store currency falls back to DZD. The connections come after build() because refresh
// and rebuildKanban use the built widgets. The final refresh shows the loading page, since
// moduleEnabled_ has no value until the flag is read.
DocumentListScreen::DocumentListScreen(FacturationProvider& provider, QWidget* parent)
    : QWidget(parent), provider_(provider)
{
    setObjectName(QStringLiteral("documentListScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    currency_ = StoreDetails::current().currency;
    if (currency_.isEmpty()) currency_ = QStringLiteral("DZD");
    build();
    connect(&provider_, &FacturationProvider::changed, this, &DocumentListScreen::refresh);
    connect(&provider_.listModel(), &QAbstractItemModel::modelReset, this, &DocumentListScreen::rebuildKanban);
    refresh();
}

// Fixed keys for the three modes. A value outside the enum gives an empty string.
QString DocumentListScreen::viewModeText(ViewMode mode)
{
    switch (mode) {
    case ViewMode::grid: return QStringLiteral("ViewMode.grid");
    case ViewMode::list: return QStringLiteral("ViewMode.list");
    case ViewMode::kanban: return QStringLiteral("ViewMode.kanban");
    }
    return {};
}

// The page stack holds loading, module-off, error and content, in that order. The content stack
// holds grid, cards, rows, kanban and the empty state. Only the grid reads through
// ColumnFilterProxy, so header filters narrow the table alone, while cards, rows and kanban read
// the model directly.
void DocumentListScreen::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    pages_ = new QStackedWidget(this);
    loadingPage_ = new QWidget(pages_);
    auto* loadingLayout = new QVBoxLayout(loadingPage_);
    auto* spinner = new ui::Spinner(36, loadingPage_);
    spinner->setColor(doccolors::kTeal);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    pages_->addWidget(loadingPage_);
    moduleOffPage_ = buildModuleOffPage();
    pages_->addWidget(moduleOffPage_);
    errorPage_ = buildErrorPage();
    pages_->addWidget(errorPage_);

    contentPage_ = new QWidget(pages_);
    auto* content = new QVBoxLayout(contentPage_);
    content->setContentsMargins(16, 12, 16, 8);
    content->setSpacing(8);
    content->addWidget(buildFilterBar());
    content->addWidget(buildBulkBar());

    content_ = new QStackedWidget(contentPage_);
    DocumentListModel& model = provider_.listModel();
    gridProxy_ = new ColumnFilterProxy(this);
    gridProxy_->setSourceModel(&model);
    grid_ = new QTableView(content_);
    grid_->setObjectName(QStringLiteral("documentGrid"));
    gridHeader_ = new GridFilterHeader(grid_);
    // The selection box column and the id column get no filter field in the header.
    gridHeader_->setUnfilteredColumns({DocumentListModel::SelectColumn, DocumentListModel::IdColumn});
    grid_->setHorizontalHeader(gridHeader_);
    grid_->setModel(gridProxy_);
    connect(gridHeader_, &GridFilterHeader::filtersChanged, gridProxy_, &ColumnFilterProxy::setFilters);
    grid_->setItemDelegate(new DocumentItemDelegate(DocumentItemDelegate::Style::GridCell, currency_, grid_));
    grid_->setSortingEnabled(true);
    // A sort column of -1 keeps the model's own order until the user clicks a header.
    grid_->sortByColumn(-1, Qt::AscendingOrder);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    // The 56-pixel row height matches look.rowHeight below, so the style and the view agree.
    grid_->verticalHeader()->setDefaultSectionSize(56);
    gridHeader_->setTitleHeight(48);
    // The id column stays in the model but is hidden. Opening a document reads IdRole, not this
    // column.
    grid_->setColumnHidden(DocumentListModel::IdColumn, true);
    // The active row: mint on the light theme, the primary colour at 28 %
    // on the dark one, with a text colour that reads on either.
    const ThemeData& theme = AppTheme::current();
    DataGridStyleOptions look;
    look.activatedBorderColor = doccolors::kTeal;
    look.activatedColor = doccolors::selectedRowBackground(theme.dark, theme.primary);
    look.rowHeight = 56;
    look.columnHeight = 48;
    look.iconColor = adaptiveMutedText(this);
    const DataGridStyle gridStyle = themedDataGridStyle(theme, look);
    grid_->setStyleSheet(gridStyle.styleSheet()
                         + QStringLiteral("QTableView::item:focus { border: 1px solid %1; }")
                               .arg(cssColor(gridStyle.activatedBorderColor)));
    // Widths in proportion, filling the grid; the user may still resize.
    const QList<int> widths = {50, 100, 150, 200, 120, 140, 130};
    // Only the first seven columns receive a starting width; any further column keeps the header's
    // default size.
    for (int c = 0; c < widths.size(); ++c) grid_->horizontalHeader()->resizeSection(c, widths[c]);
    // The columns share the width; the check box column keeps its own.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(DocumentListModel::SelectColumn, QHeaderView::Fixed);
    // The table opens a document on double click, while the card and row lists open on a single
    // click.
    connect(grid_, &QTableView::doubleClicked, this, &DocumentListScreen::openIndex);
    // The filter row shows once the grid is built.
    gridHeader_->setFilterRowVisible(true);
    content_->addWidget(grid_);

    // The phone cards show the whole unfiltered model, so header filters set on the wide grid do
    // not apply here.
    cards_ = cardList(DocumentItemDelegate::Style::PhoneCard, currency_, content_);
    cards_->setObjectName(QStringLiteral("documentCards"));
    cards_->setModel(&model);
    connect(cards_, &QListView::clicked, this, &DocumentListScreen::openIndex);
    content_->addWidget(cards_);

    rows_ = cardList(DocumentItemDelegate::Style::Row, currency_, content_);
    rows_->setObjectName(QStringLiteral("documentRows"));
    rows_->setModel(&model);
    // When the delegate's takeToggled() returns true, the click went to the row's selection
    // control, so the document is not opened.
    connect(rows_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (static_cast<DocumentItemDelegate*>(rows_->itemDelegate())->takeToggled()) return;
        openIndex(index);
    });
    content_->addWidget(rows_);

    // The vertical scroll bar is off because each kanban column scrolls its own list. The board
    // scrolls only sideways, as its columns have a fixed width.
    kanban_ = new QScrollArea(content_);
    kanban_->setObjectName(QStringLiteral("documentKanban"));
    kanban_->setWidgetResizable(true);
    kanban_->setFrameShape(QFrame::NoFrame);
    kanban_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->addWidget(kanban_);

    // This button sits inside the empty state, so a first document can be created from there as
    // well as from the app bar.
    auto* create = new QPushButton(ui::icon(ui::Icon::add, Qt::white, 18), tr3("Créer un document", "Create document", "إنشاء مستند"));
    create->setObjectName(QStringLiteral("createDocumentButton"));
    create->setStyleSheet(filled(doccolors::kTeal));
    connect(create, &QPushButton::clicked, this, &DocumentListScreen::showNewDocumentSelector);
    empty_ = new ui::EmptyState(content_);
    empty_->setObjectName(QStringLiteral("documentsEmpty"));
    empty_->setIconSize(72);
    empty_->present(ui::Icon::file, tr3("Aucun document", "No documents yet", "لا توجد مستندات بعد"),
                    tr3("Créez votre premier document pour commencer", "Create your first document to get started",
                        "أنشئ أول مستند للبدء"),
                    create);
    content_->addWidget(empty_);
    content->addWidget(content_, 1);
    pages_->addWidget(contentPage_);
    column->addWidget(pages_, 1);
    // Builds the first board from the documents present now. Later boards are built when the list
    // model resets.
    rebuildKanban();
}

// The tool lambda adds each button to the bar's row in call order. The view buttons get their
// icons in refresh, where the active mode is drawn in teal.
QWidget* DocumentListScreen::buildAppBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("documentsAppBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    row->addWidget(bold(tr3("Documents", "Documents", "المستندات"), 20, bar));
    row->addStretch(1);
    auto tool = [bar, row](const QString& name, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setIconSize(QSize(22, 22));
        row->addWidget(b);
        return b;
    };
    gridButton_ = tool(QStringLiteral("gridViewButton"), tr3("Vue grille", "Grid view", "عرض شبكي"));
    listButton_ = tool(QStringLiteral("listViewButton"), tr3("Vue liste", "List view", "عرض قائمة"));
    kanbanButton_ = tool(QStringLiteral("kanbanViewButton"), tr3("Vue kanban", "Kanban view", "عرض كانبان"));
    newButton_ = tool(QStringLiteral("newDocumentButton"), tr3("Nouveau document", "New document", "مستند جديد"));
    newButton_->setIcon(ui::icon(ui::Icon::add, doccolors::kTeal, 22));
    // Each view button only stores the mode and refreshes, which recolours the icons and switches
    // the visible view.
    connect(gridButton_, &QToolButton::clicked, this, [this] { setViewMode(ViewMode::grid); });
    connect(listButton_, &QToolButton::clicked, this, [this] { setViewMode(ViewMode::list); });
    connect(kanbanButton_, &QToolButton::clicked, this, [this] { setViewMode(ViewMode::kanban); });
    connect(newButton_, &QToolButton::clicked, this, &DocumentListScreen::showNewDocumentSelector);
    return bar;
}

// Search text is sent to the provider only on Enter, on clearing, or through applyFilters; typing
// alone just updates the filter count and chips.
QWidget* DocumentListScreen::buildFilterBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filterBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("documentSearch"));
    search_->setPlaceholderText(tr3("Rechercher des documents...", "Search documents...", "البحث في المستندات..."));
    search_->addAction(ui::icon(ui::Icon::search, doccolors::kSlate, 18), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    connect(search_, &QLineEdit::returnPressed, this, &DocumentListScreen::applyFilters);
    // The clear button empties the field: that applies at once.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && !buildFilter().searchQuery && provider_.filter().searchQuery) applyFilters();
        else refreshFilterBar();
    });
    row->addWidget(search_, 1);
    filtersButton_ = new QPushButton(bar);
    filtersButton_->setObjectName(QStringLiteral("filtersButton"));
    connect(filtersButton_, &QPushButton::clicked, this, &DocumentListScreen::showAdvancedFilters);
    row->addWidget(filtersButton_);
    clearAllButton_ = new QToolButton(bar);
    clearAllButton_->setObjectName(QStringLiteral("clearFiltersButton"));
    clearAllButton_->setIcon(ui::icon(ui::Icon::trash, doccolors::kRed, 20));
    clearAllButton_->setToolTip(tr3("Effacer les filtres", "Clear Filters", "مسح الفلاتر"));
    clearAllButton_->setAutoRaise(true);
    connect(clearAllButton_, &QToolButton::clicked, this, &DocumentListScreen::clearFilters);
    row->addWidget(clearAllButton_);
    column->addLayout(row);
    // The chip line is rebuilt from the chosen filters each time refreshFilterBar runs.
    chipsLine_ = new WrapLine(bar);
    chipsLine_->setObjectName(QStringLiteral("filterChips"));
    column->addWidget(chipsLine_);
    return bar;
}

// Hidden while nothing is selected. refreshBulkBar sets its count and shows each action according
// to the user's permissions.
QWidget* DocumentListScreen::buildBulkBar()
{
    bulkBar_ = new QFrame(this);
    bulkBar_->setObjectName(QStringLiteral("bulkActionsBar"));
    bulkBar_->setStyleSheet(QStringLiteral("#bulkActionsBar { background: #FFF9E6; border-radius: 8px; }"));
    auto* row = new QHBoxLayout(bulkBar_);
    row->setContentsMargins(12, 6, 12, 6);
    auto* info = new QLabel(bulkBar_);
    info->setPixmap(ui::pixmap(ui::Icon::errorOutline, QColor(0xF57C00), 18));
    row->addWidget(info);
    bulkCount_ = new QLabel(bulkBar_);
    bulkCount_->setObjectName(QStringLiteral("bulkCount"));
    bulkCount_->setStyleSheet(QStringLiteral("color: #F57C00; font-weight: 600;"));
    row->addWidget(bulkCount_, 1);
    bulkConvert_ = new QPushButton(ui::icon(ui::Icon::swap, doccolors::kTeal, 16), tr3("Convertir", "Convert", "تحويل"), bulkBar_);
    bulkConvert_->setObjectName(QStringLiteral("bulkConvertButton"));
    bulkConvert_->setStyleSheet(outlined(doccolors::kTeal));
    connect(bulkConvert_, &QPushButton::clicked, this, &DocumentListScreen::showBulkConversionDialog);
    row->addWidget(bulkConvert_);
    bulkCancel_ = new QPushButton(ui::icon(ui::Icon::block, doccolors::kRed, 16), tr3("Annuler", "Cancel", "إلغاء"), bulkBar_);
    bulkCancel_->setObjectName(QStringLiteral("bulkCancelButton"));
    bulkCancel_->setStyleSheet(outlined(doccolors::kRed));
    connect(bulkCancel_, &QPushButton::clicked, this, &DocumentListScreen::confirmBulkCancel);
    row->addWidget(bulkCancel_);
    auto* clear = new QPushButton(tr3("Effacer la sélection", "Clear selection", "مسح التحديد"), bulkBar_);
    clear->setObjectName(QStringLiteral("clearSelectionButton"));
    clear->setFlat(true);
    // The selection lives in the provider, so clearing it there clears it for every view.
    connect(clear, &QPushButton::clicked, this, [this] { provider_.clearSelection(); });
    row->addWidget(clear);
    return bulkBar_;
}

// Shown when the feature flag reads false. It offers to switch the feature on.
QWidget* DocumentListScreen::buildModuleOffPage()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("moduleOffCard"));
    card->setMaximumWidth(520);
    card->setStyleSheet(QStringLiteral("#moduleOffCard { border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(12);
    auto* icon = new QLabel(card);
    icon->setPixmap(ui::pixmap(ui::Icon::block, QColor(0x9E9E9E), 56));
    column->addWidget(icon, 0, Qt::AlignCenter);
    auto* title = bold(tr3("Fonction documents désactivée", "Documents feature disabled", "ميزة المستندات معطّلة"), 18, card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(tr3("La fonction documents est actuellement désactivée. Activez-la pour créer et gérer des documents.",
                                "The documents feature is currently disabled. Enable it to start creating and managing documents.",
                                "ميزة المستندات معطّلة حالياً. فعّلها لبدء إنشاء المستندات وإدارتها."),
                            card);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* enable = new QPushButton(ui::icon(ui::Icon::check, Qt::white, 18),
                                   tr3("Activer les documents", "Enable documents", "تفعيل المستندات"), card);
    enable->setObjectName(QStringLiteral("enableDocumentsButton"));
    enable->setStyleSheet(filled(doccolors::kTeal));
    // The button is disabled while the worker writes the flag. The QPointer check covers the
    // button too, because it is a child of this screen. After a failure the page stays as it is.
    // After success the flag is read again, and the data loads only if that read confirms it.
    connect(enable, &QPushButton::clicked, this, [this, enable] {
        enable->setEnabled(false);
        QPointer<DocumentListScreen> alive(this);
        quill::runOnWorker([] { FacturationFeatureFlagService().setEnabled(); })
            .then(quill::uiThread(), [alive, enable](QFuture<void> f) {
                if (!alive) return;
                enable->setEnabled(true);
                if (quill::failureOf(f)) return;
                alive->loadFlagAndData();
            });
    });
    column->addWidget(enable, 0, Qt::AlignCenter);
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignCenter);
    outer->addStretch(1);
    return page;
}

// Shown by refresh when the provider reports an error and is not in a first load. The message text
// can be selected with the mouse.
QWidget* DocumentListScreen::buildErrorPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setPixmap(ui::pixmap(ui::Icon::errorOutline, doccolors::kRed, 56));
    column->addWidget(icon, 0, Qt::AlignCenter);
    auto* title = bold(tr3("Erreur", "Error", "خطأ"), 18, page);
    column->addWidget(title, 0, Qt::AlignCenter);
    errorText_ = new QLabel(page);
    errorText_->setObjectName(QStringLiteral("errorText"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(errorText_);
    auto* retry = new QPushButton(ui::icon(ui::Icon::refresh, Qt::white, 18), tr3("Réessayer", "Retry", "إعادة المحاولة"), page);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setStyleSheet(filled(doccolors::kTeal));
    // Retry only asks the provider to load. The page changes when refresh next runs.
    connect(retry, &QPushButton::clicked, this, [this] { provider_.loadDocuments(); });
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

// Only the first show starts the load. Later shows, such as coming back to this screen, do nothing
// here.
void DocumentListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    // After the first frame, as the page is already on screen.
    QTimer::singleShot(0, this, &DocumentListScreen::loadFlagAndData);
}

// moduleEnabled_ has three states: no value means not yet known (loading page), false means
// disabled or failed to read, and true means enabled. A failed read counts as disabled, so the
// module-off page shows instead of an error.
void DocumentListScreen::loadFlagAndData()
{
    QPointer<DocumentListScreen> alive(this);
    quill::runOnWorker([] { return FacturationFeatureFlagService().isEnabled(); })
        .then(quill::uiThread(), [alive](QFuture<bool> f) {
            if (!alive) return;
            alive->moduleEnabled_ = !quill::failureOf(f) && f.result();
            alive->refresh();
            if (*alive->moduleEnabled_) alive->provider_.loadDocuments();
        });
}

// Only grid mode depends on width, because it switches between table and cards at kWideGrid.
void DocumentListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (viewMode_ == ViewMode::grid) refreshContent();
}

// The mode is not stored anywhere else, so each new screen starts in the default mode.
void DocumentListScreen::setViewMode(ViewMode mode)
{
    viewMode_ = mode;
    refresh();
}

QWidget* DocumentListScreen::currentPage() const { return pages_->currentWidget(); }
QWidget* DocumentListScreen::currentContent() const { return content_->currentWidget(); }

// The pages are tested in order. No flag yet gives loading, flag off gives module-off, a first
// load with no documents gives loading, an error gives the error page, and otherwise the content
// page shows. A reload while documents are already listed keeps the content page instead of the
// spinner.
void DocumentListScreen::refresh()
{
    const QList<std::pair<QToolButton*, ViewMode>> modes = {
        {gridButton_, ViewMode::grid}, {listButton_, ViewMode::list}, {kanbanButton_, ViewMode::kanban}};
    const QList<ui::Icon> icons = {ui::Icon::dashboard, ui::Icon::layers, ui::Icon::analytics};
    for (int i = 0; i < modes.size(); ++i)
        modes[i].first->setIcon(ui::icon(icons[i], modes[i].second == viewMode_ ? doccolors::kTeal : doccolors::kSlate, 22));
    newButton_->setVisible(AppPermissionService::canCreateDocuments(currentUser()));

    // Dereferencing moduleEnabled_ below is valid only because this first branch handles the empty
    // optional.
    if (!moduleEnabled_) pages_->setCurrentWidget(loadingPage_);
    else if (!*moduleEnabled_) pages_->setCurrentWidget(moduleOffPage_);
    else if (provider_.isLoading() && provider_.documents().isEmpty()) pages_->setCurrentWidget(loadingPage_);
    else if (provider_.error()) {
        errorText_->setText(*provider_.error());
        pages_->setCurrentWidget(errorPage_);
    } else {
        pages_->setCurrentWidget(contentPage_);
    }
    refreshFilterBar();
    refreshBulkBar();
    refreshContent();
}

// The empty state shows only when the provider holds no documents and is not loading. For example,
// in grid mode at width 1200 the table shows, and at 900 the cards show.
void DocumentListScreen::refreshContent()
{
    if (provider_.documents().isEmpty() && !provider_.isLoading()) {
        content_->setCurrentWidget(empty_);
        return;
    }
    switch (viewMode_) {
    case ViewMode::grid: content_->setCurrentWidget(width() > kWideGrid ? static_cast<QWidget*>(grid_) : cards_); break;
    case ViewMode::list: content_->setCurrentWidget(rows_); break;
    case ViewMode::kanban: content_->setCurrentWidget(kanban_); break;
    }
}

// Columns follow the order in which each status first appears. Statuses draft, sent, draft give
// two columns, draft then sent. When that list is unchanged and a board exists, the old board
// stays, because its proxies filter the model live and their counters follow the row signals.
void DocumentListScreen::rebuildKanban()
{
    // Columns in the order their status first shows in the list.
    QList<int> statuses;
    for (const DocumentBase& d : provider_.documents())
        if (!statuses.contains(int(d.status))) statuses << int(d.status);
    if (kanbanBoard_ && statuses == kanbanStatuses_) return;
    kanbanStatuses_ = statuses;
    // Built without a parent. setWidget below takes ownership of the board.
    auto* board = new QWidget;
    board->setObjectName(QStringLiteral("kanbanBoard"));
    auto* row = new QHBoxLayout(board);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Each column owns its proxy, so the proxies are deleted with the previous board when it is
    // replaced.
    for (const int value : statuses) {
        const auto status = DocumentStatus(value);
        const QColor color = doccolors::statusColor(status);
        auto* column = new QFrame(board);
        column->setObjectName(QStringLiteral("kanbanColumn_") + documentkind::valueName(status));
        column->setFixedWidth(320);
        column->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; }")
                                  .arg(column->objectName(), cssColor(doccolors::tinted(color, 0.30))));
        auto* inner = new QVBoxLayout(column);
        inner->setContentsMargins(1, 1, 1, 1);
        inner->setSpacing(0);
        auto* header = new QFrame(column);
        header->setObjectName(QStringLiteral("kanbanHeader"));
        header->setStyleSheet(QStringLiteral("#kanbanHeader { background: %1; border-top-left-radius: 9px; "
                                             "border-top-right-radius: 9px; } #kanbanHeader QLabel { color: %2; }")
                                  .arg(cssColor(doccolors::tinted(color, 0.10)), color.name()));
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(12, 10, 12, 10);
        auto* icon = new QLabel(header);
        icon->setPixmap(ui::pixmap(doccolors::statusIcon(status), color, 18));
        headerRow->addWidget(icon);
        auto* title = bold(doccolors::statusLabel(status).toUpper(), 13, header);
        headerRow->addWidget(title, 1);
        auto* proxy = new StatusFilter(value, column);
        proxy->setSourceModel(&provider_.listModel());
        // The counter starts from the proxy's row count at build time. The connections below keep
        // it current afterwards.
        auto* counter = bold(QString::number(proxy->rowCount()), 12, header);
        counter->setObjectName(QStringLiteral("kanbanCounter"));
        counter->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 2px 8px;")
                                   .arg(cssColor(doccolors::tinted(color, 0.20))));
        headerRow->addWidget(counter);
        inner->addWidget(header);
        auto* cards = cardList(DocumentItemDelegate::Style::KanbanCard, currency_, column);
        cards->setObjectName(QStringLiteral("kanbanCards"));
        cards->setModel(proxy);
        cards->setStyleSheet(QStringLiteral("QListView { background: %1; }").arg(cssColor(adaptiveSurface(this))));
        connect(cards, &QListView::clicked, this, &DocumentListScreen::openIndex);
        // The counter is recounted on reset, insertion and removal of proxy rows. It is the
        // connection context, so the connections end when the counter is deleted.
        auto recount = [proxy, counter] { counter->setText(QString::number(proxy->rowCount())); };
        connect(proxy, &QAbstractItemModel::modelReset, counter, recount);
        connect(proxy, &QAbstractItemModel::rowsInserted, counter, recount);
        connect(proxy, &QAbstractItemModel::rowsRemoved, counter, recount);
        inner->addWidget(cards, 1);
        row->addWidget(column);
    }
    row->addStretch(1);
    kanban_->setWidget(board);  // deletes the previous board
    kanbanBoard_ = board;
}

// Each kind of filter counts once, whatever its size. Two types, one status and only a start date
// give 3. The search text counts as soon as it is typed, even before Enter applies it.
int DocumentListScreen::activeFilterCount() const
{
    int count = 0;
    if (!chosenTypes_.isEmpty()) ++count;
    if (!chosenStatuses_.isEmpty()) ++count;
    if (startDate_ || endDate_) ++count;
    if (!search_->text().isEmpty()) ++count;
    return count;
}

// Only stores the range. The caller must refresh the bar and apply the filters.
void DocumentListScreen::setDateRange(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end)
{
    startDate_ = start;
    endDate_ = end;
}

// An empty search field leaves searchQuery unset rather than setting it to an empty string.
DocumentFilter DocumentListScreen::buildFilter() const
{
    DocumentFilter filter;
    filter.types = chosenTypes_;
    filter.statuses = chosenStatuses_;
    filter.startDate = startDate_;
    filter.endDate = endDate_;
    if (!search_->text().isEmpty()) filter.searchQuery = search_->text();
    return filter;
}

// Every change of filter goes through a full reload by the provider.
void DocumentListScreen::applyFilters()
{
    provider_.setFilter(buildFilter());
    provider_.loadDocuments();
}

// Blocking the field's signals keeps the textChanged handler from applying the filters a second
// time. The single apply comes at the end, after the bar shows no filters.
void DocumentListScreen::clearFilters()
{
    chosenTypes_.clear();
    chosenStatuses_.clear();
    startDate_.reset();
    endDate_.reset();
    {
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    refreshFilterBar();
    applyFilters();
}

// A missing bound shows the word Start or End. Only an end date gives a chip reading "Start - "
// followed by that end date.
QString DocumentListScreen::dateChipText() const
{
    const QString start = startDate_ ? docdates::shortDate(*startDate_)
                                     : tr3("Début", "Start", "البداية");
    const QString end = endDate_ ? docdates::shortDate(*endDate_) : tr3("Fin", "End", "النهاية");
    return start + QStringLiteral(" - ") + end;
}

// The chips are rebuilt from the current choices on every call. A chip's removal runs the rebuild
// and reload after its signal returns, because refreshFilterBar clears the line that holds that
// chip.
void DocumentListScreen::refreshFilterBar()
{
    const int count = activeFilterCount();
    const bool active = count > 0;
    filtersButton_->setText(active ? tr3("Filtres (%1)", "Filters (%1)", "عوامل التصفية (%1)").arg(count)
                                   : tr3("Filtres", "Filters", "الفلاتر"));
    const QColor ink = active ? doccolors::kTeal : doccolors::kSlate;
    filtersButton_->setIcon(ui::icon(ui::Icon::layers, ink, 18));
    filtersButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 6px; "
                                                 "padding: 6px 12px; background: transparent; }")
                                      .arg(ink.name(), active ? ink.name() : doccolors::kBorder.name()));
    clearAllButton_->setVisible(active);

    auto* chips = static_cast<WrapLine*>(chipsLine_);
    chips->clear();
    for (const DocumentType type : chosenTypes_) {
        auto* chip = new DocumentChip(doccolors::typeIcon(type), doccolors::typeLabel(type), doccolors::typeColor(type),
                                      DocumentChip::Kind::Removable);
        connect(chip, &DocumentChip::removeRequested, this, [this, type] {
            chosenTypes_.removeAll(type);
            QTimer::singleShot(0, this, [this] { refreshFilterBar(); applyFilters(); });
        });
        chips->addItem(chip);
    }
    for (const DocumentStatus status : chosenStatuses_) {
        auto* chip = new DocumentChip(doccolors::statusIcon(status), doccolors::statusLabel(status),
                                      doccolors::statusColor(status), DocumentChip::Kind::Removable);
        connect(chip, &DocumentChip::removeRequested, this, [this, status] {
            chosenStatuses_.removeAll(status);
            QTimer::singleShot(0, this, [this] { refreshFilterBar(); applyFilters(); });
        });
        chips->addItem(chip);
    }
    if (startDate_ || endDate_) {
        auto* chip = new DocumentChip(ui::Icon::calendar, dateChipText(), doccolors::kSlate, DocumentChip::Kind::Removable);
        chip->setObjectName(QStringLiteral("dateChip"));
        connect(chip, &DocumentChip::removeRequested, this, [this] {
            startDate_.reset();
            endDate_.reset();
            QTimer::singleShot(0, this, [this] { refreshFilterBar(); applyFilters(); });
        });
        chips->addItem(chip);
    }
    // With only search text set, the count is active but no chip exists, so the chip line stays
    // hidden.
    chips->setVisible(active && !chips->items().isEmpty());
}

// The count text is set even while the bar is hidden. Convert needs the edit permission and cancel
// needs the delete permission, each checked against the current user on every refresh.
void DocumentListScreen::refreshBulkBar()
{
    const qsizetype n = provider_.selectedIds().size();
    bulkBar_->setVisible(n > 0);
    bulkCount_->setText(tr3("%1 document(s) sélectionné(s)", "%1 document(s) selected", "%1 مستند محدد").arg(n));
    bulkConvert_->setVisible(AppPermissionService::canEditDocuments(currentUser()));
    bulkCancel_->setVisible(AppPermissionService::canDeleteDocuments(currentUser()));
}

// Works for indexes from the grid proxy, the model or the kanban proxies, since IdRole is read
// through whichever model the index belongs to. An index with no id is ignored.
void DocumentListScreen::openIndex(const QModelIndex& index)
{
    const QVariant id = index.data(DocumentListModel::IdRole);
    if (id.isValid()) openDocument(id.toLongLong());
}

// The signal is always emitted. Navigation happens only when a navigator is found and it has the
// detail route.
void DocumentListScreen::openDocument(qint64 id)
{
    emit documentOpened(id);
    if (AppNavigator* navigator = navigatorOf(this))
        if (navigator->hasRoute(QStringLiteral("/facturation/detail")))
            navigator->pushNamed(QStringLiteral("/facturation/detail"), id);
}

// The four sales kinds (quote, sales order, delivery note, sales invoice) take a client; every
// other kind takes a fournisseur. The draft has no id, is dated now and has draft status, so the
// form treats it as a new document.
DocumentBase DocumentListScreen::newDraft(DocumentType type)
{
    DocumentBase draft;
    draft.documentType = type;
    draft.documentDate = QDateTime::currentDateTime();
    switch (type) {
    case DocumentType::quote:
    case DocumentType::salesOrder:
    case DocumentType::deliveryNote:
    case DocumentType::salesInvoice: draft.partyType = PartyType::client; break;
    default: draft.partyType = PartyType::fournisseur; break;
    }
    draft.status = DocumentStatus::draft;
    return draft;
}

// The dialog deletes itself on close. The draft goes to the form route as a DocumentBase wrapped
// in a QVariant, one of the arguments the form's open() accepts.
void DocumentListScreen::showNewDocumentSelector()
{
    auto* sheet = new DocumentTypeChoiceDialog(DocumentTypeChoiceDialog::Purpose::NewDocument, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::accepted, this, [this, sheet] {
        if (!sheet->chosen()) return;
        const DocumentBase draft = newDraft(*sheet->chosen());
        emit newDocumentRequested(draft);
        if (AppNavigator* navigator = navigatorOf(this))
            if (navigator->hasRoute(QStringLiteral("/facturation/form")))
                navigator->pushNamed(QStringLiteral("/facturation/form"), QVariant::fromValue(draft));
    });
    sheet->open();
    // A sheet rising from the bottom of the screen.
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    sheet->adjustSize();
    sheet->move(area.center().x() - sheet->width() / 2, area.bottom() - sheet->height());
}

// The bar is refreshed whatever the outcome. Documents are reloaded only when the dialog ends as
// Applied or ClearedAll.
void DocumentListScreen::showAdvancedFilters()
{
    auto* dialog = new AdvancedFiltersDialog(chosenTypes_, chosenStatuses_, startDate_, endDate_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this](int outcome) {
        refreshFilterBar();
        if (outcome == AdvancedFiltersDialog::Applied || outcome == AdvancedFiltersDialog::ClearedAll) applyFilters();
    });
    dialog->open();
}

// The provider converts the selected documents into the chosen kind. Closing without a choice does
// nothing.
void DocumentListScreen::showBulkConversionDialog()
{
    auto* dialog = new DocumentTypeChoiceDialog(DocumentTypeChoiceDialog::Purpose::BulkConversion, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (dialog->chosen()) provider_.bulkConvert(*dialog->chosen());
    });
    dialog->open();
}

// Does nothing when nothing is selected. Only the "Yes, cancel" button calls bulkCancelChecked;
// the No button or closing the box leaves the documents unchanged.
void DocumentListScreen::confirmBulkCancel()
{
    const qsizetype n = provider_.selectedIds().size();
    if (n == 0) return;
    auto* box = new QMessageBox(QMessageBox::Warning, tr3("Annuler les documents", "Cancel documents", "إلغاء المستندات"),
                                tr3("Voulez-vous vraiment annuler %1 document(s) ? Rien n'est annulé si l'un d'eux ne peut pas l'être.",
                                    "Are you sure you want to cancel %1 document(s)? Nothing is cancelled if one of them cannot be.",
                                    "هل أنت متأكد من إلغاء %1 مستند؟ لا يُلغى أي مستند إذا تعذّر إلغاء أحدها.")
                                    .arg(n),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("bulkCancelConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(tr3("Non", "No", "لا"), QMessageBox::RejectRole);
    QPushButton* yes = box->addButton(tr3("Oui, annuler", "Yes, cancel", "نعم، إلغاء"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirmBulkCancel"));
    yes->setStyleSheet(filled(doccolors::kRed));
    connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton* clicked) {
        if (clicked == yes) provider_.bulkCancelChecked();
    });
    box->open();
}

#include "features/production/screens/production_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/production/widgets/production_widgets.h"
#include "ui/shell/message_bar.h"
#include "ui/theme/app_theme.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace productionui;

namespace {

QString statusLabel(ProductionOrderStatus s)
{
    switch (s) {
    case ProductionOrderStatus::draft: return tr3("Brouillon", "Draft", "مسودة");
    case ProductionOrderStatus::ready: return tr3("Prêt", "Ready", "جاهز");
    case ProductionOrderStatus::blocked: return tr3("Bloqué", "Blocked", "متوقف");
    case ProductionOrderStatus::inProgress: return tr3("En cours", "In progress", "قيد التنفيذ");
    case ProductionOrderStatus::completed: return tr3("Terminé", "Completed", "مكتمل");
    case ProductionOrderStatus::cancelled: return tr3("Annulé", "Cancelled", "ملغى");
    }
    return {};
}

QColor statusColor(ProductionOrderStatus s)
{
    switch (s) {
    case ProductionOrderStatus::draft: return QColor(colours::slate);
    case ProductionOrderStatus::ready: return QColor(colours::blue);
    case ProductionOrderStatus::blocked: return QColor(colours::red);
    case ProductionOrderStatus::inProgress: return QColor(colours::amber);
    case ProductionOrderStatus::completed: return QColor(colours::green);
    case ProductionOrderStatus::cancelled: return QColor(colours::darkSlate);
    }
    return {};
}

qint64 currentDepotId()
{
    try {
        const auto depot = AppProviders::instance().depotProvider().currentDepot();
        return depot ? depot->id : 1;
    } catch (...) {
        return 1;
    }
}

QString tabTitle(int tab)
{
    switch (tab) {
    case 0: return tr3("Recettes", "Recipes", "الوصفات");
    case 1: return tr3("Ordres", "Orders", "الأوامر");
    case 2: return tr3("Matières", "Materials", "المواد");
    default: return tr3("Historique", "History", "السجل");
    }
}

const Glyph kTabGlyphs[] = {Glyph::recipe, Glyph::order, Glyph::inventory, Glyph::history};

QString cancelText() { return tr3("Annuler", "Cancel", "إلغاء"); }

// A list row: round badge, title over subtitle, and a trailing column of
// a bold figure over a muted one.
QWidget* listRow(Badge* badge, const QString& title, const QString& subtitle, const QString& figure,
                 const QString& detail, QWidget* parent)
{
    auto* panel = new Panel(parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    badge->setParent(panel);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* heading = titleLabel(title, 15, panel);
    heading->setObjectName(QStringLiteral("title"));
    text->addWidget(heading);
    text->addWidget(mutedLabel(subtitle, panel));
    row->addLayout(text, 1);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(2);
    QLabel* big = titleLabel(figure, 15, panel);
    big->setObjectName(QStringLiteral("figure"));
    big->setWordWrap(false);
    big->setAlignment(trailingEdge() | Qt::AlignVCenter);
    trailing->addWidget(big);
    QLabel* small = mutedLabel(detail, panel);
    small->setWordWrap(false);
    small->setAlignment(trailingEdge() | Qt::AlignVCenter);
    trailing->addWidget(small);
    row->addLayout(trailing);
    return panel;
}

// A column of entries, or the empty state when there are none.
QWidget* listContent(const QList<QWidget*>& entries, EmptyState* empty)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 10, 88);  // room beside the scroll bar and under the floating button
    column->setSpacing(12);
    if (entries.isEmpty()) {
        column->addWidget(empty, 0, Qt::AlignHCenter | Qt::AlignTop);
    } else {
        delete empty;
        for (QWidget* e : entries) {
            e->setParent(content);
            column->addWidget(e);
        }
    }
    column->addStretch();
    return content;
}

QDialog* makeDialog(QWidget* parent, const QString& title, int width, QVBoxLayout*& body)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    const int room = parent->window()->width() - 32;
    dialog->setFixedWidth(room > 320 ? qMin(width, room) : width);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(16);
    layout->addWidget(titleLabel(title, 20, dialog));
    body = layout;
    return dialog;
}

QPushButton* addDialogActions(QDialog* dialog, QVBoxLayout* layout, const QString& confirm, QPushButton** cancelOut = nullptr)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    auto* cancel = new QPushButton(cancelText(), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    styleText(cancel);
    auto* ok = new QPushButton(confirm, dialog);
    ok->setDefault(true);
    styleFilled(ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    if (cancelOut) *cancelOut = cancel;
    return ok;
}

QPlainTextEdit* notesEdit(QWidget* parent, int minLines, int maxLines)
{
    auto* notes = new QPlainTextEdit(parent);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setTabChangesFocus(true);
    const int line = notes->fontMetrics().lineSpacing();
    notes->setMinimumHeight(line * minLines + 22);
    notes->setMaximumHeight(line * maxLines + 22);
    return notes;
}

// A drop-down that draws its own chevron at the trailing edge.
class ChoiceBox : public QComboBox
{
public:
    ChoiceBox()
    {
        setStyleSheet(QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center %1;"
                                     " border: none; width: 26px; } QComboBox::down-arrow { image: none; }")
                          .arg(QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("left")
                                                                                    : QStringLiteral("right")));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(adaptiveMutedText(this), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal x = layoutDirection() == Qt::RightToLeft ? 16 : width() - 16;
        const qreal y = height() / 2.0;
        p.drawPolyline(QPolygonF({QPointF(x - 5, y - 2.5), QPointF(x, y + 2.5), QPointF(x + 5, y - 2.5)}));
    }
};

QComboBox* comboBox(const char* name)
{
    auto* combo = new ChoiceBox;
    combo->setObjectName(QLatin1String(name));
    return combo;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout* l = item->layout()) clearLayout(l);
        delete item;
    }
}

}  // namespace

ProductionScreen::ProductionScreen(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 0);
    layout->setSpacing(16);
    buildHeader(layout);

    banner_ = new ErrorBanner(this);
    connect(banner_, &ErrorBanner::retryRequested, this, [this] { provider_.load(provider_.depotId()); });
    layout->addWidget(banner_);

    overview_ = new QWidget(this);
    overviewGrid_ = new QGridLayout(overview_);
    overviewGrid_->setContentsMargins(0, 0, 0, 0);
    overviewGrid_->setSpacing(12);
    layout->addWidget(overview_);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(tr3("Rechercher des recettes, produits finis, ordres ou types d'atelier",
                                    "Search recipes, finished products, orders or workshop types",
                                    "ابحث عن الوصفات أو المنتجات النهائية أو الأوامر أو نوع الورشة"));
    connect(search_, &QLineEdit::textChanged, &provider_, &ProductionProvider::updateSearch);
    layout->addWidget(search_);

    auto* tabsBox = new QVBoxLayout;
    tabsBox->setSpacing(0);
    tabBar_ = new QTabBar(this);
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(true);
    tabBar_->setDrawBase(false);
    tabBar_->setElideMode(Qt::ElideNone);
    for (int tab = 0; tab < 4; ++tab) tabBar_->addTab(tabTitle(tab));
    tabsBox->addWidget(tabBar_, 0, Qt::AlignLeft);
    tabLine_ = new QWidget(this);
    tabLine_->setFixedHeight(1);
    tabLine_->setAutoFillBackground(true);
    tabsBox->addWidget(tabLine_);
    layout->addLayout(tabsBox);
    layout->setSpacing(16);

    body_ = new QStackedWidget(this);
    pages_ = new QStackedWidget(body_);
    for (int tab = 0; tab < 4; ++tab) {
        auto* area = new QScrollArea(pages_);
        area->setObjectName(QStringLiteral("tab%1").arg(tab));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        area->setWidget(new QWidget);
        lists_ << area;
        pages_->addWidget(area);
    }
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        applyStyle();
    });
    body_->addWidget(pages_);
    auto* loading = new QWidget(body_);
    auto* loadingBox = new QVBoxLayout(loading);
    auto* spinner = new Spinner(loading);
    spinner->setObjectName(QStringLiteral("loading"));
    loadingBox->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(loading);
    layout->addWidget(body_, 1);

    fab_ = new QPushButton(tr3("Ordre de production", "Production order", "أمر إنتاج"), this);
    fab_->setObjectName(QStringLiteral("floatingOrder"));
    connect(fab_, &QPushButton::clicked, this, [this] { showOrderDialog(); });

    connect(&provider_, &ProductionProvider::changed, this, &ProductionScreen::rebuild);
    applyStyle();
    rebuild();
    const qint64 depotId = currentDepotId();
    QTimer::singleShot(0, this, [this, depotId] { provider_.load(depotId); });
}

void ProductionScreen::buildHeader(QVBoxLayout* layout)
{
    headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    headerRow_->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    headerBadge_ = new Badge(Glyph::factory, palette().color(QPalette::Highlight),
                             withOpacity(palette().color(QPalette::Highlight), 0.12), 48, this);
    titleRow->addWidget(headerBadge_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(titleLabel(tr3("Gestion de production", "Production management", "إدارة الإنتاج"), 22, this));
    subtitle_ = mutedLabel(
        tr3("Fabriquez des produits finis à partir de matières premières avec recettes, ordres, mouvements de stock et rentabilité.",
            "Manufacture finished goods from raw materials with recipes, orders, stock moves and profitability.",
            "صنّع المنتجات النهائية من المواد الأولية باستخدام الوصفات وأوامر الإنتاج وحركات المخزون وحساب الربحية."),
        this, 14);
    titles->addWidget(subtitle_);
    titleRow->addLayout(titles, 1);
    headerRow_->addLayout(titleRow, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    refresh_->setAutoRaise(true);
    refresh_->setIconSize(QSize(22, 22));
    refresh_->setFixedSize(40, 40);
    connect(refresh_, &QToolButton::clicked, this, [this] { provider_.load(provider_.depotId()); });
    actions->addWidget(refresh_);
    newRecipe_ = new QPushButton(tr3("Nouvelle recette", "New recipe", "وصفة جديدة"), this);
    newRecipe_->setObjectName(QStringLiteral("newRecipe"));
    newOrder_ = new QPushButton(tr3("Ordre de production", "Production order", "أمر إنتاج"), this);
    newOrder_->setObjectName(QStringLiteral("newOrder"));
    connect(newRecipe_, &QPushButton::clicked, this, &ProductionScreen::showRecipeDialog);
    connect(newOrder_, &QPushButton::clicked, this, [this] { showOrderDialog(); });
    actions->addWidget(newRecipe_);
    actions->addWidget(newOrder_);
    actions->addStretch();
    headerRow_->addLayout(actions);
    layout->addLayout(headerRow_);
}

void ProductionScreen::applyStyle()
{
    if (styling_) return;
    styling_ = true;
    const QColor primary = palette().color(QPalette::Highlight);
    const QColor muted = adaptiveMutedText(this);
    QPalette sub = subtitle_->palette();
    sub.setColor(QPalette::WindowText, muted);
    subtitle_->setPalette(sub);
    refresh_->setIcon(glyphIcon(Glyph::refresh, palette().color(QPalette::WindowText), 22));
    styleOutlined(newRecipe_);
    styleFilled(newOrder_);
    fab_->setIcon(glyphIcon(Glyph::add, palette().color(QPalette::HighlightedText), 20));
    fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                       " padding: 14px 22px; font-weight: bold; font-size: 14px; }"
                                       "QPushButton:hover { background: %3; }"
                                       "QPushButton:disabled { background: %4; color: %5; }")
                            .arg(cssColor(primary), cssColor(palette().color(QPalette::HighlightedText)), cssColor(primary.darker(110)),
                                 cssColor(adaptiveBorder(this)), cssColor(muted)));
    fab_->setCursor(Qt::PointingHandCursor);
    if (!searchIcon_) searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    searchIcon_->setIcon(glyphIcon(Glyph::search, muted, 18));
    QPalette line = tabLine_->palette();
    line.setColor(QPalette::Window, adaptiveBorder(this));
    tabLine_->setPalette(line);
    tabBar_->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; border: none;"
                                          " border-bottom: 2px solid transparent; padding: 10px 18px;"
                                          " font-weight: bold; font-size: 14px; }"
                                          "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }"
                                          "QTabBar::tab:hover:!selected { background: %3; }")
                               .arg(cssColor(muted), cssColor(primary), cssColor(withOpacity(primary, 0.06))));
    tabBar_->setIconSize(QSize(18, 18));
    for (int tab = 0; tab < tabBar_->count(); ++tab)
        tabBar_->setTabIcon(tab, glyphIcon(kTabGlyphs[tab], tab == tabBar_->currentIndex() ? primary : muted, 18));
    styling_ = false;
}

bool ProductionScreen::canAdjust() const
{
    return AppPermissionService::canAdjustInventory(AppProviders::instance().userProvider().currentUser());
}

bool ProductionScreen::compact() const { return window()->width() < 900; }

std::optional<double> ProductionScreen::parseDouble(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString ProductionScreen::defaultRecipeCode(const QList<ProductionRecipe>& recipes, qint64 nowMs)
{
    QSet<QString> taken;
    for (const ProductionRecipe& r : recipes) taken.insert(r.code);
    for (qint64 n = nowMs;; ++n) {
        const QString code = QStringLiteral("BOM-") + QString::number(n).mid(7);
        if (!taken.contains(code)) return code;
    }
}

void ProductionScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
    placeFloatingButton();
}

void ProductionScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) && !styling_
        && !restylePending_) {
        // Not while the application is still restyling its widgets.
        restylePending_ = true;
        QTimer::singleShot(0, this, [this] {
            restylePending_ = false;
            applyStyle();
            rebuild();
        });
    }
}

void ProductionScreen::updateLayoutMode()
{
    const bool narrow = compact();
    headerRow_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (overviewColumnsForWidth(window()->width()) != overviewColumns_) rebuildOverview();
}

void ProductionScreen::placeFloatingButton()
{
    fab_->adjustSize();
    const int margin = 24;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - fab_->width() - margin;
    fab_->move(x, height() - fab_->height() - margin);
    fab_->raise();
}

void ProductionScreen::rebuildOverview()
{
    overviewColumns_ = overviewColumnsForWidth(window()->width());
    clearLayout(overviewGrid_);
    const MetricData cards[] = {
        {tr3("Ordres actifs", "Active orders", "الأوامر النشطة"), QString::number(provider_.activeOrderCount()),
         Glyph::play, palette().color(QPalette::Highlight)},
        {tr3("Ordres bloqués", "Blocked orders", "الأوامر المتوقفة"), QString::number(provider_.blockedOrderCount()),
         Glyph::block, QColor(colours::red)},
        {tr3("Production terminée", "Completed output", "الإنتاج المكتمل"),
         QString::number(provider_.completedOutput(), 'f', 0), Glyph::inventory, QColor(colours::green)},
        {tr3("Profit de production", "Production profit", "ربح الإنتاج"), money(provider_.completedProfit()),
         Glyph::trendingUp, QColor(colours::amber)},
    };
    for (int n = 0; n < 4; ++n) {
        auto* card = new MetricCard(cards[n], overview_);
        card->setObjectName(QStringLiteral("metric%1").arg(n));
        overviewGrid_->addWidget(card, n / overviewColumns_, n % overviewColumns_);
    }
    for (int c = 0; c < 4; ++c) overviewGrid_->setColumnStretch(c, c < overviewColumns_ ? 1 : 0);
}

QWidget* ProductionScreen::recipePanel(const ProductionRecipe& r, bool permitted, QWidget* parent)
{
    auto* panel = new Panel(parent);
    panel->setObjectName(QStringLiteral("recipe-") + r.code);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(titleLabel(r.name, 17, panel));
    titles->addWidget(mutedLabel(QStringLiteral("%1 - %2 - %3").arg(r.code, r.finishedProductName, r.workshopType), panel));
    first->addLayout(titles, 1);
    first->addWidget(new StatusPill(r.isActive ? tr3("Actif", "Active", "نشط") : tr3("Inactif", "Inactive", "غير نشط"),
                                    QColor(r.isActive ? colours::green : colours::slate), panel),
                     0, Qt::AlignTop);
    if (permitted) {
        auto* produce = new QPushButton(glyphIcon(Glyph::play, palette().color(QPalette::HighlightedText), 16),
                                        tr3("Produire", "Produce", "إنتاج"), panel);
        produce->setObjectName(QStringLiteral("produce-") + r.code);
        styleFilled(produce);
        connect(produce, &QPushButton::clicked, this, [this, r] { showOrderDialog(r); }, Qt::QueuedConnection);
        first->addWidget(produce, 0, Qt::AlignTop);
    }
    column->addLayout(first);

    auto* chips = new QWidget(panel);
    auto* flow = new FlowLayout(chips);
    flow->addWidget(new InfoChip(Glyph::output,
                                 QStringLiteral("%1: %2 %3").arg(tr3("Sortie", "Output", "المخرجات"),
                                                                 quantity(r.outputQuantity), r.finishedProductUnit),
                                 chips));
    flow->addWidget(new InfoChip(Glyph::money,
                                 QStringLiteral("%1: %2").arg(tr3("Coût unitaire", "Unit cost", "تكلفة الوحدة"),
                                                              money(provider_.recipeUnitCost(r))),
                                 chips));
    flow->addWidget(new InfoChip(Glyph::layers,
                                 QStringLiteral("%1 %2").arg(r.components.size()).arg(tabTitle(2).toLower()), chips));
    column->addWidget(chips);

    // The component table: name and sku, quantity, waste, cost (3 : 1 : 1 : 1).
    auto* table = new Box(QColor(Qt::transparent), adaptiveBorder(this), 8, panel);
    table->setObjectName(QStringLiteral("components"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    const int stretches[] = {3, 1, 1, 1};
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, stretches[c]);
    auto cell = [&](const QString& text, bool heading, int row, int col) {
        auto* label = new QLabel(text, table);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setContentsMargins(12, 8, 12, 8);
        label->setAlignment((col == 0 ? leadingEdge() : trailingEdge()) | Qt::AlignVCenter);
        QFont f = label->font();
        f.setPixelSize(13);
        f.setBold(heading);
        label->setFont(f);
        grid->addWidget(label, row, col);
        return label;
    };
    auto* headingBackground = new Box(adaptiveMutedSurface(this), QColor(), 7, table);
    grid->addWidget(headingBackground, 0, 0, 1, 4);
    const QString headings[] = {tr3("Matière première", "Raw material", "مادة أولية"), tr3("Quantité", "Quantity", "الكمية"),
                                tr3("Perte %", "Waste %", "نسبة الهدر %"), tr3("Coût", "Cost", "التكلفة")};
    for (int c = 0; c < 4; ++c) cell(headings[c], true, 0, c);
    int row = 1;
    for (const RecipeComponent& c : r.components) {
        auto* divider = new QWidget(table);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette dp = divider->palette();
        dp.setColor(QPalette::Window, adaptiveBorder(this));
        divider->setPalette(dp);
        grid->addWidget(divider, row++, 0, 1, 4);
        cell(c.rawProductName + QLatin1Char('\n') + c.rawProductSku, false, row, 0);
        cell(quantity(c.quantityPerBatch) + QLatin1Char(' ') + c.rawProductUnit, false, row, 1);
        cell(QString::number(c.wastePercent, 'f', 1) + QLatin1Char('%'), false, row, 2);
        cell(money(c.quantityPerBatch * c.unitCost), false, row, 3);
        ++row;
    }
    column->addWidget(table);
    return panel;
}

QWidget* ProductionScreen::orderPanel(const ProductionOrder& o, bool permitted, QWidget* parent)
{
    auto* panel = new Panel(parent);
    panel->setObjectName(QStringLiteral("order-") + o.number);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(titleLabel(o.number, 17, panel));
    titles->addWidget(mutedLabel(QStringLiteral("%1 - %2").arg(o.recipeName, o.finishedProductName), panel));
    first->addLayout(titles, 1);
    auto* pill = new StatusPill(statusLabel(o.status), statusColor(o.status), panel);
    pill->setObjectName(QStringLiteral("status"));
    first->addWidget(pill, 0, Qt::AlignTop);
    if (permitted) {
        auto* complete = new QPushButton(glyphIcon(Glyph::check, palette().color(QPalette::HighlightedText), 16),
                                         tr3("Terminer", "Complete", "إكمال"), panel);
        complete->setObjectName(QStringLiteral("complete-") + o.number);
        styleFilled(complete);
        complete->setEnabled(!o.isClosed());
        connect(complete, &QPushButton::clicked, this, [this, o] { completeOrder(o); }, Qt::QueuedConnection);
        first->addWidget(complete, 0, Qt::AlignTop);
    }
    column->addLayout(first);

    auto* chips = new QWidget(panel);
    auto* flow = new FlowLayout(chips);
    flow->addWidget(new InfoChip(Glyph::calendar, dateTime(o.createdAt), chips));
    flow->addWidget(new InfoChip(Glyph::flag,
                                 QStringLiteral("%1: %2 %3").arg(tr3("Prévu", "Planned", "المخطط"),
                                                                 quantity(o.plannedQuantity), o.finishedProductUnit),
                                 chips));
    flow->addWidget(new InfoChip(Glyph::checkCircle,
                                 QStringLiteral("%1: %2 %3").arg(tr3("Réalisé", "Produced", "المنتج"),
                                                                 quantity(o.producedQuantity), o.finishedProductUnit),
                                 chips));
    flow->addWidget(new InfoChip(Glyph::money,
                                 QStringLiteral("%1: %2").arg(tr3("Coût", "Cost", "التكلفة"),
                                                              money(o.materialCost + o.laborCost + o.overheadCost)),
                                 chips));
    flow->addWidget(new InfoChip(Glyph::trendingUp,
                                 QStringLiteral("%1: %2").arg(tr3("Profit de production", "Production profit", "ربح الإنتاج"),
                                                              money(o.profit())),
                                 chips));
    column->addWidget(chips);

    if (!o.consumptions.isEmpty()) {
        QLabel* heading = titleLabel(tr3("Consommation matière", "Material consumption", "استهلاك المواد"), 14, panel);
        column->addWidget(heading);
        auto* box = new Box(adaptiveMutedSurface(this), QColor(), 8, panel);
        box->setObjectName(QStringLiteral("consumptions"));
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(12, 8, 12, 8);
        rows->setSpacing(8);
        for (const MaterialConsumption& m : o.consumptions) {
            auto* line = new QHBoxLayout;
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            QLabel* name = titleLabel(m.productName, 13, box);
            QFont nameFont = name->font();
            nameFont.setWeight(QFont::DemiBold);
            name->setFont(nameFont);
            text->addWidget(name);
            text->addWidget(mutedLabel(quantity(m.quantity) + QLatin1Char(' ') + m.unit, box, 12));
            line->addLayout(text, 1);
            QLabel* cost = titleLabel(money(m.totalCost), 13, box);
            cost->setWordWrap(false);
            line->addWidget(cost, 0, Qt::AlignVCenter);
            rows->addLayout(line);
        }
        column->addWidget(box);
    }
    return panel;
}

QWidget* ProductionScreen::materialPanel(const Product& p, QWidget* parent)
{
    const double stock = provider_.availableStock(p.id);
    const bool low = stock <= p.minStockAlert;
    auto* badge = low ? new Badge(Glyph::warning, QColor(colours::red), QColor(colours::redSoft), 44)
                      : new Badge(Glyph::inventory, QColor(colours::sky), QColor(colours::skySoft), 44);
    badge->setObjectName(low ? QStringLiteral("lowStock") : QStringLiteral("stock"));
    QWidget* panel = listRow(badge, p.name, QStringLiteral("%1 - %2").arg(p.sku, p.unitType),
                             quantity(stock) + QLatin1Char(' ') + p.unitType, money(p.purchasePrice), parent);
    panel->setObjectName(QStringLiteral("material-%1").arg(p.id));
    return panel;
}

QWidget* ProductionScreen::movementPanel(const ProductionMovement& m, QWidget* parent)
{
    const bool consumed = m.movementType == QLatin1String("consumed");
    auto* badge = consumed ? new Badge(Glyph::remove, QColor(colours::red), QColor(colours::redSoft), 44)
                           : new Badge(Glyph::add, QColor(colours::green), QColor(colours::greenSoft), 44);
    badge->setObjectName(consumed ? QStringLiteral("consumed") : QStringLiteral("produced"));
    return listRow(badge, m.productName, QStringLiteral("%1 - %2").arg(m.orderNumber, dateTime(m.date)),
                   quantity(m.quantity) + QLatin1Char(' ') + m.unit, money(m.value), parent);
}

void ProductionScreen::setList(int tab, QWidget* content, int scroll)
{
    QScrollArea* area = lists_.at(tab);
    // Entry buttons run their action queued, so none of them is on the stack here.
    delete area->takeWidget();
    content->setAutoFillBackground(false);
    area->setWidget(content);
    QPointer<QScrollArea> guard(area);
    QTimer::singleShot(0, area, [guard, scroll] {
        if (guard) guard->verticalScrollBar()->setValue(scroll);
    });
}

void ProductionScreen::rebuild()
{
    const bool permitted = canAdjust();
    const bool saving = provider_.isSaving();
    newRecipe_->setVisible(permitted);
    newOrder_->setVisible(permitted);
    fab_->setVisible(permitted);
    newRecipe_->setEnabled(!saving);
    newOrder_->setEnabled(!saving);
    fab_->setEnabled(!saving);
    banner_->setVisible(provider_.error().has_value());
    if (provider_.error()) banner_->setMessage(*provider_.error());
    rebuildOverview();
    body_->setCurrentIndex(provider_.isLoading() ? 1 : 0);

    int scroll[4];
    for (int tab = 0; tab < 4; ++tab) scroll[tab] = lists_.at(tab)->verticalScrollBar()->value();

    QList<QWidget*> recipes, orders, materials, history;
    for (const ProductionRecipe& r : provider_.filteredRecipes()) recipes << recipePanel(r, permitted, nullptr);
    for (const ProductionOrder& o : provider_.filteredOrders()) orders << orderPanel(o, permitted, nullptr);
    for (const Product& p : provider_.rawMaterialsForTab()) materials << materialPanel(p, nullptr);
    for (const ProductionMovement& m : provider_.movements()) history << movementPanel(m, nullptr);

    struct Tab
    {
        const QList<QWidget*>& entries;
        Glyph glyph;
        QString title, hint;
    };
    const Tab tabs[] = {
        {recipes, Glyph::recipe, tr3("Aucune recette de production", "No production recipes", "لا توجد وصفات إنتاج"),
         tr3("Créez une nomenclature pour les produits finis que vous fabriquez.",
             "Create a bill of materials for the finished products you manufacture.",
             "أنشئ قائمة مواد للمنتجات النهائية التي تقوم بتصنيعها.")},
        {orders, Glyph::order, tr3("Aucun ordre de production", "No production orders", "لا توجد أوامر إنتاج"),
         tr3("Lancez un ordre depuis une recette pour consommer les matières et ajouter le stock fini.",
             "Launch a production order from a recipe to consume materials and add finished stock.",
             "ابدأ أمر إنتاج من وصفة لاستهلاك المواد وإضافة المخزون النهائي.")},
        {materials, Glyph::inventory, tr3("Aucune matière", "No materials yet", "لا توجد مواد بعد"),
         tr3("Ajoutez les matières premières consommées pour fabriquer ce produit fini.",
             "Add the raw materials consumed to produce this finished product.",
             "أضف المواد الأولية المستهلكة لتصنيع هذا المنتج النهائي.")},
        {history, Glyph::history, tr3("Aucun historique de production", "No production history", "لا يوجد سجل إنتاج"),
         tr3("Les ordres terminés afficheront ici les consommations et entrées de produits finis.",
             "Completed orders will show material consumption and finished goods receipts here.",
             "ستظهر هنا الأوامر المكتملة مع استهلاك المواد وإدخال المنتجات النهائية.")},
    };
    for (int n = 0; n < 4; ++n)
        setList(n, listContent(tabs[n].entries, new EmptyState(tabs[n].glyph, tabs[n].title, tabs[n].hint, this)), scroll[n]);
    placeFloatingButton();
}

void ProductionScreen::showBar(const QString& text, std::optional<QRgb> colour)
{
    // The bar takes the colour this screen gives for the outcome.
    if (colour)
        MessageBar::show(this, text, QColor(*colour));
    else
        MessageBar::show(this, text);
}

std::optional<RecipeComponentDraft> ProductionScreen::showMaterialDialog(QWidget* parent)
{
    const QList<Product> candidates = provider_.rawMaterialCandidates();
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = makeDialog(parent, tr3("Ajouter matière", "Add material", "إضافة مادة"), 460, layout);
    std::unique_ptr<QDialog> owner(dialog);
    auto* material = comboBox("material");
    for (const Product& p : candidates) material->addItem(QStringLiteral("%1 (%2)").arg(p.name, p.sku));
    layout->addWidget(captioned(tr3("Matière première", "Raw material", "مادة أولية"), material, -1, dialog));
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    auto* perBatch = new DialogField(0, tr3("Quantité par lot", "Quantity per batch", "الكمية لكل دفعة"),
                                     QStringLiteral("1"), true, dialog);
    perBatch->edit()->setObjectName(QStringLiteral("perBatch"));
    auto* waste = new DialogField(0, tr3("Perte %", "Waste %", "نسبة الهدر %"), QStringLiteral("0"), true, dialog);
    waste->edit()->setObjectName(QStringLiteral("waste"));
    waste->setSuffix(QStringLiteral("%"));
    numbers->addWidget(perBatch, 1);
    numbers->addWidget(waste, 1);
    layout->addLayout(numbers);
    auto* notes = new DialogField(0, tr3("Notes", "Notes", "ملاحظات"), QString(), false, dialog);
    notes->edit()->setObjectName(QStringLiteral("notes"));
    layout->addWidget(notes);
    auto unit = [&] {
        const int n = material->currentIndex();
        perBatch->setSuffix(n >= 0 ? candidates.at(n).unitType : QString());
    };
    connect(material, &QComboBox::currentIndexChanged, dialog, unit);
    unit();
    QPushButton* add = addDialogActions(dialog, layout, tr3("Ajouter", "Add", "إضافة"));
    add->setObjectName(QStringLiteral("add"));
    emit dialogOpened(dialog);
    if (dialog->exec() != QDialog::Accepted || material->currentIndex() < 0) return std::nullopt;
    return RecipeComponentDraft{candidates.at(material->currentIndex()), parseDouble(perBatch->edit()->text()).value_or(0),
                                parseDouble(waste->edit()->text()).value_or(0), notes->edit()->text().trimmed()};
}

void ProductionScreen::showRecipeDialog()
{
    const QString noProducts = tr3("Créez d'abord des produits pour les utiliser comme matières et produits finis.",
                                   "Create products first so they can be used as raw materials and finished goods.",
                                   "أنشئ المنتجات أولاً لاستخدامها كمواد أولية ومنتجات نهائية.");
    const QList<Product> finished = provider_.finishedProductCandidates();
    // Without a finished product a recipe cannot be saved: nothing to open.
    if (provider_.products().isEmpty() || finished.isEmpty()) {
        showBar(noProducts, std::nullopt);
        return;
    }
    const bool hasMaterials = !provider_.rawMaterialCandidates().isEmpty();
    QList<RecipeComponentDraft> drafts;
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = makeDialog(this, tr3("Nouvelle recette", "New recipe", "وصفة جديدة"), 760, layout);
    std::unique_ptr<QDialog> owner(dialog);
    const int fieldWidth = dialog->width() >= 700 ? 220 : (dialog->width() - 48 - 12) / 2;

    auto* fields = new QWidget(dialog);
    auto* flow = new FlowLayout(fields, 12, 12);
    auto addField = [&](const QString& label, const QString& text, bool numeric, const char* name) {
        auto* f = new DialogField(fieldWidth, label, text, numeric, fields);
        f->edit()->setObjectName(QLatin1String(name));
        flow->addWidget(f);
        return f;
    };
    DialogField* code = addField(tr3("Code recette", "Recipe code", "رمز الوصفة"),
                                 defaultRecipeCode(provider_.recipes(), QDateTime::currentMSecsSinceEpoch()), false, "code");
    DialogField* name = addField(tr3("Nom de la recette", "Recipe name", "اسم الوصفة"), QString(), false, "name");
    auto* product = comboBox("finishedProduct");
    for (const Product& p : finished) product->addItem(p.name);
    flow->addWidget(captioned(tr3("Produit fini", "Finished product", "منتج نهائي"), product, fieldWidth, fields));
    DialogField* output = addField(tr3("Quantité produite", "Output quantity", "كمية الإنتاج"), QStringLiteral("1"), true, "output");
    DialogField* workshop = addField(tr3("Type d'atelier", "Workshop type", "نوع الورشة"),
                                     tr3("Menuiserie / bois", "Woodworking / menuiserie", "نجارة / خشب"), false, "workshop");
    DialogField* labor = addField(tr3("Coût main-d'oeuvre", "Labor cost", "تكلفة اليد العاملة"), QStringLiteral("0"), true, "labor");
    DialogField* overhead = addField(tr3("Frais indirects", "Overhead cost", "المصاريف غير المباشرة"), QStringLiteral("0"), true, "overhead");
    DialogField* waste = addField(tr3("Perte %", "Waste %", "نسبة الهدر %"), QStringLiteral("0"), true, "waste");
    waste->setSuffix(QStringLiteral("%"));
    auto outputUnit = [&] {
        const int n = product->currentIndex();
        output->setSuffix(n >= 0 ? finished.at(n).unitType : QString());
    };
    connect(product, &QComboBox::currentIndexChanged, dialog, outputUnit);
    outputUnit();
    fields->setMinimumHeight(flow->heightForWidth(dialog->width() - 48));
    layout->addWidget(fields);

    auto* bomRow = new QHBoxLayout;
    bomRow->addWidget(titleLabel(tr3("Nomenclature", "Bill of materials", "قائمة المواد"), 16, dialog), 1);
    auto* addMaterial = new QPushButton(glyphIcon(Glyph::add, palette().color(QPalette::HighlightedText), 16),
                                        tr3("Ajouter matière", "Add material", "إضافة مادة"), dialog);
    addMaterial->setObjectName(QStringLiteral("addMaterial"));
    addMaterial->setAutoDefault(false);
    styleFilled(addMaterial);
    addMaterial->setEnabled(hasMaterials);
    if (!hasMaterials) addMaterial->setToolTip(noProducts);
    bomRow->addWidget(addMaterial);
    layout->addLayout(bomRow);

    auto* draftsArea = new QScrollArea(dialog);
    draftsArea->setFrameShape(QFrame::NoFrame);
    draftsArea->setWidgetResizable(true);
    draftsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    draftsArea->viewport()->setAutoFillBackground(false);
    draftsArea->setMaximumHeight(260);
    auto* draftsBox = new QWidget;
    draftsBox->setObjectName(QStringLiteral("drafts"));
    auto* draftRows = new QVBoxLayout(draftsBox);
    draftRows->setContentsMargins(0, 0, 0, 0);
    draftRows->setSpacing(8);
    draftsArea->setWidget(draftsBox);
    layout->addWidget(draftsArea);

    auto* notes = notesEdit(dialog, 2, 4);
    layout->addWidget(captioned(tr3("Notes", "Notes", "ملاحظات"), notes, -1, dialog));
    QPushButton* save = addDialogActions(dialog, layout, tr3("Enregistrer", "Save", "حفظ"));
    save->setObjectName(QStringLiteral("save"));

    std::function<void()> refreshDrafts = [&] {
        clearLayout(draftRows);
        if (drafts.isEmpty()) {
            draftRows->addWidget(new EmptyState(Glyph::layers, tr3("Aucune matière", "No materials yet", "لا توجد مواد بعد"),
                                                tr3("Ajoutez les matières premières consommées pour fabriquer ce produit fini.",
                                                    "Add the raw materials consumed to produce this finished product.",
                                                    "أضف المواد الأولية المستهلكة لتصنيع هذا المنتج النهائي."),
                                                draftsBox),
                                 0, Qt::AlignHCenter);
        }
        for (int n = 0; n < drafts.size(); ++n) {
            const RecipeComponentDraft& d = drafts.at(n);
            auto* row = new Panel(draftsBox, 10);
            row->setObjectName(QStringLiteral("draft"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(10, 8, 6, 8);
            line->setSpacing(10);
            auto* handle = new QLabel(row);
            handle->setPixmap(glyphPixmap(Glyph::dragHandle, adaptiveMutedText(this), 20, devicePixelRatioF()));
            line->addWidget(handle);
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            text->addWidget(titleLabel(d.product.name, 14, row));
            text->addWidget(mutedLabel(QStringLiteral("%1 %2 - %3%").arg(quantity(d.quantityPerBatch), d.product.unitType,
                                                                          QString::number(d.wastePercent, 'f', 1)),
                                       row));
            line->addLayout(text, 1);
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeDraft"));
            remove->setAutoRaise(true);
            remove->setIcon(glyphIcon(Glyph::trash, QColor(colours::red), 20));
            remove->setIconSize(QSize(20, 20));
            remove->setToolTip(AppLocalizations::of().remove());
            connect(remove, &QToolButton::clicked, dialog, [&, n] {
                drafts.removeAt(n);
                QTimer::singleShot(0, dialog, refreshDrafts);
            });
            line->addWidget(remove);
            draftRows->addWidget(row);
        }
        draftRows->addStretch();
        save->setEnabled(!provider_.isSaving() && !drafts.isEmpty());
    };
    connect(addMaterial, &QPushButton::clicked, dialog, [&] {
        if (auto draft = showMaterialDialog(dialog)) {
            drafts << *draft;
            refreshDrafts();
        }
    });
    refreshDrafts();
    emit dialogOpened(dialog);
    if (dialog->exec() != QDialog::Accepted || product->currentIndex() < 0) return;
    const auto failure = provider_.createRecipe(
        code->edit()->text().trimmed(), name->edit()->text().trimmed(), finished.at(product->currentIndex()),
        parseDouble(output->edit()->text()).value_or(1), workshop->edit()->text().trimmed(),
        parseDouble(labor->edit()->text()).value_or(0), parseDouble(overhead->edit()->text()).value_or(0),
        parseDouble(waste->edit()->text()).value_or(0), notes->toPlainText().trimmed(), drafts);
    showBar(failure ? *failure : tr3("Recette de production créée.", "Production recipe created.", "تم إنشاء وصفة الإنتاج."),
            failure ? colours::red : colours::green);
}

void ProductionScreen::showOrderDialog(const std::optional<ProductionRecipe>& given)
{
    const QList<ProductionRecipe> recipes = provider_.recipes();
    if (recipes.isEmpty()) {
        showBar(tr3("Créez une recette avant d'ouvrir un ordre de production.",
                    "Create a recipe before opening a production order.", "أنشئ وصفة قبل فتح أمر إنتاج."),
                std::nullopt);
        return;
    }
    ProductionRecipe recipe = given ? *given : provider_.selectedRecipe().value_or(recipes.first());
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = makeDialog(this, tr3("Ordre de production", "Production order", "أمر إنتاج"), 580, layout);
    std::unique_ptr<QDialog> owner(dialog);
    auto* choice = comboBox("recipe");
    for (const ProductionRecipe& r : recipes) choice->addItem(QStringLiteral("%1 - %2").arg(r.code, r.name));
    for (int n = 0; n < recipes.size(); ++n) {
        if (recipes[n].id == recipe.id) choice->setCurrentIndex(n);
    }
    layout->addWidget(captioned(tr3("Recette", "Recipe", "الوصفة"), choice, -1, dialog));
    auto* planned = new DialogField(0, tr3("Quantité prévue", "Planned quantity", "الكمية المخططة"),
                                    QString::number(recipe.outputQuantity, 'f', 2), true, dialog);
    planned->edit()->setObjectName(QStringLiteral("planned"));
    planned->setSuffix(recipe.finishedProductUnit);
    layout->addWidget(planned);
    auto* notes = notesEdit(dialog, 2, 4);
    layout->addWidget(captioned(tr3("Notes", "Notes", "ملاحظات"), notes, -1, dialog));

    layout->addWidget(titleLabel(tr3("Besoins en matières", "Material requirements", "احتياجات المواد"), 16, dialog));
    auto* requirements = new Box(adaptiveMutedSurface(this), adaptiveBorder(this), 10, dialog);
    requirements->setObjectName(QStringLiteral("requirements"));
    auto* rows = new QVBoxLayout(requirements);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(10);
    layout->addWidget(requirements);
    auto* pill = new StatusPill(QString(), QColor(colours::green), dialog);
    pill->setObjectName(QStringLiteral("pill"));
    layout->addWidget(pill, 0, Qt::AlignLeft);
    QPushButton* create = addDialogActions(dialog, layout, tr3("Créer", "Create", "إنشاء"));
    create->setObjectName(QStringLiteral("create"));
    create->setEnabled(!provider_.isSaving());

    auto plannedQuantity = [&] { return parseDouble(planned->edit()->text()).value_or(recipe.outputQuantity); };
    auto refresh = [&] {
        clearLayout(rows);
        bool ready = true;
        for (const MaterialRequirement& m : provider_.requirementsFor(recipe, plannedQuantity())) {
            ready = ready && m.isAvailable();
            auto* line = new QHBoxLayout;
            line->setSpacing(10);
            auto* icon = new QLabel(requirements);
            icon->setObjectName(m.isAvailable() ? QStringLiteral("available") : QStringLiteral("short"));
            icon->setPixmap(glyphPixmap(m.isAvailable() ? Glyph::checkCircle : Glyph::error,
                                        QColor(m.isAvailable() ? colours::green : colours::red), 20, devicePixelRatioF()));
            line->addWidget(icon, 0, Qt::AlignTop);
            auto* text = new QVBoxLayout;
            text->setSpacing(0);
            text->addWidget(titleLabel(m.component.rawProductName, 14, requirements));
            text->addWidget(mutedLabel(QStringLiteral("%1: %2 %3 - %4: %5")
                                           .arg(tr3("Requis", "Required", "المطلوب"), quantity(m.required),
                                                m.component.rawProductUnit, tr3("Disponible", "Available", "المتوفر"),
                                                quantity(m.available)),
                                       requirements));
            line->addLayout(text, 1);
            rows->addLayout(line);
        }
        pill->setPill(ready ? tr3("Prêt à produire", "Ready to produce", "جاهز للإنتاج")
                            : tr3("Bloqué par manque de stock", "Blocked by material shortage", "متوقف بسبب نقص المخزون"),
                      QColor(ready ? colours::green : colours::red));
    };
    connect(planned->edit(), &QLineEdit::textChanged, dialog, refresh);
    connect(choice, &QComboBox::currentIndexChanged, dialog, [&](int index) {
        if (index < 0) return;
        recipe = recipes.at(index);
        planned->setSuffix(recipe.finishedProductUnit);
        planned->edit()->setText(QString::number(recipe.outputQuantity, 'f', 2));
        refresh();
    });
    refresh();
    emit dialogOpened(dialog);
    if (dialog->exec() != QDialog::Accepted) return;
    const auto failure = provider_.createOrder(notes->toPlainText().trimmed(), recipe, plannedQuantity());
    showBar(failure ? *failure : tr3("Ordre de production créé.", "Production order created.", "تم إنشاء أمر الإنتاج."),
            failure ? colours::red : colours::blue);
}

void ProductionScreen::completeOrder(const ProductionOrder& order)
{
    QVBoxLayout* layout = nullptr;
    QDialog* dialog = makeDialog(this, tr3("Terminer l'ordre de production", "Complete production order", "إكمال أمر الإنتاج"),
                                 440, layout);
    std::unique_ptr<QDialog> owner(dialog);
    auto* produced = new DialogField(0, tr3("Quantité réalisée", "Produced quantity", "الكمية المنتجة"),
                                     QString::number(order.plannedQuantity, 'f', 2), true, dialog);
    produced->edit()->setObjectName(QStringLiteral("produced"));
    produced->setSuffix(order.finishedProductUnit);
    layout->addWidget(produced);
    QPushButton* complete = addDialogActions(dialog, layout, tr3("Terminer", "Complete", "إكمال"));
    complete->setObjectName(QStringLiteral("confirm"));
    emit dialogOpened(dialog);
    if (dialog->exec() != QDialog::Accepted) return;
    const auto producedQuantity = parseDouble(produced->edit()->text());
    if (!producedQuantity) return;
    const auto failure = provider_.completeOrder(order, *producedQuantity);
    showBar(failure ? *failure
                    : tr3("Production terminée. Les matières ont été consommées et les produits finis ajoutés.",
                          "Production completed. Raw materials were consumed and finished goods were added.",
                          "اكتمل الإنتاج. تم استهلاك المواد وإضافة المنتجات النهائية."),
            failure ? colours::red : colours::green);
}

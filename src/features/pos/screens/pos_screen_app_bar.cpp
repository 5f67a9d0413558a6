/*
 * Builds the selling screen's top bar as a fixed-height column: a toolbar row with the title and
 * four shortcut buttons, and a strip with the window tabs, the add and close buttons, and the
 * product return entry. Every user action becomes a signal, and the bar decides nothing itself.
 * setWindows keeps the tabs in step with the cart line counts. It also records in currentEmpty_
 * whether the shown window is empty, which the close button, the menu entry and chooseMenuValue
 * all check. On each resize, applyWidth swaps the shortcut row for the menu button when the wide
 * layout does not fit, and shrinks the title.
 */
#include "features/pos/screens/pos_screen_app_bar.h"

#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands the French, English and Arabic texts, read as UTF-8, to the application's localisations,
// which pick the one shown.
QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

}  // namespace

PosScreenAppBar::PosScreenAppBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("posScreenAppBar"));
    const ThemeData& theme = AppTheme::current();
    // The two rows stack exactly: the 56-pixel toolbar plus the 48-pixel strip make 104.
    setFixedHeight(104);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The narrowest width is minimumSizeHint()'s, also for a bar on its own.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    auto* toolbar = new QFrame;
    toolbar->setObjectName(QStringLiteral("posToolbar"));
    toolbar->setFixedHeight(56);
    // The rules are scoped by object name, so only the toolbar's own buttons get the white outline
    // on the primary colour.
    toolbar->setStyleSheet(QStringLiteral("#posToolbar { background: %1; }"
                                          "#posToolbar QPushButton { background: transparent; color: white;"
                                          " border: 1px solid rgba(255,255,255,0.85); border-radius: 8px;"
                                          " padding: 6px 12px; }"
                                          "#posToolbar QPushButton:hover { background: rgba(255,255,255,0.12); }"
                                          "#posToolbar QToolButton { border: none; }")
                               .arg(cssColor(theme.primary)));
    auto* top = new QHBoxLayout(toolbar);
    top->setContentsMargins(16, 0, 12, 0);
    top->setSpacing(10);
    shopIcon_ = new QLabel;
    shopIcon_->setPixmap(ui::pixmap(ui::Icon::shopFront, Qt::white, 26, devicePixelRatioF()));
    title_ = new QLabel(t3("Système de point de vente", "POS System", "نظام نقطة البيع"));
    title_->setObjectName(QStringLiteral("posTitle"));
    title_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    top->addWidget(shopIcon_);
    top->addWidget(title_);
    top->addStretch(1);

    // The four shortcuts share one container, so applyWidth can hide them together and
    // wideToolbarWidth can measure them as one block.
    wideActions_ = new QWidget;
    auto* actions = new QHBoxLayout(wideActions_);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // Creates a button, runs the given handler on click with the bar as context, appends it to the
    // shortcut row, and returns it so a caller can name it.
    const auto action = [&](const QString& text, auto&& onClick) {
        auto* b = new QPushButton(text);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, onClick);
        actions->addWidget(b);
        return b;
    };
    action(t3("Ajouter un produit", "Add Product", "إضافة منتج"), [this] { emit addProductRequested(); })
        ->setObjectName(QStringLiteral("posAddProduct"));
    action(t3("Gestion des produits", "Product Management", "إدارة المنتجات"),
           [this] { emit routeRequested(QStringLiteral("/products")); });
    action(t3("Suivi de l'inventaire", "Inventory Tracking", "تتبع المخزون"),
           [this] { emit routeRequested(QStringLiteral("/inventory")); });
    action(t3("Historique des transactions", "Transaction History", "سجل المعاملات"),
           [this] { emit routeRequested(QStringLiteral("/transaction-history")); })
        ->setObjectName(QStringLiteral("posHistory"));
    top->addWidget(wideActions_);

    menuButton_ = new QToolButton;
    menuButton_->setObjectName(QStringLiteral("posMenu"));
    menuButton_->setIcon(ui::icon(ui::Icon::dragHandle, Qt::white, 24));
    menuButton_->setIconSize(QSize(24, 24));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(menuButton_);
    menuButton_->setMenu(menu_);
    // The menu is rebuilt each time it opens. This way the "close" entry is enabled from
    // currentEmpty_ as it is at that moment, not as it was when the bar was built.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        menu_->clear();
        const auto entry = [this](const QString& text, const QString& value, bool enabled = true) {
            QAction* a = menu_->addAction(text);
            a->setData(value);
            a->setEnabled(enabled);
        };
        entry(t3("Ajouter une fenêtre", "Add Window", "إضافة نافذة"), QStringLiteral("add"));
        entry(t3("Fermer la fenêtre", "Close Window", "إغلاق النافذة"), QStringLiteral("close"), currentEmpty_);
        entry(QStringLiteral("Service POS"), QStringLiteral("service"));
        entry(t3("Suivi de l'inventaire", "Inventory Tracking", "تتبع المخزون"), QStringLiteral("inventory"));
        entry(t3("Historique des transactions", "Transaction History", "سجل المعاملات"), QStringLiteral("history"));
    });
    // Each entry carries its value in the action's data, and every choice goes through
    // chooseMenuValue.
    connect(menu_, &QMenu::triggered, this, [this](QAction* a) { chooseMenuValue(a->data().toString()); });
    top->addWidget(menuButton_);
    column->addWidget(toolbar);

    auto* strip = new QFrame;
    strip_ = strip;
    strip->setObjectName(QStringLiteral("posWindowStrip"));
    strip->setFixedHeight(48);
    strip->setStyleSheet(QStringLiteral("#posWindowStrip { background: %1; border-bottom: 1px solid %2; }")
                             .arg(cssColor(theme.surface), cssColor(withOpacity(theme.divider, 0.6))));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    const auto iconButton = [&](ui::Icon icon, const QString& tip, const char* name) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(ui::icon(icon, theme.primary, 22));
        b->setIconSize(QSize(22, 22));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFixedSize(40, 40);
        row->addWidget(b);
        return b;
    };
    add_ = iconButton(ui::Icon::add, t3("Ajouter une fenêtre", "Add Window", "إضافة نافذة"), "posAddWindow");
    close_ = iconButton(ui::Icon::close, t3("Fermer la fenêtre", "Close Window", "إغلاق النافذة"), "posCloseWindow");
    connect(add_, &QToolButton::clicked, this, &PosScreenAppBar::addWindowRequested);
    // The click is checked against currentEmpty_ again, so closing a window that holds lines is
    // refused even when the click reaches the button.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (currentEmpty_) emit closeWindowRequested();
    });

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("windowTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 0 14px; height: 46px; color: #9e9e9e;"
                                        " border: none; border-bottom: 2px solid transparent; }"
                                        "QTabBar::tab:selected { color: %1; border-bottom: 2px solid %1;"
                                        " font-weight: bold; }")
                             .arg(cssColor(theme.primary)));
    // The bar reacts to a click on a tab, not to a change of the current index, so a programmatic
    // setCurrentIndex from setWindows is never reported. A click outside any tab gives -1 and is
    // dropped.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) emit tabSelected(index);
    });
    // The tabs take three parts of the spare width to the return entry's one.
    row->addWidget(tabs_, 3);
    row->addSpacing(10);

    returnEntry_ = new QWidget;
    returnEntry_->setObjectName(QStringLiteral("posProductReturn"));
    returnEntry_->setCursor(Qt::PointingHandCursor);
    // The filter makes the whole return entry one click target, apart from its field.
    returnEntry_->installEventFilter(this);
    auto* ret = new QHBoxLayout(returnEntry_);
    ret->setContentsMargins(0, 0, 0, 0);
    ret->setSpacing(6);
    auto* retIcon = new QLabel;
    retIcon->setPixmap(ui::pixmap(ui::Icon::swap, theme.error, 20, devicePixelRatioF()));
    auto* retTitle = new QLabel(t3("Retour de produits", "Product Return", "إرجاع المنتجات"));
    retTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // Mouse events pass through the icon and title, so a click on them reaches returnEntry_ and
    // its filter.
    retIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    retTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    transactionId_ = new QLineEdit;
    transactionId_->setObjectName(QStringLiteral("transactionId"));
    transactionId_->setPlaceholderText(t3("ID de transaction", "Transaction ID", "معرف المعاملة"));
    transactionId_->setFixedWidth(150);
    connect(transactionId_, &QLineEdit::returnPressed, this,
            [this] { submitTransactionId(transactionId_->text()); });
    ret->addWidget(retIcon);
    ret->addWidget(retTitle);
    ret->addStretch(1);
    ret->addWidget(transactionId_);
    row->addWidget(returnEntry_, 1);
    column->addWidget(strip);
}

// Adds or removes tabs at the end until there is one per count, then retitles every tab counting
// from 1. For example, counts {2, 0, 5} with current 2 give three tabs, badges 2 and 5 on the
// first and third, and the third selected. currentEmpty_ is false because that window has 5 lines,
// so the close button is disabled.
void PosScreenAppBar::setWindows(const QList<int>& lineCounts, int current)
{
    counts_ = lineCounts;
    // The tab bar's own signals stay silent while tabs are added, removed and selected here.
    const QSignalBlocker block(tabs_);
    while (tabs_->count() < lineCounts.size()) tabs_->addTab(QString());
    while (tabs_->count() > lineCounts.size()) tabs_->removeTab(tabs_->count() - 1);
    const QString word = t3("Transaction", "Transaction", "معاملة");
    for (int i = 0; i < lineCounts.size(); ++i) {
        tabs_->setTabText(i, word + QLatin1Char(' ') + QString::number(i + 1));
        tabs_->setTabData(i, lineCounts.at(i));
        // An existing badge is reused and only its count is updated. A tab whose count drops to 0
        // loses its badge.
        QWidget* badge = tabs_->tabButton(i, QTabBar::RightSide);
        if (lineCounts.at(i) > 0) {
            auto* label = qobject_cast<ui::CountBadge*>(badge);
            if (!label) {
                label = new ui::CountBadge(AppTheme::current().error);
                label->setObjectName(QStringLiteral("posTabBadge"));
                tabs_->setTabButton(i, QTabBar::RightSide, label);
            }
            // The line count rides as a badge after the title.
            label->setCount(lineCounts.at(i));
        } else if (badge) {
            // The badge is detached first and deleted later, so it is not destroyed while the tab
            // bar may still be handling it.
            tabs_->setTabButton(i, QTabBar::RightSide, nullptr);
            badge->deleteLater();
        }
    }
    // An out-of-range current leaves the selection as it was.
    if (current >= 0 && current < tabs_->count()) tabs_->setCurrentIndex(current);
    // A window index that does not exist counts as empty, so close stays enabled for it. For
    // example, counts {0, 3} with current 1 make it false.
    currentEmpty_ = current < 0 || current >= lineCounts.size() || lineCounts.at(current) == 0;
    close_->setEnabled(currentEmpty_);
}

int PosScreenAppBar::currentIndex() const
{
    return tabs_->currentIndex();
}

void PosScreenAppBar::chooseMenuValue(const QString& value)
{
    // Unknown values do nothing. "close" is refused while the current window has lines.
    if (value == QLatin1String("add")) emit addWindowRequested();
    else if (value == QLatin1String("close")) {
        if (currentEmpty_) emit closeWindowRequested();
    } else if (value == QLatin1String("service")) emit routeRequested(QStringLiteral("/service-pos"));
    else if (value == QLatin1String("inventory")) emit routeRequested(QStringLiteral("/inventory"));
    else if (value == QLatin1String("history")) emit routeRequested(QStringLiteral("/transaction-history"));
}

// Surrounding spaces are ignored, so " 42 " asks for transaction 42. Empty text or text that is
// not a whole number emits nothing.
void PosScreenAppBar::submitTransactionId(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    bool ok = false;
    const qint64 id = trimmed.toLongLong(&ok);
    if (ok) emit returnTransactionRequested(id);
}

// A left-button release on the entry asks for the return screen, except over the ID field. The
// field's geometry is in the entry's coordinates, the same ones as the click position. The event
// then goes on to the base class unchanged.
bool PosScreenAppBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == returnEntry_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !transactionId_->geometry().contains(mouse->position().toPoint()))
            emit returnRequested();
    }
    return QFrame::eventFilter(watched, event);
}

// The layout is decided from the new width once the base class has handled the resize.
void PosScreenAppBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    applyWidth(width());
}

namespace {
// These mirror the toolbar's margins (16 left, 12 right) and its spacing of 10.
constexpr int kToolbarMargins = 16 + 12;
constexpr int kToolbarSpacing = 10;
// The wide layout's title size, against 18 pixels when narrow.
constexpr int kWideTitlePixels = 22;
}  // namespace

// Measures the title at the wide font size whatever font it has now. Otherwise a narrow bar, with
// its smaller title, would judge the fit by the wrong width. Two pixels are added as slack.
int PosScreenAppBar::wideToolbarWidth() const
{
    QFont f = title_->font();
    f.setPixelSize(kWideTitlePixels);
    const int title = QFontMetrics(f).horizontalAdvance(title_->text()) + 2;
    // Icon, title, stretch and shortcuts, with the spacing between them.
    return kToolbarMargins + shopIcon_->sizeHint().width() + title + wideActions_->sizeHint().width()
           + 3 * kToolbarSpacing;
}

// While wide, the shortcuts' own minimum is taken off, so they never push the screen wider;
// narrowing it switches to the menu instead. The strip's minimum still holds.
QSize PosScreenAppBar::minimumSizeHint() const
{
    QSize s = QFrame::minimumSizeHint();
    if (!narrow_ && wideActions_) s.setWidth(s.width() - wideActions_->minimumSizeHint().width());
    if (strip_) s.setWidth(qMax(s.width(), strip_->minimumSizeHint().width()));
    return s;
}

// For example, a 1000-pixel bar whose wide layout needs 1050 goes narrow. The hint is refreshed
// because minimumSizeHint depends on narrow_.
void PosScreenAppBar::applyWidth(int w)
{
    narrow_ = w < 900 || w < wideToolbarWidth();
    wideActions_->setVisible(!narrow_);
    menuButton_->setVisible(narrow_);
    shopIcon_->setVisible(!narrow_);
    QFont f = title_->font();
    f.setPixelSize(narrow_ ? 18 : kWideTitlePixels);
    title_->setFont(f);
    updateGeometry();
}

/*
 * Builds the settings screen: a sidebar of page entries filtered for the current user, a top bar
 * with the page title, date and save button, and a stack in which each page widget is created on
 * its first visit. SettingsProvider owns the edited copy; page signals wired in connectPage()
 * change it, and every changed() pushes the copy back into the built pages through refreshPages().
 * A change of language or theme rebuilds the whole frame while the provider, and so the copy,
 * stays. Narrow windows hide the sidebar behind a drawer toggled from a title bar.
 */
#include "features/settings/screens/settings_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/services/shared_preferences_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/backup/screens/backup_pages.h"
#include "features/settings/models/settings_navigation.h"
#include "features/settings/widgets/advanced_settings.h"
#include "features/settings/widgets/appearance_settings.h"
#include "features/settings/widgets/audit_trail_settings.h"
#include "features/settings/widgets/facture_settings.h"
#include "features/settings/widgets/payroll_reminder_settings.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "features/settings/widgets/store_settings.h"
#include "features/settings/widgets/user_settings.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/shell/my_app.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/placeholder_view.h"
#include "ui/widgets/spinner.h"

#include <QAbstractButton>
#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace settingsui;

namespace {

QColor primaryOf(const SettingsDraft& draft)
{
    // The draft keeps the accent as an ARGB integer, alpha included.
    return QColor::fromRgba(draft.primaryColor);
}

// One sidebar row: icon tile, title and, when selected, a dot in the accent.
class NavItem : public QAbstractButton
{
public:
    NavItem(const SettingsNavEntry& entry, bool selected, QWidget* parent)
        : QAbstractButton(parent), entry_(entry), selected_(selected)
    {
        setObjectName(QStringLiteral("settingsNavItem"));
        // entryIndex lets visibleEntries() read back which page each button opens; selected is
        // exposed as a property for style sheets.
        setProperty("entryIndex", entry.index);
        setProperty("selected", selected);
        setText(entry.title());
        setCursor(Qt::PointingHandCursor);
        // Hover events are needed for underMouse() to switch the hover fill on and off.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Default size in the sidebar; the expanding policy lets the width follow the layout.
    QSize sizeHint() const override { return {220, 42}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by one pixel so the 1 px border of the selected fill is not clipped.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor accent = entry_.accent;
        if (selected_) {
            p.setPen(QPen(withOpacity(accent, 0.35), 1));
            p.setBrush(withOpacity(accent, 0.12));
            p.drawRoundedRect(r, 10, 10);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(textColor(), 0.05));
            p.drawRoundedRect(r, 10, 10);
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The 30 px icon tile sits 8 px inside the leading edge, centred vertically; in
        // right-to-left it mirrors to the right side.
        const QRectF tile = rtl ? QRectF(r.right() - 38, r.center().y() - 15, 30, 30)
                                : QRectF(r.left() + 8, r.center().y() - 15, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(selected_ ? accent : mutedText(), selected_ ? 0.18 : 0.1));
        p.drawRoundedRect(tile, 8, 8);
        ui::paintIcon(p, entry_.icon, tile.adjusted(7, 7, -7, -7), selected_ ? accent : mutedText());
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(selected_ ? accent : textColor());
        // Room kept at the trailing edge for the selection dot: 20 px when selected, 6 px
        // otherwise.
        const qreal dotSpace = selected_ ? 20 : 6;
        // Text starts after the tile, 46 px from the left in left-to-right. For a 220 px item r is
        // 218 wide, so selected text gets 218 − 46 − 20 = 152 px and longer titles are elided.
        const QRectF text = rtl ? QRectF(r.left() + dotSpace, r.top(), r.width() - 48 - dotSpace, r.height())
                                : QRectF(r.left() + 46, r.top(), r.width() - 46 - dotSpace, r.height());
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   QFontMetrics(f).elidedText(this->text(), Qt::ElideRight, int(text.width())));
        if (selected_) {
            // Dot of radius 4 centred 12 px in from the trailing edge, inside the reserved 20 px.
            const QPointF c = rtl ? QPointF(r.left() + 12, r.center().y()) : QPointF(r.right() - 12, r.center().y());
            p.setBrush(accent);
            p.drawEllipse(c, 4, 4);
        }
    }

private:
    SettingsNavEntry entry_;
    bool selected_;
};

QLabel* styled(const QString& text, int px, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Colour, size and weight are set by the label's own style sheet, with a transparent
    // background so it sits on any card.
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                         .arg(cssColor(color))
                         .arg(px)
                         .arg(weight));
    return l;
}

QPixmap tilePixmap(ui::Icon icon, const QColor& color, int size)
{
    // Drawn at twice the size with a device pixel ratio of 2, so it measures size logical pixels
    // and stays sharp on high-density screens.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.14));
    // The corner radius is a quarter of the side, and the icon is inset 24% on each side, so at
    // size 40 it starts at 9.6 and is 20.8 px wide.
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    const qreal inset = size * 0.24;
    ui::paintIcon(p, icon, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), color);
    return pm;
}

}  // namespace

SettingsScreen::SettingsScreen(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks))
{
    setObjectName(QStringLiteral("settingsScreen"));
    alignTextsToLeadingEdge(this);
    // The screen redraws itself on a change of language or theme, so that
    // the edited copy survives it.
    setProperty("followsAppearance", true);
    // One null pointer per page, so page() can index by page number before any page is built.
    for (int i = 0; i < settingsnav::kPageCount; ++i) pageWidgets_ << QPointer<QWidget>();
    root_ = new QStackedLayout(this);
    // Built before the provider's signals are connected; the load starts last so every answer
    // finds its handlers.
    buildFrame();

    connect(&provider_, &SettingsProvider::changed, this, &SettingsScreen::refreshPages);
    connect(&provider_, &SettingsProvider::loadFinished, this, [this](const QString& error) {
        // A failed load still opens the frame with whatever the draft holds, after an info bar.
        if (!error.isEmpty()) showPlain(QStringLiteral("Error loading settings: ") + error);
        // The first page is chosen only once; a user with no visible entry gets -1, which shows no
        // page and the generic title.
        if (selectedIndex_ < 0)
            selectedIndex_ = settingsnav::firstVisible(AppProviders::instance().userProvider().currentUser()).value_or(-1);
        root_->setCurrentWidget(frame_);
        rebuildSidebar();
        navigateTo(selectedIndex_);
    });
    connect(&provider_, &SettingsProvider::saveFinished, this, [this](bool ok, const QString& message) {
        if (!ok) {
            showPlain(QStringLiteral("Error saving settings: ") + message);
            emit saved(false);
            return;
        }
        const SettingsDraft& d = provider_.draft();
        // Any theme mode other than light or dark is applied as system.
        const QString mode = d.themeMode == QLatin1String("light") || d.themeMode == QLatin1String("dark")
                                 ? d.themeMode
                                 : QStringLiteral("system");
        // Copied before the callbacks run, since they may change the appearance.
        const QString text = successText_;
        if (callbacks_.applyThemeMode) callbacks_.applyThemeMode(mode);
        if (callbacks_.applyPrimaryColor) callbacks_.applyPrimaryColor(primaryOf(d));
        if (callbacks_.applyFontFamily) callbacks_.applyFontFamily(d.fontFamily);
        if (MyApp* app = MyApp::instance()) app->refreshTitle();
        // The sidebar reads the store name from the current store details, which the save may have
        // changed.
        rebuildSidebar();
        showSuccess(text);
        emit saved(true);
    });
    connect(&provider_, &SettingsProvider::saveRefused, this, [this](const QString& message) {
        ui::MessageBar::show(this, message, ui::MessageBar::Kind::Error, 4000);
    });
    connect(&provider_, &SettingsProvider::storeWriteFailed, this, [this](const QString& message) {
        ui::MessageBar::show(this, message, ui::MessageBar::Kind::Error, 4000);
    });
    connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, [this] {
        // While loading, the frame is not shown yet; loadFinished builds the sidebar.
        if (!provider_.isLoading()) rebuildSidebar();
    });
    if (MyApp* app = MyApp::instance()) {
        connect(app, &MyApp::appearanceChanged, this, [this] {
            // Several appearance signals within one pass of the event loop lead to a single
            // rebuild, run once control returns to the loop.
            if (rebuildQueued_) return;
            rebuildQueued_ = true;
            QTimer::singleShot(0, this, &SettingsScreen::rebuildForAppearance);
        });
    }
    provider_.load();
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::buildFrame()
{
    // Records which language this frame was built in.
    builtLanguage_ = AppLocalizations::of().localeName();
    const QColor primary = primaryOf(provider_.draft());

    loadingView_ = new QWidget(this);
    loadingView_->setObjectName(QStringLiteral("settingsLoadingView"));
    auto* loading = new QVBoxLayout(loadingView_);
    loading->addStretch();
    auto* ring = new QWidget(loadingView_);
    ring->setFixedSize(72, 72);
    ring->setStyleSheet(QStringLiteral("background: %1; border-radius: 36px;").arg(cssColor(withOpacity(primary, 0.12))));
    auto* spinner = new ui::Spinner(40, ring);
    spinner->setColor(primary);
    // (72 − 40) / 2 = 16 centres the 40 px spinner in the 72 px ring.
    spinner->move(16, 16);
    loading->addWidget(ring, 0, Qt::AlignHCenter);
    auto* loadingText = styled(QStringLiteral("Loading settings…"), 14, 500, mutedText(), loadingView_);
    loadingText->setObjectName(QStringLiteral("loadingSettingsText"));
    loading->addWidget(loadingText, 0, Qt::AlignHCenter);
    loading->addStretch();
    root_->addWidget(loadingView_);

    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("settingsFrame"));
    auto* row = new QHBoxLayout(frame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new QFrame(frame_);
    sidebar_->setObjectName(QStringLiteral("settingsSidebar"));
    // Fixed width, which applyLayout also uses to size and place the drawer.
    sidebar_->setFixedWidth(264);
    sidebar_->setStyleSheet(QStringLiteral("QFrame#settingsSidebar { background: %1; border: none; border-right: 1px solid %2; }")
                                .arg(cssColor(cardColor()), cssColor(borderColor())));
    auto* side = new QVBoxLayout(sidebar_);
    side->setContentsMargins(14, 18, 14, 14);
    side->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel(sidebar_);
    badge->setObjectName(QStringLiteral("sidebarBadge"));
    badge->setPixmap(tilePixmap(ui::Icon::gear, primary, 40));
    header->addWidget(badge);
    auto* headTexts = new QVBoxLayout;
    headTexts->setSpacing(0);
    headTexts->addWidget(styled(settingsnav::genericTitle(), 18, 700, textColor(), sidebar_));
    sidebarStore_ = styled(QString(), 12, 400, mutedText(), sidebar_);
    sidebarStore_->setObjectName(QStringLiteral("sidebarStoreName"));
    headTexts->addWidget(sidebarStore_);
    header->addLayout(headTexts, 1);
    side->addLayout(header);
    auto* search = new QFrame(sidebar_);
    search->setObjectName(QStringLiteral("settingsSearchStrip"));
    search->setStyleSheet(QStringLiteral("QFrame#settingsSearchStrip { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(cssColor(fieldFill()), cssColor(borderColor())));
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(10, 7, 10, 7);
    auto* searchIcon = new QLabel(search);
    searchIcon->setPixmap(ui::pixmap(ui::Icon::search, mutedText(), 16));
    searchIcon->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    searchRow->addWidget(searchIcon);
    auto* searchText = styled(QStringLiteral("Search settings"), 13, 400, mutedText(), search);
    searchText->setStyleSheet(searchText->styleSheet() + QStringLiteral(" border: none;"));
    searchRow->addWidget(searchText, 1);
    side->addWidget(search);
    auto* divider = new QFrame(sidebar_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(borderColor())));
    side->addWidget(divider);
    auto* scroll = new QScrollArea(sidebar_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* navBox = new QWidget;
    navBox->setObjectName(QStringLiteral("settingsNavBox"));
    navBox->setStyleSheet(QStringLiteral("QWidget#settingsNavBox { background: transparent; }"));
    navList_ = new QVBoxLayout(navBox);
    navList_->setContentsMargins(0, 0, 0, 0);
    navList_->setSpacing(2);
    scroll->setWidget(navBox);
    scroll->viewport()->setAutoFillBackground(false);
    side->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout;
    auto* info = new QLabel(sidebar_);
    info->setPixmap(ui::pixmap(ui::Icon::errorOutline, primary, 18));
    footer->addWidget(info);
    auto* footTexts = new QVBoxLayout;
    footTexts->setSpacing(0);
    footTexts->addWidget(styled(QStringLiteral("v2.9.9"), 12, 700, textColor(), sidebar_));
    footTexts->addWidget(styled(QStringLiteral("Quillmark Desktop"), 11, 400, mutedText(), sidebar_));
    footer->addLayout(footTexts, 1);
    side->addLayout(footer);
    row->addWidget(sidebar_);

    auto* content = new QWidget(frame_);
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleBar_ = new QFrame(content);
    titleBar_->setObjectName(QStringLiteral("settingsTitleBar"));
    titleBar_->setStyleSheet(QStringLiteral("QFrame#settingsTitleBar { background: %1; border-bottom: 1px solid %2; }")
                                 .arg(cssColor(cardColor()), cssColor(borderColor())));
    auto* titleRow = new QHBoxLayout(titleBar_);
    titleRow->setContentsMargins(8, 6, 12, 6);
    auto* back = new QToolButton(titleBar_);
    back->setObjectName(QStringLiteral("settingsBackButton"));
    back->setIcon(ui::icon(ui::Icon::arrowBack, textColor(), 22, rightToLeft()));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // Pops only when there is a screen beneath; otherwise the button does nothing.
        if (AppNavigator* navigator = navigatorOf(this); navigator && navigator->canPop()) navigator->pop();
    });
    titleRow->addWidget(back);
    auto* menu = new QToolButton(titleBar_);
    menu->setObjectName(QStringLiteral("settingsDrawerButton"));
    menu->setIcon(ui::icon(ui::Icon::dragHandle, textColor(), 22));
    menu->setAutoRaise(true);
    connect(menu, &QToolButton::clicked, this, [this] {
        // Only matters in the narrow layout, where the sidebar is a drawer.
        drawerOpen_ = !drawerOpen_;
        applyLayout();
    });
    titleRow->addWidget(menu);
    titleBarText_ = styled(QString(), 17, 700, textColor(), titleBar_);
    titleBarText_->setObjectName(QStringLiteral("settingsTitleBarText"));
    titleRow->addWidget(titleBarText_, 1);
    column->addWidget(titleBar_);

    topBar_ = new QFrame(content);
    topBar_->setObjectName(QStringLiteral("settingsTopBar"));
    topBar_->setStyleSheet(QStringLiteral("QFrame#settingsTopBar { background: %1; border: none; border-bottom: 1px solid %2; }")
                               .arg(cssColor(cardColor()), cssColor(borderColor())));
    auto* top = new QHBoxLayout(topBar_);
    top->setContentsMargins(20, 10, 20, 10);
    top->setSpacing(12);
    topIcon_ = new QLabel(topBar_);
    topIcon_->setObjectName(QStringLiteral("topBarIcon"));
    top->addWidget(topIcon_);
    topTitle_ = styled(QString(), 18, 700, textColor(), topBar_);
    topTitle_->setObjectName(QStringLiteral("topBarTitle"));
    top->addWidget(topTitle_, 1);
    dateChip_ = new QLabel(topBar_);
    dateChip_->setObjectName(QStringLiteral("dateChip"));
    dateChip_->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 5px 12px;")
                                 .arg(cssColor(fieldFill()), cssColor(mutedText()), cssColor(borderColor())));
    auto* calendar = new QLabel(topBar_);
    calendar->setPixmap(ui::pixmap(ui::Icon::calendar, mutedText(), 16));
    top->addWidget(calendar);
    top->addWidget(dateChip_);
    saveButton_ = new SettingsSaveButton(tr3(QStringLiteral("Enregistrer les modifications"), QStringLiteral("Save Changes"),
                                             QStringLiteral("حفظ التغييرات")),
                                         primary, topBar_);
    saveButton_->setObjectName(QStringLiteral("topBarSaveButton"));
    saveButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    saveButton_->setFixedSize(saveButton_->sizeHint());
    connect(saveButton_, &QAbstractButton::clicked, this, &SettingsScreen::saveSettings);
    top->addWidget(saveButton_);
    column->addWidget(topBar_);

    pages_ = new QStackedWidget(content);
    pages_->setObjectName(QStringLiteral("settingsPages"));
    // An empty slot per page keeps each stack index equal to its page number; navigateTo swaps a
    // slot for its page on the first visit.
    for (int i = 0; i < settingsnav::kPageCount; ++i) {
        auto* slot = new QWidget(pages_);
        slot->setProperty("emptySlot", true);
        pages_->addWidget(slot);
    }
    fade_ = new QGraphicsOpacityEffect(pages_);
    fade_->setOpacity(1.0);
    pages_->setGraphicsEffect(fade_);
    // Fades the pages from 0 to 1 over 280 ms; navigateTo resets the opacity to 0 and restarts it.
    fadeAnim_ = new QPropertyAnimation(fade_, "opacity", this);
    fadeAnim_->setDuration(280);
    fadeAnim_->setEasingCurve(QEasingCurve::OutCubic);
    fadeAnim_->setStartValue(0.0);
    fadeAnim_->setEndValue(1.0);
    column->addWidget(pages_, 1);
    row->addWidget(content, 1);
    root_->addWidget(frame_);
    // After a rebuild on a loaded screen the frame shows at once instead of the spinner.
    root_->setCurrentWidget(provider_.isLoading() ? loadingView_ : frame_);
    // The old buttons belonged to the replaced frame; rebuildSidebar fills the list again.
    navButtons_.clear();
    applyLayout();
}

void SettingsScreen::rebuildForAppearance()
{
    // Cleared first so a change arriving during the rebuild queues another one.
    rebuildQueued_ = false;
    // Everything is drawn again in the new look; the edited copy stays.
    QWidget* oldLoading = loadingView_;
    QWidget* oldFrame = frame_;
    root_->removeWidget(oldLoading);
    root_->removeWidget(oldFrame);
    oldLoading->hide();
    oldFrame->hide();
    oldLoading->deleteLater();
    oldFrame->deleteLater();
    // deleteLater keeps the old pages alive until the event loop runs, so the pointers are cleared
    // now and navigateTo builds fresh pages.
    for (QPointer<QWidget>& p : pageWidgets_) p = nullptr;
    buildFrame();
    // Navigating again rebuilds the current page, the sidebar and the top bar, and refreshPages
    // fills the page from the kept draft; before the load ends, loadFinished does this instead.
    if (!provider_.isLoading()) navigateTo(selectedIndex_);
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void SettingsScreen::applyLayout()
{
    // Does nothing until the frame exists.
    if (!frame_) return;
    const bool wide = isWideLayout();
    titleBar_->setVisible(!wide);
    // The frame's layout is the QHBoxLayout made in buildFrame.
    auto* row = static_cast<QHBoxLayout*>(frame_->layout());
    if (wide) {
        // Wide: the sidebar returns to the first slot of the row if the drawer mode took it out.
        if (row->indexOf(sidebar_) < 0) row->insertWidget(0, sidebar_);
        sidebar_->show();
        topBar_->setContentsMargins(0, 0, 0, 0);
    } else {
        // Narrow: the sidebar leaves the row and, when open, floats over the content below the
        // title bar.
        if (row->indexOf(sidebar_) >= 0) row->removeWidget(sidebar_);
        sidebar_->setVisible(drawerOpen_);
        if (drawerOpen_) {
            const int top = titleBar_->sizeHint().height();
            // In right-to-left the drawer is pinned to the right edge: for an 800 px frame the 264
            // px sidebar starts at x = 536.
            const int x = rightToLeft() ? frame_->width() - sidebar_->width() : 0;
            sidebar_->setGeometry(x, top, sidebar_->width(), frame_->height() - top);
            // Raised so it draws above the pages.
            sidebar_->raise();
        }
    }
    topBar_->setMinimumHeight(wide ? 64 : 54);
}

void SettingsScreen::rebuildSidebar()
{
    const std::optional<User>& user = AppProviders::instance().userProvider().currentUser();
    const QString store = StoreDetails::current().storeName;
    // An empty store name falls back to a fixed name.
    sidebarStore_->setText(store.isEmpty() ? QStringLiteral("Quillmark") : store);
    // Old entries are hidden at once and deleted later, since one of them may be the button whose
    // click is being handled.
    while (QLayoutItem* item = navList_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    navButtons_.clear();
    groupTitles_.clear();
    for (const SettingsNavGroup& group : settingsnav::groups()) {
        QList<SettingsNavEntry> shown;
        for (const SettingsNavEntry& e : group.entries)
            if (settingsnav::entryVisible(e.index, user)) shown << e;
        // A group with no entry visible to this user is left out, title included.
        if (shown.isEmpty()) continue;
        groupTitles_ << group.title();
        // Upper-cased only in left-to-right layouts.
        auto* title = styled(rightToLeft() ? group.title() : group.title().toUpper(), 11, 700, mutedText(), nullptr);
        title->setObjectName(QStringLiteral("settingsGroupTitle"));
        title->setContentsMargins(6, 8, 6, 2);
        navList_->addWidget(title);
        for (const SettingsNavEntry& e : shown) {
            // Only the entry of the selected page is drawn as selected.
            auto* item = new NavItem(e, e.index == selectedIndex_, nullptr);
            const int index = e.index;
            connect(item, &QAbstractButton::clicked, this, [this, index] { navigateTo(index); });
            navButtons_ << item;
            navList_->addWidget(item);
        }
        navList_->addSpacing(8);
    }
    // The stretch keeps the entries at the top of the scroll area.
    navList_->addStretch();
}

void SettingsScreen::refreshTopBar()
{
    const std::optional<SettingsNavEntry> entry = settingsnav::entry(selectedIndex_);
    // With no valid page, such as index -1, the generic title shows and the icon is hidden.
    const QString title = entry ? entry->title() : settingsnav::genericTitle();
    topTitle_->setText(title);
    titleBarText_->setText(title);
    topIcon_->setVisible(entry.has_value());
    if (entry) topIcon_->setPixmap(tilePixmap(entry->icon, entry->accent, 36));
    // The date follows the draft's language, so a language picked but not yet saved already
    // changes it.
    dateChip_->setText(dateText(QDate::currentDate(), provider_.draft().language));
    saveButton_->setColor(primaryOf(provider_.draft()));
    saveButton_->setBusy(provider_.isSaving());
}

QString SettingsScreen::dateText(const QDate& date, const QString& languageCode)
{
    // Any code besides ar and fr is formatted in English.
    const QLocale locale(languageCode == QLatin1String("ar")   ? QLocale::Arabic
                         : languageCode == QLatin1String("fr") ? QLocale::French
                                                               : QLocale::English);
    QString text = locale.toString(date, QStringLiteral("dddd d MMMM yyyy"));
    if (languageCode == QLatin1String("ar")) {
        for (QChar& c : text) {
            const char16_t u = c.unicode();
            // Arabic-Indic (U+0660–0669) and extended Arabic-Indic (U+06F0–06F9) digits become
            // ASCII digits, so U+0663 gives '3': day and year read in Western digits while the
            // names stay Arabic.
            if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
            else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
        }
    }
    return text;
}

QWidget* SettingsScreen::page(int index) const
{
    // Null for an index out of range or a page not built yet.
    return index >= 0 && index < pageWidgets_.size() ? pageWidgets_[index].data() : nullptr;
}

QWidget* SettingsScreen::currentPage() const
{
    return page(selectedIndex_);
}

QList<int> SettingsScreen::visibleEntries() const
{
    QList<int> out;
    // In sidebar order, read from the entryIndex property set on each NavItem.
    for (QAbstractButton* b : navButtons_) out << b->property("entryIndex").toInt();
    return out;
}

QStringList SettingsScreen::visibleGroupTitles() const
{
    return groupTitles_;
}

QString SettingsScreen::topBarTitle() const
{
    return topTitle_->text();
}

QString SettingsScreen::dateChipText() const
{
    return dateChip_->text();
}

QString SettingsScreen::sidebarStoreName() const
{
    return sidebarStore_->text();
}

qreal SettingsScreen::pageOpacity() const
{
    return fade_->opacity();
}

void SettingsScreen::navigateTo(int index)
{
    // Stopped and reset to 0 so each visit fades in from blank, even during a fade already
    // running.
    fadeAnim_->stop();
    fade_->setOpacity(0.0);
    selectedIndex_ = index;
    // An out-of-range index, such as -1, still updates the sidebar and top bar but leaves the
    // stack as it is.
    if (index >= 0 && index < settingsnav::kPageCount) {
        if (!pageWidgets_[index]) {
            // createPage returns null for an unknown index; the slot stays and the next visit
            // tries again.
            if (QWidget* built = createPage(index)) {
                QWidget* slot = pages_->widget(index);
                // Inserting at index pushes the slot to index + 1; removing the slot then leaves
                // the page at index.
                pages_->insertWidget(index, built);
                pages_->removeWidget(slot);
                slot->deleteLater();
                pageWidgets_[index] = built;
                // Run again so the new page's texts align with the layout direction.
                alignTextsToLeadingEdge(this);
            }
        }
        pages_->setCurrentIndex(index);
    }
    // Rebuilt so the selection dot moves to the new entry.
    rebuildSidebar();
    refreshTopBar();
    refreshPages();
    fadeAnim_->start();
}

QWidget* SettingsScreen::createPage(int index)
{
    QWidget* built = nullptr;
    // Entries without a page yet get this view with a fixed notice.
    const auto placeholder = [](const QString& title) {
        return new ui::PlaceholderView(title, tr3(QStringLiteral("Cette page n'est pas encore disponible."),
                                                  QStringLiteral("This page is not available yet."),
                                                  QStringLiteral("هذه الصفحة غير متوفرة بعد.")));
    };
    switch (index) {
    case settingsnav::Store: built = new StoreSettings; break;
    case settingsnav::Appearance: built = new AppearanceSettings; break;
    case settingsnav::UserProfile: built = new UserSettings; break;
    case settingsnav::PayrollReminder: built = new PayrollReminderSettings; break;
    case settingsnav::Facture: built = new FactureSettings; break;
    case settingsnav::OnlineSync: built = placeholder(QStringLiteral("Online sync")); break;
    case settingsnav::AiIntegration: built = placeholder(QStringLiteral("AI Integration")); break;
    case settingsnav::Advanced: built = new AdvancedSettings; break;
    case settingsnav::DeliveryZones: built = placeholder(QStringLiteral("Delivery Zones")); break;
    case settingsnav::FileManagement: built = createFileManagementPage(nullptr); break;
    case settingsnav::Backup: built = createBackupDiagnosticsPage(nullptr); break;
    case settingsnav::AuditTrail: built = new AuditTrailSettings; break;
    case settingsnav::Server: built = createServerSettingsPage(nullptr); break;
    case settingsnav::ReadyCatalogs: built = createReadyDatabasesPage(nullptr); break;
    default: break;
    }
    // Every built page is passed on; a placeholder matches none of the casts and gets no
    // connections.
    if (built) connectPage(index, built);
    return built;
}

void SettingsScreen::connectPage(int index, QWidget* page)
{
    SettingsProvider* p = &provider_;
    // Typing writes into the named text field of the copy without changed(), so refreshPages does
    // not push the draft back into the page on each keystroke; a name that textField does not
    // resolve is ignored.
    auto quietText = [p](const QString& field, const QString& text) {
        if (QString* target = p->editQuietly().textField(field)) *target = text;
    };
    if (auto* store = qobject_cast<StoreSettings*>(page)) {
        connect(store, &StoreSettings::textEdited, this, quietText);
        connect(store, &StoreSettings::saveRequested, this, &SettingsScreen::saveSettings);
        connect(store, &StoreSettings::logoPicked, this, [p](const QString& file) {
            // A picked logo cancels a pending removal; save() clears these flags once the file is
            // stored.
            p->edit([&](SettingsDraft& d) {
                d.logoFile = file;
                d.logoPicked = true;
                d.clearLogo = false;
            });
        });
        connect(store, &StoreSettings::logoRemoved, this, [p] {
            p->edit([](SettingsDraft& d) {
                d.logoFile.clear();
                d.logoPicked = false;
                d.clearLogo = true;
            });
        });
        connect(store, &StoreSettings::phoneRemoved, this, [p](const QString& n) { p->removePhone(n); });
        connect(store, &StoreSettings::phoneAdded, this, [this, p] {
            if (!p->addTypedPhone()) ui::MessageBar::show(this, QStringLiteral("Please enter a phone number"),
                                                          ui::MessageBar::Kind::Info, 4000);
        });
        connect(store, &StoreSettings::optionChanged, this,
                [p](SettingsProvider::StoreOption o, const QVariant& v) { p->setStoreOption(o, v); });
    } else if (auto* look = qobject_cast<AppearanceSettings*>(page)) {
        connect(look, &AppearanceSettings::saveRequested, this, &SettingsScreen::saveSettings);
        connect(look, &AppearanceSettings::themeModeChanged, this, [this, p](const QString& mode) {
            p->edit([&](SettingsDraft& d) { d.themeMode = mode; });
            // The mode is applied at once as a preview while the copy keeps it for the save.
            if (callbacks_.applyThemeMode)
                callbacks_.applyThemeMode(mode == QLatin1String("light") || mode == QLatin1String("dark") ? mode
                                                                                                          : QStringLiteral("system"));
        });
        connect(look, &AppearanceSettings::languageChanged, this, [this, p](const QString& code) {
            p->edit([&](SettingsDraft& d) { d.language = code; });
            // The language is applied to the app at once, before any save.
            if (callbacks_.applyLocale) callbacks_.applyLocale(code);
        });
        connect(look, &AppearanceSettings::currencyChanged, this,
                [p](const QString& code) { p->edit([&](SettingsDraft& d) { d.currency = code; }); });
        connect(look, &AppearanceSettings::fontFamilyChanged, this, [this, p](const QString& family) {
            p->edit([&](SettingsDraft& d) { d.fontFamily = family; });
            if (callbacks_.applyFontFamily) callbacks_.applyFontFamily(family);
        });
        connect(look, &AppearanceSettings::primaryColorChanged, this, [this, p](quint32 argb) {
            p->edit([&](SettingsDraft& d) { d.primaryColor = argb; });
            if (callbacks_.applyPrimaryColor) callbacks_.applyPrimaryColor(QColor::fromRgba(argb));
        });
        connect(look, &AppearanceSettings::backgroundImageChanged, this, [p](const QString& file, const QString& name) {
            // Only the copy changes here; the picked file waits for the save.
            p->edit([&](SettingsDraft& d) {
                d.backgroundImageFile = file;
                d.backgroundImageText = name;
            });
        });
        // An uploaded background is stored right away through the provider, without waiting for
        // the save.
        connect(look, &AppearanceSettings::backgroundUploaded, this, [p](const QString& file) { p->storeBackgroundPath(file); });
    } else if (auto* user = qobject_cast<UserSettings*>(page)) {
        connect(user, &UserSettings::emailNotificationsChanged, this,
                [p](bool on) { p->edit([&](SettingsDraft& d) { d.emailNotifications = on; }); });
        connect(user, &UserSettings::pushNotificationsChanged, this,
                [p](bool on) { p->edit([&](SettingsDraft& d) { d.pushNotifications = on; }); });
        connect(user, &UserSettings::changePasswordRequested, this, &SettingsScreen::openChangePassword);
        connect(user, &UserSettings::logoutRequested, this, &SettingsScreen::logout);
    } else if (auto* payroll = qobject_cast<PayrollReminderSettings*>(page)) {
        connect(payroll, &PayrollReminderSettings::saveRequested, this, &SettingsScreen::saveSettings);
    } else if (auto* facture = qobject_cast<FactureSettings*>(page)) {
        connect(facture, &FactureSettings::textEdited, this, quietText);
        connect(facture, &FactureSettings::saveRequested, this, &SettingsScreen::saveSettings);
        connect(facture, &FactureSettings::archiveRootPicked, this,
                [p](const QString& path) { p->edit([&](SettingsDraft& d) { d.archiveRoot = path; }); });
        connect(facture, &FactureSettings::partyFirstChanged, this,
                [p](bool on) { p->edit([&](SettingsDraft& d) { d.documentArchivePartyFirst = on; }); });
        connect(facture, &FactureSettings::wilayaChanged, this,
                [p](const QString& name) { p->edit([&](SettingsDraft& d) { d.wilaya = name; }); });
    } else if (auto* advanced = qobject_cast<AdvancedSettings*>(page)) {
        connect(advanced, &AdvancedSettings::logoutRequested, this, &SettingsScreen::logout);
    }
    // The page kind is found by casting, so index is not needed.
    Q_UNUSED(index);
}

void SettingsScreen::refreshPages()
{
    const SettingsDraft& d = provider_.draft();
    // Pages not built yet give null and are skipped; they get the copy when first shown, since
    // navigateTo calls this.
    if (auto* store = qobject_cast<StoreSettings*>(page(settingsnav::Store))) store->setDraft(d);
    if (auto* look = qobject_cast<AppearanceSettings*>(page(settingsnav::Appearance))) look->setDraft(d);
    if (auto* user = qobject_cast<UserSettings*>(page(settingsnav::UserProfile))) {
        user->setFlags(d.emailNotifications, d.pushNotifications);
        user->refreshIdentity();
    }
    if (auto* facture = qobject_cast<FactureSettings*>(page(settingsnav::Facture))) facture->setDraft(d);
    if (saveButton_) {
        saveButton_->setBusy(provider_.isSaving());
        saveButton_->setColor(primaryOf(d));
    }
}

void SettingsScreen::saveSettings()
{
    // Ignored while a save runs, before the success text is replaced.
    if (provider_.isSaving()) return;
    // Picked now in the current language; the saveFinished handler shows it.
    successText_ = tr3(QStringLiteral("Paramètres enregistrés avec succès"), QStringLiteral("Settings saved successfully"),
                       QStringLiteral("تم حفظ الإعدادات بنجاح"));
    provider_.save();
}

void SettingsScreen::logout()
{
    AppProviders::instance().userProvider().logout();
    // The remembered last login is removed along with the session.
    SharedPreferencesService::instance().remove(QStringLiteral("mobile_last_login_email"));
    SharedPreferencesService::instance().remove(QStringLiteral("mobile_last_login_user_id"));
    AppNavigator* navigator = navigatorOf(this);
    // Falls back to the app's navigator when this screen is not under one.
    if (!navigator && MyApp::instance()) navigator = MyApp::instance()->navigator();
    if (navigator) navigator->replaceAll(QStringLiteral("/login"));
}

void SettingsScreen::openChangePassword()
{
    AppNavigator* navigator = navigatorOf(this);
    if (!navigator && MyApp::instance()) navigator = MyApp::instance()->navigator();
    if (navigator) navigator->pushNamed(QStringLiteral("/change-password"));
}

void SettingsScreen::showSuccess(const QString& text)
{
    // Success bars stay 3 s, info bars 4 s.
    ui::MessageBar::show(this, QStringLiteral("✓  ") + text, ui::MessageBar::Kind::Success, 3000);
}

void SettingsScreen::showPlain(const QString& text)
{
    ui::MessageBar::show(this, text, ui::MessageBar::Kind::Info, 4000);
}

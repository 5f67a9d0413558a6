#pragma once

#include "features/settings/providers/settings_provider.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QStackedLayout;
class QStackedWidget;
class QVBoxLayout;
class SettingsSaveButton;
class QAbstractButton;
class QScrollArea;

// The settings screen: a sidebar of grouped entries, a top bar and the page
// of the chosen entry. It holds the edited copy (through its state holder)
// for as long as it is shown and applies the appearance through the root
// view's operations.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const QString& languageCode)> applyLocale;
        std::function<void(const QString& mode)> applyThemeMode;
        std::function<void(const QColor& color)> applyPrimaryColor;
        std::function<void(const QString& family)> applyFontFamily;
    };

    explicit SettingsScreen(Callbacks callbacks, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsProvider& provider() { return provider_; }
    bool isLoading() const { return provider_.isLoading(); }
    int selectedIndex() const { return selectedIndex_; }
    bool isWideLayout() const { return width() >= 900; }
    // The page of an entry, once shown.
    QWidget* page(int index) const;
    QWidget* currentPage() const;
    // The entries the sidebar shows, in display order.
    QList<int> visibleEntries() const;
    QStringList visibleGroupTitles() const;
    QString topBarTitle() const;
    QString dateChipText() const;
    QString sidebarStoreName() const;
    SettingsSaveButton* saveButton() const { return saveButton_; }
    // The opacity of the page area (the fade).
    qreal pageOpacity() const;

    void navigateTo(int index);
    void saveSettings();

    // The date chip's text for a language code.
    static QString dateText(const QDate& date, const QString& languageCode);

signals:
    void saved(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFrame();
    void rebuildSidebar();
    void refreshTopBar();
    void refreshPages();
    QWidget* createPage(int index);
    void connectPage(int index, QWidget* page);
    void rebuildForAppearance();
    void applyLayout();
    void logout();
    void openChangePassword();
    void showSuccess(const QString& text);
    void showPlain(const QString& text);

    Callbacks callbacks_;
    SettingsProvider provider_;
    int selectedIndex_ = -1;
    QStackedLayout* root_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* frame_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVBoxLayout* navList_ = nullptr;
    QLabel* sidebarStore_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QLabel* titleBarText_ = nullptr;
    QWidget* topBar_ = nullptr;
    QLabel* topIcon_ = nullptr;
    QLabel* topTitle_ = nullptr;
    QLabel* dateChip_ = nullptr;
    SettingsSaveButton* saveButton_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QList<QPointer<QWidget>> pageWidgets_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPropertyAnimation* fadeAnim_ = nullptr;
    QList<QAbstractButton*> navButtons_;
    QStringList groupTitles_;
    bool drawerOpen_ = false;
    bool rebuildQueued_ = false;
    QString builtLanguage_;
    QString successText_;
};

#pragma once

#include "features/production/providers/production_provider.h"

#include <QWidget>

class QAction;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

class OrderCardDelegate;
class RecipeCardDelegate;

namespace ui {
class IconBadge;
}  // namespace ui

namespace productionui {
class ErrorBanner;
class MetricCard;
struct MetricData;
}  // namespace productionui

// Recipes, production orders, raw materials and the production history of
// the current warehouse. Owns its own ProductionProvider.
class ProductionScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProductionScreen(QWidget* parent = nullptr);

    ProductionProvider& provider() { return provider_; }
    QTabBar* tabs() const { return tabBar_; }
    static int overviewColumnsForWidth(int width) { return width < 900 ? 2 : 4; }
    int overviewColumns() const { return overviewColumns_; }
    // Free of the codes of the loaded recipes.
    static QString defaultRecipeCode(const QList<ProductionRecipe>& recipes, qint64 nowMs);
    static std::optional<double> parseDouble(const QString& text);

    // The list view of a tab (Recipes, Orders, Materials, History).
    QListView* list(int tab) const { return views_.at(tab); }
    // Where the Produce or Complete button of a row of the Recipes or
    // Orders tab is drawn, in its view's viewport; empty when there is none.
    QRect cardButtonRect(int tab, int row) const;

    void showRecipeDialog();
    void showOrderDialog(const std::optional<ProductionRecipe>& recipe = std::nullopt);
    void completeOrder(const ProductionOrder& order);

signals:
    // A modal dialog about to run: tests drive it from here.
    void dialogOpened(QWidget* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void applyStyle();
    void refresh();
    void rebuildOverview();
    QList<productionui::MetricData> metrics() const;
    void updateLayoutMode();
    void placeFloatingButton();
    bool canAdjust() const;
    bool compact() const;
    std::optional<RecipeComponentDraft> showMaterialDialog(QWidget* parent);
    void showBar(const QString& text, std::optional<QRgb> colour);

    ProductionProvider provider_;
    QBoxLayout* headerRow_ = nullptr;
    ui::IconBadge* headerBadge_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QPushButton* newRecipe_ = nullptr;
    QPushButton* newOrder_ = nullptr;
    QPushButton* fab_ = nullptr;
    productionui::ErrorBanner* banner_ = nullptr;
    QWidget* overview_ = nullptr;
    QGridLayout* overviewGrid_ = nullptr;
    int overviewColumns_ = 4;
    QLineEdit* search_ = nullptr;
    QAction* searchIcon_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QWidget* tabLine_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QList<productionui::MetricCard*> metricCards_;
    RecipeCardDelegate* recipeCards_ = nullptr;
    OrderCardDelegate* orderCards_ = nullptr;
    QList<QListView*> views_;
    QList<QStackedWidget*> tabStacks_;
    bool styling_ = false;
    bool restylePending_ = false;
};

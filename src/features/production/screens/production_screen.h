#pragma once

#include "features/production/providers/production_provider.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// Recipes, production orders, raw materials and the production history of
// the current warehouse. Owns its own ProductionProvider.
class ProductionScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProductionScreen(QWidget* parent = nullptr);

    ProductionProvider& provider() { return provider_; }
    QTabWidget* tabs() const { return tabs_; }
    static int overviewColumnsForWidth(int width) { return width < 900 ? 2 : 4; }
    // Free of the codes of the loaded recipes.
    static QString defaultRecipeCode(const QList<ProductionRecipe>& recipes, qint64 nowMs);
    static std::optional<double> parseDouble(const QString& text);

    void showRecipeDialog();
    void showOrderDialog(const std::optional<ProductionRecipe>& recipe = std::nullopt);
    void completeOrder(const ProductionOrder& order);

signals:
    // A modal dialog about to run: tests drive it from here.
    void dialogOpened(QWidget* dialog);

private:
    void rebuild();
    bool canAdjust() const;
    std::optional<RecipeComponentDraft> showMaterialDialog(QWidget* parent);

    ProductionProvider provider_;
    QLabel* banner_;
    QLabel* overview_;
    QLineEdit* search_;
    QPushButton* newRecipe_;
    QPushButton* newOrder_;
    QTabWidget* tabs_;
    QStackedWidget* body_;
    QListWidget* recipes_;
    QListWidget* orders_;
    QListWidget* materials_;
    QListWidget* history_;
};

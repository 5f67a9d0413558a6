#pragma once

#include "features/product/models/category.h"

#include <QFuture>
#include <QWidget>

class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QDialog;
class QLabel;
class CategoryCardModel;
class PageStack;

// The store's categories as a grid of cards with a search, a toggle that
// shows the inactive ones too, and add, edit and delete by permission.
class CategoryListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryListScreen(QWidget* parent = nullptr);

    QFuture<void> loadCategories();
    void setQuery(const QString& query);
    void setShowInactive(bool on);
    // Passing the search and the activity test, by name without case.
    QList<Category> filtered() const;
    static int columnsForWidth(int width);
    QListView* grid() const { return grid_; }
    QString emptyText() const;
    void confirmDelete(const Category& category);
    void openForm(const std::optional<Category>& category);

signals:
    void dialogOpened(QDialog* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    PageStack* pages_;
    QLineEdit* search_;
    QToolButton* inactive_;
    QStackedWidget* body_;
    QLabel* empty_;
    QPushButton* clear_;
    QListView* grid_;
    CategoryCardModel* model_;
    QPushButton* add_;
    QString query_;
    bool showInactive_ = false;
    bool loading_ = true;
    std::optional<QString> error_;
};

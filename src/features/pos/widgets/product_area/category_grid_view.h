#pragma once

#include "features/product/models/category.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class PosTileView;

// The categories of a tile grid, with the picture path each one has on the
// database server's share.
class PosCategoryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ImagePathRole = Qt::UserRole + 1, CategoryIdRole };
    using QAbstractListModel::QAbstractListModel;

    void setCategories(const QList<Category>& categories);
    // Pictures are looked up on this host's share; none until it is known.
    void setHost(const QString& host);
    const QList<Category>& categories() const { return categories_; }
    const QString& host() const { return host_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // A stored picture path as a path on the host's share: the folder before
    // "\Documents\" becomes the host, "Documents\" goes, and the whole is
    // written as a network path. Empty without a path or a host.
    static QString sharePath(const QString& imagePath, const QString& host);

private:
    QList<Category> categories_;
    QString host_;
};

// The category grid of the product area: one picture tile per category.
class CategoryGridView : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryGridView(QWidget* parent = nullptr);

    void setCategories(const QList<Category>& categories);
    PosCategoryListModel* model() const { return model_; }
    PosTileView* view() const { return view_; }

    // At least 1400 window pixels: 7 columns, 1100: 5, 800: 4, 560: 3, else 2.
    static int columnsFor(int windowWidth);

signals:
    void categoryTapped(const Category& category);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PosCategoryListModel* model_;
    PosTileView* view_;
    bool hostAsked_ = false;
};

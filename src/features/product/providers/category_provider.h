#pragma once

#include "features/product/controllers/category_controller.h"

#include <QObject>

// The category list of the desktop screens. Never throws: every failure ends
// in error(), with a notification.
class CategoryProvider : public QObject
{
    Q_OBJECT

public:
    explicit CategoryProvider(QObject* parent = nullptr);

    const QList<Category>& categories() const { return categories_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    void loadCategories(bool withNonActive = false);
    // After each write the list holds the active categories.
    void addCategory(Category category, const std::optional<QString>& picture = std::nullopt);
    void updateCategory(const Category& category, const std::optional<QString>& picture = std::nullopt);
    void deleteCategory(qint64 id);

public slots:
    // Changed rows reported by the sync engine: "categories" reloads the list.
    void handleTableChange(const QString& table, int rowCount);

signals:
    void changed();

private:
    template <typename F>
    void runWrite(F&& work);

    CategoryController controller_;
    QList<Category> categories_;
    bool isLoading_ = false;
    std::optional<QString> error_;
};

#include "features/product/providers/category_provider.h"

CategoryProvider::CategoryProvider(QObject* parent) : QObject(parent)
{
}

void CategoryProvider::loadCategories(bool withNonActive)
{
    isLoading_ = true;
    error_.reset();
    emit changed();
    try {
        categories_ = controller_.getAllCategories(withNonActive);
    } catch (const std::exception& failure) {
        error_ = QString::fromUtf8(failure.what());
    }
    isLoading_ = false;
    emit changed();
}

template <typename F>
void CategoryProvider::runWrite(F&& work)
{
    isLoading_ = true;
    error_.reset();
    emit changed();
    try {
        work();
        loadCategories();
    } catch (const std::exception& failure) {
        error_ = QString::fromUtf8(failure.what());
        emit changed();
    }
    isLoading_ = false;
    emit changed();
}

void CategoryProvider::addCategory(Category category, const std::optional<QString>& picture)
{
    runWrite([&] { controller_.addCategory(category, picture); });
}

void CategoryProvider::updateCategory(const Category& category, const std::optional<QString>& picture)
{
    runWrite([&] { controller_.updateCategory(category, picture); });
}

void CategoryProvider::deleteCategory(qint64 id)
{
    runWrite([&] { controller_.deleteCategory(id); });
}

void CategoryProvider::handleTableChange(const QString& table, int)
{
    if (table == QLatin1String("categories")) loadCategories();
}

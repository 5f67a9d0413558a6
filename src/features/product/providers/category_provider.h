#pragma once

#include "features/product/controllers/category_controller.h"

#include <QFuture>
#include <QObject>
#include <functional>

// The category list of the desktop screens. Reads and writes run on a
// worker with that thread's own connection; the answer is applied on this
// object's thread, then changed() is emitted. Of overlapping loads the one
// asked for last decides. Never fails: every failure ends in error().
class CategoryProvider : public QObject
{
    Q_OBJECT

public:
    explicit CategoryProvider(QObject* parent = nullptr);

    const QList<Category>& categories() const { return categories_; }
    bool isLoading() const { return running_ > 0; }
    const std::optional<QString>& error() const { return error_; }

    // The future ends once the list is applied, or dropped for a newer load.
    QFuture<void> loadCategories(bool withNonActive = false);
    // After each write the list holds the active categories; the future ends
    // once they are in.
    QFuture<void> addCategory(Category category, const std::optional<QString>& picture = std::nullopt);
    QFuture<void> updateCategory(const Category& category, const std::optional<QString>& picture = std::nullopt);
    QFuture<void> deleteCategory(qint64 id);

public slots:
    // Changed rows reported by the sync engine: "categories" reloads the list.
    void handleTableChange(const QString& table, int rowCount);

signals:
    void changed();

private:
    struct Answer;
    // `work` runs on a worker (nothing for a plain load), then the list is read there.
    QFuture<void> run(std::function<void()> work, bool withNonActive);

    QList<Category> categories_;
    int running_ = 0;
    quint64 loadTicket_ = 0;
    std::optional<QString> error_;
};

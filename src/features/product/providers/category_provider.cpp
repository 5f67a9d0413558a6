/*
 * Runs each category load or write as one worker job: the write runs first, then the list is read
 * there, and both outcomes come back to the UI thread in an Answer. Each call takes a new ticket
 * and raises running_. The continuation lowers running_ and applies the list or the read error
 * only when its ticket is still the newest, while a write error is recorded in every case.
 * changed() is emitted once when a job starts and once when its answer is handled.
 */
#include "features/product/providers/category_provider.h"

#include "core/utils/worker_task.h"

#include <QPointer>

// Failures travel as text because the worker catches its exceptions before crossing threads.
struct CategoryProvider::Answer
{
    std::optional<QString> writeFailure;
    std::optional<QString> readFailure;
    QList<Category> categories;
};

CategoryProvider::CategoryProvider(QObject* parent) : QObject(parent)
{
}

QFuture<void> CategoryProvider::run(std::function<void()> work, bool withNonActive)
{
    // The ticket is taken on the calling thread, so the order of calls decides which list wins.
    // Example: load (ticket 1), then delete (ticket 2); if the load finishes last, its list is
    // dropped.
    const quint64 ticket = ++loadTicket_;
    ++running_;
    error_.reset();
    emit changed();
    return quill::runOnWorker([work = std::move(work), withNonActive] {
               Answer answer;
               try {
                   if (work) work();
               } catch (const std::exception& failure) {
                   answer.writeFailure = QString::fromUtf8(failure.what());
               }
               // Read even after a failed write: this list replaces any load
               // the write overtook.
               try {
                   // The controller is built inside the worker job, so it is made on the worker
                   // thread for every job.
                   answer.categories = CategoryController().getAllCategories(withNonActive);
               } catch (const std::exception& failure) {
                   answer.readFailure = QString::fromUtf8(failure.what());
               }
               return answer;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](Answer answer) {
            // When the provider is gone, the continuation throws quill::Gone instead of touching
            // the destroyed object's members.
            if (!alive) throw quill::Gone();
            --running_;
            // A failed write is always told; a read only when it is the newest.
            if (ticket == loadTicket_) {
                if (answer.readFailure) error_ = answer.readFailure;
                else categories_ = std::move(answer.categories);
            }
            // Set after the ticket check, so a write failure is told even for an outdated job and
            // replaces any read error.
            if (answer.writeFailure) error_ = answer.writeFailure;
            emit changed();
        });
}

QFuture<void> CategoryProvider::loadCategories(bool withNonActive)
{
    return run({}, withNonActive);
}

QFuture<void> CategoryProvider::addCategory(Category category, const std::optional<QString>& picture)
{
    // Writes read back with false, so afterwards the list holds active categories only, even if
    // the last load asked for inactive ones.
    return run([category, picture]() mutable { CategoryController().addCategory(category, picture); }, false);
}

QFuture<void> CategoryProvider::updateCategory(const Category& category, const std::optional<QString>& picture)
{
    return run([category, picture] { CategoryController().updateCategory(category, picture); }, false);
}

QFuture<void> CategoryProvider::deleteCategory(qint64 id)
{
    return run([id] { CategoryController().deleteCategory(id); }, false);
}

void CategoryProvider::handleTableChange(const QString& table, int)
{
    // The row count is ignored; a reload always uses the default, active categories only.
    if (table == QLatin1String("categories")) loadCategories();
}

#pragma once

#include "features/cash/models/depense.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

// The expenses of a period, their categories and their summary. Work runs
// on workers; answers are applied on this object's thread, the last load
// asked for wins. Loads never fail their future; addDepense does.
class DepenseProvider : public QObject
{
    Q_OBJECT
public:
    explicit DepenseProvider(QObject* parent = nullptr);

    const QList<Depense>& depenses() const { return depenses_; }
    const QStringList& categories() const { return categories_; }
    bool isLoading() const { return running_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    const DepenseRange& dateRange() const { return dateRange_; }
    // Empty until the first load.
    const std::optional<DepenseSummary>& summary() const { return summary_; }
    double totalExpenses() const { return summary_ ? summary_->totalExpenses : 0; }

    // A start after the end sets "Invalid date range" and keeps the range.
    QFuture<void> setDateRange(const DepenseRange& range);
    QFuture<void> loadDepenses();
    QFuture<void> loadCategories();
    QFuture<void> addDepense(const Depense& depense);
    void dispose() {}

    static QString mapErrorToMessage(const QString& error);

signals:
    void changed();

private:
    struct Listing
    {
        QList<Depense> depenses;
        DepenseSummary summary;
    };
    void begin();
    void end();

    QList<Depense> depenses_;
    QStringList categories_;
    int running_ = 0;
    std::optional<QString> error_;
    DepenseRange dateRange_;
    std::optional<DepenseSummary> summary_;
    quint64 listTicket_ = 0;
    quint64 categoriesTicket_ = 0;
};

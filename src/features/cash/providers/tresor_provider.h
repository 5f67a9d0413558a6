#pragma once

#include "features/cash/models/tresor.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>
#include <optional>

// The safes, the movements of the safe last loaded, the day picked for its
// history and report, a loading flag and the last failure ("Invalid
// password" or a generic text in the active language). Work runs on
// workers; answers are applied on this object's thread. No future fails:
// failures end in error().
class TresorProvider : public QObject
{
    Q_OBJECT
public:
    explicit TresorProvider(QObject* parent = nullptr);

    const QList<Tresor>& tresors() const { return tresors_; }
    const QList<TresorTransaction>& transactions() const { return transactions_; }
    bool isLoading() const { return running_ > 0; }
    const std::optional<QString>& error() const { return error_; }
    const QDateTime& selectedDate() const { return selectedDate_; }
    std::optional<Tresor> tresorById(qint64 id) const;

    QFuture<void> loadTresors();
    QFuture<void> addTresor(const Tresor& tresor, const QString& password);
    // Checks the password, records the movement (a transfer also deposits
    // into the terminal's till, in the same database transaction), reloads.
    QFuture<void> addTransaction(const TresorTransaction& movement, const QString& password,
                                 std::optional<qint64> posId);
    QFuture<void> setSelectedDate(const QDate& day, qint64 tresorId);
    QFuture<void> loadTransactions(qint64 tresorId, const std::optional<QDate>& day = std::nullopt);

    static QString invalidPasswordMessage();
    static QString genericMessage();

signals:
    void changed();

private:
    struct Lists
    {
        std::optional<QList<TresorTransaction>> transactions;
        QList<Tresor> tresors;
        bool passwordRefused = false;
    };
    void begin();
    void end();

    QList<Tresor> tresors_;
    QList<TresorTransaction> transactions_;
    int running_ = 0;
    std::optional<QString> error_;
    QDateTime selectedDate_ = QDateTime::currentDateTime();
    quint64 tresorsTicket_ = 0;
    quint64 movementsTicket_ = 0;
};

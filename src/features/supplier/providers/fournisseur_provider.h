#pragma once

#include "core/data/supplier_controller.h"
#include "core/models/supplier.h"
#include "core/utils/list_holder.h"
#include "features/supplier/providers/fournisseur_list_model.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <optional>

// The store's suppliers as the screens see them: the list (also as a table
// model), whether a load runs, and the last failure's text. One lives for
// the whole run (AppProviders). SQL runs on workers; the load asked for last
// decides the list. A failed change leaves "Failed to complete operation" in
// error() and its future fails with the cause; the list is reloaded in the
// same worker task after a change.
class FournisseurProvider : public QObject
{
    Q_OBJECT

public:
    explicit FournisseurProvider(QObject* parent = nullptr);

    const QList<Fournisseur>& fournisseurs() const { return model_.fournisseurs(); }
    FournisseurListModel* model() { return &model_; }
    bool isLoading() const { return list_.isLoading(); }
    const std::optional<QString>& error() const { return list_.error(); }

    // Never fails.
    QFuture<void> loadFournisseurs();
    // Never fails: a failure ends in error() and gives none.
    QFuture<std::optional<Fournisseur>> getFournisseurById(qint64 id);
    QFuture<Fournisseur> addFournisseur(const Fournisseur& fournisseur);
    QFuture<void> updateFournisseur(const Fournisseur& fournisseur);
    QFuture<void> deleteFournisseur(qint64 id);

    // One supplier's page: the record (none when it is gone), its account
    // statement and its figures, read together on a worker.
    struct Details
    {
        std::optional<Fournisseur> fournisseur;
        QList<SupplierLedgerEntry> ledger;
        QVariantMap statistics;
    };
    QFuture<Details> loadDetails(qint64 id) const;
    // The supplier dialogs' writes; each answers the new ledger row's id and
    // fails with the store's own reason.
    QFuture<qint64> recordPayment(qint64 fournisseurId, double amount, const QString& paymentMethod,
                                  const std::optional<QString>& note, const std::optional<QString>& checkNumber,
                                  const std::optional<QString>& bankReference, std::optional<qint64> userId) const;
    QFuture<qint64> adjustBalance(qint64 fournisseurId, const QString& reason, double adjustment,
                                  std::optional<qint64> userId) const;

    std::optional<Fournisseur> fournisseurInList(qint64 id) const;
    static QString failedOperationText() { return QStringLiteral("Failed to complete operation"); }

public slots:
    void handleTableChange(const QString& table, int rowCount = 0);

signals:
    void changed();

private:
    FournisseurListModel model_;
    quill::ListHolder<Fournisseur> list_;
};

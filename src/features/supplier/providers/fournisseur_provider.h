#pragma once

#include "core/data/supplier_controller.h"
#include "core/models/supplier.h"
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
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    // Never fails.
    QFuture<void> loadFournisseurs();
    // Never fails: a failure ends in error() and gives none.
    QFuture<std::optional<Fournisseur>> getFournisseurById(qint64 id);
    QFuture<Fournisseur> addFournisseur(const Fournisseur& fournisseur);
    QFuture<void> updateFournisseur(const Fournisseur& fournisseur);
    QFuture<void> deleteFournisseur(qint64 id);

    std::optional<Fournisseur> fournisseurInList(qint64 id) const;
    static QString failedOperationText() { return QStringLiteral("Failed to complete operation"); }

public slots:
    void handleTableChange(const QString& table, int rowCount = 0);

signals:
    void changed();

private:
    struct ListAnswer
    {
        QList<Fournisseur> fournisseurs;
        std::optional<QString> error;
    };
    static ListAnswer fetch();
    void begin();
    void applyList(quint64 ticket, ListAnswer answer);
    template <typename R, typename Work>
    QFuture<R> runChange(Work work);

    FournisseurListModel model_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    quint64 listTicket_ = 0;
};

/*
 * Connects the supplier screens to the store through FournisseurController, running each call on a
 * worker and answering with a QFuture. The list goes through list_, which reads rows, hands them
 * to model_ and then emits changed(); adds, updates and deletes go through list_.change so that
 * their failures set error(). Detail reads and the payment and adjustment writes bypass list_, so
 * they neither touch error() nor reload the list.
 */
#include "features/supplier/providers/fournisseur_provider.h"

#include "core/utils/worker_task.h"

#include <QPointer>

FournisseurProvider::FournisseurProvider(QObject* parent)
    : QObject(parent),
      list_(
          this, [] { return FournisseurController().getAllFournisseurs(); },
          [this](QList<Fournisseur> rows) { model_.reset(std::move(rows)); }, [this] { emit changed(); })
{
    // Lets Fournisseur travel inside QVariant values, such as the one FournisseurRole gives and
    // FournisseurListScreen::current reads back.
    qRegisterMetaType<Fournisseur>();
}

QFuture<void> FournisseurProvider::loadFournisseurs()
{
    return list_.load();
}

QFuture<std::optional<Fournisseur>> FournisseurProvider::getFournisseurById(qint64 id)
{
    return quill::runOnWorker([id] { return FournisseurController().getFournisseurById(id); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<std::optional<Fournisseur>> f) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                // The caller only ever gets none on failure; the text lands in error() and the
                // current loading flag is passed on unchanged.
                list_.fail(quill::failureText(failure), list_.isLoading());
                return std::optional<Fournisseur>();
            }
            return f.result();
        });
}

namespace {

QString changeFailureText(const std::exception_ptr&)
{
    // The cause is ignored here, so error() always reads the same fixed text.
    return FournisseurProvider::failedOperationText();
}

}  // namespace

QFuture<Fournisseur> FournisseurProvider::addFournisseur(const Fournisseur& fournisseur)
{
    return list_.change<Fournisseur>([fournisseur] {
        // The controller works on a mutable copy, and that copy is what the future yields, so
        // anything it writes into it reaches the caller.
        Fournisseur stored = fournisseur;
        FournisseurController().addFournisseur(stored);
        return stored;
    }, changeFailureText);
}

QFuture<void> FournisseurProvider::updateFournisseur(const Fournisseur& fournisseur)
{
    return list_.change<bool>([fournisseur] {
               FournisseurController().updateFournisseur(fournisseur);
               return true;
           }, changeFailureText)
        .then([](bool) {});
}

QFuture<void> FournisseurProvider::deleteFournisseur(qint64 id)
{
    return list_.change<bool>([id] {
               FournisseurController().deleteFournisseur(id);
               return true;
           }, changeFailureText)
        .then([](bool) {});
}

std::optional<Fournisseur> FournisseurProvider::fournisseurInList(qint64 id) const
{
    // Looks only at rows already in the model, never at the store; before the first load every id
    // gives none.
    if (const auto row = model_.rowOf(id)) return model_.fournisseurAt(*row);
    return std::nullopt;
}

void FournisseurProvider::handleTableChange(const QString& table, int)
{
    if (table == QLatin1String("fournisseurs")) loadFournisseurs();
}

QFuture<FournisseurProvider::Details> FournisseurProvider::loadDetails(qint64 id) const
{
    return quill::runOnWorker([id] {
        Details details;
        FournisseurController controller;
        details.fournisseur = controller.getFournisseurById(id);
        if (details.fournisseur) {
            // Statement and figures are read only for an existing record, so a missing supplier
            // comes back with an empty ledger and statistics.
            details.ledger = controller.getLedger(id);
            details.statistics = controller.getStatistics(id);
        }
        return details;
    });
}

QFuture<qint64> FournisseurProvider::recordPayment(qint64 fournisseurId, double amount, const QString& paymentMethod,
                                                   const std::optional<QString>& note,
                                                   const std::optional<QString>& checkNumber,
                                                   const std::optional<QString>& bankReference,
                                                   std::optional<qint64> userId) const
{
    // Capturing by value copies every argument into the worker task, so nothing refers to the
    // caller's values after this returns.
    return quill::runOnWorker([=] {
        return FournisseurController().recordPayment(fournisseurId, amount, paymentMethod, note, checkNumber,
                                                     bankReference, userId);
    });
}

QFuture<qint64> FournisseurProvider::adjustBalance(qint64 fournisseurId, const QString& reason, double adjustment,
                                                   std::optional<qint64> userId) const
{
    return quill::runOnWorker(
        [=] { return FournisseurController().adjustBalance(fournisseurId, reason, adjustment, userId); });
}

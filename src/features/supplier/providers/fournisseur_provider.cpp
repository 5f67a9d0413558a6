#include "features/supplier/providers/fournisseur_provider.h"

#include "core/utils/worker_task.h"

#include <QPointer>

FournisseurProvider::FournisseurProvider(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Fournisseur>();
}

FournisseurProvider::ListAnswer FournisseurProvider::fetch()
{
    ListAnswer answer;
    try {
        answer.fournisseurs = FournisseurController().getAllFournisseurs();
    } catch (const std::exception& failure) {
        answer.error = QString::fromUtf8(failure.what());
    }
    return answer;
}

void FournisseurProvider::begin()
{
    isLoading_ = true;
    error_.reset();
    emit changed();
}

void FournisseurProvider::applyList(quint64 ticket, ListAnswer answer)
{
    if (ticket != listTicket_) return;
    if (answer.error) error_ = answer.error;
    else model_.reset(std::move(answer.fournisseurs));
    isLoading_ = false;
    emit changed();
}

QFuture<void> FournisseurProvider::loadFournisseurs()
{
    const quint64 ticket = ++listTicket_;
    begin();
    return quill::runOnWorker(&FournisseurProvider::fetch)
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](ListAnswer answer) {
            if (!alive) throw quill::Gone();
            applyList(ticket, std::move(answer));
        });
}

QFuture<std::optional<Fournisseur>> FournisseurProvider::getFournisseurById(qint64 id)
{
    return quill::runOnWorker([id] { return FournisseurController().getFournisseurById(id); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<std::optional<Fournisseur>> f) {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                error_ = quill::failureText(failure);
                emit changed();
                return std::optional<Fournisseur>();
            }
            return f.result();
        });
}

template <typename R, typename Work>
QFuture<R> FournisseurProvider::runChange(Work work)
{
    struct Outcome
    {
        R value;
        ListAnswer list;
    };
    const quint64 ticket = ++listTicket_;
    begin();
    return quill::runOnWorker([work = std::move(work)]() mutable {
               Outcome outcome{work(), {}};
               outcome.list = fetch();
               return outcome;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<Outcome> f) -> R {
            if (!alive) throw quill::Gone();
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                error_ = failedOperationText();
                isLoading_ = false;
                emit changed();
                std::rethrow_exception(failure);
            }
            Outcome outcome = f.result();
            applyList(ticket, std::move(outcome.list));
            if (ticket != listTicket_) {
                isLoading_ = false;
                emit changed();
            }
            return std::move(outcome.value);
        });
}

QFuture<Fournisseur> FournisseurProvider::addFournisseur(const Fournisseur& fournisseur)
{
    return runChange<Fournisseur>([fournisseur] {
        Fournisseur stored = fournisseur;
        FournisseurController().addFournisseur(stored);
        return stored;
    });
}

QFuture<void> FournisseurProvider::updateFournisseur(const Fournisseur& fournisseur)
{
    return runChange<bool>([fournisseur] {
               FournisseurController().updateFournisseur(fournisseur);
               return true;
           })
        .then([](bool) {});
}

QFuture<void> FournisseurProvider::deleteFournisseur(qint64 id)
{
    return runChange<bool>([id] {
               FournisseurController().deleteFournisseur(id);
               return true;
           })
        .then([](bool) {});
}

std::optional<Fournisseur> FournisseurProvider::fournisseurInList(qint64 id) const
{
    if (const auto row = model_.rowOf(id)) return model_.fournisseurAt(*row);
    return std::nullopt;
}

void FournisseurProvider::handleTableChange(const QString& table, int)
{
    if (table == QLatin1String("fournisseurs")) loadFournisseurs();
}

/*
 * Turns stored transactions into what the history screen shows: formatting helpers for money,
 * dates and type names, a flat table model over one page of rows, and a provider that loads that
 * page and its summary figures off the UI thread. The provider's `load` runs two worker stages,
 * first the page rows and then counts over everything the filter keeps plus the same counts for
 * the preceding period of equal length. A ticket counter makes only the newest load change state,
 * and a `loading_` counter is raised once per request and lowered once when it ends. Returns and
 * debt payments are stored on a worker, then trigger a reload and a cash balance refresh.
 */
#include "features/transaction/providers/transaction_history_provider.h"

#include "core/constants/store_details.h"
#include "core/helpers/value_helpers.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/cash/providers/cash_register_provider.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

namespace historyformat {

QString money(double amount)
{
    const QString lang = AppLocalizations::of().localeName();
    const QLocale locale = lang == QLatin1String("fr")   ? QLocale(QLocale::French, QLocale::France)
                           : lang == QLatin1String("ar") ? QLocale(QLocale::Arabic, QLocale::Algeria)
                                                         : QLocale(QLocale::English, QLocale::UnitedStates);
    // A negative amount with its sign, not in the accounting parentheses
    // some locales use.
    const QString text = locale.toCurrencyString(std::abs(amount), StoreDetails::current().currency, 2);
    return amount < 0 && std::abs(amount) >= 0.005 ? locale.negativeSign() + text : text;
}

// Always uses the French locale with a fixed day/month/year and 24-hour pattern, whatever the app
// language.
QString dateTime(const QDateTime& when)
{
    return QLocale(QLocale::French).toString(when, QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Matching ignores case, and "achat" and "purchase" share one label. Any other type comes back
// exactly as stored.
QString typeLabel(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("sale")) return tr3(QStringLiteral("vente"), QStringLiteral("sale"), QStringLiteral("بيع"));
    if (t == QLatin1String("return"))
        return tr3(QStringLiteral("Retour de produits"), QStringLiteral("Product Return"), QStringLiteral("إرجاع المنتجات"));
    if (t == QLatin1String("achat") || t == QLatin1String("purchase"))
        return tr3(QStringLiteral("achat"), QStringLiteral("purchase"), QStringLiteral("شراء"));
    return type;
}

QString noClient()
{
    return tr3(QStringLiteral("Aucun client"), QStringLiteral("No client"), QStringLiteral("لا يوجد عميل"));
}

}  // namespace historyformat

// ---------------------------------------------------------------------------
// The page model.

int TransactionHistoryModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: only the invisible root has rows, so views never see children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TransactionHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransactionHistoryModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end can be asked for during a reset and yield an empty value.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const TransactionController::HistoryRow& row = rows_.at(index.row());
    const Transaction& t = row.transaction;
    // Whenever the joined name is empty the row shows the no-client label, whether or not the
    // transaction carries a client id.
    const QString client = row.clientName.isEmpty() && !t.clientId ? historyformat::noClient()
                           : row.clientName.isEmpty()              ? historyformat::noClient()
                                                                   : row.clientName;
    switch (role) {
    case TransactionRole: return QVariant::fromValue(t.toMap());
    case IdRole: return t.id;
    case ClientNameRole: return client;
    // Follows the joined name, not `clientId`, so a client id with no name found counts as no
    // client.
    case HasClientRole: return !row.clientName.isEmpty();
    case DateTextRole: return historyformat::dateTime(t.dateTime);
    case TypeRole: return t.transactionType;
    case TypeLabelRole: return historyformat::typeLabel(t.transactionType);
    case MethodRole: return t.paymentMethod;
    case TotalTextRole: return historyformat::money(t.totalAmount);
    case DebtRole: return t.debt;
    case DebtTextRole: return historyformat::money(t.debt);
    case IsReturnRole: return t.transactionType.toLower() == QLatin1String("return");
    case Qt::DisplayRole:
        switch (index.column()) {
        case IdColumn: return QStringLiteral("#%1").arg(t.id);
        case ClientColumn: return client;
        case DateColumn: return historyformat::dateTime(t.dateTime);
        case TypeColumn: return historyformat::typeLabel(t.transactionType);
        case MethodColumn: return t.paymentMethod;
        case TotalColumn: return historyformat::money(t.totalAmount);
        case DebtColumn: return historyformat::money(t.debt);
        default: return {};
        }
    default: return {};
    }
}

QVariant TransactionHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IdColumn: return QStringLiteral("ID");
    case ClientColumn: return tr3(QStringLiteral("Client"), QStringLiteral("Client"), QStringLiteral("العميل"));
    case DateColumn: return tr3(QStringLiteral("Date"), QStringLiteral("Date"), QStringLiteral("التاريخ"));
    case TypeColumn: return QStringLiteral("Type");
    case MethodColumn:
        return tr3(QStringLiteral("Méthode de paiement"), QStringLiteral("Payment Method"), QStringLiteral("طريقة الدفع"));
    case TotalColumn: return tr3(QStringLiteral("Total"), QStringLiteral("Total"), QStringLiteral("الإجمالي"));
    case DebtColumn: return tr3(QStringLiteral("Dept"), QStringLiteral("Dept"), QStringLiteral("الديون"));
    default: return {};
    }
}

// Replaces the whole list inside a reset bracket, so attached views drop their old indexes and
// selections.
void TransactionHistoryModel::reset(QList<TransactionController::HistoryRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// ---------------------------------------------------------------------------

namespace {

// Carries the counts for the filter, and for the preceding period when there is one, from the
// worker back to the UI thread.
struct PageAnswer
{
    QList<TransactionController::HistoryRow> rows;
    TransactionController::HistoryFigures figures;
    std::optional<TransactionController::HistoryFigures> previous;
    int page = 0;
};

}  // namespace

TransactionHistoryProvider::TransactionHistoryProvider(CashRegisterProvider* cash, QObject* parent)
    : QObject(parent), cash_(cash)
{
}

TransactionHistoryProvider::~TransactionHistoryProvider() = default;

int TransactionHistoryProvider::pageCount() const
{
    // Ceiling division, never below 1. With 45 matches and 20 per page, (45 + 19) / 20 = 3 pages;
    // with 0 matches the result is 1, so page 0 always exists.
    return std::max<int>(1, int((figures_.count + pageSize_ - 1) / pageSize_));
}

std::optional<double> TransactionHistoryProvider::trend(double current, std::optional<double> previous)
{
    // Percentage change measured against the size of the previous value; none when there is
    // nothing to compare or the previous value is about zero. With 150 now and 100 before this
    // gives 50; with 0 now and -50 before, (0 + 50) / 50 * 100 = 100.
    if (!previous || std::abs(*previous) < 1e-9) return std::nullopt;
    return (current - *previous) / std::abs(*previous) * 100.0;
}

std::optional<std::pair<QDateTime, QDateTime>> TransactionHistoryProvider::previousPeriod(const Filter& filter)
{
    // Needs both ends with `from` strictly earlier. The result has the same length and ends where
    // the filter starts, so 10:00–12:00 gives 08:00–10:00.
    if (!filter.from || !filter.until || !(*filter.from < *filter.until)) return std::nullopt;
    const qint64 length = filter.from->secsTo(*filter.until);
    return std::make_pair(filter.from->addSecs(-length), *filter.from);
}

void TransactionHistoryProvider::setPageSize(int size)
{
    // Keeping the size at least 1 keeps the division in `pageCount` and the offset in `load`
    // meaningful.
    pageSize_ = std::max(1, size);
}

QFuture<void> TransactionHistoryProvider::setFilter(const Filter& filter)
{
    filter_ = filter;
    // A new filter always starts on the first page.
    page_ = 0;
    return load();
}

QFuture<void> TransactionHistoryProvider::setPage(int page)
{
    // The clamp uses the figures held now, which may still belong to an earlier filter; `load`
    // re-clamps once the figures match.
    page_ = std::clamp(page, 0, pageCount() - 1);
    return load();
}

QFuture<void> TransactionHistoryProvider::reload()
{
    // Forgetting which filter was counted makes the next load recount the figures even if the
    // filter is unchanged.
    figuresFor_.reset();
    return load();
}

void TransactionHistoryProvider::setError(const QString& text)
{
    error_ = text;
}

QFuture<void> TransactionHistoryProvider::load()
{
    // Each load takes a fresh ticket. Answers carrying an older ticket only release their share of
    // `loading_`.
    const quint64 ticket = ++ticket_;
    ++loading_;
    emit changed();
    // Copied so the worker lambdas never read members that later calls may change.
    const Filter filter = filter_;
    const int size = pageSize_;
    // When the held figures already belong to this filter, the counting stage is skipped.
    const bool counted = figuresFor_ && *figuresFor_ == filter;
    // A page past the end of what was counted shows the last one.
    const int page = counted ? std::min(page_, pageCount() - 1) : page_;
    // Every load ends through this exactly once, stale or not, which balances its increment of
    // `loading_`.
    const auto done = [this](quint64 ticket) {
        Q_UNUSED(ticket);
        if (loading_ > 0) --loading_;
        emit changed();
    };
    // The page first, so that it shows at once; the figures over all the
    // filter keeps follow.
    return quill::runOnWorker([filter, size, page] {
               // The offset is `page * size`, so page 2 with 20 per page reads rows 40 to 59.
               return TransactionController().getHistoryPage(filter, page * size, size);
           })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), ticket, filter, counted, page, done](
                  QFuture<QList<TransactionController::HistoryRow>> rows) -> QFuture<void> {
                  // The provider is gone, so nothing is touched and `loading_` is never released.
                  if (!alive) return QtFuture::makeReadyFuture();
                  const std::exception_ptr failure = quill::failureOf(rows);
                  // A failure is shown only for the newest load. Stale or failed answers leave the
                  // rows and page as they were.
                  if (ticket != ticket_ || failure) {
                      if (failure && ticket == ticket_) setError(AppLocalizations::of().error(quill::failureText(failure)));
                      done(ticket);
                      return QtFuture::makeReadyFuture();
                  }
                  // `page_` takes the effective page only once its rows have actually arrived.
                  page_ = page;
                  model_.reset(rows.result());
                  error_.reset();
                  if (counted) {
                      done(ticket);
                      return QtFuture::makeReadyFuture();
                  }
                  // The rows show now while `loading_` stays raised until the figures arrive.
                  emit changed();
                  // This inner future is returned from the continuation, and `unwrap` flattens it,
                  // so the caller's future finishes only after the figures stage. The earlier
                  // period reuses every filter field except the two dates.
                  return quill::runOnWorker([filter] {
                             TransactionController controller;
                             PageAnswer answer;
                             answer.figures = controller.getHistoryFigures(filter);
                             if (const auto before = previousPeriod(filter)) {
                                 Filter earlier = filter;
                                 earlier.from = before->first;
                                 earlier.until = before->second;
                                 answer.previous = controller.getHistoryFigures(earlier);
                             }
                             return answer;
                         })
                      .then(quill::uiThread(), [this, alive, ticket, filter, done](QFuture<PageAnswer> figures) {
                          if (!alive) return;
                          const std::exception_ptr failure = quill::failureOf(figures);
                          // On failure the old figures and `figuresFor_` stay, so the next load
                          // counts again.
                          if (ticket == ticket_) {
                              if (failure) {
                                  setError(AppLocalizations::of().error(quill::failureText(failure)));
                              } else {
                                  figures_ = figures.result().figures;
                                  previous_ = figures.result().previous;
                                  figuresFor_ = filter;
                              }
                          }
                          done(ticket);
                      });
              })
        .unwrap();
}

// A failure is dropped silently and the previous client list is kept.
QFuture<void> TransactionHistoryProvider::loadClients()
{
    return quill::runOnWorker([] { return TransactionController().getHistoryClients(); })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this)](QFuture<QList<std::pair<qint64, QString>>> done) {
                  if (!alive || quill::failureOf(done)) return;
                  clients_ = done.result();
                  emit changed();
              });
}

QFuture<TransactionHistoryProvider::Details> TransactionHistoryProvider::loadDetails(const Transaction& transaction)
{
    // Works only on copies and touches no provider state, so the result needs no liveness check.
    return quill::runOnWorker([transaction] {
        TransactionController controller;
        Details d;
        d.transaction = transaction;
        // Nothing here stops the dialog: what cannot be read stays empty.
        try {
            d.items = controller.getTransactionItems(transaction.id);
        } catch (const std::exception&) {
        }
        // The returns, their lines and the return state share one try. A failure stops the rest of
        // this group and keeps what was read before it.
        try {
            d.returns = controller.getReturnsOf(transaction.id);
            for (const Transaction& r : d.returns) d.returnItems.insert(r.id, controller.getTransactionItems(r.id));
            d.returnState = controller.getReturnState(transaction.id);
        } catch (const std::exception&) {
        }
        // Ids from the sale's lines and from all return lines are gathered, repeats included, for
        // a single name lookup.
        QList<qint64> products, services, users;
        const auto collect = [&](const QList<TransactionItem>& items) {
            for (const TransactionItem& item : items) {
                if (item.productId) products << *item.productId;
                if (item.serviceId) services << *item.serviceId;
                if (item.technicianId) users << *item.technicianId;
            }
        };
        collect(d.items);
        for (const auto& lines : d.returnItems) collect(lines);
        try {
            d.names = controller.getHistoryNames(products, services, users);
            // The client name is found by scanning the full client list for the id.
            if (transaction.clientId) {
                const auto clients = controller.getHistoryClients();
                for (const auto& [id, name] : clients)
                    if (id == *transaction.clientId) d.clientName = name;
            }
        } catch (const std::exception&) {
        }
        return d;
    });
}

QFuture<qint64> TransactionHistoryProvider::processReturn(TransactionController::ReturnRequest request)
{
    // The register's pos id is read on the UI thread before the worker starts.
    const std::optional<qint64> posId = cash_ ? cash_->posId() : std::nullopt;
    ++loading_;
    emit changed();
    request.posId = posId;
    return quill::runOnWorker([request] { return TransactionController().storeReturn(request); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<qint64> done) -> qint64 {
            const std::exception_ptr failure = quill::failureOf(done);
            if (!alive) {
                if (failure) std::rethrow_exception(failure);
                return done.result();
            }
            // `reload` refreshes both rows and figures. The cash balance is reloaded even when
            // storing failed, and only then is the failure passed on to the caller.
            if (loading_ > 0) --loading_;
            reload();
            if (cash_) cash_->loadCurrentBalance();
            if (failure) std::rethrow_exception(failure);
            return done.result();
        });
}

QFuture<Transaction> TransactionHistoryProvider::payDebt(qint64 transactionId, double amount, qint64 userId)
{
    // Without a register, or when the register has no pos id, the payment is stored with pos id 0.
    const qint64 posId = cash_ && cash_->posId() ? *cash_->posId() : 0;
    ++loading_;
    emit changed();
    return quill::runOnWorker([transactionId, amount, userId, posId] {
               return TransactionController().payTransactionDebt(transactionId, amount, userId, posId,
                                                                 QDateTime::currentDateTime());
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<Transaction> done) -> Transaction {
            const std::exception_ptr failure = quill::failureOf(done);
            if (alive) {
                if (loading_ > 0) --loading_;
                reload();
                // Here the cash balance is reloaded only when the payment succeeded, while the
                // list is reloaded in every case.
                if (cash_ && !failure) cash_->loadCurrentBalance();
            }
            if (failure) std::rethrow_exception(failure);
            return done.result();
        });
}

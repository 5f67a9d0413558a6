/*
 * Validates and stores one invoice of the entry screen. run() applies refusal() on the calling
 * thread, checks each sold line's stock on a worker, asks TransactionProvider to add the
 * transaction and its items, then posts the till movement through CashRegisterProvider. Each step
 * waits on the previous one, and a throw at any step ends the chain. A shared Transaction record
 * carries the new id from the store step to the till step and to the result. running_ is raised
 * for the duration and lowered after success and failure alike.
 */
#include "features/achat_vente/providers/entry_checkout.h"

#include "core/database/database_helper.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/achat_vente/services/entry_cash.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/transaction/providers/transaction_provider.h"

#include <QPointer>
#include <memory>

namespace {

QString text(const char* fr, const char* en, const char* ar)
{
    // Hands the French, English and Arabic versions to AppLocalizations, which returns the one to
    // show.
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

QString shortest(double value)
{
    // Gives the shortest text that reads back as the same double, forced to show a decimal part: 5
    // gives "5.0" and 2.5 stays "2.5". A value printed with an exponent is left as is.
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

// One sold line as the stock check needs it, copied out of the cart so the worker reads plain
// values only.
struct StockProbe
{
    qint64 productId = 0;
    // The warehouse whose product_depot_stock row is read for a line without a variant.
    qint64 depotId = 0;
    // A value of 1 or more sends the line to the variant table instead of the warehouse table.
    qint64 variantId = 0;
    // Passed as @level to stock_pieces, whose result divides the stored warehouse quantity.
    int level = 0;
    double quantity = 0;
    QString name;
    // Only used in the message, after the product name.
    QString variantValue;
};

// The first line its warehouse cannot serve, as the message to show.
std::optional<QString> firstShortage(const QList<StockProbe>& probes, const QString& outOfStock)
{
    // One connection serves every probe. Lines are checked in cart order, and the first short one
    // ends the loop.
    auto connection = DatabaseHelper::getConnection();
    for (const StockProbe& p : probes) {
        if (p.variantId >= 1) {
            const QueryResult found = connection->execute(
                QStringLiteral("SELECT stock_quantity FROM product_variants WHERE id = @v AND product_id = @p"),
                {{QStringLiteral("v"), p.variantId}, {QStringLiteral("p"), p.productId}});
            // A variant no longer found for this product is an error, not a shortage. The throw
            // makes the worker's future fail, so run() fails with this text.
            if (found.isEmpty()) throw std::runtime_error(QStringLiteral("Variant %1 not found").arg(p.variantId).toStdString());
            const double stock = found.scalar().toDouble();
            // Variant stock is compared as stored: 3 asked against 2 held gives "Out of Stock :
            // Name - Value : 3.0/2.0".
            if (p.quantity > stock)
                return outOfStock + QStringLiteral(" : ") + p.name + QStringLiteral(" - ") + p.variantValue
                    + QStringLiteral(" : ") + shortest(p.quantity) + QLatin1Char('/') + shortest(stock);
            continue;
        }
        // NULLIF turns a zero from stock_pieces into a null divisor instead of a division by zero.
        const QueryResult found = connection->execute(
            QStringLiteral("SELECT s.quantity / NULLIF(stock_pieces(p.id, COALESCE(p.is_weighted, false), @level, 1), 0) "
                           "AS stock FROM product_depot_stock s JOIN products p ON p.id = s.product_id "
                           "WHERE s.product_id = @p AND s.depot_id = @d"),
            {{QStringLiteral("p"), p.productId}, {QStringLiteral("d"), p.depotId}, {QStringLiteral("level"), p.level}});
        // A product with no row in this warehouse reads as nothing on hand, so any quantity is
        // reported short with "/0.0".
        if (found.isEmpty())
            return outOfStock + QStringLiteral(" : ") + p.name + QStringLiteral(" : ") + shortest(p.quantity)
                + QStringLiteral("/0.0");
        const double stock = found.scalar().toDouble();
        if (p.quantity > stock)
            return outOfStock + QStringLiteral(" : ") + p.name + QStringLiteral(" : ") + shortest(p.quantity)
                + QLatin1Char('/') + shortest(stock);
    }
    // nullopt means every line can be served.
    return std::nullopt;
}

}  // namespace

EntryCheckout::EntryCheckout(TransactionProvider& transactions, CashRegisterProvider& cash, QObject* parent)
    : QObject(parent), transactions_(transactions), cash_(cash)
{
}

double EntryCheckout::paid(const Request& r)
{
    const double total = r.window.total(r.tvaRate);
    // The debt path reads only debtPaidText and ignores amountPaidText.
    if (r.debt) return entrycheckout::fieldNumber(r.window.debtPaidText);
    return entrycheckout::paidAmount(r.window.amountPaidText, total);
}

std::optional<QString> EntryCheckout::refusal(const Request& r)
{
    const QString emptyCart = text("Votre panier est vide. Ajoutez des articles pour continuer.",
                                   "Your cart is empty. Add items to proceed.",
                                   "سلتك فارغة. أضف عناصر للمتابعة.");
    // A purchase needs a supplier and a sale needs a client; the other party is not checked.
    const bool party = r.purchase ? r.window.supplier.has_value() : r.window.client.has_value();
    const QString noParty = r.purchase
        ? (r.debt ? text("Sélectionnez un fournisseur et ajoutez des articles pour continuer",
                         "Select a supplier and add items to proceed", "اختر موردا وأضف عناصر للمتابعة")
                  : text("Fournisseur non trouvé", "Supplier not found", "لم يتم العثور على المورد"))
        : text("Sélectionner un client", "Select Client", "اختيار عميل");
    // The order of checks differs by path. On the debt path a missing party is reported before an
    // empty cart; otherwise the empty cart comes first. So an empty debt purchase with no supplier
    // gets the supplier message.
    if (r.debt) {
        if (!party) return noParty;
        if (r.window.lines.isEmpty()) return emptyCart;
    } else {
        if (r.window.lines.isEmpty()) return emptyCart;
        if (!party) return noParty;
    }
    const double amount = paid(r);
    // The small margin lets a payment equal to the total pass despite rounding: 100.0000001 paid
    // against a total of 100 is accepted.
    if (amount < 0 || amount > r.window.total(r.tvaRate) + 0.000001)
        return text("Le montant doit être compris entre 0 et le total", "Amount must be between 0 and total",
                    "يجب أن يكون المبلغ بين 0 والإجمالي");
    return std::nullopt;
}

QFuture<Transaction> EntryCheckout::run(const Request& request)
{
    // A refusal returns an already failed future without raising running_ or touching storage.
    if (const std::optional<QString> refused = refusal(request))
        return QtFuture::makeExceptionalFuture<Transaction>(std::make_exception_ptr(CheckoutRefused(refused->toStdString())));

    running_ = true;
    emit runningChanged(true);
    const double paidAmount = paid(request);
    // Shared so the later continuations, which run after this frame returns, can set its id and
    // return it.
    auto record = std::make_shared<Transaction>(entrycheckout::buildTransaction(
        request.window, request.purchase, request.debt, paidAmount, request.tvaRate, request.depotId,
        QDateTime::currentDateTime()));
    const QList<TransactionItem> items = entrycheckout::buildItems(request.window);

    QList<StockProbe> probes;
    // Purchases add stock, so only sales get probes. A purchase's worker step finds no shortage.
    if (!request.purchase) {
        for (const EntryLine& line : request.window.lines) {
            StockProbe p{line.product.id, line.depotId, line.variantId, line.level, line.quantity, line.product.name, {}};
            // The variant's label is found by id among the product's variants; with no match it
            // stays empty.
            for (const ProductVariant& v : line.product.variants)
                if (v.id == line.variantId) p.variantValue = v.variantValue;
            probes << p;
        }
    }
    const QString outOfStock = text("Rupture de stock", "Out of Stock", "نفذ المخزون");
    QPointer<EntryCheckout> self(this);
    // The party's name is read here for the till movement's label.
    const QString partyName = request.purchase ? (request.window.supplier ? request.window.supplier->name : QString())
                                               : (request.window.client ? request.window.client->name : QString());

    QFuture<Transaction> done =
        quill::runOnWorker([probes, outOfStock] { return firstShortage(probes, outOfStock); })
            .then(quill::uiThread(),
                  [self, record, items](std::optional<QString> shortage) -> QFuture<std::optional<qint64>> {
                      if (!self) throw quill::Gone();
                      // A shortage is thrown as CheckoutRefused before addTransaction runs, so
                      // nothing is stored.
                      if (shortage) throw CheckoutRefused(shortage->toStdString());
                      return self->transactions_.addTransaction(record, items);
                  })
            .unwrap()
            .then(quill::uiThread(),
                  [self, record, request, partyName](std::optional<qint64> id) -> QFuture<void> {
                      if (!self) throw quill::Gone();
                      // An absent or non-positive id means the store failed. Its error() text,
                      // trimmed, becomes the failure, with a fixed message when that text is
                      // empty.
                      if (!id || *id <= 0) {
                          const QString why = self->transactions_.error().value_or(QString()).trimmed();
                          throw std::runtime_error(
                              (why.isEmpty() ? QStringLiteral("Failed to add transaction") : why).toStdString());
                      }
                      record->id = *id;
                      const std::optional<CashTransaction> movement = entrycash::checkoutMovement(
                          *record, request.userId, request.partyLabel, partyName, request.purchasesFromTill);
                      // When checkoutMovement gives nothing, no cash moves and the chain finishes
                      // with the stored record.
                      if (!movement) return QtFuture::makeReadyFuture();
                      return self->cash_.addTransaction(*movement);
                  })
            .unwrap()
            .then(quill::uiThread(), [record] { return *record; });
    // One continuation per future: the flag goes back down in the chain the
    // caller waits on.
    return done.then(quill::uiThread(), [self](QFuture<Transaction> finished) {
        // This last continuation takes the whole future, so it also runs after failures. result()
        // then rethrows the failure to the caller once the flag is lowered.
        if (self) {
            self->running_ = false;
            emit self->runningChanged(false);
        }
        return finished.result();
    });
}

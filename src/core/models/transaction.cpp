/*
 * Converts transactions, their line items and cash transactions between database rows and records,
 * and holds the transactionvalues helpers used with them. The Transaction and TransactionItem
 * readers are lenient: apart from three required texts, values go through the quill converters,
 * and an unreadable id or date becomes none or an invalid date. The CashTransaction reader is
 * strict and throws std::invalid_argument for any value of the wrong kind. Each record writes
 * itself back through toMap and changes only through copyWith, which returns a modified copy.
 */
#include "core/models/transaction.h"

#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

#include <stdexcept>

namespace {

// A none becomes a null QVariant, so the column is written as NULL.
QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalId(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// A set date is written as ISO text.
QVariant optionalDate(const std::optional<QDateTime>& value)
{
    return value ? QVariant(transactionvalues::isoText(*value)) : QVariant();
}

// Missing and null give none; any other value is turned into text without a type check.
std::optional<QString> textOrNone(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return quill::s(value);
}

// An id read leniently; 0 (absent, unreadable or zero) is no id.
std::optional<qint64> idOrNone(const QVariantMap& map, const QString& key)
{
    const qint64 id = quill::i(map.value(key));
    return id == 0 ? std::nullopt : std::optional<qint64>(id);
}

// Only absence and null throw; a value of another kind is converted to text through quill::s, not
// rejected.
QString requiredText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        throw std::invalid_argument(("Missing " + key + " in transaction").toStdString());
    return quill::s(value);
}

// A real boolean is taken as it is. Any other value is read as text, trimmed and lowered, and only
// "true", "t" or "1" count, so "TRUE " is true and "yes" is false. Missing and null are false.
bool flagOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = quill::textForm(value).trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("t") || text == QLatin1String("1");
}

}  // namespace

namespace transactionvalues {

// Multiplies the quantity by the first level factors of the unit list; a weighed item, or a level
// of 0 or below, keeps the quantity. Example: factors "12" and "4" at level 2 turn 3 into 144, and
// at level 1 into 36; level 5 uses only the two factors there are.
double basePieces(const QList<QVariant>& factors, int level, double quantity, bool weighed)
{
    if (weighed || level <= 0) return quantity;
    double pieces = quantity;
    const qsizetype count = std::min<qsizetype>(level, factors.size());
    for (qsizetype n = 0; n < count; ++n) {
        bool ok = false;
        // Factors may arrive as text or as numbers, so each is read through its text form; one
        // that does not parse counts as 1 and leaves the product unchanged.
        const double factor = quill::textForm(factors.at(n)).trimmed().toDouble(&ok);
        pieces *= ok ? factor : 1.0;
    }
    return pieces;
}

// Both helpers pass straight through to authvalues, so transactions share its date format.
QString isoText(const QDateTime& value)
{
    return authvalues::isoText(value);
}

std::optional<QDateTime> parseDateTime(const QVariant& value)
{
    return authvalues::parseDateTime(value);
}

}  // namespace transactionvalues

// ---------------------------------------------------------------------------

Transaction::Transaction(qint64 id, QDateTime dateTime, double totalAmount, double subtotal, double discount,
                         QString paymentMethod, QString status, QString transactionType, double amountPaid,
                         double debt)
    : id(id), dateTime(std::move(dateTime)), totalAmount(totalAmount), subtotal(subtotal), discount(discount),
      paymentMethod(std::move(paymentMethod)), status(std::move(status)),
      transactionType(std::move(transactionType)), amountPaid(amountPaid), debt(debt)
{
}

// The three required texts are read first, so a row missing any of them fails before the other
// columns are read.
Transaction Transaction::fromMap(const QVariantMap& map)
{
    Transaction t;
    t.transactionType = requiredText(map, QStringLiteral("transaction_type"));
    t.paymentMethod = requiredText(map, QStringLiteral("payment_method"));
    t.status = requiredText(map, QStringLiteral("status"));
    t.customerInfo = textOrNone(map, QStringLiteral("customer_info"));
    t.returnReason = textOrNone(map, QStringLiteral("return_reason"));

    t.totalAmount = quill::d(map.value(QStringLiteral("total_amount")));
    double paid = quill::d(map.value(QStringLiteral("amount_paid")));
    // A payment or prepaid charge whose paid amount is not above 0, a negative one included, takes
    // the total: a total of 5000 with amount_paid 0 gives 5000.
    const bool paymentLike = t.transactionType == QLatin1String("payment")
                             || t.transactionType == QLatin1String("prepaid_charge");
    // Older rows of payments and charges carry the amount in the total only.
    if (!(paid > 0) && paymentLike) paid = t.totalAmount;
    t.amountPaid = paid;

    t.id = quill::i(map.value(QStringLiteral("id")));
    // When parsing yields none, dateTime is an invalid QDateTime rather than an error.
    t.dateTime = transactionvalues::parseDateTime(map.value(QStringLiteral("date_time"))).value_or(QDateTime());
    t.subtotal = quill::d(map.value(QStringLiteral("subtotal")));
    t.discount = quill::d(map.value(QStringLiteral("discount")));
    t.debt = quill::d(map.value(QStringLiteral("debt")));

    t.clientId = idOrNone(map, QStringLiteral("client_id"));
    t.fournisseurId = idOrNone(map, QStringLiteral("fournisseur_id"));
    t.depotId = idOrNone(map, QStringLiteral("depot_id"));
    t.originalTransactionId = idOrNone(map, QStringLiteral("original_transaction_id"));

    // The prepaid_deduct key wins whenever it is present, even when it holds null;
    // prepaid_deduction is read only when that key is absent.
    t.prepaidDeduction = map.contains(QStringLiteral("prepaid_deduct"))
                             ? quill::d(map.value(QStringLiteral("prepaid_deduct")))
                             : quill::d(map.value(QStringLiteral("prepaid_deduction")));
    // A prepaid charge's credit is the paid amount after the fallback above, so a stored
    // prepaid_credit is ignored for it.
    t.prepaidCredit = t.transactionType == QLatin1String("prepaid_charge")
                          ? paid
                          : quill::d(map.value(QStringLiteral("prepaid_credit")));

    t.containsServices = flagOf(map.value(QStringLiteral("contains_services")));
    // In the same way, a present service_notes key wins over notes even when it is null; notes is
    // the fallback only when the key is missing.
    t.serviceNotes = map.contains(QStringLiteral("service_notes")) ? textOrNone(map, QStringLiteral("service_notes"))
                                                                    : textOrNone(map, QStringLiteral("notes"));
    return t;
}

// Eighteen keys; the prepaid deduction and credit are not among them, and absent ids and texts are
// written as null.
QVariantMap Transaction::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("date_time"), transactionvalues::isoText(dateTime)},
        {QStringLiteral("total_amount"), totalAmount},
        {QStringLiteral("subtotal"), subtotal},
        {QStringLiteral("discount"), discount},
        {QStringLiteral("payment_method"), paymentMethod},
        {QStringLiteral("customer_info"), optionalText(customerInfo)},
        {QStringLiteral("status"), status},
        {QStringLiteral("client_id"), optionalId(clientId)},
        {QStringLiteral("fournisseur_id"), optionalId(fournisseurId)},
        {QStringLiteral("transaction_type"), transactionType},
        {QStringLiteral("amount_paid"), amountPaid},
        {QStringLiteral("debt"), debt},
        {QStringLiteral("depot_id"), optionalId(depotId)},
        {QStringLiteral("original_transaction_id"), optionalId(originalTransactionId)},
        {QStringLiteral("return_reason"), optionalText(returnReason)},
        {QStringLiteral("contains_services"), containsServices},
        {QStringLiteral("service_notes"), optionalText(serviceNotes)},
    };
}

// Only the paid amount and the debt are replaced; nothing is recomputed from them, so the caller
// keeps them consistent with the total.
Transaction Transaction::copyWith(double newAmountPaid, double newDebt) const
{
    Transaction copy = *this;
    copy.amountPaid = newAmountPaid;
    copy.debt = newDebt;
    return copy;
}

// ---------------------------------------------------------------------------

TransactionItem::TransactionItem(qint64 id, qint64 transactionId, double quantity, double unitPrice,
                                 double totalPrice, int unitLevel)
    : id(id), transactionId(transactionId), quantity(quantity), unitPrice(unitPrice), totalPrice(totalPrice),
      unitLevel(unitLevel)
{
}

// Lenient: no column is required, and id references of 0 become none.
TransactionItem TransactionItem::fromMap(const QVariantMap& map)
{
    TransactionItem item;
    item.id = quill::i(map.value(QStringLiteral("id")));
    item.transactionId = quill::i(map.value(QStringLiteral("transaction_id")));
    item.unitLevel = int(quill::i(map.value(QStringLiteral("unit_level"))));
    item.quantity = quill::d(map.value(QStringLiteral("quantity")));
    item.unitPrice = quill::d(map.value(QStringLiteral("unit_price")));
    item.totalPrice = quill::d(map.value(QStringLiteral("total_price")));
    item.productId = idOrNone(map, QStringLiteral("product_id"));
    item.depotId = idOrNone(map, QStringLiteral("depot_id"));
    item.returnedBy = idOrNone(map, QStringLiteral("returned_by"));
    item.serviceId = idOrNone(map, QStringLiteral("service_id"));
    item.appointmentId = idOrNone(map, QStringLiteral("appointment_id"));
    item.technicianId = idOrNone(map, QStringLiteral("technician_id"));
    // The dates are parsed only when their key is present; an absent key or a value that does not
    // parse leaves none.
    if (map.contains(QStringLiteral("returned_datetime")))
        item.returnedDatetime = transactionvalues::parseDateTime(map.value(QStringLiteral("returned_datetime")));
    if (map.contains(QStringLiteral("warranty_expiry_date")))
        item.warrantyExpiryDate = transactionvalues::parseDateTime(map.value(QStringLiteral("warranty_expiry_date")));
    item.deviceInfo = textOrNone(map, QStringLiteral("device_info"));
    item.serviceNotes = textOrNone(map, QStringLiteral("service_notes"));
    return item;
}

// A product is attached under "product" only when the argument is valid, so a default-constructed
// QVariant leaves the map at its sixteen columns.
QVariantMap TransactionItem::toMap(const QVariant& product) const
{
    QVariantMap map{
        {QStringLiteral("id"), id},
        {QStringLiteral("transaction_id"), transactionId},
        {QStringLiteral("product_id"), optionalId(productId)},
        {QStringLiteral("depot_id"), optionalId(depotId)},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("unit_price"), unitPrice},
        {QStringLiteral("total_price"), totalPrice},
        {QStringLiteral("unit_level"), unitLevel},
        {QStringLiteral("returned_datetime"), optionalDate(returnedDatetime)},
        {QStringLiteral("returned_by"), optionalId(returnedBy)},
        {QStringLiteral("service_id"), optionalId(serviceId)},
        {QStringLiteral("appointment_id"), optionalId(appointmentId)},
        {QStringLiteral("technician_id"), optionalId(technicianId)},
        {QStringLiteral("warranty_expiry_date"), optionalDate(warrantyExpiryDate)},
        {QStringLiteral("device_info"), optionalText(deviceInfo)},
        {QStringLiteral("service_notes"), optionalText(serviceNotes)},
    };
    if (product.isValid()) map.insert(QStringLiteral("product"), product);
    return map;
}

// A field of the changes replaces the item's field only when it tests true; all other fields,
// quantities and prices included, are kept.
TransactionItem TransactionItem::copyWith(const Changes& changes) const
{
    TransactionItem copy = *this;
    if (changes.serviceId) copy.serviceId = changes.serviceId;
    if (changes.appointmentId) copy.appointmentId = changes.appointmentId;
    if (changes.deviceInfo) copy.deviceInfo = changes.deviceInfo;
    if (changes.serviceNotes) copy.serviceNotes = changes.serviceNotes;
    if (changes.warrantyExpiryDate) copy.warrantyExpiryDate = changes.warrantyExpiryDate;
    return copy;
}

// ---------------------------------------------------------------------------

CashTransaction::CashTransaction(qint64 id, QDateTime transactionDate, QString transactionType, qint64 userId,
                                 double amount, double balanceAfter, std::optional<QString> reason,
                                 std::optional<QString> description)
    : id(id), userId(userId), transactionType(std::move(transactionType)), amount(amount),
      balanceAfter(balanceAfter), reason(std::move(reason)), transactionDate(std::move(transactionDate)),
      description(std::move(description))
{
}

namespace {

// Every strict reader fails through here with the column name, as in "Invalid value for amount in
// cash transaction".
[[noreturn]] void wrongType(const char* key)
{
    throw std::invalid_argument(std::string("Invalid value for ") + key + " in cash transaction");
}

// Accepts only what quill::isInteger accepts; the value is then read with toLongLong.
qint64 strictInteger(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!quill::isInteger(value)) wrongType(key);
    return value.toLongLong();
}

// Only a Double or Float variant passes, so an amount stored as the integer 500 throws instead of
// reading as 500.0.
double strictReal(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float) wrongType(key);
    return value.toDouble();
}

// A missing key gives an invalid variant whose type is not QString, so it throws just as a value
// of the wrong kind does.
QString strictText(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString) wrongType(key);
    return value.toString();
}

// Missing and null give none; a present value must be text.
std::optional<QString> strictOptionalText(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() != QMetaType::QString) wrongType(key);
    return value.toString();
}

}  // namespace

CashTransaction CashTransaction::fromMap(const QVariantMap& map)
{
    CashTransaction c;
    c.id = strictInteger(map, "id");
    c.userId = strictInteger(map, "user_id");
    c.transactionType = strictText(map, "transaction_type");
    c.amount = strictReal(map, "amount");
    c.balanceAfter = strictReal(map, "balance_after");
    c.reason = strictOptionalText(map, "reason");
    // The date must be text and must parse; either failure throws with transaction_date as the
    // column name.
    const auto date = transactionvalues::parseDateTime(strictText(map, "transaction_date"));
    if (!date) wrongType("transaction_date");
    c.transactionDate = *date;
    c.description = strictOptionalText(map, "description");
    return c;
}

QVariantMap CashTransaction::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("transaction_type"), transactionType},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("balance_after"), balanceAfter},
        {QStringLiteral("reason"), optionalText(reason)},
        {QStringLiteral("transaction_date"), transactionvalues::isoText(transactionDate)},
        {QStringLiteral("description"), optionalText(description)},
    };
}

// Only the balance after the movement changes; the amount and the type stay the same.
CashTransaction CashTransaction::copyWith(double newBalanceAfter) const
{
    CashTransaction copy = *this;
    copy.balanceAfter = newBalanceAfter;
    return copy;
}

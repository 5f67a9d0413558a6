/*
 * Converts employee payments between typed Payment values and "payments" row maps, and makes
 * copies with a new amount, notes, method or scope. fromMap leaves a field at its member default
 * when its column is missing or NULL, so toMap on such a value writes "cash" and "general_hr"
 * back.
 */
#include "features/auth/models/payment.h"

#include "core/helpers/value_helpers.h"
#include "core/models/date_values.h"

Payment Payment::fromMap(const QVariantMap& row)
{
    // Missing keys and SQL NULL both count as absent, so the member defaults stay in place.
    auto has = [&](const char* key) {
        const QVariant v = row.value(QLatin1String(key));
        return v.isValid() && !v.isNull();
    };
    Payment p;
    p.id = quill::i(row.value(QStringLiteral("id")));
    p.userId = quill::i(row.value(QStringLiteral("user_id")));
    p.amount = quill::d(row.value(QStringLiteral("amount")));
    p.paymentDate = authvalues::parseDateTime(row.value(QStringLiteral("payment_date"))).value_or(QDateTime());
    // Month and year stay empty when absent, and toMap then writes them back as NULL rather than
    // zero.
    if (has("month")) p.month = int(quill::i(row.value(QStringLiteral("month"))));
    if (has("year")) p.year = int(quill::i(row.value(QStringLiteral("year"))));
    p.notes = quill::s(row.value(QStringLiteral("notes")));
    if (has("payment_method")) p.paymentMethod = quill::s(row.value(QStringLiteral("payment_method")));
    if (has("transaction_id")) p.transactionId = quill::s(row.value(QStringLiteral("transaction_id")));
    if (has("payment_scope")) p.paymentScope = quill::s(row.value(QStringLiteral("payment_scope")));
    return p;
}

QVariantMap Payment::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("payment_date"), authvalues::isoText(paymentDate)},
        {QStringLiteral("month"), month ? QVariant(*month) : QVariant()},
        {QStringLiteral("year"), year ? QVariant(*year) : QVariant()},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("payment_method"), paymentMethod},
        {QStringLiteral("transaction_id"), transactionId ? QVariant(*transactionId) : QVariant()},
        {QStringLiteral("payment_scope"), paymentScope},
    };
}

Payment Payment::copyWith(const PaymentChanges& changes) const
{
    Payment copy = *this;
    // The id, user, date, month, year and transaction id are never replaced; only the fields
    // PaymentChanges carries change.
    if (changes.amount) copy.amount = *changes.amount;
    if (changes.notes) copy.notes = *changes.notes;
    if (changes.paymentMethod) copy.paymentMethod = *changes.paymentMethod;
    if (changes.paymentScope) copy.paymentScope = *changes.paymentScope;
    return copy;
}

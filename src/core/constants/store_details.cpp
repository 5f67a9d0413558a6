/*
 * Models the single store profile and keeps it in sync with row 1 of the PostgreSQL table
 * store_details. StoreProfile converts to and from QVariantMap and merges partial changes through
 * copyWith(). A process-wide copy sits behind a read-write lock. initialize() creates the table,
 * adds later columns and inserts the first row, then fetch() loads that row leniently into memory.
 * update() locks the row, reads it strictly, merges the changes, clamps the margins and writes
 * every column back. Memory is replaced only after a read or write succeeds.
 */
#include "core/constants/store_details.h"

#include "core/database/database_helper.h"
#include "core/helpers/value_helpers.h"
#include "core/services/error_logger.h"
#include "core/services/store_logo_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QReadWriteLock>
#include <algorithm>
#include <cmath>
#include <stdexcept>

// ---------------------------------------------------------------------------
// Payment-method keys

QString PosClientPaymentMethod::normalize(const QVariant& value)
{
    // Only a string equal to the cash key stays cash. Every other value becomes the card key,
    // including null, numbers and strings that differ only in letter case.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == cash) return cash;
    }
    return quillmarkCard;
}

// An exact string match with no normalizing. A null value gives false here, even though
// normalize() would map it to the card key.
bool PosClientPaymentMethod::isQuillmarkCard(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && value.toString() == quillmarkCard;
}

// ---------------------------------------------------------------------------
// The profile as a value

namespace {

// Millisecond ISO form with no zone offset. "Z" is added only for UTC values, so local times carry
// no zone suffix.
QString isoText(const QDateTime& value)
{
    QString text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (value.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// An invalid date becomes a null QVariant rather than an empty string.
QVariant dateTimeValue(const QDateTime& value)
{
    return value.isValid() ? QVariant(isoText(value)) : QVariant();
}

// A QDateTime passes through unchanged. Text is parsed as ISO with milliseconds. Empty text gives
// an invalid date, and so does text that does not parse.
QDateTime dateTimeFrom(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    const QString text = value.toString();
    if (text.isEmpty()) return {};
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

}  // namespace

// Uses the same keys that fromMap() reads. logoPath is null when absent, and both dates are ISO
// text or null. logoUrl is not part of the map.
QVariantMap StoreProfile::toMap() const
{
    return {
        {QStringLiteral("storeName"), storeName},
        {QStringLiteral("facebookLink"), facebookLink},
        {QStringLiteral("instagramLink"), instagramLink},
        {QStringLiteral("telegramLink"), telegramLink},
        {QStringLiteral("phoneNumbers"), phoneNumbers},
        {QStringLiteral("currency"), currency},
        {QStringLiteral("logoPath"), optionalText(logoPath)},
        {QStringLiteral("emailNotifications"), emailNotifications},
        {QStringLiteral("pushNotifications"), pushNotifications},
        {QStringLiteral("systemNegative"), systemNegative},
        {QStringLiteral("systemNegativeDefaultPaymentMethod"), systemNegativeDefaultPaymentMethod},
        {QStringLiteral("posSharedCashier"), posSharedCashier},
        {QStringLiteral("backgroundImage"), backgroundImage},
        {QStringLiteral("thanksReceipt"), thanksReceipt},
        {QStringLiteral("thanksFacture"), thanksFacture},
        {QStringLiteral("receiptMarginTop"), receiptMarginTop},
        {QStringLiteral("receiptMarginBottom"), receiptMarginBottom},
        {QStringLiteral("receiptMarginLeft"), receiptMarginLeft},
        {QStringLiteral("receiptMarginRight"), receiptMarginRight},
        {QStringLiteral("nis"), nis},
        {QStringLiteral("nif"), nif},
        {QStringLiteral("codePostal"), codePostal},
        {QStringLiteral("wilaya"), wilaya},
        {QStringLiteral("pays"), pays},
        {QStringLiteral("tvaFacture"), tvaFacture},
        {QStringLiteral("emailEntreprise"), emailEntreprise},
        {QStringLiteral("address"), address},
        {QStringLiteral("articleNumber"), articleNumber},
        {QStringLiteral("tradeRegisterNumber"), tradeRegisterNumber},
        {QStringLiteral("artisanCardNumber"), artisanCardNumber},
        {QStringLiteral("raisonSociale"), raisonSociale},
        {QStringLiteral("activityNature"), activityNature},
        {QStringLiteral("ccpCcb"), ccpCcb},
        {QStringLiteral("employeeCount"), employeeCount},
        {QStringLiteral("isCosmetiqueStore"), isCosmetiqueStore},
        {QStringLiteral("autoSendEmailsEnabled"), autoSendEmailsEnabled},
        {QStringLiteral("recipientsEmails"), recipientsEmails},
        {QStringLiteral("lastEmailSent"), dateTimeValue(lastEmailSent)},
        {QStringLiteral("sheduleTimeToSendEmails"), dateTimeValue(sheduleTimeToSendEmails)},
        {QStringLiteral("fromPhone"), fromPhone},
        {QStringLiteral("smsApi"), smsApi},
        {QStringLiteral("autoRemoveMoneyWhenPurchase"), autoRemoveMoneyWhenPurchase},
    };
}

StoreProfile StoreProfile::fromMap(const QVariantMap& map)
{
    StoreProfile p;
    // Each helper leaves the field at its StoreProfile default when the key is missing or null,
    // because a missing key yields an invalid QVariant.
    auto text = [&](const char* key, QString& field) {
        const QVariant v = map.value(QLatin1String(key));
        if (!v.isNull()) field = quill::s(v);
    };
    auto flag = [&](const char* key, bool& field) {
        const QVariant v = map.value(QLatin1String(key));
        if (!v.isNull()) field = v.toBool();
    };
    auto real = [&](const char* key, double& field) {
        const QVariant v = map.value(QLatin1String(key));
        if (!v.isNull()) field = quill::d(v);
    };
    text("storeName", p.storeName);
    text("facebookLink", p.facebookLink);
    text("instagramLink", p.instagramLink);
    text("telegramLink", p.telegramLink);
    // A value that is not a list gives an empty toList(), so no numbers are added.
    for (const QVariant& phone : map.value(QStringLiteral("phoneNumbers")).toList()) p.phoneNumbers << quill::s(phone);
    text("currency", p.currency);
    // Blank text and the literal "null" both end up as no logo. logoUrl is set only for a network
    // path and is otherwise left at its default.
    p.logoPath = StoreDetails::normalizeLogoPath(map.value(QStringLiteral("logoPath")));
    if (StoreLogoService::isNetworkPath(p.logoPath.value_or(QString()))) p.logoUrl = p.logoPath;
    flag("emailNotifications", p.emailNotifications);
    flag("pushNotifications", p.pushNotifications);
    flag("systemNegative", p.systemNegative);
    p.systemNegativeDefaultPaymentMethod =
        PosClientPaymentMethod::normalize(map.value(QStringLiteral("systemNegativeDefaultPaymentMethod")));
    flag("posSharedCashier", p.posSharedCashier);
    text("backgroundImage", p.backgroundImage);
    text("thanksReceipt", p.thanksReceipt);
    text("thanksFacture", p.thanksFacture);
    // A missing, null or non-numeric margin reads as 8, with no clamping here. For example, "12,5"
    // gives 12.5.
    p.receiptMarginTop = StoreDetails::parseMargin(map.value(QStringLiteral("receiptMarginTop")));
    p.receiptMarginBottom = StoreDetails::parseMargin(map.value(QStringLiteral("receiptMarginBottom")));
    p.receiptMarginLeft = StoreDetails::parseMargin(map.value(QStringLiteral("receiptMarginLeft")));
    p.receiptMarginRight = StoreDetails::parseMargin(map.value(QStringLiteral("receiptMarginRight")));
    text("nis", p.nis);
    text("nif", p.nif);
    text("codePostal", p.codePostal);
    text("wilaya", p.wilaya);
    text("pays", p.pays);
    real("tvaFacture", p.tvaFacture);
    text("emailEntreprise", p.emailEntreprise);
    text("address", p.address);
    text("articleNumber", p.articleNumber);
    text("tradeRegisterNumber", p.tradeRegisterNumber);
    text("artisanCardNumber", p.artisanCardNumber);
    text("raisonSociale", p.raisonSociale);
    text("activityNature", p.activityNature);
    text("ccpCcb", p.ccpCcb);
    p.employeeCount = StoreDetails::parseEmployeeCount(map.value(QStringLiteral("employeeCount")));
    flag("isCosmetiqueStore", p.isCosmetiqueStore);
    flag("autoSendEmailsEnabled", p.autoSendEmailsEnabled);
    // Taken as is. A value that is not a list yields an empty list.
    p.recipientsEmails = map.value(QStringLiteral("recipientsEmails")).toList();
    p.lastEmailSent = dateTimeFrom(map.value(QStringLiteral("lastEmailSent")));
    p.sheduleTimeToSendEmails = dateTimeFrom(map.value(QStringLiteral("sheduleTimeToSendEmails")));
    text("fromPhone", p.fromPhone);
    text("smsApi", p.smsApi);
    flag("autoRemoveMoneyWhenPurchase", p.autoRemoveMoneyWhenPurchase);
    return p;
}

// Returns a copy in which every set optional in the update replaces its field and every unset one
// keeps the current value.
StoreProfile StoreProfile::copyWith(const StoreDetailsUpdate& c) const
{
    StoreProfile p = *this;
    auto take = [](auto& field, const auto& change) {
        if (change) field = *change;
    };
    take(p.storeName, c.storeName);
    take(p.facebookLink, c.facebookLink);
    take(p.instagramLink, c.instagramLink);
    take(p.telegramLink, c.telegramLink);
    take(p.phoneNumbers, c.phoneNumbers);
    take(p.currency, c.currency);
    // clearLogo takes priority over a logoPath given in the same update.
    if (c.clearLogo) p.logoPath.reset();
    else if (c.logoPath) p.logoPath = *c.logoPath;
    // Recomputed from the final logoPath every time, so a cleared or local logo also drops the
    // network URL.
    p.logoUrl = StoreLogoService::isNetworkPath(p.logoPath.value_or(QString())) ? p.logoPath : std::nullopt;
    take(p.emailNotifications, c.emailNotifications);
    take(p.pushNotifications, c.pushNotifications);
    take(p.backgroundImage, c.backgroundImage);
    take(p.thanksReceipt, c.thanksReceipt);
    take(p.thanksFacture, c.thanksFacture);
    take(p.receiptMarginTop, c.receiptMarginTop);
    take(p.receiptMarginBottom, c.receiptMarginBottom);
    take(p.receiptMarginLeft, c.receiptMarginLeft);
    take(p.receiptMarginRight, c.receiptMarginRight);
    take(p.nis, c.nis);
    take(p.nif, c.nif);
    take(p.codePostal, c.codePostal);
    take(p.wilaya, c.wilaya);
    take(p.pays, c.pays);
    take(p.tvaFacture, c.tvaFacture);
    take(p.emailEntreprise, c.emailEntreprise);
    take(p.address, c.address);
    take(p.articleNumber, c.articleNumber);
    take(p.tradeRegisterNumber, c.tradeRegisterNumber);
    take(p.artisanCardNumber, c.artisanCardNumber);
    take(p.raisonSociale, c.raisonSociale);
    take(p.activityNature, c.activityNature);
    take(p.ccpCcb, c.ccpCcb);
    take(p.employeeCount, c.employeeCount);
    take(p.isCosmetiqueStore, c.isCosmetiqueStore);
    take(p.systemNegative, c.systemNegative);
    // A new payment method goes through normalize(), so any text other than the cash key is stored
    // as the card key.
    if (c.systemNegativeDefaultPaymentMethod)
        p.systemNegativeDefaultPaymentMethod = PosClientPaymentMethod::normalize(*c.systemNegativeDefaultPaymentMethod);
    take(p.posSharedCashier, c.posSharedCashier);
    take(p.autoRemoveMoneyWhenPurchase, c.autoRemoveMoneyWhenPurchase);
    take(p.autoSendEmailsEnabled, c.autoSendEmailsEnabled);
    take(p.recipientsEmails, c.recipientsEmails);
    take(p.lastEmailSent, c.lastEmailSent);
    take(p.sheduleTimeToSendEmails, c.sheduleTimeToSendEmails);
    take(p.fromPhone, c.fromPhone);
    take(p.smsApi, c.smsApi);
    return p;
}

// ---------------------------------------------------------------------------
// The table

namespace {

// One lock guards both memory() and loadedFlag(). Function-local statics are initialised once,
// even under concurrent first calls.
QReadWriteLock& stateLock()
{
    static QReadWriteLock lock;
    return lock;
}

StoreProfile& memory()
{
    static StoreProfile profile;
    return profile;
}

// Becomes true only in initialize() after a successful fetch(), and is cleared only by
// resetForTesting().
bool& loadedFlag()
{
    static bool loaded = false;
    return loaded;
}

// Replaces the whole profile under the write lock, so readers see either the old profile or the
// new one.
void setMemory(const StoreProfile& profile)
{
    QWriteLocker lock(&stateLock());
    memory() = profile;
}

// Closes a connection of our own however the operation ends.
class OwnConnection
{
public:
    // Each instance opens a fresh connection rather than sharing one, and copying is deleted so
    // the connection is closed exactly once.
    OwnConnection() : connection_(DatabaseHelper::getNewFreshConnection()) {}
    ~OwnConnection()
    {
        // Skips closing when no connection was obtained.
        if (connection_) connection_->close();
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    PgConnection& operator*() const { return *connection_; }
    PgConnection* operator->() const { return connection_.get(); }

private:
    std::shared_ptr<PgConnection> connection_;
};

// The CHECK (id = 1) limits the table to a single row. pos_shared_cashier and the four receipt
// margins are absent here and come only from kLaterColumns.
const char* const kCreateTable = R"(CREATE TABLE IF NOT EXISTS store_details (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    store_name VARCHAR(255) NOT NULL,
    facebook_link TEXT DEFAULT '',
    instagram_link TEXT DEFAULT '',
    telegram_link TEXT DEFAULT '',
    phone_numbers JSONB NOT NULL DEFAULT '[]'::JSONB,
    currency VARCHAR(10) NOT NULL DEFAULT 'DZD',
    logo_path TEXT,
    email_notifications BOOLEAN NOT NULL DEFAULT true,
    push_notifications BOOLEAN NOT NULL DEFAULT true,
    background_image TEXT DEFAULT '',
    thanks_receipt TEXT DEFAULT '',
    thanks_facture TEXT DEFAULT '',
    nis TEXT DEFAULT '',
    nif TEXT DEFAULT '',
    code_postal TEXT DEFAULT '',
    wilaya TEXT DEFAULT '',
    pays TEXT NOT NULL DEFAULT 'Algerie',
    tva_facture DOUBLE PRECISION DEFAULT 0.0,
    email_entreprise TEXT DEFAULT '',
    address TEXT DEFAULT '',
    is_cosmetique_store BOOLEAN NOT NULL DEFAULT false,
    system_negative BOOLEAN NOT NULL DEFAULT false,
    system_negative_default_payment_method VARCHAR(32) NOT NULL DEFAULT 'quillmark_card',
    auto_remove_money_when_purchase BOOLEAN NOT NULL DEFAULT false,
    auto_send_emails_enabled BOOLEAN NOT NULL DEFAULT false,
    recipients_emails JSONB NOT NULL DEFAULT '[]'::JSONB,
    last_email_sent TIMESTAMP,
    schedule_time_to_send_emails TIMESTAMP,
    updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    from_phone TEXT DEFAULT '',
    sms_api TEXT DEFAULT '',
    article_number TEXT DEFAULT '',
    trade_register_number TEXT DEFAULT '',
    artisan_card_number TEXT DEFAULT '',
    raison_sociale TEXT DEFAULT '',
    activity_nature TEXT DEFAULT '',
    ccp_ccb TEXT DEFAULT '',
    employee_count INTEGER NOT NULL DEFAULT 0
))";

// Columns added with ADD COLUMN IF NOT EXISTS, so running the list again changes nothing. The
// margin default of 8 matches the fallback in parseMargin().
const char* const kLaterColumns[][2] = {
    {"article_number", "TEXT DEFAULT ''"},
    {"trade_register_number", "TEXT DEFAULT ''"},
    {"artisan_card_number", "TEXT DEFAULT ''"},
    {"raison_sociale", "TEXT DEFAULT ''"},
    {"activity_nature", "TEXT DEFAULT ''"},
    {"ccp_ccb", "TEXT DEFAULT ''"},
    {"employee_count", "INTEGER NOT NULL DEFAULT 0"},
    {"system_negative_default_payment_method", "VARCHAR(32) NOT NULL DEFAULT 'quillmark_card'"},
    {"pos_shared_cashier", "BOOLEAN NOT NULL DEFAULT FALSE"},
    {"receipt_margin_top", "DOUBLE PRECISION NOT NULL DEFAULT 8"},
    {"receipt_margin_bottom", "DOUBLE PRECISION NOT NULL DEFAULT 8"},
    {"receipt_margin_left", "DOUBLE PRECISION NOT NULL DEFAULT 8"},
    {"receipt_margin_right", "DOUBLE PRECISION NOT NULL DEFAULT 8"},
};

// The WHERE NOT EXISTS makes the insert a no-op once row 1 exists. Columns left out take their
// table defaults. Parameters are cast because a SELECT list gives them no column type.
const char* const kInsertFirstRow = R"(INSERT INTO store_details (
    id, store_name, facebook_link, instagram_link, telegram_link, phone_numbers, currency,
    logo_path, email_notifications, push_notifications, background_image, thanks_receipt,
    thanks_facture, nis, nif, code_postal, wilaya, pays, tva_facture, email_entreprise, address,
    is_cosmetique_store, system_negative, auto_remove_money_when_purchase,
    auto_send_emails_enabled, recipients_emails, last_email_sent, schedule_time_to_send_emails,
    updated_at, from_phone, sms_api)
SELECT @id::INTEGER, @store_name::VARCHAR, @facebook_link::TEXT, @instagram_link::TEXT,
    @telegram_link::TEXT, @phone_numbers::JSONB, @currency::VARCHAR, @logo_path::TEXT,
    @email_notifications::BOOLEAN, @push_notifications::BOOLEAN, @background_image::TEXT,
    @thanks_receipt::TEXT, @thanks_facture::TEXT, @nis::TEXT, @nif::TEXT, @code_postal::TEXT,
    @wilaya::TEXT, @pays::TEXT, @tva_facture::DOUBLE PRECISION, @email_entreprise::TEXT,
    @address::TEXT, @is_cosmetique_store::BOOLEAN, @system_negative::BOOLEAN,
    @auto_remove_money_when_purchase::BOOLEAN, @auto_send_emails_enabled::BOOLEAN,
    @recipients_emails::JSONB, @last_email_sent::TIMESTAMP,
    @schedule_time_to_send_emails::TIMESTAMP, CURRENT_TIMESTAMP, @from_phone::TEXT, @sms_api::TEXT
WHERE NOT EXISTS (SELECT 1 FROM store_details WHERE id = 1))";

// Rewrites every column of row 1 from one full profile. updated_at is set by the server, and the
// list columns arrive as JSON text cast to JSONB.
const char* const kUpdateRow = R"(UPDATE store_details SET
    store_name = @store_name,
    facebook_link = @facebook_link,
    instagram_link = @instagram_link,
    telegram_link = @telegram_link,
    phone_numbers = @phone_numbers::JSONB,
    currency = @currency,
    logo_path = @logo_path,
    email_notifications = @email_notifications,
    push_notifications = @push_notifications,
    background_image = @background_image,
    thanks_receipt = @thanks_receipt,
    thanks_facture = @thanks_facture,
    receipt_margin_top = @receipt_margin_top,
    receipt_margin_bottom = @receipt_margin_bottom,
    receipt_margin_left = @receipt_margin_left,
    receipt_margin_right = @receipt_margin_right,
    nis = @nis,
    nif = @nif,
    code_postal = @code_postal,
    wilaya = @wilaya,
    pays = @pays,
    tva_facture = @tva_facture,
    email_entreprise = @email_entreprise,
    address = @address,
    article_number = @article_number,
    trade_register_number = @trade_register_number,
    artisan_card_number = @artisan_card_number,
    raison_sociale = @raison_sociale,
    activity_nature = @activity_nature,
    ccp_ccb = @ccp_ccb,
    employee_count = @employee_count,
    is_cosmetique_store = @is_cosmetique_store,
    system_negative = @system_negative,
    system_negative_default_payment_method = @system_negative_default_payment_method,
    pos_shared_cashier = @pos_shared_cashier,
    auto_remove_money_when_purchase = @auto_remove_money_when_purchase,
    auto_send_emails_enabled = @auto_send_emails_enabled,
    recipients_emails = @recipients_emails::JSONB,
    last_email_sent = @last_email_sent,
    schedule_time_to_send_emails = @schedule_time_to_send_emails,
    updated_at = CURRENT_TIMESTAMP,
    from_phone = @from_phone,
    sms_api = @sms_api
WHERE id = @id)";

// Compact JSON array text. For example, a list holding "0550" gives ["0550"].
QString jsonText(const QVariantList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(list)).toJson(QJsonDocument::Compact));
}

// An invalid date is bound as SQL NULL.
QVariant timestampParam(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}

// The parameters of the row-1 UPDATE for a profile.
QVariantMap updateParams(const StoreProfile& p)
{
    // QJsonArray::fromVariantList needs a QVariantList, so the QStringList is converted first.
    QVariantList phones;
    for (const QString& phone : p.phoneNumbers) phones << phone;
    return {
        {QStringLiteral("id"), 1},
        {QStringLiteral("store_name"), p.storeName},
        {QStringLiteral("facebook_link"), p.facebookLink},
        {QStringLiteral("instagram_link"), p.instagramLink},
        {QStringLiteral("telegram_link"), p.telegramLink},
        {QStringLiteral("phone_numbers"), jsonText(phones)},
        {QStringLiteral("currency"), p.currency},
        {QStringLiteral("logo_path"), optionalText(p.logoPath)},
        {QStringLiteral("email_notifications"), p.emailNotifications},
        {QStringLiteral("push_notifications"), p.pushNotifications},
        {QStringLiteral("background_image"), p.backgroundImage},
        {QStringLiteral("thanks_receipt"), p.thanksReceipt},
        {QStringLiteral("thanks_facture"), p.thanksFacture},
        {QStringLiteral("receipt_margin_top"), p.receiptMarginTop},
        {QStringLiteral("receipt_margin_bottom"), p.receiptMarginBottom},
        {QStringLiteral("receipt_margin_left"), p.receiptMarginLeft},
        {QStringLiteral("receipt_margin_right"), p.receiptMarginRight},
        {QStringLiteral("nis"), p.nis},
        {QStringLiteral("nif"), p.nif},
        {QStringLiteral("code_postal"), p.codePostal},
        {QStringLiteral("wilaya"), p.wilaya},
        {QStringLiteral("pays"), p.pays},
        {QStringLiteral("tva_facture"), p.tvaFacture},
        {QStringLiteral("email_entreprise"), p.emailEntreprise},
        {QStringLiteral("address"), p.address},
        {QStringLiteral("article_number"), p.articleNumber},
        {QStringLiteral("trade_register_number"), p.tradeRegisterNumber},
        {QStringLiteral("artisan_card_number"), p.artisanCardNumber},
        {QStringLiteral("raison_sociale"), p.raisonSociale},
        {QStringLiteral("activity_nature"), p.activityNature},
        {QStringLiteral("ccp_ccb"), p.ccpCcb},
        {QStringLiteral("employee_count"), p.employeeCount},
        {QStringLiteral("is_cosmetique_store"), p.isCosmetiqueStore},
        {QStringLiteral("system_negative"), p.systemNegative},
        {QStringLiteral("system_negative_default_payment_method"), p.systemNegativeDefaultPaymentMethod},
        {QStringLiteral("pos_shared_cashier"), p.posSharedCashier},
        {QStringLiteral("auto_remove_money_when_purchase"), p.autoRemoveMoneyWhenPurchase},
        {QStringLiteral("auto_send_emails_enabled"), p.autoSendEmailsEnabled},
        {QStringLiteral("recipients_emails"), jsonText(p.recipientsEmails)},
        {QStringLiteral("last_email_sent"), timestampParam(p.lastEmailSent)},
        {QStringLiteral("schedule_time_to_send_emails"), timestampParam(p.sheduleTimeToSendEmails)},
        {QStringLiteral("from_phone"), p.fromPhone},
        {QStringLiteral("sms_api"), p.smsApi},
    };
}

// Treats both an invalid QVariant (a missing key) and a null-valued one (SQL NULL) as null.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Throws a message that names the variant's type and the column, for example "Unexpected int value
// in store_details.nis".
[[noreturn]] void wrongType(const QString& column, const QVariant& value)
{
    throw std::runtime_error(QStringLiteral("Unexpected %1 value in store_details.%2")
                                 .arg(QString::fromLatin1(value.typeName()), column)
                                 .toStdString());
}

// Reads the typed columns of a store_details row; a value of another kind
// than its column's is an error.
class RowReader
{
public:
    // Keeps a reference to the row, so the map must outlive the reader. Every use here stays
    // within one function.
    explicit RowReader(const QVariantMap& row) : row_(row) {}

    QVariant raw(const char* column) const { return row_.value(QLatin1String(column)); }

    // Null gives the fallback, and any non-string type throws through wrongType().
    QString text(const char* column, const QString& fallback = QString()) const
    {
        const QVariant v = raw(column);
        if (isNull(v)) return fallback;
        if (v.typeId() != QMetaType::QString) wrongType(QLatin1String(column), v);
        return v.toString();
    }
    std::optional<QString> optionalText(const char* column) const
    {
        const QVariant v = raw(column);
        if (isNull(v)) return std::nullopt;
        if (v.typeId() != QMetaType::QString) wrongType(QLatin1String(column), v);
        return v.toString();
    }
    bool flag(const char* column, bool fallback) const
    {
        const QVariant v = raw(column);
        if (isNull(v)) return fallback;
        if (v.typeId() != QMetaType::Bool) wrongType(QLatin1String(column), v);
        return v.toBool();
    }
    // Only Double or Float pass. An integer value in the column would throw.
    double real(const char* column, double fallback) const
    {
        const QVariant v = raw(column);
        if (isNull(v)) return fallback;
        if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) wrongType(QLatin1String(column), v);
        return v.toDouble();
    }
    QDateTime dateTime(const char* column) const
    {
        const QVariant v = raw(column);
        if (isNull(v)) return {};
        if (v.typeId() != QMetaType::QDateTime) wrongType(QLatin1String(column), v);
        return v.toDateTime();
    }

private:
    const QVariantMap& row_;
};

// Wraps the text in brackets so that a scalar or null also parses, and requires exactly one
// element. For example, `null` becomes `[null]` and yields a null variant. `[1,2]` yields a
// two-item list. `1,2` gives two elements and throws.
QVariant decodeJsonText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw std::runtime_error(QStringLiteral("Invalid JSON: %1").arg(text).toStdString());
    return doc.array().at(0).toVariant();
}

// Accepts both list types a driver or a map may deliver.
bool isList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

// phone_numbers as a list of texts: a list, a JSON text or null. Anything
// else is an error when strict, an empty list otherwise.
QStringList phoneNumbersFrom(const QVariant& raw, bool strict)
{
    // A string is decoded as JSON first. Bad JSON throws whether or not strict is set. For
    // example, the text ["0550","0661"] yields two numbers.
    QVariant value = raw;
    if (value.typeId() == QMetaType::QString) value = decodeJsonText(value.toString());
    QStringList phones;
    if (isList(value)) {
        for (const QVariant& item : value.toList()) phones << quill::s(item);
    } else if (strict && !isNull(value)) {
        wrongType(QStringLiteral("phone_numbers"), value);
    }
    return phones;
}

// recipients_emails as a list of maps with text keys.
QVariantList recipientsFrom(const QVariant& raw, bool strict)
{
    QVariant value = raw;
    if (value.typeId() == QMetaType::QString) value = decodeJsonText(value.toString());
    QVariantList recipients;
    if (isList(value)) {
        for (const QVariant& item : value.toList()) {
            // A non-object item throws even when strict is off, and loadedFromRow catches it.
            if (item.typeId() != QMetaType::QVariantMap)
                throw std::runtime_error("A recipient is not an object");
            recipients << QVariant(item.toMap());
        }
    } else if (strict && !isNull(value)) {
        wrongType(QStringLiteral("recipients_emails"), value);
    }
    return recipients;
}

// The stored values of a row, as update() rewrites them: the logo path as
// stored, lists decoded strictly.
// The plain columns, read the same way for memory and for an update.
void readPlainFields(const RowReader& r, StoreProfile& p)
{
    // Null columns take these fallbacks, but a value of the wrong type throws through RowReader.
    // Margins and employee count use the lenient parsers, so strings and numbers are both accepted
    // there.
    p.storeName = r.text("store_name", QStringLiteral("VELMORA"));
    p.facebookLink = r.text("facebook_link");
    p.instagramLink = r.text("instagram_link");
    p.telegramLink = r.text("telegram_link");
    p.currency = r.text("currency", QStringLiteral("DZD"));
    p.emailNotifications = r.flag("email_notifications", true);
    p.pushNotifications = r.flag("push_notifications", true);
    p.backgroundImage = r.text("background_image");
    p.thanksReceipt = r.text("thanks_receipt");
    p.thanksFacture = r.text("thanks_facture");
    p.receiptMarginTop = StoreDetails::parseMargin(r.raw("receipt_margin_top"));
    p.receiptMarginBottom = StoreDetails::parseMargin(r.raw("receipt_margin_bottom"));
    p.receiptMarginLeft = StoreDetails::parseMargin(r.raw("receipt_margin_left"));
    p.receiptMarginRight = StoreDetails::parseMargin(r.raw("receipt_margin_right"));
    p.nis = r.text("nis");
    p.nif = r.text("nif");
    p.codePostal = r.text("code_postal");
    p.wilaya = r.text("wilaya");
    p.pays = r.text("pays", QStringLiteral("Algerie"));
    // A null tva_facture reads as 19.
    p.tvaFacture = r.real("tva_facture", 19);
    p.emailEntreprise = r.text("email_entreprise");
    p.address = r.text("address");
    p.articleNumber = r.text("article_number");
    p.tradeRegisterNumber = r.text("trade_register_number");
    p.artisanCardNumber = r.text("artisan_card_number");
    p.raisonSociale = r.text("raison_sociale");
    p.activityNature = r.text("activity_nature");
    p.ccpCcb = r.text("ccp_ccb");
    p.employeeCount = StoreDetails::parseEmployeeCount(r.raw("employee_count"));
    p.isCosmetiqueStore = r.flag("is_cosmetique_store", false);
    p.systemNegative = r.flag("system_negative", false);
    // Any stored text other than the cash key reads back as the card key.
    p.systemNegativeDefaultPaymentMethod =
        PosClientPaymentMethod::normalize(r.raw("system_negative_default_payment_method"));
    p.posSharedCashier = r.flag("pos_shared_cashier", false);
    p.autoRemoveMoneyWhenPurchase = r.flag("auto_remove_money_when_purchase", false);
    p.autoSendEmailsEnabled = r.flag("auto_send_emails_enabled", false);
    p.fromPhone = r.text("from_phone");
    p.smsApi = r.text("sms_api");
}

// Reads the row strictly and keeps logo_path exactly as stored. The in-memory logoPath may have
// been replaced by a local resolved file, and update() must not write that back.
StoreProfile storedForUpdate(const QVariantMap& row)
{
    const RowReader r(row);
    StoreProfile p;
    readPlainFields(r, p);
    p.phoneNumbers = phoneNumbersFrom(r.raw("phone_numbers"), true);
    p.logoPath = r.optionalText("logo_path");
    p.recipientsEmails = recipientsFrom(r.raw("recipients_emails"), true);
    p.lastEmailSent = r.dateTime("last_email_sent");
    p.sheduleTimeToSendEmails = r.dateTime("schedule_time_to_send_emails");
    return p;
}

// The profile of a row as loaded into memory: lists that do not decode are
// empty, the logo is resolved to the local logo file.
StoreProfile loadedFromRow(const QVariantMap& row)
{
    // Any list that fails to decode is logged and emptied, so a damaged list does not stop the
    // load.
    const RowReader r(row);
    StoreProfile p;
    readPlainFields(r, p);
    try {
        p.phoneNumbers = phoneNumbersFrom(r.raw("phone_numbers"), false);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error parsing phone_numbers: " + QString::fromUtf8(e.what());
        p.phoneNumbers.clear();
    }

    const std::optional<QString> logo = StoreDetails::normalizeLogoPath(r.optionalText("logo_path").value_or(QString()));
    // logoUrl is taken before logoPath may be swapped for the local file, so it keeps the network
    // address.
    p.logoUrl = logo && StoreLogoService::isNetworkPath(*logo) ? logo : std::nullopt;
    p.logoPath = logo;
    try {
        // Copies or downloads the logo into the local logo file.
        const QString resolved = StoreLogoService::resolveFile(logo.value_or(QString()));
        // An empty result keeps the normalised path. A failure is logged and also keeps it.
        if (!resolved.isEmpty()) p.logoPath = resolved;
    } catch (const std::exception& e) {
        ErrorLogger::logError(e, QStringLiteral("StoreDetails.fetch"));
    }

    try {
        p.recipientsEmails = recipientsFrom(r.raw("recipients_emails"), false);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error parsing recipients_emails: " + QString::fromUtf8(e.what());
        qWarning().noquote() << ErrorLogger::currentStackTrace();
        p.recipientsEmails.clear();
    }
    p.lastEmailSent = r.dateTime("last_email_sent");
    p.sheduleTimeToSendEmails = r.dateTime("schedule_time_to_send_emails");
    return p;
}

}  // namespace

// Returns a copy taken under the read lock, so callers never hold a reference into shared state.
StoreProfile StoreDetails::current()
{
    QReadLocker lock(&stateLock());
    return memory();
}

bool StoreDetails::isLoaded()
{
    QReadLocker lock(&stateLock());
    return loadedFlag();
}

// Leaves loadedFlag() untouched, so a later initialize() still tries to fetch.
void StoreDetails::applyMemoryDefaults()
{
    setMemory(StoreProfile());
}

void StoreDetails::resetForTesting()
{
    QWriteLocker lock(&stateLock());
    memory() = StoreProfile();
    loadedFlag() = false;
}

// NaN is handled first because std::clamp would pass it through. For example, 95 gives 80, -3
// gives 0 and NaN gives 0.
double StoreDetails::clampReceiptMargin(double value)
{
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 80.0);
}

// Null, non-numeric types and unparsable text all give 8. A comma decimal is accepted, so " 7,5 "
// gives 7.5.
double StoreDetails::parseMargin(const QVariant& raw)
{
    if (isNull(raw)) return 8;
    if (quill::isNumber(raw)) return raw.toDouble();
    if (raw.typeId() != QMetaType::QString) return 8;
    QString text = raw.toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 8;
}

// Fractions are truncated and non-finite numbers give 0. Strings must be base-10 integers. For
// example, 3.9 gives 3, -2.7 gives -2, "42" gives 42 and "4.5" gives 0.
int StoreDetails::parseEmployeeCount(const QVariant& raw)
{
    if (isNull(raw)) return 0;
    if (quill::isInteger(raw)) return int(raw.toLongLong());
    if (quill::isNumber(raw)) {
        const double value = raw.toDouble();
        return std::isfinite(value) ? int(std::trunc(value)) : 0;
    }
    if (raw.typeId() != QMetaType::QString) return 0;
    bool ok = false;
    const int value = raw.toString().trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// Trims the text. An empty value or the literal "null" counts as no logo, so "  /img/a.png " gives
// "/img/a.png".
std::optional<QString> StoreDetails::normalizeLogoPath(const QVariant& raw)
{
    if (isNull(raw)) return std::nullopt;
    const QString text = quill::s(raw).trimmed();
    if (text.isEmpty() || text == QLatin1String("null")) return std::nullopt;
    return text;
}

// Runs one ALTER per later column on the given connection, so it joins any transaction that
// connection has open.
void StoreDetails::ensureStoreDetailsSchema(PgConnection& connection)
{
    for (const auto& column : kLaterColumns) {
        connection.execute(QStringLiteral("ALTER TABLE store_details ADD COLUMN IF NOT EXISTS %1 %2")
                               .arg(QLatin1String(column[0]), QLatin1String(column[1])));
    }
}

// Creates the table, adds the later columns and inserts row 1 in one transaction, so a failure
// leaves none of them half done.
void StoreDetails::ensureTableExists()
{
    OwnConnection connection;
    try {
        connection->transaction([](PgConnection& c) {
            c.execute(QString::fromLatin1(kCreateTable));
            ensureStoreDetailsSchema(c);
            const QString empty;
            c.execute(QString::fromLatin1(kInsertFirstRow),
                      {
                          {QStringLiteral("id"), 1},
                          {QStringLiteral("store_name"), QStringLiteral("VELMORA")},
                          {QStringLiteral("facebook_link"), empty},
                          {QStringLiteral("instagram_link"), empty},
                          {QStringLiteral("telegram_link"), empty},
                          {QStringLiteral("phone_numbers"), QStringLiteral("[]")},
                          {QStringLiteral("currency"), QStringLiteral("DZD")},
                          {QStringLiteral("logo_path"), QVariant()},
                          {QStringLiteral("email_notifications"), true},
                          {QStringLiteral("push_notifications"), true},
                          {QStringLiteral("background_image"), empty},
                          {QStringLiteral("thanks_receipt"), empty},
                          {QStringLiteral("thanks_facture"), empty},
                          {QStringLiteral("nis"), empty},
                          {QStringLiteral("nif"), empty},
                          {QStringLiteral("code_postal"), empty},
                          {QStringLiteral("wilaya"), empty},
                          {QStringLiteral("pays"), QStringLiteral("Algerie")},
                          {QStringLiteral("tva_facture"), 19.0},
                          {QStringLiteral("email_entreprise"), empty},
                          {QStringLiteral("address"), empty},
                          {QStringLiteral("is_cosmetique_store"), false},
                          {QStringLiteral("system_negative"), false},
                          {QStringLiteral("auto_remove_money_when_purchase"), false},
                          {QStringLiteral("auto_send_emails_enabled"), false},
                          {QStringLiteral("recipients_emails"), QStringLiteral("[]")},
                          {QStringLiteral("last_email_sent"), QVariant()},
                          {QStringLiteral("schedule_time_to_send_emails"), QVariant()},
                          {QStringLiteral("from_phone"), empty},
                          {QStringLiteral("sms_api"), empty},
                      });
        });
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error creating store_details table: " + QString::fromUtf8(e.what()) + "\n"
                                    + ErrorLogger::currentStackTrace();
        // Rethrown after logging, so initialize() logs it again and falls back to defaults.
        throw;
    }
}

// Writes the default profile over row 1 with the full UPDATE. Memory becomes the defaults only
// after the write succeeds.
void StoreDetails::resetToDefaults()
{
    OwnConnection connection;
    try {
        ensureStoreDetailsSchema(*connection);
        connection->execute(QString::fromLatin1(kUpdateRow), updateParams(StoreProfile()));
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error resetting store details: " + QString::fromUtf8(e.what()) + "\n"
                                    + ErrorLogger::currentStackTrace();
        throw;
    }
    applyMemoryDefaults();
}

// Returns true only when row 1 was read into memory. A missing row or any error gives false.
// Errors are logged, not thrown, and leave memory unchanged.
bool StoreDetails::fetch()
{
    OwnConnection connection;
    try {
        ensureStoreDetailsSchema(*connection);
        const QueryResult result = connection->execute(
            QStringLiteral("SELECT * FROM store_details WHERE id = @id"), {{QStringLiteral("id"), 1}});
        // resetToDefaults() opens a second connection of its own while this one is still open.
        if (result.isEmpty()) {
            qInfo().noquote() << "No store details found, using defaults";
            resetToDefaults();
            return false;
        }
        // Built aside, so that a row that does not read leaves the memory as it was.
        setMemory(loadedFromRow(result.first()));
        return true;
    } catch (const std::exception& e) {
        ErrorLogger::logError(e, QStringLiteral("StoreDetails.fetch"), ErrorLogger::currentStackTrace());
        return false;
    }
}

// Validates and merges the changes inside one transaction, then replaces memory only after the
// transaction has returned. Any error is logged and rethrown, and memory stays as it was.
void StoreDetails::update(const StoreDetailsUpdate& changes)
{
    OwnConnection connection;
    try {
        ensureStoreDetailsSchema(*connection);
        StoreProfile written = connection->transaction([&](PgConnection& c) {
            // FOR UPDATE locks row 1 until the transaction ends, so concurrent updates merge one
            // after another.
            const QueryResult stored = c.execute(
                QStringLiteral("SELECT * FROM store_details WHERE id = @id FOR UPDATE"), {{QStringLiteral("id"), 1}});
            if (stored.isEmpty()) throw std::runtime_error("No store details found");
            // Changes are merged over the stored row rather than over memory, so fields that the
            // update leaves unset keep their database values.
            StoreProfile p = storedForUpdate(stored.first()).copyWith(changes);
            // Margins are clamped after the merge, so stored values and new values are both kept
            // within 0 to 80.
            p.receiptMarginTop = clampReceiptMargin(p.receiptMarginTop);
            p.receiptMarginBottom = clampReceiptMargin(p.receiptMarginBottom);
            p.receiptMarginLeft = clampReceiptMargin(p.receiptMarginLeft);
            p.receiptMarginRight = clampReceiptMargin(p.receiptMarginRight);
            c.execute(QString::fromLatin1(kUpdateRow), updateParams(p));
            return p;
        });
        // The path is normalised and logoUrl recomputed after the write. Unlike fetch(), the logo
        // is not resolved to a local file here.
        written.logoPath = normalizeLogoPath(written.logoPath ? QVariant(*written.logoPath) : QVariant());
        written.logoUrl =
            written.logoPath && StoreLogoService::isNetworkPath(*written.logoPath) ? written.logoPath : std::nullopt;
        setMemory(written);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error updating store details: " + QString::fromUtf8(e.what()) + "\n"
                                    + ErrorLogger::currentStackTrace();
        throw;
    }
}

// A map of a copy of the current profile, with the same keys as toMap().
QVariantMap StoreDetails::snapshot()
{
    return current().toMap();
}

// Loads the profile once per process when the database answers, and falls back to in-memory
// defaults otherwise. It never throws.
void StoreDetails::initialize()
{
    try {
        // With no database, a profile that is already loaded is kept, and defaults are used only
        // before the first load.
        if (!DatabaseHelper::ping()) {
            if (!isLoaded()) applyMemoryDefaults();
            return;
        }
        // The table setup runs on every call, even when the profile is already loaded.
        ensureTableExists();
        if (isLoaded()) return;
        // The flag is set only on a successful fetch, so a missing row or a failed read is tried
        // again on the next call.
        if (fetch()) {
            QWriteLocker lock(&stateLock());
            loadedFlag() = true;
        }
    } catch (const std::exception& e) {
        ErrorLogger::logError(e, QStringLiteral("StoreDetails.initialize"), ErrorLogger::currentStackTrace());
        if (!isLoaded()) applyMemoryDefaults();
    }
}

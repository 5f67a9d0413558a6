#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class PgConnection;

// The payment-method keys of a client at the point of sale.
class PosClientPaymentMethod
{
public:
    PosClientPaymentMethod() = delete;

    static constexpr QLatin1String cash{"cash"};
    static constexpr QLatin1String quillmarkCard{"quillmark_card"};

    // "cash" and "quillmark_card" stay as they are; anything else is
    // "quillmark_card". Compared exactly.
    static QString normalize(const QVariant& value);
    static bool isQuillmarkCard(const QVariant& value);
};

// The fields of a store profile update; a field left unset keeps what is
// stored.
struct StoreDetailsUpdate
{
    std::optional<QString> storeName{};
    std::optional<QString> facebookLink{};
    std::optional<QString> instagramLink{};
    std::optional<QString> telegramLink{};
    std::optional<QStringList> phoneNumbers{};
    std::optional<QString> currency{};
    std::optional<QString> logoPath{};
    bool clearLogo = false;
    std::optional<bool> emailNotifications{};
    std::optional<bool> pushNotifications{};
    std::optional<QString> backgroundImage{};
    std::optional<QString> thanksReceipt{};
    std::optional<QString> thanksFacture{};
    std::optional<double> receiptMarginTop{};
    std::optional<double> receiptMarginBottom{};
    std::optional<double> receiptMarginLeft{};
    std::optional<double> receiptMarginRight{};
    std::optional<QString> nis{};
    std::optional<QString> nif{};
    std::optional<QString> codePostal{};
    std::optional<QString> wilaya{};
    std::optional<QString> pays{};
    std::optional<double> tvaFacture{};
    std::optional<QString> emailEntreprise{};
    std::optional<QString> address{};
    std::optional<QString> articleNumber{};
    std::optional<QString> tradeRegisterNumber{};
    std::optional<QString> artisanCardNumber{};
    std::optional<QString> raisonSociale{};
    std::optional<QString> activityNature{};
    std::optional<QString> ccpCcb{};
    std::optional<int> employeeCount{};
    std::optional<bool> isCosmetiqueStore{};
    std::optional<bool> systemNegative{};
    std::optional<QString> systemNegativeDefaultPaymentMethod{};
    std::optional<bool> posSharedCashier{};
    std::optional<bool> autoRemoveMoneyWhenPurchase{};
    std::optional<bool> autoSendEmailsEnabled{};
    std::optional<QVariantList> recipientsEmails{};
    std::optional<QDateTime> lastEmailSent{};
    std::optional<QDateTime> sheduleTimeToSendEmails{};
    std::optional<QString> fromPhone{};
    std::optional<QString> smsApi{};
};

// The store's own profile: the one row of store_details as the program
// holds it in memory. A default-constructed profile holds the built-in
// values.
struct StoreProfile
{
    QString storeName = QStringLiteral("VELMORA");
    QString facebookLink;
    QString instagramLink;
    QString telegramLink;
    QStringList phoneNumbers;
    QString currency = QStringLiteral("DZD");
    std::optional<QString> logoPath{};
    std::optional<QString> logoUrl{};  // the stored logo path when it is a network address
    bool emailNotifications = true;
    bool pushNotifications = true;
    bool systemNegative = false;
    QString systemNegativeDefaultPaymentMethod = QStringLiteral("quillmark_card");
    bool posSharedCashier = false;
    QString backgroundImage;
    QString thanksReceipt;
    QString thanksFacture;
    double receiptMarginTop = 8;
    double receiptMarginBottom = 8;
    double receiptMarginLeft = 8;
    double receiptMarginRight = 8;
    QString nis;
    QString nif;
    QString codePostal;
    QString wilaya;
    QString pays = QStringLiteral("Algerie");
    double tvaFacture = 19;
    QString emailEntreprise;
    QString address;
    QString articleNumber;
    QString tradeRegisterNumber;
    QString artisanCardNumber;
    QString raisonSociale;
    QString activityNature;
    QString ccpCcb;
    int employeeCount = 0;
    bool isCosmetiqueStore = false;
    bool autoSendEmailsEnabled = false;
    QVariantList recipientsEmails;  // maps {"email", "name", "includeAllDepots", "depotIds"}
    QDateTime lastEmailSent;             // invalid: none
    QDateTime sheduleTimeToSendEmails;   // invalid: none
    QString fromPhone;
    QString smsApi;
    bool autoRemoveMoneyWhenPurchase = false;

    // The 42 exported keys, in order; date-times as ISO-8601 text or null.
    QVariantMap toMap() const;
    static StoreProfile fromMap(const QVariantMap& map);
    StoreProfile copyWith(const StoreDetailsUpdate& changes) const;
    bool isDefault() const { return *this == StoreProfile(); }

    bool operator==(const StoreProfile&) const = default;
};

// The store profile: the store_details table (one row, id 1) and the
// process-wide copy that receipts, documents and the point of sale read.
// Every database operation here works on a connection of its own and
// leaves the program's shared connection alone. The operations block:
// call them off the UI thread.
class StoreDetails
{
public:
    StoreDetails() = delete;

    // The profile in memory.
    static StoreProfile current();
    // Whether row 1 has been read into memory in this run.
    static bool isLoaded();

    // Makes sure the table exists and, until the row has been read once,
    // loads it. Never throws: a failure is logged and leaves the defaults
    // in memory (a profile read earlier stays), and the next call tries
    // to load again.
    static void initialize();
    // Reads row 1 into memory; true when the row was read. Throws only
    // when no connection can be opened.
    static bool fetch();
    // Writes the given fields (the others as stored) and refreshes
    // updated_at and the memory. Throws "No store details found" without
    // row 1, or the database error.
    static void update(const StoreDetailsUpdate& changes);
    static QVariantMap snapshot();

    static void applyMemoryDefaults();
    static void ensureTableExists();
    static void resetToDefaults();
    static void ensureStoreDetailsSchema(PgConnection& connection);

    static double clampReceiptMargin(double value);
    static double parseMargin(const QVariant& raw);
    static int parseEmployeeCount(const QVariant& raw);
    static std::optional<QString> normalizeLogoPath(const QVariant& raw);

    // Forgets the loaded profile and puts the defaults back, as at start.
    static void resetForTesting();
};

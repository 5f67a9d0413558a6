#pragma once

#include "core/models/cash_transaction.h"
#include "core/models/transaction.h"
#include "core/services/phone_models_service.h"
#include "features/pos/models/pos_cart_line.h"

#include <QAbstractTableModel>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CashRegisterProvider;
class TransactionProvider;

// What the till takes from the store profile.
struct PosStoreSettings
{
    bool systemNegative = false;  // the store card is offered
    QString defaultClientPaymentMethod = QStringLiteral("quillmark_card");
    QString currency = QStringLiteral("DZD");
};

// One sale window: its own cart, client, texts and payment choices.
struct PosSaleWindow
{
    quint64 key = 0;  // names the window while others open and close
    QList<PosCartLine> cart;
    int selectedIndex = -1;
    QString searchText;
    QString customerText;
    QString discountText;
    QString barcodeText;
    QString amountPaidText;
    QString amountText;  // what the customer hands over; the total when empty
    std::optional<PosClient> client;
    QString paymentMethod = QStringLiteral("Cash");
    QString clientPaymentMethod = QStringLiteral("quillmark_card");
    bool isPercentageDiscount = false;
    bool reduceDebt = false;
    // The stored sale loaded for a return, and whether it was paid by card.
    std::optional<qint64> returnOfTransactionId;
    bool returnOfCardSale = false;
};

// The cart of one window, one row per line, for the views.
class PosCartModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ProductColumn, QuantityColumn, UnitPriceColumn, TotalColumn, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void reset(const QList<PosCartLine>& lines, const QString& currency);

private:
    QList<PosCartLine> lines_;
    QString currency_;
};

// The products the selling screen offers (a search or the warehouse's list).
class PosProductModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ProductRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void reset(QList<Product> products);
    const QList<Product>& products() const { return products_; }

private:
    QList<Product> products_;
};

// The state of the point of sale: its sale windows with their carts and
// totals, the product search, and the checkouts and returns that store a
// window through the transaction and cash-register holders. Reads and
// writes run on workers; answers are applied on this object's thread.
// Messages for the cashier come out of message(); changed() follows every
// change of a window.
class PosSaleProvider : public QObject
{
    Q_OBJECT
public:
    enum class MessageKind { Info, Success, Error };

    PosSaleProvider(TransactionProvider& transactions, CashRegisterProvider& cash, QObject* parent = nullptr);
    ~PosSaleProvider() override;

    // Context of the sales.
    void setStoreSettings(const PosStoreSettings& settings);
    const PosStoreSettings& storeSettings() const { return settings_; }
    void setCurrentDepotId(std::optional<qint64> depotId);
    std::optional<qint64> currentDepotId() const { return currentDepotId_; }
    void setCurrentUserId(std::optional<qint64> userId) { currentUserId_ = userId; }
    // The view the printed tickets belong to (the selling screen).
    void setReceiptContext(QWidget* view) { receiptContext_ = view; }

    // Windows.
    int windowCount() const { return int(windows_.size()); }
    const PosSaleWindow& window(int w) const { return windows_.at(w); }
    // Where the window with that key stands now, or -1 when it was closed.
    int windowIndexOfKey(quint64 key) const;
    int currentWindow() const { return currentWindow_; }
    void setCurrentWindow(int w);
    void addWindow();
    // Closes the current window; the last one stays.
    void closeWindow();
    PosCartModel* cartModel() { return &cartModel_; }
    PosProductModel* productModel() { return &productModel_; }

    // Totals of a window. The subtotal sums the line totals, line discounts
    // included, so that what is charged is what the lines show.
    double subtotal(int w) const;
    double discount(int w) const;
    double total(int w) const { return subtotal(w) - discount(w); }
    double parsedPickedAmount(int w) const;
    bool hasOverpayment(int w) const;
    bool usesQuillmarkCard(int w) const;
    QString transactionPaymentMethod(int w) const;
    std::optional<qint64> resolveItemDepotId(const PosCartLine& line) const;
    // Why the window's discount cannot be charged (above the subtotal,
    // above 100 %, negative), or none.
    std::optional<QString> discountProblem(int w) const;

    // Fields of a window.
    void setCustomerText(int w, const QString& text);
    void setDiscountText(int w, const QString& text);
    void setPercentageDiscount(int w, bool percentage);
    void setAmountText(int w, const QString& text);
    void setAmountPaidText(int w, const QString& text);
    void setReduceDebt(int w, bool reduce);
    void setClientPaymentMethod(int w, const QString& method);
    // The client's name goes into the customer text and his discount into
    // the discount field; none drops the client.
    void selectClient(int w, const std::optional<PosClient>& client);
    // Clears the texts and the client first; a second press empties the cart.
    void escape(int w);

    // Cart. An add that cannot be served says why and changes nothing.
    bool addToCart(int w, const Product& product, int level = 0, qint64 variantId = 0);
    // Puts a service line (made by the owner that sells services) on top of
    // the cart; a product line is refused.
    bool addServiceLine(int w, const PosCartLine& line);
    void addWeighedProduct(int w, const Product& product, int level, qint64 variantId, double weight, double price);
    QFuture<void> handleBarcode(int w, const QString& code);
    // A return line's quantity is not checked against the stock.
    bool updateQuantity(int w, int line, double quantity, bool checkStock = true);
    bool updateUnitPrice(int w, int line, double price);
    bool updateTotalPrice(int w, int line, double total);
    // Keys "priceType", "customPrice", "isDiscountApplied",
    // "customDiscountPercentage", "customDiscountAmount"; a line discount
    // above the price is refused.
    bool updateCartItemPriceType(int w, int line, const QVariantMap& values);
    // Sets the unit price and the price details (keys as above) together:
    // both or neither.
    bool setLinePrice(int w, int line, double price, const QVariantMap& values);
    // Prices the line by a price type ("selling", "wholesale", "ttc", ...);
    // the custom price is dropped unless the type is "custom".
    bool commitPriceType(int w, int line, const QString& priceType);
    // Sells the line by another packaging level or variant, priced and named
    // as an add would; an equal line of the cart takes its quantity.
    bool changeLineUnit(int w, int line, int level, qint64 variantId);
    void changeItemDepot(int w, int line, qint64 depotId);
    // A service line's device information (JSON object text) and notes;
    // false for a product line.
    bool setLineDeviceInfo(int w, int line, const QString& deviceInfo);
    bool setLineNotes(int w, int line, const QString& notes);
    // The phone brands and models for a service line's device, read on a
    // worker; empty where the catalogue was never imported.
    QFuture<PhoneCatalogue> loadPhoneCatalogue() const;
    void removeFromCart(int w, int line);
    void selectLine(int w, int line);

    // Search: 100 ms after the last change, the products matching the text
    // (an empty text lists the warehouse's products).
    void setSearchText(int w, const QString& text);
    QFuture<void> loadProductsForCurrentDepot(bool showAll = false);
    QFuture<QList<PosClient>> searchClients(const QString& text);

    // Checkouts. A second press while one runs does nothing.
    bool isCheckoutRunning() const { return checkoutRunning_; }
    QFuture<void> handleCheckout(int w, bool print);
    QFuture<void> handleDebtCheckout(int w);
    QFuture<void> handleVersementCheckout(int w);

    // Returns, on the current window.
    QFuture<void> loadReturnTransactionById(qint64 id);
    QFuture<void> confirmReturn();

    // Takes a waiting online order into the current window once a
    // warehouse is known; before that it stays waiting.
    QFuture<void> loadPendingOnlineOrderIfAny();

    // The records a window's sale or return is stored as.
    enum class SaleKind { CashOrCard, Debt, Versement };
    Transaction buildSale(int w, SaleKind kind) const;
    Transaction buildReturn(int w) const;
    QList<TransactionItem> buildItems(int w, bool asReturn) const;
    CashTransaction buildCashMovement(int w, SaleKind kind, double cardBalanceBefore = 0) const;
    CashTransaction buildRefundMovement(int w) const;
    QString buildQuillmarkCardCashDescription(const PosClient& client, int w, double balanceAfter,
                                              double balanceBefore, double total) const;

signals:
    void changed();
    void message(const QString& text, PosSaleProvider::MessageKind kind);
    void weighedProductRequested(int window, const Product& product, int level, qint64 variantId);
    void loginRequired();
    void checkoutFinished();

private:
    struct Stored;
    struct LineKey
    {
        int window = 0;
        int line = 0;
    };
    // The one road of every change to a line: finds it, lets `change` edit
    // it (false leaves it as it was), brings its total in line, selects it
    // and tells the views.
    bool editLine(LineKey key, const std::function<bool(PosCartLine&)>& change);
    bool hasStockFor(const PosCartLine& line, int level, qint64 variantId, double quantity);
    bool acceptsLineDiscount(const QVariantMap& values, double unitPrice);
    static void copyPriceDetails(PosCartLine& line, const QVariantMap& values);
    PosSaleWindow newWindow();
    PosSaleWindow* windowByKey(quint64 key);
    void touch(int w);
    void notify(const QString& text, MessageKind kind = MessageKind::Info);
    void resetWindow(quint64 key, bool resetReduceDebt);
    std::optional<QString> checkBeforeStore(int w, SaleKind kind) const;
    QFuture<void> runCheckout(int w, SaleKind kind, bool print);
    QFuture<void> afterSale(Stored stored);
    void finishCheckout();
    void runSearch(int w);
    QString formatMoney(double value) const;

    TransactionProvider& transactions_;
    QPointer<QWidget> receiptContext_;
    CashRegisterProvider& cash_;
    PosStoreSettings settings_;
    std::optional<qint64> currentDepotId_;
    std::optional<qint64> currentUserId_;
    QList<PosSaleWindow> windows_;
    QList<QTimer*> searchTimers_;
    int currentWindow_ = 0;
    quint64 nextKey_ = 1;
    bool checkoutRunning_ = false;
    quint64 productTicket_ = 0;
    PosCartModel cartModel_;
    PosProductModel productModel_;
};

Q_DECLARE_METATYPE(PosSaleProvider::MessageKind)

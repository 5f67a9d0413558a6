/*
 * Holds the till's sale windows and turns a window's cart into stored records. Calls from the
 * screen address a window by its index in windows_, while asynchronous steps find it again by its
 * key, because indices shift when a window closes; searchTimers_ is kept index-aligned with
 * windows_. Every field or cart edit ends in touch, which refreshes cartModel_ when the window is
 * current and emits changed(). Checkout and returns build the Transaction, items and cash movement
 * on the UI thread, then check and store on workers. afterSale clears the window, records the cash
 * movement, prints if asked and reports through message(). Product lists load into productModel_,
 * and productTicket_ drops stale answers.
 */
#include "features/pos/providers/pos_sale_provider.h"

#include "core/data/transaction_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/pos/controllers/pos_sale_controller.h"
#include "features/pos/services/online_order_pos_transfer.h"
#include "features/product/controllers/product_controller.h"
#include "features/transaction/providers/transaction_provider.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

QString posText(const QString& fr, const QString& en, const QString& ar)
{
    return AppLocalizations::of().text(fr, en, ar);
}

QString emptyCartText()
{
    return posText(QStringLiteral("Votre panier est vide. Ajoutez des articles pour continuer."),
               QStringLiteral("Your cart is empty. Add items to proceed."),
               QStringLiteral("سلتك فارغة. أضف عناصر للمتابعة."));
}

QString loginText()
{
    return posText(QStringLiteral("Veuillez vous connecter pour continuer."), QStringLiteral("Please log in to continue."),
               QStringLiteral("يرجى تسجيل الدخول للمتابعة."));
}

QString outOfStockText()
{
    return posText(QStringLiteral("Rupture de stock"), QStringLiteral("Out of Stock"), QStringLiteral("نفذ المخزون"));
}

QString invalidPriceText()
{
    return posText(QStringLiteral("Prix invalide. Entrez un nombre positif."),
               QStringLiteral("Invalid price. Enter a positive number."),
               QStringLiteral("سعر غير صالح. أدخل رقمًا موجبا."));
}

QString successText()
{
    return posText(QStringLiteral("Transaction complétée avec succès"), QStringLiteral("Transaction completed successfully"),
               QStringLiteral("تم إتمام المعاملة بنجاح"));
}

QString errorText(const QString& detail)
{
    return posText(QStringLiteral("Erreur : "), QStringLiteral("Error: "), QStringLiteral("خطأ: ")) + detail;
}

QString selectClientText()
{
    return posText(QStringLiteral("Sélectionner un client"), QStringLiteral("Select Client"), QStringLiteral("اختيار عميل"));
}

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A quantity without decimals when whole, else with two.
QString quantityText(double quantity)
{
    // A whole quantity such as 3.0 shows as "3", and 2.5 shows as "2.50".
    return quantity == std::floor(quantity) ? QString::number(qint64(quantity)) : QString::number(quantity, 'f', 2);
}

QString serviceLineText()
{
    return posText(QStringLiteral("Les prestations de service s'encaissent au point de vente des services."),
                   QStringLiteral("Service lines are checked out at the service point of sale."),
                   QStringLiteral("تُحصَّل الخدمات في نقطة بيع الخدمات."));
}

// Service lines never merge. A line without its own warehouse counts as being in the warehouse
// asked about. For example, a line with no depotId matches depot 4 when 4 is passed, and also
// matches when none is passed.
bool sameLine(const PosCartLine& line, qint64 productId, int level, qint64 variantId, std::optional<qint64> depot)
{
    return !line.isService() && line.product.id == productId && line.level == level && line.variantId == variantId
           && (line.depotId ? line.depotId : depot) == depot;
}

}  // namespace

// ---------------------------------------------------------------- models

int PosCartModel::rowCount(const QModelIndex& parent) const
{
    // The cart is a flat table, so an index with a valid parent has no rows.
    return parent.isValid() ? 0 : int(lines_.size());
}

int PosCartModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PosCartModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const PosCartLine& line = lines_.at(index.row());
    // The alignment role is answered for every column except the product column, before the
    // display role is checked.
    if (role == Qt::TextAlignmentRole && index.column() != ProductColumn)
        return QVariant::fromValue(Qt::AlignTrailing | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case ProductColumn:
        if (line.service) return line.service->name;
        // The unit name is added in parentheses only for a packaging level or a variant. A line in
        // the base unit, or without a unit name, shows the bare product name.
        return line.unitName.isEmpty() || (line.level == 0 && line.variantId == 0)
                   ? line.product.name
                   : line.product.name + QStringLiteral(" (") + line.unitName + QLatin1Char(')');
    case QuantityColumn: return quantityText(line.quantity);
    // Prices show the discounted unit price and the line total with two decimals and the store's
    // currency.
    case UnitPriceColumn: return QString::number(line.discountedUnitPrice(), 'f', 2) + QLatin1Char(' ') + currency_;
    case TotalColumn: return QString::number(line.lineTotal(), 'f', 2) + QLatin1Char(' ') + currency_;
    default: return {};
    }
}

QVariant PosCartModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ProductColumn: return posText(QStringLiteral("Produit"), QStringLiteral("Product"), QStringLiteral("المنتج"));
    case QuantityColumn: return posText(QStringLiteral("Qté"), QStringLiteral("Qty"), QStringLiteral("الكمية"));
    case UnitPriceColumn: return posText(QStringLiteral("Prix"), QStringLiteral("Price"), QStringLiteral("السعر"));
    case TotalColumn: return posText(QStringLiteral("Total"), QStringLiteral("Total"), QStringLiteral("الإجمالي"));
    default: return {};
    }
}

// Each refresh replaces all lines through a full model reset, never by per-row updates.
void PosCartModel::reset(const QList<PosCartLine>& lines, const QString& currency)
{
    beginResetModel();
    lines_ = lines;
    currency_ = currency;
    endResetModel();
}

int PosProductModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(products_.size());
}

QVariant PosProductModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= products_.size()) return {};
    const Product& product = products_.at(index.row());
    // One text per product: the name, the selling price with two decimals, and the stock in
    // parentheses.
    if (role == Qt::DisplayRole)
        return product.name + QStringLiteral("  —  ") + QString::number(product.sellingPrice, 'f', 2)
               + QStringLiteral("  (") + quantityText(product.stockQuantity) + QLatin1Char(')');
    // ProductRole answers the row number, so a receiver looks the product up by that row in the
    // same list.
    if (role == ProductRole) return QVariant::fromValue(index.row());
    return {};
}

void PosProductModel::reset(QList<Product> products)
{
    beginResetModel();
    products_ = std::move(products);
    endResetModel();
}

// ---------------------------------------------------------------- state

struct PosSaleProvider::Stored
{
    quint64 windowKey = 0;
    SaleKind kind = SaleKind::CashOrCard;
    bool isReturn = false;
    bool print = false;
    bool hasClient = false;
    Transaction transaction;
    QList<TransactionItem> items;
    std::optional<CashTransaction> movement;
};

PosSaleProvider::PosSaleProvider(TransactionProvider& transactions, CashRegisterProvider& cash, QObject* parent)
    : QObject(parent), transactions_(transactions), cash_(cash)
{
    // Registering MessageKind lets message() carry it across queued connections.
    qRegisterMetaType<PosSaleProvider::MessageKind>();
    // There is always at least one window, and searchTimers_ gets a matching null slot so the two
    // lists stay index-aligned.
    windows_ << newWindow();
    searchTimers_ << nullptr;
}

PosSaleProvider::~PosSaleProvider() = default;

PosSaleWindow PosSaleProvider::newWindow()
{
    PosSaleWindow window;
    // Keys come from a counter that only grows, so a closed window's key is never handed out
    // again.
    window.key = nextKey_++;
    // The first window is made in the constructor, before setStoreSettings runs, so it takes the
    // default settings' payment method here.
    window.clientPaymentMethod = settings_.defaultClientPaymentMethod;
    return window;
}

PosSaleWindow* PosSaleProvider::windowByKey(quint64 key)
{
    // The pointer points into windows_, and any insertion or removal there invalidates it.
    for (PosSaleWindow& window : windows_)
        if (window.key == key) return &window;
    return nullptr;
}

void PosSaleProvider::touch(int w)
{
    // Only the current window feeds cartModel_. Edits to other windows only emit changed().
    if (w == currentWindow_) cartModel_.reset(windows_.at(w).cart, settings_.currency);
    emit changed();
}

void PosSaleProvider::notify(const QString& text, MessageKind kind)
{
    emit message(text, kind);
}

QString PosSaleProvider::formatMoney(double value) const
{
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + settings_.currency;
}

void PosSaleProvider::setStoreSettings(const PosStoreSettings& settings)
{
    settings_ = settings;
    // The first window starts with the store's default way for a client to pay.
    windows_[0].clientPaymentMethod = settings.defaultClientPaymentMethod;
    touch(currentWindow_);
}

void PosSaleProvider::setCurrentDepotId(std::optional<qint64> depotId)
{
    currentDepotId_ = depotId;
    emit changed();
}

void PosSaleProvider::setCurrentWindow(int w)
{
    // An out-of-range index, or the window already current, does nothing and emits no signal.
    if (w < 0 || w >= windows_.size() || w == currentWindow_) return;
    currentWindow_ = w;
    touch(w);
}

void PosSaleProvider::addWindow()
{
    windows_ << newWindow();
    // Each new window gets a matching null timer slot and becomes the current window.
    searchTimers_ << nullptr;
    currentWindow_ = int(windows_.size()) - 1;
    touch(currentWindow_);
}

void PosSaleProvider::closeWindow()
{
    // The last remaining window cannot be closed.
    if (windows_.size() < 2) return;
    const int w = currentWindow_;
    windows_.removeAt(w);
    // takeAt keeps searchTimers_ aligned with windows_, and the timer is deleted through the event
    // loop.
    if (QTimer* timer = searchTimers_.takeAt(w)) timer->deleteLater();
    // The window that moved into the closed slot becomes current, or else the new last one. For
    // example, closing index 2 of three windows gives min(2, 1), which is 1.
    currentWindow_ = std::min(w, int(windows_.size()) - 1);
    touch(currentWindow_);
}

// ---------------------------------------------------------------- totals

double PosSaleProvider::subtotal(int w) const
{
    double sum = 0;
    // The subtotal is the sum of the line totals, so line discounts are already inside it.
    for (const PosCartLine& line : windows_.at(w).cart) sum += line.lineTotal();
    return sum;
}

double PosSaleProvider::discount(int w) const
{
    const PosSaleWindow& window = windows_.at(w);
    // A blank discount gives 0, and an unparsable one gives 0 as well.
    if (window.discountText.trimmed().isEmpty()) return 0;
    const double number = parseNumber(window.discountText).value_or(0);
    // For example, with a subtotal of 200 the text "10" takes off 20 as a percentage and 10 as an
    // amount.
    return window.isPercentageDiscount ? subtotal(w) * number / 100.0 : number;
}

std::optional<QString> PosSaleProvider::discountProblem(int w) const
{
    const PosSaleWindow& window = windows_.at(w);
    const double number = parseNumber(window.discountText).value_or(0);
    // A tolerance of 1e-9 absorbs rounding. For example, 100 % passes and 100.5 % fails, and an
    // amount of 250 fails on a subtotal of 200. Negatives also fail, and unparsable text counts as
    // 0 and passes.
    const bool tooLarge = window.isPercentageDiscount ? number > 100 + 1e-9 : number > subtotal(w) + 1e-9;
    if (number < 0 || tooLarge)
        return posText(QStringLiteral("La remise ne peut pas dépasser le sous-total."),
                   QStringLiteral("The discount cannot exceed the subtotal."),
                   QStringLiteral("لا يمكن أن يتجاوز الخصم المجموع الفرعي."));
    return std::nullopt;
}

double PosSaleProvider::parsedPickedAmount(int w) const
{
    // An empty or unparsable amount counts as paying exactly total(w).
    return parseNumber(windows_.at(w).amountText).value_or(total(w));
}

bool PosSaleProvider::hasOverpayment(int w) const
{
    // There is an overpayment only when the amount given exceeds the total by more than 1e-9.
    return parsedPickedAmount(w) > total(w) + 1e-9;
}

bool PosSaleProvider::usesQuillmarkCard(int w) const
{
    const PosSaleWindow& window = windows_.at(w);
    // The card path needs three things: the store's systemNegative setting, a chosen client, and
    // "quillmark_card" as the client payment method.
    return settings_.systemNegative && window.client
           && window.clientPaymentMethod == QLatin1String("quillmark_card");
}

QString PosSaleProvider::transactionPaymentMethod(int w) const
{
    // A card sale is stored with the payment method "Card". Every other sale takes the window's
    // own method.
    return usesQuillmarkCard(w) ? QStringLiteral("Card") : windows_.at(w).paymentMethod;
}

std::optional<qint64> PosSaleProvider::resolveItemDepotId(const PosCartLine& line) const
{
    // A line's own warehouse wins; otherwise the warehouse sold from now is used.
    return line.depotId ? line.depotId : currentDepotId_;
}

// ---------------------------------------------------------------- fields

void PosSaleProvider::setCustomerText(int w, const QString& text)
{
    PosSaleWindow& window = windows_[w];
    window.customerText = text;
    // Typing over the chosen client's name drops him and his discount.
    if (window.client && text != window.client->name) {
        window.client.reset();
        window.discountText.clear();
        window.isPercentageDiscount = false;
    }
    touch(w);
}

void PosSaleProvider::setDiscountText(int w, const QString& text)
{
    windows_[w].discountText = text;
    touch(w);
}

void PosSaleProvider::setPercentageDiscount(int w, bool percentage)
{
    windows_[w].isPercentageDiscount = percentage;
    touch(w);
}

void PosSaleProvider::setAmountText(int w, const QString& text)
{
    windows_[w].amountText = text;
    touch(w);
}

void PosSaleProvider::setAmountPaidText(int w, const QString& text)
{
    windows_[w].amountPaidText = text;
    touch(w);
}

void PosSaleProvider::setReduceDebt(int w, bool reduce)
{
    windows_[w].reduceDebt = reduce;
    touch(w);
}

void PosSaleProvider::setClientPaymentMethod(int w, const QString& method)
{
    windows_[w].clientPaymentMethod = method;
    touch(w);
}

void PosSaleProvider::selectClient(int w, const std::optional<PosClient>& client)
{
    PosSaleWindow& window = windows_[w];
    window.client = client;
    if (client) {
        window.customerText = client->name;
        // A client discount of 0 or less leaves the discount text empty.
        window.discountText = client->discount > 0 ? QString::number(client->discount) : QString();
        window.isPercentageDiscount = client->isPercentageDiscount;
        // Each client chosen resets the client payment method to the store default. Passing no
        // client only clears the client and leaves the texts as they are.
        window.clientPaymentMethod = settings_.defaultClientPaymentMethod;
    }
    touch(w);
}

void PosSaleProvider::escape(int w)
{
    PosSaleWindow& window = windows_[w];
    // Escape works in two steps. A press with any of the search, discount, customer or paid texts
    // filled clears those fields, the amount text, the reduce-debt flag and the client, then
    // searches with an empty text. Only when those four are already empty does a press empty the
    // cart.
    if (!window.searchText.isEmpty() || !window.discountText.isEmpty() || !window.customerText.isEmpty()
        || !window.amountPaidText.isEmpty()) {
        window.searchText.clear();
        window.discountText.clear();
        window.customerText.clear();
        window.amountPaidText.clear();
        window.amountText.clear();
        window.reduceDebt = false;
        window.client.reset();
        touch(w);
        // The search text is now empty, so runSearch reloads the warehouse's product list.
        runSearch(w);
        return;
    }
    if (!window.cart.isEmpty()) {
        window.cart.clear();
        window.client.reset();
        window.selectedIndex = -1;
        window.returnOfTransactionId.reset();
        window.returnOfCardSale = false;
        touch(w);
        // The cart is cleared and its return state ends before the empty-cart text is shown.
        notify(emptyCartText());
    }
}

// ---------------------------------------------------------------- cart

bool PosSaleProvider::addToCart(int w, const Product& product, int level, qint64 variantId)
{
    // A weighted product sold in its base unit is not added here. The screen is asked for a
    // weight, which then comes back through addWeighedProduct, and false is returned.
    if (product.isWeighted && level == 0 && variantId < 1) {
        emit weighedProductRequested(w, product, level, 0);
        return false;
    }
    double price = 0, available = 0, needed = 1;
    QString unitName, barcode;
    if (variantId < 1) {
        // needed is the number of pieces one unit of this level takes, as convertToPieces reports.
        needed = product.convertToPieces(level, 1);
        // Levels count from 1 into collisage. Level 0, or a level beyond the list, sells the base
        // unit.
        if (level > 0 && level <= product.collisage.size()) {
            const QVariantMap& entry = product.collisage.at(level - 1);
            // For example, a box of 12 with no price of its own at a piece price of 50 is priced
            // 600.
            const double levelPrice = entry.value(QStringLiteral("price")).toDouble();
            // A packaging level is sold per level: its own price, else the
            // pieces it holds at the piece price.
            price = levelPrice > 0 ? levelPrice : product.sellingPrice * needed;
            unitName = entry.value(QStringLiteral("unitType")).toString();
            barcode = entry.value(QStringLiteral("barcode")).toString();
        } else {
            price = product.sellingPrice;
            unitName = product.unitType;
        }
        if (barcode.isEmpty()) barcode = product.barcode;
        available = product.stockQuantity;
    } else {
        // The variant is looked up by id, and an unknown id is reported as out of stock.
        const auto variant = std::find_if(product.variants.cbegin(), product.variants.cend(),
                                          [variantId](const ProductVariant& v) { return v.id == variantId; });
        if (variant == product.variants.cend()) {
            notify(outOfStockText(), MessageKind::Error);
            return false;
        }
        price = variant->price;
        available = variant->stockQuantity;
        unitName = variant->variantType + QStringLiteral(": ") + variant->variantValue;
        barcode = variant->barcode;
    }
    // Stock must cover one unit of the chosen form. For example, a box of 12 is refused when only
    // 10 pieces are in stock.
    if (available < needed) {
        notify(outOfStockText(), MessageKind::Error);
        return false;
    }
    if (usesQuillmarkCard(w)) {
        // The card balance must cover the current total plus the new unit price. For example, a
        // balance of 100, a total of 80 and a price of 30 are refused, and the Arabic message
        // shows the missing 10.00.
        const double balance = windows_.at(w).client->prepaidBalance;
        if (balance < total(w) + price)
            {
                notify(QStringLiteral("المبلغ الموجود في البطاقة لا يكفي (تحتاج اضافة ")
                           + QString::number(total(w) + price - balance, 'f', 2) + QLatin1Char(')'),
                       MessageKind::Error);
                return false;
            }
    }
    PosSaleWindow& window = windows_[w];
    // An equal line already in the cart gets one more unit through editLine, which refreshes its
    // total and selects it.
    for (int i = 0; i < window.cart.size(); ++i) {
        if (!sameLine(window.cart.at(i), product.id, level, variantId, currentDepotId_)) continue;
        return editLine({w, i}, [](PosCartLine& line) {
            line.quantity += 1.0;
            return true;
        });
    }
    PosCartLine line;
    line.product = product;
    line.quantity = 1.0;
    line.unitPrice = price;
    line.level = level;
    line.unitName = unitName;
    line.barcode = barcode;
    line.variantId = variantId;
    line.depotId = currentDepotId_;
    line.refreshTotal();
    // A new line goes to the top of the cart and becomes the selected one.
    window.cart.prepend(line);
    window.selectedIndex = 0;
    touch(w);
    return true;
}

bool PosSaleProvider::addServiceLine(int w, const PosCartLine& line)
{
    // Only service lines are accepted here, and no stock or card check is made for them.
    if (w < 0 || w >= windows_.size() || !line.isService()) return false;
    PosSaleWindow& window = windows_[w];
    window.cart.prepend(line);
    window.selectedIndex = 0;
    touch(w);
    return true;
}

void PosSaleProvider::addWeighedProduct(int w, const Product& product, int level, qint64 variantId, double weight,
                                        double price)
{
    // !(x > 0) rejects zero, negative values and NaN.
    if (!(weight > 0) || !(price > 0)) return;
    PosSaleWindow& window = windows_[w];
    for (int i = 0; i < window.cart.size(); ++i) {
        if (!sameLine(window.cart.at(i), product.id, level, variantId, currentDepotId_)) continue;
        // When the line merges, the weight is added and the existing line keeps its unit price.
        // The price passed in is used only for a new line.
        editLine({w, i}, [weight](PosCartLine& line) {
            line.quantity += weight;
            return true;
        });
        return;
    }
    PosCartLine line;
    line.product = product;
    line.weighed = true;
    line.quantity = weight;
    // The unit price is per unit of weight, and the total is set straight from the price. For
    // example, 0.5 at 300 gives a unit price of 600 and a total of 300.
    line.unitPrice = price / weight;
    line.level = level;
    line.variantId = variantId;
    line.unitName = product.unitType;
    if (variantId > 0)
        for (const ProductVariant& variant : product.variants)
            if (variant.id == variantId) line.unitName = variant.variantValue;
    line.barcode = product.barcode;
    line.depotId = currentDepotId_;
    line.total = price;
    // Weighed lines are appended at the end, while addToCart puts its lines on top.
    window.cart.append(line);
    window.selectedIndex = int(window.cart.size()) - 1;
    touch(w);
}

QFuture<void> PosSaleProvider::handleBarcode(int w, const QString& rawCode)
{
    const QString code = rawCode.trimmed();
    // The text "-1" is ignored like a blank scan.
    if (code.isEmpty() || code == QLatin1String("-1")) return QtFuture::makeReadyFuture();
    // The window key is kept, so the answer lands in the same window even if windows closed or
    // moved meanwhile.
    const quint64 key = windows_.at(w).key;
    const DepotScope scope{currentDepotId_, std::nullopt};
    return quill::runOnWorker([code, scope] { return ProductController::getProductByBarcode(code, scope); })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), key, code](const std::optional<BarcodeMatch>& match) {
                  if (!alive) return;
                  PosSaleWindow* window = windowByKey(key);
                  if (!window) return;
                  // The window's current index is recomputed from its position in windows_.
                  const int w = int(window - windows_.data());
                  if (!match) {
                      notify(posText(QStringLiteral("Erreur lors de l'ajout du code-barres : "),
                                 QStringLiteral("Error adding barcode: "), QStringLiteral("خطأ في إضافة الباركود: "))
                                 + code,
                             MessageKind::Error);
                      return;
                  }
                  // A weighted match always goes to the weight prompt, whatever level the barcode
                  // names.
                  if (match->product.isWeighted)
                      emit weighedProductRequested(w, match->product, match->level, 0);
                  else
                      addToCart(w, match->product, match->level, match->variantId.value_or(0));
                  // The barcode text is cleared whenever a match was found, even if addToCart
                  // refused the product.
                  windows_[w].barcodeText.clear();
              })
        .onFailed(quill::uiThread(), [this, alive = QPointer<QObject>(this)](const std::exception& error) {
            if (!alive) return;
            // A failed lookup is logged and shown with the exception text.
            qWarning().noquote() << "Error scanning barcode:" << error.what();
            notify(QStringLiteral("Error scanning barcode: ") + QString::fromUtf8(error.what()), MessageKind::Error);
        });
}

bool PosSaleProvider::editLine(LineKey key, const std::function<bool(PosCartLine&)>& change)
{
    // editLine does nothing when either index is out of range or the change declines. Otherwise it
    // recomputes the total, selects the line and calls touch.
    if (key.window < 0 || key.window >= windows_.size()) return false;
    PosSaleWindow& window = windows_[key.window];
    if (key.line < 0 || key.line >= window.cart.size()) return false;
    PosCartLine& line = window.cart[key.line];
    if (!change(line)) return false;
    line.refreshTotal();
    window.selectedIndex = key.line;
    touch(key.window);
    return true;
}

bool PosSaleProvider::hasStockFor(const PosCartLine& line, int level, qint64 variantId, double quantity)
{
    if (line.isService()) return true;  // labour holds no stock
    // For a product the quantity is turned into stock pieces for the level and compared with the
    // product's stock. For a variant it is compared with that variant's stock. An unknown variant
    // id falls back to the product's stock.
    double needed = quantity, available = line.product.stockQuantity;
    if (variantId < 1) {
        needed = line.product.stockPieces(level, quantity);
    } else {
        for (const ProductVariant& variant : line.product.variants)
            if (variant.id == variantId) available = variant.stockQuantity;
    }
    if (available < needed) {
        notify(outOfStockText(), MessageKind::Error);
        return false;
    }
    return true;
}

bool PosSaleProvider::updateQuantity(int w, int i, double quantity, bool checkStock)
{
    if (i < 0 || i >= windows_.at(w).cart.size()) return false;
    // A quantity of zero or less removes the line, and this counts as a success.
    if (quantity <= 0) {
        removeFromCart(w, i);
        return true;
    }
    // With checkStock false the quantity is set past the stock without a check.
    return editLine({w, i}, [&](PosCartLine& line) {
        if (checkStock && !hasStockFor(line, line.level, line.variantId, quantity)) return false;
        line.quantity = quantity;
        return true;
    });
}

bool PosSaleProvider::updateUnitPrice(int w, int i, double price)
{
    return editLine({w, i}, [&](PosCartLine& line) {
        // The unit price must be positive, and a rejected price leaves the line unchanged.
        if (!(price > 0)) {
            notify(invalidPriceText(), MessageKind::Error);
            return false;
        }
        line.unitPrice = price;
        return true;
    });
}

bool PosSaleProvider::updateTotalPrice(int w, int i, double totalPrice)
{
    return editLine({w, i}, [&](PosCartLine& line) {
        // The price check below needs a positive total and a positive quantity.
        if (!(totalPrice > 0) || !(line.quantity > 0)) {
            notify(invalidPriceText(), MessageKind::Error);
            return false;
        }
        if (line.isService()) {
            // The service's discount stays an amount off the line.
            line.unitPrice = (totalPrice + line.discount) / line.quantity;
            return true;
        }
        // The total typed is what the line charges: the line discount, already
        // in it, is dropped so that it is not taken twice.
        line.unitPrice = totalPrice / line.quantity;
        line.isDiscountApplied = false;
        line.customDiscountPercentage = 0;
        line.customDiscountAmount = 0;
        return true;
    });
}

bool PosSaleProvider::acceptsLineDiscount(const QVariantMap& values, double unitPrice)
{
    const bool applied = values.value(QStringLiteral("isDiscountApplied")).toBool();
    const double percentage = values.value(QStringLiteral("customDiscountPercentage")).toDouble();
    const double amount = values.value(QStringLiteral("customDiscountAmount")).toDouble();
    // The check applies only to an applied discount: the percentage must lie in 0..100, the amount
    // must not be negative, and, when there is no percentage, the amount must not pass the unit
    // price. For example, an amount of 50 on a price of 40 fails with 0 % but passes with 10 %.
    if (applied && (percentage < 0 || percentage > 100 || amount < 0 || (percentage <= 0 && amount > unitPrice))) {
        notify(posText(QStringLiteral("La remise ne peut pas dépasser le prix."),
                   QStringLiteral("The discount cannot exceed the price."),
                   QStringLiteral("لا يمكن أن يتجاوز الخصم السعر.")),
               MessageKind::Error);
        return false;
    }
    return true;
}

void PosSaleProvider::copyPriceDetails(PosCartLine& line, const QVariantMap& values)
{
    // A missing priceType keeps the line's own. Each other missing field becomes 0 or false.
    line.priceType = values.value(QStringLiteral("priceType"), line.priceType).toString();
    line.customPrice = values.value(QStringLiteral("customPrice")).toDouble();
    line.isDiscountApplied = values.value(QStringLiteral("isDiscountApplied")).toBool();
    line.customDiscountPercentage = values.value(QStringLiteral("customDiscountPercentage")).toDouble();
    line.customDiscountAmount = values.value(QStringLiteral("customDiscountAmount")).toDouble();
}

bool PosSaleProvider::updateCartItemPriceType(int w, int i, const QVariantMap& values)
{
    return editLine({w, i}, [&](PosCartLine& line) {
        // Service lines have no price types.
        if (line.isService()) return false;
        if (!acceptsLineDiscount(values, line.unitPrice)) return false;
        copyPriceDetails(line, values);
        return true;
    });
}

bool PosSaleProvider::setLinePrice(int w, int i, double price, const QVariantMap& values)
{
    return editLine({w, i}, [&](PosCartLine& line) {
        if (line.isService()) return false;  // no price types for a service
        if (!(price > 0)) {
            notify(invalidPriceText(), MessageKind::Error);
            return false;
        }
        if (!acceptsLineDiscount(values, price)) return false;
        line.unitPrice = price;
        copyPriceDetails(line, values);
        return true;
    });
}

bool PosSaleProvider::commitPriceType(int w, int i, const QString& priceType)
{
    if (i < 0 || i >= windows_.at(w).cart.size()) return false;
    const PosCartLine& line = windows_.at(w).cart.at(i);
    // The line's current details are the starting point, and the type and custom price are then
    // replaced.
    QVariantMap values = line.priceDetails();
    values.insert(QStringLiteral("priceType"), priceType);
    // The custom price is kept only for the "custom" type; every other type gets 0.
    values.insert(QStringLiteral("customPrice"), priceType == QLatin1String("custom") ? line.customPrice : 0.0);
    // The new unit price is what priceFor gives for that type, and setLinePrice then checks it and
    // the discount.
    const double price = line.priceFor(priceType, values.value(QStringLiteral("customPrice")).toDouble());
    return setLinePrice(w, i, price, values);
}

bool PosSaleProvider::changeLineUnit(int w, int i, int level, qint64 variantId)
{
    if (i < 0 || i >= windows_.at(w).cart.size()) return false;
    PosSaleWindow& window = windows_[w];
    const PosCartLine current = window.cart.at(i);
    if (current.isService()) return false;
    // Asking for the line's current unit succeeds without any edit.
    if (current.level == level && current.variantId == variantId) return true;
    const Product& product = current.product;
    if (variantId > 0) {
        const auto found = std::find_if(product.variants.cbegin(), product.variants.cend(),
                                        [variantId](const ProductVariant& v) { return v.id == variantId; });
        if (found == product.variants.cend()) return false;
        // Choosing a variant always sets level 0.
        level = 0;
    } else if (level < 0 || level > product.collisage.size()) {
        return false;
    }
    // The line joins an equal line of the cart rather than standing twice.
    int other = -1;
    // The last other equal line is taken, compared under this line's own warehouse, else the
    // current one.
    for (int k = 0; k < window.cart.size(); ++k)
        if (k != i && sameLine(window.cart.at(k), product.id, level, variantId,
                               current.depotId ? current.depotId : currentDepotId_))
            other = k;
    // The merged quantity is checked in the new unit. For example, 2 boxes moved onto a line of 3
    // boxes are checked as 5 boxes.
    const double quantity = current.quantity + (other >= 0 ? window.cart.at(other).quantity : 0.0);
    if (!hasStockFor(current, level, variantId, quantity)) return false;
    const int target = other >= 0 ? other : i;
    const bool changed = editLine({w, target}, [&](PosCartLine& line) {
        if (other < 0) {
            line.level = level;
            line.variantId = variantId;
            // The price type returns to "selling", and the price is taken from the variant or the
            // level.
            line.priceType = QStringLiteral("selling");
            line.customPrice = 0;
            if (const ProductVariant* variant = line.variant()) {
                line.unitPrice = variant->price;
                line.unitName = variant->variantType + QStringLiteral(": ") + variant->variantValue;
                line.barcode = variant->barcode;
            } else {
                line.unitPrice = PosCartLine::levelPrice(product, level);
                line.unitName = line.levelUnitName();
                // Level 0 has no collisage barcode, so it falls back to the product's barcode, as
                // does a level without one.
                line.barcode = level > 0 ? product.collisage.at(level - 1).value(QStringLiteral("barcode")).toString()
                                         : QString();
                if (line.barcode.isEmpty()) line.barcode = product.barcode;
            }
        } else {
            // When merging, the other line keeps its own price and only takes the summed quantity.
            line.quantity = quantity;
        }
        return true;
    });
    if (changed && other >= 0) {
        // Removing a row above the target shifts the target up by one. For example, with i at 1
        // and the target at 3, the selection becomes 2.
        window.cart.removeAt(i);
        window.selectedIndex = target > i ? target - 1 : target;
        // A second touch is needed because editLine's touch ran before the row was removed.
        touch(w);
    }
    return changed;
}

void PosSaleProvider::changeItemDepot(int w, int i, qint64 depotId)
{
    // The warehouse is changed without any stock check for it.
    editLine({w, i}, [&](PosCartLine& line) {
        line.depotId = depotId;
        return true;
    });
}

bool PosSaleProvider::setLineDeviceInfo(int w, int i, const QString& deviceInfo)
{
    return editLine({w, i}, [&](PosCartLine& line) {
        // Device info and notes are kept only on service lines.
        if (!line.isService()) return false;
        line.deviceInfo = deviceInfo;
        return true;
    });
}

bool PosSaleProvider::setLineNotes(int w, int i, const QString& notes)
{
    return editLine({w, i}, [&](PosCartLine& line) {
        if (!line.isService()) return false;
        line.notes = notes;
        return true;
    });
}

QFuture<PhoneCatalogue> PosSaleProvider::loadPhoneCatalogue() const
{
    // The catalogue is read on a worker, and no provider state changes.
    return quill::runOnWorker([] { return PhoneModelsService::getAllBrandsWithModelsOptimized(); });
}

void PosSaleProvider::removeFromCart(int w, int i)
{
    PosSaleWindow& window = windows_[w];
    if (i < 0 || i >= window.cart.size()) return;
    window.cart.removeAt(i);
    // The selection is clamped to the new last row, and an empty cart gives -1.
    if (window.selectedIndex >= window.cart.size()) window.selectedIndex = int(window.cart.size()) - 1;
    // An emptied cart also ends any return in progress.
    if (window.cart.isEmpty()) {
        window.returnOfTransactionId.reset();
        window.returnOfCardSale = false;
    }
    touch(w);
}

void PosSaleProvider::selectLine(int w, int i)
{
    // -1 means no selection. Only changed() goes out, and cartModel_ is not reset.
    if (i < -1 || i >= windows_.at(w).cart.size()) return;
    windows_[w].selectedIndex = i;
    emit changed();
}

int PosSaleProvider::windowIndexOfKey(quint64 key) const
{
    for (int w = 0; w < windows_.size(); ++w)
        if (windows_.at(w).key == key) return w;
    return -1;
}

// ---------------------------------------------------------------- search

void PosSaleProvider::setSearchText(int w, const QString& text)
{
    windows_[w].searchText = text;
    // Timers are stored by index, but the timeout finds its window by key, so closing another
    // window does not send the search to the wrong one.
    QTimer*& timer = searchTimers_[w];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(100);
        const quint64 key = windows_.at(w).key;
        connect(timer, &QTimer::timeout, this, [this, key] {
            if (PosSaleWindow* window = windowByKey(key)) runSearch(int(window - windows_.data()));
        });
    }
    timer->start();
    emit changed();
}

void PosSaleProvider::runSearch(int w)
{
    const QString text = windows_.at(w).searchText.trimmed();
    // An empty text reloads the warehouse's product list instead of searching.
    if (text.isEmpty()) {
        loadProductsForCurrentDepot();
        return;
    }
    // productTicket_ is shared with loadProductsForCurrentDepot, so any newer search or load
    // supersedes this one.
    const quint64 ticket = ++productTicket_;
    const DepotScope scope{currentDepotId_, std::nullopt};
    // Searches within the current warehouse, with at most 100 results.
    quill::runOnWorker([text, scope] { return ProductController().searchProducts(text, scope, 100); })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QList<Product> products) {
            if (!alive || ticket != productTicket_) return;
            productModel_.reset(std::move(products));
        })
        .onFailed(quill::uiThread(), [](const std::exception& error) {
            // A failure is only logged, and productModel_ keeps its previous list.
            qWarning().noquote() << "Error searching products:" << error.what();
        });
}

QFuture<void> PosSaleProvider::loadProductsForCurrentDepot(bool showAll)
{
    // Without a warehouse nothing loads, and productModel_ keeps its previous list.
    if (!currentDepotId_) return QtFuture::makeReadyFuture();
    const quint64 ticket = ++productTicket_;
    const qint64 depot = *currentDepotId_;
    return quill::runOnWorker([depot, showAll] {
               // showAll asks for up to 100000 products regardless of stock. Otherwise it asks for
               // at most 50 with the in-stock restriction.
               return ProductController().getProductsForDepot(depot, showAll ? 100000 : 50, !showAll);
           })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), ticket](QList<Product> products) {
                  if (!alive || ticket != productTicket_) return;
                  productModel_.reset(std::move(products));
              })
        .onFailed(quill::uiThread(), [](const std::exception& error) {
            qWarning().noquote() << "Error loading products:" << error.what();
        });
}

QFuture<QList<PosClient>> PosSaleProvider::searchClients(const QString& text)
{
    return quill::runOnWorker([text] { return PosSaleController().searchClients(text); });
}

// ---------------------------------------------------------------- records

Transaction PosSaleProvider::buildSale(int w, SaleKind kind) const
{
    const PosSaleWindow& window = windows_.at(w);
    // S is the subtotal, R the window discount and T what the sale charges. For example, S 200
    // with R 20 gives T 180.
    const double S = subtotal(w), R = discount(w), T = S - R;
    // P is the typed amount, or 0 when the text is empty. A is the same amount but defaults to T.
    const double P = parseNumber(window.amountText).value_or(0);
    const double A = parsedPickedAmount(w);
    const bool card = usesQuillmarkCard(w);

    Transaction t;
    t.id = -1;
    t.dateTime = QDateTime::currentDateTime();
    t.totalAmount = T;
    t.subtotal = S;
    t.discount = R;
    t.paymentMethod = transactionPaymentMethod(w);
    if (!window.customerText.isEmpty()) t.customerInfo = window.customerText;
    if (window.client) t.clientId = window.client->id;
    t.transactionType = QStringLiteral("sale");
    t.depotId = currentDepotId_;
    switch (kind) {
    case SaleKind::CashOrCard:
        t.status = QStringLiteral("completed");
        if (card) {
            t.amountPaid = T;
            // A card sale is paid in full from the card's balance.
            t.prepaidDeduction = T;
        } else if (window.client && A > T + 1e-9 && window.reduceDebt) {
            // This branch needs a client, an overpayment and reduce-debt. For example, with T 180
            // and A 200 the sale stores 200 paid and a debt of -20.
            t.amountPaid = A;
            t.debt = T - A;
        } else {
            t.amountPaid = T;
        }
        break;
    // For example, T 180 with P 50 stores 50 paid and a debt of 130, with the status "confirmed".
    case SaleKind::Debt:
        t.status = QStringLiteral("confirmed");
        t.amountPaid = P;
        t.debt = T - P;
        break;
    // A versement computes its amounts like a debt sale but is stored with the status "Versed".
    case SaleKind::Versement:
        t.status = QStringLiteral("Versed");
        t.amountPaid = P;
        t.debt = T - P;
        break;
    }
    return t;
}

Transaction PosSaleProvider::buildReturn(int w) const
{
    const PosSaleWindow& window = windows_.at(w);
    const double S = subtotal(w), R = discount(w), T = S - R;
    // A refund goes to the card when the window pays by card now or when the returned sale was
    // paid by card.
    const bool card = usesQuillmarkCard(w) || window.returnOfCardSale;
    Transaction t;
    t.id = -1;
    t.dateTime = QDateTime::currentDateTime();
    // Every amount of a return is stored negated.
    t.totalAmount = -T;
    t.subtotal = -S;
    t.discount = -R;
    t.paymentMethod = card ? QStringLiteral("Card") : window.paymentMethod;
    if (!window.customerText.isEmpty()) t.customerInfo = window.customerText;
    t.status = QStringLiteral("returned");
    if (window.client) t.clientId = window.client->id;
    t.transactionType = QStringLiteral("return");
    t.amountPaid = -T;
    // A card sale is refunded onto the card it was paid from.
    if (card && window.client) t.prepaidCredit = T;
    t.depotId = currentDepotId_;
    t.originalTransactionId = window.returnOfTransactionId;
    return t;
}

QList<TransactionItem> PosSaleProvider::buildItems(int w, bool asReturn) const
{
    // Return items carry a negative quantity, unit price and total.
    const double sign = asReturn ? -1.0 : 1.0;
    const QDateTime now = QDateTime::currentDateTime();
    QList<TransactionItem> items;
    for (const PosCartLine& line : windows_.at(w).cart) {
        TransactionItem item;
        item.productId = line.product.id;
        item.depotId = resolveItemDepotId(line);
        item.quantity = sign * line.quantity;
        // Items take the line's discounted price and total. The window discount is not spread over
        // them; it lives only on the transaction.
        item.unitPrice = sign * line.discountedUnitPrice();
        item.totalPrice = sign * line.lineTotal();
        item.unitLevel = line.level;
        if (asReturn) {
            item.returnedDatetime = now;
            // Returned items are stamped with the current time and the logged-in user.
            item.returnedBy = currentUserId_;
        }
        items << item;
    }
    return items;
}

CashTransaction PosSaleProvider::buildCashMovement(int w, SaleKind kind, double cardBalanceBefore) const
{
    // The sale is built again only to read its amounts; it is not the record that gets stored.
    const Transaction sale = buildSale(w, kind);
    CashTransaction movement;
    movement.userId = currentUserId_.value_or(0);
    movement.transactionType = QStringLiteral("sale");
    movement.transactionDate = QDateTime::currentDateTime();
    switch (kind) {
    case SaleKind::CashOrCard:
        if (usesQuillmarkCard(w)) {
            movement.amount = 0;
            movement.reason = QStringLiteral("quillmark_card_sale");
            // A card sale moves no cash, so its amount is 0. For example, a balance of 500 before
            // a total of 180 is described as 500.00 → 320.00.
            movement.description = buildQuillmarkCardCashDescription(
                *windows_.at(w).client, w, cardBalanceBefore - sale.totalAmount, cardBalanceBefore, sale.totalAmount);
        } else {
            movement.amount = sale.amountPaid;
        }
        break;
    case SaleKind::Debt:
        movement.amount = sale.amountPaid;
        movement.description = QStringLiteral("Partial payment for debt transaction");
        break;
    case SaleKind::Versement:
        movement.amount = sale.amountPaid;
        movement.description = QStringLiteral("Versement");
        break;
    }
    // balanceAfter is the register's balance read now plus this movement.
    movement.balanceAfter = cash_.currentBalance() + movement.amount;
    return movement;
}

CashTransaction PosSaleProvider::buildRefundMovement(int w) const
{
    // A refund takes the full total out of the till as a negative extraction.
    const double T = total(w);
    CashTransaction movement;
    movement.userId = currentUserId_.value_or(0);
    movement.transactionType = QStringLiteral("extraction");
    movement.amount = -T;
    movement.reason = QStringLiteral("Retour");
    movement.transactionDate = QDateTime::currentDateTime();
    // The shortest text that reads back as the same number, ".0" on a whole one.
    QString amount = QString::number(T, 'g', QLocale::FloatingPointShortest);
    // For example, 180 becomes "180.0", while 12.5 and a form with an exponent stay as they are.
    if (!amount.contains(QLatin1Char('.')) && !amount.contains(QLatin1Char('e'))) amount += QStringLiteral(".0");
    movement.description = QStringLiteral("Remboursement de vente : ") + amount + QStringLiteral("DZD");
    movement.balanceAfter = cash_.currentBalance() + movement.amount;
    return movement;
}

QString PosSaleProvider::buildQuillmarkCardCashDescription(const PosClient& client, int w, double balanceAfter,
                                                           double balanceBefore, double totalAmount) const
{
    QStringList lines{QStringLiteral("**Quillmark card sale**"), QString(),
                      QStringLiteral("**Client:** ") + client.name, QString(), QStringLiteral("**Items:**")};
    for (const PosCartLine& line : windows_.at(w).cart)
        lines << QStringLiteral("- ") + line.product.name.trimmed() + QStringLiteral(" × ") + quantityText(line.quantity)
                     + QStringLiteral(" = ") + formatMoney(line.lineTotal());
    lines << QString() << QStringLiteral("**Total:** ") + formatMoney(totalAmount) << QString()
          << QStringLiteral("**Card balance:** ") + QString::number(balanceBefore, 'f', 2) + QStringLiteral(" → ")
                 + formatMoney(balanceAfter);
    // The lines are joined with newlines and the result trimmed, with ** used to mark the bold
    // parts.
    return lines.join(QLatin1Char('\n')).trimmed();
}

// ---------------------------------------------------------------- checkout

std::optional<QString> PosSaleProvider::checkBeforeStore(int w, SaleKind kind) const
{
    const PosSaleWindow& window = windows_.at(w);
    // This till stores product lines only; a service line would be stored
    // as a product that does not exist.
    for (const PosCartLine& line : window.cart)
        if (line.isService()) return serviceLineText();
    // The discount must be valid before the total and the paid amount are checked.
    if (auto problem = discountProblem(w)) return problem;
    if (total(w) < -1e-9)
        return posText(QStringLiteral("Le total ne peut pas être négatif."), QStringLiteral("The total cannot be negative."),
                   QStringLiteral("لا يمكن أن يكون الإجمالي سالبًا."));
    const std::optional<double> paid = parseNumber(window.amountText);
    // An unparsable amount passes here, and the sale then treats it as 0 for P.
    if (paid && *paid < 0)
        return posText(QStringLiteral("Le montant ne peut pas être négatif."), QStringLiteral("The amount cannot be negative."),
                   QStringLiteral("لا يمكن أن يكون المبلغ سالبًا."));
    // Only a versement caps the amount at the total. A debt sale may take more than it.
    if (kind == SaleKind::Versement && paid && *paid > total(w) + 1e-9)
        return posText(QStringLiteral("Le montant versé ne peut pas dépasser le total."),
                   QStringLiteral("The amount paid cannot exceed the total."),
                   QStringLiteral("لا يمكن أن يتجاوز المبلغ المدفوع الإجمالي."));
    return std::nullopt;
}

QFuture<void> PosSaleProvider::handleCheckout(int w, bool print)
{
    // A cash-or-card sale prints only when asked.
    return runCheckout(w, SaleKind::CashOrCard, print);
}

QFuture<void> PosSaleProvider::handleDebtCheckout(int w)
{
    // A debt sale never prints, and a versement always prints.
    return runCheckout(w, SaleKind::Debt, false);
}

QFuture<void> PosSaleProvider::handleVersementCheckout(int w)
{
    return runCheckout(w, SaleKind::Versement, true);
}

void PosSaleProvider::finishCheckout()
{
    checkoutRunning_ = false;
    emit changed();
    emit checkoutFinished();
}

QFuture<void> PosSaleProvider::runCheckout(int w, SaleKind kind, bool print)
{
    // One checkout at a time: a second press while one runs does nothing.
    if (checkoutRunning_ || w < 0 || w >= windows_.size()) return QtFuture::makeReadyFuture();
    // Checks run in order: client, cart, login, store checks, then the card balance. Each failure
    // shows a message and returns a ready future.
    const PosSaleWindow& window = windows_.at(w);
    // A versement needs a client too: its unpaid part is the client's debt.
    if ((kind == SaleKind::Debt || kind == SaleKind::Versement) && !window.client) {
        notify(selectClientText(), MessageKind::Error);
        return QtFuture::makeReadyFuture();
    }
    if (window.cart.isEmpty()) {
        notify(emptyCartText());
        return QtFuture::makeReadyFuture();
    }
    if (!currentUserId_) {
        notify(loginText(), MessageKind::Error);
        // A missing login also emits loginRequired, so the screen can ask for one.
        emit loginRequired();
        return QtFuture::makeReadyFuture();
    }
    if (const auto problem = checkBeforeStore(w, kind)) {
        notify(*problem, MessageKind::Error);
        return QtFuture::makeReadyFuture();
    }
    const double T = total(w);
    // Only a debt sale checks the card balance here. For other sale kinds it is checked only in
    // addToCart.
    if (kind == SaleKind::Debt && usesQuillmarkCard(w) && window.client->prepaidBalance < T) {
        notify(QStringLiteral("Montant insuffisant : ") + formatMoney(window.client->prepaidBalance),
               MessageKind::Error);
        return QtFuture::makeReadyFuture();
    }

    // The records are built now from the window as it stands, so edits made during the store do
    // not change them.
    Stored stored;
    stored.windowKey = window.key;
    stored.kind = kind;
    stored.print = print;
    stored.hasClient = window.client.has_value();
    stored.transaction = buildSale(w, kind);
    stored.items = buildItems(w, false);
    // The card balance before the sale goes into the description, or 0 without a client.
    stored.movement = buildCashMovement(w, kind, window.client ? window.client->prepaidBalance : 0);

    // The flag is raised before the worker starts. Every later path clears it through
    // finishCheckout, except when the provider is gone.
    checkoutRunning_ = true;
    emit changed();
    const std::optional<qint64> posId = cash_.posId();
    // The cart and the warehouse are copied for the worker's stock check.
    const QList<PosCartLine> lines = window.cart;
    const std::optional<qint64> depot = currentDepotId_;
    struct Preflight
    {
        std::optional<QString> terminal;
        std::optional<PosSaleController::Shortage> shortage;
    };
    return quill::runOnWorker([posId, lines, depot] {
               Preflight preflight;
               PosSaleController controller;
               // The cash movement must be writable before the sale is stored.
               preflight.terminal = controller.terminalProblem(posId);
               // Stock is checked only when the terminal is fine, and only the first shortage is
               // reported.
               if (!preflight.terminal) preflight.shortage = controller.firstShortage(lines, depot);
               return preflight;
           })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), stored](const Preflight& preflight) mutable -> QFuture<void> {
                  if (!alive) throw quill::Gone();
                  if (preflight.terminal) {
                      notify(errorText(*preflight.terminal), MessageKind::Error);
                      finishCheckout();
                      return QtFuture::makeReadyFuture();
                  }
                  if (const auto& s = preflight.shortage) {
                      // For example, "Out of Stock : Name : 5.0/3.0", with "null" when the
                      // available stock is unknown.
                      notify(outOfStockText() + QStringLiteral(" : ") + s->productName + QStringLiteral(" : ")
                                 + QString::number(s->requested, 'f', 1) + QLatin1Char('/')
                                 + (s->available ? QString::number(*s->available, 'f', 1) : QStringLiteral("null")),
                             MessageKind::Error);
                      finishCheckout();
                      return QtFuture::makeReadyFuture();
                  }
                  // The record is shared with addTransaction. After success it is copied back into
                  // stored, so whatever the store set in it reaches the cash step and the receipt.
                  auto record = std::make_shared<Transaction>(stored.transaction);
                  return transactions_.addTransaction(record, stored.items)
                      .then(quill::uiThread(),
                            [this, alive, stored, record](std::optional<qint64> id) mutable -> QFuture<void> {
                                if (!alive) throw quill::Gone();
                                // A missing id, or an id of 0 or less, counts as a failure. The
                                // reason comes from the transaction holder's error text, else a
                                // fixed text.
                                if (!id || *id <= 0) {
                                    const QString why = transactions_.error().value_or(QString()).trimmed();
                                    notify(errorText(why.isEmpty() ? QStringLiteral("Failed to save sale transaction")
                                                                   : why),
                                           MessageKind::Error);
                                    finishCheckout();
                                    return QtFuture::makeReadyFuture();
                                }
                                stored.transaction = *record;
                                return afterSale(stored);
                            })
                      .unwrap();
              })
        .unwrap()
        .onFailed(quill::uiThread(), [this, alive = QPointer<QObject>(this)](const std::exception& error) {
            // A Gone is dropped silently. Any other failure is logged, shown, and ends the
            // checkout.
            if (!alive || dynamic_cast<const quill::Gone*>(&error)) return;
            qWarning().noquote() << "Checkout error:" << error.what();
            notify(errorText(QString::fromUtf8(error.what())), MessageKind::Error);
            finishCheckout();
        });
}

// Runs once the record is stored. The window is cleared first, and reduce-debt is reset only after
// a cash-or-card sale or a return. The cash movement comes next, then the receipt and the success
// message. Each failure is shown, and the remaining steps are skipped.
QFuture<void> PosSaleProvider::afterSale(Stored stored)
{
    // The sale is stored: the window is ready for the next customer whatever
    // happens to the cash movement or the ticket.
    resetWindow(stored.windowKey, stored.kind == SaleKind::CashOrCard || stored.isReturn);
    // With no movement the cash step is a ready future.
    QFuture<void> cash = stored.movement ? cash_.addTransaction(*stored.movement) : QtFuture::makeReadyFuture();
    QPointer<QObject> alive(this);
    return cash
        .then(quill::uiThread(),
              [this, alive, stored](QFuture<void> done) -> QFuture<void> {
                  if (!alive) throw quill::Gone();
                  // A failed cash movement is shown, but the sale stays stored and no receipt is
                  // printed.
                  if (const std::exception_ptr failure = quill::failureOf(done)) {
                      const QString text = quill::failureText(failure);
                      qWarning().noquote() << (stored.isReturn ? "Return error:" : "Checkout error:") << text;
                      notify(errorText(text), MessageKind::Error);
                      return QtFuture::makeReadyFuture();
                  }
                  // The receipt is printed only when asked, with receiptContext_.
                  QFuture<void> printed = stored.print
                      ? transactions_.generateReceipt(receiptContext_, stored.transaction, stored.items, false)
                      : QtFuture::makeReadyFuture();
                  return printed
                      .then(quill::uiThread(),
                            [this, alive, stored](QFuture<void> done) {
                                if (!alive) throw quill::Gone();
                                if (const std::exception_ptr failure = quill::failureOf(done)) {
                                    const QString text = quill::failureText(failure);
                                    qWarning().noquote() << "Checkout error:" << text;
                                    notify(errorText(text), MessageKind::Error);
                                    return;
                                }
                                // A debt sale gets its own success text, and every other kind,
                                // returns included, the generic one.
                                if (stored.kind == SaleKind::Debt && !stored.isReturn)
                                    notify(posText(QStringLiteral("Transaction de dette complétée avec succès"),
                                               QStringLiteral("Debt transaction completed successfully"),
                                               QStringLiteral("تم إتمام معاملة الدين بنجاح")),
                                           MessageKind::Success);
                                else
                                    notify(successText(), MessageKind::Success);
                            });
              })
        .unwrap()
        .then(quill::uiThread(), [this, alive](QFuture<void> done) {
            if (!alive) return;
            (void)quill::failureOf(done);
            // The last step runs after success or failure alike, ends the checkout and reloads the
            // product list.
            finishCheckout();
            loadProductsForCurrentDepot();
        });
}

void PosSaleProvider::resetWindow(quint64 key, bool resetReduceDebt)
{
    PosSaleWindow* window = windowByKey(key);
    if (!window) return;
    // Search text, payment methods and the percentage flag survive the reset.
    window->cart.clear();
    window->customerText.clear();
    window->discountText.clear();
    window->amountPaidText.clear();
    window->amountText.clear();
    window->client.reset();
    window->selectedIndex = -1;
    window->returnOfTransactionId.reset();
    window->returnOfCardSale = false;
    if (resetReduceDebt) window->reduceDebt = false;
    touch(int(window - windows_.data()));
}

// ---------------------------------------------------------------- returns

QFuture<void> PosSaleProvider::loadReturnTransactionById(qint64 id)
{
    // The return is loaded into the window current at the time of the call, which is found again
    // by its key.
    const quint64 key = windows_.at(currentWindow_).key;
    const DepotScope scope{currentDepotId_, std::nullopt};
    struct Loaded
    {
        std::optional<Transaction> sale;
        QList<PosCartLine> lines;
        std::optional<PosClient> client;
    };
    return quill::runOnWorker([id, scope] {
               Loaded loaded;
               TransactionController transactions;
               loaded.sale = transactions.getTransactionById(id);
               if (!loaded.sale) return loaded;
               const QString type = loaded.sale->transactionType.toLower();
               // Only transactions of type "sale" or "vente", in any case, can be returned. Any
               // other type acts as not found.
               if (type != QLatin1String("sale") && type != QLatin1String("vente")) {
                   loaded.sale.reset();
                   return loaded;
               }
               ProductController products;
               for (const TransactionItem& item : transactions.getTransactionItems(id)) {
                   if (!item.productId) continue;  // a service line has no cart form
                   const std::optional<Product> product = products.getProductById(*item.productId, scope);
                   // A product not found in the current scope is skipped without a message.
                   if (!product) continue;
                   PosCartLine line;
                   line.product = *product;
                   line.quantity = item.quantity;
                   // The unit price comes from the stored total, so line discounts are already
                   // inside it. For example, a total of 90 for 3 gives 30, and a quantity of 0
                   // keeps the stored unit price.
                   line.unitPrice = item.quantity != 0 ? item.totalPrice / item.quantity : item.unitPrice;
                   line.level = item.unitLevel;
                   line.depotId = item.depotId;
                   line.unitName = product->unitType;
                   line.refreshTotal();
                   loaded.lines << line;
               }
               if (loaded.sale->clientId) loaded.client = PosSaleController().getClientById(*loaded.sale->clientId);
               return loaded;
           })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), key](const Loaded& loaded) {
                  // An unknown id or a non-sale changes nothing and shows no message.
                  if (!alive || !loaded.sale) return;
                  PosSaleWindow* window = windowByKey(key);
                  if (!window) return;
                  window->cart = loaded.lines;
                  window->selectedIndex = loaded.lines.isEmpty() ? -1 : 0;
                  window->returnOfTransactionId = loaded.sale->id;
                  // This flag makes buildReturn refund a card-paid sale onto the card.
                  window->returnOfCardSale = loaded.sale->paymentMethod == QLatin1String("Card");
                  window->client = loaded.client;
                  window->customerText = loaded.client ? loaded.client->name
                                                       : loaded.sale->customerInfo.value_or(QString());
                  // The sale's discount is given back in proportion to what returns.
                  const double S = loaded.sale->subtotal;
                  if (loaded.sale->discount > 0 && S > 0) {
                      // For example, a discount of 20 on a subtotal of 200 becomes "10" as a
                      // percentage.
                      window->discountText = QString::number(loaded.sale->discount / S * 100.0, 'g', 12);
                      window->isPercentageDiscount = true;
                  } else {
                      window->discountText.clear();
                      window->isPercentageDiscount = false;
                  }
                  touch(int(window - windows_.data()));
              })
        .onFailed(quill::uiThread(), [](const std::exception& error) {
            qWarning().noquote() << "Return error:" << error.what();
        });
}

QFuture<void> PosSaleProvider::confirmReturn()
{
    const int w = currentWindow_;
    // Returns share checkoutRunning_ with checkout, so only one of them runs at a time.
    if (checkoutRunning_) return QtFuture::makeReadyFuture();
    const PosSaleWindow& window = windows_.at(w);
    if (window.cart.isEmpty()) {
        notify(emptyCartText());
        return QtFuture::makeReadyFuture();
    }
    if (!currentUserId_) {
        notify(loginText(), MessageKind::Error);
        emit loginRequired();
        return QtFuture::makeReadyFuture();
    }
    if (std::any_of(window.cart.cbegin(), window.cart.cend(), [](const PosCartLine& l) { return l.isService(); })) {
        notify(serviceLineText(), MessageKind::Error);
        return QtFuture::makeReadyFuture();
    }
    if (const auto problem = discountProblem(w)) {
        notify(*problem, MessageKind::Error);
        return QtFuture::makeReadyFuture();
    }
    Stored stored;
    stored.windowKey = window.key;
    stored.isReturn = true;
    stored.transaction = buildReturn(w);
    stored.items = buildItems(w, true);
    // A card refund and a return of nothing move no cash.
    if (stored.transaction.prepaidCredit <= 0 && total(w) > 1e-9) stored.movement = buildRefundMovement(w);

    checkoutRunning_ = true;
    emit changed();
    const std::optional<qint64> posId = cash_.posId();
    // The terminal is checked only when cash will move.
    const bool needsTill = stored.movement.has_value();
    struct Outcome
    {
        std::optional<QString> problem;
        Transaction transaction;
    };
    Transaction record = stored.transaction;
    const QList<TransactionItem> items = stored.items;
    // An exception thrown by addLinkedReturn fails the future, and the handler below then shows
    // it.
    return quill::runOnWorker([posId, needsTill, record, items]() mutable {
               Outcome outcome;
               if (needsTill) outcome.problem = PosSaleController().terminalProblem(posId);
               if (outcome.problem) return outcome;
               // Linked to its sale: never more back than was sold.
               TransactionController().addLinkedReturn(record, items);
               outcome.transaction = record;
               return outcome;
           })
        .then(quill::uiThread(),
              [this, alive = QPointer<QObject>(this), stored](const Outcome& outcome) mutable -> QFuture<void> {
                  if (!alive) throw quill::Gone();
                  if (outcome.problem) {
                      notify(errorText(*outcome.problem), MessageKind::Error);
                      finishCheckout();
                      return QtFuture::makeReadyFuture();
                  }
                  stored.transaction = outcome.transaction;
                  // The transaction list reload is started but not awaited.
                  transactions_.loadTransactions();
                  return afterSale(stored);
              })
        .unwrap()
        .onFailed(quill::uiThread(), [this, alive = QPointer<QObject>(this)](const std::exception& error) {
            if (!alive || dynamic_cast<const quill::Gone*>(&error)) return;
            qWarning().noquote() << "Return error:" << error.what();
            notify(errorText(QString::fromUtf8(error.what())), MessageKind::Error);
            finishCheckout();
        });
}

// ---------------------------------------------------------------- online order

QFuture<void> PosSaleProvider::loadPendingOnlineOrderIfAny()
{
    // Before a warehouse is known the order keeps waiting for the till.
    if (!currentDepotId_) return QtFuture::makeReadyFuture();
    // An order without items, or no order at all, returns without loading anything.
    const std::optional<OnlineOrder> order = OnlineOrderPosTransferService::instance().takePending();
    if (!order || order->items.isEmpty()) return QtFuture::makeReadyFuture();
    const quint64 key = windows_.at(currentWindow_).key;
    const DepotScope scope{currentDepotId_, std::nullopt};
    const qint64 depot = *currentDepotId_;
    struct Loaded
    {
        QList<PosCartLine> lines;
        QStringList missing;
    };
    const OnlineOrder taken = *order;
    return quill::runOnWorker([taken, scope, depot] {
               Loaded loaded;
               ProductController products;
               for (const OnlineOrderLineItem& item : taken.items) {
                   // Products not found in the current warehouse scope are collected by name and
                   // reported.
                   const std::optional<Product> product = products.getProductById(item.productId, scope);
                   if (!product) {
                       loaded.missing << item.productName;
                       continue;
                   }
                   PosCartLine line;
                   line.product = *product;
                   line.quantity = item.quantity;
                   // The order's own price is kept, not the product's current price.
                   line.unitPrice = item.productPrice;
                   line.unitName = product->unitType;
                   line.barcode = product->barcode;
                   line.depotId = depot;
                   line.refreshTotal();
                   loaded.lines << line;
               }
               return loaded;
           })
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), key, taken](const Loaded& loaded) {
            if (!alive) return;
            // Missing products are reported even if the window has closed meanwhile.
            for (const QString& name : loaded.missing)
                notify(posText(QStringLiteral("Produit non trouvé"), QStringLiteral("Product not found"),
                           QStringLiteral("المنتج غير موجود"))
                           + QStringLiteral(": ") + name,
                       MessageKind::Error);
            PosSaleWindow* window = windowByKey(key);
            if (!window || loaded.lines.isEmpty()) return;
            // The order replaces the window's cart rather than adding to it, and only the
            // customer's name is filled in, with no client chosen.
            window->cart = loaded.lines;
            window->selectedIndex = 0;
            window->customerText = taken.customerFullName;
            touch(int(window - windows_.data()));
        });
}

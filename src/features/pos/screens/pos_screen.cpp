#include "features/pos/screens/pos_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/services/pos_barcode_scanner.h"
#include "features/transaction/providers/transaction_provider.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

QString money(double value, const QString& currency)
{
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + currency;
}

}  // namespace

PosScreen::PosScreen(QWidget* parent)
    : PosScreen(AppProviders::instance().transactionProvider(), AppProviders::instance().cashRegisterProvider(), parent)
{
    AppProviders& providers = AppProviders::instance();
    const auto& user = providers.userProvider().currentUser();
    state_->setCurrentUserId(user ? std::optional<qint64>(user->id) : std::nullopt);
    const DepotProvider& depots = providers.depotProvider();
    const std::optional<Depot> depot = depots.currentDepot() ? depots.currentDepot() : depots.mainDepot();
    if (depot) state_->setCurrentDepotId(depot->id);
    // A sale with a client changes his debt, balance or card: the list follows.
    connect(state_.get(), &PosSaleProvider::checkoutFinished, this,
            [] { AppProviders::instance().clientProvider().loadClients(); });
    // After the first frame: the warehouse's products and a waiting online order.
    QTimer::singleShot(0, this, [this] {
        state_->loadProductsForCurrentDepot();
        state_->loadPendingOnlineOrderIfAny();
    });
}

PosScreen::PosScreen(TransactionProvider& transactions, CashRegisterProvider& cash, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<PosSaleProvider>(transactions, cash))
{
    setObjectName(QStringLiteral("POSScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const StoreProfile store = StoreDetails::current();
    PosStoreSettings settings;
    settings.systemNegative = store.systemNegative;
    settings.defaultClientPaymentMethod = store.systemNegativeDefaultPaymentMethod;
    settings.currency = store.currency;
    state_->setStoreSettings(settings);
    state_->setReceiptContext(this);
    scanner_ = new PosBarcodeScanner(this);
    build();

    connect(state_.get(), &PosSaleProvider::changed, this, &PosScreen::refresh);
    connect(state_.get(), &PosSaleProvider::message, this, [this](const QString& text, PosSaleProvider::MessageKind k) {
        ui::MessageBar::show(this, text,
                             k == PosSaleProvider::MessageKind::Error     ? ui::MessageBar::Kind::Error
                             : k == PosSaleProvider::MessageKind::Success ? ui::MessageBar::Kind::Success
                                                                          : ui::MessageBar::Kind::Info);
    });
    connect(state_.get(), &PosSaleProvider::weighedProductRequested, this, &PosScreen::showWeighedDialog);
    connect(scanner_, &PosBarcodeScanner::scanned, this,
            [this](const QString& code) { state_->handleBarcode(state_->currentWindow(), code); });
    refresh();
}

PosScreen::~PosScreen()
{
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(scanner_);
}

void PosScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(scanner_);
    qApp->installEventFilter(this);
}

void PosScreen::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(scanner_);
    QWidget::hideEvent(event);
}

bool PosScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isVisible() && isActiveWindow()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            return handleShortcut(watched, static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool PosScreen::handleShortcut(QObject* receiver, const QKeyEvent* event)
{
    const int w = state_->currentWindow();
    if (PosBarcodeScanner::isRightShift(event)) {
        // Typing a capital letter in a field must not check out, also when
        // the field lets the key travel on to the screen.
        if (PosBarcodeScanner::isTextInput(receiver) || PosBarcodeScanner::isTextInput(QApplication::focusWidget()))
            return false;
        state_->handleCheckout(w, true);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_F2: customer_->setFocus(); return true;
    case Qt::Key_F1: search_->setFocus(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (receiver == search_) {
            products_->setFocus();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        state_->escape(w);
        setFocus();
        return true;
    default: return false;
    }
}

void PosScreen::build()
{
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 8, 12, 8);

    auto* bar = new QHBoxLayout;
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("windowTabs"));
    tabs_->setExpanding(false);
    addWindow_ = new QPushButton(t3("Ajouter une fenêtre", "Add Window", "إضافة نافذة"));
    closeWindow_ = new QPushButton(t3("Fermer la fenêtre", "Close Window", "إغلاق النافذة"));
    transactionId_ = new QLineEdit;
    transactionId_->setObjectName(QStringLiteral("transactionId"));
    transactionId_->setPlaceholderText(t3("ID de transaction", "Transaction ID", "رقم المعاملة"));
    transactionId_->setValidator(new QIntValidator(1, 2147483647, transactionId_));
    transactionId_->setMaximumWidth(160);
    returnButton_ = new QPushButton(t3("Retour de produits", "Product Return", "إرجاع المنتجات"));
    bar->addWidget(tabs_, 1);
    bar->addWidget(addWindow_);
    bar->addWidget(closeWindow_);
    bar->addWidget(transactionId_);
    bar->addWidget(returnButton_);
    root->addLayout(bar);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(t3("Rechercher un produit (F1)", "Search products (F1)", "البحث عن منتج (F1)"));
    search_->setClearButtonEnabled(true);
    products_ = new QListView;
    products_->setModel(state_->productModel());
    products_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(search_);
    left->addWidget(products_, 1);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    cart_ = new QTableView;
    cart_->setObjectName(QStringLiteral("cart"));
    cart_->setModel(state_->cartModel());
    cart_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cart_->setSelectionMode(QAbstractItemView::SingleSelection);
    cart_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cart_->horizontalHeader()->setSectionResizeMode(PosCartModel::ProductColumn, QHeaderView::Stretch);
    cart_->verticalHeader()->hide();
    right->addWidget(cart_, 1);

    auto* form = new QGridLayout;
    customer_ = new QLineEdit;
    customer_->setObjectName(QStringLiteral("customer"));
    customer_->setPlaceholderText(t3("Client (F2)", "Customer (F2)", "العميل (F2)"));
    client_ = new QPushButton(t3("Sélectionner un client", "Select Client", "اختيار عميل"));
    discount_ = new QLineEdit;
    discount_->setObjectName(QStringLiteral("discount"));
    discount_->setValidator(new QDoubleValidator(0, 1e12, 2, discount_));
    percentage_ = new QCheckBox(QStringLiteral("%"));
    amount_ = new QLineEdit;
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->setValidator(new QDoubleValidator(0, 1e12, 2, amount_));
    reduceDebt_ = new QCheckBox(t3("Réduire la dette", "Reduce debt", "تخفيض الدين"));
    form->addWidget(new QLabel(t3("Client", "Customer", "العميل")), 0, 0);
    form->addWidget(customer_, 0, 1);
    form->addWidget(client_, 0, 2);
    form->addWidget(new QLabel(t3("Remise", "Discount", "الخصم")), 1, 0);
    form->addWidget(discount_, 1, 1);
    form->addWidget(percentage_, 1, 2);
    form->addWidget(new QLabel(t3("Montant", "Amount", "المبلغ")), 2, 0);
    form->addWidget(amount_, 2, 1);
    form->addWidget(reduceDebt_, 2, 2);
    right->addLayout(form);

    auto* totals = new QFormLayout;
    subtotal_ = new QLabel;
    discountValue_ = new QLabel;
    discountValue_->setStyleSheet(QStringLiteral("color: #c62828;"));
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("total"));
    QFont big = total_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    total_->setFont(big);
    totals->addRow(t3("Sous-total", "Subtotal", "المجموع الفرعي"), subtotal_);
    totals->addRow(t3("Remise", "Discount", "الخصم"), discountValue_);
    totals->addRow(t3("Total", "Total", "الإجمالي"), total_);
    right->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    checkout_ = new QPushButton(t3("Paiement", "Checkout", "الدفع"));
    checkout_->setObjectName(QStringLiteral("checkout"));
    print_ = new QPushButton(t3("Imprimer", "Print", "طباعة"));
    debt_ = new QPushButton(t3("Dette", "Dept", "الديون"));
    versement_ = new QPushButton(QStringLiteral("Versement"));
    for (QPushButton* b : {checkout_, print_, debt_, versement_}) {
        b->setMinimumHeight(40);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!refreshing_) state_->setCurrentWindow(index);
    });
    connect(addWindow_, &QPushButton::clicked, this, [this] { state_->addWindow(); });
    connect(closeWindow_, &QPushButton::clicked, this, [this] { state_->closeWindow(); });
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_->setSearchText(state_->currentWindow(), text); });
    connect(products_, &QListView::activated, this, [this](const QModelIndex& index) {
        state_->addToCart(state_->currentWindow(), state_->productModel()->products().at(index.row()));
        setFocus();
    });
    connect(cart_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (!refreshing_) state_->selectLine(state_->currentWindow(), index.row());
    });
    connect(customer_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_->setCustomerText(state_->currentWindow(), text); });
    connect(discount_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_->setDiscountText(state_->currentWindow(), text); });
    connect(percentage_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) state_->setPercentageDiscount(state_->currentWindow(), on);
    });
    connect(amount_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_->setAmountText(state_->currentWindow(), text); });
    connect(reduceDebt_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) state_->setReduceDebt(state_->currentWindow(), on);
    });
    connect(client_, &QPushButton::clicked, this, &PosScreen::chooseClient);
    connect(checkout_, &QPushButton::clicked, this, [this] { state_->handleCheckout(state_->currentWindow(), false); });
    connect(print_, &QPushButton::clicked, this, [this] { state_->handleCheckout(state_->currentWindow(), true); });
    connect(debt_, &QPushButton::clicked, this, [this] { state_->handleDebtCheckout(state_->currentWindow()); });
    connect(versement_, &QPushButton::clicked, this, [this] { state_->handleVersementCheckout(state_->currentWindow()); });
    connect(returnButton_, &QPushButton::clicked, this, &PosScreen::showReturnDialog);
    connect(transactionId_, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const qint64 id = transactionId_->text().toLongLong(&ok);
        if (ok) state_->loadReturnTransactionById(id);
    });
}

void PosScreen::refresh()
{
    refreshing_ = true;
    const PosSaleProvider& s = *state_;
    while (tabs_->count() < s.windowCount())
        tabs_->addTab(t3("Transaction ", "Transaction ", "معاملة ") + QString::number(tabs_->count() + 1));
    while (tabs_->count() > s.windowCount()) tabs_->removeTab(tabs_->count() - 1);
    tabs_->setCurrentIndex(s.currentWindow());
    const int w = s.currentWindow();
    const PosSaleWindow& window = s.window(w);
    const auto sync = [](QLineEdit* field, const QString& text) {
        if (field->text() != text) field->setText(text);
    };
    sync(search_, window.searchText);
    sync(customer_, window.customerText);
    sync(discount_, window.discountText);
    sync(amount_, window.amountText);
    percentage_->setChecked(window.isPercentageDiscount);
    reduceDebt_->setChecked(window.reduceDebt);
    reduceDebt_->setEnabled(window.client.has_value());
    const QString currency = s.storeSettings().currency;
    subtotal_->setText(money(s.subtotal(w), currency));
    discountValue_->setText(money(-s.discount(w), currency));
    total_->setText(money(s.total(w), currency));
    client_->setText(window.client ? window.client->name : t3("Sélectionner un client", "Select Client", "اختيار عميل"));
    if (window.selectedIndex >= 0 && window.selectedIndex < window.cart.size())
        cart_->selectRow(window.selectedIndex);
    const bool idle = !s.isCheckoutRunning();
    for (QPushButton* b : {checkout_, print_, debt_, versement_, returnButton_}) b->setEnabled(idle);
    closeWindow_->setEnabled(s.windowCount() > 1 && window.cart.isEmpty());
    refreshing_ = false;
}

void PosScreen::chooseClient()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("clientPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t3("Sélectionner un client", "Select Client", "اختيار عميل"));
    dialog->resize(420, 420);
    auto* layout = new QVBoxLayout(dialog);
    auto* query = new QLineEdit;
    query->setPlaceholderText(t3("Rechercher", "Search", "بحث"));
    auto* model = new QStandardItemModel(dialog);
    auto* view = new QListView;
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(query);
    layout->addWidget(view, 1);
    auto clients = std::make_shared<QList<PosClient>>();
    auto generation = std::make_shared<quint64>(0);
    const auto search = [this, model, clients, generation, alive = QPointer<QDialog>(dialog)](const QString& text) {
        const quint64 asked = ++*generation;
        ClientProvider::findClients(text).then(quill::uiThread(), [=](const QList<Client>& rows) {
            if (!alive || asked != *generation) return;
            QList<PosClient> found;
            for (const Client& row : rows) found << PosClient::fromClient(row);
            *clients = found;
            model->clear();
            for (const PosClient& c : found)
                model->appendRow(new QStandardItem(c.name + (c.phone ? QStringLiteral("  ·  ") + *c.phone : QString())));
        });
    };
    connect(query, &QLineEdit::textChanged, dialog, search);
    connect(view, &QListView::activated, dialog, [this, dialog, clients](const QModelIndex& index) {
        if (index.row() < clients->size()) state_->selectClient(state_->currentWindow(), clients->at(index.row()));
        dialog->accept();
    });
    search(QString());
    dialog->open();
}

void PosScreen::showWeighedDialog(int window, const Product& product, int level, qint64 variantId)
{
    double unitPrice = product.sellingPrice;
    QString name = product.name;
    for (const ProductVariant& v : product.variants)
        if (v.id == variantId) {
            unitPrice = v.price;
            name += QStringLiteral(" - ") + v.variantValue;
        }
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t3("Entrez le poids ou le prix pour ", "Enter Weight or Price for ", "أدخل الوزن أو السعر لـ ")
                           + name);
    auto* form = new QFormLayout(dialog);
    auto* weight = new QLineEdit;
    weight->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,3}$")), weight));
    auto* price = new QLineEdit;
    price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), price));
    form->addRow(t3("Poids", "Weight", "الوزن") + QStringLiteral(" (") + product.unitType + QLatin1Char(')'), weight);
    form->addRow(t3("ou", "or", "أو"), new QWidget);
    form->addRow(t3("Prix", "Price", "السعر"), price);
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(t3("Confirmer", "Confirm", "تأكيد"), QDialogButtonBox::AcceptRole);
    confirm->setEnabled(false);
    form->addRow(buttons);
    connect(weight, &QLineEdit::textEdited, dialog, [=](const QString& text) {
        const double value = text.toDouble();
        price->setText(value > 0 && unitPrice > 0 ? QString::number(value * unitPrice, 'f', 2) : QString());
        confirm->setEnabled(value > 0);
    });
    connect(price, &QLineEdit::textEdited, dialog, [=](const QString& text) {
        const double value = text.toDouble();
        weight->setText(value > 0 && unitPrice > 0 ? QString::number(value / unitPrice, 'f', 3) : QString());
        confirm->setEnabled(value > 0);
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, [=, this] {
        const double w = weight->text().toDouble();
        const double p = price->text().toDouble();
        state_->addWeighedProduct(window, product, level, variantId, w > 0 ? w : p / unitPrice, p > 0 ? p : w * unitPrice);
        dialog->accept();
    });
    dialog->open();
}

void PosScreen::showReturnDialog()
{
    const int w = state_->currentWindow();
    if (state_->window(w).cart.isEmpty()) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("returnDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t3("Retour de produits", "Product Return", "إرجاع المنتجات"));
    dialog->resize(480, 420);
    auto* layout = new QVBoxLayout(dialog);
    auto* lines = new QTableView;
    lines->setModel(state_->cartModel());
    lines->horizontalHeader()->setSectionResizeMode(PosCartModel::ProductColumn, QHeaderView::Stretch);
    lines->verticalHeader()->hide();
    layout->addWidget(lines, 1);
    auto* quantity = new QLineEdit;
    quantity->setPlaceholderText(t3("Quantité retournée de la ligne choisie", "Quantity returned of the chosen line",
                                    "الكمية المرجعة للسطر المختار"));
    quantity->setValidator(new QDoubleValidator(0, 1e9, 3, quantity));
    layout->addWidget(quantity);
    const QString currency = state_->storeSettings().currency;
    auto* totals = new QLabel;
    totals->setAlignment(Qt::AlignTrailing);
    const auto showTotals = [this, totals, currency, w] {
        totals->setText(t3("Sous-total", "Subtotal", "المجموع الفرعي") + QStringLiteral(": ")
                        + money(state_->subtotal(w), currency) + QStringLiteral("\n") + t3("Remise", "Discount", "الخصم")
                        + QStringLiteral(": ") + money(state_->discount(w), currency) + QStringLiteral("\n")
                        + t3("Total", "Total", "الإجمالي") + QStringLiteral(": ") + money(state_->total(w), currency));
    };
    showTotals();
    layout->addWidget(totals);
    connect(quantity, &QLineEdit::returnPressed, dialog, [this, lines, quantity, w, showTotals] {
        const int row = lines->currentIndex().row();
        if (row < 0) return;
        // What comes back is not checked against the stock.
        state_->updateQuantity(w, row, quantity->text().toDouble(), false);
        showTotals();
    });
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(t3("Confirmer le retour", "Confirm Return", "تأكيد الإرجاع"),
                                       QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog] {
        dialog->accept();
        state_->confirmReturn();
    });
    dialog->open();
}

#pragma once

#include "core/models/supplier.h"
#include "features/achat_vente/models/entry_cart.h"
#include "features/pos/models/pos_product_view_mode.h"

#include <QColor>
#include <QDialog>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class EntryCartModel;
class EntryCheckout;
class PosBarcodeScanner;
class PosPageProductArea;
class PosTotalRow;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QMenu;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QTabBar;
class QTableView;
class QTimer;
class QToolButton;
namespace ui {
class CountBadge;
}

// The screen on which a purchase (goods from a supplier) or a sale (goods to
// a client) is entered line by line. It holds several invoices at once, one
// per tab ("window"), each with its own lines, party, VAT switch, discount
// and amount paid; the product list and the fields below it serve the
// current window. Checkout stores the current window's invoice.
class CommonTransactionScreen : public QWidget
{
    Q_OBJECT
public:
    enum class TransactionType { purchase, sale };

    CommonTransactionScreen(TransactionType type, const QString& title, const QColor& primaryColor,
                            const QColor& secondaryColor, std::optional<Fournisseur> fournisseur = std::nullopt,
                            QWidget* parent = nullptr);
    ~CommonTransactionScreen() override;

    TransactionType type() const { return type_; }
    bool isPurchase() const { return type_ == TransactionType::purchase; }
    int windowCount() const { return int(windows_.size()); }
    int currentWindow() const;
    const EntryWindow& window(int index) const { return windows_.at(index); }
    double tvaRate() const { return tvaRate_; }
    std::optional<qint64> selectedDepotId() const { return selectedDepotId_; }

    void addWindow();
    void closeWindow();
    // The dialog of a chosen product (item dialog, or the weighed-product
    // dialog for a weighed product chosen by itself).
    void addToCart(const Product& product, int level = 0, qint64 variantId = 0);
    void handleBarcode(const QString& code);
    void handleCheckout(bool print);
    void handleDebtCheckout();
    bool isCheckoutRunning() const { return checkoutRunning_; }

    // Below this width the app bar gathers its actions in one menu.
    static constexpr int kNarrowWidth = 900;
    // From this width the cart stands beside the products; below it the
    // "Cart" button opens it as a sheet.
    static constexpr int kSideCartWidth = 1100;
    // The keys of the narrow page's menu, in order; choosing one does what
    // the entry does ("add", "close", "add_product", "add_party",
    // "inventory", "history").
    QStringList menuEntries();
    void chooseMenuEntry(const QString& key);
    void showCartBottomSheet();
    QWidget* cartPanel() const { return cartPanel_; }
    QPushButton* cartButton() const { return cartButton_; }
    QDialog* cartSheet() const { return cartSheet_; }

signals:
    void closeRequested();
    void transactionStored(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildProductArea();
    QWidget* buildCartPanel();
    QWidget* buildBottomControls();

    void applyWidth();
    void placeCartButton();
    void restoreCartPanel();
    void fillMenu();
    void openPartyForm();
    void openProductForm();
    void openRoute(const QString& route);

    EntryWindow& current();
    void showWindow(int index);
    void refreshTabs();
    void refreshCart();
    void refreshTotals();
    void refreshButtons();
    void refreshParties();
    void message(const QString& text, int kind = 0);
    QString currency() const;
    QString money(double value) const;

    void loadParties();
    void loadProductsForCurrentDepot();
    void onSearchChanged();
    void selectDepot(qint64 depotId);
    void setViewMode(PosProductViewMode mode);
    void toggleShowAllDepotProducts();
    void loadViewPreference();
    void saveViewPreference();
    void refreshProducts();
    void clearSearchTexts();
    void onPartyTextChanged(const QString& text);
    void choosePartyByName(const QString& name);
    void onRowAdded(const Product& product, const QString& type, int level, qint64 variantId);
    void onLineEdited(int line, int column, double value);
    void removeLine(int line);
    void handleEscape();

    void showItemDialog(const Product& product, int level, qint64 variantId);
    void showWeightedProductDialog(const Product& product, int level, qint64 variantId);
    void addItemToCart(int window, const Product& product, double quantity, double unitPrice, int level,
                       qint64 variantId);
    void runCheckout(int window, bool print, bool debt);
    // Ready once every selling price saved from the cost dialog has landed.
    QFuture<void> afterPendingSaves();
    void clearPage(int window);

    TransactionType type_;
    QString title_;
    QColor primary_, secondary_;
    std::optional<Fournisseur> presetFournisseur_;
    double tvaRate_ = 0;
    QList<EntryWindow> windows_;
    std::optional<qint64> selectedDepotId_;
    bool loadingFields_ = false;
    bool checkoutRunning_ = false;
    QList<QFuture<void>> pendingSaves_;

    EntryCheckout* checkout_ = nullptr;
    PosBarcodeScanner* scanner_ = nullptr;
    EntryCartModel* cart_ = nullptr;
    QStringListModel* partyNames_ = nullptr;
    QTimer* searchTimer_ = nullptr;

    QHBoxLayout* body_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QWidget* cartPanel_ = nullptr;
    QPushButton* cartButton_ = nullptr;
    QPointer<QDialog> cartSheet_;
    QLabel* titleIcon_ = nullptr;
    QWidget* wideActions_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QToolButton* closeWindowButton_ = nullptr;
    PosPageProductArea* area_ = nullptr;
    PosProductViewMode viewMode_ = PosProductViewMode::categories;
    bool showCategoryGrid_ = true;
    bool showAllDepotProducts_ = false;
    QLabel* cartCount_ = nullptr;
    ui::CountBadge* cartBadge_ = nullptr;
    QTableView* cartView_ = nullptr;
    QLabel* emptyCart_ = nullptr;
    PosTotalRow* subtotal_ = nullptr;
    PosTotalRow* tva_ = nullptr;
    PosTotalRow* discountValue_ = nullptr;
    PosTotalRow* total_ = nullptr;
    QLineEdit* party_ = nullptr;
    QCompleter* completer_ = nullptr;
    QCheckBox* tvaSwitch_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QToolButton* amountMode_ = nullptr;
    QToolButton* percentMode_ = nullptr;
    QLineEdit* amountPaid_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* debt_ = nullptr;
};

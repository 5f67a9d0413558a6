#pragma once

#include "features/pos/providers/pos_catalogue_provider.h"
#include "features/pos/providers/pos_sale_provider.h"

#include <QWidget>
#include <memory>

class CategoryProvider;
class ClientProvider;
class PosCartPanel;
class PosPaymentBlock;
class QAbstractItemView;
class DepotProvider;
class PosBarcodeScanner;
class PosPageProductArea;
class PosScreenAppBar;
class ProductProvider;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

// The holders the selling screen works through.
struct PosScreenHolders
{
    TransactionProvider& transactions;
    CashRegisterProvider& cash;
    ProductProvider& products;
    DepotProvider& depots;
    CategoryProvider& categories;
    // The clients the payment block suggests; none offers no suggestions.
    ClientProvider* clients = nullptr;
};

// The selling screen: an app bar with one tab per sale window, and per window
// a page with the product area above the payment block and, from 1100
// pixels wide, the cart beside them (below that a "Cart" button opens it as
// a sheet). The product area's warehouse, view and flags are the same on
// every page; each window keeps its own search text, cart and payment. Every
// value lives in the state holders. A keyboard-wedge scanner and the till's
// shortcuts work while the screen is shown.
class PosScreen : public QWidget
{
    Q_OBJECT
public:
    // The holders of the application, or the given ones (tests).
    explicit PosScreen(QWidget* parent = nullptr);
    PosScreen(TransactionProvider& transactions, CashRegisterProvider& cash, QWidget* parent = nullptr);
    PosScreen(const PosScreenHolders& holders, QWidget* parent = nullptr);
    ~PosScreen() override;

    PosSaleProvider& state() { return *state_; }
    PosCatalogueProvider& catalogue() { return *catalogue_; }
    PosBarcodeScanner* scanner() const { return scanner_; }
    PosScreenAppBar* appBar() const { return appBar_; }
    // The product area of a window's page (the current one by default).
    PosPageProductArea* productArea(int window = -1) const;
    QLineEdit* searchField() const;
    QLineEdit* customerField() const;
    QPushButton* checkoutButton() const;
    QAbstractItemView* cartView() const;
    PosCartPanel* cartPanel() const { return cartPanel_; }
    PosPaymentBlock* paymentBlock() const { return payment_; }
    QPushButton* cartButton() const { return cartButton_; }
    // The page puts the cart beside the products from this window width.
    static constexpr int kWideWidth = 1100;
    bool isWide() const { return wide_; }
    // The narrow page's: the cart beside the products never keeps the
    // window from going narrow, it goes into its sheet then.
    QSize minimumSizeHint() const override;

    // The till's keys: Right Shift checks out with the receipt (not while a
    // text field has the focus), F1 the search, F2 the customer, Escape
    // clears. True when the key was the till's.
    bool handleShortcut(QObject* receiver, const QKeyEvent* event);

    // What the page does with a product-table row: "main" adds the
    // product, "variant" the product with that variant, "collisage" the
    // product at that packaging level; any other type nothing.
    void addTableRow(int window, const Product& product, const QString& type, int level,
                     const std::optional<ProductVariant>& variant);
    void selectCartItem(int window, int index);
    // Opens the cart of the window as a sheet (narrow pages).
    void showCartBottomSheet(int window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void syncPages();
    void refresh();
    void refreshArea(int window);
    void applyWidth();
    int windowOfArea(const PosPageProductArea* area) const;
    void showWeighedDialog(int window, const Product& product, int level, qint64 variantId);
    void showReturnDialog();
    void openRoute(const QString& route);
    void openProductForm();

    PosScreenHolders holders_;
    std::unique_ptr<PosSaleProvider> state_;
    std::unique_ptr<PosCatalogueProvider> catalogue_;
    PosBarcodeScanner* scanner_ = nullptr;
    PosScreenAppBar* appBar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QList<PosPageProductArea*> areas_;
    QList<quint64> pageKeys_;
    QWidget* mainColumn_ = nullptr;
    QWidget* cartColumn_ = nullptr;
    PosCartPanel* cartPanel_ = nullptr;
    PosPaymentBlock* payment_ = nullptr;
    QVBoxLayout* cartColumnLayout_ = nullptr;
    QPushButton* cartButton_ = nullptr;
    bool refreshing_ = false;
    bool wide_ = true;
};

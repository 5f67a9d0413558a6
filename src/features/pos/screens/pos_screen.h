#pragma once

#include "features/pos/providers/pos_sale_provider.h"

#include <QWidget>
#include <memory>

class PosBarcodeScanner;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabBar;
class QTableView;

// The selling screen: one tab per sale window, the product search and list,
// the window's cart, client, discount and amount, and the checkout and
// return buttons. Everything it shows and does goes through its state
// holder. A keyboard-wedge scanner and the till's shortcuts work while the
// screen is shown.
class PosScreen : public QWidget
{
    Q_OBJECT
public:
    // The holders of the application, or the given ones (tests).
    explicit PosScreen(QWidget* parent = nullptr);
    PosScreen(TransactionProvider& transactions, CashRegisterProvider& cash, QWidget* parent = nullptr);
    ~PosScreen() override;

    PosSaleProvider& state() { return *state_; }
    PosBarcodeScanner* scanner() const { return scanner_; }
    QLineEdit* searchField() const { return search_; }
    QLineEdit* customerField() const { return customer_; }
    QPushButton* checkoutButton() const { return checkout_; }
    QTableView* cartView() const { return cart_; }

    // The till's keys: Right Shift checks out with the receipt (not while a
    // text field has the focus), F1 the search, F2 the customer, Escape
    // clears. True when the key was the till's.
    bool handleShortcut(QObject* receiver, const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refresh();
    void chooseClient();
    void showWeighedDialog(int window, const Product& product, int level, qint64 variantId);
    void showReturnDialog();

    std::unique_ptr<PosSaleProvider> state_;
    PosBarcodeScanner* scanner_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* products_ = nullptr;
    QTableView* cart_ = nullptr;
    QLineEdit* customer_ = nullptr;
    QPushButton* client_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QCheckBox* percentage_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QCheckBox* reduceDebt_ = nullptr;
    QLabel* subtotal_ = nullptr;
    QLabel* discountValue_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* checkout_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* debt_ = nullptr;
    QPushButton* versement_ = nullptr;
    QPushButton* returnButton_ = nullptr;
    QLineEdit* transactionId_ = nullptr;
    QPushButton* addWindow_ = nullptr;
    QPushButton* closeWindow_ = nullptr;
    bool refreshing_ = false;
};

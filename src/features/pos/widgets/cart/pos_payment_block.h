#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class ClientProvider;
class PosSaleProvider;
class QCompleter;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QToolButton;

// The end of every selling page: the customer and the discount of the
// sale window, the chosen client's debt and card with how he pays, the
// amount handed over with the amount paid and the change, the total, and
// the buttons that close the sale. It keeps nothing of its own: every
// field edits the window's state in the sale's state holder. A field in
// error holds the checkout buttons back until it is put right.
class PosPaymentBlock : public QWidget
{
    Q_OBJECT
public:
    PosPaymentBlock(PosSaleProvider* sale, int window, ClientProvider* clients = nullptr, QWidget* parent = nullptr);

    // The window shown; the block follows it while windows before it close.
    void setWindow(int window);
    int window() const;

    // Field errors of the window now (empty when the field is right).
    QString discountError() const;
    QString amountPaidError() const;
    QString amountError() const;
    bool hasFieldError() const;

    // The amount a tendered text leaves in "Amount Paid": what was handed
    // over, up to the total (the rest is change) unless the excess goes to
    // the client's debt. Written as the shortest text that reads back the
    // same, ".0" on a whole number.
    static QString amountPaidFor(double tendered, double total, bool excessToDebt);

    QLineEdit* customerField() const { return customer_; }
    QLineEdit* discountField() const { return discount_; }
    QToolButton* amountModeButton() const { return amountMode_; }
    QToolButton* percentModeButton() const { return percentMode_; }
    QLineEdit* amountPaidField() const { return amountPaid_; }
    QLineEdit* cardField() const { return cardField_; }
    QLineEdit* amountField() const { return amount_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* changeLabel() const { return changeLabel_; }
    QLabel* changeValue() const { return changeValue_; }
    QWidget* excessChoice() const { return excess_; }
    QToolButton* keepChangeButton() const { return keepChange_; }
    QToolButton* reduceDebtButton() const { return reduceDebt_; }
    QWidget* clientBar() const { return clientBar_; }
    QLabel* debtLabel() const { return debt_; }
    QLabel* cardBalanceLabel() const { return cardBalance_; }
    QToolButton* cashMethodButton() const { return cashMethod_; }
    QToolButton* cardMethodButton() const { return cardMethod_; }
    QPushButton* checkoutButton() const { return checkout_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* debtButton() const { return debtCheckout_; }
    QPushButton* versementButton() const { return versement_; }
    QCompleter* completer() const { return completer_; }

    // Takes the client of a suggestion (by its id) into the window.
    void chooseClient(qint64 clientId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void refresh();
    void restyle();
    void fillSuggestions(const QString& text);
    void amountEdited(const QString& text);
    void openClientForm();
    void openClientDetails();

    QPointer<PosSaleProvider> sale_;
    QPointer<ClientProvider> clients_;
    quint64 key_ = 0;
    QString styledFor_;
    int lastIndex_ = 0;

    QLineEdit* customer_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* suggestions_ = nullptr;
    QToolButton* details_ = nullptr;
    QToolButton* newClient_ = nullptr;
    QLabel* customerError_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QToolButton* amountMode_ = nullptr;
    QToolButton* percentMode_ = nullptr;
    QLabel* discountError_ = nullptr;
    QWidget* clientBar_ = nullptr;
    QLabel* debt_ = nullptr;
    QLabel* cardBalance_ = nullptr;
    QWidget* methodSelector_ = nullptr;
    QToolButton* cashMethod_ = nullptr;
    QToolButton* cardMethod_ = nullptr;
    QLineEdit* amountPaid_ = nullptr;
    QLabel* amountPaidError_ = nullptr;
    QLineEdit* cardField_ = nullptr;
    QFrame* totalsCard_ = nullptr;
    QLabel* total_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QWidget* changeRow_ = nullptr;
    QLabel* changeLabel_ = nullptr;
    QLabel* changeValue_ = nullptr;
    QWidget* excess_ = nullptr;
    QToolButton* keepChange_ = nullptr;
    QToolButton* reduceDebt_ = nullptr;
    QPushButton* checkout_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* debtCheckout_ = nullptr;
    QPushButton* versement_ = nullptr;
};

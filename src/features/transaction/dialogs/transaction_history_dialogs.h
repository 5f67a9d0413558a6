#pragma once

#include "features/transaction/providers/transaction_history_provider.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

// One past transaction in full: party and payment, amounts (net of its
// returns), lines, the returns made against it, and the two follow-ups.
class TransactionDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TransactionDetailsDialog(const TransactionHistoryProvider::Details& details,
                                      const QDateTime& now = QDateTime::currentDateTime(), QWidget* parent = nullptr);

    // Null when the action is not offered.
    QPushButton* returnButton() const { return return_; }
    QPushButton* versementButton() const { return versement_; }

signals:
    void returnRequested();
    void versementRequested();

private:
    QPushButton* return_ = nullptr;
    QPushButton* versement_ = nullptr;
};

// Products of a past sale coming back: per line the quantity (up to what
// earlier returns left), the refund (up to what remains of the sale), and a
// reason. Confirming stores the return and then takes the refund out of the
// till.
class HistoryReturnDialog : public QDialog
{
    Q_OBJECT
public:
    HistoryReturnDialog(TransactionHistoryProvider* provider, TransactionHistoryProvider::Details details,
                        qint64 userId, QWidget* parent = nullptr);

    QLineEdit* quantityField(qint64 itemId) const { return quantities_.value(itemId); }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* reasonField() const { return reason_; }
    QLabel* amountError() const { return amountError_; }
    QPushButton* confirmButton() const { return confirm_; }
    double calculatedTotal() const { return calculated_; }
    // Off in tests: confirm without the second question.
    void setAskBeforeStoring(bool ask) { ask_ = ask; }
    void confirm();

signals:
    void returned(qint64 returnId);

private:
    void quantityEdited(qint64 itemId);
    void refresh();

    TransactionHistoryProvider* provider_;
    TransactionHistoryProvider::Details details_;
    qint64 userId_;
    QHash<qint64, QLineEdit*> quantities_;
    QHash<qint64, double> chosen_;
    QLineEdit* amount_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QLabel* amountError_ = nullptr;
    QLabel* calculatedLabel_ = nullptr;
    QPushButton* confirm_ = nullptr;
    double calculated_ = 0;
    bool ask_ = true;
    bool busy_ = false;
};

// A later payment against the debt left on one transaction ("versement").
class VersementDialog : public QDialog
{
    Q_OBJECT
public:
    VersementDialog(TransactionHistoryProvider* provider, TransactionHistoryProvider::Details details, qint64 userId,
                    QWidget* parent = nullptr);

    QLineEdit* amountField() const { return amount_; }
    QPushButton* confirmButton() const { return confirm_; }
    void confirm();

signals:
    void paid(const Transaction& saved, const QList<TransactionItem>& items);

private:
    TransactionHistoryProvider* provider_;
    TransactionHistoryProvider::Details details_;
    qint64 userId_;
    QLineEdit* amount_ = nullptr;
    QPushButton* confirm_ = nullptr;
    bool busy_ = false;
};

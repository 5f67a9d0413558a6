#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What the action dialog answers.
struct DocumentActionResult
{
    double totalPaid = 0;
    QString paymentMethod;
    std::optional<QString> comments;  // trimmed; none when nothing is left
};

// Confirms a status change, a conversion or a kind correction: names the
// target, shows the total and what will remain due, takes the paid amount
// and the payment method when the target takes payment values, and always
// a free comment. It validates nothing: an unreadable amount counts as the
// amount already paid and any amount is brought into 0..total.
class DocumentActionDialog : public QDialog
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString title;
        QString confirmLabel;
        QString currency;
        double currentPaid = 0;
        double total = 0;
        QString initialPaymentMethod;
        bool showPaymentFields = false;
        QString targetLabel;
        QStringList paymentMethods;
        QString explanation;
    };

    explicit DocumentActionDialog(const Inputs& inputs, QWidget* parent = nullptr);

    double paid() const;
    double remaining() const;
    QString paymentMethod() const { return paymentMethod_; }
    DocumentActionResult result() const;

    QLineEdit* paidField() const { return paid_; }
    QComboBox* methodSelector() const { return method_; }
    QPlainTextEdit* commentField() const { return comment_; }
    QLabel* remainingLabel() const { return remainingLabel_; }

    // The label of a payment method code ("cash" -> "Espèces" ...); any
    // other code as it is.
    static QString paymentMethodLabel(const QString& code);
    static QStringList standardPaymentMethods();

private:
    void refresh();

    Inputs inputs_;
    QString paymentMethod_;
    QLineEdit* paid_ = nullptr;
    QComboBox* method_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QLabel* remainingLabel_ = nullptr;
};

#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One label-and-amount row of a totals block: the label at the start, the
// amount at the end in the currency format of the active language with the
// store's currency text. The amount shows its magnitude: a deduction is
// marked by its colour, not by a sign.
class PosTotalRow : public QWidget
{
    Q_OBJECT
public:
    PosTotalRow(const QString& label, double amount, bool isDeduction = false, bool isTotal = false,
                QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setAmount(double amount);
    void setCurrency(const QString& currency);
    double amount() const { return amount_; }
    QString labelText() const;
    // The amount as shown.
    QString amountText() const;

    // The amount in the conventions of the active language: 1250.5 in
    // French reads "1 250,50 DZD".
    static QString formatAmount(double amount, const QString& currency);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();

    QLabel* label_;
    QLabel* value_;
    double amount_ = 0;
    bool isDeduction_;
    bool isTotal_;
    QString currency_;
};

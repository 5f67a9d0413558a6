#pragma once

#include "features/product/models/product.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Adds stock to, or removes it from, one product in one warehouse, counted
// in the base unit or one of its packaging levels (the cumulative
// conversion of Product::convertToPieces turns it into pieces). The
// warehouse is the selected one for a user who manages warehouses, his own
// otherwise. Closes itself after a successful change.
class AdjustStockDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdjustStockDialog(const Product& product, QWidget* parent = nullptr);

    QLineEdit* quantityField() const { return quantity_; }
    QComboBox* levelBox() const { return level_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPushButton* submitButton() const { return submit_; }
    void setAdjustmentType(const QString& type);
    QString adjustmentType() const { return type_; }
    QString errorText() const;
    bool isBusy() const { return busy_; }
    // "<label> (<quantity> <unit>)" for an empty description.
    QString generatedDescription(double quantity) const;
    void submit();

protected:
    void reject() override;

private:
    void validate();
    void setBusy(bool busy);
    void refreshButtons();

    Product product_;
    QString type_ = QStringLiteral("adjustment_add");
    QLineEdit* quantity_;
    QLabel* error_;
    QComboBox* level_;
    QToolButton* add_;
    QToolButton* remove_;
    QPlainTextEdit* description_;
    QPushButton* cancel_;
    QPushButton* submit_;
    bool busy_ = false;
};

#pragma once

#include "features/pos/models/pos_cart_line.h"

#include <QDialog>
#include <QList>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The quantity of a cart line and the unit it is sold by. A weighed line
// is asked its weight or its price, each filling the other; another line
// its quantity and, when the product has packaging levels or variants,
// which of them it is sold by. Unreadable input keeps what the dialog was
// opened with.
class PosQuantityDialog : public QDialog
{
    Q_OBJECT
public:
    PosQuantityDialog(const PosCartLine& line, const QString& currency, QWidget* parent = nullptr);

    double quantity() const;
    int level() const;
    qint64 variantId() const;
    bool isWeighed() const { return weighed_; }

    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* priceField() const { return price_; }
    QComboBox* unitChoice() const { return unit_; }
    QPushButton* okButton() const { return ok_; }

private:
    void weightEdited();
    void priceEdited();

    PosCartLine line_;
    bool weighed_;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLabel* quantityError_ = nullptr;
    QLabel* priceError_ = nullptr;
    QComboBox* unit_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The total of a cart line.
class PosTotalDialog : public QDialog
{
    Q_OBJECT
public:
    PosTotalDialog(double total, const QString& currency, QWidget* parent = nullptr);
    double total() const;
    QLineEdit* field() const { return field_; }
    QPushButton* okButton() const { return ok_; }

private:
    double initial_;
    QLineEdit* field_;
    QPushButton* ok_;
};

// The price of a cart line: a price type chosen at once, a custom price and
// a line discount applied on Save.
class PosPriceDialog : public QDialog
{
    Q_OBJECT
public:
    struct Option
    {
        QString type;
        QString label;
        double listed = 0;
    };
    PosPriceDialog(const PosCartLine& line, const QString& currency, bool isPurchase = false, QWidget* parent = nullptr);

    // The five price options of a line, in order.
    static QList<Option> options(const PosCartLine& line);

    // A custom price typed (above 0), once Save is pressed.
    std::optional<double> customPrice() const { return custom_; }
    bool discountApplied() const;
    double discountPercentage() const { return percentage_; }
    double discountAmount() const { return amount_; }
    // The price details for Save: custom type and price when one was typed,
    // else the line's; the discount as chosen.
    QVariantMap details(const PosCartLine& current) const;

    QList<QRadioButton*> optionButtons() const { return optionButtons_; }
    QLineEdit* customField() const { return customField_; }
    QCheckBox* discountSwitch() const { return discount_; }
    QRadioButton* percentageChoice() const { return percentageChoice_; }
    QRadioButton* amountChoice() const { return amountChoice_; }
    QLineEdit* percentageField() const { return percentageField_; }
    QLineEdit* amountField() const { return amountField_; }
    QPushButton* saveButton() const { return save_; }

signals:
    // An option was chosen: the line takes that price type now.
    void priceTypeChosen(const QString& type);

private:
    void showDiscountMode();

    QList<QRadioButton*> optionButtons_;
    QButtonGroup* group_;
    QLineEdit* customField_;
    QCheckBox* discount_;
    QWidget* discountBox_;
    QRadioButton* percentageChoice_;
    QRadioButton* amountChoice_;
    QLineEdit* percentageField_;
    QLineEdit* amountField_;
    QPushButton* save_;
    std::optional<double> custom_;
    double percentage_ = 0;
    double amount_ = 0;
};

namespace poscart {
// Cancel in red and OK in green, the way the till's small dialogs end.
void styleDialogButtons(QPushButton* cancel, QPushButton* ok);
}

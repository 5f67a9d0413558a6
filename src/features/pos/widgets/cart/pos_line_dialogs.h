#pragma once

#include "core/services/phone_models_service.h"
#include "features/pos/models/pos_cart_line.h"

#include <QDialog>
#include <QList>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QCompleter;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;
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

// One amount typed in the store's currency, as the total and the service
// price dialogs ask for it. Unreadable input keeps the amount the dialog was
// opened with.
class PosAmountDialog : public QDialog
{
    Q_OBJECT
public:
    double amount() const;
    QLineEdit* field() const { return field_; }
    QPushButton* okButton() const { return ok_; }

protected:
    PosAmountDialog(const QString& title, const QString& objectName, const QString& label, const QString& fieldName,
                    double amount, const QString& currency, QWidget* parent);

private:
    double initial_;
    QLineEdit* field_;
    QPushButton* ok_;
};

// The total of a cart line, to the cent.
class PosTotalDialog : public PosAmountDialog
{
    Q_OBJECT
public:
    PosTotalDialog(double total, const QString& currency, QWidget* parent = nullptr);
    double total() const { return amount(); }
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

// A service line's unit price.
class PosServicePriceDialog : public PosAmountDialog
{
    Q_OBJECT
public:
    PosServicePriceDialog(double unitPrice, const QString& currency, QWidget* parent = nullptr);
    double unitPrice() const { return amount(); }
};

// A search field over a list of names: typing filters the suggestions, and
// only a name picked from them counts. A clear button empties the choice.
class PosSuggestionField : public QWidget
{
    Q_OBJECT
public:
    PosSuggestionField(const QString& hint, QWidget* parent = nullptr);

    // The names offered, in their own order.
    void setOptions(const QStringList& options);
    const QStringList& options() const { return options_; }
    // The name in force ("" for none); the field shows it.
    void setChosen(const QString& value);
    const QString& chosen() const { return chosen_; }
    void setHint(const QString& hint);
    // What the list says when nothing matches; none by default.
    void setEmptyText(const QString& text) { emptyText_ = text; }
    // What the list offers for the text typed now.
    QStringList suggestions() const { return filter(options_, text()); }
    QString text() const;
    QLineEdit* edit() const { return edit_; }
    QCompleter* completer() const { return completer_; }
    // Picks a name as a tap on a suggestion would.
    void pick(const QString& value);
    void clear();

    // All the options for an empty text; otherwise those whose lower-case
    // form holds the trimmed lower-case text, those that start with it
    // first, each group by lower-case name.
    static QStringList filter(const QStringList& options, const QString& text);

signals:
    void picked(const QString& value);
    void cleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSuggestions();
    void showState();

    QLineEdit* edit_;
    QAction* clearAction_;
    QCompleter* completer_;
    QStandardItemModel* model_;
    QStringList options_;
    QString chosen_;
    QString hint_;
    QString emptyText_;
};

// A service line's price, the customer's device (brand and model from the
// phone catalogue, device name, problem) and notes. Nothing is reported
// before Save; the owner reads the results once the dialog is accepted.
class PosServiceEditDialog : public QDialog
{
    Q_OBJECT
public:
    PosServiceEditDialog(const PosCartLine& line, const PhoneCatalogue& catalogue, const QString& currency,
                         QWidget* parent = nullptr);

    // Results for Save.
    double unitPrice() const;
    QString deviceInfo() const;
    QString notes() const;

    const QString& brand() const { return brand_; }
    const QString& model() const { return model_; }
    QString deviceName() const;

    PosSuggestionField* brandField() const { return brandField_; }
    PosSuggestionField* modelField() const { return modelField_; }
    QLineEdit* priceField() const { return price_; }
    QLineEdit* deviceNameField() const { return deviceName_; }
    QPlainTextEdit* problemField() const { return problem_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void pickBrand(const QString& brand);
    void clearBrand();
    void pickModel(const QString& model);
    void clearModel();
    void updateDeviceName();
    void showModelState();

    PhoneCatalogue catalogue_;
    double basePrice_ = 0;
    QList<PosCartLine::DeviceField> fields_;
    QString brand_;
    QString model_;
    PosSuggestionField* brandField_;
    PosSuggestionField* modelField_;
    QLineEdit* price_;
    QLineEdit* deviceName_;
    QPlainTextEdit* problem_;
    QPlainTextEdit* notes_;
    QPushButton* save_;
    QPushButton* cancel_;
};

namespace poscart {
// Cancel in red and OK in green, the way the till's small dialogs end.
void styleDialogButtons(QPushButton* cancel, QPushButton* ok);
}

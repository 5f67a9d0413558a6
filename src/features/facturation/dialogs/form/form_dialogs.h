#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A line for goods outside the catalogue: a name, a description, a
// quantity and a unit price. "Add" refuses an empty name or price.
class CustomLineDialog : public QDialog
{
    Q_OBJECT
public:
    CustomLineDialog(const QString& currency, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLineEdit* priceField() const { return price_; }
    QPushButton* addButton() const { return add_; }

    // Quantity 1 and price 0 when their texts are not numbers.
    double quantity() const;
    double unitPrice() const;

private:
    void tryAdd();

    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLineEdit* price_ = nullptr;
    QPushButton* add_ = nullptr;
};

// The choice of the grid's columns. A key ticked goes to the end of the
// order; "Apply" accepts with the keys as ticked.
class ColumnChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    ColumnChoiceDialog(const QStringList& visibleKeys, QWidget* parent = nullptr);

    const QStringList& keys() const { return keys_; }
    QCheckBox* boxFor(const QString& key) const;

private:
    QStringList keys_;
    QList<QCheckBox*> boxes_;
};

// Public and internal notes and the tax switch of the document.
class DocumentSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    DocumentSettingsDialog(const QString& notes, const QString& internalNotes, bool applyTax, double taxRate,
                           QWidget* parent = nullptr);

    QPlainTextEdit* notesField() const { return notes_; }
    QPlainTextEdit* internalNotesField() const { return internal_; }
    QCheckBox* taxSwitch() const { return tax_; }

signals:
    void taxSwitched(bool on);

private:
    QPlainTextEdit* notes_ = nullptr;
    QPlainTextEdit* internal_ = nullptr;
    QCheckBox* tax_ = nullptr;
};

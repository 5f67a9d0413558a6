#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The dialog of one cash operation: its amount (with the currency as a
// prefix), and the extraction's reason, the closure's or expense's
// description, the expense's category with suggestions. The texts are the
// screen's: they are given in and kept by the screen, so that a dialog
// opened again shows what was typed before.
class CashOperationDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Deposit, Extraction, Expense, Closure };

    struct Texts
    {
        QString amount;
        QString reason;       // extraction
        QString description;  // closure, expense
        QString category;     // expense
    };

    CashOperationDialog(Kind kind, const Texts& texts, const QString& currency, const QStringList& categories,
                        QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    Texts texts() const;
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* reasonField() const { return reason_; }
    QLineEdit* categoryField() const { return category_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The category suggestions for a typed text.
    static QStringList suggestions(const QStringList& categories, const QString& typed);

signals:
    // The texts changed: the screen keeps them.
    void textsEdited(const CashOperationDialog::Texts& texts);

private:
    Kind kind_;
    QLineEdit* amount_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QLineEdit* category_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

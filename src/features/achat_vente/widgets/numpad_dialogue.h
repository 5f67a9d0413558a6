#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QLabel;
class QPushButton;

// A keypad for an amount, for the mouse or a touch screen: a read-only
// amount field over the keys 0-9, ".", "C" and backspace. At most one point
// and two decimals; Confirm gives the amount as a number.
class NumPadDialog : public QDialog
{
    Q_OBJECT
public:
    NumPadDialog(const QString& title, const QString& initialValue, const QString& label, const QString& currency,
                 QWidget* parent = nullptr);

    // Shows the dialog and waits: the amount after Confirm, none otherwise.
    static std::optional<double> getAmount(QWidget* parent, const QString& title, const QString& initialValue,
                                           const QString& label, const QString& currency);

    QString text() const { return text_; }
    // "0"-"9", ".", "C", or "back".
    void press(const QString& key);
    bool canConfirm() const;
    bool showsError() const;
    double value() const;

private:
    void onNumberPressed(const QString& key);
    void onClear();
    void onBackspace();
    void validateInput();
    void refresh();

    QString text_;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

#pragma once

#include "core/models/client.h"

#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Creates or edits one client. A new client may open with a debt and a
// prepaid balance; an edit changes the contact fields and the discount
// only (the amounts show, read-only: they move through payments). A failed
// save keeps the page open with the error.
class ClientFormScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ClientFormScreen(std::optional<Client> client = std::nullopt, QWidget* parent = nullptr);

    // The validation message of each field (empty when valid).
    QString nameError() const;
    QString emailError() const;
    QString discountError() const;
    // The record the form would store; none while a field is invalid.
    std::optional<Client> buildClient() const;

public slots:
    void save();

signals:
    void closed();
    void saved(const Client& client);

private:
    bool validate();

    std::optional<Client> client_;
    QLineEdit* name_;
    QLineEdit* email_;
    QLineEdit* phone_;
    QLineEdit* tag_;
    QPlainTextEdit* address_;
    QLineEdit* debt_;
    QLineEdit* prepaid_;
    QLineEdit* discount_;
    QPushButton* amountMode_;
    QPushButton* percentMode_;
    QLabel* nameMessage_;
    QLabel* emailMessage_;
    QLabel* discountMessage_;
    QPushButton* save_;
};

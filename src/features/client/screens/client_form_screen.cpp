/*
 * Builds the page that creates a client or edits an existing one, inside a scroll area with one
 * form row per field. When editing, the constructor fills the fields from the stored client and
 * locks the debt and prepaid amounts. Saving runs validate() to show every field message, then
 * buildClient() to merge the fields into a record, then sends it to ClientProvider as an add or an
 * update. The Save button stays disabled until that result returns on the UI thread. The three
 * error methods are shared by validate() and buildClient(), so both apply the same rules.
 */
#include "features/client/screens/client_form_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/client/providers/client_provider.h"
#include "features/client/widgets/party_ui.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QDateTime>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString required()
{
    return tr3(QStringLiteral("Ce champ est requis"), QStringLiteral("This field is required"),
               QStringLiteral("هذا الحقل مطلوب"));
}

// The label starts hidden and takes the theme's error colour; it only appears once showError gives
// it text.
QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppTheme::current().error)));
    label->hide();
    return label;
}

// Empty text hides the label, so validate() can read a field's validity from whether its label is
// hidden.
void showError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// Keeps blank optional fields as none instead of an empty string; the text is stored exactly as
// passed, without trimming.
std::optional<QString> textOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

// Passing a client means editing. The form keeps that record so buildClient() can start from it
// and carry over the id, creation time and amounts.
ClientFormScreen::ClientFormScreen(std::optional<Client> client, QWidget* parent)
    : QWidget(parent), client_(std::move(client))
{
    setObjectName(QStringLiteral("clientFormScreen"));
    const bool editing = client_.has_value();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The title bar's back action only emits closed(); removing the page is left to whoever
    // listens, such as the list screen's page stack.
    column->addWidget(partyui::titleBar(
        editing ? tr3(QStringLiteral("Modifier un client"), QStringLiteral("Edit Client"), QStringLiteral("تعديل عميل"))
                : tr3(QStringLiteral("Ajouter un client"), QStringLiteral("Add Client"), QStringLiteral("إضافة عميل")),
        [this] { emit closed(); }, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setContentsMargins(16, 16, 16, 16);
    form->setVerticalSpacing(16);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);

    name_ = new QLineEdit(body);
    name_->setObjectName(QStringLiteral("nameField"));
    nameMessage_ = errorLabel(body);
    email_ = new QLineEdit(body);
    email_->setObjectName(QStringLiteral("emailField"));
    emailMessage_ = errorLabel(body);
    phone_ = new QLineEdit(body);
    phone_->setObjectName(QStringLiteral("phoneField"));
    tag_ = new QLineEdit(body);
    tag_->setObjectName(QStringLiteral("tagField"));
    address_ = new QPlainTextEdit(body);
    address_->setObjectName(QStringLiteral("addressField"));
    address_->setFixedHeight(72);
    debt_ = new QLineEdit(body);
    debt_->setObjectName(QStringLiteral("debtField"));
    prepaid_ = new QLineEdit(body);
    prepaid_->setObjectName(QStringLiteral("prepaidField"));
    discount_ = new QLineEdit(body);
    discount_->setObjectName(QStringLiteral("discountField"));
    discountMessage_ = errorLabel(body);

    // Puts the field, its optional error label and an optional muted help line in one box, so the
    // message and help sit under the field within a single form row. Empty help adds no hint
    // label.
    auto addField = [&](const QString& label, QWidget* field, QLabel* message = nullptr, const QString& help = {}) {
        auto* box = new QWidget(body);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(field);
        if (message) v->addWidget(message);
        if (!help.isEmpty()) {
            auto* hint = new QLabel(help, box);
            hint->setWordWrap(true);
            hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(adaptiveMutedText(this))));
            v->addWidget(hint);
        }
        form->addRow(label, box);
    };
    addField(tr3(QStringLiteral("Nom du client"), QStringLiteral("Client Name"), QStringLiteral("اسم العميل")), name_,
             nameMessage_);
    addField(tr3(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("البريد الإلكتروني")), email_,
             emailMessage_);
    addField(tr3(QStringLiteral("Téléphone"), QStringLiteral("Phone"), QStringLiteral("الهاتف")), phone_);
    addField(tr3(QStringLiteral("Étiquette RFID (n° de carte)"), QStringLiteral("RFID tag (card serial)"),
                 QStringLiteral("علامة RFID (رقم البطاقة)")),
             tag_, nullptr,
             tr3(QStringLiteral("Passez une carte RFID 125 kHz (lecteur en mode clavier) pour remplir ce champ "
                                "automatiquement."),
                 QStringLiteral("Scan a 125 kHz RFID card with a keyboard wedge reader to fill this field "
                                "automatically."),
                 QStringLiteral("امسح بطاقة RFID بتردد 125 كيلومهرتز (قارئ يعمل لوحة مفاتيح) لملء هذا الحقل تلقائياً.")));
    addField(tr3(QStringLiteral("Adresse"), QStringLiteral("Address"), QStringLiteral("العنوان")), address_);
    // The hint appears only when editing, because the amounts are then read-only; with empty text,
    // addField adds no hint line.
    const QString amountsHelp = editing ? tr3(QStringLiteral("Modifié par les paiements, rechargements et ajustements."),
                                              QStringLiteral("Changed by payments, card charges and adjustments."),
                                              QStringLiteral("يتغير بالدفعات والشحن والتعديلات."))
                                        : QString();
    addField(tr3(QStringLiteral("Dette"), QStringLiteral("Debt"), QStringLiteral("الديون")), debt_, nullptr, amountsHelp);
    addField(tr3(QStringLiteral("Solde prépayé / carte"), QStringLiteral("Prepaid / card balance"),
                 QStringLiteral("رصيد البطاقة المسبقة")),
             prepaid_, nullptr,
             tr3(QStringLiteral("Montant chargé sur la carte RFID (mode carte)."),
                 QStringLiteral("Money loaded on the RFID card (system card mode)."),
                 QStringLiteral("المبلغ المحمّل على بطاقة RFID.")));

    // Both mode buttons share one parent and are auto-exclusive, so checking one unchecks the
    // other. Percent mode decides both the 100 limit in discountError() and the stored
    // isPercentageDiscount.
    auto* discountRow = new QWidget(body);
    auto* dr = new QHBoxLayout(discountRow);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->addWidget(discount_, 1);
    amountMode_ = new QPushButton(partyui::currency(), discountRow);
    percentMode_ = new QPushButton(QStringLiteral("%"), discountRow);
    for (QPushButton* b : {amountMode_, percentMode_}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        dr->addWidget(b);
    }
    addField(tr3(QStringLiteral("Remise"), QStringLiteral("Discount"), QStringLiteral("الخصم")), discountRow,
             discountMessage_);

    save_ = new QPushButton(tr3(QStringLiteral("Enregistrer"), QStringLiteral("Save"), QStringLiteral("حفظ")), body);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setDefault(true);
    form->addRow(save_);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    connect(save_, &QPushButton::clicked, this, &ClientFormScreen::save);

    // Debt shows one decimal and the prepaid balance two. A zero discount leaves the field blank
    // rather than showing 0. After this block, the mode button follows the stored client's flag,
    // and a new client starts in amount mode.
    if (editing) {
        const Client& c = *client_;
        name_->setText(c.name);
        email_->setText(c.email.value_or(QString()));
        phone_->setText(c.phone.value_or(QString()));
        tag_->setText(c.tag.value_or(QString()));
        address_->setPlainText(c.address.value_or(QString()));
        debt_->setText(QString::number(c.debt, 'f', 1));
        prepaid_->setText(QString::number(c.prepaidBalance, 'f', 2));
        if (c.discount > 0) discount_->setText(QString::number(c.discount));
        debt_->setReadOnly(true);
        prepaid_->setReadOnly(true);
    }
    (client_ && client_->isPercentageDiscount ? percentMode_ : amountMode_)->setChecked(true);
}

// Only a fully empty field fails, since the text is not trimmed.
QString ClientFormScreen::nameError() const
{
    return name_->text().isEmpty() ? required() : QString();
}

QString ClientFormScreen::emailError() const
{
    static const QRegularExpression rule(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    const QString text = email_->text();
    if (text.isEmpty() || rule.match(text).hasMatch()) return {};
    return tr3(QStringLiteral("Veuillez entrer un email valide"), QStringLiteral("Please enter a valid email"),
               QStringLiteral("يرجى إدخال بريد إلكتروني صالح"));
}

// A blank discount is valid and becomes 0 in buildClient(). A text that doesn't parse, or a
// negative value, fails. The 100 cap depends on the mode checked at the moment of the call: 150
// passes in amount mode and fails in percent mode.
QString ClientFormScreen::discountError() const
{
    const QString text = discount_->text();
    if (text.isEmpty()) return {};
    const std::optional<double> value = partyui::parseAmount(text);
    if (!value || *value < 0)
        return tr3(QStringLiteral("Veuillez entrer un montant de remise valide"),
                   QStringLiteral("Please enter a valid discount amount"), QStringLiteral("يرجى إدخال مبلغ خصم صالح"));
    if (percentMode_->isChecked() && *value > 100)
        return tr3(QStringLiteral("La remise en pourcentage ne peut pas dépasser 100 %"),
                   QStringLiteral("Percentage discount cannot exceed 100%"),
                   QStringLiteral("لا يمكن أن يتجاوز الخصم النسبي 100%"));
    return {};
}

// All three checks run before the result is read, so every invalid field shows its message at
// once, not just the first.
bool ClientFormScreen::validate()
{
    showError(nameMessage_, nameError());
    showError(emailMessage_, emailError());
    showError(discountMessage_, discountError());
    return nameMessage_->isHidden() && emailMessage_->isHidden() && discountMessage_->isHidden();
}

// Rechecks the three errors itself, so callers other than save() also get none for invalid input.
// Debt and prepaid are read only for a new client; an edit keeps the stored amounts. A blank debt
// keeps the default value. A debt that doesn't parse returns none. A prepaid text that is blank or
// doesn't parse becomes 0.
std::optional<Client> ClientFormScreen::buildClient() const
{
    if (!nameError().isEmpty() || !emailError().isEmpty() || !discountError().isEmpty()) return std::nullopt;
    Client c = client_.value_or(Client());
    if (!client_) {
        c.createdAt = QDateTime::currentDateTime();
        const QString debtText = debt_->text().trimmed();
        if (!debtText.isEmpty()) {
            const std::optional<double> debt = partyui::parseAmount(debtText);
            if (!debt) return std::nullopt;
            c.debt = *debt;
        }
        c.prepaidBalance = partyui::parseAmount(prepaid_->text()).value_or(0.0);
    }
    const QString tag = tag_->text().trimmed();
    return c.copyWith({.name = name_->text(),
                       .email = textOrNone(email_->text()),
                       .phone = textOrNone(phone_->text()),
                       .address = textOrNone(address_->toPlainText()),
                       .tag = textOrNone(tag),
                       .discount = partyui::parseAmount(discount_->text()).value_or(0.0),
                       .isPercentageDiscount = percentMode_->isChecked()});
}

// The enabled check stops a second call from starting another store while the first is still
// pending.
void ClientFormScreen::save()
{
    if (!save_->isEnabled() || !validate()) return;
    const std::optional<Client> client = buildClient();
    // validate() has already passed the three field checks, so none here can only come from a debt
    // text that did not parse.
    if (!client) {
        ui::MessageBar::show(this, tr3(QStringLiteral("La dette saisie n'est pas un nombre"),
                                       QStringLiteral("The debt typed is not a number"),
                                       QStringLiteral("الدين المدخل ليس رقما")),
                             ui::MessageBar::Kind::Warning);
        return;
    }
    save_->setEnabled(false);
    ClientProvider& clients = AppProviders::instance().clientProvider();
    // An id of 0 marks a new record. The Client returned by addClient is dropped so both branches
    // yield a QFuture<void> for one shared continuation.
    QFuture<void> done = client->id == 0 ? clients.addClient(*client).then([](Client) {}) : clients.updateClient(*client);
    // The continuation runs on the UI thread. The QPointer makes it do nothing if the screen was
    // destroyed while the store was pending. The button is re-enabled on both success and failure.
    done.then(quill::uiThread(), [this, alive = QPointer<QObject>(this), client = *client](QFuture<void> f) {
        if (!alive) return;
        save_->setEnabled(true);
        if (const std::exception_ptr failure = quill::failureOf(f)) {
            ui::MessageBar::show(this, AppLocalizations::of().error(quill::failureText(failure)),
                                 ui::MessageBar::Kind::Error, 5000);
            return;
        }
        // saved() carries the record built here, not one returned by the provider. It is emitted
        // before closed(), so listeners get it before the page is removed.
        emit saved(client);
        emit closed();
    });
}

/*
 * Builds the supplier screens: a list with counters, tabs and search, a form for adding or
 * editing, and a details page with overview, ledger and statistics tabs. The list screen shows the
 * provider's shared model through FournisseurFilterProxy and MoneyDelegate, recomputes its
 * counters on each changed() signal, and pushes form and details pages onto pages_, popping them
 * when they emit closed(). The details page reads a snapshot through the provider on a worker and
 * rebuilds its tabs in apply(). Its payment and adjustment dialogs come from amountForm and write
 * through store(), which reloads both the page and the provider's list on success.
 */
#include "features/supplier/screens/fournisseur_screens.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/supplier/providers/fournisseur_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

QString t3(const char* fr, const char* en, const char* ar)
{
    // Hands the French, English and Arabic texts, decoded from UTF-8, to tr3.
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

std::optional<QString> textOrNone(const QString& text)
{
    // An empty field becomes none so a blank entry is stored as absent; text made only of spaces
    // is kept as it is.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The form of the supplier's money dialogs: the amount first, the rows the
// caller adds, then the note or reason and Cancel / Save. The dialog stays
// open until the caller closes it.
struct AmountForm
{
    // All four widgets are children of dialog, and the dialog deletes itself on close, so none of
    // these pointers may be used after it closes.
    QDialog* dialog;
    QLineEdit* amount;
    QPlainTextEdit* text;
    QPushButton* save;
};

// Save is returned unconnected: the caller must connect its click and close the dialog itself,
// while Cancel already rejects it.
AmountForm amountForm(QWidget* parent, const QString& title, const QString& amountLabel, const QString& textLabel,
                      int textHeight, const std::function<void(QDialog*, QFormLayout*)>& middleRows)
{
    auto* dialog = new QDialog(parent);
    // Closing frees the dialog together with every field built inside it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* form = new QFormLayout(dialog);
    auto* amount = new QLineEdit(dialog);
    amount->setObjectName(QStringLiteral("amountField"));
    amount->setPlaceholderText(partyui::currency() + QLatin1Char(' '));
    form->addRow(amountLabel, amount);
    // The callback runs synchronously between the amount row and the text row, so pointers it
    // fills are set before this returns; an empty function adds no rows.
    if (middleRows) middleRows(dialog, form);
    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("noteField"));
    text->setFixedHeight(textHeight);
    form->addRow(textLabel, text);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(t3("Enregistrer", "Save", "حفظ"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveButton"));
    // Only rejected is connected; the accept role emits accepted with nobody listening, which
    // keeps the dialog open on Save.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    return {dialog, amount, text, save};
}

std::optional<qint64> currentUserId()
{
    const auto& user = partyui::currentUser();
    // None when nobody is signed in, so the write is stored without a user.
    return user ? std::optional<qint64>(user->id) : std::nullopt;
}

// Rewrites the balance and debt cells at paint time from the model's numeric roles; every other
// column keeps the base delegate's text.
class MoneyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == FournisseurListModel::BalanceColumn) {
            const double balance = index.data(FournisseurListModel::BalanceRole).toDouble();
            option->text = partyui::money(balance);
            option->font.setBold(true);
            // A negative balance takes the error colour; zero and positive balances take the
            // primary colour.
            option->palette.setColor(QPalette::Text, balance < 0 ? AppTheme::current().error : AppTheme::current().primary);
        } else if (index.column() == FournisseurListModel::DebtColumn) {
            const double debt = index.data(FournisseurListModel::DebtRole).toDouble();
            if (debt == 0) {
                option->text = QStringLiteral("—");
                option->palette.setColor(QPalette::Text, Qt::gray);
            } else {
                option->text = partyui::money(debt);
                option->font.setBold(true);
                // A positive debt takes the error colour, a negative one the primary colour.
                option->palette.setColor(QPalette::Text, debt > 0 ? AppTheme::current().error : AppTheme::current().primary);
            }
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- proxy

FournisseurFilterProxy::FournisseurFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Sorting compares the numbers behind each cell rather than its formatted text, so an absent
    // debt sorts as 0.
    setSortRole(FournisseurListModel::SortRole);
}

void FournisseurFilterProxy::setQuery(const QString& query)
{
    query_ = query;
    // Makes the proxy run filterAcceptsRow again for every source row.
    invalidateFilter();
}

void FournisseurFilterProxy::setFilter(Filter filter)
{
    filter_ = filter;
    invalidateFilter();
}

bool FournisseurFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& parent) const
{
    // The cast holds only because the list screen sets FournisseurListModel as the source.
    const auto* model = static_cast<const FournisseurListModel*>(sourceModel());
    const Fournisseur& f = model->fournisseurAt(sourceRow);
    Q_UNUSED(parent);
    // Case-insensitive substring search over name, email and phone; an absent email or phone never
    // matches. For example, "ben" keeps a supplier named "Benali" or one whose email starts with
    // "ben@".
    if (!query_.isEmpty()) {
        const QString q = query_.toLower();
        if (!f.name.toLower().contains(q) && !(f.email && f.email->toLower().contains(q))
            && !(f.phone && f.phone->toLower().contains(q)))
            return false;
    }
    switch (filter_) {
    case Filter::All: return true;
    // Both debt filters leave out an absent debt; WithDebt needs more than 0, HighDebt at least
    // kHighDebt.
    case Filter::WithDebt: return f.debt && *f.debt > 0;
    case Filter::HighDebt: return f.debt && *f.debt >= kHighDebt;
    }
    // Reached only for a value outside the three cases, which then keeps the row.
    return true;
}

// ---------------------------------------------------------------- form

const QStringList& FournisseurFormScreen::wilayaNames()
{
    // Built once, on the first call, and kept for the run; the names are both the combo texts and
    // their data, matched against a stored wilaya by exact string.
    static const QStringList names = QString::fromUtf8(
        "Adrar|Chlef|Laghouat|Oum El Bouaghi|Batna|Béjaïa|Biskra|Béchar|Blida|Bouira|Tamanrasset|Tébessa|Tlemcen|"
        "Tiaret|Tizi Ouzou|Alger|Djelfa|Jijel|Sétif|Saïda|Skikda|Sidi Bel Abbès|Annaba|Guelma|Constantine|Médéa|"
        "Mostaganem|MSila|Mascara|Ouargla|Oran|El Bayadh|Illizi|Bordj Bou Arréridj|Boumerdès|El Tarf|Tindouf|"
        "Tissemsilt|El Oued|Khenchela|Souk Ahras|Tipaza|Mila|Aïn Defla|Naâma|Aïn Témouchent|Ghardaïa|Relizane|"
        "Timimoun|Bordj Badji Mokhtar|Ouled Djellal|Béni Abbès|In Salah|In Guezzam|Touggourt|Djanet|El MGhair|"
        "El Meniaa").split(QLatin1Char('|'));
    return names;
}

FournisseurFormScreen::FournisseurFormScreen(std::optional<Fournisseur> fournisseur, QWidget* parent)
    : QWidget(parent), fournisseur_(std::move(fournisseur))
{
    setObjectName(QStringLiteral("fournisseurFormScreen"));
    // A supplier passed in means editing; none means adding a new one.
    const bool editing = fournisseur_.has_value();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(partyui::titleBar(editing ? t3("Modifier un fournisseur", "Edit Supplier", "تعديل مورد")
                                                : t3("Ajouter un fournisseur", "Add Supplier", "إضافة مورد"),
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
    email_ = new QLineEdit(body);
    phone_ = new QLineEdit(body);
    address_ = new QPlainTextEdit(body);
    address_->setFixedHeight(72);
    debt_ = new QLineEdit(body);
    nif_ = new QLineEdit(body);
    nis_ = new QLineEdit(body);
    wilaya_ = new QComboBox(body);
    // The first entry carries null data, which save() turns into no wilaya.
    wilaya_->addItem(QStringLiteral("-"), QVariant());
    for (const QString& w : wilayaNames()) wilaya_->addItem(w, w);
    postalCode_ = new QLineEdit(body);
    message_ = new QLabel(body);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppTheme::current().error)));
    // Stays hidden until save() finds a problem.
    message_->hide();
    form->addRow(t3("Nom du fournisseur", "Supplier Name", "اسم المورد"), name_);
    form->addRow(t3("Email", "Email", "البريد الإلكتروني"), email_);
    form->addRow(t3("Téléphone", "Phone", "الهاتف"), phone_);
    form->addRow(t3("Adresse", "Address", "العنوان"), address_);
    form->addRow(t3("Dette", "Debt", "الدين"), debt_);
    form->addRow(QStringLiteral("NIF"), nif_);
    form->addRow(QStringLiteral("NIS"), nis_);
    form->addRow(QStringLiteral("Wilaya"), wilaya_);
    form->addRow(t3("Code postal", "Postal Code", "الرمز البريدي"), postalCode_);
    form->addRow(message_);
    const auto& user = partyui::currentUser();
    const bool canSave = editing ? AppPermissionService::canEditFournisseurs(user)
                                 : AppPermissionService::canCreateFournisseurs(user);
    // Without the permission no Save button is made, so nothing can be stored from this form.
    if (canSave) {
        save_ = new QPushButton(t3("Enregistrer", "Save", "حفظ"), body);
        save_->setObjectName(QStringLiteral("saveButton"));
        connect(save_, &QPushButton::clicked, this, &FournisseurFormScreen::save);
        form->addRow(save_);
    }
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    if (editing) {
        const Fournisseur& f = *fournisseur_;
        name_->setText(f.name);
        email_->setText(f.email.value_or(QString()));
        phone_->setText(f.phone.value_or(QString()));
        address_->setPlainText(f.address.value_or(QString()));
        // An absent debt leaves the field empty rather than showing 0.
        if (f.debt) debt_->setText(QString::number(*f.debt));
        debt_->setReadOnly(true);  // moves through purchases, payments and adjustments
        nif_->setText(f.nif.value_or(QString()));
        nis_->setText(f.nis.value_or(QString()));
        // An absent wilaya selects the "-" entry; a stored name missing from the list gives -1, is
        // appended, and the last item is selected. For example, a stored "Alger " with a trailing
        // space is not found, so it is added and chosen.
        const int at = f.wilaya ? wilaya_->findData(*f.wilaya) : 0;
        if (at < 0 && f.wilaya) wilaya_->addItem(*f.wilaya, *f.wilaya);  // a stored name outside the list stays
        wilaya_->setCurrentIndex(at < 0 ? wilaya_->count() - 1 : at);
        postalCode_->setText(f.postalCode.value_or(QString()));
    }
}

void FournisseurFormScreen::save()
{
    QString problem;
    // Checks run in order and the first problem found is the one shown: name, then debt, then
    // email.
    if (name_->text().isEmpty()) problem = t3("Ce champ est requis", "This field is required", "هذا الحقل مطلوب");
    std::optional<double> debt;
    // The debt is parsed only when the name passed and the field is not empty; an empty field
    // leaves debt as none.
    if (!problem.isEmpty()) {
    } else if (!debt_->text().isEmpty()) {
        debt = partyui::parseAmount(debt_->text());
        if (!debt) problem = QStringLiteral("Invalid number");
    }
    if (problem.isEmpty() && !email_->text().isEmpty() && !email_->text().contains(QRegularExpression(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"))))
        problem = t3("Veuillez entrer un email valide", "Please enter a valid email", "يرجى إدخال بريد إلكتروني صالح");
    message_->setText(problem);
    message_->setVisible(!problem.isEmpty());
    // Stops on any problem, and also when the user had no Save button.
    if (!problem.isEmpty() || !save_) return;

    Fournisseur f = fournisseur_.value_or(Fournisseur());
    // Only a new supplier gets a creation time and the typed debt; an edited one keeps its stored
    // creation time and debt, since the debt field is read-only then.
    if (!fournisseur_) {
        f.createdAt = QDateTime::currentDateTime();
        f.debt = debt;
    }
    // Every text field is overwritten from the form, each empty one becoming none.
    f = f.copyWith(FournisseurChanges{.name = name_->text(),
                                      .email = textOrNone(email_->text()),
                                      .phone = textOrNone(phone_->text()),
                                      .address = textOrNone(address_->toPlainText()),
                                      .nif = textOrNone(nif_->text()),
                                      .nis = textOrNone(nis_->text()),
                                      .wilaya = wilaya_->currentData().isNull() ? std::nullopt : std::optional<QString>(wilaya_->currentData().toString()),
                                      .postalCode = textOrNone(postalCode_->text())});
    // Disabled until the store answers so that a second press cannot send the same write again.
    save_->setEnabled(false);
    FournisseurProvider& provider = AppProviders::instance().fournisseurProvider();
    // An id of 0 picks add and any other id picks update; add's stored record is dropped so both
    // paths give the same QFuture<void>.
    QFuture<void> done = f.id == 0 ? provider.addFournisseur(f).then([](Fournisseur) {}) : provider.updateFournisseur(f);
    done.then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> result) {
        // The form may have been destroyed while the write ran; then nothing is touched.
        if (!alive) return;
        save_->setEnabled(true);
        if (const std::exception_ptr failure = quill::failureOf(result)) {
            // The form stays open with its entries so the user can correct and retry; the message
            // carries the cause the provider's future failed with.
            ui::MessageBar::show(this, AppLocalizations::of().error(quill::failureText(failure)), ui::MessageBar::Kind::Error, 5000);
            return;
        }
        emit closed();
    });
}

// ---------------------------------------------------------------- details

FournisseurDetailsScreen::FournisseurDetailsScreen(qint64 fournisseurId, QWidget* parent)
    : QWidget(parent), id_(fournisseurId)
{
    // Build order matters: every widget that apply() fills must exist before the closing reload()
    // call.
    setObjectName(QStringLiteral("fournisseurDetailsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The title bar fills title_, whose text apply() sets once the record is known.
    QWidget* bar = partyui::titleBar(QString(), [this] { emit closed(); }, this, &title_);
    // Assumes the title bar lays its row out with a QHBoxLayout, so extra buttons can be appended
    // to it.
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    const auto& user = partyui::currentUser();
    if (AppPermissionService::canEditFournisseurs(user)) {
        auto* edit = new QPushButton(t3("Modifier un fournisseur", "Edit Supplier", "تعديل مورد"), bar);
        connect(edit, &QPushButton::clicked, this, [this] {
            // Does nothing before the first load answers or while the supplier is not found.
            if (!fournisseur_) return;
            // Opened without a parent as its own application-modal window, deleted on close; when
            // it reports closed, the page reloads to show the saved values.
            auto* form = new FournisseurFormScreen(fournisseur_);
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->setWindowModality(Qt::ApplicationModal);
            connect(form, &FournisseurFormScreen::closed, this, [this, form] {
                form->close();
                reload();
            });
            form->resize(520, 640);
            form->show();
        });
        barRow->addWidget(edit);
    }
    if (AppPermissionService::canDeleteFournisseurs(user)) {
        auto* remove = new QPushButton(t3("Supprimer", "Delete", "حذف"), bar);
        connect(remove, &QPushButton::clicked, this, &FournisseurDetailsScreen::confirmDelete);
        barRow->addWidget(remove);
    }
    outer->addWidget(bar);

    // Fills balance_ and debt_ with the band's value labels.
    QWidget* header = partyui::figureBand(QStringLiteral("supplierHeader"), QStringLiteral("#00897B"),
                                          {{t3("Solde", "Balance", "الرصيد"), &balance_}, {t3("Dette", "Debt", "الدين"), &debt_}},
                                          this);
    outer->addWidget(header);

    // Holds the tabs at index 0 and the not-found label after them; apply() switches between the
    // two.
    body_ = new QStackedWidget(this);
    auto* tabs = new QTabWidget(body_);
    overview_ = new QWidget;
    overviewColumn_ = new QVBoxLayout(overview_);
    tabs->addTab(overview_, t3("Aperçu", "Overview", "نظرة عامة"));
    ledger_ = new QStandardItemModel(this);
    auto* table = new QTableView;
    table->setObjectName(QStringLiteral("supplierLedger"));
    table->setModel(ledger_);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tabs->addTab(table, QStringLiteral("Transactions"));
    statistics_ = new QWidget;
    statisticsColumn_ = new QVBoxLayout(statistics_);
    tabs->addTab(statistics_, t3("Tableau de bord des statistiques", "Statistics Dashboard", "لوحة إحصائيات"));
    auto* missing = new QLabel(t3("Fournisseur non trouvé", "Supplier not found", "لم يتم العثور على المورد"), body_);
    missing->setAlignment(Qt::AlignCenter);
    notFound_ = missing;
    body_->addWidget(tabs);
    body_->addWidget(notFound_);
    outer->addWidget(body_, 1);
    reload();
}

void FournisseurDetailsScreen::reload()
{
    // Each reload takes a new ticket, and only the answer carrying the latest one is applied. For
    // example, after two quick reloads the first answer arrives with ticket 1 while ticket_ is 2
    // and is dropped.
    const quint64 ticket = ++ticket_;
    const qint64 id = id_;
    AppProviders::instance().fournisseurProvider().loadDetails(id)
        .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), ticket](QFuture<Snapshot> f) {
        if (!alive || ticket != ticket_) return;
        if (const std::exception_ptr failure = quill::failureOf(f)) {
            ui::MessageBar::show(this, QStringLiteral("Error loading transactions: ") + quill::failureText(failure), ui::MessageBar::Kind::Error);
            // Data already shown stays on failure; the not-found page appears only when nothing
            // was ever loaded.
            if (!fournisseur_) body_->setCurrentWidget(notFound_);
            return;
        }
        apply(f.result());
    });
}

void FournisseurDetailsScreen::apply(const Snapshot& s)
{
    fournisseur_ = s.fournisseur;
    // A supplier deleted elsewhere comes back as none and switches to the not-found page.
    if (!fournisseur_) {
        body_->setCurrentWidget(notFound_);
        return;
    }
    // Brings the tabs back in case an earlier answer had shown the not-found page.
    body_->setCurrentIndex(0);
    const Fournisseur& f = *fournisseur_;
    title_->setText(f.name);
    balance_->setText(partyui::money(f.balance));
    debt_->setText(partyui::money(f.debtOrZero()));
    // Deletes the previous cards before building new ones, so repeated reloads do not stack them.
    while (QLayoutItem* item = overviewColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto orText = [](const std::optional<QString>& v, const QString& fallback) { return v ? *v : fallback; };
    overviewColumn_->addWidget(partyui::card(t3("Coordonnées", "Contact Information", "معلومات الاتصال"),
        partyui::infoRows({{t3("Nom du fournisseur", "Supplier Name", "اسم المورد"), f.name},
                  {t3("Email", "Email", "البريد الإلكتروني"), orText(f.email, t3("Aucun email fourni", "No email provided", "لم يتم توفير بريد إلكتروني"))},
                  {t3("Téléphone", "Phone", "الهاتف"), orText(f.phone, t3("Aucun téléphone fourni", "No phone provided", "لم يتم توفير هاتف"))},
                  {t3("Adresse", "Address", "العنوان"), orText(f.address, t3("Aucune adresse fournie", "No address provided", "لم يتم توفير عنوان"))}}),
        overview_));
    overviewColumn_->addWidget(partyui::card(t3("Informations Financières", "Financial Information", "المعلومات المالية"),
        partyui::infoRows({{t3("Solde", "Balance", "الرصيد"), partyui::money(f.balance)},
                  {t3("Dette", "Debt", "الدين"), f.debt ? partyui::money(*f.debt) : QStringLiteral("-")}}),
        overview_));
    overviewColumn_->addWidget(partyui::card(t3("Informations Fiscales et Légales", "Tax & Legal Info", "المعلومات الضريبية والقانونية"),
        partyui::infoRows({{QStringLiteral("NIF"), f.nif.value_or("-")}, {QStringLiteral("NIS"), f.nis.value_or("-")},
                  {QStringLiteral("Wilaya"), f.wilaya.value_or("-")}, {t3("Code postal", "Postal Code", "الرمز البريدي"), f.postalCode.value_or("-")}}),
        overview_));
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    // Payment and adjustment are offered only with edit permission; the email button is always
    // there.
    if (AppPermissionService::canEditFournisseurs(partyui::currentUser())) {
        auto* pay = partyui::actionButton(t3("Enregistrer le paiement", "Record Payment", "تسجيل دفعة"), "#2E7D32", actions);
        connect(pay, &QPushButton::clicked, this, &FournisseurDetailsScreen::showPaymentDialog);
        auto* adjust = partyui::actionButton(t3("Ajuster le Solde", "Adjust Balance", "تعديل الرصيد"), "#EF6C00", actions);
        connect(adjust, &QPushButton::clicked, this, &FournisseurDetailsScreen::showBalanceAdjustment);
        row->addWidget(pay);
        row->addWidget(adjust);
    }
    auto* mail = partyui::actionButton(t3("Envoyer un Email", "Send Email", "إرسال بريد إلكتروني"), "#6A1B9A", actions);
    connect(mail, &QPushButton::clicked, this,
            [this] { partyui::writeEmail(this, fournisseur_ ? fournisseur_->email : std::nullopt); });
    row->addWidget(mail);
    row->addStretch(1);
    overviewColumn_->addWidget(partyui::card(t3("Actions Rapides", "Quick Actions", "إجراءات سريعة"), actions, overview_));
    overviewColumn_->addStretch(1);

    // clear() also drops the header labels, which is why they are set again right after.
    ledger_->clear();
    ledger_->setHorizontalHeaderLabels({t3("Date", "Date", "التاريخ"), QStringLiteral("Type"), t3("Montant", "Amount", "المبلغ"),
                                        t3("Dette", "Debt", "الدين"), t3("Solde", "Balance", "الرصيد"), QStringLiteral("Note"),
                                        t3("Utilisateur", "User", "المستخدم")});
    for (const SupplierLedgerEntry& e : s.ledger) {
        // Any kind other than purchase or adjustment is shown as a payment.
        const QString type = e.kind == QLatin1String("purchase") ? t3("achat", "purchase", "شراء")
                             : e.kind == QLatin1String("adjustment") ? t3("Ajustement", "Adjustment", "تعديل")
                                                                      : t3("Paiement", "Payment", "الدفع");
        // Zero shows an empty cell and a positive value gets a leading "+"; a negative value gets
        // no added sign.
        auto signedMoney = [](double v) { return v == 0 ? QString() : (v > 0 ? QStringLiteral("+") : QString()) + partyui::money(v); };
        // An adjustment shows the way it moved the balance.
        const bool adjustment = e.kind == QLatin1String("adjustment");
        // The amount column shows an adjustment's signed balance change, and every other entry's
        // plain amount.
        QList<QStandardItem*> items{new QStandardItem(partyui::dayTimeText(e.date)), new QStandardItem(type),
                                    new QStandardItem(adjustment ? signedMoney(e.balanceChange) : partyui::money(e.amount)),
                                    new QStandardItem(signedMoney(e.debtChange)), new QStandardItem(signedMoney(e.balanceChange)),
                                    new QStandardItem(e.note.value_or(QString())), new QStandardItem(e.userName.value_or(QString()))};
        // Purchases, and adjustments that lower the balance, take the first colour; payments and
        // raising adjustments take the second.
        const bool outgoing = adjustment ? e.balanceChange < 0 : e.kind == QLatin1String("purchase");
        items.at(2)->setForeground(outgoing ? QColor(0xC6, 0x28, 0x28) : QColor(0x2E, 0x7D, 0x32));
        ledger_->appendRow(items);
    }

    while (QLayoutItem* item = statisticsColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A missing key gives an invalid QVariant, which reads as 0.
    const double purchases = s.statistics.value("total_purchases").toDouble();
    const double payments = s.statistics.value("total_payments").toDouble();
    // No transaction yet leaves this null, and the card then shows "-".
    const QVariant last = s.statistics.value("last_transaction_date");
    auto* grid = new QGridLayout;
    grid->addWidget(partyui::statCard(t3("Coût total des achats", "Total Purchases Cost", "إجمالي تكلفة المشتريات"), partyui::money(purchases), "#1565C0", statistics_), 0, 0);
    grid->addWidget(partyui::statCard(t3("Total des paiements", "Total Payments", "إجمالي المدفوعات"), partyui::money(payments), "#2E7D32", statistics_), 0, 1);
    grid->addWidget(partyui::statCard(t3("Nombre de transactions", "Transaction Count", "عدد المعاملات"), QString::number(s.statistics.value("transaction_count").toInt()), "#EF6C00", statistics_), 1, 0);
    grid->addWidget(partyui::statCard(t3("Dernière Transaction", "Last Transaction", "آخر معاملة"), last.isNull() ? QStringLiteral("-") : partyui::dayText(last.toDateTime()), "#6A1B9A", statistics_), 1, 1);
    auto* gridHost = new QWidget(statistics_);
    gridHost->setLayout(grid);
    statisticsColumn_->addWidget(gridHost);
    // Payments as a percentage of purchases, clamped to 0–100, and 0 when there are no purchases.
    // For example, purchases 2000 and payments 1500 give 75.0, a bar value of 750 out of 1000, and
    // the middle colour, since 75 is at least 50 but below 80.
    const double rate = purchases > 0 ? std::clamp(payments / purchases * 100, 0.0, 100.0) : 0.0;
    auto* performance = new QWidget;
    auto* pv = new QVBoxLayout(performance);
    pv->addWidget(new QLabel(t3("Taux de Paiement", "Payment Rate", "نسبة الدفع")));
    auto* progress = new QProgressBar;
    // A range of 1000 keeps one decimal of the percentage on the bar.
    progress->setRange(0, 1000);
    progress->setValue(int(rate * 10));
    progress->setTextVisible(false);
    progress->setStyleSheet(QStringLiteral("QProgressBar { background: #E0E0E0; border: none; height: 10px; } QProgressBar::chunk { background: %1; }")
                                .arg(rate >= 80 ? "#2E7D32" : rate >= 50 ? "#EF6C00" : "#C62828"));
    pv->addWidget(progress);
    pv->addWidget(new QLabel(QString::number(rate, 'f', 1) + QLatin1Char('%')));
    // Can be negative; with the numbers above it is -500 and takes the second colour.
    const double net = payments - purchases;
    auto* netLabel = new QLabel(t3("Solde Net", "Net Balance", "صافي الرصيد") + QStringLiteral(": ") + partyui::money(net));
    netLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(net >= 0 ? "#2E7D32" : "#C62828"));
    pv->addWidget(netLabel);
    statisticsColumn_->addWidget(partyui::card(t3("Performance de Paiement", "Payment Performance", "أداء الدفع"), performance, statistics_));
    statisticsColumn_->addStretch(1);
}

void FournisseurDetailsScreen::showPaymentDialog()
{
    // Set inside the row callback, which amountForm runs before returning, so they are filled when
    // the Save handler captures them.
    QComboBox* method = nullptr;
    QLineEdit* check = nullptr;
    QLineEdit* bank = nullptr;
    const AmountForm d = amountForm(this, t3("Enregistrer le paiement", "Record Payment", "تسجيل دفعة"),
                                    t3("Montant", "Amount", "المبلغ"), t3("Note", "Note", "ملاحظة"), 64,
                                    [&](QDialog* dialog, QFormLayout* form) {
        method = new QComboBox(dialog);
        method->setObjectName(QStringLiteral("methodField"));
        // The key is stored as item data and sent to the store; the label is shown as it stands,
        // untranslated.
        for (auto [key, label] : {std::pair{"cash", "Cash"}, std::pair{"check", "Check"}, std::pair{"bank_transfer", "Bank Transfer"},
                                  std::pair{"credit_card", "Credit Card"}, std::pair{"other", "Other"}})
            method->addItem(QLatin1String(label), QLatin1String(key));
        check = new QLineEdit(dialog);
        bank = new QLineEdit(dialog);
        form->addRow(t3("Méthode de paiement", "Payment Method", "طريقة الدفع"), method);
        form->addRow(t3("Numéro de Chèque", "Check Number", "رقم الشيك"), check);
        form->addRow(t3("Référence Bancaire", "Bank Reference", "المرجع البنكي"), bank);
        // The check number row shows only for "check" and the bank reference row only for
        // "bank_transfer".
        auto showFields = [form, method, check, bank] {
            form->setRowVisible(check, method->currentData() == QLatin1String("check"));
            form->setRowVisible(bank, method->currentData() == QLatin1String("bank_transfer"));
        };
        connect(method, &QComboBox::currentIndexChanged, dialog, showFields);
        // Applies the rule once for the first method, so both extra rows start hidden.
        showFields();
    });
    connect(d.save, &QPushButton::clicked, d.dialog, [this, d, method, check, bank] {
        bool ok = false;
        const double value = d.amount->text().trimmed().toDouble(&ok);
        if (!ok || !(value > 0)) return;
        const qint64 id = id_;
        const QString key = method->currentData().toString();
        // Hidden rows are still read, so a check number typed before switching to another method
        // is sent anyway.
        const std::optional<QString> n = textOrNone(d.text->toPlainText()), c = textOrNone(check->text()), b = textOrNone(bank->text());
        const std::optional<qint64> userId = currentUserId();
        store(d.dialog, AppProviders::instance().fournisseurProvider().recordPayment(id, value, key, n, c, b, userId),
              AppLocalizations::of().paymentRecorded());
    });
    d.dialog->open();
}

void FournisseurDetailsScreen::showBalanceAdjustment()
{
    const AmountForm d = amountForm(this, t3("Ajuster le Solde", "Adjust Balance", "تعديل الرصيد"),
                                    t3("Montant de l'Ajustement", "Adjustment Amount", "مبلغ التعديل"),
                                    t3("Raison", "Reason", "السبب"), 52, [](QDialog* dialog, QFormLayout* form) {
        form->addRow(QString(), new QLabel(QStringLiteral("Positive to increase, negative to decrease"), dialog));
    });
    connect(d.save, &QPushButton::clicked, d.dialog, [this, d] {
        const QString why = d.text->toPlainText().trimmed();
        // A reason is required; a warning is shown and the dialog stays open.
        if (why.isEmpty()) {
            ui::MessageBar::show(this, t3("La raison est requise", "Reason is required", "السبب مطلوب"), ui::MessageBar::Kind::Warning);
            return;
        }
        bool ok = false;
        const double value = d.amount->text().trimmed().toDouble(&ok);
        // Negative values are allowed and lower the balance; zero or an unreadable amount is
        // silently ignored.
        if (!ok || value == 0) return;
        const qint64 id = id_;
        const std::optional<qint64> userId = currentUserId();
        store(d.dialog, AppProviders::instance().fournisseurProvider().adjustBalance(id, why, value, userId),
              t3("Solde Ajusté avec Succès", "Balance Adjusted Successfully", "تم تعديل الرصيد بنجاح"));
    });
    d.dialog->open();
}

void FournisseurDetailsScreen::store(QDialog* dialog, QFuture<qint64> write, const QString& success)
{
    // The whole dialog, Cancel included, is disabled while the write runs.
    dialog->setEnabled(false);
    // Both the page and the dialog may be gone by the time the write answers, hence the two
    // QPointers.
    write.then(quill::uiThread(), [this, alive = QPointer<QObject>(this), open = QPointer<QDialog>(dialog), success](QFuture<qint64> f) {
        if (!alive) return;
        if (open) open->setEnabled(true);
        if (const std::exception_ptr failure = quill::failureOf(f)) {
            // On failure the dialog is enabled again with its entries kept, so the user can retry.
            ui::MessageBar::show(this, QStringLiteral("Error: ") + quill::failureText(failure), ui::MessageBar::Kind::Error);
            return;
        }
        // Stored: the dialog goes, so that a second press cannot record again.
        if (open) open->close();
        ui::MessageBar::show(this, success, ui::MessageBar::Kind::Success);
        reload();
        // These writes bypass the provider's list, so the list is reloaded here to refresh
        // balances and the list screen's counters.
        AppProviders::instance().fournisseurProvider().loadFournisseurs();
    });
}

void FournisseurDetailsScreen::confirmDelete()
{
    // Nothing to delete before a record has loaded.
    if (!fournisseur_) return;
    QMessageBox box(QMessageBox::Warning, t3("Supprimer le fournisseur", "Delete Supplier", "حذف المورد"),
                    tr3(QStringLiteral("Êtes-vous sûr de vouloir supprimer le fournisseur \"%1\" ?"),
                        QStringLiteral("Are you sure you want to delete supplier \"%1\""),
                        QStringLiteral("هل أنت متأكد من حذف المورد \"%1\"؟")).arg(fournisseur_->name),
                    QMessageBox::NoButton, this);
    box.addButton(t3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(t3("Supprimer", "Delete", "حذف"), QMessageBox::AcceptRole);
    box.exec();
    // Anything but the Delete button, including closing the box, cancels.
    if (box.clickedButton() != yes) return;
    AppProviders::instance().fournisseurProvider().deleteFournisseur(fournisseur_->id).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> f) {
        if (!alive) return;
        if (quill::failureOf(f)) {
            // Shows the fixed failure text rather than the cause; on success closed lets the
            // opener drop this page.
            ui::MessageBar::show(this, FournisseurProvider::failedOperationText(), ui::MessageBar::Kind::Error);
            return;
        }
        emit closed();
    });
}

// ---------------------------------------------------------------- list

FournisseurListScreen::FournisseurListScreen(QWidget* parent)
    : QWidget(parent), fournisseurs_(AppProviders::instance().fournisseurProvider()), stack_(new QStackedWidget(this)), pages_(stack_)
{
    // The list, details and form all live as pages of stack_, with pages_ pushing and popping
    // them.
    setObjectName(QStringLiteral("fournisseurListScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    auto* page = new QWidget(stack_);
    stack_->addWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 12);
    // An empty callback: the list page offers no back action.
    QWidget* bar = partyui::titleBar(t3("Gestion des fournisseurs", "Supplier Management", "إدارة الموردين"), {}, page);
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    const auto& user = partyui::currentUser();
    if (AppPermissionService::canCreateFournisseurs(user)) {
        auto* add = new QPushButton(t3("Ajouter un fournisseur", "Add Supplier", "إضافة مورد"), bar);
        connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
        barRow->addWidget(add);
    }
    column->addWidget(bar);
    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(12, 0, 12, 0);
    // Each card starts at "0" and hands back its value label, which refresh() fills.
    cards->addWidget(partyui::statCard(t3("Total", "Total", "الإجمالي"), "0", "#1565C0", page, &total_));
    cards->addWidget(partyui::statCard(t3("Avec dette", "With Debt", "لديهم دين"), "0", "#EF6C00", page, &withDebt_));
    cards->addWidget(partyui::statCard(t3("Dette élevée", "High Debt", "دين مرتفع"), "0", "#C62828", page, &highDebt_));
    cards->addWidget(partyui::statCard(t3("Dette totale", "Total Debt", "إجمالي الدين"), "0", "#2E7D32", page, &totalDebt_));
    column->addLayout(cards);
    // The tab index is cast straight to Filter, so the tabs must follow the enum's order: All,
    // WithDebt, HighDebt.
    tabs_ = new QTabBar(page);
    tabs_->addTab(t3("Tous", "All", "الكل"));
    tabs_->addTab(t3("Avec dette", "With Debt", "لديهم دين"));
    tabs_->addTab(t3("Dette élevée", "High Debt", "دين مرتفع"));
    column->addWidget(tabs_);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(12, 0, 12, 0);
    search_ = partyui::searchField(t3("Rechercher des fournisseurs", "Search suppliers", "البحث في الموردين"),
                                   QStringLiteral("supplierSearch"), page);
    tools->addWidget(search_, 1);
    auto* view = new QPushButton(t3("Voir", "View", "عرض"), page);
    tools->addWidget(view);
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
    // Without the permission the button is never made and its pointer stays null, hence the checks
    // when connecting.
    if (AppPermissionService::canEditFournisseurs(user)) tools->addWidget(edit = new QPushButton(t3("Modifier", "Edit", "تعديل"), page));
    if (AppPermissionService::canDeleteFournisseurs(user)) tools->addWidget(remove = new QPushButton(t3("Supprimer", "Delete", "حذف"), page));
    column->addLayout(tools);
    table_ = new QTableView(page);
    table_->setObjectName(QStringLiteral("supplierTable"));
    // The proxy sits over the provider's own model, so every screen showing it sees the same rows.
    proxy_.setSourceModel(fournisseurs_.model());
    partyui::setUpTable(table_, &proxy_, new MoneyDelegate(table_), QAbstractItemView::SingleSelection);
    // The actions column is kept out of view here.
    table_->hideColumn(FournisseurListModel::ActionsColumn);
    auto* tableBox = new QVBoxLayout;
    tableBox->setContentsMargins(12, 0, 12, 0);
    tableBox->addWidget(table_);
    column->addLayout(tableBox, 1);

    // The rows follow model resets on their own; only the counters above the table need refreshing
    // when the list changes.
    connect(&fournisseurs_, &FournisseurProvider::changed, this, &FournisseurListScreen::refresh);
    connect(search_, &QLineEdit::textChanged, &proxy_, &FournisseurFilterProxy::setQuery);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { proxy_.setFilter(FournisseurFilterProxy::Filter(index)); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The index comes from the proxy and forwards the role to the source row, so the id is
        // right whatever the sort or filter.
        openDetails(index.data(FournisseurListModel::FournisseurIdRole).toLongLong());
    });
    connect(view, &QPushButton::clicked, this, [this] { if (const auto f = current()) openDetails(f->id); });
    if (edit) connect(edit, &QPushButton::clicked, this, [this] { if (const auto f = current()) openForm(f); });
    if (remove) connect(remove, &QPushButton::clicked, this, [this] {
        const auto f = current();
        if (!f) return;
        QMessageBox box(QMessageBox::Warning, t3("Supprimer le fournisseur", "Delete Supplier", "حذف المورد"),
                        tr3(QStringLiteral("Êtes-vous sûr de vouloir supprimer le fournisseur \"%1\" ?"),
                            QStringLiteral("Are you sure you want to delete supplier \"%1\""),
                            QStringLiteral("هل أنت متأكد من حذف المورد \"%1\"؟")).arg(f->name),
                        QMessageBox::NoButton, this);
        box.addButton(t3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
        QPushButton* yes = box.addButton(t3("Supprimer", "Delete", "حذف"), QMessageBox::AcceptRole);
        box.exec();
        // The returned future is not watched; a failure leaves its text in the provider's error().
        if (box.clickedButton() == yes) fournisseurs_.deleteFournisseur(f->id);
    });
    // refresh() runs at once so the counters reflect rows the shared provider already holds, and
    // again on each changed().
    fournisseurs_.loadFournisseurs();
    refresh();
}

std::optional<Fournisseur> FournisseurListScreen::current() const
{
    // No current row, such as before any selection or after filtering it away, gives none.
    const QModelIndex index = table_->currentIndex();
    if (!index.isValid()) return std::nullopt;
    // FournisseurRole carries the whole record, which relies on the metatype registration the
    // provider does.
    return index.data(FournisseurListModel::FournisseurRole).value<Fournisseur>();
}

void FournisseurListScreen::refresh()
{
    const QList<Fournisseur>& all = fournisseurs_.fournisseurs();
    // Uses the same thresholds as the proxy's filters, so the counters match the tabs.
    int withDebt = 0, highDebt = 0;
    double totalDebt = 0;
    for (const Fournisseur& f : all) {
        if (f.debt && *f.debt > 0) ++withDebt;
        if (f.debt && *f.debt >= FournisseurFilterProxy::kHighDebt) ++highDebt;
        // Negative debts lower the total: debts of 500 and -200 give one supplier with debt and a
        // total of 300.
        totalDebt += f.debtOrZero();
    }
    total_->setText(QString::number(all.size()));
    withDebt_->setText(QString::number(withDebt));
    highDebt_->setText(QString::number(highDebt));
    totalDebt_->setText(partyui::wholeMoney(totalDebt));
}

void FournisseurListScreen::openDetails(qint64 id)
{
    // Parented to stack_ and pushed as the visible page; its closed signal pops it again.
    auto* details = new FournisseurDetailsScreen(id, stack_);
    connect(details, &FournisseurDetailsScreen::closed, this, [this] { pages_.pop(); });
    pages_.push(details);
}

void FournisseurListScreen::openForm(const std::optional<Fournisseur>& fournisseur)
{
    // No supplier opens the form for adding, a supplier opens it for editing.
    auto* form = new FournisseurFormScreen(fournisseur, stack_);
    connect(form, &FournisseurFormScreen::closed, this, [this] { pages_.pop(); });
    pages_.push(form);
}

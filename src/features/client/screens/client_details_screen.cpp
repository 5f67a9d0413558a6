/*
 * Implements the client detail page: a title bar with permission-gated actions, a header band with
 * balance figures, and tabs for overview, transactions, card top-ups and statistics, with a "not
 * found" page in their place. All data comes from `state_`. Its `changed` signal triggers a full
 * rebuild of the tab contents, and its `stored` signal refreshes the shared client list. Payment,
 * top-up and sale-debt dialogs collect an amount, turn it into a `ClientMoneyRequest` through
 * `prepare` (which checks the user and till), and hand it to `store`, which records it
 * asynchronously. Balance adjustments, deletion and exports follow their own paths.
 */
#include "features/client/screens/client_details_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/client/screens/client_form_screen.h"
#include "features/client/services/client_export_pdf.h"
#include "features/client/widgets/party_ui.h"
#include "features/depot/providers/depot_provider.h"
#include "ui/reports/pdf_kit.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a localized string from French, English and Arabic UTF-8 literals, in that argument
// order, by passing them to `tr3`.
QString t3(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// The "prepaid_charge" test runs before `saletypes::isSale`, so a top-up gets the card label
// whatever `isSale` says. Any type that is neither a top-up nor a sale is labelled as a payment.
QString typeLabel(const QString& type)
{
    if (type == QLatin1String("prepaid_charge")) return t3("Rechargement carte", "Card top-up", "شحن بطاقة");
    if (saletypes::isSale(type)) return t3("vente", "sale", "بيع");
    return t3("Paiement", "Payment", "الدفع");
}

// Two fields (amount, note) and Save; the dialog stays open until stored.
struct MoneyDialog
{
    // Created with WA_DeleteOnClose, so it is freed when closed. Callers that outlive a click must
    // reach it through a QPointer.
    QDialog* dialog;
    QLineEdit* amount;
    QPlainTextEdit* note;
    // An AcceptRole button that nothing connects to accept(). The caller wires its `clicked`
    // signal and closes the dialog itself once the work succeeds.
    QPushButton* save;
};

// Only Cancel (`rejected`) is connected here, so the dialog closes on Save only when the caller
// decides. A non-empty `help` adds an explanatory label under the amount and relabels the note
// field from "Note" to "Reason".
MoneyDialog moneyDialog(QWidget* parent, const QString& title, const QString& amountLabel, const QString& help = {})
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* form = new QFormLayout(dialog);
    auto* amount = new QLineEdit(dialog);
    amount->setObjectName(QStringLiteral("amountField"));
    amount->setPlaceholderText(partyui::currency() + QLatin1Char(' '));
    auto* note = new QPlainTextEdit(dialog);
    note->setObjectName(QStringLiteral("noteField"));
    note->setFixedHeight(64);
    form->addRow(amountLabel, amount);
    if (!help.isEmpty()) form->addRow(QString(), new QLabel(help, dialog));
    form->addRow(help.isEmpty() ? t3("Note", "Note", "ملاحظة") : t3("Raison", "Reason", "السبب"), note);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(t3("Enregistrer", "Save", "حفظ"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    return {dialog, amount, note, save};
}

}  // namespace

// Permissions are read once here for the title-bar buttons. Signal wiring ends with `reload()`
// followed by `rebuild()`, so the widgets show an empty client until the state reports data.
ClientDetailsScreen::ClientDetailsScreen(qint64 clientId, QWidget* parent) : QWidget(parent), state_(clientId)
{
    setObjectName(QStringLiteral("clientDetailsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // `titleBar` fills `title_` through its last argument; `rebuild()` later writes the client
    // name into it. The close callback just emits `closed()` for the host to handle.
    QWidget* bar = partyui::titleBar(QString(), [this] { emit closed(); }, this, &title_);
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    const auto& user = partyui::currentUser();
    const bool canEdit = AppPermissionService::canEditClients(user);
    const bool canDelete = AppPermissionService::canDeleteClients(user);
    if (canEdit) {
        auto* edit = new QPushButton(t3("Modifier un client", "Edit Client", "تعديل عميل"), bar);
        // Opens the client form inside the parent QStackedWidget when there is one, otherwise as a
        // separate window that deletes itself on close. When the form closes, this page is brought
        // back before the form is removed from the stack, and the state is reloaded to pick up
        // edits.
        connect(edit, &QPushButton::clicked, this, [this] {
            if (!state_.client()) return;
            auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
            auto* form = new ClientFormScreen(state_.client(), stack ? static_cast<QWidget*>(stack) : nullptr);
            if (stack) {
                stack->addWidget(form);
                stack->setCurrentWidget(form);
            } else {
                form->setAttribute(Qt::WA_DeleteOnClose);
                form->show();
            }
            connect(form, &ClientFormScreen::closed, this, [this, form, stack] {
                if (stack) {
                    stack->setCurrentWidget(this);
                    stack->removeWidget(form);
                }
                form->deleteLater();
                state_.reload();
            });
        });
        barRow->addWidget(edit);
        // The export button sits inside the `canEdit` branch, so users without edit rights get no
        // export entry.
        auto* exportButton = new QPushButton(t3("Exporter les données", "Export Data", "تصدير البيانات"), bar);
        connect(exportButton, &QPushButton::clicked, this, &ClientDetailsScreen::startExport);
        barRow->addWidget(exportButton);
    }
    if (canDelete) {
        auto* remove = new QPushButton(t3("Supprimer", "Delete", "حذف"), bar);
        connect(remove, &QPushButton::clicked, this, &ClientDetailsScreen::confirmDelete);
        barRow->addWidget(remove);
    }
    outer->addWidget(bar);

    // `figureBand` takes the addresses of `balance_`, `debt_` and `prepaid_` and stores the
    // created value labels there. `rebuild()` updates those labels.
    QWidget* header = partyui::figureBand(QStringLiteral("clientHeader"), cssColor(AppTheme::current().primary),
                                          {{t3("Solde", "Balance", "الرصيد"), &balance_},
                                           {t3("Dette", "Debt", "الديون"), &debt_},
                                           {t3("Solde prépayé / carte", "Prepaid / card balance", "رصيد البطاقة المسبقة"), &prepaid_}},
                                          this);
    outer->addWidget(header);

    // `body` switches between the tab widget and the `notFound_` label. Which one is shown is
    // decided in the `changed` handler below.
    auto* body = new QStackedWidget(this);
    tabs_ = new QTabWidget(body);
    overview_ = new QWidget;
    overviewColumn_ = new QVBoxLayout(overview_);
    tabs_->addTab(overview_, t3("Aperçu", "Overview", "نظرة عامة"));
    transactions_ = new QStandardItemModel(this);
    topUps_ = new QStandardItemModel(this);
    // Shared setup for the read-only tables: whole-row selection, no row numbers, and columns
    // stretched to fill the width.
    auto tableOf = [this](QStandardItemModel* model) {
        auto* view = new QTableView;
        view->setModel(model);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        return view;
    };
    transactionTable_ = tableOf(transactions_);
    transactionTable_->setObjectName(QStringLiteral("clientTransactions"));
    tabs_->addTab(transactionTable_, QStringLiteral("Transactions"));
    tabs_->addTab(tableOf(topUps_), t3("Rechargements", "Card top-ups", "سجل الشحن"));
    statistics_ = new QWidget;
    statisticsColumn_ = new QVBoxLayout(statistics_);
    tabs_->addTab(statistics_, t3("Tableau de bord des statistiques", "Statistics Dashboard", "لوحة إحصائيات"));
    notFound_ = new QLabel(t3("Client non trouvé", "Client not found", "لم يتم العثور على العميل"), body);
    static_cast<QLabel*>(notFound_)->setAlignment(Qt::AlignCenter);
    body->addWidget(tabs_);
    body->addWidget(notFound_);
    outer->addWidget(body, 1);

    // The row index is used directly as an index into `state_.transactions()`. This relies on
    // `rebuild()` appending one model row per transaction in the same order. Only rows with
    // outstanding debt open the sale-debt dialog, and edit permission is re-checked at click time.
    connect(transactionTable_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = index.row();
        if (row < 0 || row >= state_.transactions().size()) return;
        const Transaction& t = state_.transactions().at(row);
        if (t.debt > 0 && AppPermissionService::canEditClients(partyui::currentUser())) showSaleDebtPayment(t);
    });
    // Both the main-keyboard and keypad minus keys with Ctrl open the payment dialog, but only for
    // users who could edit clients when the page was built.
    if (canEdit) {
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus)})
            connect(new QShortcut(keys, this), &QShortcut::activated, this, &ClientDetailsScreen::showPaymentDialog);
    }
    connect(&state_, &ClientDetailsState::changed, this, &ClientDetailsScreen::rebuild);
    // "Not found" is shown only once the state has read the client and found none. Before the
    // first read completes, the tabs stay visible with empty data.
    connect(&state_, &ClientDetailsState::changed, body, [this, body] {
        body->setCurrentWidget(state_.clientRead() && !state_.client() ? notFound_ : static_cast<QWidget*>(tabs_));
    });
    connect(&state_, &ClientDetailsState::stored, this, [] { AppProviders::instance().clientProvider().loadClients(); });
    state_.reload();
    rebuild();
}

// Regenerates every data-driven widget from `state_`. When there is no client, a
// default-constructed Client supplies the header and overview values.
void ClientDetailsScreen::rebuild()
{
    const std::optional<Client>& client = state_.client();
    const Client c = client.value_or(Client());
    title_->setText(c.name);
    balance_->setText(partyui::money(c.balance));
    debt_->setText(partyui::money(c.debt));
    prepaid_->setText(partyui::money(c.prepaidBalance));

    // Empties the overview column. Stretch items have no widget, so deleting `item->widget()` is a
    // no-op for them. The layout item itself is deleted in every case.
    while (QLayoutItem* item = overviewColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto orText = [](const std::optional<QString>& value, const QString& fallback) { return value ? *value : fallback; };
    overviewColumn_->addWidget(partyui::card(
        t3("Coordonnées", "Contact Information", "معلومات الاتصال"),
        partyui::infoRows({{t3("Nom du client", "Client Name", "اسم العميل"), c.name},
                  {t3("Email", "Email", "البريد الإلكتروني"), orText(c.email, t3("Aucun email fourni", "No email provided", "لم يتم توفير بريد إلكتروني"))},
                  {t3("Téléphone", "Phone", "الهاتف"), orText(c.phone, t3("Aucun téléphone fourni", "No phone provided", "لم يتم توفير هاتف"))},
                  {t3("Étiquette RFID (n° de carte)", "RFID tag (card serial)", "علامة RFID (رقم البطاقة)"), orText(c.tag, t3("Aucune étiquette RFID", "No RFID tag", "لا توجد علامة RFID"))},
                  {t3("Adresse", "Address", "العنوان"), orText(c.address, t3("Aucune adresse fournie", "No address provided", "لم يتم توفير عنوان"))}},
                 nullptr, true),
        overview_));
    // For example, a discount of 12.5 shows as "12.5%" when it is a percentage, or as "12.5 "
    // followed by the currency otherwise. A discount of zero or below shows the "No discount"
    // text.
    const QString discount = c.discount > 0 ? QString::number(c.discount, 'f', 1) + (c.isPercentageDiscount ? QStringLiteral("%") : QLatin1Char(' ') + partyui::currency())
                                            : t3("Aucune remise", "No discount", "لا يوجد خصم");
    overviewColumn_->addWidget(partyui::card(
        t3("Informations Financières", "Financial Information", "المعلومات المالية"),
        partyui::infoRows({{t3("Solde", "Balance", "الرصيد"), partyui::money(c.balance)},
                  {t3("Dette", "Debt", "الديون"), partyui::money(c.debt)},
                  {t3("Solde prépayé / carte", "Prepaid / card balance", "رصيد البطاقة المسبقة"), partyui::money(c.prepaidBalance)},
                  {t3("Remise", "Discount", "الخصم"), discount}},
                 nullptr, true),
        overview_));

    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 4, 0, 0);
    // The payment, top-up and adjustment buttons depend on the edit permission at rebuild time.
    // The email button is always added.
    if (AppPermissionService::canEditClients(partyui::currentUser())) {
        auto* pay = partyui::actionButton(t3("Enregistrer le paiement", "Record Payment", "تسجيل دفعة"), "#2E7D32", actions);
        pay->setObjectName(QStringLiteral("recordPaymentButton"));
        connect(pay, &QPushButton::clicked, this, &ClientDetailsScreen::showPaymentDialog);
        auto* charge = partyui::actionButton(t3("Recharger la carte", "Charge card", "شحن البطاقة"), "#00897B", actions);
        connect(charge, &QPushButton::clicked, this, &ClientDetailsScreen::showChargeDialog);
        auto* adjust = partyui::actionButton(t3("Ajuster le Solde", "Adjust Balance", "تعديل الرصيد"), "#EF6C00", actions);
        connect(adjust, &QPushButton::clicked, this, &ClientDetailsScreen::showBalanceAdjustment);
        for (QPushButton* b : {pay, charge, adjust}) row->addWidget(b);
    }
    auto* mail = partyui::actionButton(t3("Envoyer un Email", "Send Email", "إرسال بريد إلكتروني"), "#6A1B9A", actions);
    connect(mail, &QPushButton::clicked, this, [this] {
        const std::optional<Client>& c = state_.client();
        partyui::writeEmail(this, c ? c->email : std::nullopt);
    });
    row->addWidget(mail);
    row->addStretch(1);
    overviewColumn_->addWidget(partyui::card(t3("Actions Rapides", "Quick Actions", "إجراءات سريعة"), actions, overview_));

    // Balance adjustments, with their direction, reason and author.
    if (!state_.adjustments().isEmpty()) {
        auto* list = new QLabel;
        QStringList lines;
        for (const ClientBalanceAdjustment& a : state_.adjustments())
            lines << QStringLiteral("%1  %2%3  — %4").arg(partyui::dayText(a.createdAt), a.amount > 0 ? QStringLiteral("+") : QString(), partyui::money(a.amount), a.reason.toHtmlEscaped());
        list->setText(lines.join(QStringLiteral("<br>")));
        list->setTextFormat(Qt::RichText);
        overviewColumn_->addWidget(partyui::card(t3("Ajustements du solde", "Balance adjustments", "تعديلات الرصيد"), list, overview_));
    }
    overviewColumn_->addStretch(1);

    const QStringList headers{QStringLiteral("#"), t3("Date", "Date", "التاريخ"), QStringLiteral("Type"),
                              t3("Montant", "Amount", "المبلغ"), t3("Dette", "Debt", "الدين"), QStringLiteral("Notes")};
    // `clear()` also drops the header labels, so both models get them again on every rebuild.
    for (QStandardItemModel* model : {transactions_, topUps_}) {
        model->clear();
        model->setHorizontalHeaderLabels(headers);
    }
    for (const Transaction& t : state_.transactions()) {
        // Sales show their total amount; every other type shows the amount paid.
        const double amount = clientexport::isSale(t) ? t.totalAmount : t.amountPaid;
        QList<QStandardItem*> items{new QStandardItem(QString::number(t.id)), new QStandardItem(partyui::dayTimeText(t.dateTime)),
                                    new QStandardItem(typeLabel(t.transactionType)), new QStandardItem(partyui::money(amount)),
                                    new QStandardItem(t.debt > 0 ? partyui::money(t.debt) : QString()),
                                    new QStandardItem(t.serviceNotes.value_or(QString()))};
        if (t.debt > 0) items.at(4)->setForeground(QColor(0xC6, 0x28, 0x28));
        transactions_->appendRow(items);
        // Top-ups appear in both tables. A QStandardItem can belong to only one model, so the
        // second table receives clones.
        if (t.transactionType == QLatin1String("prepaid_charge")) {
            QList<QStandardItem*> copy;
            for (QStandardItem* item : items) copy << item->clone();
            topUps_->appendRow(copy);
        }
    }

    // Same teardown as the overview column, applied to the statistics tab.
    while (QLayoutItem* item = statisticsColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ClientStatistics& s = state_.statistics();
    auto* grid = new QGridLayout;
    grid->addWidget(partyui::statCard(t3("Coût total des achats", "Total Purchases Cost", "إجمالي تكلفة المشتريات"), partyui::money(s.salesTotal), "#1565C0", statistics_), 0, 0);
    grid->addWidget(partyui::statCard(t3("Total des paiements", "Total Payments", "إجمالي المدفوعات"), partyui::money(s.paymentsTotal), "#2E7D32", statistics_), 0, 1);
    grid->addWidget(partyui::statCard(t3("Total rechargements carte", "Total card top-ups", "إجمالي شحن البطاقة"), partyui::money(s.topUpsTotal), "#00897B", statistics_), 0, 2);
    grid->addWidget(partyui::statCard(t3("Nombre de transactions", "Transaction Count", "عدد المعاملات"), QString::number(s.transactionCount), "#EF6C00", statistics_), 1, 0);
    grid->addWidget(partyui::statCard(t3("Dernière Transaction", "Last Transaction", "آخر معاملة"), s.lastTransaction ? partyui::dayText(*s.lastTransaction) : QStringLiteral("-"), "#6A1B9A", statistics_), 1, 1);
    auto* gridHost = new QWidget(statistics_);
    gridHost->setLayout(grid);
    statisticsColumn_->addWidget(gridHost);
    auto* performance = new QWidget;
    auto* pv = new QVBoxLayout(performance);
    pv->addWidget(new QLabel(t3("Taux de Paiement", "Payment Rate", "نسبة الدفع")));
    auto* bar = new QProgressBar;
    // The range of 0..1000 gives the bar tenths of a percent. For example, a payment rate of 87.35
    // becomes `int(873.5)` = 873.
    bar->setRange(0, 1000);
    bar->setValue(int(s.paymentRate() * 10));
    bar->setTextVisible(false);
    // Green at 80% or more, orange from 50% up to 80%, red below 50%.
    const QString barColor = s.paymentRate() >= 80 ? "#2E7D32" : s.paymentRate() >= 50 ? "#EF6C00" : "#C62828";
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #E0E0E0; border: none; height: 10px; } QProgressBar::chunk { background: %1; }").arg(barColor));
    pv->addWidget(bar);
    pv->addWidget(new QLabel(QString::number(s.paymentRate(), 'f', 1) + QLatin1Char('%')));
    auto* net = new QLabel(t3("Solde Net", "Net Balance", "صافي الرصيد") + QStringLiteral(": ") + partyui::money(s.netBalance()));
    net->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(s.netBalance() >= 0 ? "#2E7D32" : "#C62828"));
    pv->addWidget(net);
    statisticsColumn_->addWidget(partyui::card(t3("Performance de Paiement", "Payment Performance", "أداء الدفع"), performance, statistics_));
    statisticsColumn_->addStretch(1);
}

// Turns dialog input into a request for `store`. It returns nullopt if there is no client
// (silently), no logged-in user, or no till id of at least 1; the last two cases show an error.
// The till check happens before anything is sent.
std::optional<ClientMoneyRequest> ClientDetailsScreen::prepare(ClientMoneyRequest::Kind kind, double amount,
                                                               const QString& note, const QString& title)
{
    const std::optional<Client>& client = state_.client();
    const auto& user = partyui::currentUser();
    if (!client) return std::nullopt;
    if (!user) {
        ui::MessageBar::show(this, t3("Veuillez vous connecter pour continuer.", "Please log in to continue.", "يرجى تسجيل الدخول للمتابعة."), ui::MessageBar::Kind::Error);
        return std::nullopt;
    }
    // The till is checked before anything is stored.
    const std::optional<qint64>& posId = AppProviders::instance().cashRegisterProvider().posId();
    if (!posId || *posId < 1) {
        ui::MessageBar::show(this, QStringLiteral("Error: ") + QString::fromUtf8(ClientPaymentController::kNoTerminal), ui::MessageBar::Kind::Error, 6000);
        return std::nullopt;
    }
    ClientMoneyRequest r;
    r.kind = kind;
    r.clientId = client->id;
    r.amount = amount;
    // An empty note becomes no note at all. The cash description then falls back to "title ·
    // client name", e.g. "Record Payment · <name>". A non-empty note is used as both.
    r.notes = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    r.cashDescription = note.isEmpty() ? title + QStringLiteral(" · ") + client->name : note;
    r.userId = user->id;
    r.posId = posId;
    // The depot id is set only when a current depot exists; otherwise it keeps the request's
    // default.
    if (const std::optional<Depot> depot = AppProviders::instance().depotProvider().currentDepot()) r.depotId = depot->id;
    return r;
}

// Disables the dialog while the request is in flight so Save cannot be pressed twice. `open`
// guards against the dialog having been cancelled and deleted meanwhile, and `alive` guards
// against the screen being destroyed. On failure the dialog is re-enabled and stays open for
// another try.
void ClientDetailsScreen::store(const ClientMoneyRequest& request, QWidget* dialog, const QString& success)
{
    QPointer<QWidget> open(dialog);
    if (dialog) dialog->setEnabled(false);
    state_.record(request).then(quill::uiThread(), [this, alive = QPointer<QObject>(this), open, success](QFuture<ClientMoneyResult> f) {
        if (!alive) return;
        if (open) open->setEnabled(true);
        if (const std::exception_ptr failure = quill::failureOf(f)) {
            ui::MessageBar::show(this, QStringLiteral("Error: ") + quill::failureText(failure), ui::MessageBar::Kind::Error, 6000);
            return;
        }
        // Stored: the dialog goes, so that a second press cannot record again.
        if (open) open->close();
        ui::MessageBar::show(this, success, ui::MessageBar::Kind::Success);
        // After a successful store, today's cash report data is reloaded so the till figures
        // include the new movement.
        AppProviders::instance().cashRegisterProvider().loadDailyReportData(QDate::currentDate());
    });
}

void ClientDetailsScreen::showPaymentDialog()
{
    const QString title = t3("Enregistrer le paiement", "Record Payment", "تسجيل دفعة");
    MoneyDialog d = moneyDialog(this, title, t3("Montant", "Amount", "المبلغ"));
    connect(d.save, &QPushButton::clicked, d.dialog, [this, d, title] {
        const std::optional<double> amount = partyui::parseAmount(d.amount->text());
        // `!(*amount > 0)` rejects zero, negative values and NaN in one test.
        if (!amount || !(*amount > 0)) {
            ui::MessageBar::show(this, AppLocalizations::of().invalidAmount(), ui::MessageBar::Kind::Warning);
            return;
        }
        const QString note = d.note->toPlainText().trimmed();
        ClientMoneyRequest::Kind kind = ClientMoneyRequest::Kind::Payment;
        // When the client has no debt, the user picks how to record the money. "Negative debt"
        // keeps it as a payment, "Card recharge" turns it into a prepaid charge, and cancelling or
        // closing the box returns with the amount dialog still open. If no client is loaded the
        // question is skipped, and `prepare` then stops the request.
        if (state_.client() && state_.client()->debt <= 0) {
            QMessageBox box(QMessageBox::Question, t3("Aucune dette en cours", "No outstanding debt", "لا يوجد دين مستحق"),
                            tr3(QStringLiteral("%1 n'a aucune dette. Choisissez comment enregistrer %2 :"),
                                QStringLiteral("%1 has no outstanding debt. Choose how to record %2:"),
                                QStringLiteral("لا يوجد دين مستحق على %1. اختر كيفية تسجيل %2:"))
                                .arg(state_.client()->name, partyui::money(*amount)),
                            QMessageBox::NoButton, d.dialog);
            QPushButton* negative = box.addButton(t3("Dette négative", "Negative debt", "دين سالب"), QMessageBox::AcceptRole);
            QPushButton* recharge = box.addButton(t3("Recharge carte", "Card recharge", "شحن البطاقة"), QMessageBox::AcceptRole);
            box.addButton(t3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
            box.exec();
            if (box.clickedButton() == recharge) kind = ClientMoneyRequest::Kind::PrepaidCharge;
            else if (box.clickedButton() != negative) return;
        }
        const bool charge = kind == ClientMoneyRequest::Kind::PrepaidCharge;
        const std::optional<ClientMoneyRequest> request =
            prepare(kind, *amount, note, charge ? t3("Recharger la carte", "Charge card", "شحن البطاقة") : title);
        if (!request) return;
        store(*request, d.dialog, charge ? AppLocalizations::of().prepaidChargeRecorded() : AppLocalizations::of().paymentRecorded());
    });
    d.dialog->open();
    d.amount->setFocus();
}

// Same flow as the payment dialog, except the request is always a prepaid charge and there is no
// debt question.
void ClientDetailsScreen::showChargeDialog()
{
    const QString title = t3("Recharger la carte", "Charge card", "شحن البطاقة");
    MoneyDialog d = moneyDialog(this, title, t3("Montant", "Amount", "المبلغ"));
    connect(d.save, &QPushButton::clicked, d.dialog, [this, d, title] {
        const std::optional<double> amount = partyui::parseAmount(d.amount->text());
        if (!amount || !(*amount > 0)) {
            ui::MessageBar::show(this, AppLocalizations::of().invalidAmount(), ui::MessageBar::Kind::Warning);
            return;
        }
        const std::optional<ClientMoneyRequest> request =
            prepare(ClientMoneyRequest::Kind::PrepaidCharge, *amount, d.note->toPlainText().trimmed(), title);
        if (request) store(*request, d.dialog, AppLocalizations::of().prepaidChargeRecorded());
    });
    d.dialog->open();
}

// The amount is prefilled with the sale's debt to two decimals. `sale` is captured by value, so
// the lambda keeps its own copy even if the state reloads its transaction list.
void ClientDetailsScreen::showSaleDebtPayment(const Transaction& sale)
{
    const QString title = t3("Entrer le montant du paiement", "Enter Payment Amount", "إدخال مبلغ الدفع");
    MoneyDialog d = moneyDialog(this, title, t3("Montant payé", "Amount Paid", "المبلغ المدفوع"));
    d.amount->setText(QString::number(sale.debt, 'f', 2));
    connect(d.save, &QPushButton::clicked, d.dialog, [this, d, sale] {
        const std::optional<double> amount = partyui::parseAmount(d.amount->text());
        // The amount must be in (0, debt]. For example, with a debt of 30.00, 30 is accepted while
        // 0 or 30.01 is refused.
        if (!amount || !(*amount > 0) || *amount > sale.debt) {
            ui::MessageBar::show(this, t3("Le montant doit être compris entre 0 et le total", "Amount must be between 0 and total", "يجب أن يكون المبلغ بين 0 والإجمالي"), ui::MessageBar::Kind::Warning);
            return;
        }
        const QString note = d.note->toPlainText().trimmed();
        const QString header = t3("Paiement pour la transaction #", "Payment for transaction #", "دفع لمعاملة رقم ") + QString::number(sale.id);
        // `prepare` runs with an empty note and title; the notes and cash description are then
        // overwritten with text tied to the sale. For sale 42 with note "cash", the notes become
        // "Payment for transaction #42\ncash".
        std::optional<ClientMoneyRequest> request = prepare(ClientMoneyRequest::Kind::Payment, *amount, QString(), QString());
        if (!request) return;
        request->saleId = sale.id;
        request->notes = note.isEmpty() ? header : header + QLatin1Char('\n') + note;
        request->cashDescription = t3("Enregistrer le paiement", "Record Payment", "تسجيل دفعة") + QStringLiteral(" · #") + QString::number(sale.id);
        store(*request, d.dialog, AppLocalizations::of().paymentRecorded());
    });
    d.dialog->open();
}

// The help text makes the note field read "Reason". This path calls `state_.adjustBalance`
// directly rather than `prepare`, so it needs no till and does not reload the cash report.
void ClientDetailsScreen::showBalanceAdjustment()
{
    MoneyDialog d = moneyDialog(this, t3("Ajuster le Solde", "Adjust Balance", "تعديل الرصيد"),
                                t3("Montant de l'Ajustement", "Adjustment Amount", "مبلغ التعديل"),
                                QStringLiteral("Positive to increase, negative to decrease"));
    connect(d.save, &QPushButton::clicked, d.dialog, [this, d] {
        const QString reason = d.note->toPlainText().trimmed();
        // The reason is checked before the amount. An unparsable or zero amount then returns
        // silently, leaving the dialog open.
        if (reason.isEmpty()) {
            ui::MessageBar::show(this, t3("La raison est requise", "Reason is required", "السبب مطلوب"), ui::MessageBar::Kind::Warning);
            return;
        }
        const std::optional<double> amount = partyui::parseAmount(d.amount->text());
        if (!amount || *amount == 0) return;
        const auto& user = partyui::currentUser();
        // Same in-flight pattern as `store`: the dialog is disabled while the request runs, and
        // QPointer guards protect both the dialog and the screen.
        QPointer<QDialog> open(d.dialog);
        d.dialog->setEnabled(false);
        state_.adjustBalance(*amount, reason, user ? std::optional<qint64>(user->id) : std::nullopt)
            .then(quill::uiThread(), [this, alive = QPointer<QObject>(this), open](QFuture<void> f) {
                if (!alive) return;
                if (open) open->setEnabled(true);
                if (const std::exception_ptr failure = quill::failureOf(f)) {
                    ui::MessageBar::show(this, QStringLiteral("Error: ") + quill::failureText(failure), ui::MessageBar::Kind::Error);
                    return;
                }
                if (open) open->close();
                ui::MessageBar::show(this, t3("Solde Ajusté avec Succès", "Balance Adjusted Successfully", "تم تعديل الرصيد بنجاح"), ui::MessageBar::Kind::Success);
            });
    });
    d.dialog->open();
}

// Confirms with a modal box in which only the explicit Delete button proceeds; Cancel or closing
// the box does nothing. On success the page emits `closed()` for its host.
void ClientDetailsScreen::confirmDelete()
{
    const std::optional<Client>& client = state_.client();
    if (!client) return;
    QMessageBox box(QMessageBox::Warning, t3("Supprimer le client", "Delete Client", "حذف العميل"),
                    tr3(QStringLiteral("Êtes-vous sûr de vouloir supprimer le client \"%1\" ?"),
                        QStringLiteral("Are you sure you want to delete client \"%1\"?"),
                        QStringLiteral("هل أنت متأكد من حذف العميل \"%1\"؟")).arg(client->name),
                    QMessageBox::NoButton, this);
    box.addButton(t3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(t3("Supprimer", "Delete", "حذف"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() != yes) return;
    AppProviders::instance().clientProvider().deleteClient(client->id).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> f) {
        if (!alive) return;
        if (quill::failureOf(f)) {
            // Money still owed or held: the page stays, with the reason.
            ui::MessageBar::show(this, AppProviders::instance().clientProvider().error().value_or(QString()), ui::MessageBar::Kind::Error, 6000);
            return;
        }
        emit closed();
    });
}

// Runs a modal export dialog. Its widgets and the `action` variable live on this stack frame,
// which is why the button lambdas can capture them by reference.
void ClientDetailsScreen::startExport()
{
    if (!state_.client()) return;
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Choisir contenu a exporter"));
    auto* form = new QFormLayout(&dialog);
    auto* scope = new QComboBox(&dialog);
    // Each scope entry carries its enum value as item data, which is read back with
    // `currentData()`.
    for (clientexport::Scope s : clientexport::scopes()) scope->addItem(clientexport::label(s), int(s));
    auto* format = new QComboBox(&dialog);
    // The entries are in the order PDF, Excel, CSV, HTML. The selected index is later cast
    // straight to `clientexport::Format`, so this order must match that enum.
    for (const char* name : {"PDF", "Excel", "CSV", "HTML"}) format->addItem(QLatin1String(name));
    auto* start = new QDateEdit(&dialog);
    auto* end = new QDateEdit(QDate::currentDate(), &dialog);
    for (QDateEdit* e : {start, end}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // The minimum and maximum dates act as "no bound" markers. The start date defaults to the
        // minimum, where the special value text shows "-", and the end date defaults to the
        // maximum.
        e->setMinimumDate(QDate(2018, 1, 1));
        e->setMaximumDate(QDate(2100, 1, 1));
        e->setSpecialValueText(QStringLiteral("-"));
    }
    start->setDate(start->minimumDate());
    end->setDate(end->maximumDate());
    form->addRow(QStringLiteral("Contenu"), scope);
    form->addRow(QStringLiteral("Format de sortie"), format);
    form->addRow(QStringLiteral("Date debut"), start);
    form->addRow(QStringLiteral("Date fin"), end);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QPushButton* receipt = buttons->addButton(QStringLiteral("Print receipt"), QDialogButtonBox::ActionRole);
    QPushButton* a4 = buttons->addButton(QStringLiteral("Print A4"), QDialogButtonBox::ActionRole);
    QPushButton* save = buttons->addButton(QStringLiteral("Exporter"), QDialogButtonBox::ActionRole);
    // Set to 0 for export, 1 for receipt printing and 2 for A4 printing, and left at -1 if the
    // dialog is cancelled. ActionRole buttons do not close the dialog, so each one calls
    // `accept()` itself.
    int action = -1;
    for (auto [button, value] : {std::pair{save, 0}, std::pair{receipt, 1}, std::pair{a4, 2}})
        connect(button, &QPushButton::clicked, &dialog, [&dialog, &action, value = value] { action = value; dialog.accept(); });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted || action < 0) return;
    // A date equal to the minimum or maximum becomes nullopt, meaning that end of the range is
    // open. Any other date becomes an inclusive bound passed to the filter.
    auto day = [](QDateEdit* e) { return e->date() == e->minimumDate() || e->date() == e->maximumDate() ? std::nullopt : std::optional<QDate>(e->date()); };
    exportTo(clientexport::Scope(scope->currentData().toInt()), clientexport::Format(format->currentIndex()), day(start), day(end), action);
}

// Expects a loaded client, since `*state_.client()` is dereferenced without a check; `startExport`
// returns earlier when there is none.
void ClientDetailsScreen::exportTo(clientexport::Scope scope, clientexport::Format format,
                                   const std::optional<QDate>& start, const std::optional<QDate>& end, int action)
{
    using namespace clientexport;
    const Client client = *state_.client();
    const QList<Transaction> rows = filter(state_.transactions(), scope, start, end);
    // When the scope and dates leave no transactions, an info message is shown and no file or
    // print job is made.
    if (rows.isEmpty()) {
        ui::MessageBar::show(this, QStringLiteral("Aucune transaction trouvee."), ui::MessageBar::Kind::Info, 4000);
        return;
    }
    try {
        // Actions 1 and 2 render a receipt-sized or A4 PDF that includes the chosen date range and
        // send it to a printer chosen in a print dialog. Cancelling that dialog prints nothing,
        // and the format choice is ignored on these paths.
        if (action != 0) {
            const QByteArray bytes = action == 1
                ? receiptPdf(client, scope, rows, {start, end}, StoreDetails::current().storeName, partyui::currency())
                : a4Pdf(client, scope, rows, {start, end}, partyui::currency());
            QPrinter printer;
            QPrintDialog print(&printer, this);
            if (print.exec() == QDialog::Accepted) pdf::printPdf(bytes, printer);
            return;
        }
        QString path;
        switch (format) {
        case Format::Pdf:
            // The file name joins the client id, the scope's file key and the current epoch
            // milliseconds. This PDF is built with an empty range argument, unlike the printed A4
            // version.
            path = saveToTemp(QStringLiteral("client_%1_%2_%3.pdf").arg(client.id).arg(fileKey(scope)).arg(QDateTime::currentMSecsSinceEpoch()),
                              a4Pdf(client, scope, rows, {}, partyui::currency()));
            break;
        case Format::Excel:
        case Format::Csv:
            // Excel and CSV share the same CSV text; only the file extension differs.
            path = saveToTemp(fileStem(client, scope, QDateTime::currentDateTime()) + (format == Format::Excel ? QStringLiteral(".xls") : QStringLiteral(".csv")),
                              buildCsv(clientexport::rows(client, scope, rows)).toUtf8());
            break;
        case Format::Html:
            path = saveToTemp(fileStem(client, scope, QDateTime::currentDateTime()) + QStringLiteral(".html"), html(client, scope, rows).toUtf8());
            break;
        }
        ui::MessageBar::show(this, QStringLiteral("Export termine: ") + path, ui::MessageBar::Kind::Success, 5000);
        // After the success message, the saved file is opened with the system's default
        // application for its type.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (const std::exception& error) {
        ui::MessageBar::show(this, QStringLiteral("Export echoue: ") + QString::fromUtf8(error.what()), ui::MessageBar::Kind::Error, 5000);
    }
}

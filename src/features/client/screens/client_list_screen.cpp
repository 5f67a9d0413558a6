/*
 * Runs the client list page and a stack of pages above it: details, form and analytics pages are
 * pushed onto stack_ through pages_ and popped when they emit closed(). Rows come from
 * ClientProvider's model through proxy_, which filters by tab, search text, debt threshold and a
 * saved set of selected ids. refresh() recomputes the stat cards and chooses between the table and
 * the empty state; provider changes, proxy resets and row insertions or removals all lead to it.
 * Edit and delete act on the first selected row. SMS goes to every selected row on a worker
 * thread, and the sent, failed and skipped counts are reported afterwards.
 */
#include "features/client/screens/client_list_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/client/providers/client_provider.h"
#include "features/client/screens/client_analytics_detail_screen.h"
#include "features/client/screens/client_details_screen.h"
#include "features/client/screens/client_form_screen.h"
#include "features/client/services/client_messages.h"
#include "features/client/services/sms_service.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Amounts as whole numbers with the currency, absent texts as their
// placeholder, debts in red.
class ClientCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the displayed text, font and colour change here; the model's values stay as they are.
    // Amount columns read raw numbers from custom roles and format them here. Debt gets one colour
    // above zero and another at zero or below. A percentage discount is rounded half away from
    // zero, so 12.5 shows as "13%". A discount of zero or less shows the "No discount"
    // placeholder.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        switch (index.column()) {
        case ClientListModel::EmailColumn:
            if (option->text.isEmpty())
                option->text = tr3(QStringLiteral("Aucun email fourni"), QStringLiteral("No email provided"),
                                   QStringLiteral("لم يتم توفير بريد إلكتروني"));
            break;
        case ClientListModel::PhoneColumn:
            if (option->text.isEmpty()) {
                option->text = tr3(QStringLiteral("Aucun téléphone fourni"), QStringLiteral("No phone provided"),
                                   QStringLiteral("لم يتم توفير هاتف"));
                option->font.setItalic(true);
                option->palette.setColor(QPalette::Text, Qt::gray);
            }
            break;
        case ClientListModel::AddressColumn:
            if (option->text.isEmpty())
                option->text = tr3(QStringLiteral("Aucune adresse fournie"), QStringLiteral("No address provided"),
                                   QStringLiteral("لم يتم توفير عنوان"));
            break;
        case ClientListModel::DebtColumn: {
            const double debt = index.data(ClientListModel::DebtRole).toDouble();
            option->text = partyui::wholeMoney(debt);
            option->palette.setColor(QPalette::Text, debt > 0 ? QColor(0xC6, 0x28, 0x28) : QColor(0x2E, 0x7D, 0x32));
            option->font.setBold(true);
            break;
        }
        case ClientListModel::PrepaidColumn: {
            const double prepaid = index.data(ClientListModel::PrepaidRole).toDouble();
            option->text = partyui::wholeMoney(prepaid);
            option->palette.setColor(QPalette::Text, prepaid > 0 ? QColor(0x00, 0x89, 0x7B) : Qt::gray);
            break;
        }
        case ClientListModel::DiscountColumn: {
            const double discount = index.data(ClientListModel::DiscountRole).toDouble();
            if (discount > 0) {
                option->text = index.data(ClientListModel::PercentageDiscountRole).toBool()
                                   ? QString::number(std::llround(discount)) + QLatin1Char('%')
                                   : partyui::wholeMoney(discount);
                option->palette.setColor(QPalette::Text, QColor(0x15, 0x65, 0xC0));
            } else {
                option->text = tr3(QStringLiteral("Aucune remise"), QStringLiteral("No discount"), QStringLiteral("لا يوجد خصم"));
                option->font.setItalic(true);
                option->palette.setColor(QPalette::Text, Qt::gray);
            }
            break;
        }
        default: break;
        }
    }
};

}  // namespace

// The list page is the first widget of stack_, and pages_ pushes later pages above it. The Add and
// analytics buttons, and later Edit and Delete, are shown only when the current user's permissions
// allow them.
ClientListScreen::ClientListScreen(std::optional<Filter> initialFilter, std::optional<double> debtThreshold,
                                   QWidget* parent)
    : QWidget(parent), clients_(AppProviders::instance().clientProvider()), stack_(new QStackedWidget(this)),
      pages_(stack_)
{
    setObjectName(QStringLiteral("clientListScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    auto* page = new QWidget(stack_);
    stack_->addWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 12);

    QWidget* bar = partyui::titleBar(
        tr3(QStringLiteral("Gestion des clients"), QStringLiteral("Client Management"), QStringLiteral("إدارة العملاء")),
        {}, page);
    // Assumes the title bar's layout is a QHBoxLayout. Inserting at count() - 1 puts the analytics
    // button just before Add Client, the last item added.
    auto* barRow = static_cast<QHBoxLayout*>(bar->layout());
    const auto& user = partyui::currentUser();
    add_ = new QPushButton(tr3(QStringLiteral("Ajouter un client"), QStringLiteral("Add Client"), QStringLiteral("إضافة عميل")), bar);
    add_->setObjectName(QStringLiteral("addClientButton"));
    add_->setVisible(AppPermissionService::canCreateClients(user));
    barRow->addWidget(add_);
    if (AppPermissionService::canForUser(user, QStringLiteral("analytics_ana_view_view"))) {
        auto* analytics = new QPushButton(tr3(QStringLiteral("Analytique des clients"), QStringLiteral("Client Analytics"),
                                              QStringLiteral("تحليلات العملاء")),
                                          bar);
        analytics->setObjectName(QStringLiteral("clientAnalyticsButton"));
        connect(analytics, &QPushButton::clicked, this, &ClientListScreen::openAnalytics);
        barRow->insertWidget(barRow->count() - 1, analytics);
    }
    column->addWidget(bar);

    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(12, 0, 12, 0);
    // Each card gets the address of its member so that refresh() can later set the value label it
    // creates; every card starts at "0".
    cards->addWidget(partyui::statCard(tr3(QStringLiteral("Total des clients"), QStringLiteral("Total Clients"), QStringLiteral("إجمالي العملاء")), "0", "#1565C0", page, &total_));
    cards->addWidget(partyui::statCard(tr3(QStringLiteral("Avec dette"), QStringLiteral("With Debt"), QStringLiteral("لديهم دين")), "0", "#EF6C00", page, &withDebt_));
    cards->addWidget(partyui::statCard(tr3(QStringLiteral("Dette élevée"), QStringLiteral("High Debt"), QStringLiteral("دين مرتفع")), "0", "#C62828", page, &highDebt_));
    cards->addWidget(partyui::statCard(tr3(QStringLiteral("Dette totale"), QStringLiteral("Total Debt"), QStringLiteral("إجمالي الدين")), "0", "#2E7D32", page, &totalDebt_));
    cards->addWidget(partyui::statCard(tr3(QStringLiteral("Dette moyenne"), QStringLiteral("Avg Debt"), QStringLiteral("متوسط الدين")), "0", "#6A1B9A", page, &averageDebt_));
    column->addLayout(cards);

    // The tab order must match the Filter enum, because the tab index and the filter are converted
    // into each other in both directions.
    tabs_ = new QTabBar(page);
    tabs_->addTab(tr3(QStringLiteral("Tous"), QStringLiteral("All"), QStringLiteral("الكل")));
    tabs_->addTab(tr3(QStringLiteral("Avec dette"), QStringLiteral("With Debt"), QStringLiteral("لديهم دين")));
    tabs_->addTab(tr3(QStringLiteral("Dette élevée"), QStringLiteral("High Debt"), QStringLiteral("دين مرتفع")));
    tabs_->addTab(tr3(QStringLiteral("Sélectionnés"), QStringLiteral("Selected"), QStringLiteral("المحددون")));
    column->addWidget(tabs_);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(12, 0, 12, 0);
    search_ = partyui::searchField(tr3(QStringLiteral("Rechercher des clients"), QStringLiteral("Search clients"),
                                       QStringLiteral("البحث عن العملاء")),
                                   QStringLiteral("clientSearch"), page);
    tools->addWidget(search_, 1);
    threshold_ = new QComboBox(page);
    // Each entry keeps its number as item data, which the threshold handler and findData() below
    // read back.
    for (double value : {500.0, 1000.0, 2000.0, 5000.0, 10000.0}) threshold_->addItem(partyui::wholeMoney(value), value);
    tools->addWidget(threshold_);
    edit_ = new QPushButton(tr3(QStringLiteral("Modifier"), QStringLiteral("Edit"), QStringLiteral("تعديل")), page);
    delete_ = new QPushButton(tr3(QStringLiteral("Supprimer"), QStringLiteral("Delete"), QStringLiteral("حذف")), page);
    sms_ = new QPushButton(tr3(QStringLiteral("Envoyer SMS"), QStringLiteral("Send SMS"), QStringLiteral("إرسال رسالة نصية")), page);
    edit_->setVisible(AppPermissionService::canEditClients(user));
    delete_->setVisible(AppPermissionService::canDeleteClients(user));
    for (QPushButton* b : {edit_, delete_, sms_}) tools->addWidget(b);
    column->addLayout(tools);

    body_ = new QStackedWidget(page);
    table_ = new QTableView(body_);
    table_->setObjectName(QStringLiteral("clientTable"));
    proxy_.setSourceModel(clients_.model());
    // Extended selection allows several rows to be selected, which the SMS action and the Selected
    // tab rely on.
    partyui::setUpTable(table_, &proxy_, new ClientCellDelegate(table_), QAbstractItemView::ExtendedSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAlternatingRowColors(true);
    empty_ = new ui::EmptyState(body_);
    body_->addWidget(table_);
    body_->addWidget(empty_);
    auto* bodyBox = new QVBoxLayout;
    bodyBox->setContentsMargins(12, 0, 12, 0);
    bodyBox->addWidget(body_);
    column->addLayout(bodyBox, 1);

    // Every data or filter change leads to refresh(), so the cards and the empty state stay in
    // step with the provider and the proxy.
    connect(&clients_, &ClientProvider::changed, this, &ClientListScreen::refresh);
    connect(&proxy_, &QAbstractItemModel::modelReset, this, &ClientListScreen::refresh);
    connect(&proxy_, &QAbstractItemModel::rowsInserted, this, &ClientListScreen::refresh);
    connect(&proxy_, &QAbstractItemModel::rowsRemoved, this, &ClientListScreen::refresh);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { proxy_.setQuery(text); refresh(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { setFilter(Filter(index)); });
    connect(threshold_, &QComboBox::currentIndexChanged, this, [this] {
        proxy_.setHighDebtThreshold(threshold_->currentData().toDouble());
        refresh();
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        openDetails(index.data(ClientListModel::ClientIdRole).toLongLong());
    });
    connect(add_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    // Edit and Delete act only on the first selected row and do nothing when no row is selected.
    connect(edit_, &QPushButton::clicked, this, [this] {
        const QList<Client> rows = selectedRows();
        if (!rows.isEmpty()) openForm(rows.first());
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        const QList<Client> rows = selectedRows();
        if (!rows.isEmpty()) confirmDelete(rows.first());
    });
    connect(sms_, &QPushButton::clicked, this, [this] { showSmsDialog(selectedRows()); });

    // The high-debt threshold defaults to 1000 unless the caller gives one, and the combo is
    // pointed at the entry holding the same value.
    const double threshold = debtThreshold.value_or(1000.0);
    proxy_.setHighDebtThreshold(threshold);
    const int at = threshold_->findData(threshold);
    threshold_->setCurrentIndex(at);
    // setFilter() also takes the selection snapshot and moves the tab, so the initial filter goes
    // through the same path as a tab click.
    setFilter(initialFilter.value_or(Filter::All));
    refresh();
    // Once shown in its window: a narrow window follows the hosted copy.
    QTimer::singleShot(0, this, [this] {
        // The zero-delay timer runs after the screen has been placed, so window() and its width
        // describe the real host. A window narrower than 900 that isn't this screen itself loads
        // through the mobile cloud call; any other case uses loadClients().
        if (window() != this && window()->width() < 900) clients_.loadClientsFromCloudForMobile();
        else clients_.loadClients();
    });
}

// Opens analytics for the 30 days ending now, as a page stacked above the list and removed when it
// closes.
void ClientListScreen::openAnalytics()
{
    const QDateTime now = QDateTime::currentDateTime();
    auto* analytics = ClientAnalyticsDetailScreen::forPeriod(now.addDays(-30), now, stack_);
    connect(analytics, &ClientAnalyticsDetailScreen::closed, this, [this] { pages_.pop(); });
    pages_.push(analytics);
}

// Switching to any tab other than Selected saves the current selection's ids in the proxy.
// Switching to Selected keeps the last saved set. For example, selecting A and B in All and then
// opening With Debt saves {A, B}, and the Selected tab later shows those two.
void ClientListScreen::setFilter(Filter filter)
{
    if (filter != Filter::Selected) {
        QSet<qint64> ids;
        for (const Client& c : selectedRows()) ids << c.id;
        proxy_.setSelectedIds(ids);
    }
    proxy_.setFilter(filter);
    // Signals are blocked so setting the index does not fire currentChanged and call setFilter()
    // again.
    tabs_->blockSignals(true);
    tabs_->setCurrentIndex(int(filter));
    tabs_->blockSignals(false);
    // The threshold combo matters only for the High Debt tab, so it is shown only there.
    threshold_->setVisible(filter == Filter::HighDebt);
    refresh();
}

// Returns copies of the selected rows' clients, read through ClientRole. An empty list is returned
// when the table has no selection model.
QList<Client> ClientListScreen::selectedRows() const
{
    QList<Client> out;
    if (!table_->selectionModel()) return out;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        out << index.data(ClientListModel::ClientRole).value<Client>();
    return out;
}

// The cards count the provider's full list, not the filtered rows. With debts 0, 500 and 1500 and
// a threshold of 1000, the cards show 3 clients, 2 with debt (above 0), 1 with high debt (at or
// above the threshold), a total of 2000 and an average of 2000 / 3. Zero-debt clients count toward
// the average, and an empty list shows 0 instead of dividing by zero.
void ClientListScreen::refresh()
{
    const QList<Client>& all = clients_.clients();
    int withDebt = 0, highDebt = 0;
    double totalDebt = 0;
    for (const Client& c : all) {
        if (c.debt > 0) ++withDebt;
        if (c.debt >= proxy_.highDebtThreshold()) ++highDebt;
        totalDebt += c.debt;
    }
    total_->setText(QString::number(all.size()));
    withDebt_->setText(QString::number(withDebt));
    highDebt_->setText(QString::number(highDebt));
    totalDebt_->setText(partyui::wholeMoney(totalDebt));
    averageDebt_->setText(partyui::wholeMoney(all.isEmpty() ? 0.0 : totalDebt / all.size()));

    // Checked in order: loading with no data, an error with no data, no rows after filtering, and
    // otherwise the table. While a load runs over existing data, the table stays visible.
    if (clients_.isLoading() && all.isEmpty()) {
        empty_->present(ui::Icon::refresh, tr3(QStringLiteral("Chargement..."), QStringLiteral("Loading..."), QStringLiteral("جار التحميل...")));
        body_->setCurrentWidget(empty_);
    } else if (clients_.error() && all.isEmpty()) {
        empty_->present(ui::Icon::errorOutline, *clients_.error());
        body_->setCurrentWidget(empty_);
    } else if (proxy_.rowCount() == 0) {
        if (proxy_.filter() == Filter::Selected) {
            // In the Selected tab, an empty result offers a button that switches back to All.
            auto* back = new QPushButton(tr3(QStringLiteral("Voir tous les clients"), QStringLiteral("View All Clients"), QStringLiteral("عرض جميع العملاء")));
            connect(back, &QPushButton::clicked, this, [this] { setFilter(Filter::All); });
            empty_->present(ui::Icon::box, tr3(QStringLiteral("Aucun client sélectionné"), QStringLiteral("No clients selected"), QStringLiteral("لم يتم تحديد أي عملاء")), {}, back);
        } else {
            empty_->present(ui::Icon::people, tr3(QStringLiteral("Aucun client trouvé"), QStringLiteral("No clients found"), QStringLiteral("لم يتم العثور على عملاء")));
        }
        body_->setCurrentWidget(empty_);
    } else {
        body_->setCurrentWidget(table_);
    }
}

void ClientListScreen::openDetails(qint64 clientId)
{
    auto* details = new ClientDetailsScreen(clientId, stack_);
    connect(details, &ClientDetailsScreen::closed, this, [this] { pages_.pop(); });
    pages_.push(details);
}

void ClientListScreen::openForm(const std::optional<Client>& client)
{
    auto* form = new ClientFormScreen(client, stack_);
    connect(form, &ClientFormScreen::closed, this, [this] { pages_.pop(); });
    pages_.push(form);
}

// Only a click on the Delete button goes on. Cancel, or closing the box, leaves the client
// untouched.
void ClientListScreen::confirmDelete(const Client& client)
{
    QMessageBox box(QMessageBox::Warning,
                    tr3(QStringLiteral("Supprimer le client"), QStringLiteral("Delete Client"), QStringLiteral("حذف العميل")),
                    tr3(QStringLiteral("Êtes-vous sûr de vouloir supprimer le client \"%1\" ?"),
                        QStringLiteral("Are you sure you want to delete client \"%1\"?"),
                        QStringLiteral("هل أنت متأكد من حذف العميل \"%1\"؟"))
                        .arg(client.name),
                    QMessageBox::NoButton, this);
    box.addButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(tr3(QStringLiteral("Supprimer"), QStringLiteral("Delete"), QStringLiteral("حذف")), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() != yes) return;
    // The failure message adds the provider's error text, or nothing when it has none. The
    // QPointer skips the reply if the screen is already gone.
    clients_.deleteClient(client.id).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](QFuture<void> f) {
        if (!alive) return;
        if (quill::failureOf(f)) {
            ui::MessageBar::show(this, tr3(QStringLiteral("Erreur lors de la suppression du client"), QStringLiteral("Error deleting client"), QStringLiteral("خطأ في حذف العميل"))
                                           + QStringLiteral(" — ") + clients_.error().value_or(QString()),
                                 ui::MessageBar::Kind::Error, 6000);
            return;
        }
        ui::MessageBar::show(this, tr3(QStringLiteral("Client supprimé avec succès"), QStringLiteral("Client deleted successfully"), QStringLiteral("تم حذف العميل بنجاح")),
                             ui::MessageBar::Kind::Success);
    });
}

// An empty selection only shows an error bar. The current tab chooses the prebuilt template's
// audience, and both the All and Selected tabs use the general one.
void ClientListScreen::showSmsDialog(const QList<Client>& clients)
{
    if (clients.isEmpty()) {
        ui::MessageBar::show(this, tr3(QStringLiteral("Aucun client sélectionné"), QStringLiteral("No clients selected"), QStringLiteral("لم يتم تحديد أي عملاء")),
                             ui::MessageBar::Kind::Error);
        return;
    }
    using clientmessages::Audience;
    const Audience audience = proxy_.filter() == Filter::WithDebt   ? Audience::WithDebt
                              : proxy_.filter() == Filter::HighDebt ? Audience::HighDebt
                                                                    : Audience::All;
    QDialog dialog(this);
    dialog.setWindowTitle(tr3(QStringLiteral("Envoyer SMS"), QStringLiteral("Send SMS"), QStringLiteral("إرسال رسالة نصية")));
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(new QLabel(QStringLiteral("%1 %2").arg(clients.size()).arg(tr3(QStringLiteral("destinataires"), QStringLiteral("recipients"), QStringLiteral("المستلمون"))), &dialog));
    auto* text = new QPlainTextEdit(clientmessages::prebuilt(audience, QLocale().name()), &dialog);
    // The limit depends on the recipients. count() cuts any text beyond the limit and moves the
    // cursor to the end. setPlainText() fires textChanged again, and that nested call finds the
    // text within the limit and only updates the counter. The first direct call shows the counter
    // for the template and trims it if needed.
    const int limit = clientmessages::textLimit(clients);
    auto* counter = new QLabel(&dialog);
    auto count = [text, counter, limit] {
        if (text->toPlainText().size() > limit) {
            QString cut = text->toPlainText().left(limit);
            text->setPlainText(cut);
            text->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(text->toPlainText().size()).arg(limit));
    };
    connect(text, &QPlainTextEdit::textChanged, &dialog, count);
    count();
    column->addWidget(text);
    column->addWidget(counter);
    column->addWidget(new QLabel(tr3(QStringLiteral("Maximum 160 caractères par SMS, salutation comprise."), QStringLiteral("Maximum 160 characters per SMS, greeting included."), QStringLiteral("160 حرفًا كحد أقصى لكل رسالة، مع التحية.")), &dialog));
    if (clients.size() > 5)
        column->addWidget(new QLabel(QStringLiteral("Sending to %1 recipients. This may take a moment.").arg(clients.size()), &dialog));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")), QDialogButtonBox::RejectRole);
    buttons->addButton(tr3(QStringLiteral("Envoyer"), QStringLiteral("Send"), QStringLiteral("إرسال")), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // Any result other than accepting the dialog stops here, and nothing is sent.
    if (dialog.exec() != QDialog::Accepted) return;

    // The message is read after exec() returns; the dialog and its editor still exist because the
    // dialog is local.
    const QString message = text->toPlainText();
    ui::MessageBar::show(this, tr3(QStringLiteral("Envoi du SMS en cours..."), QStringLiteral("Sending SMS..."), QStringLiteral("جاري إرسال الرسالة النصية...")),
                         ui::MessageBar::Kind::Info, 60000, true);
    // The SMS button stays disabled until the worker's results reach the UI thread.
    sms_->setEnabled(false);
    // The worker captures copies of the clients and the message, not the screen, so no widget is
    // touched off the UI thread. Clients without a phone count as skipped, and every other client
    // counts as sent or failed depending on sendSms().
    quill::runOnWorker([clients, message] {
        clientmessages::Outcome outcome;
        SmsService service;
        for (const Client& c : clients) {
            if (!clientmessages::hasPhone(c)) {
                ++outcome.skipped;  // nobody to send to
                continue;
            }
            if (service.sendSms(clientmessages::messageFor(c, message), *c.phone)) ++outcome.sent;
            else ++outcome.failed;
        }
        return outcome;
    }).then(quill::uiThread(), [this, alive = QPointer<QObject>(this)](clientmessages::Outcome outcome) {
        if (!alive) return;
        sms_->setEnabled(true);
        QString text = QStringLiteral("✅ %1: %2\n❌ %3: %4")
                           .arg(tr3(QStringLiteral("SMS envoyé avec succès"), QStringLiteral("SMS sent successfully"), QStringLiteral("تم إرسال الرسالة بنجاح")))
                           .arg(outcome.sent)
                           .arg(tr3(QStringLiteral("Échec"), QStringLiteral("Failed"), QStringLiteral("فشل الإرسال")))
                           .arg(outcome.failed);
        if (outcome.skipped)
            text += QStringLiteral("\n%1: %2").arg(tr3(QStringLiteral("Sans téléphone"), QStringLiteral("Without phone"), QStringLiteral("بدون هاتف"))).arg(outcome.skipped);
        ui::MessageBar::show(this, text, outcome.failed || outcome.skipped ? ui::MessageBar::Kind::Warning : ui::MessageBar::Kind::Success, 6000);
        table_->clearSelection();
    });
}

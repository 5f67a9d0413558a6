/*
 * Modal picker for filtering by client. A search field narrows the client list passed in, and the
 * list shows an "All Clients" row first, followed by the matching clients. refill rebuilds the
 * model on every change of the search text and records which clients are shown. choose maps a
 * clicked or activated row back to that recorded list. Choosing a client stores it and accepts the
 * dialog; choosing the first row clears the choice and rejects it.
 */
#include "features/cash/widgets/client_filter_picker.h"

#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

ClientFilterPicker::ClientFilterPicker(QList<Client> clients, QWidget* parent)
    : QDialog(parent), clients_(std::move(clients)), search_(new QLineEdit(this)), list_(new QListView(this)),
      model_(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("clientFilterPicker"));
    setWindowTitle(tr3(QStringLiteral("Client"), QStringLiteral("Client"), QStringLiteral("العميل")));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setFixedWidth(360);
    auto* column = new QVBoxLayout(this);
    search_->setObjectName(QStringLiteral("clientPickerSearch"));
    search_->setPlaceholderText(tr3(QStringLiteral("Rechercher..."), QStringLiteral("Search..."), QStringLiteral("بحث...")));
    search_->setClearButtonEnabled(true);
    search_->addAction(ui::icon(ui::Icon::search, AppTheme::current().icon, 18), QLineEdit::LeadingPosition);
    column->addWidget(search_);
    list_->setObjectName(QStringLiteral("clientPickerList"));
    list_->setModel(model_);
    list_->setFixedHeight(280);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    column->addWidget(list_);
    connect(search_, &QLineEdit::textChanged, this, &ClientFilterPicker::refill);
    // A click and an activation (keyboard or double-click) both choose the row.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
    refill();
    search_->setFocus();
}

QList<Client> ClientFilterPicker::matches(const QList<Client>& clients, const QString& query, int limit)
{
    const QString q = query.trimmed().toLower();
    QList<Client> out;
    for (const Client& c : clients) {
        // Stops once limit clients are collected, so only the first matches in list order are
        // kept.
        if (out.size() >= limit) break;
        // Names are compared lower-cased; the phone number is searched for the lower-cased query
        // as is.
        if (q.isEmpty() || c.name.toLower().contains(q) || (c.phone && c.phone->contains(q))) out << c;
    }
    return out;
}

void ClientFilterPicker::refill()
{
    shown_ = matches(clients_, search_->text());
    // The model is rebuilt from scratch, so row 0 is always the "All Clients" entry and row n is
    // shown_[n-1].
    model_->clear();
    auto* all = new QStandardItem(ui::icon(ui::Icon::people, AppTheme::current().icon, 18),
                                  tr3(QStringLiteral("Tous les clients"), QStringLiteral("All Clients"), QStringLiteral("جميع العملاء")));
    QFont bold = all->font();
    bold.setBold(true);
    all->setFont(bold);
    model_->appendRow(all);
    for (const Client& c : shown_) {
        const bool phone = c.phone && !c.phone->trimmed().isEmpty();
        auto* item = new QStandardItem(ui::icon(ui::Icon::person, AppTheme::current().icon, 18),
                                       phone ? c.name + QStringLiteral("\n") + *c.phone : c.name);
        model_->appendRow(item);
    }
}

void ClientFilterPicker::choose(int row)
{
    // Valid rows run from 0 to shown_.size(), because the "All Clients" row comes before the
    // clients.
    if (row < 0 || row > shown_.size()) return;
    if (row == 0) {
        // "All Clients" clears any earlier choice and closes with reject, so a caller reads an
        // empty choice rather than a client.
        chosen_.reset();
        reject();
        return;
    }
    chosen_ = shown_.at(row - 1);
    accept();
}

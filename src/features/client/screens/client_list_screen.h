#pragma once

#include "features/client/providers/client_filter_proxy.h"
#include "features/client/widgets/party_ui.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class ClientProvider;
class Client;
namespace ui {
class EmptyState;
}

// The shop's customer list: figures over every client, four tabs, a search,
// the high-debt threshold and a sortable table; opens a client's page, the
// client form, deletes, and sends SMS to the chosen clients.
class ClientListScreen : public QWidget
{
    Q_OBJECT

public:
    using Filter = ClientFilterProxy::Filter;
    explicit ClientListScreen(std::optional<Filter> initialFilter = std::nullopt,
                              std::optional<double> debtThreshold = std::nullopt, QWidget* parent = nullptr);

    ClientFilterProxy* proxy() { return &proxy_; }
    QTableView* table() { return table_; }
    void setFilter(Filter filter);
    void openDetails(qint64 clientId);
    void openForm(const std::optional<Client>& client);
    // The clients' spending of the last 30 days.
    void openAnalytics();

private:
    void refresh();
    void confirmDelete(const Client& client);
    void showSmsDialog(const QList<Client>& clients);
    QList<Client> selectedRows() const;

    ClientProvider& clients_;
    ClientFilterProxy proxy_;
    QStackedWidget* stack_;
    partyui::PageStack pages_;
    QLabel* total_;
    QLabel* withDebt_;
    QLabel* highDebt_;
    QLabel* totalDebt_;
    QLabel* averageDebt_;
    QTabBar* tabs_;
    QLineEdit* search_;
    QComboBox* threshold_;
    QStackedWidget* body_;
    QTableView* table_;
    ui::EmptyState* empty_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
    QPushButton* sms_;
};

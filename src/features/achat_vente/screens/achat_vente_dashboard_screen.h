#pragma once

#include "core/models/client.h"
#include "core/models/supplier.h"
#include "core/models/transaction.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QWidget>
#include <optional>

class AchatVenteProvider;
class PageStack;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QScrollArea;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TransactionChart;
namespace ui {
class Shimmer;
}

// The stored transactions of the dashboard, after its search; the client
// and supplier names come from the dashboard's party lists.
class DashboardTransactionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IdColumn, TypeColumn, DateColumn, ClientColumn, SupplierColumn, TotalColumn, StatusColumn,
                  MethodColumn, ActionsColumn, ColumnCount };
    // The buttons of the Actions column, in order.
    enum Action { InvoiceAction, DeliveryAction, OrderAction, ProformaAction, ShareAction, DeleteAction };

    explicit DashboardTransactionModel(QObject* parent = nullptr);
    void reset(QList<Transaction> rows, const QList<Client>& clients, const QList<Fournisseur>& suppliers,
               const QString& currency);
    const Transaction& at(int row) const { return rows_.at(row); }
    void setActions(QList<Action> actions) { actions_ = std::move(actions); }
    const QList<Action>& actions() const { return actions_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Transaction> rows_;
    QHash<qint64, QString> clients_, suppliers_;
    QString currency_;
    QList<Action> actions_;
};

// The purchases and sales dashboard ("/achatVente"): header figures,
// filters, the chart and the table of stored transactions with their
// documents, e-mail and deletion; its buttons open the entry screen.
class AchatVenteDashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AchatVenteDashboardScreen(QWidget* parent = nullptr);

    // The address check of the invoice e-mail.
    static bool isValidEmail(const QString& address);
    // Header figures over the loaded list.
    struct Figures
    {
        int count = 0;
        double revenue = 0;
        int completed = 0;
        int pending = 0;
    };
    static Figures figures(const QList<Transaction>& transactions);
    // The visible list: the search over id and customer text.
    static QList<Transaction> filterTransactions(const QList<Transaction>& transactions, const QString& query);

    void loadFilteredTransactions();
    void runAction(int row, DashboardTransactionModel::Action action);
    // Opens the entry screen of a purchase or a sale over the dashboard.
    void openEntry(bool purchase);
    QWidget* entryScreen() const { return entry_; }
    std::optional<QDateTime> startDate() const { return startDate_; }
    std::optional<QDateTime> endDate() const { return endDate_; }
    // Shown in place of the body while the transactions load.
    ui::Shimmer* loadingShimmer() const { return shimmer_; }
    // True while the body fades in, once, after the screen opens.
    bool isFadingIn() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void refresh();
    void refreshFilters();
    void selectDateRange();
    void shareInvoice(const Transaction& transaction);
    void deleteTransaction(const Transaction& transaction);
    QString money(double value) const;

    AchatVenteProvider& provider_;
    bool started_ = false;
    std::optional<QDateTime> startDate_, endDate_;
    std::optional<Client> selectedClient_;
    std::optional<Fournisseur> selectedFournisseur_;
    QString selectedType_ = QStringLiteral("all");
    QString searchQuery_;

    PageStack* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    QWidget* entry_ = nullptr;
    QLabel* cards_[4] = {};
    QLineEdit* search_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* client_ = nullptr;
    QComboBox* supplier_ = nullptr;
    QPushButton* clearClient_ = nullptr;
    QPushButton* clearSupplier_ = nullptr;
    QPushButton* dateChip_ = nullptr;
    TransactionChart* chart_ = nullptr;
    DashboardTransactionModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* empty_ = nullptr;
    ui::Shimmer* shimmer_ = nullptr;
    QWidget* loadingPage_ = nullptr;
};

#pragma once

#include "features/client/providers/client_details_state.h"
#include "features/client/services/client_export.h"

#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QVBoxLayout;

// The page of one client: figures, contact and financial cards, its
// transactions and card top-ups, statistics, and its money operations
// (payment, card charge, one sale's payment, balance adjustment), export,
// edit and delete.
class ClientDetailsScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ClientDetailsScreen(qint64 clientId, QWidget* parent = nullptr);

    ClientDetailsState& state() { return state_; }
    QTabWidget* tabs() { return tabs_; }

    void showPaymentDialog();
    void showChargeDialog();
    void showBalanceAdjustment();
    void showSaleDebtPayment(const Transaction& sale);
    void startExport();

signals:
    void closed();

private:
    void rebuild();
    // Checks what must hold before money is taken (a user, a terminal);
    // the request with them, or none after telling the user why not.
    std::optional<ClientMoneyRequest> prepare(ClientMoneyRequest::Kind kind, double amount, const QString& note,
                                              const QString& title);
    void store(const ClientMoneyRequest& request, QWidget* dialog, const QString& success);
    void confirmDelete();
    void exportTo(clientexport::Scope scope, clientexport::Format format, const std::optional<QDate>& start,
                  const std::optional<QDate>& end, int action);

    ClientDetailsState state_;
    QLabel* title_;
    QLabel* balance_;
    QLabel* debt_;
    QLabel* prepaid_;
    QTabWidget* tabs_;
    QWidget* overview_;
    QVBoxLayout* overviewColumn_;
    QStandardItemModel* transactions_;
    QStandardItemModel* topUps_;
    QTableView* transactionTable_;
    QWidget* statistics_;
    QVBoxLayout* statisticsColumn_;
    QWidget* notFound_;
};

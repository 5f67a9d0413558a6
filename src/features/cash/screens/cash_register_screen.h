#pragma once

#include "features/cash/services/cash_figures.h"
#include "features/cash/widgets/cash_operation_dialog.h"
#include "features/pos/models/pos_terminal.h"

#include <QFuture>
#include <QWidget>
#include <optional>

class CashEntryModel;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ReportPreviewDialog;
namespace QtCharts {}
class QChartView;

// The desktop cash register: one terminal's ledger for one day, its figures,
// the deposit, extraction, expense and closure dialogs, the movements with
// their filters, a chart and the printable day report. All data goes
// through the cash, expense and user state holders.
class CashRegisterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CashRegisterScreen(QWidget* parent = nullptr);
    ~CashRegisterScreen() override;

    // Reloads everything shown; finishes when every load has.
    QFuture<void> loadData();
    bool isBusy() const;
    const QList<PosTerminal>& posTerminals() const { return terminals_; }
    std::optional<qint64> selectedPosId() const { return selectedPosId_; }
    void selectTerminal(qint64 id);
    void selectTab(int tab);
    void pickDay(const QDate& day);

    CashOperationDialog* openDialog(CashOperationDialog::Kind kind);
    // Runs the operation as the dialog's confirm button does.
    void runOperation(CashOperationDialog::Kind kind);
    ReportPreviewDialog* exportReport();

    // For checks: the five summary amounts as shown, a metric tile's value.
    QString summaryText(int card) const;
    QString metricText(const QString& key) const;
    QString messageText() const { return lastMessage_; }
    cashfig::Filters& filters() { return filters_; }
    void applyFilters();
    CashEntryModel* transactionsModel() const { return listModel_; }
    CashEntryModel* recentModel() const { return recentModel_; }
    QChartView* chartView() const { return chart_; }
    QWidget* breakdownBox() const { return breakdown_; }

signals:
    void dialogOpened(QWidget* dialog);
    void operationFinished(bool succeeded);

private:
    void openingSequence();
    QFuture<void> loadPosTerminals();
    std::optional<qint64> resolveLockedPosId(const QList<PosTerminal>& terminals) const;
    void rebuild();
    void rebuildTerminalArea();
    void rebuildChart(const QList<cashfig::Entry>& merged);
    void message(const QString& text, int kind);
    QString currency() const;
    void selectDate();

    QList<PosTerminal> terminals_;
    std::optional<qint64> selectedPosId_;
    bool loadingPos_ = true;
    bool firstLoad_ = true;
    int tab_ = 0;
    CashOperationDialog::Texts texts_[4];
    cashfig::Filters filters_;
    QString lastMessage_;

    QLabel* title_;
    QToolButton* safesButton_;
    QWidget* terminalArea_;
    QStackedWidget* body_;
    QList<QLabel*> summaryValues_;
    QList<QWidget*> summaryCards_;
    QList<QPushButton*> tabButtons_;
    QStackedWidget* tabs_;
    QGridLayout* metrics_;
    QHash<QString, QLabel*> metricValues_;
    QLabel* dayChip_;
    CashEntryModel* recentModel_;
    QListView* recentList_;
    QLabel* recentEmpty_;
    CashEntryModel* listModel_;
    QListView* list_;
    QLabel* countBadge_;
    QLabel* listEmpty_;
    QLineEdit* search_;
    QPushButton* dateChip_;
    QPushButton* fromChip_;
    QPushButton* toChip_;
    QPushButton* clientChip_;
    QComboBox* userFilter_;
    QComboBox* typeFilter_;
    QPushButton* clearFilters_;
    QChartView* chart_;
    QLabel* chartEmpty_;
    QWidget* breakdown_;
    QVBoxLayout* breakdownLayout_;
};

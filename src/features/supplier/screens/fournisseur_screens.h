#pragma once

#include "features/supplier/providers/fournisseur_provider.h"
#include "core/models/supplier.h"
#include "features/client/widgets/party_ui.h"

#include <QFuture>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <optional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QTableView;
class QVBoxLayout;

// The supplier list's search and tabs over a FournisseurListModel.
class FournisseurFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum class Filter { All, WithDebt, HighDebt };
    static constexpr double kHighDebt = 50000;

    explicit FournisseurFilterProxy(QObject* parent = nullptr);
    void setQuery(const QString& query);
    void setFilter(Filter filter);
    Filter filter() const { return filter_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString query_;
    Filter filter_ = Filter::All;
};

// Creates or edits one supplier; an edit writes the contact and tax fields
// only. Saving needs the create or edit permission.
class FournisseurFormScreen : public QWidget
{
    Q_OBJECT
public:
    explicit FournisseurFormScreen(std::optional<Fournisseur> fournisseur = std::nullopt, QWidget* parent = nullptr);
    static const QStringList& wilayaNames();
    void save();

signals:
    void closed();

private:
    std::optional<Fournisseur> fournisseur_;
    QLineEdit* name_;
    QLineEdit* email_;
    QLineEdit* phone_;
    QPlainTextEdit* address_;
    QLineEdit* debt_;
    QLineEdit* nif_;
    QLineEdit* nis_;
    QComboBox* wilaya_;
    QLineEdit* postalCode_;
    QLabel* message_;
    QPushButton* save_ = nullptr;
};

// The page of one supplier: figures, contact, tax and financial cards, the
// account statement (purchases, payments, adjustments), statistics, and the
// payment and adjustment dialogs.
class FournisseurDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit FournisseurDetailsScreen(qint64 fournisseurId, QWidget* parent = nullptr);
    void reload();
    void showPaymentDialog();
    void showBalanceAdjustment();

signals:
    void closed();

private:
    using Snapshot = FournisseurProvider::Details;
    void apply(const Snapshot& snapshot);
    void confirmDelete();
    // Runs the dialog's write; once stored the dialog closes and the page
    // and the list reload.
    void store(QDialog* dialog, QFuture<qint64> write, const QString& success);

    qint64 id_;
    std::optional<Fournisseur> fournisseur_;
    quint64 ticket_ = 0;
    QLabel* title_;
    QLabel* balance_;
    QLabel* debt_;
    QStackedWidget* body_;
    QWidget* overview_;
    QVBoxLayout* overviewColumn_;
    QStandardItemModel* ledger_;
    QWidget* statistics_;
    QVBoxLayout* statisticsColumn_;
    QWidget* notFound_;
};

// The supplier list: figures over every supplier, three tabs, a search and
// a sortable table; opens a supplier's page and the form, deletes.
class FournisseurListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit FournisseurListScreen(QWidget* parent = nullptr);
    FournisseurFilterProxy* proxy() { return &proxy_; }
    void openDetails(qint64 id);
    void openForm(const std::optional<Fournisseur>& fournisseur);

private:
    void refresh();
    std::optional<Fournisseur> current() const;

    FournisseurProvider& fournisseurs_;
    FournisseurFilterProxy proxy_;
    QStackedWidget* stack_;
    partyui::PageStack pages_;
    QLabel* total_;
    QLabel* withDebt_;
    QLabel* highDebt_;
    QLabel* totalDebt_;
    QTabBar* tabs_;
    QLineEdit* search_;
    QTableView* table_;
};

#pragma once

#include "features/pos/models/pos_terminal.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class DepotProvider;
class PosProvider;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class UserProvider;

// The rows of the terminal list: a heading, the server's card, the client
// terminals' cards.
class PosTerminalListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Kind { Heading, ServerCard, ClientCard };
    enum Role { KindRole = Qt::UserRole + 1, TerminalIndexRole, OnlineRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Server first under its heading, then the client terminals under theirs.
    void reset(const QList<PosTerminal>& terminals, const QDateTime& now);
    const PosTerminal& terminal(int row) const { return terminals_.at(rows_.at(row).terminal); }

    // Last active less than 60 whole minutes ago.
    static bool isOnline(const PosTerminal& terminal, const QDateTime& now);

private:
    struct Row
    {
        Kind kind;
        int terminal = -1;
        QString heading;
    };
    QList<PosTerminal> terminals_;
    QList<Row> rows_;
    QDateTime now_;
};

// Paints a terminal card and answers clicks on its actions.
class PosTerminalCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Action { History, Cashiers, Edit, Toggle };
    // Names for the ids that the cards show.
    std::function<QString(std::optional<qint64>)> depotName;
    std::function<QString(std::optional<qint64>)> userName;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where a client card draws its action buttons.
    QList<QRect> actionRects(const QRect& card, bool rightToLeft) const;

signals:
    void actionClicked(int row, PosTerminalCardDelegate::Action action);
};

// The administrator's view of the store's PCs: the server, the client
// terminals with who is logged in where, their edit, switch, cashiers and
// login history.
class PosManagementScreen : public QWidget
{
    Q_OBJECT
public:
    PosManagementScreen(PosProvider& terminals, DepotProvider& depots, UserProvider& users, bool sharedCashier,
                        QWidget* parent = nullptr);
    ~PosManagementScreen() override;

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    PosTerminalListModel* model() { return &model_; }
    void showEditDialog(const PosTerminal& terminal);
    void showToggleActivationDialog(const PosTerminal& terminal);
    void showCashiersDialog(const PosTerminal& terminal);
    void showSessionHistory(const PosTerminal& terminal);

private:
    void refresh();
    QString depotName(std::optional<qint64> id) const;
    QString userName(std::optional<qint64> id) const;

    PosProvider& terminals_;
    DepotProvider& depots_;
    UserProvider& users_;
    bool sharedCashier_ = false;
    PosTerminalListModel model_;
    PosTerminalCardDelegate* delegate_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* bodyMessage_ = nullptr;
    QLabel* clientCount_ = nullptr;
    QLabel* onlineCount_ = nullptr;
    QLabel* cashierMode_ = nullptr;
};

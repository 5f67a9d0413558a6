#pragma once

#include "features/cash/models/tresor.h"
#include "features/pos/models/pos_terminal.h"

#include <QDialog>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class TresorMovementModel;

// The safes: every safe as a card with its balance, the totals above them,
// creating a safe, adding, retrieving and transferring funds behind the
// safe's password, and each safe's movements with a day filter and a report.
class TresorManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TresorManagementScreen(QWidget* parent = nullptr);

    const QList<PosTerminal>& posTerminals() const { return terminals_; }
    QDialog* openAddTresorDialog();
    // type: "add", "retrieve" or "transfer_to_pos".
    QDialog* openActionDialog(const Tresor& tresor, const QString& type);
    QDialog* openHistory(const Tresor& tresor);
    QString messageText() const { return lastMessage_; }
    QString figureText(int figure) const;
    // Builds the report of the safe as the history dialog's button does.
    QDialog* exportReport(const Tresor& tresor);

signals:
    void dialogOpened(QWidget* dialog);
    void actionFinished();

private:
    void loadPosTerminals();
    void rebuild();
    QWidget* tresorCard(const Tresor& tresor);
    void message(const QString& text, bool error);
    bool canManage() const;
    bool canRecord() const;

    QList<PosTerminal> terminals_;
    bool loadingTerminals_ = true;
    QString lastMessage_;
    QPushButton* addButton_;
    QWidget* figures_;
    QList<QLabel*> figureValues_;
    QStackedWidget* body_;
    QLabel* errorLabel_;
    QGridLayout* grid_;
    QWidget* gridHost_;
};


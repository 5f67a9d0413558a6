#pragma once

#include "core/models/client.h"

#include <QDialog>
#include <QList>
#include <optional>

class QLineEdit;
class QListView;
class QStandardItemModel;

// Chooses the client whose movements the cash transactions tab shows: a
// search over the loaded clients (name or phone) and, under "All Clients",
// the first 50 that match, in the list's order. A client row closes the
// dialog with that client; "All Clients" or dismissing it, with none.
class ClientFilterPicker : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kShown = 50;

    explicit ClientFilterPicker(QList<Client> clients, QWidget* parent = nullptr);

    // The clients the query lets through, at most `limit`: an empty query
    // lets every client through; else the name (any case) or the phone as
    // stored must contain the trimmed, lower-cased query.
    static QList<Client> matches(const QList<Client>& clients, const QString& query, int limit = kShown);

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    // Picks the row (0 is "All Clients") as a tap would.
    void choose(int row);
    const std::optional<Client>& chosen() const { return chosen_; }

private:
    void refill();

    QList<Client> clients_;
    QList<Client> shown_;
    std::optional<Client> chosen_;
    QLineEdit* search_;
    QListView* list_;
    QStandardItemModel* model_;
};

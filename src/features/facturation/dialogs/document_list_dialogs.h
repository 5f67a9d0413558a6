#pragma once

#include "core/models/document_kind.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <optional>

class QPushButton;

// The advanced filters of the document list. It keeps nothing of its own:
// every choice changes the screen's criteria at once, and a tap outside
// closes it with the choices kept but not applied.
class AdvancedFiltersDialog : public QDialog
{
    Q_OBJECT
public:
    enum Outcome { Dismissed = 0, Applied = 1, ClearedAll = 2 };

    AdvancedFiltersDialog(QList<DocumentType>& types, QList<DocumentStatus>& statuses, std::optional<QDateTime>& start,
                          std::optional<QDateTime>& end, QWidget* parent = nullptr);

    QPushButton* startButton() const { return startButton_; }
    QPushButton* endButton() const { return endButton_; }
    // Picks a day as the date picker does (at 00:00 local time).
    void pickStart(const QDate& day);
    void pickEnd(const QDate& day);

    // "Jan 05, 2026" / the placeholder of an empty date.
    static QString dateButtonText(const std::optional<QDateTime>& date, bool start);

private:
    void refreshDates();
    std::optional<QDate> askDay(const std::optional<QDateTime>& current);

    QList<DocumentType>& types_;
    QList<DocumentStatus>& statuses_;
    std::optional<QDateTime>& start_;
    std::optional<QDateTime>& end_;
    QPushButton* startButton_ = nullptr;
    QPushButton* endButton_ = nullptr;
};

// One entry per kind, in the enumeration's order; a tap closes it with the kind.
class DocumentTypeChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { BulkConversion, NewDocument };

    explicit DocumentTypeChoiceDialog(Purpose purpose, QWidget* parent = nullptr);
    std::optional<DocumentType> chosen() const { return chosen_; }
    void choose(DocumentType type);

private:
    std::optional<DocumentType> chosen_;
};

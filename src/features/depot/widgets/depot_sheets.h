#pragma once

#include "features/depot/models/depot.h"
#include "features/product/models/product.h"
#include "features/depot/widgets/depot_parts.h"

#include <QDialog>
#include <QFuture>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Creates or edits one warehouse. Blank description and location are stored
// as none, also when an existing value is cleared.
class DepotFormDialog : public QDialog
{
    Q_OBJECT
public:
    DepotFormDialog(const std::optional<Depot>& existing, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* locationField() const { return location_; }
    QLineEdit* descriptionField() const { return description_; }
    void save();

private:
    std::optional<Depot> existing_;
    QLineEdit* name_;
    QLineEdit* location_;
    QLineEdit* description_;
    QLabel* nameError_;
    QLabel* failure_;
    QPushButton* saveButton_;
};

// The packaging levels of a product as a row of checkable chips (0: piece).
class LevelPicker : public QWidget
{
    Q_OBJECT
public:
    LevelPicker(const Product& product, const DepotTokens& tokens, QWidget* parent = nullptr);
    int level() const { return level_; }
    void setLevel(int level);
signals:
    void levelChanged(int level);

private:
    QButtonGroup* group_;
    int level_ = 0;
};

// Replaces the quantity of one product in a warehouse.
class SetQuantitySheet : public DepotSheet
{
    Q_OBJECT
public:
    // Finishes when saved; a failure is shown on the sheet, which stays open.
    using SaveAction = std::function<QFuture<void>(double quantity, int level)>;
    SetQuantitySheet(const Product& product, SaveAction save, QWidget* parent = nullptr);
    QLineEdit* quantityField() const { return quantity_; }
    LevelPicker* levelPicker() const { return levels_; }
    QLabel* fieldError() const { return error_; }
    void save();

private:
    SaveAction save_;
    QLineEdit* quantity_;
    LevelPicker* levels_ = nullptr;
    QLabel* error_;
    QPushButton* saveButton_;
};

class DepotStepDots;

// Moves a product to another warehouse in three steps: target, quantity, review.
class StockTransferSheet : public DepotSheet
{
    Q_OBJECT
public:
    // Finishes when moved; may also throw before it starts anything.
    using ConfirmAction = std::function<QFuture<void>(qint64 targetId, double quantity, int level)>;
    StockTransferSheet(const Product& product, const Depot& source, const QList<Depot>& targets,
                       ConfirmAction confirm, QWidget* parent = nullptr);

    int step() const { return step_; }
    void chooseTarget(int index);
    QLineEdit* quantityField() const { return quantity_; }
    LevelPicker* levelPicker() const { return levels_; }
    QString fieldError() const;
    QString errorText() const;
    QString reviewText() const;
    void next();
    void back();

private:
    QString levelLabel() const;
    // The pieces the transfer moves for a quantity at a level: a weighed
    // product moves the quantity as entered, as the transfer itself does.
    double piecesFor(int level, double quantity) const;
    double pieces() const;
    void refresh();

    Product product_;
    Depot source_;
    QList<Depot> targets_;
    ConfirmAction confirm_;
    int step_ = 0;
    std::optional<int> target_;
    double quantityValue_ = 0;
    QStackedWidget* pages_;
    QList<QPushButton*> options_;
    QLineEdit* quantity_;
    LevelPicker* levels_ = nullptr;
    QLabel* approx_;
    QLabel* suffix_;
    QLabel* fieldError_;
    QWidget* reviewBox_;
    QString reviewText_;
    QWidget* errorBox_;
    QLabel* error_;
    DepotStepDots* dots_;
    QPushButton* backButton_;
    QPushButton* mainButton_;
};

namespace depotui {
// Whole units, grouped digits, then the store's currency.
QString money(double value);
// A whole number without decimals, any other with 2.
QString qty(double value);
}  // namespace depotui

#pragma once

#include "features/product/models/product.h"

#include <QFuture>
#include <QWidget>
#include <optional>

class QDialog;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One product in full: pictures, figures, the basic, pricing and inventory
// rows, packaging levels, variants and the rarely used attributes; edit,
// delete, label and "Duplicate with Sizes" in the title bar.
class ProductDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProductDetailsScreen(qint64 productId, QWidget* parent = nullptr);

    QFuture<void> reload();
    const std::optional<Product>& product() const { return product_; }
    bool isLoading() const { return loading_; }
    // The label/value rows shown, in order (section titles included as rows
    // with an empty value).
    QList<std::pair<QString, QString>> rows() const;
    bool showsStatistics() const;
    QToolButton* duplicateButton() const { return duplicate_; }

    struct DuplicateOutcome
    {
        QList<Product> created;
        QStringList errors;
        int entries = 0;
        bool sourceDeactivated = false;
    };
    // Creates one copy per size (no stock, a fresh restricted-range code),
    // one after the other, then deactivates the source when any was made.
    QFuture<DuplicateOutcome> duplicateWithSizes(const QStringList& clothes, const QList<int>& shoes);
    void runDuplicate();
    void deleteProduct();
    void editProduct();
    // Whole groups of a level that the stock makes, through the cumulative
    // conversion of the levels 1..n.
    static qint64 wholeGroups(const Product& product, int level);

signals:
    void dialogOpened(QDialog* dialog);
    void labelPrintRequested(const Product& product);

private:
    void rebuild();
    int execDialog(QDialog* dialog);

    qint64 id_;
    std::optional<Product> product_;
    bool loading_ = true;
    quint64 ticket_ = 0;
    QStackedWidget* body_;
    QVBoxLayout* content_;
    QWidget* contentPage_;
    QScrollArea* scroll_;
    QToolButton* edit_;
    QToolButton* delete_;
    QToolButton* print_;
    QToolButton* duplicate_;
    QList<std::pair<QString, QString>> rows_;
    bool statistics_ = false;
};

#pragma once

#include "core/models/document.h"
#include "features/facturation/providers/document_form_figures.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AverageCostDialog;
class DocumentLinesModel;
class GridFilterHeader;
class Product;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;

// The editor of one commercial document: its party, dates and flags, the
// lines (grid, product browser, scanner, custom lines), the payment and the
// totals, the preview, and the save, alone or with a linked sale or
// purchase. The kind is fixed when it opens.
class DocumentFormScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentFormScreen(QWidget* parent = nullptr);
    ~DocumentFormScreen() override;

    // What the route brings: a DocumentBase (QVariant::fromValue) to start
    // from (a template or a conversion draft without id, or a stored
    // document to edit), the same as a QVariantMap of DocumentBase::toMap(),
    // or a number, the id of a stored document to edit. Anything else opens
    // a new quote.
    void open(const QVariant& argument);
    void openDocument(const DocumentBase& document);
    void openDocumentId(qint64 id);

    enum class SaveChoice { cancel, documentOnly, withTransaction };

    // The state, for the views around it and for tests.
    DocumentType documentType() const { return documentType_; }
    bool isEditingExistingDocument() const { return document_ && document_->id; }
    bool isBusy() const;
    DocumentLinesModel* linesModel() const { return lines_; }
    documentform::Figures figures() const;
    QTableView* linesView() const { return table_; }
    QComboBox* partySelector() const { return party_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* appliedOrRemainingField() const { return appliedOrRemaining_; }
    QLineEdit* discountField() const { return discount_; }
    QToolButton* discountModeButton() const { return discountMode_; }
    bool discountIsPercentage() const { return discountIsPercentage_; }
    QComboBox* paymentMethodSelector() const { return paymentMethod_; }
    QCheckBox* updateStockSwitch() const { return updateStock_; }
    QCheckBox* updateCashierSwitch() const { return updateCashier_; }
    QCheckBox* applyTaxSwitch() const { return applyTax_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* previewButton() const { return preview_; }
    QWidget* productBrowser() const { return browser_; }
    GridFilterHeader* linesHeader() const { return linesHeader_; }
    QString lastMessage() const { return lastMessage_; }
    // The document stored by the last save of this form, kept so that a
    // further attempt after a failure updates it.
    const std::optional<DocumentBase>& storedDocument() const { return kept_; }

    void addProduct(const Product& product);
    void handleBarcode(const QString& code);
    void showColumnSelector();
    void showDocumentSettings();
    void addCustomLine();
    void deleteSelectedLine();
    void previewDocument();
    void handlePrimarySave();
    void addNewParty();
    // The product picture over the window, zoomable.
    void showImagePreview(const QString& path);

    // Replaces the question asked before a save that may carry a
    // transaction (tests answer it without a dialog).
    void setSaveChoiceAsker(std::function<SaveChoice(DocumentType)> asker) { askChoice_ = std::move(asker); }

signals:
    // The form is done: saved, or left with the back button.
    void closed(bool saved);
    // A save flow has ended, stored or not.
    void saveFinished(bool saved);
    void previewShown(const QByteArray& pdf, const QString& file);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildFlags();
    QWidget* buildLinesCard();
    QWidget* buildBrowser();
    QWidget* buildFooter();
    void initFromDocument(const DocumentBase& document, bool discountIsAmount);
    void loadData();
    void loadParties();
    void refreshParties();
    void refreshTitle();
    void refreshFlags();
    void refreshLinesArea();
    void applyLineFilters();
    void refreshFooter();
    void refreshButtons();
    void onAmountChanged();
    void showMessage(const QString& text, bool success = false);

    struct PartyRef
    {
        qint64 id = 0;
        QString name;
    };
    std::optional<PartyRef> selectedParty() const;
    bool validateBeforeSave();
    DocumentBase buildDocument() const;
    void saveDocumentOnly();
    void saveWithTransaction();
    void runPurchasePriceUpdates(QList<std::pair<qint64, std::pair<double, double>>> pending,
                                 std::function<void()> then);
    void submit(bool withTransaction, const documentform::Figures& figures, std::optional<qint64> userId);

    std::optional<DocumentBase> document_;
    std::optional<DocumentBase> kept_;
    bool cashDone_ = false;
    // The last save with a transaction failed part way: the next one
    // finishes it (its sale and cash entry) instead of asking again.
    bool transactionPending_ = false;
    DocumentType documentType_ = DocumentType::quote;
    QDateTime documentDate_;
    std::optional<QDateTime> dueDate_;
    QString notes_;
    QString internalNotes_;
    std::optional<qint64> initialPartyId_;
    PartyType partyType_ = PartyType::client;
    bool applyTax_On_ = false;
    bool discountIsPercentage_ = false;
    std::optional<qint64> depotId_;
    bool isRealDocument_ = true;
    QString paymentMethodKey_ = QStringLiteral("cash");
    bool busy_ = false;
    quint64 openTicket_ = 0;
    QString lastMessage_;
    QString currency_;
    double taxRate_ = 19;
    std::function<SaveChoice(DocumentType)> askChoice_;

    DocumentLinesModel* lines_ = nullptr;
    QLabel* titleIcon_ = nullptr;
    QLabel* title_ = nullptr;
    QComboBox* party_ = nullptr;
    QToolButton* partyIcon_ = nullptr;
    QToolButton* addParty_ = nullptr;
    QDateEdit* date_ = nullptr;
    QWidget* dueBox_ = nullptr;
    QDateEdit* due_ = nullptr;
    QFrame* flags_ = nullptr;
    QLabel* flagsText_ = nullptr;
    QCheckBox* real_ = nullptr;
    QCheckBox* updateStock_ = nullptr;
    QCheckBox* updateCashier_ = nullptr;
    QCheckBox* applyTax_ = nullptr;
    QWidget* browser_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* products_ = nullptr;
    QTimer* searchDelay_ = nullptr;
    QStackedWidget* linesStack_ = nullptr;
    QTableView* table_ = nullptr;
    GridFilterHeader* linesHeader_ = nullptr;
    QStringList filteredKeys_;
    QToolButton* deleteLine_ = nullptr;
    QComboBox* paymentMethod_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* appliedLabel_ = nullptr;
    QLineEdit* appliedOrRemaining_ = nullptr;
    QFrame* changeBox_ = nullptr;
    QLabel* changeValue_ = nullptr;
    QLabel* appliedNow_ = nullptr;
    QLabel* debtCaption_ = nullptr;
    QLabel* debtValue_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QToolButton* discountMode_ = nullptr;
    QLabel* discountSuffix_ = nullptr;
    QLabel* subtotalValue_ = nullptr;
    QLabel* taxValue_ = nullptr;
    QLabel* discountValue_ = nullptr;
    QLabel* totalValue_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* save_ = nullptr;

    // The keyboard-wedge scanner: characters that follow within 100 ms.
    QString scanned_;
    QElapsedTimer lastKey_;
};

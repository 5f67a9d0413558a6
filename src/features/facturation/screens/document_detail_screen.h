#pragma once

#include "core/models/document.h"
#include "features/facturation/dialogs/document_action_dialog.h"

#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class FacturationProvider;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QListView;
class QProgressBar;
class DocumentStatusBadge;

// One document, read-only, with everything the user can do to it: export,
// print and share, cancel, ask for approval, change its status, convert it
// or correct its kind, and open it in the form. All data comes from the
// documents state holder; the screen keeps no copy of the document.
class DocumentDetailScreen : public QWidget
{
    Q_OBJECT
public:
    // The route's argument: a document id (an integer), or nothing.
    explicit DocumentDetailScreen(const QVariant& routeArgument, QWidget* parent = nullptr);
    DocumentDetailScreen(FacturationProvider& provider, std::optional<qint64> documentId, QWidget* parent = nullptr);

    // How files are handed to the system: asks whether one can be opened
    // and opens it (true when it was). Tests put a recorder here.
    using FileOpener = std::function<bool(const QString& path)>;
    void setFileOpener(FileOpener opener) { openFile_ = std::move(opener); }
    // Folders the exports write to (defaults: the user's documents folder
    // and the temporary folder).
    void setFolders(const QString& documentsFolder, const QString& temporaryFolder);

    bool adminCorrectionMode() const { return adminCorrectionMode_; }
    void setAdminCorrectionMode(bool on) { adminCorrectionMode_ = on; }

    // The actions, as the buttons start them.
    void exportToPdf();
    void exportToCsv();
    void printDocument();
    void showExportOptions();
    void share(const QString& path);
    void cancelDocument();
    void requestApproval();
    void showStatusChangeDialog();
    void showConversionDialog();
    void openEditWithoutConverting();
    // The shown document for a status or kind change; none, with the reason
    // shown, when a forced change is asked by someone not an administrator.
    const DocumentBase* documentForChange(bool force);
    void runStatusChange(DocumentStatus target, bool force);
    void runKindChange(DocumentType target, bool force);
    // The action dialog's payment side as the document stands now.
    DocumentActionDialog::Inputs paymentSnapshot(const DocumentBase& d, const QString& targetLabel) const;
    void openActionDialog(const DocumentActionDialog::Inputs& in,
                          std::function<void(const DocumentActionResult&)> accepted);
    void chooseConversion(DocumentType target);
    void postComment();

    // The draft that "Edit before convert" opens in the form.
    static DocumentBase buildEditableConvertedDraft(const DocumentBase& source, DocumentType target);
    // Where the English export of a document is written: next to the
    // archived A4 copy, under a name of its own.
    static QString englishExportPath(const QString& archiveFile);
    static QString paymentMethodLabel(const std::optional<QString>& code);
    // The statuses and kinds offered to an administrator's correction.
    static QList<DocumentStatus> adminStatuses(const DocumentBase& document);
    static QList<DocumentType> adminTypes(const DocumentBase& document);

    QString lastWrittenFile() const { return lastWrittenFile_; }
    QWidget* actionBar() const { return actionBar_; }
    QTabWidget* tabs() const { return tabs_; }

signals:
    // A document operation ended: its outcome text, and whether it failed.
    void operationFinished(const QString& text, bool failed);
    void formRequested(const DocumentBase& document);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void rebuildDocumentView(const DocumentBase& document);
    QWidget* buildHeader(const DocumentBase& document);
    QWidget* buildActionBar(const DocumentBase& document);
    QWidget* buildLinesTab(const DocumentBase& document);
    QWidget* buildSummaryTab(const DocumentBase& document);
    QWidget* buildHistoryTab();
    QWidget* buildCommentsTab();
    QWidget* buildRelatedTab(const DocumentBase& document);
    QWidget* buildSidebar(const DocumentBase& document);
    QWidget* buildPaymentHealthCard(const DocumentBase& document);
    void refreshTitleActions();
    const DocumentBase* document() const;
    bool canEdit() const;
    bool canDelete() const;
    bool isAdmin() const;
    QString money(double amount) const;
    void message(const QString& text, bool failed, int durationMs = 4000);
    // Reports the outcome of a state-holder change once it has finished.
    void report(QFuture<void> future, const QString& success);
    void openForm(const DocumentBase& document, std::function<void()> whenClosed);
    bool writeFile(const QString& path, const QByteArray& bytes, QString* failure) const;

    FacturationProvider& provider_;
    std::optional<qint64> documentId_;
    bool started_ = false;
    bool adminCorrectionMode_ = false;
    QString currency_;
    QString documentsFolder_;
    QString temporaryFolder_;
    QString lastWrittenFile_;
    FileOpener openFile_;
    std::optional<qint64> shownId_;
    int shownRevision_ = -1;

    QToolButton* pdfButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* documentPage_ = nullptr;
    QVBoxLayout* documentLayout_ = nullptr;
    QWidget* actionBar_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QPushButton* post_ = nullptr;
    QStandardItemModel* historyModel_ = nullptr;
};

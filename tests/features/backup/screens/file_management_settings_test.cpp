/*
 * Tests the file management settings page, which lists files under assets/files of an asset root
 * and lets the user copy one into a Downloads folder or print it. SetUp points FileManagementState
 * at two temporary folders and replaces the print flow with a hook that records bytes and can
 * throw. TearDown undoes every override and also resets the language and layout direction. Each
 * test opens the page, waits for loading to end, then checks model rows, the message bar and the
 * copied files.
 */
#include "features/backup/screens/file_management_settings.h"

#include "core/l10n/app_localizations.h"
#include "features/backup/providers/file_management_state.h"
#include "support/wait_for.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/message_bar.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads whichever message bar is current on the page, or gives an empty string when none is shown.
QString barText(QWidget* page)
{
    ui::MessageBar* bar = ui::MessageBar::current(page);
    return bar ? bar->text() : QString();
}

// Creates missing parent folders first so nested paths such as modeles/stock.csv can be written.
// An ASSERT failure here only returns from this helper, not from the calling test.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FileManagementPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(assets_.isValid() && downloads_.isValid());
        FileManagementState::setAssetRootForTesting(assets_.path());
        FileManagementState::setDownloadsDirForTesting(downloads_.path());
        // Each call is recorded before the optional throw, so a failed print still shows what was
        // sent.
        FileManagementSettings::setPrintFlowForTesting([this](QWidget*, const QByteArray& bytes) {
            printed_ << bytes;
            if (printFails_) throw std::runtime_error("printer offline");
        });
    }
    void TearDown() override
    {
        FileManagementState::setAssetRootForTesting(QString());
        // nullopt clears the override. An empty string, as used in a test below, stands for a
        // missing Downloads folder.
        FileManagementState::setDownloadsDirForTesting(std::nullopt);
        FileManagementSettings::setPrintFlowForTesting({});
        AppLocalizations::setActive("en");
        qApp->setLayoutDirection(Qt::LeftToRight);
    }

    void addFiles()
    {
        // Four files sit under assets/files: one in a subfolder, one without an extension, and two
        // more. other.txt sits outside assets/files and must not be listed.
        write(assets_.filePath("assets/files/tarifs.pdf"), "%PDF-1.4 tarifs");
        write(assets_.filePath("assets/files/modeles/stock.csv"), "a;b\n1;2\n");
        write(assets_.filePath("assets/files/LISEZMOI"), "texte");
        write(assets_.filePath("assets/files/logo.png"), "png");
        write(assets_.filePath("assets/other.txt"), "not listed");
    }

    std::unique_ptr<FileManagementSettings> openPage()
    {
        auto page = std::make_unique<FileManagementSettings>();
        page->resize(820, 620);
        page->show();
        // Loading ends asynchronously. The page is returned even on a timeout, with the failure
        // recorded by EXPECT.
        EXPECT_TRUE(waitFor([&] { return !page->state()->loading(); }, 5000));
        return page;
    }

    QTemporaryDir assets_;
    QTemporaryDir downloads_;
    QList<QByteArray> printed_;
    bool printFails_ = false;
};

TEST_F(FileManagementPageTest, WithoutPackagedFilesShowsTheEmptyTextAndNoFiles)
{
    auto page = openPage();
    EXPECT_TRUE(page->findChild<ui::EmptyState*>("fileEmpty")->isVisible());
    EXPECT_TRUE(page->findChild<ui::EmptyState*>("fileEmpty")->message().startsWith("No files are packaged under assets/files/."));
    EXPECT_EQ(page->findChild<ui::Pill*>("fileCount")->text(), "0 files");
}

TEST_F(FileManagementPageTest, ListsPackagedFilesAndCopiesThemIntoDownloads)
{
    addFiles();
    auto page = openPage();
    PackagedFileModel* model = page->state()->model();
    // Checks the model's indexes and signals for consistency while the test runs, reporting
    // problems as warnings.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Keys are full relative paths in code-point order, so uppercase LISEZMOI comes before
    // logo.png.
    EXPECT_EQ(model->keys(), QStringList({"assets/files/LISEZMOI", "assets/files/logo.png", "assets/files/modeles/stock.csv",
                                          "assets/files/tarifs.pdf"}));
    EXPECT_EQ(page->findChild<ui::Pill*>("fileCount")->text(), "4 files");
    struct Case { int row; QString name; QString extension; bool printable; };
    // A name without a dot uses the whole name as its extension, and only the PDF counts as
    // printable.
    const QList<Case> cases = {{0, "LISEZMOI", "LISEZMOI", false}, {2, "stock.csv", "csv", false}, {3, "tarifs.pdf", "pdf", true}};
    for (const Case& c : cases) {
        const QModelIndex index = model->index(c.row);
        EXPECT_EQ(index.data(PackagedFileModel::NameRole).toString(), c.name);
        EXPECT_EQ(index.data(PackagedFileModel::ExtensionRole).toString(), c.extension);
        EXPECT_EQ(index.data(PackagedFileModel::PrintableRole).toBool(), c.printable) << c.name.toStdString();
    }

    // A file of a subfolder lands under its own name; a second copy replaces it.
    page->downloadFile("assets/files/modeles/stock.csv");
    // The downloading flag is set on the row at once, before the copy finishes.
    EXPECT_TRUE(model->index(2).data(PackagedFileModel::DownloadingRole).toBool());
    ASSERT_TRUE(waitFor([&] { return !page->state()->isDownloading("assets/files/modeles/stock.csv"); }, 5000));
    EXPECT_EQ(barText(page.get()), "File downloaded successfully");
    // The source changes and is downloaded again. The copy must overwrite stock.csv, leaving
    // exactly one file in the folder.
    write(assets_.filePath("assets/files/modeles/stock.csv"), "new");
    page->downloadFile("assets/files/modeles/stock.csv");
    ASSERT_TRUE(waitFor([&] { return !page->state()->isDownloading("assets/files/modeles/stock.csv"); }, 5000));
    QFile copy(downloads_.filePath("stock.csv"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "new");
    EXPECT_EQ(QDir(downloads_.path()).entryList(QDir::Files), QStringList({"stock.csv"}));

    // No Downloads folder: the red bar names it.
    FileManagementState::setDownloadsDirForTesting(QString());
    // With the Downloads override set to an empty string, the copy fails and the error bar names
    // the reason.
    page->downloadFile("assets/files/tarifs.pdf");
    ASSERT_TRUE(waitFor([&] { return !page->state()->isDownloading("assets/files/tarifs.pdf"); }, 5000));
    EXPECT_EQ(barText(page.get()), "Error downloading file: Downloads directory not found");
    EXPECT_EQ(ui::MessageBar::current(page.get())->kind(), ui::MessageBar::Kind::Error);
}

TEST_F(FileManagementPageTest, PrintsPdfFilesOnlyAndShowsAPrinterFailure)
{
    addFiles();
    auto page = openPage();
    // A non-PDF is ignored, so the print hook is never called.
    page->printFile("assets/files/logo.png");
    EXPECT_TRUE(printed_.isEmpty());
    page->printFile("assets/files/tarifs.pdf");
    ASSERT_EQ(printed_.size(), 1);
    EXPECT_EQ(printed_.first(), "%PDF-1.4 tarifs");
    printFails_ = true;
    // The hook's exception text reaches the error bar, and the printing flag is cleared even
    // though the print threw.
    page->printFile("assets/files/tarifs.pdf");
    EXPECT_EQ(barText(page.get()), "Error printing file: printer offline");
    EXPECT_FALSE(page->state()->isPrinting("assets/files/tarifs.pdf"));

    // The row buttons: a click on the download button of the first row.
    QListView* list = page->list();
    const QRect first = list->visualRect(page->state()->model()->index(0));
    const bool rtl = list->layoutDirection() == Qt::RightToLeft;
    // The click point is measured inward from the row's trailing edge: the right edge in
    // left-to-right layouts, the left edge when mirrored. It sits a fixed distance below the row's
    // top.
    const QPoint download(rtl ? first.left() + 12 + 42 + 18 : first.right() - 12 - 42 - 18 + 1, first.top() + 28);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, download);
    // The copy finishes asynchronously, so success is judged by the file appearing in Downloads.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(downloads_.filePath("LISEZMOI")); }, 5000));
}

TEST_F(FileManagementPageTest, ReadsInFrenchAndArabic)
{
    addFiles();
    // A fresh page is opened for each language after switching both the translations and the
    // layout direction; a screenshot of each is saved.
    for (const char* language : {"fr", "ar"}) {
        AppLocalizations::setActive(language);
        qApp->setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        auto page = openPage();
        QTest::qWait(50);
        page->grab().save(QString("/tmp/backup_files_%1.png").arg(language));
        EXPECT_EQ(page->state()->model()->rowCount(), 4);
    }
}

}  // namespace

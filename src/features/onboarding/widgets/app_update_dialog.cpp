/*
 * Builds the dialog that offers a newer release, plus three ways to reach it: a silent check, a
 * manual check that reports every outcome, and the offer of a release found earlier. Each check
 * runs its blocking server call through inBackground on a worker thread. Back on the UI thread,
 * and only while the asking widget still exists, it either opens AppUpdateDialog over that
 * widget's window or shows a message bar. The dialog only lays out the two versions and the shaped
 * changelog. Its download button hands the address to the desktop and closes the dialog.
 */
#include "features/onboarding/widgets/app_update_dialog.h"

#include "features/onboarding/services/update_checker.h"
#include "ui/widgets/message_bar.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace {

// Rounded panel shared by the two version rows. The object name limits the style sheet to this
// frame, so the labels inside keep their own look.
QFrame* box()
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("updateBox"));
    frame->setStyleSheet(QStringLiteral(
        "QFrame#updateBox { background: palette(alternate-base); border: 1px solid palette(mid); border-radius: 8px; }"));
    return frame;
}

// Runs work off the UI thread; done runs on the UI thread only while
// context still exists.
template <typename T>
void inBackground(QWidget* context, std::function<T()> work, std::function<void(const T&)> done)
{
    // The watcher is a child of context, so destroying context destroys the watcher and its
    // finished connection. The worker's call still runs to its end; only done is skipped.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done] {
        // The result is read before the watcher is queued for deletion, and done receives that
        // copy.
        const T result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    // The future is attached only after the connection exists, so a result that arrives at once
    // still reaches the finished handler.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace

AppUpdateDialog::AppUpdateDialog(const QString& version, const QString& downloadUrl, const QString& changelog,
                                 QWidget* parent)
    : QDialog(parent), downloadUrl_(downloadUrl)
{
    setObjectName(QStringLiteral("appUpdateDialog"));
    setWindowTitle(QStringLiteral("Update Available"));
    setModal(true);
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(22, 20, 22, 18);

    auto* title = new QLabel(QStringLiteral("⟳  Update Available"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The title is 1.3 times the label's default size, e.g. 10 pt becomes 13 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    column->addWidget(title);

    QFrame* current = box();
    auto* currentRow = new QHBoxLayout(current);
    currentRow->addWidget(new QLabel(QStringLiteral("Current version:")));
    currentRow->addStretch(1);
    // The running version gets a leading v and is set in the system fixed-width font, in bold.
    auto* currentVersion = new QLabel(QStringLiteral("v") + currentAppVersion());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    currentVersion->setFont(mono);
    currentRow->addWidget(currentVersion);
    column->addWidget(current);

    QFrame* release = box();
    auto* releaseRow = new QHBoxLayout(release);
    auto* releaseText = new QLabel(QStringLiteral("★  New version v%1 is available!").arg(version));
    releaseText->setObjectName(QStringLiteral("newVersionLabel"));
    releaseText->setWordWrap(true);
    QFont releaseFont = releaseText->font();
    releaseFont.setWeight(QFont::DemiBold);
    releaseText->setFont(releaseFont);
    releaseRow->addWidget(releaseText);
    column->addWidget(release);

    // The heading and scroll area are added only when shaping leaves some text. An empty changelog
    // gives a dialog with just the two version rows and the buttons.
    const QString shaped = shapeChangelog(changelog);
    if (!shaped.isEmpty()) {
        auto* heading = new QLabel(QStringLiteral("What's new:"));
        QFont headingFont = heading->font();
        headingFont.setBold(true);
        heading->setFont(headingFont);
        column->addWidget(heading);
        auto* text = new QLabel(shaped);
        text->setObjectName(QStringLiteral("changelogLabel"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        text->setContentsMargins(10, 8, 10, 8);
        auto* scroll = new QScrollArea;
        scroll->setWidget(text);
        scroll->setWidgetResizable(true);
        // Longer changelogs scroll inside a 200-pixel-high area. Because the widget is resizable,
        // the label keeps wrapping to the area's width.
        scroll->setMaximumHeight(200);
        scroll->setFrameShape(QFrame::StyledPanel);
        column->addWidget(scroll);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    later_ = new QPushButton(QStringLiteral("Later"));
    later_->setFlat(true);
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(later_);
    download_ = new QPushButton(QStringLiteral("⤓  Download Update"));
    // Download is the default button, so Return in the dialog takes the download path rather than
    // Later.
    download_->setDefault(true);
    download_->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none; "
        "border-radius: 6px; padding: 8px 16px; font-weight: 600; }"));
    connect(download_, &QPushButton::clicked, this, &AppUpdateDialog::openDownload);
    buttons->addWidget(download_);
    column->addLayout(buttons);
}

void AppUpdateDialog::openDownload()
{
    // StrictMode rejects malformed text, and an address without a scheme is refused as well, so a
    // bare host name or an empty address never reaches openUrl. Any of these, like a failed
    // openUrl, counts as not opened.
    const QUrl url(downloadUrl_, QUrl::StrictMode);
    const bool opened = url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url);
    // The owner is taken before accept(). With WA_DeleteOnClose set by showAppUpdateDialog, the
    // dialog goes away once closed, so the error is shown over the parent window, which outlives
    // it.
    QWidget* owner = parentWidget();
    accept();
    if (!opened && owner) ui::MessageBar::show(owner, QStringLiteral("Could not open download link"), ui::MessageBar::Kind::Error, 4000);
}

void showAppUpdateDialog(QWidget* context, const QString& version, const QString& downloadUrl,
                         const QString& changelog)
{
    if (!context) return;
    // The parent is the context's top-level window rather than context itself, so the dialog sits
    // over that whole window. open() returns at once, and WA_DeleteOnClose frees the dialog when
    // it closes.
    auto* dialog = new AppUpdateDialog(version, downloadUrl, changelog, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void checkForUpdateSilent(QWidget* context)
{
    if (!context) return;
    QPointer<QWidget> guard(context);
    // The forced call asks the server again instead of reusing a release found within the hour.
    // When there is no newer release, or no answer, nothing is shown.
    inBackground<std::optional<AppUpdateInfo>>(
        context, [] { return fetchLatestAppUpdate(true); },
        [guard](const std::optional<AppUpdateInfo>& release) {
            if (guard && release) showAppUpdateDialog(guard, release->version, release->downloadUrl, release->changelog);
        });
}

void checkForUpdate(QWidget* context)
{
    if (!context) return;
    // The busy info message appears at once, before the background call. The outcome message
    // follows when the call returns.
    ui::MessageBar::show(context, QStringLiteral("Checking for updates..."), ui::MessageBar::Kind::Info, 2000, true);
    QPointer<QWidget> guard(context);
    // Uses the raw document rather than fetchLatestAppUpdate, so a failed request (no map) can be
    // told apart from an answer that is not newer.
    inBackground<std::optional<QVariantMap>>(
        context, [] { return fetchVersionData(); },
        [guard](const std::optional<QVariantMap>& data) {
            if (!guard) return;
            if (!data) {
                ui::MessageBar::show(guard, QStringLiteral("Unable to check for updates. Please check your internet connection."),
                                 ui::MessageBar::Kind::Warning, 3000);
                return;
            }
            const AppUpdateInfo release = AppUpdateInfo::fromMap(*data);
            // compareAppVersions gives 1 only for a newer version, so equal (0) and older (-1)
            // both count as up to date. For example, server 2.9.9 against running 2.9.9 shows the
            // success message.
            if (compareAppVersions(release.version) < 1) {
                ui::MessageBar::show(guard, QStringLiteral("✓ You're up to date (v%1)").arg(currentAppVersion()),
                                 ui::MessageBar::Kind::Success, 2000);
                return;
            }
            showAppUpdateDialog(guard, release.version, release.downloadUrl, release.changelog);
        });
}

void showPendingAppUpdateDialog(QWidget* context)
{
    if (!context) return;
    // A release already found in this run is offered at once, with no background work. Otherwise
    // one unforced fetch runs, which may itself answer from the one-hour cache.
    if (const std::optional<AppUpdateInfo> cached = cachedAppUpdate()) {
        showAppUpdateDialog(context, cached->version, cached->downloadUrl, cached->changelog);
        return;
    }
    QPointer<QWidget> guard(context);
    inBackground<std::optional<AppUpdateInfo>>(
        context, [] { return fetchLatestAppUpdate(false); },
        [guard](const std::optional<AppUpdateInfo>& release) {
            if (guard && release) showAppUpdateDialog(guard, release->version, release->downloadUrl, release->changelog);
        });
}

/*
 * Builds the backup and diagnostics page. It holds three BackupActionCard tiles (create, restore,
 * test connection), an automatic-backup card, and a diagnostics grid, all driven by a
 * BackupPageState the page owns. BackupActionCard is a painted tile that emits tapped on a
 * left-button release inside it or on a Space or Return release. When holding is enabled, it also
 * emits held after the left button stays down for 60 timer steps. The page routes taps to the
 * state, redraws in render on each changed signal, and rearranges both grids in relayout on
 * resize. A restore first goes through a file chooser and a confirmation, both of which tests can
 * replace.
 */
#include "features/backup/screens/system_backup_settings.h"

#include "features/backup/providers/backup_page_state.h"
#include "features/backup/services/usb_backup_locator.h"
#include "features/backup/widgets/auto_backup_widgets.h"
#include "features/backup/widgets/backup_card.h"
#include "features/devtools/screens/dev_db_screen.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kIndigo(0x3F51B5);
const QColor kAmber(0xFFA000);
const QColor kGreen(0x2E7D32);
const QColor kRed(0xC62828);

// Function-local statics hold the test overrides; while they are empty, the real dialogs are used.
SystemBackupSettings::FileChooser& fileChooser()
{
    static SystemBackupSettings::FileChooser chooser;
    return chooser;
}

SystemBackupSettings::Confirmation& confirmation()
{
    static SystemBackupSettings::Confirmation confirm;
    return confirm;
}

// Returns nullopt when the dialog is cancelled, because an empty path means no file. The dialog
// starts in the resolved backups root only if that is an existing directory, otherwise in the
// default location.
std::optional<QString> chooseBackupFile(QWidget* parent)
{
    if (fileChooser()) return fileChooser()(parent);
    const QString root = UsbBackupLocator::resolveBackupsRoot();
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choose Quillmark database backup (.sql)"),
                                                      QFileInfo(root).isDir() ? root : QString(),
                                                      QStringLiteral("SQL backup (*.sql)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// Cancel is the default button, and only a click on the destructive button returns true. Closing
// the box any other way counts as a refusal.
bool confirmRestore(QWidget* parent, const QString& file, const QString& target)
{
    if (confirmation()) return confirmation()(parent, file, target);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Restore DB Backup"),
                    QStringLiteral("Replace all data of the database %1 with the content of %2?\n\nA safety backup of "
                                   "the current data is written first. Other terminals are disconnected while the "
                                   "database is replaced.")
                        .arg(target, file),
                    QMessageBox::Cancel, parent);
    QPushButton* replace = box.addButton(QStringLiteral("Replace database"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == replace;
}

}  // namespace

// ---------------------------------------------------------------------------

BackupActionCard::BackupActionCard(const QString& title, const QString& subtitle, const QColor& accent, bool caution,
                                   QWidget* parent)
    : QFrame(parent), title_(title), subtitle_(subtitle), accent_(accent), caution_(caution)
{
    // Strong focus lets the card take keyboard focus, which the key release handler needs to emit
    // tapped.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(92);
    setAccessibleName(title);
    // The hold timer ticks every 50 ms while the button is held, so 60 ticks make a three-second
    // hold.
    holdTimer_ = new QTimer(this);
    holdTimer_->setInterval(50);
    connect(holdTimer_, &QTimer::timeout, this, &BackupActionCard::step);
    // The 24 px spinner stays hidden until setLoading(true); paintEvent moves it over the icon
    // tile.
    auto* spinner = new ui::Spinner(24, this);
    spinner->setColor(accent);
    spinner->hide();
    spinner_ = spinner;
}

void BackupActionCard::setLoading(bool loading)
{
    loading_ = loading;
    spinner_->setVisible(loading);
    update();
}

void BackupActionCard::setDone(bool done)
{
    done_ = done;
    update();
}

// Gates only tapped: a hold can still run and emit held while taps are disabled.
void BackupActionCard::setTapEnabled(bool enabled)
{
    tapEnabled_ = enabled;
}

// Pressing only starts the hold timer, and only on hold-enabled cards; the tap itself comes on
// release.
void BackupActionCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (holdEnabled_) {
        holding_ = true;
        steps_ = 0;
        holdTimer_->start();
    }
}

void BackupActionCard::step()
{
    // The timer can still tick after holding_ was cleared, so it stops itself here.
    if (!holding_) {
        holdTimer_->stop();
        return;
    }
    ++steps_;
    // progress_ runs from 0 to 1 over 60 steps; step 30, for example, fills half the card's width.
    progress_ = steps_ / 60.0;
    update();
    // The hold is reset before held is emitted, so the fill is cleared whatever the handler does.
    if (steps_ >= 60) {
        cancelHold();
        emit held();
    }
}

void BackupActionCard::cancelHold()
{
    holding_ = false;
    holdTimer_->stop();
    progress_ = 0;
    update();
}

// A release anywhere ends the hold, but tapped needs the release point to be inside the card's
// rect.
void BackupActionCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    cancelHold();
    if (tapEnabled_ && rect().contains(event->position().toPoint())) emit tapped();
}

void BackupActionCard::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are ignored so a held key taps once; other keys go to QFrame.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && tapEnabled_ && !event->isAutoRepeat())
        emit tapped();
    else QFrame::keyReleaseEvent(event);
}

// Moving the pointer off the card while pressing aborts the hold and clears the fill.
void BackupActionCard::leaveEvent(QEvent* event)
{
    if (holding_) cancelHold();
    QFrame::leaveEvent(event);
}

void BackupActionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rect is inset by 1 px so the border stroke is not clipped at the widget edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    p.fillPath(shape, adaptiveSurface(this));
    // The hold progress is a left-to-right fill clipped to the rounded shape.
    if (progress_ > 0) {
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(box.left(), box.top(), box.width() * progress_, box.height()), withOpacity(accent_, 0.16));
        p.restore();
    }
    // A done card gets a 2 px accent border instead of the 1 px neutral one.
    p.setPen(QPen(done_ ? accent_ : adaptiveBorder(this), done_ ? 2 : 1));
    p.drawPath(shape);

    // A 44 px icon tile, 16 px from the left and centred vertically. Offsetting by 12 centres the
    // 24 px spinner on it.
    const QRectF tile(box.left() + 16, box.center().y() - 22, 44, 44);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 12, 12);
    p.fillPath(tilePath, withOpacity(accent_, 0.14));
    spinner_->move(int(tile.center().x() - 12), int(tile.center().y() - 12));
    // The icon is a check when done, refresh on caution cards and history otherwise; it is not
    // drawn while the spinner shows.
    if (!loading_) {
        ui::paintIcon(p, done_ ? ui::Icon::checkCircle : (caution_ ? ui::Icon::refresh : ui::Icon::history),
                      tile.adjusted(10, 10, -10, -10), accent_);
    }
    // The text area starts 14 px right of the tile, and its width subtracts that gap plus a 14 px
    // right margin.
    const QRectF text(tile.right() + 14, box.top() + 12, box.right() - tile.right() - 28, box.height() - 24);
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics titleMetrics(titleFont);
    QRectF titleRect(text.left(), text.top(), text.width(), titleMetrics.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(title_, Qt::ElideRight, int(text.width())));
    if (caution_) {
        QFont tagFont = font();
        tagFont.setPixelSize(11);
        tagFont.setWeight(QFont::DemiBold);
        const QFontMetrics tagMetrics(tagFont);
        // The Caution tag sits 8 px after the title text, but its offset is capped at the width
        // minus 70 so a long title leaves room for it. For example, a 300 px title in a 250 px
        // area puts the tag at left + 188.
        const qreal x = text.left() + qMin<qreal>(titleMetrics.horizontalAdvance(title_), text.width() - 70) + 8;
        const QRectF tag(x, titleRect.top() + 1, tagMetrics.horizontalAdvance(QStringLiteral("Caution")) + 12,
                         titleRect.height() - 2);
        QPainterPath tagPath;
        tagPath.addRoundedRect(tag, tag.height() / 2, tag.height() / 2);
        p.fillPath(tagPath, withOpacity(QColor(0xEF6C00), 0.16));
        p.setFont(tagFont);
        p.setPen(QColor(0xEF6C00));
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("Caution"));
    }
    QFont subFont = font();
    subFont.setPixelSize(12);
    p.setFont(subFont);
    p.setPen(adaptiveMutedText(this));
    const QFontMetrics subMetrics(subFont);
    const QRectF subRect(text.left(), titleRect.bottom() + 4, text.width(), subMetrics.lineSpacing() * 2);
    // Two lines at most; the rest is cut.
    QString shown = subtitle_;
    // Elides only when the wrapped subtitle needs more than two lines. The elide width of two line
    // widths minus 20 px roughly matches what two lines can hold.
    if (subMetrics.boundingRect(subRect.toRect(), Qt::TextWordWrap, subtitle_).height() > subRect.height())
        shown = subMetrics.elidedText(subtitle_, Qt::ElideRight, int(text.width() * 2 - 20));
    p.drawText(subRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
}

// ---------------------------------------------------------------------------

void SystemBackupSettings::setRestoreDialogsForTesting(FileChooser chooser, Confirmation confirm)
{
    // Empty functions given here restore the real dialogs.
    fileChooser() = std::move(chooser);
    confirmation() = std::move(confirm);
}

SystemBackupSettings::SystemBackupSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("systemBackupSettings"));
    state_ = new BackupPageState(this);
    QVBoxLayout* layout = backupScrollingPage(this, 18);
    QWidget* content = layout->parentWidget();

    layout->addLayout(backupPageHeader(
        content,
        new ui::IconBadge(ui::Icon::history, Qt::white, kIndigo, 48, content, ui::IconBadge::Shape::RoundedSquare),
        QStringLiteral("Backup & Diagnostics"),
        QStringLiteral("Back up and restore database data, then verify the active database connection.")));

    createCard_ = new BackupActionCard(QStringLiteral("Create DB Backup"), QStringLiteral("Export all database data to a .sql file"),
                                       kIndigo, false, content);
    createCard_->setObjectName(QStringLiteral("createBackupCard"));
    restoreCard_ = new BackupActionCard(QStringLiteral("Restore DB Backup"),
                                        QStringLiteral("Replace database data from a .sql backup"), kAmber, true, content);
    restoreCard_->setObjectName(QStringLiteral("restoreBackupCard"));
    testCard_ = new BackupActionCard(QStringLiteral("Test Connection"), QStringLiteral("Verify the active database connection"),
                                     kGreen, false, content);
    testCard_->setObjectName(QStringLiteral("testConnectionCard"));
    // Only the test card accepts holds; a completed hold opens the developer database screen.
    testCard_->setHoldEnabled(true);
    // The card grid starts empty; relayout places the cards into it.
    cards_ = new QGridLayout;
    cards_->setSpacing(14);
    layout->addLayout(cards_);

    layout->addWidget(new AutoBackupSettingsCard(content));

    auto* diagnostics = new BackupCard(QStringLiteral("diagnosticsCard"), QStringLiteral("Connection Diagnostics"),
                                         QStringLiteral("Live database connection details"), content);
    QVBoxLayout* diag = diagnostics->body();
    badge_ = new QLabel(diagnostics);
    badge_->setObjectName(QStringLiteral("connectionBadge"));
    diagnostics->header()->addWidget(badge_, 0, Qt::AlignTop);
    diagnosticsGrid_ = new QGridLayout;
    diagnosticsGrid_->setSpacing(8);
    diag->addLayout(diagnosticsGrid_);
    // Each pair is a display label and a diagnostic key. render looks the key up in the state, and
    // the key also forms the value label's object name.
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("Host"), QStringLiteral("host")},           {QStringLiteral("Port"), QStringLiteral("port")},
        {QStringLiteral("Database"), QStringLiteral("database")},   {QStringLiteral("User"), QStringLiteral("username")},
        {QStringLiteral("Latency"), QStringLiteral("latencyMs")},   {QStringLiteral("Server Version"), QStringLiteral("serverVersion")},
        {QStringLiteral("Checked At"), QStringLiteral("checkedAt")},
    };
    for (const auto& [label, key] : rows) {
        auto* row = new QFrame(diagnostics);
        row->setObjectName(QStringLiteral("diagRow"));
        row->setStyleSheet(QStringLiteral("#diagRow { background: %1; border-radius: 8px; }")
                               .arg(adaptiveMutedSurface(this).name()));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        auto* name = new QLabel(label, row);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(this).name()));
        auto* value = new ui::ElidedLabel(QStringLiteral("—"), row);
        value->setObjectName(QStringLiteral("diag_") + key);
        h->addWidget(name, 2);
        h->addWidget(value, 3);
        // render uses these key/label pairs, and relayout reaches each row frame through the
        // label's parent.
        diagnosticValues_.append({key, value});
    }
    layout->addWidget(diagnostics);
    layout->addStretch();

    connect(createCard_, &BackupActionCard::tapped, state_, &BackupPageState::createBackup);
    connect(restoreCard_, &BackupActionCard::tapped, this, &SystemBackupSettings::restore);
    connect(testCard_, &BackupActionCard::tapped, state_, &BackupPageState::testConnection);
    connect(testCard_, &BackupActionCard::held, this, [this] { openDevDbScreen(this); });
    connect(state_, &BackupPageState::changed, this, &SystemBackupSettings::render);
    // A successful restore message stays 4 s and any other 3 s. The match is on the exact message
    // text.
    connect(state_, &BackupPageState::message, this, [this](const QString& text, bool ok) {
        ui::MessageBar::show(this, text, ok ? ui::MessageBar::Kind::Success : ui::MessageBar::Kind::Error,
                             ok && text == QLatin1String("Backup restored successfully") ? 4000 : 3000);
    });
    // relayout runs first so the grids hold their widgets before the first render fills them.
    relayout();
    render();
    state_->loadDiagnostics();
}

void SystemBackupSettings::restore()
{
    // Busy is checked because the restore card can still be reached while an operation runs.
    if (state_->busy()) return;
    const std::optional<QString> path = chooseBackupFile(this);
    if (!path) return;
    // The confirmation names both the chosen file and the database returned by restoreTarget.
    if (!confirmRestore(this, *path, BackupPageState::restoreTarget())) return;
    state_->restoreBackup(*path);
}

void SystemBackupSettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SystemBackupSettings::relayout()
{
    // More than 700 px of width after the 48 px deduction puts the cards in one row of three;
    // otherwise they stack in one column.
    const int available = width() - 48;
    const int cardColumns = available > 700 ? 3 : 1;
    // Cards are re-added only when the column count changes, so a resize within the same mode does
    // not reshuffle the grid.
    if (cardColumns != cardColumns_) {
        cardColumns_ = cardColumns;
        int i = 0;
        for (BackupActionCard* card : {createCard_, restoreCard_, testCard_}) {
            cards_->removeWidget(card);
            cards_->addWidget(card, cardColumns == 3 ? 0 : i, cardColumns == 3 ? i : 0);
            ++i;
        }
    }
    // In a row, three cards share the width minus two 14 px gaps. Height is width/2 in a row and
    // width/3.5 when stacked, kept between 92 and 140. For example, width 1000 gives available
    // 952, card width 308 and height 154, capped to 140.
    const int cardWidth = cardColumns == 3 ? (available - 28) / 3 : available;
    const int cardHeight = qMax(92, int(cardWidth / (cardColumns == 3 ? 2.0 : 3.5)));
    for (BackupActionCard* card : {createCard_, restoreCard_, testCard_}) card->setFixedHeight(qMin(cardHeight, 140));

    // Diagnostics use two columns above 600 px; row i goes to (i / columns, i % columns). The
    // seven rows in two columns therefore end with Checked At alone at (3, 0).
    const int diagColumns = available > 600 ? 2 : 1;
    if (diagColumns != diagnosticColumns_) {
        diagnosticColumns_ = diagColumns;
        for (int i = 0; i < diagnosticValues_.size(); ++i) {
            QWidget* row = diagnosticValues_.at(i).second->parentWidget();
            diagnosticsGrid_->removeWidget(row);
            diagnosticsGrid_->addWidget(row, i / diagColumns, i % diagColumns);
        }
    }
}

void SystemBackupSettings::render()
{
    // While busy, every card shows its spinner and ignores taps.
    const bool busy = state_->busy();
    for (BackupActionCard* card : {createCard_, restoreCard_, testCard_}) {
        card->setLoading(busy);
        card->setTapEnabled(!busy);
    }
    createCard_->setDone(state_->backupDone());
    restoreCard_->setDone(state_->restoreDone());
    testCard_->setDone(state_->connectionOk());

    for (const auto& [key, label] : diagnosticValues_) {
        const QVariant value = state_->diagnostic(key);
        // An invalid or empty value shows a dash. A valid latency gains " ms", so 12 reads "12
        // ms".
        QString text = value.isValid() && !value.toString().isEmpty() ? value.toString() : QStringLiteral("—");
        if (key == QLatin1String("latencyMs") && value.isValid()) text += QStringLiteral(" ms");
        label->setText(text);
    }
    const QString status = state_->diagnostic(QStringLiteral("status")).toString().toLower();
    // The badge reads Connected when the lowercased status contains "ok" or "connect"; any other
    // status, or none, reads Disconnected.
    const bool connected = status.contains(QLatin1String("ok")) || status.contains(QLatin1String("connect"));
    const QColor colour = connected ? kGreen : kRed;
    badge_->setText(QStringLiteral("● ") + (connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected")));
    // The badge text uses the full colour, and its background uses the same colour at 12% opacity.
    badge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                              .arg(colour.name(), cssColor(withOpacity(colour, 0.12))));
}

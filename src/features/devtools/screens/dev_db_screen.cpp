/*
 * Gates and hosts an internal database tool. A password dialog must unlock first, then a window
 * opens with three tabs for table backup and restore, schema editing, and raw SQL. All three tabs
 * share one DevSessionHandle, which opens a DevDbSession on first use and closes it on a worker
 * when the screen is destroyed. Each tab sends session work to quill::runOnWorker and resumes on
 * the UI thread, using a QPointer to drop results for a tab that no longer exists. The save and
 * open file choosers and the confirmation prompt go through replaceable function hooks held in
 * function-local statics.
 */
#include "features/devtools/screens/dev_db_screen.h"

#include "core/utils/worker_task.h"
#include "features/devtools/services/dev_db_session.h"
#include "features/devtools/services/developer_access.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tools' own dark palette, whatever the application's theme.
namespace dev {
// Fixed palette for the tool's screens. screenStyle, devButton and the tabs all build their
// colours from these constants.
const QColor page(0x0F172A);
const QColor surface(0x1E293B);
const QColor border(0x334155);
const QColor text(0xE2E8F0);
const QColor muted(0x94A3B8);
const QColor accent(0x8B5CF6);
const QColor success(0x22C55E);
const QColor failure(0xEF4444);
const QColor warning(0xF59E0B);
const QColor info(0x3B82F6);
const QColor teal(0x14B8A6);
}  // namespace dev

// Scales alpha from 0..1 to 0..255 and truncates: 0.14 becomes 35 and 0.5 becomes 127.
QString rgba(const QColor& c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(int(alpha * 255));
}

// The platform's fixed-width system font at a pixel size, 13 by default.
QFont mono(int pixelSize = 13)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    return f;
}

// The first selector depends on object names: the screen, the gate and every tab set one of these
// names, which is how they get the page background. Placeholders %1 to %7 map to page, text,
// border, accent, surface, translucent accent and muted. qproperty-drawBase: 0 turns off the tab
// bar's base line.
QString screenStyle()
{
    return QStringLiteral(
               "QWidget#devDbScreen, QDialog#developerGate, QWidget#devTab { background: %1; color: %2; }"
               "QLabel { color: %2; background: transparent; }"
               "QLineEdit, QPlainTextEdit, QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px; }"
               "QLineEdit:focus, QPlainTextEdit:focus { border-color: %4; }"
               "QTableView, QListView, QListWidget { background: %5; color: %2; border: 1px solid %3; border-radius: 8px; gridline-color: %3; }"
               "QListView::item:selected, QListWidget::item:selected, QTableView::item:selected { background: %6; }"
               "QHeaderView { background: %5; } QTableCornerButton::section { background: %5; border: none; }"
               "QHeaderView::section { background: %5; color: %7; border: none; border-bottom: 1px solid %3; padding: 4px; }"
               "QTabBar { background: %1; qproperty-drawBase: 0; }"
               "QTabWidget::pane { border: none; }"
               "QTabBar::tab { background: %5; color: %7; padding: 8px 18px; border: none; }"
               "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %4; }"
               "QCheckBox { color: %2; }")
        .arg(dev::page.name(), dev::text.name(), dev::border.name(), dev::accent.name(), dev::surface.name(),
             rgba(dev::accent, 0.3), dev::muted.name());
}

// A tinted button of one role's colour; disabled it turns muted grey.
QPushButton* devButton(const QString& label, ui::Icon icon, const QColor& colour, QWidget* parent, bool fill = false)
{
    // The fill is the role colour at 14% opacity and the border at 50%. With fill set, the button
    // expands horizontally to share a row.
    auto* b = new QPushButton(ui::icon(icon, colour, 16), label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                                    "padding: 7px 14px; font-weight: 600; }"
                                    "QPushButton:disabled { color: %4; background: transparent; border-color: %5; }")
                         .arg(colour.name(), rgba(colour, 0.14), rgba(colour, 0.5), dev::muted.name(),
                              dev::border.name()));
    if (fill) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// Small monospace label on a translucent background of its colour, used for the INTERNAL tag in
// the app bar.
QLabel* typeBadge(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(mono(11));
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px;")
                         .arg(colour.name(), rgba(colour, 0.16)));
    return l;
}

// Empty until setDialogsForTesting sets it; while empty, the real QFileDialog is used. The
// function-local static is created on first use.
DevDbScreen::SavePathChooser& saveChooser()
{
    static DevDbScreen::SavePathChooser c;
    return c;
}
// Same rule as saveChooser, for choosing the file to restore from.
DevDbScreen::OpenPathChooser& openChooser()
{
    static DevDbScreen::OpenPathChooser c;
    return c;
}
// When set, confirm() asks this function in place of showing a message box.
DevDbScreen::Confirmation& confirmer()
{
    static DevDbScreen::Confirmation c;
    return c;
}

// Returns the hook's answer when one is set. Otherwise it shows a warning box with Cancel and an
// added Confirm button and returns true only when Confirm was clicked, so closing the box counts
// as no.
bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    if (confirmer()) return confirmer()(parent, title, text);
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel, parent);
    QPushButton* ok = box.addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == ok;
}

// ---------------------------------------------------------------------------
// SQL runner

class SqlResultModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Resetting the whole model makes attached views drop the old column set, which may differ
    // from the new one.
    void setResult(const QStringList& headers, const QList<QList<QVariant>>& rows)
    {
        beginResetModel();
        headers_ = headers;
        rows_ = rows;
        endResetModel();
    }
    // Flat table: only the invisible root has rows, and no cell has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(headers_.size()); }
    // A missing or invalid value, including an index beyond the stored row, displays as "NULL" in
    // muted italics. Qt::UserRole carries the raw text for copying, so a NULL cell copies as an
    // empty string and not as "NULL".
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant value = rows_.value(index.row()).value(index.column());
        if (role == Qt::DisplayRole) return value.isValid() ? value : QVariant(QStringLiteral("NULL"));
        if (role == Qt::ForegroundRole && !value.isValid()) return dev::muted;
        if (role == Qt::FontRole) {
            QFont f = mono(12);
            f.setItalic(!value.isValid());
            return f;
        }
        if (role == Qt::UserRole) return value.isValid() ? value.toString() : QString();
        return {};
    }
    // Column names come from the result; row numbers and other roles use the base class.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return headers_.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    QStringList headers_;
    QList<QList<QVariant>> rows_;
};

class SqlRunnerTab : public QWidget
{
public:
    // Template chips only fill the editor and never run anything. The grid stays hidden until a
    // result has rows. Holding a mouse button on a cell for 600 ms copies its raw value, driven by
    // the event filter and pressTimer_.
    SqlRunnerTab(std::shared_ptr<DevSessionHandle> session, QWidget* parent) : QWidget(parent), session_(std::move(session))
    {
        setObjectName(QStringLiteral("devTab"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        auto* chips = new QHBoxLayout;
        const QList<QPair<QString, QString>> templates = {
            {QStringLiteral("List tables"), QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema='public' ORDER BY table_name;")},
            {QStringLiteral("Table sizes"), QStringLiteral("SELECT relname AS table, pg_size_pretty(pg_relation_size(relid)) AS size FROM pg_catalog.pg_statio_user_tables ORDER BY pg_relation_size(relid) DESC;")},
            {QStringLiteral("Row counts"), QStringLiteral("SELECT schemaname, relname, n_live_tup FROM pg_stat_user_tables ORDER BY n_live_tup DESC;")},
            {QStringLiteral("Active queries"), QStringLiteral("SELECT pid, now()-query_start AS duration, query FROM pg_stat_activity WHERE state='active';")},
            {QStringLiteral("Indexes"), QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname='public' ORDER BY tablename;")},
            {QStringLiteral("Sequences"), QStringLiteral("SELECT sequence_name, last_value FROM information_schema.sequences LEFT JOIN pg_sequences ON sequencename=sequence_name WHERE sequence_schema='public';")},
        };
        for (const auto& [label, sql] : templates) {
            auto* chip = new QToolButton(this);
            chip->setText(label);
            chip->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 4px 10px; }")
                                    .arg(dev::text.name(), dev::surface.name(), dev::border.name()));
            // The captured copy keeps each chip's SQL after the loop's binding goes out of scope.
            const QString text = sql;
            connect(chip, &QToolButton::clicked, this, [this, text] { editor_->setPlainText(text); });
            chips->addWidget(chip);
        }
        chips->addStretch();
        auto* chipBox = new QWidget(this);
        chipBox->setLayout(chips);
        auto* chipScroll = new QScrollArea(this);
        chipScroll->setWidget(chipBox);
        chipScroll->setWidgetResizable(true);
        chipScroll->setFrameShape(QFrame::NoFrame);
        chipScroll->setFixedHeight(46);
        chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chipScroll->setStyleSheet(QStringLiteral("background: transparent;"));
        layout->addWidget(chipScroll);

        editor_ = new QPlainTextEdit(this);
        editor_->setObjectName(QStringLiteral("sqlEditor"));
        editor_->setPlaceholderText(QStringLiteral("-- write SQL here…"));
        editor_->setFont(mono());
        editor_->setFixedHeight(160);
        layout->addWidget(editor_);

        auto* buttons = new QHBoxLayout;
        run_ = devButton(QStringLiteral("Run SQL"), ui::Icon::play, dev::success, this, true);
        run_->setObjectName(QStringLiteral("sqlRun"));
        auto* clear = devButton(QStringLiteral("Clear"), ui::Icon::trash, dev::muted, this);
        auto* copy = devButton(QStringLiteral("Copy"), ui::Icon::receipt, dev::info, this);
        buttons->addWidget(run_, 1);
        buttons->addWidget(clear);
        buttons->addWidget(copy);
        layout->addLayout(buttons);

        message_ = new QLabel(this);
        message_->setObjectName(QStringLiteral("sqlMessage"));
        message_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 8px;")
                                    .arg(dev::success.name(), rgba(dev::success, 0.12)));
        message_->hide();
        layout->addWidget(message_);
        error_ = new QLabel(this);
        error_->setObjectName(QStringLiteral("sqlError"));
        error_->setFont(mono(12));
        error_->setWordWrap(true);
        error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        error_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 8px;")
                                  .arg(dev::failure.name(), rgba(dev::failure, 0.12)));
        error_->hide();
        layout->addWidget(error_);

        model_ = new SqlResultModel(this);
        grid_ = new QTableView(this);
        grid_->setObjectName(QStringLiteral("sqlGrid"));
        grid_->setModel(model_);
        grid_->hide();
        // Mouse presses on a table land on its viewport, not on the view, so the filter watches
        // the viewport.
        grid_->viewport()->installEventFilter(this);
        layout->addWidget(grid_, 1);
        layout->addStretch();
        pressTimer_ = new QTimer(this);
        pressTimer_->setSingleShot(true);
        pressTimer_->setInterval(600);
        // Fires only if the button is still held after 600 ms. A release before then stops the
        // timer. A press outside any cell leaves pressed_ invalid, so nothing is copied.
        connect(pressTimer_, &QTimer::timeout, this, [this] {
            if (!pressed_.isValid()) return;
            QApplication::clipboard()->setText(pressed_.data(Qt::UserRole).toString());
            ui::MessageBar::show(this, QStringLiteral("Copied"), ui::MessageBar::Kind::Info, 1200);
        });

        connect(run_, &QPushButton::clicked, this, [this] { runSql(); });
        // Clear also empties the result model, so the persistent pressed_ index becomes invalid.
        connect(clear, &QPushButton::clicked, this, [this] {
            editor_->clear();
            model_->setResult({}, {});
            grid_->hide();
            message_->hide();
            error_->hide();
        });
        connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(editor_->toPlainText()); });
    }

    // Empty text or a run already in progress is ignored. Previous output is cleared before the
    // new run starts, so a stale grid never sits beside a new error.
    void runSql()
    {
        const QString sql = editor_->toPlainText().trimmed();
        if (sql.isEmpty() || running_) return;
        running_ = true;
        run_->setEnabled(false);
        run_->setText(QStringLiteral("Running…"));
        model_->setResult({}, {});
        grid_->hide();
        message_->hide();
        error_->hide();
        QPointer<SqlRunnerTab> self(this);
        // The shared handle copied into the worker keeps the session alive even if the tab is
        // destroyed mid-query.
        auto session = session_;
        quill::runOnWorker([session, sql] {
            // Exceptions become a result whose error field is set, so the UI continuation always
            // runs and always re-enables the Run button.
            try {
                return session->get()->run(sql);
            } catch (const std::exception& e) {
                SqlRunResult r;
                r.error = QString::fromUtf8(e.what());
                return r;
            }
        }).then(quill::uiThread(), [self](SqlRunResult result) {
            if (!self) return;
            self->running_ = false;
            self->run_->setEnabled(true);
            self->run_->setText(QStringLiteral("Run SQL"));
            // An error is shown on its own; the message and grid appear only for a run without
            // error.
            if (!result.error.isEmpty()) {
                self->error_->setText(result.error);
                self->error_->show();
                return;
            }
            self->message_->setText(result.message);
            self->message_->show();
            // A statement that returns no rows shows only its message, and the grid stays hidden.
            if (!result.rows.isEmpty()) {
                self->model_->setResult(result.headers, result.rows);
                self->grid_->show();
            }
        });
    }

protected:
    // The event is always passed on, so clicking and selecting in the grid keep working alongside
    // the long press.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == grid_->viewport()) {
            if (event->type() == QEvent::MouseButtonPress) {
                pressed_ = grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                pressTimer_->start();
            } else if (event->type() == QEvent::MouseButtonRelease) {
                pressTimer_->stop();
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    std::shared_ptr<DevSessionHandle> session_;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* run_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* error_ = nullptr;
    SqlResultModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QTimer* pressTimer_ = nullptr;
    // A persistent index becomes invalid when the model resets, so a pending long press after a
    // new run copies nothing.
    QPersistentModelIndex pressed_;
    bool running_ = false;
};

// ---------------------------------------------------------------------------
// Table backup and restore

class TableBackupTab : public QWidget
{
public:
    // Selection is tracked by table name in selection_, not by the view's own selection. A click
    // toggles a name and render() redraws the marks. loading_ starts true, so the action buttons
    // stay hidden until the first table list arrives.
    TableBackupTab(std::shared_ptr<DevSessionHandle> session, QWidget* parent) : QWidget(parent), session_(std::move(session))
    {
        setObjectName(QStringLiteral("devTab"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("tablesStatus"));
        status_->setWordWrap(true);
        status_->hide();
        layout->addWidget(status_);
        auto* bar = new QHBoxLayout;
        counts_ = new QLabel(this);
        counts_->setObjectName(QStringLiteral("tablesCounts"));
        counts_->setStyleSheet(QStringLiteral("color: %1;").arg(dev::muted.name()));
        bar->addWidget(counts_, 1);
        selectAll_ = devButton(QStringLiteral("Select All"), ui::Icon::check, dev::accent, this);
        clear_ = devButton(QStringLiteral("Clear"), ui::Icon::remove, dev::muted, this);
        auto* refresh = devButton(QStringLiteral("Refresh"), ui::Icon::refresh, dev::teal, this);
        bar->addWidget(selectAll_);
        bar->addWidget(clear_);
        bar->addWidget(refresh);
        layout->addLayout(bar);
        model_ = new QStandardItemModel(this);
        list_ = new QListView(this);
        list_->setObjectName(QStringLiteral("tablesList"));
        list_->setModel(model_);
        list_->setFont(mono());
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(list_, 1);
        auto* actions = new QHBoxLayout;
        backup_ = devButton(QStringLiteral("Backup Selected"), ui::Icon::history, dev::teal, this, true);
        backup_->setObjectName(QStringLiteral("tablesBackup"));
        restore_ = devButton(QStringLiteral("Restore from File"), ui::Icon::refresh, dev::warning, this, true);
        restore_->setObjectName(QStringLiteral("tablesRestore"));
        actions->addWidget(backup_);
        actions->addWidget(restore_);
        layout->addLayout(actions);

        connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
            const QString name = index.data().toString();
            if (selection_.contains(name)) selection_.removeAll(name);
            else selection_ << name;
            render();
        });
        connect(selectAll_, &QPushButton::clicked, this, [this] {
            selection_ = tables_;
            render();
        });
        connect(clear_, &QPushButton::clicked, this, [this] {
            selection_.clear();
            render();
        });
        connect(refresh, &QPushButton::clicked, this, [this] { loadTables(); });
        connect(backup_, &QPushButton::clicked, this, [this] { backup(); });
        connect(restore_, &QPushButton::clicked, this, [this] { restore(); });
        loadTables();
    }

    // Besides the coloured text, the outcome and message are set as dynamic properties "ok" and
    // "message" on the label.
    void setStatus(const QString& text, bool ok = true)
    {
        status_->setText(text);
        status_->setProperty("ok", ok);
        status_->setProperty("message", text);
        const QColor c = ok ? dev::success : dev::failure;
        status_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 8px;")
                                   .arg(c.name(), rgba(c, 0.12)));
        status_->show();
    }

    // On failure the previous table list is kept and the error goes to the status line.
    void loadTables()
    {
        loading_ = true;
        render();
        QPointer<TableBackupTab> self(this);
        auto session = session_;
        quill::runOnWorker([session] { return session->get()->tables(); })
            .then(quill::uiThread(), [self](QStringList names) {
                if (!self) return;
                self->tables_ = names;
                self->loading_ = false;
                self->render();
            })
            .onFailed(quill::uiThread(), [self](const std::exception& e) {
                if (!self) return;
                self->loading_ = false;
                self->setStatus(QStringLiteral("Failed to load tables: ") + QString::fromUtf8(e.what()), false);
                self->render();
            });
    }

    // The counts line reads, for example, "12 tables · 3 selected". Action buttons are hidden
    // while loading and disabled with a "Working…" label while a backup or restore runs.
    void render()
    {
        counts_->setText(loading_ ? QStringLiteral("Loading tables…")
                                  : QStringLiteral("%1 tables · %2 selected").arg(tables_.size()).arg(selection_.size()));
        selectAll_->setVisible(!loading_);
        clear_->setVisible(!loading_);
        backup_->setVisible(!loading_);
        restore_->setVisible(!loading_);
        for (QPushButton* b : {backup_, restore_}) b->setEnabled(!busy_);
        backup_->setText(busy_ ? QStringLiteral("Working…") : QStringLiteral("Backup Selected"));
        restore_->setText(busy_ ? QStringLiteral("Working…") : QStringLiteral("Restore from File"));
        // The same list again only changes the marks, so the view keeps
        // its scroll position.
        bool same = model_->rowCount() == tables_.size();
        // Compares row by row, stopping at the first difference.
        for (int i = 0; same && i < tables_.size(); ++i) same = model_->item(i)->text() == tables_.at(i);
        if (!same) {
            model_->clear();
            for (const QString& name : tables_) model_->appendRow(new QStandardItem(name));
        }
        // The icon and weight mark the selected names; a selected table gets the accent check icon
        // and a demi-bold font.
        for (int i = 0; i < tables_.size(); ++i) {
            const QString& name = tables_.at(i);
            QStandardItem* item = model_->item(i);
            const bool selected = selection_.contains(name);
            item->setIcon(ui::icon(selected ? ui::Icon::checkCircle : ui::Icon::layers, selected ? dev::accent : dev::muted, 18));
            QFont f = mono();
            f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
            item->setFont(f);
        }
    }

    // Needs at least one selected table. The selection is copied up front, so toggling tables
    // during the run does not change what gets exported. The JSON is produced on the worker first,
    // and only then is a save path asked for on the UI thread.
    void backup()
    {
        if (selection_.isEmpty()) {
            setStatus(QStringLiteral("Select at least one table."), false);
            return;
        }
        busy_ = true;
        render();
        const QStringList tables = selection_;
        QPointer<TableBackupTab> self(this);
        auto session = session_;
        quill::runOnWorker([session, tables] { return session->get()->backupTables(tables).toJson(QJsonDocument::Indented); })
            .then(quill::uiThread(), [self](QByteArray json) {
                if (!self) return;
                // The suggested file name comes from DevDbSession::backupFileName using the
                // current local time.
                const QString proposed = DevDbSession::backupFileName(QDateTime::currentDateTime());
                std::optional<QString> path;
                if (saveChooser()) path = saveChooser()(self, proposed);
                else {
                    const QString chosen = QFileDialog::getSaveFileName(self, QStringLiteral("Save table backup"), proposed,
                                                                        QStringLiteral("JSON (*.json)"));
                    if (!chosen.isEmpty()) path = chosen;
                }
                // Cancelling the save dialog is reported as a neutral status, not a failure.
                if (!path) self->setStatus(QStringLiteral("Cancelled."));
                else {
                    QSaveFile file(*path);
                    // QSaveFile writes to a temporary file and replaces the target only on commit.
                    // A failed open, a short write or a failed commit all report an error and
                    // leave any existing file as it was.
                    if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit())
                        self->setStatus(QStringLiteral("✅ Backup saved: ") + *path);
                    else
                        self->setStatus(QStringLiteral("❌ Backup failed: ") + file.errorString(), false);
                }
                // busy_ is cleared on the success, cancel and failure paths alike, so the buttons
                // always come back.
                self->busy_ = false;
                self->render();
            })
            .onFailed(quill::uiThread(), [self](const std::exception& e) {
                if (!self) return;
                self->setStatus(QStringLiteral("❌ Backup failed: ") + QString::fromUtf8(e.what()), false);
                self->busy_ = false;
                self->render();
            });
    }

    // Asks for confirmation before choosing a file. Either refusal returns quietly with no status
    // change. The file is read and parsed on the worker.
    void restore()
    {
        if (!confirm(this, QStringLiteral("Restore Tables"),
                     QStringLiteral("This will REPLACE all rows in the selected tables from the backup file. Continue?")))
            return;
        std::optional<QString> path;
        if (openChooser()) path = openChooser()(this);
        else {
            const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Choose backup JSON"), QString(),
                                                                QStringLiteral("JSON (*.json)"));
            if (!chosen.isEmpty()) path = chosen;
        }
        if (!path) return;
        busy_ = true;
        render();
        QPointer<TableBackupTab> self(this);
        auto session = session_;
        const QString file = *path;
        quill::runOnWorker([session, file] {
            QFile in(file);
            // Open and parse errors are thrown as runtime_error, so they reach the same onFailed
            // handler as errors from the session.
            if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
            if (error.error != QJsonParseError::NoError) throw std::runtime_error(error.errorString().toStdString());
            return session->get()->restoreTables(document);
        })
            .then(quill::uiThread(), [self](QStringList names) {
                if (!self) return;
                // The message lists the table names that restoreTables returned.
                self->setStatus(QStringLiteral("✅ Restore complete for: ") + names.join(QStringLiteral(", ")));
                self->busy_ = false;
                self->render();
            })
            .onFailed(quill::uiThread(), [self](const std::exception& e) {
                if (!self) return;
                self->setStatus(QStringLiteral("❌ Restore failed: ") + QString::fromUtf8(e.what()), false);
                self->busy_ = false;
                self->render();
            });
    }

private:
    std::shared_ptr<DevSessionHandle> session_;
    QLabel* status_ = nullptr;
    QLabel* counts_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* backup_ = nullptr;
    QPushButton* restore_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QStringList tables_;
    QStringList selection_;
    bool loading_ = true;
    bool busy_ = false;
};

// ---------------------------------------------------------------------------
// Schema editor

class SchemaEditorTab : public QWidget
{
public:
    // The left column lists tables, with Rename and Drop in the right-click menu acting on the
    // current item. The right side stays a hint until a table is chosen, then shows its columns
    // and constraints. Column and constraint items carry their bare name in Qt::UserRole, and the
    // action buttons read that name, not the displayed line.
    SchemaEditorTab(std::shared_ptr<DevSessionHandle> session, QWidget* parent) : QWidget(parent), session_(std::move(session))
    {
        setObjectName(QStringLiteral("devTab"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        auto* left = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("Tables"), this);
        title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        head->addWidget(title, 1);
        auto* add = new QToolButton(this);
        add->setIcon(ui::icon(ui::Icon::add, dev::success, 18));
        add->setToolTip(QStringLiteral("Add table"));
        auto* refresh = new QToolButton(this);
        refresh->setIcon(ui::icon(ui::Icon::refresh, dev::muted, 18));
        refresh->setToolTip(QStringLiteral("Refresh"));
        head->addWidget(add);
        head->addWidget(refresh);
        left->addLayout(head);
        error_ = new QLabel(this);
        error_->setWordWrap(true);
        error_->setStyleSheet(QStringLiteral("color: %1;").arg(dev::failure.name()));
        error_->hide();
        left->addWidget(error_);
        tables_ = new QListWidget(this);
        tables_->setObjectName(QStringLiteral("schemaTables"));
        tables_->setFont(mono());
        // With this policy a right click shows the list's own actions, so Rename and Drop need no
        // custom menu code.
        tables_->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* rename = new QAction(QStringLiteral("Rename"), tables_);
        auto* drop = new QAction(QStringLiteral("Drop"), tables_);
        tables_->addAction(rename);
        tables_->addAction(drop);
        left->addWidget(tables_, 1);
        auto* leftBox = new QWidget(this);
        leftBox->setLayout(left);
        leftBox->setFixedWidth(220);
        layout->addWidget(leftBox);

        auto* right = new QVBoxLayout;
        selectHint_ = new QLabel(QStringLiteral("Select a table"), this);
        selectHint_->setAlignment(Qt::AlignCenter);
        selectHint_->setStyleSheet(QStringLiteral("color: %1;").arg(dev::muted.name()));
        right->addWidget(selectHint_, 1);
        detail_ = new QWidget(this);
        auto* d = new QVBoxLayout(detail_);
        d->setContentsMargins(0, 0, 0, 0);
        auto* colHead = new QHBoxLayout;
        auto* colTitle = new QLabel(QStringLiteral("Columns"), detail_);
        colTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
        colHead->addWidget(colTitle, 1);
        auto* addColumn = devButton(QStringLiteral("Add Column"), ui::Icon::add, dev::success, detail_);
        auto* renameColumn = devButton(QStringLiteral("Rename"), ui::Icon::pencil, dev::info, detail_);
        auto* dropColumn = devButton(QStringLiteral("Drop"), ui::Icon::trash, dev::failure, detail_);
        colHead->addWidget(addColumn);
        colHead->addWidget(renameColumn);
        colHead->addWidget(dropColumn);
        d->addLayout(colHead);
        columns_ = new QListWidget(detail_);
        columns_->setObjectName(QStringLiteral("schemaColumns"));
        columns_->setFont(mono(12));
        d->addWidget(columns_, 2);
        auto* conHead = new QHBoxLayout;
        auto* conTitle = new QLabel(QStringLiteral("Constraints"), detail_);
        conTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
        conHead->addWidget(conTitle, 1);
        auto* addConstraint = devButton(QStringLiteral("Add Constraint"), ui::Icon::add, dev::info, detail_);
        auto* dropConstraint = devButton(QStringLiteral("Drop"), ui::Icon::trash, dev::failure, detail_);
        conHead->addWidget(addConstraint);
        conHead->addWidget(dropConstraint);
        d->addLayout(conHead);
        constraints_ = new QListWidget(detail_);
        constraints_->setObjectName(QStringLiteral("schemaConstraints"));
        constraints_->setFont(mono(12));
        d->addWidget(constraints_, 1);
        detail_->hide();
        right->addWidget(detail_, 1);
        layout->addLayout(right, 1);

        connect(refresh, &QToolButton::clicked, this, [this] { loadTables(); });
        connect(tables_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { select(item->text()); });
        connect(add, &QToolButton::clicked, this, [this] { addTable(); });
        connect(rename, &QAction::triggered, this, [this] {
            if (auto* item = tables_->currentItem()) renameTable(item->text());
        });
        connect(drop, &QAction::triggered, this, [this] {
            if (auto* item = tables_->currentItem()) dropTable(item->text());
        });
        connect(addColumn, &QPushButton::clicked, this, [this] { this->addColumn(); });
        connect(renameColumn, &QPushButton::clicked, this, [this] {
            if (auto* item = columns_->currentItem()) this->renameColumn(item->data(Qt::UserRole).toString());
        });
        connect(dropColumn, &QPushButton::clicked, this, [this] {
            if (auto* item = columns_->currentItem()) this->dropColumn(item->data(Qt::UserRole).toString());
        });
        connect(addConstraint, &QPushButton::clicked, this, [this] { this->addConstraint(); });
        connect(dropConstraint, &QPushButton::clicked, this, [this] {
            if (auto* item = constraints_->currentItem()) this->dropConstraint(item->data(Qt::UserRole).toString());
        });
        loadTables();
    }

private:
    void snack(const QString& text, bool ok = true)
    {
        ui::MessageBar::show(this, text, ok ? ui::MessageBar::Kind::Success : ui::MessageBar::Kind::Error);
    }

    // Rebuilds the name list and makes the item named selected_ current again. The detail pane is
    // left as it was.
    void loadTables()
    {
        error_->hide();
        QPointer<SchemaEditorTab> self(this);
        auto session = session_;
        quill::runOnWorker([session] { return session->get()->tables(); })
            .then(quill::uiThread(), [self](QStringList names) {
                if (!self) return;
                self->tables_->clear();
                for (const QString& name : names) {
                    auto* item = new QListWidgetItem(ui::icon(ui::Icon::layers, dev::muted, 16), name);
                    self->tables_->addItem(item);
                    if (name == self->selected_) self->tables_->setCurrentItem(item);
                }
            })
            .onFailed(quill::uiThread(), [self](const std::exception& e) {
                if (!self) return;
                self->error_->setText(QString::fromUtf8(e.what()));
                self->error_->show();
            });
    }

    // The panes are cleared at once, then columns and constraints are fetched together in one
    // worker call. A result that arrives after the user picked another table is dropped: after
    // clicking A then B, A's late answer is ignored.
    void select(const QString& table)
    {
        selected_ = table;
        selectHint_->hide();
        detail_->show();
        columns_->clear();
        constraints_->clear();
        QPointer<SchemaEditorTab> self(this);
        auto session = session_;
        quill::runOnWorker([session, table] {
            auto s = session->get();
            return std::make_pair(s->columns(table), s->constraints(table));
        }).then(quill::uiThread(), [self, table](std::pair<QList<SchemaColumn>, QList<SchemaConstraint>> detail) {
              if (!self || self->selected_ != table) return;
              for (const SchemaColumn& c : detail.first) {
                  // Column name, type and optional length, nullability and default make up one
                  // line. For example, column code of type varchar with length 20 and not nullable
                  // reads "code   varchar(20)   NOT NULL".
                  QString line = c.name + QStringLiteral("   ") + c.dataType;
                  if (c.maxLength) line += QLatin1Char('(') + *c.maxLength + QLatin1Char(')');
                  if (!c.nullable) line += QStringLiteral("   NOT NULL");
                  if (c.defaultExpression) line += QStringLiteral("   DEFAULT ") + *c.defaultExpression;
                  auto* item = new QListWidgetItem(line);
                  item->setData(Qt::UserRole, c.name);
                  self->columns_->addItem(item);
              }
              // The placeholder item has no UserRole name, so dropConstraint receives an empty
              // string for it and does nothing.
              if (detail.second.isEmpty()) self->constraints_->addItem(QStringLiteral("No constraints"));
              for (const SchemaConstraint& c : detail.second) {
                  // Known kind letters p, u, f and c map to short tags; any other kind shows
                  // uppercased, so "x" shows as "[X]".
                  static const QHash<QString, QString> kinds{{QStringLiteral("p"), QStringLiteral("PK")},
                                                             {QStringLiteral("u"), QStringLiteral("UQ")},
                                                             {QStringLiteral("f"), QStringLiteral("FK")},
                                                             {QStringLiteral("c"), QStringLiteral("CHK")}};
                  auto* item = new QListWidgetItem(QStringLiteral("[") + kinds.value(c.kind, c.kind.toUpper())
                                                   + QStringLiteral("] ") + c.name + QStringLiteral("\n    ")
                                                   + c.definition);
                  item->setData(Qt::UserRole, c.name);
                  self->constraints_->addItem(item);
              }
          }).onFailed(quill::uiThread(), [self](const std::exception& e) {
              if (!self) return;
              self->error_->setText(QString::fromUtf8(e.what()));
              self->error_->show();
              // A failed load still shows the placeholder, so the constraints pane is never blank.
              self->constraints_->addItem(QStringLiteral("No constraints"));
          });
    }

    // Runs one statement of the editor; on success `after` runs with the
    // message shown.
    void runDefinition(const QString& sql, const QString& message, std::function<void()> after)
    {
        // After a successful statement the success message shows, then `after` runs to refresh
        // whatever the statement changed. On failure only the error shows and `after` is skipped.
        QPointer<SchemaEditorTab> self(this);
        auto session = session_;
        quill::runOnWorker([session, sql] { session->get()->executeDefinition(sql); })
            .then(quill::uiThread(), [self, message, after] {
                if (!self) return;
                self->snack(message);
                after();
            })
            .onFailed(quill::uiThread(), [self](const std::exception& e) {
                if (self) self->snack(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), false);
            });
    }

    // Every table, column and constraint name put into SQL below goes through this quoting.
    static QString q(const QString& name) { return DevDbSession::quoteIdentifier(name); }

    // Runs a modal dialog. Create accepts only when the trimmed name is non-empty. With the id box
    // ticked the statement is CREATE TABLE IF NOT EXISTS name (id SERIAL PRIMARY KEY); unticked,
    // the column list is "()". The table list reloads afterwards.
    void addTable()
    {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Create Table"));
        auto* form = new QVBoxLayout(&dialog);
        auto* name = new QLineEdit(&dialog);
        name->setPlaceholderText(QStringLiteral("Table name"));
        auto* addId = new QCheckBox(QStringLiteral("Add id SERIAL PRIMARY KEY"), &dialog);
        addId->setChecked(true);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
        auto* create = box->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
        form->addWidget(name);
        form->addWidget(addId);
        form->addWidget(box);
        connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(create, &QPushButton::clicked, &dialog, [&] {
            if (!name->text().trimmed().isEmpty()) dialog.accept();
        });
        disconnect(box, &QDialogButtonBox::accepted, nullptr, nullptr);
        if (dialog.exec() != QDialog::Accepted) return;
        const QString table = name->text().trimmed();
        runDefinition(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + q(table) + QStringLiteral(" (")
                          + (addId->isChecked() ? QStringLiteral("id SERIAL PRIMARY KEY") : QString()) + QLatin1Char(')'),
                      QStringLiteral("Table \"%1\" created").arg(table), [this] { loadTables(); });
    }

    // Cancelling or keeping the same name does nothing. When the renamed table was the selected
    // one, selected_ moves to the new name before the reload, so the list highlights it and the
    // detail pane reloads under that name.
    void renameTable(const QString& table)
    {
        bool ok = false;
        const QString entered = QInputDialog::getText(this, QStringLiteral("Rename Table"), QStringLiteral("New name"),
                                                      QLineEdit::Normal, table, &ok).trimmed();
        if (!ok || entered == table) return;
        runDefinition(QStringLiteral("ALTER TABLE ") + q(table) + QStringLiteral(" RENAME TO ") + q(entered),
                      QStringLiteral("Renamed to \"%1\"").arg(entered), [this, table, entered] {
                          const bool wasSelected = selected_ == table;
                          if (wasSelected) selected_ = entered;
                          loadTables();
                          if (wasSelected) select(entered);
                      });
    }

    // After confirmation the table is dropped with CASCADE. The list item is removed directly
    // without a reload, and the detail pane goes back to the hint when it showed that table.
    void dropTable(const QString& table)
    {
        if (!confirm(this, QStringLiteral("Drop Table"),
                     QStringLiteral("DROP TABLE \"%1\" CASCADE?\n\nThis is IRREVERSIBLE.").arg(table)))
            return;
        runDefinition(QStringLiteral("DROP TABLE IF EXISTS ") + q(table) + QStringLiteral(" CASCADE"),
                      QStringLiteral("Table \"%1\" dropped").arg(table), [this, table] {
                          for (QListWidgetItem* item : tables_->findItems(table, Qt::MatchExactly)) delete item;
                          if (selected_ == table) {
                              selected_.clear();
                              detail_->hide();
                              selectHint_->show();
                          }
                      });
    }

    // Needs a selected table. The Add button has ActionRole, so only the lambda closes the dialog,
    // and only with a non-empty name. The default is appended as typed, so it is an SQL expression
    // such as 0 or now(). The table is captured before the async call, so the refresh targets the
    // table that was altered.
    void addColumn()
    {
        if (selected_.isEmpty()) return;
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Add Column"));
        auto* form = new QFormLayout(&dialog);
        auto* name = new QLineEdit(&dialog);
        auto* type = new QComboBox(&dialog);
        type->addItems({"TEXT", "VARCHAR(255)", "INTEGER", "BIGINT", "SERIAL", "BIGSERIAL", "BOOLEAN", "DOUBLE PRECISION",
                        "NUMERIC(12,2)", "TIMESTAMP", "TIMESTAMP WITH TIME ZONE", "DATE", "JSONB", "UUID"});
        auto* notNull = new QCheckBox(QStringLiteral("NOT NULL"), &dialog);
        auto* defaultValue = new QLineEdit(&dialog);
        form->addRow(QStringLiteral("Column name"), name);
        form->addRow(QStringLiteral("Data type"), type);
        form->addRow(QString(), notNull);
        form->addRow(QStringLiteral("Default (optional)"), defaultValue);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
        auto* addButton = box->addButton(QStringLiteral("Add"), QDialogButtonBox::ActionRole);
        form->addRow(box);
        connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(addButton, &QPushButton::clicked, &dialog, [&] {
            if (!name->text().trimmed().isEmpty()) dialog.accept();
        });
        if (dialog.exec() != QDialog::Accepted) return;
        const QString column = name->text().trimmed();
        QString sql = QStringLiteral("ALTER TABLE ") + q(selected_) + QStringLiteral(" ADD COLUMN ") + q(column)
                      + QLatin1Char(' ') + type->currentText();
        if (notNull->isChecked()) sql += QStringLiteral(" NOT NULL");
        if (!defaultValue->text().trimmed().isEmpty()) sql += QStringLiteral(" DEFAULT ") + defaultValue->text().trimmed();
        const QString table = selected_;
        runDefinition(sql, QStringLiteral("Column \"%1\" added").arg(column), [this, table] { select(table); });
    }

    // Cancelling, keeping the same name, or having no selected table does nothing. Otherwise the
    // column is renamed and the captured table's detail reloads.
    void renameColumn(const QString& column)
    {
        bool ok = false;
        const QString entered = QInputDialog::getText(this, QStringLiteral("Rename Column"), QStringLiteral("New name"),
                                                      QLineEdit::Normal, column, &ok).trimmed();
        if (!ok || entered == column || selected_.isEmpty()) return;
        const QString table = selected_;
        runDefinition(QStringLiteral("ALTER TABLE ") + q(table) + QStringLiteral(" RENAME COLUMN ") + q(column)
                          + QStringLiteral(" TO ") + q(entered),
                      QStringLiteral("Renamed column to \"%1\"").arg(entered), [this, table] { select(table); });
    }

    // Needs a selected table. The confirmation names both the column and the table, and the drop
    // uses CASCADE.
    void dropColumn(const QString& column)
    {
        if (selected_.isEmpty()) return;
        const QString table = selected_;
        if (!confirm(this, QStringLiteral("Drop Column"),
                     QStringLiteral("DROP COLUMN \"%1\" from \"%2\"?\nThis is IRREVERSIBLE.").arg(column, table)))
            return;
        runDefinition(QStringLiteral("ALTER TABLE ") + q(table) + QStringLiteral(" DROP COLUMN ") + q(column)
                          + QStringLiteral(" CASCADE"),
                      QStringLiteral("Column \"%1\" dropped").arg(column), [this, table] { select(table); });
    }

    // Chips only fill the definition box. Both the name and the definition must be non-empty
    // before Add accepts. The definition is appended after ADD CONSTRAINT name exactly as typed.
    void addConstraint()
    {
        if (selected_.isEmpty()) return;
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Add Constraint"));
        auto* form = new QVBoxLayout(&dialog);
        auto* name = new QLineEdit(&dialog);
        name->setPlaceholderText(QStringLiteral("Constraint name"));
        form->addWidget(name);
        auto* definition = new QPlainTextEdit(&dialog);
        definition->setPlaceholderText(QStringLiteral("Definition (e.g. UNIQUE (col))"));
        definition->setFixedHeight(80);
        auto* chips = new QHBoxLayout;
        const QList<QPair<QString, QString>> templates = {
            {QStringLiteral("UNIQUE (col)"), QStringLiteral("UNIQUE (column_name)")},
            {QStringLiteral("CHECK"), QStringLiteral("CHECK (column_name > 0)")},
            {QStringLiteral("FK"), QStringLiteral("FOREIGN KEY (column_name) REFERENCES other_table(id) ON DELETE CASCADE")},
            {QStringLiteral("NOT NULL (column)"), QStringLiteral("CHECK (column_name IS NOT NULL)")},
        };
        for (const auto& [label, text] : templates) {
            auto* chip = new QToolButton(&dialog);
            chip->setText(label);
            const QString t = text;
            // The definition box is the context object, so the chip connection goes away with the
            // dialog's widgets.
            connect(chip, &QToolButton::clicked, definition, [definition, t] { definition->setPlainText(t); });
            chips->addWidget(chip);
        }
        form->addLayout(chips);
        form->addWidget(definition);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
        auto* addButton = box->addButton(QStringLiteral("Add"), QDialogButtonBox::ActionRole);
        form->addWidget(box);
        connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(addButton, &QPushButton::clicked, &dialog, [&] {
            if (!name->text().trimmed().isEmpty() && !definition->toPlainText().trimmed().isEmpty()) dialog.accept();
        });
        if (dialog.exec() != QDialog::Accepted) return;
        const QString constraint = name->text().trimmed();
        const QString table = selected_;
        runDefinition(QStringLiteral("ALTER TABLE ") + q(table) + QStringLiteral(" ADD CONSTRAINT ") + q(constraint)
                          + QLatin1Char(' ') + definition->toPlainText().trimmed(),
                      QStringLiteral("Constraint \"%1\" added").arg(constraint), [this, table] { select(table); });
    }

    // An empty name, such as the "No constraints" placeholder's, is ignored before any prompt.
    void dropConstraint(const QString& constraint)
    {
        if (selected_.isEmpty() || constraint.isEmpty()) return;
        if (!confirm(this, QStringLiteral("Drop Constraint"), QStringLiteral("DROP CONSTRAINT \"%1\"?").arg(constraint)))
            return;
        const QString table = selected_;
        runDefinition(QStringLiteral("ALTER TABLE ") + q(table) + QStringLiteral(" DROP CONSTRAINT ") + q(constraint),
                      QStringLiteral("Constraint \"%1\" dropped").arg(constraint), [this, table] { select(table); });
    }

    std::shared_ptr<DevSessionHandle> session_;
    QLabel* error_ = nullptr;
    QListWidget* tables_ = nullptr;
    QLabel* selectHint_ = nullptr;
    QWidget* detail_ = nullptr;
    QListWidget* columns_ = nullptr;
    QListWidget* constraints_ = nullptr;
    QString selected_;
};

}  // namespace

// ---------------------------------------------------------------------------

std::shared_ptr<DevDbSession> DevSessionHandle::get()
{
    // Opens the session on first use, under the mutex, so concurrent workers all share one
    // instance. If opening throws, nothing is stored and the next call tries again. The returned
    // shared_ptr keeps the session alive for its caller even if close() runs meanwhile.
    std::lock_guard lock(mutex_);
    if (!session_) session_ = DevDbSession::open();
    return session_;
}

// Takes the session out under the lock and closes it after the lock is released, so a concurrent
// get() is not held up by the close. Once closed, a later get() opens a new session. A second
// close finds nothing to do.
void DevSessionHandle::close()
{
    std::shared_ptr<DevDbSession> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(session_);
    }
    if (session) session->close();
}

// Modal password dialog. The trailing eye action toggles between hidden and plain echo and swaps
// its icon to match.
DeveloperGateDialog::DeveloperGateDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("developerGate"));
    setModal(true);
    setWindowTitle(QStringLiteral("Developer Access"));
    setStyleSheet(screenStyle());
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    auto* lock = new QLabel(this);
    lock->setPixmap(ui::pixmap(ui::Icon::lock, dev::accent, 22));
    title->addWidget(lock);
    auto* heading = new QLabel(QStringLiteral("Developer Access"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    title->addWidget(heading, 1);
    layout->addLayout(title);
    layout->addWidget(new QLabel(QStringLiteral("Enter the developer password to continue."), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("developerPassword"));
    field_->setPlaceholderText(QStringLiteral("Password"));
    field_->setEchoMode(QLineEdit::Password);
    QAction* eye = field_->addAction(ui::icon(ui::Icon::visibilityOff, dev::muted, 18), QLineEdit::TrailingPosition);
    connect(eye, &QAction::triggered, this, [this, eye] {
        const bool hidden = field_->echoMode() == QLineEdit::Password;
        field_->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(ui::icon(hidden ? ui::Icon::visibility : ui::Icon::visibilityOff, dev::muted, 18));
    });
    layout->addWidget(field_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("developerPasswordError"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(dev::failure.name()));
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = devButton(QStringLiteral("Cancel"), ui::Icon::arrowBack, dev::muted, this);
    cancel->setObjectName(QStringLiteral("developerCancel"));
    unlock_ = devButton(QStringLiteral("Unlock"), ui::Icon::lock, dev::accent, this);
    unlock_->setObjectName(QStringLiteral("developerUnlock"));
    buttons->addWidget(cancel);
    buttons->addWidget(unlock_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(unlock_, &QPushButton::clicked, this, &DeveloperGateDialog::submit);
    connect(field_, &QLineEdit::returnPressed, this, &DeveloperGateDialog::submit);
    field_->setFocus();
}

// An Unlocked outcome closes the dialog as accepted. Any other outcome clears the field, shows a
// message and disables Unlock for waitMs. The seconds shown are rounded up: 1500 ms gives
// (1500+999)/1000 = 2 s, and 1000 ms gives 1 s.
void DeveloperGateDialog::submit()
{
    DeveloperAccess& access = DeveloperAccess::instance();
    const DeveloperAccess::Outcome outcome = access.attempt(field_->text());
    if (outcome == DeveloperAccess::Outcome::Unlocked) {
        accept();
        return;
    }
    field_->clear();
    const qint64 wait = access.waitMs();
    error_->setText(outcome == DeveloperAccess::Outcome::Waiting
                        ? QStringLiteral("Incorrect password. Wait %1 s before trying again.").arg((wait + 999) / 1000)
                        : QStringLiteral("Incorrect password"));
    error_->show();
    // The next try is taken only after the wait; the button says so.
    unlock_->setEnabled(false);
    QPointer<QPushButton> button(unlock_);
    // A negative wait is clamped to 0, so the button comes back on the next event loop pass. Both
    // the timer's context and the QPointer tie the callback to the button's lifetime.
    QTimer::singleShot(int(qMax<qint64>(wait, 0)), unlock_, [button] {
        if (button) button->setEnabled(true);
    });
}

// Escape is swallowed. Other keys, Enter included, keep their default dialog handling.
void DeveloperGateDialog::keyPressEvent(QKeyEvent* event)
{
    // Only "Cancel" closes the gate.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Replaces all three hooks together. Passing empty functions restores the real file dialogs and
// message box.
void DevDbScreen::setDialogsForTesting(SavePathChooser save, OpenPathChooser open, Confirmation confirm)
{
    saveChooser() = std::move(save);
    openChooser() = std::move(open);
    confirmer() = std::move(confirm);
}

// One session handle is created here and shared by the three tabs, which appear in the order
// Tables, Schema, SQL. WA_StyledBackground lets the style sheet paint this plain widget's
// background.
DevDbScreen::DevDbScreen(QWidget* parent) : QWidget(parent), session_(std::make_shared<DevSessionHandle>())
{
    setObjectName(QStringLiteral("devDbScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(screenStyle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("devAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#devAppBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(dev::surface.name(), dev::border.name()));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 10, 16, 10);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("devBack"));
    back->setIcon(ui::icon(ui::Icon::arrowBack, dev::text, 20));
    back->setAutoRaise(true);
    barLayout->addWidget(back);
    auto* icon = new QLabel(bar);
    icon->setPixmap(ui::pixmap(ui::Icon::computer, dev::accent, 22));
    barLayout->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("DB Manager"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    barLayout->addWidget(title);
    barLayout->addWidget(typeBadge(QStringLiteral("INTERNAL"), dev::failure, bar));
    barLayout->addStretch();
    layout->addWidget(bar);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("devTabs"));
    tabs_->setDocumentMode(true);
    tabs_->addTab(new TableBackupTab(session_, tabs_), ui::icon(ui::Icon::layers, dev::text, 16), QStringLiteral("Tables"));
    tabs_->addTab(new SchemaEditorTab(session_, tabs_), ui::icon(ui::Icon::category, dev::text, 16), QStringLiteral("Schema"));
    tabs_->addTab(new SqlRunnerTab(session_, tabs_), ui::icon(ui::Icon::computer, dev::text, 16), QStringLiteral("SQL"));
    layout->addWidget(tabs_, 1);
    // The screen does not close itself; the back button only emits closeRequested for the host to
    // act on.
    connect(back, &QToolButton::clicked, this, &DevDbScreen::closeRequested);
}

DevDbScreen::~DevDbScreen()
{
    // Whatever a statement left open is rolled back; off the UI thread, since
    // a statement may still be running.
    auto session = session_;
    // The lambda's own copy of the handle keeps the session alive after the screen is destroyed,
    // until the worker has closed it.
    quill::runOnWorker([session] { session->close(); });
}

// Shows the gate first. Only when the gate is accepted, the context widget still exists, and
// takeUnlock() confirms an unlock is the manager window built. takeUnlock is evaluated last, so it
// is consumed only when the first two checks pass. Both dialogs delete themselves on close.
void openDevDbScreen(QWidget* context)
{
    QPointer<QWidget> view(context);
    if (!view) return;
    auto* gate = new DeveloperGateDialog(view->window());
    gate->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(gate, &QDialog::finished, gate, [view](int result) {
        if (result != QDialog::Accepted || !view || !DeveloperAccess::instance().takeUnlock()) return;
        auto* page = new QDialog(view->window());
        page->setObjectName(QStringLiteral("devDbPage"));
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowTitle(QStringLiteral("DB Manager"));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new DevDbScreen(page);
        layout->addWidget(screen);
        // Back accepts the page, which deletes it together with the screen, and the screen's
        // destructor then closes the session.
        QObject::connect(screen, &DevDbScreen::closeRequested, page, &QDialog::accept);
        // The page takes the size of the calling window and opens with open(), so this function
        // returns without blocking.
        page->resize(view->window()->size());
        page->open();
    });
    gate->open();
}

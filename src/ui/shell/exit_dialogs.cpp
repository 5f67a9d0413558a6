/*
 * Builds the two dialogs of the exit flow: ExitDialog asks how to leave and records the answer,
 * and ExitBackupProgressDialog shows an endless busy bar with a cycling message while the backup
 * runs. Every ExitDialog button closes through accept(), so the caller has to read choice(), which
 * stays None if the dialog closes without a button.
 */
#include "ui/shell/exit_dialogs.h"

#include "core/l10n/app_localizations.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ExitDialog::ExitDialog(QWidget* parent) : QDialog(parent)
{
    const AppLocalizations& l10n = AppLocalizations::of();
    setObjectName(QStringLiteral("exitDialog"));
    setWindowTitle(l10n.exitAppPromptTitle());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(l10n.exitAppPromptTitle(), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Create a local database and configuration backup before exiting?"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto add = [&](const QString& text, const char* name, ExitChoice answer, bool filled) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        if (!filled) b->setProperty("flat", true);
        // No button is auto-default, so pressing Enter does not choose an answer.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, answer] {
            choice_ = answer;
            accept();
        });
        buttons->addWidget(b);
        return b;
    };
    add(l10n.cancel(), "exitCancel", ExitChoice::Cancel, false);
    add(l10n.exitWithoutSaving(), "exitOnly", ExitChoice::ExitOnly, false);
    add(l10n.backupThenExit(), "exitBackup", ExitChoice::Backup, true);
    layout->addLayout(buttons);
}

QStringList ExitBackupProgressDialog::messages()
{
    return {QStringLiteral("Preparing database backup..."), QStringLiteral("Exporting latest records..."),
            QStringLiteral("Saving configuration sidecar..."), QStringLiteral("Finalizing before exit...")};
}

ExitBackupProgressDialog::ExitBackupProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exitBackupProgress"));
    setModal(true);
    // With the close button gone and reject() emptied in the header, the dialog closes only when
    // code closes it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* row = new QHBoxLayout(this);
    auto* spinner = new QProgressBar(this);
    // A 0..0 range turns the bar into a busy indicator with no progress value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(28, 28);
    row->addWidget(spinner);
    row->addSpacing(14);
    message_ = new QLabel(messages().first(), this);
    message_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    row->addWidget(message_);
    timer_.setInterval(1300);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Advances every 1.3 seconds and wraps: with four messages the index runs 0, 1, 2, 3, 0.
        index_ = (index_ + 1) % int(messages().size());
        message_->setText(messages().at(index_));
    });
    timer_.start();
}

QString ExitBackupProgressDialog::currentMessage() const
{
    return message_->text();
}

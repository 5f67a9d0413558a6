/*
 * Builds a window with a wrapping status label and a Retry button, then checks the database by
 * asking it for its current name. On success the label shows that name with the host and port from
 * the connection settings; on any std::exception it shows the friendly form of the error message.
 */
#include "ui/database_status_window.h"

#include "core/database/database_connection_messages.h"
#include "core/database/database_helper.h"

#include <QPushButton>
#include <QVBoxLayout>

DatabaseStatusWindow::DatabaseStatusWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Quillmark"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setObjectName(QStringLiteral("databaseStatus"));
    auto* retry = new QPushButton(QStringLiteral("Retry"), this);
    layout->addWidget(status_);
    layout->addWidget(retry);
    connect(retry, &QPushButton::clicked, this, &DatabaseStatusWindow::refresh);
    resize(480, 160);
    // The first check runs at once, so the label is filled before the window is shown; Retry
    // repeats the same check.
    refresh();
}

void DatabaseStatusWindow::refresh()
{
    // The query, the settings read and the label text all sit in one try, so a throw at any step
    // leaves the friendly message and no partial text.
    try {
        auto connection = DatabaseHelper::getConnection();
        const QString db = connection->execute(QStringLiteral("SELECT current_database()")).scalar().toString();
        const auto settings = DatabaseHelper::getConnectionSettings();
        status_->setText(QStringLiteral("Connected to database \"%1\" at %2:%3.")
                             .arg(db, settings.value(QStringLiteral("host")), settings.value(QStringLiteral("port"))));
    } catch (const std::exception& error) {
        status_->setText(DatabaseConnectionMessages::friendly(QString::fromUtf8(error.what())));
    }
}

#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class ReadyDatabasesState;
struct ReadyDatabaseFile;
namespace ui { class EmptyState; class Spinner; }

// The settings page that adds a ready-made product catalogue to the store.
class ReadyDatabasesSettings : public QWidget
{
    Q_OBJECT
public:
    explicit ReadyDatabasesSettings(QWidget* parent = nullptr);

    ReadyDatabasesState* state() const { return state_; }
    // The progress text of a stage name, in the active language.
    static QString statusLabel(const QString& stage);

    // Tests answer the confirmation themselves (true: add).
    using Confirmation = std::function<bool(QWidget* parent, const QString& displayName)>;
    static void setConfirmationForTesting(Confirmation confirm);

    void install(const ReadyDatabaseFile& file);

private:
    void render();

    ReadyDatabasesState* state_ = nullptr;
    QToolButton* refresh_ = nullptr;
    ui::Spinner* refreshSpinner_ = nullptr;
    QStackedLayout* content_ = nullptr;
    ui::EmptyState* empty_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
};

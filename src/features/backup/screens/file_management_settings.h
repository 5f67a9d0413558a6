#pragma once

#include <QWidget>
#include <functional>

class FileManagementState;
class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;
namespace ui { class EmptyState; class Pill; }

// The settings page that lists the files packaged with the program and
// copies one into the Downloads folder or prints it.
class FileManagementSettings : public QWidget
{
    Q_OBJECT
public:
    explicit FileManagementSettings(QWidget* parent = nullptr);

    FileManagementState* state() const { return state_; }
    QListView* list() const { return list_; }

    // The print flow: given the PDF bytes, prints them or throws. Tests
    // replace the printer dialog with their own.
    using PrintFlow = std::function<void(QWidget* parent, const QByteArray& pdf)>;
    static void setPrintFlowForTesting(PrintFlow flow);

    void downloadFile(const QString& key);
    void printFile(const QString& key);

private:
    void render();

    FileManagementState* state_ = nullptr;
    ui::Pill* count_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QListView* list_ = nullptr;
    ui::EmptyState* empty_ = nullptr;
    QLabel* errorText_ = nullptr;
};

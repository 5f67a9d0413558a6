#pragma once

#include "core/models/document.h"

#include <QByteArray>
#include <QDialog>
#include <optional>

class QCheckBox;
class QVBoxLayout;

// The status dialog and the kind dialog of the detail screen: the moves the
// workflow allows, and, for an administrator with the correction switch on,
// every other status or kind to apply in place. A tap on a row closes it
// with that choice.
class ChoiceListDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Status, Type };

    ChoiceListDialog(Kind kind, const DocumentBase& document, bool mayCorrect, bool adminMode, QWidget* parent = nullptr);

    std::optional<DocumentStatus> chosenStatus() const { return status_; }
    std::optional<DocumentType> chosenType() const { return type_; }
    bool chosenForce() const { return force_; }
    QCheckBox* adminSwitch() const { return switch_; }
    // The rows shown, as their object names ("status_paid", "admin_type_quote").
    QStringList rowNames() const;
    void chooseStatus(DocumentStatus status, bool force);
    void chooseType(DocumentType type, bool force);

signals:
    void adminModeChanged(bool on);

private:
    void rebuild();

    Kind kind_;
    DocumentBase document_;
    bool mayCorrect_;
    bool adminMode_;
    QVBoxLayout* rows_ = nullptr;
    QCheckBox* switch_ = nullptr;
    std::optional<DocumentStatus> status_;
    std::optional<DocumentType> type_;
    bool force_ = false;
};

// "Convert directly" or "Edit before convert".
class ConversionChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Answer { Cancel, Direct, Edit };
    explicit ConversionChoiceDialog(const QString& targetLabel, QWidget* parent = nullptr);
    Answer answer() const { return answer_; }
    void answerWith(Answer answer);

private:
    Answer answer_ = Answer::Cancel;
};

class ExportOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Choice { None, Pdf, Csv };
    explicit ExportOptionsDialog(QWidget* parent = nullptr);
    Choice choice() const { return choice_; }
    void choose(Choice choice);

private:
    Choice choice_ = Choice::None;
};

// The A4 printout on screen, with the button that hands it to the printer.
class DocumentPrintPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentPrintPreviewDialog(const QByteArray& pdf, QWidget* parent = nullptr);
    int pageCount() const { return pages_; }

private:
    int pages_ = 0;
};

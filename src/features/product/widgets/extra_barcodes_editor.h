#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QLabel;
class QVBoxLayout;

// A list of alternative barcodes, one field each. Enter in a field checks
// it against the other fields of the same list, then moves to the next
// field (adding one after the last), so a wedge scanner fills them in a row.
class ExtraBarcodesEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ExtraBarcodesEditor(const QStringList& codes = {}, QWidget* parent = nullptr);

    QList<QLineEdit*> fields() const { return fields_; }
    // The trimmed, non-empty codes in field order.
    QStringList codes() const;
    void setCodes(const QStringList& codes);
    void addField();
    void removeField(int position);
    void enterField(int position);

signals:
    void duplicateEntered(const QString& code);
    void scanRequested(int position);

private:
    void rebuild();

    QList<QLineEdit*> fields_;
    QVBoxLayout* rows_;
    QLabel* title_;
    QPushButton* first_;
    QPushButton* another_;
};

#pragma once

#include "features/settings/models/settings_draft.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;
class SettingsDropdownField;
class SettingsTextField;
class SettingsSwitchTile;

// The sample invoice of the invoice page, built from the fields as typed.
struct InvoicePreview
{
    QString companyName;  // "—" when empty
    QString address;      // empty: no line
    QString nif;
    QString nis;
    QString townLine;     // wilaya, ", ", country ("Algeria" when empty)
    QString vatRate;      // the VAT field, "19" when empty
    QString subtotal, vat, total;  // the summary lines, computed from the sample lines
    QString thanks;

    static InvoicePreview from(const SettingsDraft& draft);
};

// The 58 wilayas, in their official order.
const QStringList& wilayaNames();

// The invoice page: the company's legal and tax identity, contact texts,
// receipt margins, the document archive and a sample invoice.
class FactureSettings : public QWidget
{
    Q_OBJECT
public:
    explicit FactureSettings(QWidget* parent = nullptr);

    void setDraft(const SettingsDraft& draft);
    void setPreviewOpen(bool open);
    bool isPreviewOpen() const { return previewOpen_; }

    SettingsTextField* field(const QString& name) const { return fields_.value(name); }
    SettingsDropdownField* wilayaField() const { return wilaya_; }
    QWidget* previewBox() const { return previewBox_; }
    QStringList previewTexts() const;
    QString partyFirstSubtitle() const;

    // The folder chooser (tests replace it): title, start folder; empty: cancelled.
    static std::function<QString(QWidget*, const QString&, const QString&)>& folderChooser();

signals:
    void textEdited(const QString& field, const QString& text);
    void archiveRootPicked(const QString& path);
    void partyFirstChanged(bool on);
    void wilayaChanged(const QString& name);
    void saveRequested();

private:
    void rebuildPreview();
    void chooseFolder();

    SettingsDraft draft_;
    bool previewOpen_ = false;
    QHash<QString, SettingsTextField*> fields_;
    SettingsDropdownField* wilaya_ = nullptr;
    SettingsSwitchTile* partyFirst_ = nullptr;
    QLabel* partyFirstSub_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
};

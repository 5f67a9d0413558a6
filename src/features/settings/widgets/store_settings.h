/*
 * Declares the store settings page, a widget filled from a SettingsDraft through setDraft that
 * turns each user action into one of its signals and leaves saving to whoever listens. The inner
 * widgets are kept as pointers, with text fields looked up by name and option tiles by an integer
 * key. The accessors expose them so callers can reach them directly. The logo picker is a
 * replaceable static function, so the file dialog can be swapped for any function that returns a
 * path, or an empty string for a cancel.
 */
#pragma once

#include "features/settings/models/settings_draft.h"
#include "features/settings/providers/settings_provider.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;
class SettingsTextField;
class SettingsSwitchTile;
class QAbstractButton;

// The store page: name, logo, the store options, social links and phone
// numbers. It shows the values it is given and reports every action.
class StoreSettings : public QWidget
{
    Q_OBJECT
public:
    explicit StoreSettings(QWidget* parent = nullptr);

    void setDraft(const SettingsDraft& draft);

    // The picker of the logo image (tests replace it); empty: cancelled.
    static std::function<QString(QWidget*)>& imagePicker();

    // Gives nullptr when no field was registered under that name, because QHash::value returns a
    // default-constructed pointer for a missing key.
    SettingsTextField* field(const QString& name) const { return fields_.value(name); }
    QWidget* paymentSelector() const { return paymentBox_; }
    QLabel* sharedCashierNote() const { return ownRegisterNote_; }
    QList<QAbstractButton*> phoneChips() const;
    QAbstractButton* removeLogoButton() const { return removeLogo_; }
    QLabel* logoCaption() const { return logoCaption_; }

signals:
    void textEdited(const QString& field, const QString& text);
    void saveRequested();
    void logoPicked(const QString& file);
    void logoRemoved();
    void phoneRemoved(const QString& number);
    void phoneAdded();
    // Carries the option together with its new value, and the receiver decides how to store it.
    void optionChanged(SettingsProvider::StoreOption option, const QVariant& value);

private:
    void pickLogo();
    void rebuildPhones(const QStringList& numbers);

    QHash<QString, SettingsTextField*> fields_;
    QLabel* logoPreview_ = nullptr;
    QLabel* logoCaption_ = nullptr;
    QAbstractButton* removeLogo_ = nullptr;
    QHash<int, SettingsSwitchTile*> options_;
    QWidget* paymentBox_ = nullptr;
    QAbstractButton* cashSegment_ = nullptr;
    QAbstractButton* cardSegment_ = nullptr;
    QLabel* ownRegisterNote_ = nullptr;
    QWidget* phoneArea_ = nullptr;
    QList<QAbstractButton*> chips_;
    QStringList shownPhones_;
    QString shownLogo_;
    bool hasShownLogo_ = false;
};

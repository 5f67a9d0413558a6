#pragma once

#include "core/constants/store_details.h"
#include "features/settings/models/settings_draft.h"

#include <QObject>
#include <QString>
#include <functional>

// The state of one settings screen: the edited copy, loaded when the screen
// opens and written as a whole by the save, and the store options that are
// written at once, one field at a time. Work runs on workers; the answers
// are applied on the UI thread. changed() follows every change of the copy
// or of the flags.
class SettingsProvider : public QObject
{
    Q_OBJECT
public:
    // The store options written at once.
    enum class StoreOption { CosmetiqueStore, SystemNegative, DefaultPaymentMethod, PosSharedCashier, AutoRemoveMoney };

    explicit SettingsProvider(QObject* parent = nullptr);

    const SettingsDraft& draft() const { return draft_; }
    bool isLoading() const { return isLoading_; }
    bool isSaving() const { return isSaving_; }

    // Changes the copy and notifies.
    void edit(const std::function<void(SettingsDraft&)>& change);
    // Changes the copy without notifying (typing in a field).
    SettingsDraft& editQuietly() { return draft_; }

    void load();
    // Starts the common save; a second call while one runs does nothing.
    // saveFinished() reports the outcome.
    void save();
    // Keeps the option in the copy and writes that one field.
    void setStoreOption(StoreOption option, const QVariant& value);
    // Writes the background image path of the store profile alone.
    void storeBackgroundPath(const QString& path);

    // Adds the typed number to the list; false when the field is empty.
    bool addTypedPhone();
    void removePhone(const QString& number);

signals:
    void changed();
    void loadFinished(const QString& error);
    // ok false: message is the error's text (or the refusal to show).
    void saveFinished(bool ok, const QString& message);
    // The save did not start: a typed value cannot be stored (the text says which).
    void saveRefused(const QString& message);
    void storeWriteFailed(const QString& message);

private:
    void writeStoreFields(const StoreDetailsUpdate& changes);

    SettingsDraft draft_;
    bool isLoading_ = true;
    bool isSaving_ = false;
};

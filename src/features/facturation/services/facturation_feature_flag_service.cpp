/*
 * Stores the flag as a boolean in the shared preferences under kKey; an absent value reads as off,
 * and setEnabled can only write true.
 */
#include "features/facturation/services/facturation_feature_flag_service.h"

#include "core/services/shared_preferences_service.h"

#include <QString>

bool FacturationFeatureFlagService::isEnabled() const
{
    return SharedPreferencesService::instance().getBool(QString::fromLatin1(kKey)).value_or(false);
}

void FacturationFeatureFlagService::setEnabled() const
{
    SharedPreferencesService::instance().setBool(QString::fromLatin1(kKey), true);
}

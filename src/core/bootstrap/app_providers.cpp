/*
 * Keeps one process-wide AppProviders, created on the heap and never deleted, which builds its
 * PosProvider only when it is first asked for.
 */
#include "core/bootstrap/app_providers.h"

#include "features/pos/providers/pos_provider.h"

AppProviders& AppProviders::instance()
{
    static AppProviders* providers = new AppProviders;
    return *providers;
}

AppProviders::AppProviders() = default;
AppProviders::~AppProviders() = default;

PosProvider& AppProviders::posProvider()
{
    if (!posProvider_) posProvider_ = std::make_unique<PosProvider>();
    return *posProvider_;
}

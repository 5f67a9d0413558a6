#include "features/onboarding/services/onboarding_service.h"

#include "core/constants/store_details.h"
#include "core/constants/store_features.h"
#include "core/services/shared_preferences_service.h"
#include "core/services/store_logo_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <functional>
#include <stdexcept>

namespace {

const QString kDoneKey = QStringLiteral("onboarding_done");

// Runs work on the application's thread and waits for it; its exception is
// rethrown here.
void onAppThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

bool shouldShowOnboarding()
{
    try {
        return SharedPreferencesService::instance().getBool(kDoneKey) != std::optional<bool>(true);
    } catch (const PreferencesError&) {
        return true;  // a value of another kind is not "done"
    }
}

void markOnboardingDone()
{
    if (!SharedPreferencesService::instance().setBool(kDoneKey, true))
        throw std::runtime_error("Failed to store the preference onboarding_done");
}

bool OnboardingService::storeHasProfile()
{
    if (!StoreDetails::isLoaded()) StoreDetails::initialize();
    return StoreDetails::isLoaded() && isOwnProfile(StoreDetails::current());
}

bool OnboardingService::isOwnProfile(StoreProfile profile)
{
    // The logo is left out: this PC may hold a logo file from an earlier store.
    profile.logoPath.reset();
    profile.logoUrl.reset();
    return !profile.isDefault();
}

namespace {

void saveFeatures(const OnboardingAnswers& answers)
{
    const auto feature = [&](const char* key) { return answers.features.value(QLatin1String(key), false); };
    onAppThread([&] {
        StoreFeatures::set({.pos = feature("pos"),
                            .hr = feature("hr"),
                            .delivery = feature("delivery"),
                            .services = feature("services"),
                            .facturation = feature("facturation"),
                            .zakat = feature("zakat")});
    });
}

}  // namespace

void OnboardingService::finish(const OnboardingAnswers& answers)
{
    saveFeatures(answers);
    std::optional<QString> logoPath;
    if (!answers.logoFile.isEmpty()) logoPath = StoreLogoService::persist(answers.logoFile);
    StoreDetails::update(answers.profileUpdate(logoPath));
    onAppThread(markOnboardingDone);
}

void OnboardingService::skipAll(const OnboardingAnswers& answers)
{
    if (storeHasProfile()) {
        // The store's profile stays as it is, but the module switches are
        // this PC's own: those set on the welcome page are kept.
        saveFeatures(answers);
        onAppThread(markOnboardingDone);
        return;
    }
    finish(answers);
}

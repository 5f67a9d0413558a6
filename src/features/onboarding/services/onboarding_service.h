#pragma once

#include "features/onboarding/models/onboarding_answers.h"

// Whether the first-run wizard is due: true until "onboarding_done" is
// stored as true.
bool shouldShowOnboarding();
// Stores "onboarding_done" as true; throws when the preference cannot be
// stored.
void markOnboardingDone();

// The wizard's saving: the module switches, the logo, the store profile,
// then "onboarding_done". Blocking; the preference writes run on the
// application's thread.
class OnboardingService
{
public:
    OnboardingService() = delete;

    // Whether this store already has a profile of its own (not the built-in
    // first row), loading it first when it was not loaded in this run.
    static bool storeHasProfile();
    // Whether a loaded profile differs from the built-in first row.
    static bool isOwnProfile(StoreProfile profile);
    // Saves everything; throws on the first failure, leaving what was done.
    static void finish(const OnboardingAnswers& answers);
    // "Skip all": when the store already has a profile saves the module
    // switches and marks the wizard done, leaving the profile alone;
    // otherwise saves what was entered, as finish does.
    static void skipAll(const OnboardingAnswers& answers);
};

#pragma once

#include "features/onboarding/models/onboarding_answers.h"

#include <QWidget>

class ConfirmPage;
class FacturationPage;
class InvoiceSettingsPage;
class LocationPage;
class OnboardingBottomBar;
class OnboardingSidebar;
class OnboardingTopBar;
class QStackedWidget;
class StoreInfoPage;
class WelcomePage;

// The first-run setup of a desktop installation: six pages (modules, store
// information, location, fiscal identifiers, invoice settings, review) and a
// finish that saves the module switches, the logo and the store profile,
// then records "onboarding_done". Every field is optional.
//
// The desktop home shows it as a full page while shouldShow() is true and
// closes it on finished().
class OnboardingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget* parent = nullptr);

    // Whether the wizard is due on this PC ("onboarding_done" not true).
    static bool shouldShow();

    int currentStep() const { return step_; }
    bool isSaving() const { return saving_; }
    // What the wizard would save now.
    OnboardingAnswers answers() const;

    // Takes a picked image as the logo (copied only by the finish).
    void setLogoFile(const QString& path);

    OnboardingSidebar* sidebar() const { return sidebar_; }
    OnboardingTopBar* topBar() const { return topBar_; }
    OnboardingBottomBar* bottomBar() const { return bottomBar_; }
    WelcomePage* welcomePage() const { return welcome_; }
    StoreInfoPage* storeInfoPage() const { return storeInfo_; }
    LocationPage* locationPage() const { return location_; }
    FacturationPage* facturationPage() const { return facturation_; }
    InvoiceSettingsPage* invoiceSettingsPage() const { return invoice_; }
    ConfirmPage* confirmPage() const { return confirm_; }

    static constexpr int stepCount = 6;

public slots:
    void next();
    void prev();
    void jumpTo(int index);
    void skipAll();

signals:
    // After a successful finish.
    void finished();

private:
    void showStep(int step);
    void refreshBars();
    void refreshReview();
    void refreshLocation();
    void startSaving(bool skipping);
    void pickLogo();
    void addPhone();
    void removePhone(const QString& phone);
    void chooseWilaya(int index);
    void chooseCommune(int index);
    void loadWilayas();
    void prefillFromProfile();

    int step_ = 0;
    bool saving_ = false;
    QMap<QString, bool> features_;
    QStringList phones_;
    QString logoFile_;
    QString storedLogo_;
    QList<Wilaya> wilayas_;
    std::optional<Wilaya> wilaya_;
    std::optional<Commune> commune_;
    QList<Commune> communes_;
    QString storedWilaya_;

    OnboardingSidebar* sidebar_;
    OnboardingTopBar* topBar_;
    OnboardingBottomBar* bottomBar_;
    QStackedWidget* pages_;
    WelcomePage* welcome_;
    StoreInfoPage* storeInfo_;
    LocationPage* location_;
    FacturationPage* facturation_;
    InvoiceSettingsPage* invoice_;
    ConfirmPage* confirm_;
};

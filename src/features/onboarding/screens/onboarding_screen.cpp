/*
 * Drives the first-run wizard: a sidebar and top and bottom bars surround a stack of six pages.
 * The screen holds what the pages do not (module switches, phone list, logo choice, wilaya and
 * commune), and answers() reads the rest back from the page fields. Navigation goes through
 * showStep, which also rebuilds the review when it reaches the last step. Finishing or skipping
 * copies the answers and runs the blocking OnboardingService call on a pool thread. Success is
 * reported through finished() and failure through a message bar. The wilaya list also loads on a
 * pool thread, and a stored wilaya name is matched once it arrives.
 */
#include "features/onboarding/screens/onboarding_screen.h"

#include "core/constants/store_details.h"
#include "features/onboarding/services/onboarding_service.h"
#include "ui/widgets/message_bar.h"
#include "features/onboarding/widgets/onboarding_bars.h"
#include "features/onboarding/widgets/onboarding_pages.h"
#include "features/onboarding/widgets/onboarding_sidebar.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

OnboardingScreen::OnboardingScreen(QWidget* parent)
    : QWidget(parent), features_(OnboardingAnswers::currentFeatures())
{
    setObjectName(QStringLiteral("onboardingScreen"));
    setAutoFillBackground(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new OnboardingSidebar;
    row->addWidget(sidebar_);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new OnboardingTopBar;
    column->addWidget(topBar_);
    pages_ = new QStackedWidget;
    welcome_ = new WelcomePage;
    storeInfo_ = new StoreInfoPage;
    location_ = new LocationPage;
    facturation_ = new FacturationPage;
    invoice_ = new InvoiceSettingsPage;
    confirm_ = new ConfirmPage;
    // Stack order is step order: index 0 is the welcome page and index stepCount - 1 is the review
    // page.
    for (QWidget* page : std::initializer_list<QWidget*>{welcome_, storeInfo_, location_, facturation_, invoice_, confirm_})
        pages_->addWidget(page);
    column->addWidget(pages_, 1);
    bottomBar_ = new OnboardingBottomBar;
    column->addWidget(bottomBar_);
    row->addLayout(column, 1);

    connect(sidebar_, &OnboardingSidebar::jumpRequested, this, &OnboardingScreen::jumpTo);
    connect(topBar_, &OnboardingTopBar::skipRequested, this, &OnboardingScreen::skipAll);
    connect(bottomBar_, &OnboardingBottomBar::skipRequested, this, &OnboardingScreen::skipAll);
    connect(bottomBar_, &OnboardingBottomBar::nextRequested, this, &OnboardingScreen::next);
    connect(bottomBar_, &OnboardingBottomBar::backRequested, this, &OnboardingScreen::prev);
    // features_ is the source of truth, and the page is redrawn from it after each toggle.
    connect(welcome_, &WelcomePage::featureToggled, this, [this](const QString& key, bool on) {
        features_[key] = on;
        welcome_->setFeatures(features_);
    });
    connect(storeInfo_, &StoreInfoPage::pickLogoRequested, this, &OnboardingScreen::pickLogo);
    connect(storeInfo_, &StoreInfoPage::addPhoneRequested, this, &OnboardingScreen::addPhone);
    connect(storeInfo_, &StoreInfoPage::removePhoneRequested, this, &OnboardingScreen::removePhone);
    connect(location_, &LocationPage::wilayaChosen, this, &OnboardingScreen::chooseWilaya);
    connect(location_, &LocationPage::communeChosen, this, &OnboardingScreen::chooseCommune);

    // This is set before the prefill, so a stored profile's rate replaces it while a fresh store
    // keeps 19.
    invoice_->tva->setText(QStringLiteral("19"));
    prefillFromProfile();
    welcome_->setFeatures(features_);
    // These calls come after the prefill, so the page shows the stored phones and logo.
    storeInfo_->setPhones(phones_);
    storeInfo_->setLogo(storedLogo_);
    // The load starts after the prefill, so storedWilaya_ already holds the stored name when the
    // list arrives.
    loadWilayas();
    showStep(0);
}

bool OnboardingScreen::shouldShow()
{
    return shouldShowOnboarding();
}

// A store that already has its profile (a later terminal of the same store)
// starts from it, so that finishing writes it back as it was.
void OnboardingScreen::prefillFromProfile()
{
    if (!StoreDetails::isLoaded()) return;
    const StoreProfile profile = StoreDetails::current();
    // A profile that is only the built-in first row is not used, and the fields stay empty.
    if (!OnboardingService::isOwnProfile(profile)) return;
    // With an empty wilaya list the stored name stays in storedWilaya; loadWilayas matches it once
    // the list is loaded.
    const OnboardingAnswers a = OnboardingAnswers::fromProfile(profile, {});
    storeInfo_->name->setText(a.name);
    storeInfo_->raisonSociale->setText(a.raisonSociale);
    storeInfo_->email->setText(a.email);
    storeInfo_->activity->setText(a.activity);
    phones_ = a.phones;
    location_->street->setText(a.street);
    location_->postalCode->setText(a.postalCode);
    storedWilaya_ = a.storedWilaya;
    facturation_->nif->setText(a.nif);
    facturation_->nis->setText(a.nis);
    facturation_->articleNumber->setText(a.articleNumber);
    facturation_->tradeRegister->setText(a.tradeRegister);
    facturation_->artisanCard->setText(a.artisanCard);
    facturation_->employees->setText(a.employees);
    invoice_->tva->setText(a.tva);
    invoice_->bankAccount->setText(a.bankAccount);
    invoice_->thanksFacture->setPlainText(a.thanksFacture);
    invoice_->thanksReceipt->setPlainText(a.thanksReceipt);
    // This is kept apart from logoFile_ because it is only shown; finishing copies a logo only
    // when a new file was picked.
    storedLogo_ = profile.logoPath.value_or(QString());
}

OnboardingAnswers OnboardingScreen::answers() const
{
    OnboardingAnswers a;
    a.features = features_;
    a.name = storeInfo_->name->text();
    a.raisonSociale = storeInfo_->raisonSociale->text();
    a.email = storeInfo_->email->text();
    a.activity = storeInfo_->activity->text();
    a.phones = phones_;
    a.logoFile = logoFile_;
    a.street = location_->street->text();
    a.postalCode = location_->postalCode->text();
    a.wilaya = wilaya_;
    a.commune = commune_;
    // The stored name is passed on only while no wilaya is chosen, so a choice replaces it.
    if (!wilaya_) a.storedWilaya = storedWilaya_;
    a.nif = facturation_->nif->text();
    a.nis = facturation_->nis->text();
    a.articleNumber = facturation_->articleNumber->text();
    a.tradeRegister = facturation_->tradeRegister->text();
    a.artisanCard = facturation_->artisanCard->text();
    a.employees = facturation_->employees->text();
    a.tva = invoice_->tva->text();
    a.bankAccount = invoice_->bankAccount->text();
    a.thanksFacture = invoice_->thanksFacture->toPlainText();
    a.thanksReceipt = invoice_->thanksReceipt->toPlainText();
    return a;
}

void OnboardingScreen::showStep(int step)
{
    step_ = step;
    // The review is rebuilt on each arrival at the last step, so it reflects edits made on earlier
    // pages.
    if (step_ == stepCount - 1) refreshReview();
    pages_->setCurrentIndex(step_);
    sidebar_->setCurrentStep(step_);
    refreshBars();

    // Each page fades in.
    auto* effect = new QGraphicsOpacityEffect(pages_);
    effect->setOpacity(0);
    // Installing a new effect makes the widget delete the previous one, together with its
    // animation, so a quick second step cuts the older fade short.
    pages_->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(280);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The guard detects an effect already deleted by a later step; only the effect still installed
    // is removed once its fade ends.
    QPointer<QGraphicsOpacityEffect> guard(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, guard] {
        if (guard && pages_->graphicsEffect() == guard) pages_->setGraphicsEffect(nullptr);
    });
    animation->start();
}

void OnboardingScreen::next()
{
    // On the last step, Next means finish instead of moving on.
    if (step_ == stepCount - 1) {
        startSaving(false);
        return;
    }
    showStep(step_ + 1);
}

void OnboardingScreen::prev()
{
    if (step_ == 0) return;
    showStep(step_ - 1);
}

void OnboardingScreen::jumpTo(int index)
{
    // Only earlier steps can be jumped to; the current or a later index is ignored.
    if (index >= 0 && index < step_) showStep(index);
}

void OnboardingScreen::skipAll()
{
    startSaving(true);
}

void OnboardingScreen::refreshBars()
{
    topBar_->setSaving(saving_);
    bottomBar_->setState(step_, stepCount, saving_);
}

void OnboardingScreen::refreshReview()
{
    const OnboardingAnswers a = answers();
    OnboardingReview review;
    review.name = a.name;
    review.raisonSociale = a.raisonSociale;
    review.email = a.email;
    review.address = a.buildAddress();
    review.wilaya = wilaya_ ? wilaya_->name : storedWilaya_;
    review.nif = a.nif;
    review.nis = a.nis;
    review.articleNumber = a.articleNumber;
    review.tva = a.tva;
    review.bankAccount = a.bankAccount;
    review.phones = phones_;
    // A newly picked file is previewed in place of the stored logo.
    review.logo = logoFile_.isEmpty() ? storedLogo_ : logoFile_;
    review.features = features_;
    confirm_->setReview(review);
}

void OnboardingScreen::startSaving(bool skipping)
{
    // A second request while a save runs is dropped, so finish and skip never run at the same
    // time.
    if (saving_) return;
    saving_ = true;
    refreshBars();
    // The answers are captured by value before the thread starts, so the pool thread never reads
    // the widgets.
    const OnboardingAnswers a = answers();
    using Failure = std::optional<QString>;
    auto* watcher = new QFutureWatcher<Failure>(this);
    // The watcher belongs to this screen, so the finished handler runs on the screen's thread and
    // can update the bars and show the message bar.
    connect(watcher, &QFutureWatcher<Failure>::finished, this, [this, watcher] {
        const Failure failure = watcher->result();
        watcher->deleteLater();
        saving_ = false;
        refreshBars();
        if (!failure) {
            emit finished();
            return;
        }
        // On failure the wizard stays on the same step with saving_ cleared, so Next or Skip can
        // try again.
        ui::MessageBar::show(this, QStringLiteral("Error saving: ") + *failure, ui::MessageBar::Kind::Error, 4000);
    });
    // The service call blocks, so it runs on a pool thread. Every exception is turned into a
    // message string instead of escaping the thread.
    watcher->setFuture(QtConcurrent::run([a, skipping]() -> Failure {
        try {
            if (skipping) OnboardingService::skipAll(a);
            else OnboardingService::finish(a);
            return std::nullopt;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("Unknown error");
        }
    }));
}

void OnboardingScreen::pickLogo()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Store logo"), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    // A cancelled dialog returns an empty path and leaves the current logo.
    if (!path.isEmpty()) setLogoFile(path);
}

void OnboardingScreen::setLogoFile(const QString& path)
{
    logoFile_ = path;
    // An empty path drops the picked file and shows the stored logo again.
    storeInfo_->setLogo(path.isEmpty() ? storedLogo_ : path);
}

void OnboardingScreen::addPhone()
{
    const QString number = storeInfo_->phone->text().trimmed();
    // The number is trimmed first, so " 0555 " and "0555" count as the same. Empty and duplicate
    // numbers are ignored, and the input keeps its text.
    if (number.isEmpty() || phones_.contains(number)) return;
    phones_ << number;
    storeInfo_->phone->clear();
    storeInfo_->setPhones(phones_);
}

void OnboardingScreen::removePhone(const QString& phone)
{
    phones_.removeOne(phone);
    storeInfo_->setPhones(phones_);
}

void OnboardingScreen::chooseWilaya(int index)
{
    // An index outside the loaded list, such as -1 for no selection, changes nothing.
    if (index < 0 || index >= wilayas_.size()) return;
    wilaya_ = wilayas_.at(index);
    // A new wilaya resets the commune and the stored name, and its communes are fetched at once on
    // this thread.
    commune_.reset();
    storedWilaya_.clear();
    communes_ = WilayaService::instance().getCommunesByWilayaId(wilaya_->id);
    refreshLocation();
}

void OnboardingScreen::chooseCommune(int index)
{
    if (index < 0 || index >= communes_.size()) return;
    commune_ = communes_.at(index);
    // The postal code field is overwritten only when the commune has a code.
    if (!commune_->postCode.isEmpty()) location_->postalCode->setText(commune_->postCode);
    refreshLocation();
}

void OnboardingScreen::refreshLocation()
{
    // -1 means no selection. indexOf finds the chosen values by equality, since they are copies
    // taken from these lists.
    location_->setSelection(wilaya_ ? int(wilayas_.indexOf(*wilaya_)) : -1, communes_,
                            commune_ ? int(communes_.indexOf(*commune_)) : -1);
}

void OnboardingScreen::loadWilayas()
{
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        const bool loaded = watcher->result();
        watcher->deleteLater();
        // A failed load leaves wilayas_ as it was, but the page is still given the list.
        if (loaded) wilayas_ = WilayaService::instance().getAllWilayas();
        location_->setWilayas(wilayas_, true);
        if (!storedWilaya_.isEmpty()) {
            OnboardingAnswers a;
            a.storedWilaya = storedWilaya_;
            // A temporary answers object reuses the name matching of adoptStoredWilaya. Without a
            // match the name stays in storedWilaya_, and the review shows it as text.
            a.adoptStoredWilaya(wilayas_);
            if (a.wilaya) {
                wilaya_ = a.wilaya;
                storedWilaya_.clear();
                communes_ = WilayaService::instance().getCommunesByWilayaId(wilaya_->id);
            }
        }
        refreshLocation();
    });
    // Only std::exception is turned into false here.
    watcher->setFuture(QtConcurrent::run([]() -> bool {
        try {
            WilayaService::instance().loadData();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }));
}

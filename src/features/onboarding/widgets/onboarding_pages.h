#pragma once

#include "core/services/wilaya_service.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class FeatureToggleTile;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The six pages of the onboarding wizard. They show what the wizard hands
// them and report the user's actions; the text fields are read by the wizard.

// A page: a vertically scrolling column with the page's heading and cards.
class OnboardingPage : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingPage(QWidget* parent = nullptr);

protected:
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};

class WelcomePage : public OnboardingPage
{
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);
    void setFeatures(const QMap<QString, bool>& features);
    QLabel* countLabel() const { return count_; }
    FeatureToggleTile* tile(const QString& key) const;

signals:
    void featureToggled(const QString& key, bool on);

private:
    QLabel* count_;
    QList<FeatureToggleTile*> tiles_;
};

class StoreInfoPage : public OnboardingPage
{
    Q_OBJECT
public:
    explicit StoreInfoPage(QWidget* parent = nullptr);
    // The logo image shown (a picked file or the stored logo); empty: none.
    void setLogo(const QString& path);
    void setPhones(const QStringList& phones);

    QLineEdit* name;
    QLineEdit* raisonSociale;
    QLineEdit* activity;
    QLineEdit* email;
    QLineEdit* phone;
    QPushButton* logoBox;
    QPushButton* logoButton;
    QPushButton* addPhoneButton;

signals:
    void pickLogoRequested();
    void addPhoneRequested();
    void removePhoneRequested(const QString& phone);

private:
    QWidget* chips_;
    QGridLayout* chipGrid_;
};

class LocationPage : public OnboardingPage
{
    Q_OBJECT
public:
    explicit LocationPage(QWidget* parent = nullptr);
    void setWilayas(const QList<Wilaya>& wilayas, bool loaded);
    // The chosen wilaya (index in the list, -1: none), its communes and the
    // chosen commune (-1: none).
    void setSelection(int wilayaIndex, const QList<Commune>& communes, int communeIndex);

    QLineEdit* street;
    QLineEdit* postalCode;
    QComboBox* wilayaCombo;
    QComboBox* communeCombo;
    QProgressBar* loading;

signals:
    void wilayaChosen(int index);
    void communeChosen(int index);

private:
    QWidget* communeBox_;
};

class FacturationPage : public OnboardingPage
{
    Q_OBJECT
public:
    explicit FacturationPage(QWidget* parent = nullptr);

    QLineEdit* nif;
    QLineEdit* nis;
    QLineEdit* articleNumber;
    QLineEdit* tradeRegister;
    QLineEdit* artisanCard;
    QLineEdit* employees;
};

class InvoiceSettingsPage : public OnboardingPage
{
    Q_OBJECT
public:
    explicit InvoiceSettingsPage(QWidget* parent = nullptr);

    QLineEdit* tva;
    QLineEdit* bankAccount;
    QPlainTextEdit* thanksFacture;
    QPlainTextEdit* thanksReceipt;
};

// What the review page shows.
struct OnboardingReview
{
    QString name;
    QString raisonSociale;
    QString email;
    QString address;
    QString wilaya;
    QString nif;
    QString nis;
    QString articleNumber;
    QString tva;
    QString bankAccount;
    QStringList phones;
    QString logo;
    QMap<QString, bool> features;
};

class ConfirmPage : public OnboardingPage
{
    Q_OBJECT
public:
    explicit ConfirmPage(QWidget* parent = nullptr);
    void setReview(const OnboardingReview& review);
    // The value shown in a row ("Address", "Phones", "TVA", ...).
    QString rowValue(const QString& label) const;
    QString shownName() const;
    // The module titles shown highlighted.
    QStringList highlightedFeatures() const;

private:
    QLabel* thumbnail_;
    QLabel* name_;
    QLabel* raison_;
    QMap<QString, QLabel*> rows_;
    QMap<QString, QLabel*> chips_;
    QStringList highlighted_;
};

#pragma once

#include "features/auth/widgets/login_form_widgets.h"
#include "features/depot/models/depot.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>

class AnimatedLoginButton;
class DynamicGreeting;
class GlassCard;
class GlowBlob;
class LoginErrorCard;
class ModernTextField;
class QComboBox;
class QGraphicsEffect;
class QLabel;
class QTimer;
class QVariantAnimation;
class StoreInfoPanel;
class TinyServerChip;

// The desktop login: makes sure the database answers (starting the local
// server when the last check failed), lists the warehouses, shows and
// changes the server address, and logs a user in. A successful login
// records the session of this PC's terminal, binds the user to a warehouse
// and replaces the screen by "/home". Holding the welcome text for five
// seconds leads, behind a password, to the hidden database settings.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWelcomeHoldMs = 5000;
    static constexpr int kClockMs = 30000;
    static constexpr int kStatusStepMs = 650;

    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

    // Loads the warehouse list and selects its first warehouse.
    void loadDepots();

    LoginButtonPhase loginPhase() const { return loginPhase_; }
    int loginStatusIndex() const { return loginStatusIndex_; }
    const std::optional<QString>& databaseError() const { return databaseError_; }
    const std::optional<Depot>& selectedDepot() const { return selectedDepot_; }
    QString serverLabel() const { return serverLabel_; }
    bool isPreparingDatabase() const { return isPreparingDatabase_; }
    bool isChangingServer() const { return isChangingServer_; }
    bool isHiddenAccessDialogOpen() const { return hiddenAccessDialogOpen_; }

    static QStringList loginStatusTexts();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initServerAndData();
    void loadServerLabel();
    void ensureDatabaseAndLoadDepots();
    void afterDatabaseStart();
    void login();
    void finishLogin();
    void startLoginStatusCycle();
    void stopLoginStatusCycle();
    void startWelcomeTextHold();
    void cancelWelcomeTextHold();
    void openHiddenAccessPasswordDialog();
    void openHiddenSettings();
    void showChangeIpDialog();
    void applyServerAddress(const QString& address);
    void showMessage(const QString& text, bool isError = false);

    QWidget* buildLeftPanel();
    QWidget* buildRightPanel();
    QWidget* buildDepotDropdown(QWidget* parent);
    QWidget* buildInfoCard(QWidget* parent);
    void animatedItem(QWidget* item, int index);
    void onEntranceProgress(double t);
    void onBackgroundTick();
    void onCardHover(const QPointF& position, const QSize& area);
    QColor softPanelColor(const QColor& color, double opacity) const;
    void refreshView();
    void placeOverlays();

    // State.
    bool obscurePassword_ = true;
    std::optional<Depot> selectedDepot_;
    bool isChangingServer_ = false;
    QString serverLabel_;
    std::optional<QString> databaseError_;
    bool isPreparingDatabase_ = false;
    bool welcomeHoldActive_ = false;
    bool hiddenAccessDialogOpen_ = false;
    QDateTime now_;
    LoginButtonPhase loginPhase_ = LoginButtonPhase::Idle;
    int loginStatusIndex_ = 0;
    QPointF pointer_;
    QPointF pointerGlowAt_;
    bool hasPointer_ = false;
    qint64 backgroundMs_ = 0;
    double background_ = 0;       // 0..1..0 over 10 s each way
    double rightBackground_ = 0;  // 0..1..0 over 16 s each way

    // Timers and animations.
    QTimer* welcomeHoldTimer_;
    QTimer* clockTimer_;
    QTimer* loginStatusTimer_;
    QTimer* backgroundTimer_;
    QVariantAnimation* entrance_;
    QList<std::pair<QWidget*, int>> entranceItems_;

    // Views.
    QWidget* content_ = nullptr;
    QWidget* rightPanel_ = nullptr;
    DynamicGreeting* greeting_ = nullptr;
    StoreInfoPanel* storeInfo_ = nullptr;
    GlassCard* card_ = nullptr;
    QWidget* infoCard_ = nullptr;
    LoginErrorCard* databaseErrorCard_ = nullptr;
    LoginErrorCard* userErrorCard_ = nullptr;
    QComboBox* depotDropdown_ = nullptr;
    QList<qint64> dropdownIds_;
    ModernTextField* username_ = nullptr;
    ModernTextField* password_ = nullptr;
    QAction* eye_ = nullptr;
    AnimatedLoginButton* loginButton_ = nullptr;
    TinyServerChip* serverChip_ = nullptr;
    GlowBlob* glowA_ = nullptr;
    GlowBlob* glowB_ = nullptr;
    GlowBlob* pointerGlow_ = nullptr;
};

#pragma once

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QVariantAnimation;
class AnimatedAmountCounter;

// The card over the cash balance: the current balance counting up and the
// five latest movements, on a dark veil over the whole window. It grows in
// and fades in (400 ms) and plays the coin sound once. A click on the veil
// or on "Close" closes it. Its texts are English in every language.
class CashBalanceDetailCard : public QWidget
{
    Q_OBJECT
public:
    // `recent`: maps with "amount" (number), "reason" (text or none) and
    // "transaction_date" (date-time or none), newest first.
    CashBalanceDetailCard(double balance, const QString& currency, const QList<QVariantMap>& recent,
                          QWidget* parent = nullptr);

    // Shows the card over the window of `anchor`; it deletes itself when closed.
    static CashBalanceDetailCard* open(QWidget* anchor, double balance, const QString& currency,
                                       const QList<QVariantMap>& recent);

    static constexpr int kAnimationMs = 400;
    static constexpr int kShownMovements = 5;

    // "Today, HH:mm", "Yesterday", "n days ago" under a week, else d/M/yyyy;
    // empty without a date.
    static QString formatDate(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
    // "+ 1200 DZD" / "- 50 DZD": the sign, the whole absolute amount, the currency.
    static QString signedAmount(double amount, const QString& currency);

    bool soundPlayed() const { return soundPlayed_; }
    double progress() const { return progress_; }
    QWidget* card() const { return card_; }
    AnimatedAmountCounter* counter() const { return counter_; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCard();
    void finish();

    QWidget* card_;
    AnimatedAmountCounter* counter_;
    QVariantAnimation* animation_;
    QPixmap snapshot_;
    double progress_ = 0;
    bool soundPlayed_ = false;
};

/*
 * Sends one SMS per call as a compact JSON POST to the gateway, then waits on a local event loop
 * until the reply finishes or the timeout aborts it. The Config either comes from the constructor
 * or is assembled on the first config() call from the installation settings, the secure key and
 * the store details. It is then cached for the object's lifetime. isConfigured and sendSms both
 * read through config().
 */
#include "features/client/services/sms_service.h"

#include "core/config/installation_settings.h"
#include "core/constants/store_details.h"
#include "features/settings/controllers/settings_controller.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

SmsService::SmsService() = default;

SmsService::SmsService(Config config) : config_(std::move(config))
{
}

const SmsService::Config& SmsService::config()
{
    // The settings are read once per object. Changes made afterwards are not seen until a new
    // SmsService is created.
    if (!config_) {
        Config c;
        c.baseUrl = InstallationSettings::instance().smsGatewayBaseUrl();
        // If reading the key throws, the error is logged and apiKey stays empty. isConfigured then
        // reports the service as not configured, and no send is attempted.
        try {
            c.apiKey = SettingsController::smsApiKey();
        } catch (const std::exception& error) {
            qWarning().noquote() << "SMS: the gateway key cannot be read:" << error.what();
        }
        c.fromPhone = StoreDetails::current().fromPhone;
        config_ = c;
    }
    return *config_;
}

bool SmsService::isConfigured()
{
    const Config& c = config();
    // Both a key and a base URL are required. The placeholder key shipped with the gateway counts
    // as unset.
    return !c.apiKey.isEmpty() && c.apiKey != QLatin1String(kUnconfiguredKey) && !c.baseUrl.isEmpty();
}

QString SmsService::recipientNumber(const QString& phone)
{
    const QString trimmed = phone.trimmed();
    // Only a leading 0 is rewritten: "0550123456" becomes "213550123456". A number not starting
    // with 0 is passed through, trimmed.
    return trimmed.startsWith(QLatin1Char('0')) ? QStringLiteral("213") + trimmed.mid(1) : trimmed;
}

QString SmsService::senderNumber(const QString& phone)
{
    QString number = phone.trimmed();
    // The first 0 anywhere in the number is replaced with "+213". For a number starting with 0
    // that is the leading digit, so "0550..." becomes "+213550...".
    const qsizetype zero = number.indexOf(QLatin1Char('0'));
    if (zero >= 0) number.replace(zero, 1, QStringLiteral("+213"));
    return number;
}

bool SmsService::sendSms(const QString& message, const QString& phoneNumber)
{
    if (phoneNumber.trimmed().isEmpty()) return false;
    if (!isConfigured()) {
        qWarning().noquote() << "SMS: the gateway is not configured";
        return false;
    }
    const Config& c = config();
    // Trailing slashes are chopped so that appending "/v1/messages/send" does not produce a double
    // slash.
    QString base = c.baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + QStringLiteral("/v1/messages/send"));
    // A base without a scheme is refused here, before any request is built.
    if (!url.isValid() || url.scheme().isEmpty()) return false;

    QNetworkRequest request(url);
    request.setRawHeader("x-api-key", c.apiKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("from"), senderNumber(c.fromPhone)},
                                                      {QStringLiteral("to"), recipientNumber(phoneNumber)},
                                                      {QStringLiteral("content"), message}})
                                .toJson(QJsonDocument::Compact);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // When the deadline fires, the reply is aborted. Aborting emits finished, which quits the
    // loop.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [reply] { reply->abort(); });
    deadline.start(c.timeoutMs);
    // The loop runs only while the reply is still pending. User input is excluded, so the
    // interface cannot act while a send is waiting.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // An aborted or failed request has no HTTP status, so toInt yields 0 and the send reports
    // false.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status == 200 || status == 201;
}

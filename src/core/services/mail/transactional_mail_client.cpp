/*
 * Posts one MailMessage to the transactional mail API and reports the outcome in a MailSendResult
 * instead of throwing. requestBody turns the message into compact JSON. send() reads the address
 * and key pair from InstallationSettings, posts that body with basic authentication, and blocks on
 * a local event loop until the reply finishes or the deadline aborts it.
 */
#include "core/services/mail/transactional_mail_client.h"

#include "core/config/installation_settings.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

QJsonObject addressObject(const MailAddress& address)
{
    return QJsonObject{{QStringLiteral("Email"), address.email}, {QStringLiteral("Name"), address.name}};
}

}  // namespace

TransactionalMailClient::TransactionalMailClient(int timeoutMs)
    : timeoutMs_(timeoutMs)
{
}

MailAddress TransactionalMailClient::defaultSender()
{
    const InstallationSettings& settings = InstallationSettings::instance();
    return {settings.mailSenderEmail(), settings.mailSenderName()};
}

QByteArray TransactionalMailClient::requestBody(const MailMessage& message)
{
    QJsonArray to;
    for (const MailAddress& address : message.to) to.append(addressObject(address));
    QJsonObject entry{
        {QStringLiteral("From"), addressObject(message.from)},
        {QStringLiteral("To"), to},
        {QStringLiteral("Subject"), message.subject},
        {QStringLiteral("TextPart"), message.textPart},
        {QStringLiteral("HTMLPart"), message.htmlPart},
    };
    // The Attachments key is left out entirely when there are none; each file's bytes go as Base64
    // text.
    if (!message.attachments.isEmpty()) {
        QJsonArray attachments;
        for (const MailAttachment& file : message.attachments)
            attachments.append(QJsonObject{{QStringLiteral("ContentType"), file.contentType},
                                           {QStringLiteral("Filename"), file.fileName},
                                           {QStringLiteral("Base64Content"),
                                            QString::fromLatin1(file.content.toBase64())}});
        entry.insert(QStringLiteral("Attachments"), attachments);
    }
    // The single message is wrapped in a one-element "Messages" array, which is the only top-level
    // key.
    return QJsonDocument(QJsonObject{{QStringLiteral("Messages"), QJsonArray{entry}}})
        .toJson(QJsonDocument::Compact);
}

MailSendResult TransactionalMailClient::send(const MailMessage& message) const
{
    MailSendResult result;
    const InstallationSettings& settings = InstallationSettings::instance();
    // Trailing slashes are stripped so that appending "/v3.1/send" gives exactly one slash: a base
    // ending in "//" loses both.
    QString base = settings.mailApiBaseUrl().trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QString key = settings.mailApiKey();
    const QString secret = settings.mailApiSecret();
    if (base.isEmpty() || key.isEmpty() || secret.isEmpty()) {
        result.error = QStringLiteral("Mail API is not configured");
        return result;
    }
    const QUrl url(base + QStringLiteral("/v3.1/send"));
    // A base with no scheme, such as a bare host name, is refused here rather than posted.
    if (!url.isValid() || url.scheme().isEmpty()) {
        result.error = QStringLiteral("Invalid mail API address");
        return result;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Basic credentials: key, colon and secret, encoded as UTF-8 and then Base64.
    request.setRawHeader("Authorization", "Basic " + (key + QLatin1Char(':') + secret).toUtf8().toBase64());

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, requestBody(message));
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    // abort() from the deadline also makes the reply emit finished, so both paths leave the loop
    // through this one connection.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(timeoutMs_);
    // The loop only starts while the reply is unfinished, since a finished signal that came
    // earlier would never quit it.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    if (timedOut) {
        result.error = QStringLiteral("Mailjet API request timeout");
    } else {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        // Status 0 means no HTTP answer came, so the reply's error text becomes the reason; an
        // HTTP error status leaves error empty for the caller to judge.
        if (result.status == 0) result.error = reply->errorString();
    }
    return result;  // the manager takes its reply with it
}

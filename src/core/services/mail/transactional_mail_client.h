#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A sender or recipient of a transactional e-mail.
struct MailAddress
{
    QString email;
    QString name;
};

// A file sent with the message.
struct MailAttachment
{
    QString contentType;
    QString fileName;
    QByteArray content;
};

struct MailMessage
{
    MailAddress from;
    QList<MailAddress> to;
    QString subject;
    QString textPart;
    QString htmlPart;
    QList<MailAttachment> attachments;
};

// The answer of the mail API. status is 0 when no answer came (time-out,
// network failure, missing settings); error then says why.
struct MailSendResult
{
    int status = 0;
    QByteArray body;
    QString error;
};

// Client of the transactional mail API (send API v3.1): one message per
// request, posted as JSON to "/v3.1/send" of the installation's mail API
// address with HTTP basic authentication by the installation's key pair.
// send() waits for the answer on a local event loop.
class TransactionalMailClient
{
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit TransactionalMailClient(int timeoutMs = kDefaultTimeoutMs);

    // The installation's sender address and name.
    static MailAddress defaultSender();

    MailSendResult send(const MailMessage& message) const;

    // The JSON body of the request for one message.
    static QByteArray requestBody(const MailMessage& message);

private:
    int timeoutMs_;
};

#pragma once

#include <QString>
#include <optional>

// Text messages through the installation's SMS gateway. Sends block (a
// worker's thread; each send waits for the gateway's answer) and never
// throw: false for any refusal or failure.
class SmsService
{
public:
    struct Config
    {
        QString baseUrl;     // the gateway, from the installation settings
        QString apiKey;      // from secure storage, never from the store profile
        QString fromPhone;   // the store's sender number
        int timeoutMs = 15000;
    };

    // The installation's gateway, key and sender, read at the first use.
    SmsService();
    explicit SmsService(Config config);

    // The key the gateway ships with before an installation sets its own.
    static constexpr const char* kUnconfiguredKey = "HYTE_IJTJ_HYN_YCZ_OWFZ";

    bool isConfigured();
    // Posts {"from", "to", "content"} to "/v1/messages/send"; true for 200
    // or 201. An empty phone number sends nothing and answers false.
    bool sendSms(const QString& message, const QString& phoneNumber);

    // "0550..." -> "213550..." (to), "+213550..." (from).
    static QString recipientNumber(const QString& phone);
    static QString senderNumber(const QString& phone);

private:
    const Config& config();

    std::optional<Config> config_;
};

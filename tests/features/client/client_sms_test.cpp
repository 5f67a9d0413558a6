/*
 * Checks SmsService against a local HTTP server that records every request, so each test can
 * assert exactly what was posted and that refused cases post nothing. It also checks the
 * clientmessages helpers that put a greeting before a text and derive the length limit from the
 * longest greeting.
 */
#include "features/client/services/client_messages.h"
#include "features/client/services/sms_service.h"
#include "support/local_http_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

Client named(const QString& name, const std::optional<QString>& phone)
{
    Client c;
    c.name = name;
    c.phone = phone;
    return c;
}

}  // namespace

TEST(ClientSms, PostsToTheGatewayWithTheKeyAndAlgerianNumbers)
{
    LocalHttpServer gateway;
    gateway.setHandler([](const LocalHttpServer::Request& r) {
        LocalHttpServer::Response answer;
        // Accepts only a body holding the converted 0661 number, so the 0770 send below gets a
        // 500.
        answer.status = r.body.contains("213661") ? 201 : 500;
        return answer;
    });
    SmsService sms({gateway.baseUrl() + "/", "secret-key", "0550000000"});
    EXPECT_TRUE(sms.sendSms("Amine,\nBonjour", "0661234567"));
    EXPECT_FALSE(sms.sendSms("x", "0770000000"));  // the gateway refuses
    EXPECT_FALSE(sms.sendSms("x", "   "));         // nobody to send to: nothing posted

    const QList<LocalHttpServer::Request> requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).method, "POST");
    EXPECT_EQ(requests.at(0).path, "/v1/messages/send");
    EXPECT_EQ(requests.at(0).headers.value("x-api-key"), "secret-key");
    EXPECT_EQ(requests.at(0).headers.value("accept"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(requests.at(0).body).object();
    // The leading 0 becomes 213. The sender carries a leading +, while the recipient has none.
    EXPECT_EQ(body.value("from").toString(), "+213550000000");
    EXPECT_EQ(body.value("to").toString(), "213661234567");
    EXPECT_EQ(body.value("content").toString(), "Amine,\nBonjour");

    // Neither the unconfigured key nor the unreachable port 1 reaches the server, so it still has
    // two requests.
    SmsService unconfigured({gateway.baseUrl(), SmsService::kUnconfiguredKey, "0550000000"});
    EXPECT_FALSE(unconfigured.sendSms("x", "0661234567"));
    SmsService unreachable({"http://127.0.0.1:1", "k", "0550000000", 2000});
    EXPECT_FALSE(unreachable.sendSms("x", "0661234567"));
    EXPECT_EQ(gateway.requests().size(), 2);
}

TEST(ClientSms, TheLimitLeavesRoomForEveryGreeting)
{
    const QList<Client> recipients{named("Ali", QString("0550")), named("Abdelkader Benali", std::nullopt)};
    // The limit subtracts the longest greeting, name plus ",\n", which is 19 characters here,
    // giving 141.
    EXPECT_EQ(clientmessages::textLimit(recipients), 160 - QString("Abdelkader Benali,\n").size());
    EXPECT_EQ(clientmessages::messageFor(recipients.first(), "Salut"), "Ali,\nSalut");
    EXPECT_TRUE(clientmessages::hasPhone(recipients.first()));
    EXPECT_FALSE(clientmessages::hasPhone(recipients.last()));
    EXPECT_FALSE(clientmessages::hasPhone(named("Blank", QString("  "))));
    EXPECT_TRUE(clientmessages::prebuilt(clientmessages::Audience::WithDebt, "fr").startsWith("Dear customer, we would like to remind"));
    EXPECT_TRUE(clientmessages::prebuilt(clientmessages::Audience::HighDebt, "ar").startsWith(QStringLiteral("عزيزي العميل")));
}

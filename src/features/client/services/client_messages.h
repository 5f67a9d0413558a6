#pragma once

#include "core/models/client.h"

#include <QList>
#include <QString>

// The SMS texts sent to clients from the client list.
namespace clientmessages {

constexpr int kMaxLength = 160;

enum class Audience { All, WithDebt, HighDebt, Selected };

// The text offered for the list's tab, in Arabic for an "ar" locale and in
// English otherwise.
QString prebuilt(Audience audience, const QString& localeCode);
// "<name>,\n<text>": what each client receives.
QString messageFor(const Client& client, const QString& text);
// What the typed text may hold so that every recipient's message, greeting
// included, stays within one SMS.
int textLimit(const QList<Client>& recipients);
bool hasPhone(const Client& client);

struct Outcome
{
    int sent = 0;
    int failed = 0;
    int skipped = 0;  // no phone number
};

}  // namespace clientmessages

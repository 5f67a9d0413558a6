/*
 * Builds SMS text for clients: a ready-made message chosen by audience and locale, the per-client
 * text with a name greeting, and the room left for typed text so that no client's message exceeds
 * kMaxLength.
 */
#include "features/client/services/client_messages.h"

#include <algorithm>

namespace clientmessages {

QString prebuilt(Audience audience, const QString& localeCode)
{
    // Any locale code beginning with "ar" selects Arabic. Every other code gets English.
    const bool arabic = localeCode.startsWith(QLatin1String("ar"));
    switch (audience) {
    case Audience::WithDebt:
        return arabic ? QStringLiteral("عزيزي العميل، نود تذكيرك بوجود رصيد مستحق لدينا. نأمل منك التواصل معنا لترتيب "
                                       "عملية السداد. شكراً لتعاونكم.")
                      : QStringLiteral("Dear customer, we would like to remind you of your outstanding balance. Please "
                                       "contact us to arrange payment. Thank you for your cooperation.");
    case Audience::HighDebt:
        return arabic ? QStringLiteral("عزيزي العميل، نود إعلامك بأن قيمة ديونك تجاوزت الحد المسموح به. يرجى التواصل "
                                       "معنا في أقرب وقت ممكن.")
                      : QStringLiteral("Dear customer, we would like to inform you that your debt has exceeded the "
                                       "allowed limit. Please contact us as soon as possible.");
    // All and Selected leave the switch and receive the general message below.
    case Audience::All:
    case Audience::Selected:
        break;
    }
    return arabic ? QStringLiteral("عزيزي العميل، نود التواصل معكم بخصوص الخدمات التي نقدمها. شكراً لثقتكم بنا.")
                  : QStringLiteral("Dear customer, we would like to contact you regarding our services. Thank you for "
                                   "your trust.");
}

QString messageFor(const Client& client, const QString& text)
{
    return client.name + QStringLiteral(",\n") + text;
}

int textLimit(const QList<Client>& recipients)
{
    qsizetype longest = 0;
    // Only the greeting (name, comma, newline) is measured for each recipient. For example, a
    // longest name of 10 characters gives a 12-character greeting and a limit of 148.
    for (const Client& c : recipients) longest = std::max(longest, messageFor(c, QString()).size());
    // If a greeting alone already exceeds 160 characters, the limit is clamped to 0 rather than
    // going negative.
    return std::max(0, kMaxLength - int(longest));
}

bool hasPhone(const Client& client)
{
    // A phone number made only of spaces counts as no phone. Such clients fall under
    // Outcome::skipped.
    return client.phone && !client.phone->trimmed().isEmpty();
}

}  // namespace clientmessages

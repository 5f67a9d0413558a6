/*
 * Holds the process-wide active language object behind a mutex and serves every shared text
 * through it. setActive normalises a code, falls back to English for anything unsupported, builds
 * the new object before taking the lock and then swaps it in; of() returns a reference to
 * whichever object is active. Each text accessor passes its French, English and Arabic strings to
 * the virtual text, and the active subclass returns one of them.
 */
#include "core/l10n/app_localizations.h"

#include <QMutex>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// A function-local static, so the mutex exists at its first use whatever the order of static
// initialisation.
QMutex& activeMutex()
{
    static QMutex mutex;
    return mutex;
}

// The slot starts with an English object, so of() has a valid object to return before setActive is
// ever called.
std::unique_ptr<AppLocalizations>& activeSlot()
{
    static std::unique_ptr<AppLocalizations> active = std::make_unique<AppLocalizationsEn>();
    return active;
}

}  // namespace

const AppLocalizations& AppLocalizations::of()
{
    // The lock covers only the read of the slot. The returned reference stays valid only until a
    // later setActive replaces the slot and destroys that object.
    QMutexLocker lock(&activeMutex());
    return *activeSlot();
}

QStringList AppLocalizations::supportedLocales()
{
    // Callers receive this order, and isSupported accepts only these three canonical codes.
    return {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ar")};
}

QString AppLocalizations::canonicalCode(const QString& languageCode)
{
    // Trims, lowercases and cuts at the first '-' or '_', so " fr_DZ " becomes "fr" and "AR-dz"
    // becomes "ar". A separator at position 0 is not cut, so "-fr" stays "-fr" and is unsupported;
    // empty input gives an empty, unsupported code.
    QString code = languageCode.trimmed().toLower();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut > 0) code.truncate(cut);
    return code;
}

bool AppLocalizations::isSupported(const QString& languageCode)
{
    return supportedLocales().contains(canonicalCode(languageCode));
}

std::unique_ptr<AppLocalizations> AppLocalizations::lookup(const QString& languageCode)
{
    const QString code = canonicalCode(languageCode);
    // The code is normalised again here, so "FR-ca" and "fr" give the same object. Any other code
    // throws std::invalid_argument naming the code as it was passed in.
    if (code == QLatin1String("ar")) return std::make_unique<AppLocalizationsAr>();
    if (code == QLatin1String("en")) return std::make_unique<AppLocalizationsEn>();
    if (code == QLatin1String("fr")) return std::make_unique<AppLocalizationsFr>();
    throw std::invalid_argument(
        ("AppLocalizations.delegate failed to load unsupported locale " + languageCode).toStdString());
}

const AppLocalizations& AppLocalizations::setActive(const QString& languageCode)
{
    // Checking isSupported first means lookup cannot throw here; a code such as "de" becomes
    // English.
    std::unique_ptr<AppLocalizations> next =
        lookup(isSupported(languageCode) ? languageCode : QStringLiteral("en"));
    QMutexLocker lock(&activeMutex());
    // The move assignment destroys the previously active object.
    activeSlot() = std::move(next);
    return *activeSlot();
}

// Every accessor passes its variants in the fixed order French, English, Arabic. This order must
// match the parameters of text, or a language shows another language's string.
QString AppLocalizations::amount() const { return text("Montant", "Amount", "المبلغ"); }
QString AppLocalizations::date() const { return text("Date", "Date", "التاريخ"); }
QString AppLocalizations::invalidAmount() const { return text("Montant saisi invalide", "Invalid amount entered", "المبلغ المدخل غير صالح"); }
QString AppLocalizations::name() const { return text("Nom", "Name", "الاسم"); }
QString AppLocalizations::paymentRecorded() const { return text("Paiement enregistré avec succès", "Payment recorded successfully", "تم تسجيل الدفعة بنجاح"); }
QString AppLocalizations::prepaidChargeRecorded() const { return text("Carte rechargée", "Card charged successfully", "تم شحن البطاقة بنجاح"); }
QString AppLocalizations::price() const { return text("Prix", "Price", "السعر"); }
QString AppLocalizations::remove() const { return text("Supprimer", "Remove", "إزالة"); }
QString AppLocalizations::stockQuantity() const { return text("Quantité en stock", "Stock Quantity", "كمية المخزون"); }
QString AppLocalizations::userId() const { return text("ID de l'utilisateur", "User ID", "معرف المستخدم"); }
QString AppLocalizations::cancel() const { return text("Annuler", "Cancel", "إلغاء"); }
QString AppLocalizations::exitAppPromptTitle() const { return text("Quitter l’application ?", "Quit application?", "إغلاق التطبيق؟"); }
QString AppLocalizations::exitWithoutSaving() const { return text("Quitter sans sauvegarde", "Exit without backup", "خروج بدون نسخ احتياطي"); }
QString AppLocalizations::backupThenExit() const { return text("Sauvegarder et quitter", "Backup and exit", "نسخ احتياطي ثم الخروج"); }
QString AppLocalizations::assistantAskMoreSpecific() const
{
    return text("Indiquez le produit, le client, la date ou le montant, et je le lirai dans les données du magasin.",
                "Name the product, client, date, or amount and I will read it from the shop records.",
                "اذكر المنتج أو الزبون أو التاريخ أو المبلغ لأقرأه من سجلات المتجر.");
}
QString AppLocalizations::assistantLocalWarming() const
{
    return text("L'assistant de cet ordinateur se prépare encore. Reposez votre question dans un instant.",
                "The assistant on this computer is still getting ready. Please ask again in a moment.",
                "المساعد على هذا الحاسوب لا يزال قيد التحضير. أعد السؤال بعد لحظة.");
}
QString AppLocalizations::assistantStoreReadFailed() const
{
    return text("Je n'ai pas pu lire les données du magasin. Réessayez.",
                "I could not read the store data just now. Please try again.",
                "تعذر قراءة بيانات المتجر الآن. أعد المحاولة.");
}
QString AppLocalizations::speechSetupTitle() const { return text("Configurer la dictée", "Set up speech-to-text", "إعداد تحويل الكلام إلى نص"); }
QString AppLocalizations::speechSetupBody() const
{
    return text("Nous allons préparer la dictée sur cet ordinateur. Le téléchargement est volumineux et demande internet une seule fois. Ensuite, appuyez sur le micro, parlez, et les mots apparaissent dans le message. Cela continue de fonctionner sans internet. Vous pouvez continuer à utiliser la boutique pendant que cela se fait en arrière-plan.",
                "We will set up speech-to-text on this computer. The download is large and needs internet once. After that, tap the microphone, speak, and the words appear in the message box. It keeps working without internet. You can keep using the shop while this runs in the background.",
                "سنجهّز تحويل الكلام إلى نص على هذا الجهاز. التنزيل كبير ويحتاج إلى الإنترنت مرة واحدة. بعد ذلك اضغط الميكروفون وتحدّث، فتظهر الكلمات في الرسالة. يستمر العمل دون إنترنت. يمكنك متابعة العمل في المتجر بينما يتم ذلك في الخلفية.");
}
QString AppLocalizations::speechSetupStart() const { return text("Préparer", "Set it up", "ابدأ التجهيز"); }
QString AppLocalizations::speechSetupLater() const { return text("Plus tard", "Not now", "ليس الآن"); }
// Only the prefix is translated; the caller's text is appended unchanged, so in French
// error("timeout") gives "Erreur : timeout".
QString AppLocalizations::error(const QString& t) const { return text("Erreur : ", "Error: ", "خطأ: ") + t; }
QString AppLocalizations::errorUpdatingIp(const QString& t) const
{
    return text("Erreur lors de la mise à jour de l'adresse IP : ", "Error updating IP address: ", "خطأ في تحديث عنوان IP: ") + t;
}

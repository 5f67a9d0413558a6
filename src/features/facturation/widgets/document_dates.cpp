/*
 * Formats dates for the documents screens from one switch. arabic() reads whether the active
 * localisation is right-to-left, and each formatter then picks either the Algerian Arabic locale
 * with a day-first pattern behind a right-to-left mark, or the default locale with a month-first
 * pattern.
 */
#include "features/facturation/widgets/document_dates.h"

#include "core/l10n/app_localizations.h"

#include <QDateEdit>

namespace docdates {

namespace {

// Any right-to-left language takes the Arabic path.
bool arabic() { return AppLocalizations::of().isRightToLeft(); }

// A right-to-left mark first, so that a date that starts with a digit
// still takes the right-to-left direction wherever it is drawn.
QString rtl(const QString& text) { return QChar(0x200F) + text; }

}  // namespace

QLocale locale()
{
    if (arabic()) return QLocale(QLocale::Arabic, QLocale::Algeria);
    return QLocale();
}

QString longDate(const QDateTime& when)
{
    if (arabic()) return rtl(locale().toString(when, QStringLiteral("d MMMM yyyy")));
    return locale().toString(when, QStringLiteral("MMM dd, yyyy"));
}

// A plain day is formatted as its start of day.
QString longDate(const QDate& day) { return longDate(day.startOfDay()); }

QString shortDate(const QDateTime& when)
{
    if (arabic()) return rtl(locale().toString(when, QStringLiteral("d MMMM")));
    return locale().toString(when, QStringLiteral("MMM dd"));
}

QString shortDateTime(const QDateTime& when)
{
    // The time is formatted by the date-time itself rather than through locale(), and it is joined
    // to the date by an Arabic comma.
    if (arabic()) return rtl(locale().toString(when, QStringLiteral("d MMMM")) + QStringLiteral("، ")
                             + when.toString(QStringLiteral("HH:mm")));
    return locale().toString(when, QStringLiteral("MMM dd, HH:mm"));
}

void setUpDateEdit(QDateEdit* edit)
{
    edit->setLocale(locale());
    if (arabic()) {
        edit->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
        edit->setLayoutDirection(Qt::RightToLeft);
    } else {
        edit->setDisplayFormat(QStringLiteral("MMM dd, yyyy"));
        // The direction is set in both branches, so the field never keeps one set before.
        edit->setLayoutDirection(Qt::LeftToRight);
    }
}

}  // namespace docdates

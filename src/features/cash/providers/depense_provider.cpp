/*
 * Keeps the expense list, its summary and the category names for the current date range, and fills
 * them from a DepenseController on workers through cashtask::run. Each list or category load takes
 * a ticket, and its answer is applied only if no later load of the same kind was asked for, so the
 * last request wins. begin and end keep a running count behind isLoading and emit changed().
 * addDepense writes and reloads in a single worker task, and it is the only call here whose future
 * can fail. Store failures reach error() as localized text built by mapErrorToMessage.
 */
#include "features/cash/providers/depense_provider.h"

#include "core/l10n/app_localizations.h"
#include "features/cash/controllers/depense_controller.h"
#include "features/cash/providers/holder_task.h"

#include <algorithm>

DepenseProvider::DepenseProvider(QObject* parent) : QObject(parent)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The default range runs from 30 days before now (30 × 86400 = 2592000 seconds) up to now.
    dateRange_ = {now.addSecs(-2592000), now, false};
}

QString DepenseProvider::mapErrorToMessage(const QString& error)
{
    // Only the prefix is localized. The known store messages are appended in English as they
    // stand.
    const QString prefix = AppLocalizations::of().text(QStringLiteral("Erreur : "), QStringLiteral("Error: "),
                                                       QStringLiteral("خطأ: "));
    // Matches are substrings checked in this order, so the first known phrase found decides the
    // message; e.g. "failed: Invalid user_id 7" becomes the prefix plus "Invalid user ID".
    if (error.contains(QLatin1String("Invalid user_id"))) return prefix + QStringLiteral("Invalid user ID");
    if (error.contains(QLatin1String("Database connection error")) || error.contains(QLatin1String("Connection is closing down")))
        return prefix + QStringLiteral("Database connection error");
    for (const char* known : {"Amount must be greater than zero", "Category cannot be empty",
                              "Description exceeds 255 characters", "Invalid date range"}) {
        if (error.contains(QLatin1String(known))) return prefix + QLatin1String(known);
    }
    // Unrecognised failures keep the raw store text after a generic lead-in.
    return prefix + QStringLiteral("An error occurred: ") + error;
}

void DepenseProvider::begin()
{
    ++running_;
    emit changed();
}

void DepenseProvider::end()
{
    // Clamped at zero so an unmatched end() cannot push the count negative, which would hide the
    // busy state of the next load.
    running_ = std::max(0, running_ - 1);
    emit changed();
}

QFuture<void> DepenseProvider::setDateRange(const DepenseRange& range)
{
    // A rejected range keeps the old one and loads nothing. The returned future is already
    // finished and succeeds, so callers see the problem only in error().
    if (range.start > range.end) {
        error_ = mapErrorToMessage(QStringLiteral("Invalid date range"));
        emit changed();
        return QtFuture::makeReadyFuture();
    }
    dateRange_ = range;
    return loadDepenses();
}

QFuture<void> DepenseProvider::loadDepenses()
{
    // The range is copied before the worker starts, so a later setDateRange cannot change what
    // this load reads.
    const DepenseRange range = dateRange_;
    const quint64 ticket = ++listTicket_;
    begin();
    return cashtask::run(
        this,
        [range] {
            DepenseController controller;
            return Listing{controller.getDepenses(std::nullopt, range), controller.getDepenseSummary(range)};
        },
        [this, ticket](const Listing& listing) {
            // A stale answer is dropped, but it still calls end() so that every begin() is
            // matched.
            if (ticket == listTicket_) {
                depenses_ = listing.depenses;
                summary_ = listing.summary;
                error_.reset();
            }
            end();
        },
        [this](const QString& text) {
            // A failed load keeps the previous list and summary.
            error_ = mapErrorToMessage(text);
            end();
        },
        false);
}

QFuture<void> DepenseProvider::loadCategories()
{
    // Categories load without begin()/end(), so isLoading never reflects them. changed() is
    // emitted on every outcome.
    const quint64 ticket = ++categoriesTicket_;
    return cashtask::run(
        this, [] { return DepenseController().getDepenseCategories(); },
        [this, ticket](const QStringList& names) {
            if (ticket == categoriesTicket_) categories_ = names;
            emit changed();
        },
        [this](const QString& text) {
            error_ = mapErrorToMessage(text);
            emit changed();
        },
        false);
}

QFuture<void> DepenseProvider::addDepense(const Depense& depense)
{
    // Both tickets are bumped here, so any list or category load still in flight is superseded by
    // the reload that follows this write.
    error_.reset();
    begin();
    const DepenseRange range = dateRange_;
    const quint64 listTicket = ++listTicket_;
    const quint64 categoriesTicket = ++categoriesTicket_;
    struct After
    {
        Listing listing;
        QStringList categories;
    };
    return cashtask::run(
        this,
        [depense, range] {
            DepenseController controller;
            // If the insert throws, nothing is reloaded and the failure path runs. Because rethrow
            // is true, the returned future fails as well.
            controller.addDepense(depense);
            return After{{controller.getDepenses(std::nullopt, range), controller.getDepenseSummary(range)},
                         controller.getDepenseCategories()};
        },
        [this, listTicket, categoriesTicket](const After& after) {
            if (listTicket == listTicket_) {
                depenses_ = after.listing.depenses;
                summary_ = after.listing.summary;
            }
            if (categoriesTicket == categoriesTicket_) categories_ = after.categories;
            end();
        },
        [this](const QString& text) {
            error_ = mapErrorToMessage(text);
            end();
        },
        true);
}

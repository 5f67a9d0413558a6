/*
 * Gives the process one SupabaseCrudMirror whose operations each check isConfigured() first. Since
 * isConfigured() returns false, every mirror and delete call returns at once without using its
 * arguments.
 */
#include "core/services/online_sync/supabase_crud_mirror.h"

#include "core/models/transaction.h"

SupabaseCrudMirror& SupabaseCrudMirror::instance()
{
    static SupabaseCrudMirror mirror;
    return mirror;
}

bool SupabaseCrudMirror::isConfigured() const
{
    // With this false, the guard at the top of every operation below ends it immediately.
    return false;
}

void SupabaseCrudMirror::mirrorLocalRowInBackground(const QString&, qint64)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::deleteRemoteRowInBackground(const QString&, qint64)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::mirrorProductGraphInBackground(const Product&)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::deleteProductGraphInBackground(qint64)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::mirrorProductDepotStockInBackground(qint64, qint64)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::deleteRemoteProductDepotStockInBackground(qint64, qint64)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::mirrorTransactionGraphInBackground(const Transaction&, const QList<TransactionItem>&)
{
    if (!isConfigured()) return;
}

void SupabaseCrudMirror::deleteTransactionGraphInBackground(qint64)
{
    if (!isConfigured()) return;
}

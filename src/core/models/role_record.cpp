/*
 * Converts a stored role row to a RoleRecord and back, and builds modified copies. fromMap reads
 * each column by name and passes the id through AppPermissionService::normalizeRole; toMap writes
 * the same four keys back. copyWith returns a copy in which only the fields set in the changes are
 * replaced.
 */
#include "core/models/role_record.h"

#include "core/helpers/value_helpers.h"
#include "core/permissions/app_permission_service.h"

RoleRecord RoleRecord::fromMap(const QVariantMap& row)
{
    RoleRecord record;
    const QVariant id = row.value(QStringLiteral("id"));
    record.id = AppPermissionService::normalizeRole(id.isNull() ? QString() : quill::s(id));
    const QVariant name = row.value(QStringLiteral("name"));
    record.name = name.isNull() ? QString() : quill::s(name);
    const QVariant color = row.value(QStringLiteral("color_hex"));
    record.colorHex = color.isNull() ? QStringLiteral("#14B8A6") : quill::s(color);
    const QVariant builtin = row.value(QStringLiteral("is_builtin"));
    // Only a value that is already a boolean counts, so a text "true" or an integer 1 reads as not
    // built in.
    record.isBuiltin = builtin.typeId() == QMetaType::Bool && builtin.toBool();
    return record;
}

QVariantMap RoleRecord::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("color_hex"), colorHex},
            {QStringLiteral("is_builtin"), isBuiltin}};
}

RoleRecord RoleRecord::copyWith(const RoleRecordChanges& changes) const
{
    RoleRecord copy = *this;
    if (changes.id) copy.id = *changes.id;
    if (changes.name) copy.name = *changes.name;
    if (changes.colorHex) copy.colorHex = *changes.colorHex;
    if (changes.isBuiltin) copy.isBuiltin = *changes.isBuiltin;
    return copy;
}

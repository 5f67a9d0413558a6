/*
 * Unit-tests the settings models without a database or widgets. It covers the settingsconv parsers
 * and formatters, the SettingsDraft round trip from a stored profile to a StoreDetailsUpdate, the
 * EmailRecipient defaults and map round trip, and the audit view's action styling, search and
 * filtering. Each table-driven case runs under SCOPED_TRACE, so a failure names its input.
 */
#include "features/settings/models/audit_view.h"
#include "features/settings/models/email_recipient.h"
#include "features/settings/models/settings_draft.h"

#include <gtest/gtest.h>

TEST(SettingsConversions, TypedTextsBecomeTheStoredValues)
{
    struct Case { const char* typed; double margin; std::optional<double> vat; int employees; };
    // Each typed text goes through all three parsers. margin falls back to 8 for text that is not
    // a number, for empty text and for "1e400", which overflows a double. vat gives 0.0 for empty
    // text but nullopt, meaning refused, for non-numbers and overflow. employeeCount gives 0 for
    // decimals such as "5,5" and 12 after trimming " 12 ".
    const Case cases[] = {
        {"5,5", 5.5, 5.5, 0},     {"19.5", 19.5, 19.5, 0}, {"19,5", 19.5, 19.5, 0}, {"abc", 8, std::nullopt, 0},
        {"", 8, 0.0, 0},          {" 12 ", 12, 12.0, 12},  {"120", 120, 120.0, 120}, {"1e400", 8, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_DOUBLE_EQ(settingsconv::margin(QString::fromUtf8(c.typed)), c.margin);
        EXPECT_EQ(settingsconv::vat(QString::fromUtf8(c.typed)), c.vat);
        EXPECT_EQ(settingsconv::employeeCount(QString::fromUtf8(c.typed)), c.employees);
    }
    // Only the exactly empty string falls back to "Algerie"; a country made of spaces is kept as
    // it is.
    EXPECT_EQ(settingsconv::country(""), "Algerie");
    EXPECT_EQ(settingsconv::country("  "), "  ");
    // marginText rounds to a whole number, so 5.6 becomes "6". vatText always shows a decimal, so
    // 19 becomes "19.0" and 9.5 stays "9.5".
    EXPECT_EQ(settingsconv::marginText(5.6), "6");
    EXPECT_EQ(settingsconv::vatText(19), "19.0");
    EXPECT_EQ(settingsconv::vatText(9.5), "9.5");
}

TEST(SettingsDraft, TheCopyOfTheStoresAndTheUpdateItMakes)
{
    StoreProfile profile;
    profile.storeName = "Atlas";
    profile.receiptMarginTop = 5.6;
    profile.tvaFacture = 19;
    profile.backgroundImage = "/missing/bg.png";
    QVariantMap app{{"language", "fr"}, {"themeMode", "dark"}, {"primaryColor", 0xFF4CAF50u}, {"fontFamily", "Cairo"},
                    {"documentArchiveRoot", ""}, {"documentArchivePartyFirst", true}};
    // The third argument is the archive root used only when documentArchiveRoot is absent from the
    // map. A key that is present but empty stays empty, as the next checks show.
    SettingsDraft d = SettingsDraft::fromStored(profile, app, "/docs/Quillmark Archive", QString(), false);
    EXPECT_EQ(d.receiptMarginTop, "6");
    EXPECT_EQ(d.tvaFacture, "19.0");
    EXPECT_EQ(d.archiveRoot, "") << "an emptied archive root stays empty";
    // "/missing/bg.png" does not exist on disk, so the draft drops it instead of showing a dead
    // path.
    EXPECT_TRUE(d.backgroundImageText.isEmpty()) << "a background file that is gone is not kept";
    EXPECT_EQ(d.language, "fr");
    EXPECT_EQ(d.primaryColor, 0xFF4CAF50u);
    app.remove("documentArchiveRoot");
    EXPECT_EQ(SettingsDraft::fromStored(profile, app, "/docs/Quillmark Archive", {}, false).archiveRoot,
              "/docs/Quillmark Archive");

    d.pays.clear();
    d.employeeCount = " 12 ";
    d.receiptMarginLeft = "5,5";
    // storeUpdate converts the texts back, applying the same country and number rules. It leaves
    // the report recipients, SMS key and auto-send flag unset, so a profile save keeps their
    // stored values.
    const StoreDetailsUpdate u = d.storeUpdate();
    EXPECT_EQ(u.pays, "Algerie");
    EXPECT_EQ(u.employeeCount, 12);
    EXPECT_EQ(u.receiptMarginLeft, 5.5);
    EXPECT_EQ(u.tvaFacture, 19.0);
    EXPECT_FALSE(u.recipientsEmails.has_value()) << "the report recipients keep their stored value";
    EXPECT_FALSE(u.smsApi.has_value());
    EXPECT_FALSE(u.autoSendEmailsEnabled.has_value());

    d.tvaFacture = "dix-neuf";
    // A VAT text that does not parse makes storeUpdate throw std::invalid_argument, not write 0.
    EXPECT_THROW(d.storeUpdate(), std::invalid_argument) << "a VAT rate that is not a number is never saved as 0";

    // textField maps a column name to a pointer into the draft's own member, so writing through it
    // changes the draft. An unknown name gives nullptr.
    ASSERT_NE(d.textField("nif"), nullptr);
    *d.textField("nif") = "0012";
    EXPECT_EQ(d.nif, "0012");
    EXPECT_EQ(d.textField("unknown"), nullptr);
}

TEST(EmailRecipient, StoredMapsReadWithTheirDefaults)
{
    // The three maps cover keys that are missing, explicit values, and keys holding null
    // QVariants.
    const QList<EmailRecipient> list = EmailRecipient::listFrom(
        {QVariantMap{{"email", "a@x.dz"}, {"name", "A"}},
         QVariantMap{{"email", "b@x.dz"}, {"name", "B"}, {"includeAllDepots", false}, {"depotIds", QVariantList{2, 5}}},
         QVariantMap{{"email", "c@x.dz"}, {"name", "C"}, {"includeAllDepots", QVariant()}, {"depotIds", QVariant()}}});
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].includeAllDepots);
    EXPECT_TRUE(list[0].depotIds.isEmpty());
    EXPECT_FALSE(list[1].includeAllDepots);
    EXPECT_EQ(list[1].depotIds, (QList<qint64>{2, 5}));
    // A null includeAllDepots reads as true, the same as a missing one.
    EXPECT_TRUE(list[2].includeAllDepots);
    // toList followed by listFrom gives back an equal list.
    EXPECT_EQ(EmailRecipient::listFrom(EmailRecipient::toList(list)), list);
    // The keys come back sorted because QVariantMap orders them by key.
    EXPECT_EQ(list[1].toMap().keys(), (QStringList{"depotIds", "email", "includeAllDepots", "name"}));
}

TEST(AuditView, ActionStylesTakeTheFirstWordThatMatches)
{
    struct Case { const char* action; quint32 color; AuditActionStyle::Kind kind; };
    using K = AuditActionStyle::Kind;
    // address_update comes out as a creation and db_connection_update as a change, though both end
    // in update. backup_restore is styled as a backup, not a restore. "DELETE" in capitals falls
    // to Other, so matching is case-sensitive.
    const Case cases[] = {
        {"create", 0xFF10B981, K::Creation},          {"settings_update", 0xFF3B82F6, K::Change},
        {"db_connection_update", 0xFF3B82F6, K::Change}, {"delete", 0xFFEF4444, K::Destructive},
        {"backup_restore", 0xFF6366F1, K::Backup},    {"restore", 0xFF6366F1, K::Restore},
        {"address_update", 0xFF10B981, K::Creation},  {"login", 0xFFF59E0B, K::SignIn},
        {"assistant_sql", 0xFF64748B, K::Other},      {"DELETE", 0xFF64748B, K::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const AuditActionStyle s = AuditActionStyle::of(QString::fromLatin1(c.action));
        EXPECT_EQ(s.color, c.color);
        EXPECT_EQ(s.kind, c.kind);
    }
}

TEST(AuditView, SearchAndFilterLeaveOutIdsAndDetails)
{
    // Every entry built here has entityType "settings", which is why the search for "settings"
    // below matches all three.
    auto entry = [](const char* action, const char* description, const char* id, QVariantMap details = {}) {
        AuditLogEntry e;
        e.action = QString::fromLatin1(action);
        e.entityType = "settings";
        e.entityId = QString::fromLatin1(id);
        e.description = QString::fromUtf8(description);
        e.details = details;
        return e;
    };
    const QList<AuditLogEntry> all = {entry("settings_update", "Paramètres", "store"),
                                      entry("create", "Nouveau produit", "42", {{"secret", "needle"}}),
                                      entry("settings_update", "Langue arabe", "store")};
    EXPECT_EQ(auditview::filtered(all, "settings", std::nullopt).size(), 3) << "entity type is searched";
    // A value found only in details, or only in entityId, does not make an entry match.
    EXPECT_EQ(auditview::filtered(all, "needle", std::nullopt).size(), 0);
    EXPECT_EQ(auditview::filtered(all, "42", std::nullopt).size(), 0);
    // The search ignores case, including accented letters: "paramètres" matches "Paramètres".
    EXPECT_EQ(auditview::filtered(all, "paramètres", std::nullopt).size(), 1);
    EXPECT_EQ(auditview::filtered(all, "", QString("settings_update")).size(), 2);
    // When both a query and an action are given, an entry must satisfy both, so "arabe" limited to
    // "create" finds nothing.
    EXPECT_EQ(auditview::filtered(all, "arabe", QString("create")).size(), 0);
    // actionTypes gives each distinct action once, in sorted order.
    EXPECT_EQ(auditview::actionTypes(all), (QStringList{"create", "settings_update"}));
}

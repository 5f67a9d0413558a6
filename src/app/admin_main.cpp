// Installation tool: gives a freshly provisioned store database its schema
// and its first administrator account.
//
//   quillmark-admin provision [--admin-username NAME] [--admin-email EMAIL]
//
// The administrator's password comes from QUILLMARK_ADMIN_PASSWORD, or is
// generated and printed once; only its salted hash is stored.

#include "core/config/installation_settings.h"
#include "features/devtools/services/developer_access.h"
#include "core/database/database_helper.h"
#include "core/database/schema_installer.h"
#include "features/auth/controllers/user_controller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

// Draws 16 characters from a 56-character alphabet that leaves out I, O, l, o, 0 and 1, using the
// system generator. That gives about 16 × log2(56) ≈ 93 bits.
QString generatePassword()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString password;
    for (int n = 0; n < 16; ++n)
        password += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return password;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("provision"));
    parser.addOption({QStringLiteral("admin-username"), QStringLiteral("Administrator login."),
                      QStringLiteral("name"), QStringLiteral("admin")});
    parser.addOption({QStringLiteral("admin-email"), QStringLiteral("Administrator e-mail."),
                      QStringLiteral("email"), QString()});
    parser.addHelpOption();
    parser.process(app);
    // Any first argument other than provision, including none, prints the help and exits with code
    // 2.
    if (parser.positionalArguments().value(0) != QLatin1String("provision")) {
        parser.showHelp(2);
    }

    InstallationSettings::instance().load();
    // An empty salt stops the command with code 1 before the database is touched.
    if (InstallationSettings::instance().passwordSalt().isEmpty()) {
        err << "The installation settings have no password salt: " << InstallationSettings::instance().filePath() << "\n";
        return 1;
    }
    // A true result only adds a message; provisioning goes on either way.
    if (DeveloperAccess::hashInstalledPassword(InstallationSettings::instance().filePath()))
        out << "Access password of the installation stored as a hash.\n";
    try {
        auto connection = DatabaseHelper::getConnection();
        // The message appears only when ensureBaseSchema reports that it installed the schema; an
        // existing schema is left as it is.
        if (SchemaInstaller::ensureBaseSchema(*connection)) out << "Base schema installed.\n";

        // The account tables, the salt column and the built-in roles.
        UserController users;
        // From here on, the user controller's connection is used in place of the first one.
        connection = users.getConnection();
        const QString username = parser.value(QStringLiteral("admin-username"));
        // The lookup by username makes the command repeatable. A second run with the same name
        // exits with 0, creates nothing and generates no new password.
        const bool exists = !connection->execute(QStringLiteral("SELECT id FROM utilisateurs WHERE username = @u"),
                                                 {{QStringLiteral("u"), username}}).isEmpty();
        if (exists) {
            out << "Administrator account \"" << username << "\" already exists.\n";
            return 0;
        }
        // An unset or empty variable both lead to a generated password.
        QString password = qEnvironmentVariable("QUILLMARK_ADMIN_PASSWORD");
        const bool generated = password.isEmpty();
        if (generated) password = generatePassword();
        users.createUser(username, parser.value(QStringLiteral("admin-email")), password, QStringLiteral("admin"),
                         std::nullopt, 0);
        out << "Administrator account \"" << username << "\" created.\n";
        // The password is printed only when it was generated; a password taken from the
        // environment is never echoed.
        if (generated) out << "Its password (shown once, stored nowhere): " << password << "\n";
    } catch (const std::exception& error) {
        err << "Provisioning failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

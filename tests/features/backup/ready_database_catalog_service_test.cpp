/*
 * Tests the ready-database catalogue service against a local HTTP server. It checks how a file
 * name becomes a display name, which listed names survive fetching, and how size and checksum are
 * read. fetch takes a list of names and a base URL, asks for the first byte of each file, reads an
 * optional .sha256 sidecar, and returns the reachable files ordered by name. contentLength is
 * checked on its own as a static helper.
 */
#include "features/backup/services/ready_database_catalog_service.h"

#include "support/local_http_server.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

TEST(ReadyDatabaseCatalog, DisplayNamesReadAsWords)
{
    // Each case pairs a file name with its expected label. The extension is dropped whatever its
    // case, runs of underscores, hyphens and outer spaces become single word breaks, and each word
    // is capitalised.
    struct Case { const char* file; const char* shown; };
    const QList<Case> cases = {{"alimentations.sql", "Alimentations"},
                               {"epicerie_fine-bio.sql", "Epicerie Fine Bio"},
                               {"quincaillerie.SQL", "Quincaillerie"},
                               {" __maktaba--centre__.sql ", "Maktaba Centre"}};
    for (const Case& c : cases) {
        // The other fields are left empty, so the label can only come from the name.
        const ReadyDatabaseFile file{QString::fromUtf8(c.file), QString(), std::nullopt, QString()};
        EXPECT_EQ(file.displayName(), QString::fromUtf8(c.shown)) << c.file;
    }
}

TEST(ReadyDatabaseCatalog, KeepsReachableFilesWithTheirSizeAndChecksumSortedByName)
{
    LocalHttpServer server;
    const QByteArray sum = QCryptographicHash::hash("catalogue", QCryptographicHash::Sha256).toHex();
    // The handler matches on the lower-cased path, so MAKTABA.sql and maktaba.sql reach the same
    // branch. Any other path, alimentations.sql included, gets a 404 and must be dropped.
    server.setHandler([sum](const LocalHttpServer::Request& request) {
        LocalHttpServer::Response r;
        const QByteArray path = request.path.toLower();
        if (path == "/cat/quincaillerie.sql") {
            // A 206 answer carries the full size after the slash in Content-Range, 734512, even
            // though the body is one byte.
            r.status = 206;
            r.body = "-";
            r.headers = {{"Content-Range", "bytes 0-0/734512"}};
        } else if (path == "/cat/maktaba.sql") {
            r.body = "0123456789";  // the whole file: the range was ignored
        } else if (path == "/cat/quincaillerie.sql.sha256") {
            // The sidecar uses the usual sha256sum layout of hex digest, two spaces and file name;
            // only the digest is expected to be kept.
            r.body = sum + "  quincaillerie.sql\n";
        } else {
            r.status = 404;
        }
        return r;
    });
    // Of these seven names, one repeats another in a different case, one climbs out of the folder,
    // one is not .sql and one holds two dots; only two results remain.
    const QList<ReadyDatabaseFile> files = ReadyDatabaseCatalogService::instance().fetch(
        {"quincaillerie.sql", "maktaba.sql", "alimentations.sql", "MAKTABA.sql", "../secret.sql", "notes.txt", "a..b.sql"},
        server.baseUrl() + "/cat/");
    // The case duplicate counts once, and its later spelling sorts ahead of quincaillerie.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0).name, "MAKTABA.sql");  // the later spelling replaces the earlier one
    // Without a Content-Range header, the 10-byte body length becomes the size. With no sidecar
    // the checksum stays empty.
    EXPECT_EQ(files.at(0).sizeBytes, 10);
    EXPECT_TRUE(files.at(0).sha256.isEmpty());
    EXPECT_EQ(files.at(1).displayName(), "Quincaillerie");
    EXPECT_EQ(files.at(1).url, server.baseUrl() + "/cat/quincaillerie.sql");
    EXPECT_EQ(files.at(1).sizeBytes, 734512);
    EXPECT_EQ(files.at(1).sha256, QString::fromLatin1(sum));
    // The probes asked for the first byte only.
    for (const LocalHttpServer::Request& request : server.requests())
        if (request.path.endsWith(".sql")) {
            EXPECT_EQ(request.headers.value("range"), "bytes=0-0");
        }
    // A bare name never leaves the catalogue folder.
    for (const LocalHttpServer::Request& request : server.requests()) EXPECT_TRUE(request.path.startsWith("/cat/"));
}

TEST(ReadyDatabaseCatalog, NothingReachableIsAnEmptyListAndSizesReadFromHeaders)
{
    LocalHttpServer server;
    server.setHandler([](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.status = 404;
        return r;
    });
    EXPECT_TRUE(ReadyDatabaseCatalogService::instance().fetch(ReadyDatabaseCatalogService::catalogueFiles(),
                                                              server.baseUrl() + "/").isEmpty());
    // The total after the slash wins over the second value, which is 1 here.
    EXPECT_EQ(ReadyDatabaseCatalogService::contentLength("bytes 0-0/734512", "1"), 734512);
    // When the total is "*", the fallback value 20 is used. With neither value there is no size at
    // all.
    EXPECT_EQ(ReadyDatabaseCatalogService::contentLength("bytes 0-0/*", "20"), 20);
    EXPECT_EQ(ReadyDatabaseCatalogService::contentLength({}, {}), std::nullopt);
}

}  // namespace

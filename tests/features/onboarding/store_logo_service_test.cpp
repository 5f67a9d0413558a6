/*
 * Tests how StoreLogoService turns a logo reference into one canonical logo file. A local HTTP
 * server answers every path with a body naming that path, or with a 404 for /missing.png. Each
 * test starts with no canonical file and no source marker. The tests cover downloading by address
 * with the marker recording the source, copying local files once, persist replacing the file, and
 * remove deleting the logo files.
 */
#include "core/services/store_logo_service.h"

#include "support/local_http_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty bytes, so a missing file compares equal to an empty
// array.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper, not from the test.
void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class StoreLogoServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(StoreLogoService::canonicalPath());
        QFile::remove(StoreLogoService::sourceMarkerPath());
        // Bodies are "image-of" plus the requested path, so each saved file shows which address it
        // came from.
        server.setHandler([](const LocalHttpServer::Request& request) {
            LocalHttpServer::Response response;
            response.contentType = "image/png";
            if (request.path == "/missing.png") response.status = 404;
            else response.body = "image-of" + request.path;
            return response;
        });
    }

    QString canonical() const { return StoreLogoService::canonicalPath(); }

    QTemporaryDir dir;
    LocalHttpServer server;
};

TEST_F(StoreLogoServiceTest, NetworkLogosAreDownloadedOncePerAddress)
{
    const QString first = server.baseUrl() + "/a.png";
    // The address is trimmed, downloaded to the canonical path, and recorded in the marker.
    EXPECT_EQ(StoreLogoService::resolveFile("  " + first + " "), canonical());
    EXPECT_EQ(contents(canonical()), "image-of/a.png");
    EXPECT_EQ(contents(StoreLogoService::sourceMarkerPath()), first.toUtf8());

    // The same address again is answered from the marker without a request, as the count of one
    // shows.
    EXPECT_EQ(StoreLogoService::resolveFile(first), canonical());
    EXPECT_EQ(server.requests().size(), 1);

    const QString second = server.baseUrl() + "/b.png";
    EXPECT_EQ(StoreLogoService::resolveFile(second), canonical());
    EXPECT_EQ(contents(canonical()), "image-of/b.png");
    EXPECT_EQ(contents(StoreLogoService::sourceMarkerPath()), second.toUtf8());

    // A failed download keeps the earlier file.
    EXPECT_EQ(StoreLogoService::resolveFile(server.baseUrl() + "/missing.png"), canonical());
    EXPECT_EQ(contents(canonical()), "image-of/b.png");
    EXPECT_EQ(contents(StoreLogoService::sourceMarkerPath()), second.toUtf8());
    // Three requests in all: a.png, b.png and the failed missing.png.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(StoreLogoServiceTest, LocalLogosAreCopiedOnceAndPersistReplacesTheFile)
{
    const QString picked = dir.filePath("picked.png");
    write(picked, "picked");
    // Empty text, blank text and the string "null" all mean no logo.
    for (const QString& absent : {QString(), QStringLiteral("  "), QStringLiteral("null")})
        EXPECT_EQ(StoreLogoService::resolveFile(absent), QString());

    EXPECT_EQ(StoreLogoService::resolveFile(picked), canonical());
    EXPECT_EQ(contents(canonical()), "picked");

    // The local file already copied is answered; the named file is not copied again.
    const QString other = dir.filePath("other.png");
    write(other, "other");
    EXPECT_EQ(StoreLogoService::resolveFile(other), canonical());
    EXPECT_EQ(contents(canonical()), "picked");

    // persist copies over the canonical file even when the marker names a network address, and
    // leaves the marker as it was.
    write(StoreLogoService::sourceMarkerPath(), "https://cdn.example/logo.png");
    EXPECT_EQ(StoreLogoService::persist(other), canonical());
    EXPECT_EQ(contents(canonical()), "other");
    EXPECT_EQ(contents(StoreLogoService::sourceMarkerPath()), "https://cdn.example/logo.png");
    // Persisting the canonical path itself keeps its contents.
    EXPECT_EQ(StoreLogoService::persist(canonical()), canonical());
    EXPECT_EQ(contents(canonical()), "other");
}

TEST_F(StoreLogoServiceTest, RemoveDeletesTheLogoFilesAndOnlyALocalNamedFile)
{
    const QString named = dir.filePath("named.png");
    struct Case { QString path; bool namedFileGoes; };
    const Case cases[] = {
        {QStringLiteral("null"), false},
        {server.baseUrl() + "/a.png", false},
        {" " + named + " ", true},
    };
    // Each case restores all three files; remove always deletes the logo and its marker, and
    // deletes the named file only for a local path, which is trimmed first.
    for (const Case& c : cases) {
        write(named, "named");
        write(canonical(), "logo");
        write(StoreLogoService::sourceMarkerPath(), "marker");
        StoreLogoService::remove(c.path);
        EXPECT_FALSE(QFile::exists(canonical())) << c.path.toStdString();
        EXPECT_FALSE(QFile::exists(StoreLogoService::sourceMarkerPath())) << c.path.toStdString();
        EXPECT_EQ(QFile::exists(named), !c.namedFileGoes) << c.path.toStdString();
    }
    // Removing a network logo makes no request.
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace

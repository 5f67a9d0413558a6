/*
 * Tests how CategoryController handles a category's picture, and how CategoryProvider behaves when
 * it runs asynchronously, against the emptied catalogue database. The fixture writes picked files
 * into a temporary directory and computes where the controller stores them. The first test follows
 * one picture through add, replace, overwrite and delete. The second test covers pending writes,
 * overlapping loads, reloads triggered by table changes, and a delete that the database refuses.
 */
#include "features/product/providers/category_provider.h"
#include "catalogue_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class CategoryTest : public CatalogueTest
{
protected:
    // Each file holds its own name as content, so a later read shows which pick was copied, for
    // example "c.png".
    QString picked(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(name.toUtf8());
        return path;
    }
    static QString stored(const QString& name) { return QDir(CategoryController::picturesDir()).filePath(name); }

    QTemporaryDir files;
    CategoryController controller;
};

TEST_F(CategoryTest, PicturesFollowTheCategory)
{
    Category fruits{0, "Fruits", "Frais", std::nullopt, true};
    controller.addCategory(fruits, picked("a.jpg"));
    EXPECT_GT(fruits.id, 0);
    // The stored name is category_ plus the id plus the picked file's extension.
    const QString jpg = stored(QString("category_%1.jpg").arg(fruits.id));
    EXPECT_TRUE(QFile::exists(jpg));
    EXPECT_EQ(controller.getCategoryById(fruits.id)->imagePath, jpg);

    Category plain{0, "Divers", "", std::nullopt, false};
    controller.addCategory(plain, std::nullopt);
    EXPECT_FALSE(controller.getCategoryById(plain.id)->imagePath.has_value());
    // false lists only active categories and true adds the inactive ones, so the inactive plain
    // category counts only in the second call.
    EXPECT_EQ(controller.getAllCategories(false).size(), 1);
    EXPECT_EQ(controller.getAllCategories(true).size(), 2);

    fruits.imagePath = jpg;
    controller.updateCategory(fruits, picked("b.png"));
    const QString png = stored(QString("category_%1.png").arg(fruits.id));
    EXPECT_TRUE(QFile::exists(png));
    // Moving from a .jpg to a .png picture removes the old .jpg file.
    EXPECT_FALSE(QFile::exists(jpg));
    fruits.imagePath = png;
    controller.updateCategory(fruits, picked("c.png"));
    QFile kept(png);
    kept.open(QIODevice::ReadOnly);
    // A second .png pick overwrites the same stored file, so the file's content is now the last
    // pick's name.
    EXPECT_EQ(kept.readAll(), "c.png");

    // The picture is removed first, so the delete has to cope with a stored file that is already
    // gone.
    QFile::remove(png);
    EXPECT_NO_THROW(controller.deleteCategory(fruits.id));
    EXPECT_FALSE(controller.getCategoryById(fruits.id).has_value());
}

TEST_F(CategoryTest, ProviderKeepsFailuresAndReloadsOnChanges)
{
    CategoryProvider provider;
    auto await = [](QFuture<void> future) { return waitFor([&] { return future.isFinished(); }, 10000); };

    // Writes run on a worker: the call returns before the list changes.
    TableHold hold(*connection(), "categories");
    // While the hold is in place the add stays pending. The isLoading and empty-list checks rely
    // on this.
    QFuture<void> added = provider.addCategory({0, "Boissons", "", std::nullopt, true});
    EXPECT_TRUE(provider.isLoading());
    EXPECT_TRUE(provider.categories().isEmpty());
    hold.release();
    ASSERT_TRUE(await(added));
    ASSERT_TRUE(await(provider.addCategory({0, "Ancien", "", std::nullopt, false})));
    EXPECT_EQ(provider.categories().size(), 1) << "writes leave the active categories";
    EXPECT_FALSE(provider.isLoading());

    // Of overlapping loads, the one asked for last decides.
    QFuture<void> older = provider.loadCategories(false);
    // The older load asks for active categories only (one row) and the newer one for all of them
    // (two rows). A size of 2 shows that the newer answer was kept.
    QFuture<void> newer = provider.loadCategories(true);
    ASSERT_TRUE(await(older) && await(newer));
    EXPECT_EQ(provider.categories().size(), 2);

    sql("INSERT INTO categories (name) VALUES ('Synced')");
    // The notice makes the provider reload. The test waits until loading ends before it reads the
    // list.
    provider.handleTableChange("categories", 1);
    ASSERT_TRUE(waitFor([&] { return !provider.isLoading(); }));
    EXPECT_EQ(provider.categories().size(), 2);

    // The trigger makes every delete fail inside the database. The future still finishes, and the
    // failure shows up only through error().
    sql("CREATE OR REPLACE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'category in use'; END; $$");
    sql("CREATE TRIGGER trg_refuse_cat BEFORE DELETE ON categories FOR EACH ROW EXECUTE FUNCTION refuse_delete()");
    ASSERT_TRUE(await(provider.deleteCategory(provider.categories().first().id)));
    sql("DROP TRIGGER trg_refuse_cat ON categories");
    ASSERT_TRUE(provider.error().has_value());
    EXPECT_TRUE(provider.error()->contains("category in use"));
    EXPECT_FALSE(provider.isLoading());
    EXPECT_EQ(provider.categories().size(), 2);
    // All three rows survive the refused delete.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM categories").scalar().toInt(), 3);
}

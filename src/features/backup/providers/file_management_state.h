#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <optional>

// The files packaged under "assets/files/", one row per asset key, with the
// action each one runs.
class PackagedFileModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, ExtensionRole, DownloadingRole, PrintingRole, PrintableRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(const QStringList& keys);
    const QStringList& keys() const { return keys_; }
    void setBusy(const QString& key, int role, bool busy);

    // The shown name: the last segment of the key; its extension: the text
    // after its last ".", or the whole name when it has none.
    static QString nameOf(const QString& key);
    static QString extensionOf(const QString& key);
    // Only PDF files go to the print flow.
    static bool isPrintable(const QString& key);

private:
    QStringList keys_;
    QSet<QString> downloading_;
    QSet<QString> printing_;
};

// What the file management page shows and does. Listing and copying run on
// the worker pool; printing goes through the page's print flow.
class FileManagementState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPrefix = QStringLiteral("assets/files/");

    explicit FileManagementState(QObject* parent = nullptr);

    PackagedFileModel* model() { return &model_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    bool isDownloading(const QString& key) const { return downloading_.contains(key); }
    bool isPrinting(const QString& key) const { return printing_.contains(key); }

    void load();
    void download(const QString& key);
    // The print flow marks its file while it runs.
    void setPrinting(const QString& key, bool printing);

    // Where the packaged assets are read ("assets/files/…" below it): the
    // program's resources unless a test points elsewhere. The Downloads
    // folder likewise (empty: none).
    static QString assetRoot();
    static void setAssetRootForTesting(const QString& root);
    static QString downloadsDir();
    static void setDownloadsDirForTesting(const std::optional<QString>& dir);

    // Lists, sorted by plain character order; throws on failure.
    static QStringList listAssets();
    static QByteArray readAsset(const QString& key);

signals:
    void changed();
    void message(const QString& text, bool success);

private:
    PackagedFileModel model_;
    bool loading_ = true;
    std::optional<QString> error_;
    QSet<QString> downloading_;
    QSet<QString> printing_;
    int ticket_ = 0;
};

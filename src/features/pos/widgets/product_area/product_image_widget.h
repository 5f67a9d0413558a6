#pragma once

#include <QWidget>
#include <optional>

// One product or variant picture from its stored path: a network address
// ("http://" or "https://") is downloaded through the disk cache, anything
// else is read from the file. The picture loads in the background; while it
// does the placeholder shows (a small ring by default), and when it cannot
// be shown the error view (a red broken-picture icon by default).
class ProductImageWidget : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { cover, contain };

    // `width` and `height` fix the size when given (a value that is not
    // finite leaves that side free); the network picture is decoded at that
    // size, 400 for a side not given.
    static ProductImageWidget* build(const QString& path, Fit fit, std::optional<double> width = std::nullopt,
                                     std::optional<double> height = std::nullopt, QWidget* placeholder = nullptr,
                                     QWidget* error = nullptr);
    static bool isNetworkPath(const QString& path);
    static std::optional<QString> firstPath(const QStringList& paths);

    enum class Shown { placeholder, picture, error };
    Shown shown() const { return shown_; }
    QString path() const { return path_; }
    QSize decodeSize() const { return decode_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProductImageWidget(const QString& path, Fit fit, QSize decode, QWidget* placeholder, QWidget* error);
    void poll();
    void place();

    QString path_;
    Fit fit_;
    QSize decode_;
    QWidget* placeholder_;
    QWidget* error_;
    Shown shown_ = Shown::placeholder;
    QPixmap pixmap_;
    qreal opacity_ = 1;
};

// Opens the picture over the whole window with zoom (from fitting the
// window up to three times covering it) and a close button; returns at once.
void showPosZoomableImage(QWidget* context, const QString& path, bool isNetwork);

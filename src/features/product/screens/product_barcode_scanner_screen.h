#pragma once

#include <QDialog>
#include <functional>

class QCamera;
class QLabel;
class QMediaCaptureSession;
class QVideoSink;

// A camera page that reads one product barcode and closes with it
// (accepted, code()). A computer without a camera says so; the typed
// fields of the caller stay as they are. The frames go to the installed
// decoder, if any.
class ProductBarcodeScannerScreen : public QDialog
{
    Q_OBJECT
public:
    using Decoder = std::function<QStringList(const QImage& frame)>;
    static void setDecoder(Decoder decoder);

    explicit ProductBarcodeScannerScreen(QWidget* parent = nullptr);
    ~ProductBarcodeScannerScreen() override;

    QString code() const { return code_; }
    bool hasCamera() const { return camera_ != nullptr; }
    QString statusText() const;
    // One capture's decoded texts: the first non-blank one, trimmed, closes
    // the page; later captures are ignored.
    void onDetect(const QStringList& texts);

private:
    QString code_;
    bool handled_ = false;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    QVideoSink* sink_ = nullptr;
    QLabel* view_;
    QLabel* status_;
};

/*
 * Shows a camera preview in a dialog and passes each video frame to one decoder function shared by
 * the whole process. The first non-blank text the decoder returns is trimmed, stored as the code,
 * and accepts the dialog. Each frame looks the decoder up again, so setDecoder also affects
 * scanners that are already open. Without any camera, the constructor only shows a message and
 * creates no capture objects, so hasCamera() reports false. Once handled_ is set, later frames and
 * detections are ignored.
 */
#include "features/product/screens/product_barcode_scanner_screen.h"

#include <QCamera>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// A function-local static that holds the one decoder used by all scanners. It starts empty; while
// it is empty, frames are drawn but never decoded.
ProductBarcodeScannerScreen::Decoder& installedDecoder()
{
    static ProductBarcodeScannerScreen::Decoder decoder;
    return decoder;
}

}  // namespace

void ProductBarcodeScannerScreen::setDecoder(Decoder decoder)
{
    installedDecoder() = std::move(decoder);
}

ProductBarcodeScannerScreen::ProductBarcodeScannerScreen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("barcodeScanner"));
    setWindowTitle(QStringLiteral("Scan product barcode"));
    setStyleSheet(QStringLiteral("QDialog{background:black;}QLabel{color:white;}"));
    resize(640, 520);
    auto* column = new QVBoxLayout(this);
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("color:white;font-size:20px;"));
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(back, 0, Qt::AlignLeading);
    view_ = new QLabel(this);
    view_->setAlignment(Qt::AlignCenter);
    view_->setMinimumSize(320, 240);
    column->addWidget(view_, 1);
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("background:rgba(0,0,0,160);padding:8px;border-radius:6px;"));
    column->addWidget(status_);

    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        status_->setText(QStringLiteral("No camera was found on this computer"));
        return;
    }
    // Starts from the default input, and any back-facing camera then replaces it. With several
    // back cameras, the last one in the list wins.
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& device : cameras)
        if (device.position() == QCameraDevice::BackFace) chosen = device;
    camera_ = new QCamera(chosen, this);
    session_ = new QMediaCaptureSession(this);
    sink_ = new QVideoSink(this);
    session_->setCamera(camera_);
    session_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // Checked first, so frames that arrive between accept() and the camera stopping are
        // neither drawn nor decoded.
        if (handled_) return;
        const QImage image = frame.toImage();
        if (image.isNull()) return;
        // KeepAspectRatioByExpanding fills the whole label, so the edges of a frame can fall
        // outside the visible area.
        view_->setPixmap(QPixmap::fromImage(image).scaled(view_->size(), Qt::KeepAspectRatioByExpanding));
        if (installedDecoder()) onDetect(installedDecoder()(image));
    });
    status_->setText(QStringLiteral("Align the barcode inside the frame"));
    camera_->start();
}

ProductBarcodeScannerScreen::~ProductBarcodeScannerScreen()
{
    // camera_ stays null when no camera was found, so there is nothing to stop.
    if (camera_) camera_->stop();
}

QString ProductBarcodeScannerScreen::statusText() const
{
    return status_->text();
}

void ProductBarcodeScannerScreen::onDetect(const QStringList& texts)
{
    if (handled_) return;
    for (const QString& text : texts) {
        const QString trimmed = text.trimmed();
        // Blank entries are skipped. If every text is blank, nothing changes and the next frame
        // gets another try.
        if (trimmed.isEmpty()) continue;
        handled_ = true;
        code_ = trimmed;
        accept();
        return;
    }
}

#pragma once

#include <QByteArray>
#include <QScrollArea>

class QVBoxLayout;

namespace ui {

// The pages of a finished PDF shown as pictures, one under the other, at
// most `maxPageWidth` pixels wide: a preview of exactly the bytes that
// will be printed or saved.
class PdfPreview : public QScrollArea
{
    Q_OBJECT
public:
    explicit PdfPreview(QWidget* parent = nullptr, int maxPageWidth = 500);

    // Shows the pages of `bytes`; false (and no page) when they are not a PDF.
    bool setPdf(const QByteArray& bytes);
    const QByteArray& pdf() const { return bytes_; }
    int pageCount() const { return pages_; }

private:
    int maxPageWidth_;
    QByteArray bytes_;
    int pages_ = 0;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace ui

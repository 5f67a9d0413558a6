#pragma once

#include "core/models/document_kind.h"
#include "ui/widgets/badge.h"

#include <QFont>
#include <QRect>

class QPainter;

// The small pill that shows a document status: the status picture and its
// label in the status colour, on the status colour at 12 %. The label is in
// the active language unless a language code is given ("fr", "en", "ar";
// any other gives English). The picture leads the row, so it stands on the
// right in a right-to-left layout.
class DocumentStatusBadge : public ui::Pill
{
    Q_OBJECT
public:
    explicit DocumentStatusBadge(DocumentStatus status, QWidget* parent = nullptr,
                                 const QString& languageCode = QString());

    DocumentStatus status() const { return status_; }
    void setStatus(DocumentStatus status);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The same pill drawn by item delegates, inside `area` at `alignment`
    // (horizontal part; it is centred vertically). Returns the pill's rect.
    static QRect paint(QPainter& painter, const QRect& area, DocumentStatus status, Qt::Alignment alignment,
                       bool rightToLeft, const QFont& baseFont, const QString& languageCode = QString());
    static QSize sizeFor(DocumentStatus status, const QFont& baseFont, const QString& languageCode = QString());
    // The small semi-bold font of the label.
    static QFont labelFont(const QFont& baseFont);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyMargins();

    DocumentStatus status_;
    QString languageCode_;
};

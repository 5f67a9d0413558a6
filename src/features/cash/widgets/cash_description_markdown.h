#pragma once

#include <QTextBrowser>
#include <memory>

class QTextDocument;

// The description of a cash movement rendered as Markdown (the store-card
// sale descriptions are Markdown). Compact for list tiles: smaller type,
// tighter indents and spacing. Single line breaks are kept as line breaks.
class CashTransactionDescriptionMarkdown : public QTextBrowser
{
    Q_OBJECT
public:
    explicit CashTransactionDescriptionMarkdown(const QString& markdown, bool compact = false,
                                                QWidget* parent = nullptr);

    QString markdown() const { return markdown_; }
    bool isCompact() const { return compact_; }

    // The styled document for a description; delegates paint it directly.
    // `text` is the colour before the opacity of the compact form.
    static std::unique_ptr<QTextDocument> styledDocument(const QString& markdown, bool compact, const QFont& base,
                                                   const QColor& text);
    // The Markdown with the lines of each paragraph joined by line
    // separators, so that every single line break shows as one.
    static QString withHardBreaks(const QString& markdown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString markdown_;
    bool compact_;
    QTextDocument* ownDocument_ = nullptr;
};

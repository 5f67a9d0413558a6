#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

// Types a list of texts one after another, character by character (as the
// reader counts characters), with a cursor after the typed part. Each text
// takes (characters + 8) steps: one character per step, then eight steps of
// the whole text with a blinking cursor; a pause follows before the next
// text, and after the last one the list starts again.
class AnimatedTypingText : public QWidget
{
    Q_OBJECT
public:
    explicit AnimatedTypingText(const QStringList& texts, QWidget* parent = nullptr);

    void setStepMs(int ms) { step_.setInterval(ms); }
    void setPauseMs(int ms) { pause_.setInterval(ms); }
    void setColor(const QColor& color);

    int currentIndex() const { return index_; }
    QString displayedText() const;
    const QStringList& texts() const { return texts_; }

    // What a text shows at a step (0 = nothing typed yet, up to
    // graphemeCount(text) + 8).
    static QString frame(const QString& text, int step, const QString& cursor = QStringLiteral("|"));
    static int graphemeCount(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();
    void nextText();

    QStringList texts_;
    QTimer step_;
    QTimer pause_;
    int index_ = 0;
    int stepIndex_ = 0;
    bool pausing_ = false;
    QColor color_;
};

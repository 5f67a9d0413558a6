/*
 * Animates a list of texts as if typed: the step_ timer calls advance(), which raises stepIndex_
 * until the current text has shown all its characters plus eight tail steps, then stops and starts
 * the single-shot pause_ timer, whose nextText() moves index_ to the next text (wrapping to the
 * first) and restarts stepping. paintEvent draws whatever frame() gives for the current step, or
 * the bare text while pausing. Characters are counted as grapheme clusters, so a letter with
 * combining marks or an emoji is never cut in half.
 */
#include "features/auth/widgets/animated_typing_text.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace {

constexpr int kTailSteps = 8;

// Offsets where each user-perceived character ends.
QList<int> graphemeEnds(const QString& text)
{
    // Empty text gives an empty list, so its count is 0 and frame() shows only the cursor.
    QList<int> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    while (finder.toNextBoundary() > 0) ends << int(finder.position());
    return ends;
}

}  // namespace

AnimatedTypingText::AnimatedTypingText(const QStringList& texts, QWidget* parent)
    : QWidget(parent), texts_(texts)
{
    // The texts are written left to right whatever the language.
    setLayoutDirection(Qt::LeftToRight);
    step_.setInterval(38);
    pause_.setInterval(2200);
    pause_.setSingleShot(true);
    connect(&step_, &QTimer::timeout, this, &AnimatedTypingText::advance);
    connect(&pause_, &QTimer::timeout, this, &AnimatedTypingText::nextText);
    // With no texts neither timer starts, and advance() and displayedText() return early.
    if (!texts_.isEmpty()) step_.start();
}

void AnimatedTypingText::setColor(const QColor& color)
{
    color_ = color;
    update();
}

int AnimatedTypingText::graphemeCount(const QString& text)
{
    return int(graphemeEnds(text).size());
}

QString AnimatedTypingText::frame(const QString& text, int step, const QString& cursor)
{
    const QList<int> ends = graphemeEnds(text);
    const int count = int(ends.size());
    if (step < 0) step = 0;
    // For "abc" (count 3): step 2 gives "ab|" and step 3 gives "abc|".
    if (step <= count) return text.left(step == 0 ? 0 : ends.at(step - 1)) + cursor;
    // The tail: the whole text, the cursor on every other step.
    return ((step - count) % 2 == 0) ? text + cursor : text;
}

QString AnimatedTypingText::displayedText() const
{
    if (texts_.isEmpty()) return QString();
    const QString& text = texts_.at(index_);
    if (pausing_) return text;
    return frame(text, stepIndex_);
}

void AnimatedTypingText::advance()
{
    if (texts_.isEmpty()) return;
    ++stepIndex_;
    // For "abc" stepping stops at step 11 (3 + 8), and the pause shows the text without a cursor.
    if (stepIndex_ >= graphemeCount(texts_.at(index_)) + kTailSteps) {
        step_.stop();
        pausing_ = true;
        pause_.start();
    }
    update();
}

void AnimatedTypingText::nextText()
{
    pausing_ = false;
    index_ = (index_ + 1) % int(texts_.size());
    stepIndex_ = 0;
    step_.start();
    update();
}

QSize AnimatedTypingText::sizeHint() const
{
    return {320, fontMetrics().height() + 4};
}

QSize AnimatedTypingText::minimumSizeHint() const
{
    return {40, fontMetrics().height() + 4};
}

void AnimatedTypingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    // Text wider than the widget is cut with an ellipsis instead of overflowing.
    const QString text = fontMetrics().elidedText(displayedText(), Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignCenter, text);
}

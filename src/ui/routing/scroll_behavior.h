#pragma once

class QAbstractScrollArea;

// Lists and pages scroll by dragging with any pointer, the mouse included.
class MyCustomScrollBehavior
{
public:
    MyCustomScrollBehavior() = delete;
    static void apply(QAbstractScrollArea* area);
};

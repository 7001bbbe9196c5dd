#pragma once
#include <vector>

#include "engine/core/Component.h"

class ScrollRect;

// A page indicator of a paged scroll view.
class ScrollDot : public Behaviour {
public:
    Ref<GameObject> onObj;  // shown while its page is the current one

    void Serialize(Fields& f) override;
    void On(bool value);
};

// Pages a horizontal scroll view: on release it snaps to the nearest page, or to the next one
// after a fast fling, and lights that page's dot. Every child of the content is one page.
class ScrollUI : public Behaviour {
public:
    Ref<ScrollRect> scrollRect;
    std::vector<Ref<ScrollDot>> dots;

    void Serialize(Fields& f) override;
    void Awake() override;
    void Start() override;

    // The page a release at `normalizedPosition` with horizontal `velocity` settles on.
    static int PageFor(float normalizedPosition, float velocity, int pages);
    int pageCount() const;
    int currentPage() const { return page; }
    bool isSnapping() const { return isRoutineRunning(scroll); }

private:
    void beginDrag();
    void endDrag();
    void lightDot(int index);
    Routine snap(float target);
    std::uint64_t scroll = 0;
    int page = 0;
};

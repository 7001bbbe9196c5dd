/*
 * Checks where UI rectangles land on a 1080 x 1920 screen and which screen points hit them. Scenes
 * are built as JSON with the UITest helpers, instantiated and queried without running a frame, so
 * the results have to follow at once from the current fields. Layout fields and local points have
 * y pointing up, while screen rectangles and points have y pointing down.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UITestFixture.h"

namespace {
void expectRect(const Rect& got, const Rect& want)
{
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.w, want.w, 0.01f);
    EXPECT_NEAR(got.h, want.h, 0.01f);
}
}  // namespace

TEST_F(UITest, rectTransformsLayOutByAnchorsPivotAndScaleDownTheTree)
{
    struct Case {
        const char* what;
        json parent;  // RectTransform fields of the parent, under a 1080 x 1920 canvas
        // Scales the parent about its own pivot. In the last case a 400 px parent at scale 2 spans
        // 540..1340 across and 960..1760 down from its top-left pivot, so the 10 px child in its
        // bottom-right corner becomes 20 px and starts at 1320, 1740.
        float parentScale;
        json child;  // RectTransform fields of the child
        Rect screen;  // the child on screen, y down
    };
    const json stretch = {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
    const json centred400 = {{"sizeDelta", {400, 400}}};
    // In the first row the anchor is the screen centre (540, 960) and -100 means 100 px lower, so
    // the 420 px box starts at 540 - 210 = 330 and 1060 - 210 = 850. With stretched anchors
    // sizeDelta adds to the parent's size: 1080 - 100 = 980 wide, and the 50 px left margin plus
    // the offset of 10 gives x 60.
    const Case cases[] = {
        {"centred, y up", stretch, 1, {{"anchoredPosition", {0, -100}}, {"sizeDelta", {420, 420}}}, {330, 850, 420, 420}},
        {"top-left corner, pivot top-left", stretch, 1,
         {{"anchorMin", {0, 1}}, {"anchorMax", {0, 1}}, {"pivot", {0, 1}}, {"anchoredPosition", {20, -30}}, {"sizeDelta", {100, 50}}},
         {20, 30, 100, 50}},
        {"bottom-right corner, pivot bottom-right", stretch, 1,
         {{"anchorMin", {1, 0}}, {"anchorMax", {1, 0}}, {"pivot", {1, 0}}, {"sizeDelta", {100, 50}}}, {980, 1870, 100, 50}},
        {"stretched with margins", stretch, 1,
         {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"anchoredPosition", {10, 0}}, {"sizeDelta", {-100, -200}}},
         {60, 100, 980, 1720}},
        {"top strip", stretch, 1,
         {{"anchorMin", {0, 1}}, {"anchorMax", {1, 1}}, {"pivot", {0.5, 1}}, {"sizeDelta", {0, 200}}}, {0, 0, 1080, 200}},
        {"nested in an offset parent", {{"anchoredPosition", {100, 100}}, {"sizeDelta", {400, 400}}}, 1,
         {{"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0, 0}}, {"sizeDelta", {50, 50}}}, {440, 1010, 50, 50}},
        {"parent scaled about its pivot", centred400, 0.5f,
         {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}, {440, 860, 200, 200}},
        {"offset inside a scaled parent shrinks too", centred400, 0.5f,
         {{"anchoredPosition", {100, 0}}, {"sizeDelta", {100, 100}}}, {565, 935, 50, 50}},
        {"parent scaled about a corner pivot", {{"pivot", {0, 1}}, {"sizeDelta", {400, 400}}}, 2,
         {{"anchorMin", {1, 0}}, {"anchorMax", {1, 0}}, {"pivot", {1, 0}}, {"sizeDelta", {10, 10}}}, {1320, 1740, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json parentRt = c.parent, childRt = c.child;
        parentRt["type"] = childRt["type"] = "RectTransform";
        const json parent = {{"name", "Parent"},
                             {"scale", c.parentScale},
                             {"components", json::array({parentRt})},
                             {"children", json::array({{{"name", "Child"}, {"components", json::array({childRt})}}})}};
        GameObject* root = make(canvas({parent}));
        ASSERT_TRUE(root);
        auto* rt = root->transform().Find("Parent")->Find("Child")->gameObject().GetComponent<RectTransform>();
        expectRect(rt->screenRect(), c.screen);
        // Removes this case's canvas before the next one is built.
        DestroyImmediate(root);
    }
}

TEST_F(UITest, localRectAndPointConversionAreRelativeToThePivotYUp)
{
    GameObject* root = make(canvas({box("Box", {0, 0}, {200, 100})}));
    auto* rt = root->transform().Find("Box")->gameObject().GetComponent<RectTransform>();
    // With the default centre pivot the rectangle would start at (-100, -50); a pivot at the
    // bottom-left corner makes it start at zero.
    rt->pivot = {0, 0};
    const Rect r = rt->rect();
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.w, 200);
    EXPECT_FLOAT_EQ(r.h, 100);
    // The pivot (bottom-left) sits at the screen centre; a point above it is positive y.
    auto local = rt->ScreenToLocalPoint({560, 950});
    ASSERT_TRUE(local);
    EXPECT_NEAR(local->x, 20, 1e-3);
    EXPECT_NEAR(local->y, 10, 1e-3);
    // The box now covers x 540..740 and y 860..960 on screen, so y 970 is just below it.
    EXPECT_TRUE(rt->ContainsScreenPoint({560, 950}));
    EXPECT_FALSE(rt->ContainsScreenPoint({560, 970}));
}

TEST_F(UITest, aRotatedParentTurnsItsChildrenForHitTests)
{
    GameObject* root = make(canvas({box("Bar", {0, 0}, {400, 40})}));
    Transform& bar = root->transform().Find("Bar")->gameObject().transform();
    auto* rt = bar.gameObject().GetComponent<RectTransform>();
    EXPECT_TRUE(rt->ContainsScreenPoint({540 + 150, 960}));
    // The bar covered 340..740 by 940..980; turned, it covers 520..560 by 760..1160.
    bar.setLocalRotation(90);  // counter-clockwise: the bar now stands upright
    EXPECT_FALSE(rt->ContainsScreenPoint({540 + 150, 960}));
    EXPECT_TRUE(rt->ContainsScreenPoint({540, 960 - 150}));
    EXPECT_NEAR(RectTransform::FrameOf(bar.gameObject()).rotationDegrees(), 90, 1e-3);
}

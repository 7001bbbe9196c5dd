/*
 * Feeds pointer input to UI trees built from JSON and checks which objects react. A test describes
 * canvases and boxes, turns them into live objects with make(), and in the pointer tests drives
 * them with tap() or with press(), moveTo() and release(). Results are read from lists of clicked
 * names, the recorder's journal, a button's tint or the list that a drawing probe fills. Tests
 * that build new roots for each table row destroy them before the next row, because leftovers
 * would take part in its hit tests.
 */
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UITestFixture.h"

namespace {
// Counts the clicks of every button under `root` by name into `clicks`.
void countClicks(GameObject& root, std::vector<std::string>& clicks)
{
    for (Button* b : root.GetComponentsInChildren<Button>()) {
        // The listener keeps its own copy of the name but only a reference to `clicks`, so the
        // list must outlive any click on these buttons.
        std::string name = b->gameObject().name;
        b->onClick.AddListener([&clicks, name] { clicks.push_back(name); });
    }
}

// Screen y grows downwards while box offsets grow upwards: a box placed {0, -100} from this point
// has its centre at y = 960 + 100 = 1060.
constexpr Vec2 centre{540, 960};
}  // namespace

TEST_F(UITest, aTapClicksOnlyTheTopmostButtonUnderThePointer)
{
    const json button = {{"type", "Button"}};
    struct Case {
        const char* what;
        std::vector<json> roots;
        std::vector<std::string> clicked;
    };
    // The tap point lies inside the overlapping boxes of a row: Below spans x 390 to 690 and Above
    // 440 to 740, so 540 is in both. In the sorting-order row High is created first, so creation
    // order alone would wrongly favour Low.
    const Case cases[] = {
        {"the later sibling is drawn over the earlier one",
         {canvas({box("Below", {0, 0}, {300, 300}, {image(), button}), box("Above", {50, 0}, {300, 300}, {image(), button})})},
         {"Above"}},
        {"a child is drawn over its parent",
         {canvas({box("Parent", {0, 0}, {300, 300}, {image(), button}, {box("Child", {0, 0}, {100, 100}, {image(), button})})})},
         {"Child"}},
        {"a higher sorting order wins over a later canvas",
         {canvas({box("High", {0, 0}, {300, 300}, {image(), button})}, 5, "HighCanvas"),
          canvas({box("Low", {0, 0}, {300, 300}, {image(), button})}, 0, "LowCanvas")},
         {"High"}},
        {"a graphic that is no raycast target lets the tap through",
         {canvas({box("Below", {0, 0}, {300, 300}, {image(), button}),
                  box("Glass", {0, 0}, {300, 300}, {{{"type", "Image"}, {"raycastTarget", false}}})})},
         {"Below"}},
        {"an inactive object is not hit",
         {canvas({box("Below", {0, 0}, {300, 300}, {image(), button}),
                  with(box("Hidden", {0, 0}, {300, 300}, {image(), button}), {{"active", false}})})},
         {"Below"}},
        {"a label over the button passes the click up to it",
         {canvas({box("Play", {0, 0}, {300, 300}, {image(), button}, {box("Label", {0, 0}, {200, 80}, {{{"type", "Text"}, {"text", "PLAY"}}})})})},
         {"Play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> roots;
        std::vector<std::string> clicks;
        for (const json& r : c.roots) {
            roots.push_back(make(r));
            ASSERT_TRUE(roots.back());
            countClicks(*roots.back(), clicks);
        }
        tap(centre);
        // The whole list is compared, so a tap that also clicked the button underneath would fail
        // by its second name.
        EXPECT_EQ(clicks, c.clicked);
        // The listeners refer to this iteration's `clicks`, so their buttons must be gone before
        // it goes out of scope.
        for (GameObject* r : roots) DestroyImmediate(r);
    }
}

TEST_F(UITest, aClickNeedsTheReleaseOverTheObjectThatWasPressed)
{
    GameObject* root = make(canvas({box("A", {-300, 0}, {200, 200}, {image(), {{"type", "Button"}}}),
                                    box("B", {300, 0}, {200, 200}, {image(), {{"type", "Button"}}})}));
    std::vector<std::string> clicks;
    countClicks(*root, clicks);
    const Vec2 a{240, 960}, b{840, 960};
    press(a);
    moveTo(b);
    release(b);
    EXPECT_TRUE(clicks.empty()) << "pressed on A, released on B";
    press(a);
    moveTo(b);
    // Leaving the pressed object does not cancel the click for good; what counts is where the
    // pointer is at the release. The list is still empty at this point, so the one "A" comes from
    // this second press.
    moveTo(a);
    release(a);
    EXPECT_EQ(clicks, (std::vector<std::string>{"A"})) << "back over A before the release";
}

TEST_F(UITest, canvasGroupsLetThePointerThroughDisableButtonsAndMultiplyAlpha)
{
    GameObject* root = make(canvas({box("Below", {0, 0}, {300, 300}, {image(), {{"type", "Button"}}}),
                                    box("Overlay", {0, 0}, {600, 600}, {image(), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
                                        {box("Inner", {0, 0}, {300, 300}, {image(), {{"type", "Button"}}, {{"type", "CanvasGroup"}, {"alpha", 0.5}}})})}));
    std::vector<std::string> clicks;
    countClicks(*root, clicks);
    GameObject& overlay = root->transform().Find("Overlay")->gameObject();
    GameObject& inner = overlay.transform().Find("Inner")->gameObject();
    // Alpha multiplies up the tree: 0.5 on Inner times 0.5 on Overlay.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaAt(inner), 0.25f);

    tap(centre);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Inner"}));
    EXPECT_TRUE(EventSystem::IsPointerOverUIObject());

    // The flag on the outer group also covers Inner, whose own group is unchanged, so the tap
    // falls past both to Below.
    overlay.GetComponent<CanvasGroup>()->blocksRaycasts = false;
    tap(centre);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Inner", "Below"}));

    overlay.GetComponent<CanvasGroup>()->blocksRaycasts = true;
    // Inner is hit again but does not click, and the tap is not handed down to Below: a button
    // that cannot be used still covers what lies under it.
    overlay.GetComponent<CanvasGroup>()->interactable = false;
    tap(centre);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Inner", "Below"})) << "the hit button is not interactable";
}

TEST_F(UITest, aButtonsDisabledLookFollowsGroupsAddedDestroyedChangedOrReachedByMovingIt)
{
    GameObject* root = make(canvas({box("Button", {0, 0}, {300, 300}, {image(), {{"type", "Button"}}}),
                                    box("Locked", {0, 0}, {10, 10}, {{{"type", "CanvasGroup"}, {"interactable", false}}})}));
    GameObject& go = root->transform().Find("Button")->gameObject();
    GameObject& locked = root->transform().Find("Locked")->gameObject();
    auto* button = go.GetComponent<Button>();
    auto* graphic = go.GetComponent<Graphic>();
    // Runs a frame first so that the tint can catch up with the last change, then checks that the
    // button has its disabled colour exactly when it is not interactable. Each call below
    // therefore tests the look as well as the returned state.
    auto usable = [&] {
        frame();
        EXPECT_EQ(graphic->transitionTint == button->disabledColor, !button->IsInteractable());
        return button->IsInteractable();
    };
    EXPECT_TRUE(usable());
    auto* own = go.AddComponent<CanvasGroup>();
    own->interactable = false;
    EXPECT_FALSE(usable()) << "a group added on the button";
    // Destroy is deferred to the end of a frame, so one has to pass before usable() looks at the
    // result.
    Engine::Get().Destroy(own);
    frame();
    EXPECT_TRUE(usable()) << "the group destroyed";
    go.transform().SetParent(&locked.transform());
    EXPECT_FALSE(usable()) << "moved under a group that is not interactable";
    locked.GetComponent<CanvasGroup>()->interactable = true;
    EXPECT_TRUE(usable()) << "the group made interactable";
    locked.GetComponent<CanvasGroup>()->interactable = false;
    // The flag stays false here; a disabled group simply no longer counts, so the button becomes
    // usable again.
    locked.GetComponent<CanvasGroup>()->setEnabled(false);
    EXPECT_TRUE(usable()) << "the group disabled";
    locked.GetComponent<CanvasGroup>()->setEnabled(true);
    // The button is still a child of Locked, so the group above it must keep counting even though
    // both have left the canvas.
    locked.transform().SetParent(nullptr);
    EXPECT_FALSE(usable()) << "the group moved to the root with the button under it";

}

TEST_F(UITest, thePointerIsOverTheUIOnlyAboveARaycastTarget)
{
    // None of these boxes has a Button component: being over the UI depends on raycast targets,
    // not on anything clickable. Glass opts out through its own image, Ghost through its group.
    make(canvas({box("Button", {0, 0}, {300, 300}, {image()}),
                 box("Glass", {0, 500}, {300, 300}, {{{"type", "Image"}, {"raycastTarget", false}}}),
                 box("Ghost", {0, -500}, {300, 300}, {image(), {{"type", "CanvasGroup"}, {"blocksRaycasts", false}}})}));
    struct Case {
        Vec2 at;
        bool over;
    };
    // In order: on the plain image, on Glass at 960 - 500 = 460, on Ghost at 960 + 500 = 1460, and
    // on empty canvas.
    const Case cases[] = {{centre, true}, {{540, 460}, false}, {{540, 1460}, false}, {{50, 50}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        Input::FeedPosition(c.at);
        frame();
        EXPECT_EQ(EventSystem::IsPointerOverUIObject(), c.over);
    }
}

TEST_F(UITest, aDragBeginsPastTheThresholdAndEndsAfterTheRelease)
{
    make(canvas({box("Pad", {0, 0}, {800, 800}, {image(), recorder("p")})}));
    press(centre);
    moveTo(centre + Vec2{6, 0});
    EXPECT_EQ(PointerRecorder::journal, (std::vector<std::string>{"p.down"})) << "still within the drag threshold";
    // 12 px from the press is past the threshold, so this one move gives both p.begin and the
    // first p.drag; the move to 40 gives the second. The release then reports up, click and end in
    // that order.
    moveTo(centre + Vec2{12, 0});
    moveTo(centre + Vec2{40, 0});
    moveTo(centre + Vec2{40, 0});  // not moving: no drag event
    release(centre + Vec2{40, 0});
    // The press and the drag have one handler, so the release over it is still a click.
    EXPECT_EQ(PointerRecorder::journal,
              (std::vector<std::string>{"p.down", "p.begin", "p.drag", "p.drag", "p.up", "p.click", "p.end"}));
}

TEST_F(UITest, aDragTakenByAScrollViewCancelsTheClickOfAButtonInIt)
{
    GameObject* root = make(canvas({{{"name", "Scroll"},
                                     {"components",
                                      {{{"type", "RectTransform"}, {"sizeDelta", {1080, 600}}},
                                       image(),
                                       {{"type", "ScrollRect"}, {"content", "#content"}, {"vertical", false}}}},
                                     {"children", json::array({with(box("Content", {0, 0}, {3000, 600}, {}, {box("Item", {0, 0}, {300, 300}, {image(), {{"type", "Button"}}})}), {{"id", "content"}})})}}}));
    ASSERT_TRUE(root);
    std::vector<std::string> clicks;
    countClicks(*root, clicks);
    auto* content = root->transform().Find("Scroll")->Find("Content")->gameObject().GetComponent<RectTransform>();
    // The press lands on Item's button, but the drag goes to the ScrollRect above it. With two
    // different handlers the release is no click, unlike on a pad that takes both.
    press(centre);
    moveTo(centre + Vec2{-30, 0});
    moveTo(centre + Vec2{-80, 0});
    // The drag began 30 px out, past the threshold; the content follows from there.
    EXPECT_NEAR(content->anchoredPosition.x, -50, 0.01f);
    release(centre + Vec2{-80, 0});
    EXPECT_TRUE(clicks.empty());
    // Lets any scrolling left after the release run on before the item's position is read. Item
    // has moved with the content, so the tap asks for its present centre and does not reuse
    // `centre`.
    frames(120);
    GameObject& item = content->transform().Find("Item")->gameObject();
    tap(*EventSystem::ScreenCenterOf(item));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Item"})) << "a plain tap on the moved item still clicks";
}

TEST_F(UITest, aButtonDestroyedByItsOwnClickIsSafe)
{
    struct Case {
        const char* what;
        void (*destroy)(GameObject*);
    };
    const Case cases[] = {{"Destroy", [](GameObject* g) { Destroy(g); }},
                          {"DestroyImmediate", [](GameObject* g) { DestroyImmediate(g); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* root = make(canvas({box("Close", {0, 0}, {300, 300}, {image(), {{"type", "Button"}}})}));
        auto* button = root->transform().Find("Close")->gameObject().GetComponent<Button>();
        int later = 0;
        // A Ref turns empty when its object is destroyed, so it can be tested afterwards where a
        // raw pointer would dangle.
        const Ref<GameObject> target(&button->gameObject());
        // Added first so that it destroys the button while the click is still being delivered. The
        // listener after it must run all the same, even when DestroyImmediate has removed the
        // button and its onClick by then.
        button->onClick.AddListener([&, kill = c.destroy] { kill(target.get()); });
        button->onClick.AddListener([&] { ++later; });
        tap(centre);
        // Needed for the Destroy row, whose object lives on until the end of the frame; after
        // DestroyImmediate it changes nothing for the check.
        frame();
        EXPECT_FALSE(target);
        EXPECT_EQ(later, 1) << "listeners already called keep running";
        tap(centre);
        DestroyImmediate(root);
    }
}

TEST_F(UITest, installingTheEventSystemAgainKeepsOneSystem)
{
    GameObject* root = make(canvas({box("B", {0, 0}, {300, 300}, {image(), {{"type", "Button"}}})}));
    std::vector<std::string> clicks;
    countClicks(*root, clicks);
    // Installing must be repeatable: if each call added another system, the one tap would be
    // handled more than once and the count would exceed 1.
    EventSystem::Install();
    EventSystem::Install();
    tap(centre);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(UITest, uiObjectsAreFoundByNameOrPathAndTappedAtTheirCentre)
{
    make(canvas({box("Home", {0, 0}, {1080, 1920}, {}, {box("Play", {0, -100}, {420, 420}, {image(), {{"type", "Button"}}})}),
                 with(box("Play", {0, 0}, {100, 100}, {image()}), {{"active", false}})}));
    // The path starts below the canvas, with the parent's name before the child's.
    GameObject* play = EventSystem::FindByName("Home/Play");
    ASSERT_TRUE(play);
    EXPECT_EQ(play, EventSystem::FindByName("Play")) << "the inactive namesake is skipped";
    // The whole path has to match; an existing "Play" under another parent is not enough.
    EXPECT_FALSE(EventSystem::FindByName("Nowhere/Play"));
    auto at = EventSystem::ScreenCenterOf(*play);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, 540, 1e-3);
    EXPECT_NEAR(at->y, 1060, 1e-3);
    int clicks = 0;
    play->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    tap(*at);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, aTapByNamePicksTheNamesakeAFingerWouldReach)
{
    const json button = {{"type", "Button"}};
    const json closeA = box("Close", {-300, 0}, {200, 200}, {image(), button});
    const json closeB = box("Close", {300, 0}, {200, 200}, {image(), button});
    struct Case {
        const char* what;
        std::vector<json> roots;
        float expectedX;  // screen x of the namesake tapped
    };
    // Close stands at x = 540 - 300 = 240 or 540 + 300 = 840, so the x of the result tells which
    // namesake was picked. Dim at -300 spans 40 to 440 and hides only the left one, while the
    // full-screen Dim hides both and the search falls back to the first instead of returning null.
    // Shop and Settings carry no graphic, so they cover nothing themselves.
    const Case cases[] = {
        {"the first one is covered by a later panel",
         {canvas({box("Shop", {0, 0}, {1080, 1920}, {}, {closeA}), box("Settings", {0, 0}, {1080, 1920}, {}, {
                      box("Dim", {-300, 0}, {400, 400}, {image()}), closeB})})},
         840},
        {"the first one sits on a canvas drawn under another's panel",
         {canvas({box("Cover", {-300, 0}, {400, 400}, {image()}), closeB}, 5, "Top"), canvas({closeA}, 0, "Bottom")},
         840},
        {"both reachable: the first in drawing order from the top",
         {canvas({closeA, closeB})},
         240},
        {"every one covered: the first, as before",
         {canvas({closeA, closeB, box("Dim", {0, 0}, {1080, 1920}, {image()})})},
         240},
        {"a label inside its button counts as reachable",
         {canvas({box("Under", {-300, 0}, {200, 200}, {image(), button}, {box("Label", {0, 0}, {100, 50}, {{{"type", "Text"}}})}),
                  box("Dim", {-300, 0}, {400, 400}, {image()}),
                  box("Over", {300, 0}, {200, 200}, {image(), button}, {box("Label", {0, 0}, {100, 50}, {{{"type", "Text"}}})})})},
         840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> roots;
        for (const json& r : c.roots) roots.push_back(make(r));
        frame();
        // The name to look for depends on the row's description: one containing "label" searches
        // for Label, any other for Close. Rewording a description can therefore change what its
        // row tests.
        const char* name = std::string(c.what).find("label") != std::string::npos ? "Label" : "Close";
        GameObject* target = EventSystem::FindTapTarget(name);
        ASSERT_TRUE(target);
        auto at = EventSystem::ScreenCenterOf(*target);
        ASSERT_TRUE(at);
        EXPECT_NEAR(at->x, c.expectedX, 1e-3);
        for (GameObject* r : roots) DestroyImmediate(r);
    }
    // With the roots of the last row destroyed there is no namesake left, so the fallback has
    // nothing to return either.
    EXPECT_FALSE(EventSystem::FindTapTarget("Close"));
}

TEST_F(UITest, aPressedButtonShrinksItsGraphicWithoutShrinkingItsHitArea)
{
    GameObject* root = make(canvas({box("B", {0, 0}, {200, 200}, {image(), {{"type", "Button"}}})}));
    GameObject& b = root->transform().Find("B")->gameObject();
    auto* rt = b.GetComponent<RectTransform>();
    auto* button = b.GetComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // 98 px right of the middle is inside the button's half width of 100 but outside the shrunk
    // 92, so the release counts only if the hit area keeps its full size.
    const Vec2 edge{540 + 98, 960};
    press(edge);
    frames(10);
    EXPECT_FLOAT_EQ(rt->pressScale, 0.92f);
    // With `true` the frame includes the press scale: 200 * 0.92 = 184.
    EXPECT_NEAR(RectTransform::FrameOf(b, true).screenBounds().w, 184, 1e-3);
    release(edge);
    EXPECT_EQ(clicks, 1) << "released where the unshrunk button was";
    frames(10);
    EXPECT_FLOAT_EQ(rt->pressScale, 1);

    // The frame after this brings the tint up to date; the tap then hits the button, but the count
    // must stay at 1.
    button->interactable = false;
    frame();
    EXPECT_EQ(b.GetComponent<Image>()->transitionTint, button->disabledColor);
    tap(centre);
    EXPECT_EQ(clicks, 1);
}

namespace {
// Writes what the canvas draws, with the alpha it was given.
struct DrawProbe : Graphic {
    // Shared by all probes, so the entries show the drawing order across the whole tree. It
    // outlives a test, so it has to be cleared before a drawing is checked.
    static inline std::vector<std::string> drawn;
    std::string tagName;
    void Serialize(Fields& f) override { f("tagName", tagName); }
    void Draw(Renderer&, const UIFrame&, float alpha) override
    {
        // Alpha becomes a rounded percentage, so 0.25 is written as "@25" and a tiny float error
        // cannot change the text.
        drawn.push_back(tagName + "@" + std::to_string(static_cast<int>(alpha * 100 + 0.5f)));
    }
};
}  // namespace

TEST_F(UITest, aCanvasDrawsParentsBeforeChildrenSiblingsInOrderAndSkipsWhatIsOff)
{
    // The type must be registered before make() meets "DrawProbe" in the JSON below.
    ComponentRegistry::Add<DrawProbe>("DrawProbe");
    auto probe = [](const char* tag) { return json{{"type", "DrawProbe"}, {"tagName", tag}}; };
    GameObject* root = make(canvas({box("A", {0, 0}, {10, 10}, {probe("a")}, {box("A1", {0, 0}, {10, 10}, {probe("a1")})}),
                                    box("B", {0, 0}, {10, 10}, {probe("b"), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
                                        {box("B1", {0, 0}, {10, 10}, {probe("b1"), {{"type", "CanvasGroup"}, {"alpha", 0.5}}}),
                                         box("B2", {0, 0}, {10, 10}, {probe("b2")})}),
                                    with(box("C", {0, 0}, {10, 10}, {probe("c")}), {{"active", false}})}));
    // Tests a second way of being off: B2 stays active but its probe is disabled, while C is
    // inactive as an object.
    root->transform().Find("B")->Find("B2")->gameObject().GetComponent<DrawProbe>()->setEnabled(false);
    Renderer offline;  // never initialised: the canvas walks its tree, nothing reaches SDL
    DrawProbe::drawn.clear();
    root->GetComponent<Canvas>()->DrawScreen(offline);
    // B's group gives 50 and B1's own group halves that to 25. Neither b2 nor c may appear.
    EXPECT_EQ(DrawProbe::drawn, (std::vector<std::string>{"a@100", "a1@100", "b@50", "b1@25"}));
}

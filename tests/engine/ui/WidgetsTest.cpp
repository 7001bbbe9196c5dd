/*
 * Drives scroll views, text, sliders and toggles through whole scenes and checks what a user or
 * listener would notice. Each test builds a small canvas, finds the widget by type, and either
 * calls it directly or sends pointer input through the fixture, where a frame is 1/60 s. Widgets
 * reach their parts by "#id" references inside the JSON, so the ids and the references have to
 * match. Expected positions are in pixels of the 1080 x 1920 screen, and change events are counted
 * as well as the resulting state.
 */
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UITestFixture.h"

namespace {
// A horizontal scroll view 1080 x 600 in the middle of the screen with content `contentWidth` wide.
nlohmann::json scrollView(float contentWidth)
{
    using json = nlohmann::json;
    // The content is as high as the view, so only its width leaves anything to scroll. Its id is
    // what the ScrollRect's "#content" refers to.
    json content = {{"name", "Content"},
                    {"components", json::array({{{"type", "RectTransform"}, {"id", "content"}, {"sizeDelta", {contentWidth, 600}}}})}};
    json scroll = {{"name", "Scroll"},
                   {"components", json::array({{{"type", "RectTransform"}, {"sizeDelta", {1080, 600}}},
                                               {{"type", "Image"}},
                                               {{"type", "ScrollRect"}, {"content", "#content"}, {"vertical", false}}})},
                   {"children", json::array({content})}};
    return {{"name", "Canvas"}, {"components", json::array({{{"type", "Canvas"}}})}, {"children", json::array({scroll})}};
}
}  // namespace

TEST_F(UITest, aFlungScrollViewKeepsMovingAndSlowsByItsDecelerationRate)
{
    GameObject* root = make(scrollView(5000));
    ASSERT_TRUE(root);
    auto* scroll = root->GetComponentInChildren<ScrollRect>();
    auto* content = scroll->content.get();
    int begins = 0, ends = 0;
    // The counters are captured by reference and must stay alive as long as the scroll view can
    // raise these events.
    scroll->onBeginDrag.AddListener([&](PointerEventData&) { ++begins; });
    scroll->onEndDrag.AddListener([&](PointerEventData&) { ++ends; });

    press({800, 960});
    // Three moves of 100 px in consecutive frames give the content speed to the left, and the
    // release comes at the last point, so that speed has to survive the release itself.
    for (float x : {700.0f, 600.0f, 500.0f}) moveTo({x, 960});
    release({500, 960});
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    const float v0 = scroll->velocity.x;
    const float x0 = content->anchoredPosition.x;
    ASSERT_LT(v0, -100) << "the fling carries on to the left";

    frames(60);
    // Sixty frames are one second, so the speed is multiplied by 0.135 once. The tolerance is 0.1%
    // of the starting speed, which leaves no room for a decay that is only roughly right.
    EXPECT_NEAR(scroll->velocity.x, v0 * 0.135f, std::fabs(v0) * 0.001f) << "one second keeps 13.5%";
    EXPECT_LT(content->anchoredPosition.x, x0);

    frames(600);
    // Decay alone would still leave about 3e-10 of v0 after eleven seconds. The exact comparison
    // therefore needs the scroll view to bring a tiny speed to a full stop, and the frame after it
    // must not move the content.
    EXPECT_EQ(scroll->velocity.x, 0);
    const float rest = content->anchoredPosition.x;
    frame();
    EXPECT_EQ(content->anchoredPosition.x, rest);
}

TEST_F(UITest, aScrollViewReportsItsNormalizedPositionAndSpringsBackPastAnEdge)
{
    GameObject* root = make(scrollView(2000));
    auto* scroll = root->GetComponentInChildren<ScrollRect>();
    auto* content = scroll->content.get();
    // 2000 wide in a 1080 view: 460 px hidden on each side at the start.
    struct Case {
        float normalized;
        float anchoredX;
    };
    // The content's x is 460 - 920 * normalized: 0 shows the left edge, 1 the right edge, and 0.25
    // gives 460 - 230 = 230. Reading the position back has to return the value that was set.
    for (const Case& c : {Case{0, 460}, Case{1, -460}, Case{0.5f, 0}, Case{0.25f, 230}}) {
        SCOPED_TRACE(c.normalized);
        scroll->setHorizontalNormalizedPosition(c.normalized);
        EXPECT_NEAR(content->anchoredPosition.x, c.anchoredX, 1e-3);
        EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.normalized, 1e-5);
    }

    // Starts with the left edge flush with the view, so a drag to the right immediately pulls the
    // content past its limit.
    scroll->setHorizontalNormalizedPosition(0);
    press({300, 960});
    for (float x : {400.0f, 500.0f, 600.0f, 700.0f}) moveTo({x, 960});
    // Measured from 460, the content's x when its left edge meets the view's. The pointer travels
    // 400 px in all.
    const float pulled = content->anchoredPosition.x - 460;
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 300) << "past the edge the content follows the finger less than one to one";
    release({700, 960});
    frames(60);
    // One second is enough to return to within a pixel of the edge, and the spring must have
    // stopped, not still be creeping.
    EXPECT_NEAR(content->anchoredPosition.x, 460, 1);
    EXPECT_EQ(scroll->velocity.x, 0);
}

TEST_F(UITest, textLinksAreFoundUnderTheirDrawnWords)
{
    // Without a renderer text is measured as 0.5 em a character and 1.2 em a line: at 20 px,
    // "Read Terms and Privacy" puts Terms at x 50..100 and Privacy at 150..220.
    struct Case {
        float width;
        Vec2 at;  // from the text's top-left corner
        const char* link;
    };
    const Case cases[] = {
        {400, {75, 10}, "terms"},   {400, {180, 10}, "privacy"}, {400, {120, 10}, ""},
        {400, {75, 30}, ""},        {400, {45, 10}, ""},         {160, {30, 30}, "privacy"},
        {160, {180, 10}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide at " << c.at.x << "," << c.at.y);
        // Anchors and pivot at the top-left put the text's corner at screen (100, 200), which is
        // why that offset is added to each point below.
        GameObject* root = make(canvas({{{"name", "Legal"},
                                         {"components",
                                          {{{"type", "RectTransform"},
                                            {"anchorMin", {0, 1}},
                                            {"anchorMax", {0, 1}},
                                            {"pivot", {0, 1}},
                                            {"anchoredPosition", {100, -200}},
                                            {"sizeDelta", {c.width, 100}}},
                                           {{"type", "Text"},
                                            {"fontSize", 20},
                                            {"text", "Read <link=\"terms\">Terms</link> and <link='privacy'>Privacy</link>"}}}}}}));
        auto* text = root->GetComponentInChildren<Text>();
        // Tags must not count as characters, or the words would be measured in the wrong place.
        // The source text uses both quote styles for the link attribute.
        EXPECT_EQ(text->plainText(), "Read Terms and Privacy");
        EXPECT_EQ(text->FindIntersectingLink(Vec2{100, 200} + c.at), c.link);
        DestroyImmediate(root);
    }
}

TEST_F(UITest, bestFitShrinksTextUntilItFitsItsRectangle)
{
    struct Case {
        bool bestFit;
        int drawn;
    };
    // At 36 px "Hello World" is 198 px wide; at 37 it wraps and two lines overflow 50 px.
    for (const Case& c : {Case{false, 100}, Case{true, 36}}) {
        SCOPED_TRACE(c.bestFit);
        GameObject* root = make(canvas({box("Label", {0, 0}, {200, 50},
                                            {{{"type", "Text"}, {"text", "Hello World"}, {"fontSize", 100}, {"bestFit", c.bestFit},
                                              {"minFontSize", 10}, {"alignment", "MiddleCenter"}}})}));
        EXPECT_EQ(root->GetComponentInChildren<Text>()->drawnFontSize(), c.drawn);
        DestroyImmediate(root);
    }
}

TEST_F(UITest, aSliderClampsAndRoundsItsValueAndMovesItsFill)
{
    struct Case {
        float min, max;
        bool whole;
        float set, value;
    };
    // Values are rounded when whole numbers are asked for and kept within the range: 3.6 becomes
    // 4, and 20 in 5..10 becomes 10.
    const Case cases[] = {
        {0, 1, false, 0.5f, 0.5f}, {0, 1, false, 1.7f, 1},  {0, 1, false, -3, 0},  {0, 10, true, 3.4f, 3},
        {0, 10, true, 3.6f, 4},    {5, 10, true, 20, 10},   {5, 10, false, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.set);
        GameObject* root = make(canvas({box("Slider", {0, 0}, {1000, 40},
                                            {{{"type", "Slider"}, {"minValue", c.min}, {"maxValue", c.max},
                                              {"wholeNumbers", c.whole}, {"value", c.min}, {"fillRect", "#fill"}}},
                                            {with(box("Fill", {0, 0}, {0, 0}, {image()}), {{"id", "fill"}})})}));
        ASSERT_TRUE(root);
        auto* slider = root->GetComponentInChildren<Slider>();
        std::vector<float> heard;
        // Added after the scene is built, so setting the initial value while loading is not heard.
        slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value);
        // The slider starts at its minimum, so a request that ends there, such as -3 in 0..1,
        // changes nothing and must stay silent. Listeners receive the final value, not the
        // requested one: 1.7 is heard as 1.
        EXPECT_EQ(heard, c.value == c.min ? std::vector<float>{} : std::vector<float>{c.value});
        // The fill's image is not of the Filled type, so the slider shows its value by moving the
        // right anchor: 3 in 0..10 puts it at 0.3.
        EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, slider->normalizedValue());
        slider->setValue(c.set);
        EXPECT_EQ(heard.size(), c.value == c.min ? 0u : 1u) << "setting the same value again is no change";
        DestroyImmediate(root);
    }
}

TEST_F(UITest, aSliderFollowsThePointerAlongItsTrackAtOnce)
{
    const json stretched = {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
    const json bar = with(box("Bar", {0, 0}, {1000, 40}, {{{"type", "Image"}, {"imageType", "Filled"}}}), {{"id", "bar"}});
    const json handle = with(box("Handle", {0, 0}, {40, 40}, {image()}), {{"id", "handle"}});
    // The patch replaces the area's centred RectTransform with one stretched over the slider, so
    // the handle's anchors are fractions of the full 1000 px track.
    const json handleArea = with(box("HandleArea", {0, 0}, {0, 0}, {}, {handle}), {{"components", json::array({stretched})}});
    GameObject* root = make(canvas({box("Slider", {0, 0}, {1000, 40},
                                        {image(), {{"type", "Slider"}, {"handleRect", "#handle"}, {"fillRect", "#bar"}}},
                                        {bar, handleArea})}));
    ASSERT_TRUE(root);
    auto* slider = root->GetComponentInChildren<Slider>();
    // The track runs from x 40 to 1040, so 250 px along it is a quarter. The next move is only 3
    // px and still has to count.
    press({40 + 250, 960});
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4);
    moveTo({40 + 253, 960});
    EXPECT_NEAR(slider->value(), 0.253f, 1e-4) << "no drag threshold for a slider";
    // Far beyond the track and the screen: the pressed slider keeps following and stops at its
    // maximum.
    moveTo({2000, 960});
    release({2000, 960});
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMin.x, 1);
    EXPECT_FLOAT_EQ(slider->fillRect->GetComponent<Image>()->fillAmount, 1) << "a filled image takes the value as its fill";
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.5f) << "and keeps its anchors";
}

TEST_F(UITest, brokenUIFieldsNameTheirObjectAndField)
{
    struct Case {
        json component;
        const char* field;
    };
    // Each row breaks one field in a different way: an unknown type name, a border with two
    // numbers, a font file that does not exist, and an incomplete alignment name.
    const Case cases[] = {
        {{{"type", "Image"}, {"imageType", "Slice"}}, "imageType"},
        {{{"type", "Image"}, {"border", {1, 2}}}, "border"},
        {{{"type", "Text"}, {"font", "fonts/missing.ttf"}}, "font"},
        {{{"type", "Text"}, {"alignment", "Middle"}}, "alignment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string logged;
        // Keeps only the latest message. The sink refers to a local of this iteration, so it has
        // to be removed before the iteration ends; the check in between is an EXPECT, which does
        // not return early and skip that.
        Log::SetErrorSink([&](const std::string& m) { logged = m; });
        EXPECT_FALSE(make(canvas({box("Broken", {0, 0}, {10, 10}, {c.component})})));
        Log::SetErrorSink(nullptr);
        EXPECT_NE(logged.find("object \"Broken\""), std::string::npos) << logged;
        EXPECT_NE(logged.find(std::string("field \"") + c.field + "\""), std::string::npos) << logged;
    }
}

TEST_F(UITest, aToggleFlipsOnTapAndShowsItsCheckMarkWhileOn)
{
    // The check mark lies under the tap point but takes no raycasts, so the taps land on the image
    // of the toggle itself.
    GameObject* root = make(canvas({box("Sound", {0, 0}, {200, 200}, {image(), {{"type", "Toggle"}, {"graphic", "#check"}, {"isOn", false}}},
                                        {box("Check", {0, 0}, {100, 100}, {{{"type", "Image"}, {"id", "check"}, {"raycastTarget", false}}})})}));
    ASSERT_TRUE(root);
    auto* toggle = root->GetComponentInChildren<Toggle>();
    auto* check = toggle->graphic.get();
    std::vector<bool> heard;
    toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    EXPECT_FALSE(check->enabled());
    tap({540, 960});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->enabled());
    tap({540, 960});
    // After two taps the toggle is off, so this really changes it. The check mark must follow,
    // while the list of heard changes stays at two.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(check->enabled());
}

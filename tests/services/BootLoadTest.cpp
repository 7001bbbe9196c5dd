/*
 * Drives the boot loader and its consent popup through a small scene built from JSON, frame by
 * frame, with no renderer. The cases cover the consent question holding back the bar, the timing
 * of the bar up to the game scene load, and which link taps open an address. boot() builds the
 * scene and fills the fixture's references, so a test sets its stored answer, advert network or
 * URL opener before or right after it and then steps frames. The engine hook, the active network
 * and the opener outlive a test, which is why TearDown resets them.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/services/FakeLoad.h"
#include "game/services/PopupGDPR.h"
#include "game/services/sdk/AdSdk.h"
#include "game/services/sdk/HouseAdNetwork.h"
#include "game/services/sdk/MainThread.h"
#include "game/services/sdk/UrlOpener.h"
#include "tests/support/BridgeDoc.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;
using namespace QUOX;

namespace {
// Puts a RectTransform ahead of the given components, so Image and Button become RectTransform,
// Image, Button. The list is taken by value, which leaves the caller's copy as it was.
json uiBox(const std::string& name, json components, json children = json::array())
{
    components.insert(components.begin(), json{{"type", "RectTransform"}});
    return {{"name", name}, {"components", components}, {"children", children}};
}

// The boot scene's loader: a bar, and the consent popup with its text and two buttons. The scene
// it loads is the real game scene.
class BootLoadTest : public GameFixture {
protected:
    Ref<FakeLoad> loader;
    Ref<Slider> bar;
    Ref<PopupGDPR> popup;
    std::vector<int> scenesLoaded;
    // Game time of the first load of scene index 1, or -1 until then. Later loads leave it alone,
    // so it doubles as the stop signal for the sampling loop.
    float gameSceneAt = -1;

    void SetUp() override
    {
        GameFixture::SetUp();
        Engine::Get().setSceneFiles(Project::Get().scenes);
        Engine::Get().onSceneLoaded = [this](int index) {
            scenesLoaded.push_back(index);
            if (index == 1 && gameSceneAt < 0) gameSceneAt = Time::time();
        };
    }
    // The hook captures this fixture, so it goes first. The network stays active through the base
    // teardown and is dropped afterwards, with the main-thread queue cleared last.
    void TearDown() override
    {
        Engine::Get().onSceneLoaded = nullptr;
        PopupGDPR::SetAnswerWhenAsked(PopupGDPR::Answer::Ask);
        UrlOpener::SetOpener(nullptr);
        GameFixture::TearDown();
        AdSdk::SetActive(nullptr);
        MainThread::Clear();
    }
    // The default text carries two links: one whose id is a web address and one whose id is a
    // plain word. The popup starts inactive, and the text box sits 100 px right and 200 px down
    // from the top left corner, which the tap positions in the link test rely on.
    void boot(const std::string& consentText = "Read <link=\"https://www.plimzo.example/p\">Terms</link> and <link=\"help\">Help</link>")
    {
        GameObject* root = make(uiBox(
            "Boot", {{{"type", "Canvas"}}, {{"type", "FakeLoad"}, {"popupGDPR", "#popup"}, {"slider", "#slider"}}},
            {uiBox("Bar", {{{"type", "Slider"}, {"id", "slider"}, {"interactable", false}}}),
             {{"name", "Popup"},
              {"active", false},
              {"components",
               {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                {{"type", "Image"}},
                {{"type", "PopupGDPR"}, {"id", "popup"}, {"text", "#text"}, {"btnAgree", "#agree"}, {"btnNoAgree", "#decline"}}}},
              {"children",
               {{{"name", "Text"},
                 {"components",
                  {{{"type", "RectTransform"}, {"anchorMin", {0, 1}}, {"anchorMax", {0, 1}}, {"pivot", {0, 1}},
                    {"anchoredPosition", {100, -200}}, {"sizeDelta", {400, 100}}},
                   {{"type", "Text"}, {"id", "text"}, {"fontSize", 20}, {"raycastTarget", false}, {"text", consentText}}}}},
                uiBox("Agree", {{{"type", "Image"}}, {{"type", "Button"}, {"id", "agree"}}}),
                uiBox("Decline", {{{"type", "Image"}}, {{"type", "Button"}, {"id", "decline"}}})}}}}));
        loader = Ref<FakeLoad>(root->GetComponent<FakeLoad>());
        bar = Ref<Slider>(root->GetComponentInChildren<Slider>());
        // Read back from the loader's own field, so a broken "#popup" reference in the scene would
        // show up here as an empty Ref.
        popup = Ref<PopupGDPR>(loader->popupGDPR.get());
    }
    bool popupShowing() const { return popup && popup->gameObject().activeSelf(); }
    void pressButton(Ref<Button> button) { button->onClick.Invoke(); }
};

TEST_F(BootLoadTest, consentIsAskedOnlyUntilAnAnswerIsStoredAndLoadingWaitsForIt)
{
    struct Case {
        const char* name;
        int stored;  // 0: no answer yet
        bool agree;  // the button pressed when asked
        int expected;
    };
    // In the stored value 1 means agreed and 2 declined. The agree column is read only in the rows
    // that start with 0, because no button is pressed in the others.
    const Case cases[] = {
        {"first launch, decline", 0, false, 2},
        {"first launch, agree", 0, true, 1},
        {"agreed before", 1, false, 1},
        {"declined before", 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh engine. The framework has already run one SetUp, and its closing
        // TearDown pairs with the last one made here.
        TearDown();
        SetUp();
        Prefs::DeleteAll();
        if (c.stored) Prefs::SetInt("IronSource_Consent", c.stored);
        auto network = std::make_unique<HouseAdNetwork>();
        // Kept because ownership moves to AdSdk on the next line; it stays valid until the active
        // network is replaced.
        HouseAdNetwork* ads = network.get();
        AdSdk::SetActive(std::move(network));
        make(bridgeDoc(), "bridge.json");
        boot();
        // At 60 frames a second this is 1.5 s, enough for a running bar to reach about 30, so a 0
        // below really means it is waiting.
        frames(90);
        if (!c.stored) {
            EXPECT_FALSE(ads->consent()) << "the advert services wait for the answer";
        }
        if (!c.stored) {
            EXPECT_TRUE(popupShowing());
            EXPECT_FLOAT_EQ(bar->value(), 0) << "the bar waits for the answer";
            // Nothing is stored while the question is open, so leaving the game at this point does
            // not count as an answer.
            EXPECT_FALSE(Prefs::HasKey("IronSource_Consent"));
            // No frame runs between the press and the next checks: the click itself has to hide
            // the popup and move the bar.
            pressButton(c.agree ? popup->btnAgree : popup->btnNoAgree);
            EXPECT_FALSE(popupShowing());
            EXPECT_GT(bar->value(), 0) << "loading starts at the answer";
        } else {
            EXPECT_FALSE(popupShowing());
            EXPECT_GT(bar->value(), 0);
        }
        EXPECT_EQ(Prefs::GetInt("IronSource_Consent"), c.expected);
        frames(2);
        EXPECT_EQ(ads->consent(), c.expected == 1) << "the mediation hears the answer when it starts";
        // Reloading replaces the values in memory, so the check after it proves that the answer
        // was saved.
        Prefs::Load();  // what the next launch reads
        EXPECT_EQ(Prefs::GetInt("IronSource_Consent"), c.expected);
    }
}

TEST_F(BootLoadTest, theBarFillsToHalfHoldsThenFollowsTheGameSceneLoad)
{
    // A stored answer keeps the popup away, so the bar starts with the first frame.
    Prefs::SetInt("IronSource_Consent", 2);
    boot();
    struct Sample {
        float time, value;
    };
    std::vector<Sample> samples;
    // 400 frames are about 6.7 s, more than the 5.5 s script needs. The loop ends at the game
    // scene load, and the bar's Ref is tested because the bar may be gone by then.
    for (int i = 0; i < 400 && gameSceneAt < 0; ++i) {
        frames(1);
        if (bar) samples.push_back({Time::time(), bar->value()});
    }
    ASSERT_GT(gameSceneAt, 0) << "the game scene never loaded";
    ASSERT_FALSE(samples.empty());
    const float start = samples.front().time - 1.0f / 60.0f;  // the first step comes in the first frame
    EXPECT_GT(samples.front().value, 0);
    float halfAt = -1, holdEnd = -1, lastHeld = 0;
    for (const Sample& s : samples) {
        // halfAt keeps the first sample at 50 or more, while holdEnd is overwritten until the bar
        // reaches 55 and so ends as the last held sample. The 55 separates the hold, which stays
        // under 51, from the load phase.
        if (halfAt < 0 && s.value >= 50) halfAt = s.time - start;
        if (halfAt >= 0 && s.value < 55) {
            lastHeld = s.value;
            holdEnd = s.time - start;
        }
    }
    EXPECT_NEAR(halfAt, 2.5f, 1.5f / 60) << "20 percent a second up to half";
    EXPECT_LT(lastHeld, 51) << "it may end slightly above half, and holds there";
    EXPECT_NEAR(holdEnd, 5.5f, 1.5f / 60) << "the scripted part lasts 5.5 seconds";
    EXPECT_GE(samples.back().value, 55) << "once the load runs the bar shows at least 55";
    EXPECT_LT(gameSceneAt - start, 5.5f + 0.1f);
    EXPECT_EQ(scenesLoaded.front(), 1) << "the game scene, by build index";
}

TEST_F(BootLoadTest, aTapOpensOnlyALinkWhoseIdNamesAWebAddress)
{
    // Without a renderer text is measured as 0.5 em a character: at 20 px "Terms" is at x 50..100
    // and "Help" at 150..190 from the text's corner at (100, 200).
    std::vector<std::string> opened;
    UrlOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    boot();
    frames(2);
    ASSERT_TRUE(popupShowing());
    struct Case {
        Vec2 at;
        std::size_t opens;
    };
    // The text starts at x 100, so "Terms" covers 150 to 200 and "Help" 250 to 290. 175 hits the
    // web link, 265 the link with a plain id, and 225 the word between them; y 260 is 60 px down,
    // below the single 20 px line.
    const Case cases[] = {{{175, 210}, 1}, {{265, 210}, 0}, {{225, 210}, 0}, {{175, 260}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        opened.clear();
        PointerEventData e;
        e.position = c.at;
        // Called directly with just a position, so the result depends on the popup's own link
        // lookup and not on the raycast.
        popup->OnPointerClick(e);
        EXPECT_EQ(opened.size(), c.opens);
        if (c.opens) {
            EXPECT_EQ(opened[0], "https://www.plimzo.example/p");
        }
    }
    EXPECT_TRUE(popupShowing()) << "a link leaves the question open";
}

}  // namespace

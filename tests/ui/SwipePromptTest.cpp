/*
 * Checks the hand that shows how to cut a rope: it sweeps across the rope of the first level, goes
 * away after the first cut, and stays hidden on other levels. The fixture puts the prompt on a
 * canvas, and each test starts a game on a small level and steps frames.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/rope/RopeStroke.h"
#include "game/ui/presentation/SwipePrompt.h"
#include "tests/support/GameFixture.h"

using nlohmann::json;

namespace {
class SwipePromptTest : public GameFixture {
protected:
    SwipePrompt* prompt = nullptr;

    void SetUp() override
    {
        GameFixture::SetUp();
        GameObject* canvas = make({{"name", "Canvas"},
                                   {"components", json::array({{{"type", "Canvas"}}})},
                                   {"children", json::array({{{"template", "templates/ui/swipe_prompt.json"}}})}});
        prompt = canvas->transform().GetChild(0).gameObject().GetComponent<SwipePrompt>();
        ASSERT_TRUE(prompt);
    }
    static json level()
    {
        // Each node's id doubles as its name, and the rope below refers to its two ends by "#" and
        // that id.
        const auto node = [](const std::string& tpl, const std::string& id, float x, float y) {
            return json{{"template", "templates/" + tpl + ".json"}, {"id", id}, {"name", id}, {"position", {x, y}}};
        };
        return {{"name", "Level"},
                {"components", {{{"type", "Level"}}}},
                {"children",
                 {node("anchor", "a", 0, 4), node("weight", "w", 0, 1),
                  {{"template", "templates/rope.json"}, {"name", "r"}, {"set", {{"Rope", {{"head", "#a"}, {"tail", "#w"}}}}}}}}};
    }
};

TEST_F(SwipePromptTest, the_hand_swipes_across_the_first_levels_rope_until_the_first_cut)
{
    startGame(level());
    frames(40);
    ASSERT_TRUE(GamePlay::instance()->isPlaying());
    EXPECT_TRUE(prompt->isShowing());
    frames(40);
    EXPECT_GT(prompt->GetComponent<CanvasGroup>()->alpha, 0.9f);
    // Over one swipe the hand travels across the rope, which hangs at the middle of the screen.
    float low = 1e9f, high = -1e9f;
    // Collecting the extremes over two seconds works wherever in its swipe the hand happens to be.
    // Around the middle at 540 it must pass below 390 and above 690.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        low = std::min(low, prompt->hand->anchoredPosition.x);
        high = std::max(high, prompt->hand->anchoredPosition.x);
    }
    EXPECT_LT(low, 540 - 150);
    EXPECT_GT(high, 540 + 150);
    EXPECT_NEAR((low + high) / 2, 540, 20);
    EXPECT_EQ(CutEveryRope(), 1);
    frames(2);
    EXPECT_FALSE(prompt->isShowing());
    // The prompt counts as hidden within two frames, while its alpha gets thirty more to reach
    // exactly 0.
    frames(30);
    EXPECT_EQ(prompt->GetComponent<CanvasGroup>()->alpha, 0);
}

TEST_F(SwipePromptTest, other_levels_show_no_prompt)
{
    // Changing the prompt's index instead of the level lets the same level stand for any other
    // one.
    prompt->levelIndex = 1;
    startGame(level());
    frames(60);
    EXPECT_FALSE(prompt->isShowing());
    EXPECT_EQ(prompt->GetComponent<CanvasGroup>()->alpha, 0);
}
}  // namespace

/*
 * Plays the real game scene through its skin shop, its skin offer and the shop's page scroller,
 * and checks what the player would see. Most tests call load(), act through taps, scene objects or
 * direct calls, then compare the widgets with progress(), the stored prefs and the recorded
 * analytics events. Set 0 is the one worn at the start, and tests that need another state of
 * ownership set it up before the shop or offer opens. Steps that take time are followed by
 * frames(n), because checks made at once would see the scene before it has moved on. The table of
 * snap cases needs no scene and calls the page rule directly.
 */
#include <gtest/gtest.h>

#include "engine/platform/Prefs.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/targets/Human.h"
#include "game/ui/results/ScrollUI.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinOfferUI.h"
#include "game/flow/SaveLoadSystem.h"
#include "tests/support/GameSceneFixture.h"

namespace {
// The list position is used as the set id, so the tests rely on the shop keeping its entries in id
// order. An id past the end fails in at() instead of reading a wrong entry.
SkinSetUI* entry(GamePlay* game, int id) { return game->shopUI->skinSetUIs.at(static_cast<std::size_t>(id)).get(); }
// The button is reached as the parent of its reward text, so moving that text in the layout breaks
// these tests.
GameObject* watchButton(SkinSetUI* e) { return &e->rewardText->transform().parent()->gameObject(); }

TEST_F(GameSceneTest, threeVideosUnlockASetPutItInUseAndTheCountOutlivesTheRun)
{
    load();
    tap("ShopButton");
    ASSERT_TRUE(game->shopUI->isOpen());
    SkinSetUI* classic = entry(game, 0);
    SkinSetUI* ninja = entry(game, 1);
    EXPECT_TRUE(classic->inUseMark->activeSelf());
    EXPECT_FALSE(classic->useBtn->activeSelf());
    // The first two videos only raise the count. The button has to be there before each of them,
    // and the set must stay unowned until the third.
    for (const char* expected : {"1/3", "2/3"}) {
        EXPECT_TRUE(watchButton(ninja)->activeSelf());
        ninja->_watchVideo();
        EXPECT_EQ(ninja->rewardText->text, expected);
        EXPECT_FALSE(progress().boughtSkinSetIds.Contains(1));
    }
    ninja->_watchVideo();
    EXPECT_EQ(ninja->rewardText->text, "3/3");
    EXPECT_TRUE(progress().boughtSkinSetIds.Contains(1));
    EXPECT_EQ(progress().currentSkinSetId, 1) << "a set bought is worn at once";
    EXPECT_FALSE(watchButton(ninja)->activeSelf());
    EXPECT_FALSE(ninja->useBtn->activeSelf());
    EXPECT_TRUE(classic->useBtn->activeSelf()) << "the set worn before can be chosen again";
    EXPECT_EQ(named("skin_bought").size(), 1u);
    EXPECT_EQ(named("skin_used").back().at("set"), 1);
    // The placement ends in the set's id, so each request can be traced to the set it was made
    // for.
    for (auto& e : named("ad_request")) EXPECT_EQ(e.at("placement"), "skin_reward_1");

    Prefs::Load();  // what the next launch reads
    EXPECT_EQ(Prefs::GetInt("skinset_videowatched_1"), 3);
    // The count is kept per set: three videos for set 1 leave set 2 at zero.
    EXPECT_EQ(Prefs::GetInt("skinset_videowatched_2"), 0);

    // Back to the classic set, through its use button.
    tap("Skin Set UI 0/UseButton");
    EXPECT_EQ(progress().currentSkinSetId, 0);
    EXPECT_TRUE(ninja->useBtn->activeSelf());
    // Reads the saved file back, since progress() alone would only show that the change reached
    // memory.
    EXPECT_EQ(SaveLoadSystem::Load("user_data").userData->currentSkinSetId, 0);
}

TEST_F(GameSceneTest, aSetGrantedElsewhereShowsOwnedWhenTheShopOpens)
{
    load();
    // Ownership changes behind the shop's back here, before it opens, so the entries can only be
    // right if they are brought up to date by then.
    progress().BuySkinSet(5);
    progress().UseSkinSet(5);
    game->shopUI->_open();
    SkinSetUI* cowboy = entry(game, 5);
    EXPECT_FALSE(watchButton(cowboy)->activeSelf());
    EXPECT_FALSE(cowboy->useBtn->activeSelf());
    EXPECT_TRUE(cowboy->inUseMark->activeSelf());
    EXPECT_TRUE(entry(game, 0)->useBtn->activeSelf());
    EXPECT_EQ(game->shopUI->currentUseSkinSetUI.get(), cowboy);
    // The expected list lacks 5, which has just been bought, 0, which is owned from the start, and
    // 2, the id passed in.
    EXPECT_EQ(game->shopUI->GetDefaultShopSkinSetIds(2), (std::vector<int>{1, 3, 4, 6, 7}));
}

TEST_F(GameSceneTest, aWornSetDressesEveryLevelBuiltAfterwards)
{
    load();
    startLevel(1);
    const auto& classic = game->GetSkinSet(0);
    // A skin set holds two skeletons: index 1 dresses the good side and index 0 everyone else.
    for (auto* h : game->playingLevel()->gameObject().GetComponentsInChildren<Human>())
        EXPECT_EQ(h->skeleton->skeletonDataAsset, classic[h->goodSide ? 1 : 0]);
    // The set is changed between two level starts, so the second check sees people built after the
    // change.
    game->UseSkinSet(6);
    startLevel(1);
    const auto& space = game->GetSkinSet(6);
    // Counted because the loop would pass without checking anything if the level held no people.
    int people = 0;
    for (auto* h : game->playingLevel()->gameObject().GetComponentsInChildren<Human>()) {
        EXPECT_EQ(h->skeleton->skeletonDataAsset, space[h->goodSide ? 1 : 0]);
        ++people;
    }
    EXPECT_GT(people, 0);
}

TEST_F(GameSceneTest, theOfferComesOnEveryThirdCountedLevelStart)
{
    load();
    SkinOfferUI* offer = game->skinOfferUI.get();
    std::vector<int> offeredAt;
    // Each round makes one counted start and one replay. If replays counted too, the offers would
    // fall on other rounds than 3, 6 and 9.
    for (int start = 1; start <= 9; ++start) {
        startLevel(0);
        if (offer->isOpen()) {
            offeredAt.push_back(start);
            offer->_Close();
        }
        game->Retry();  // a replay is not counted
        // Gives the replay time to finish before checking that no offer came with it.
        frames(40);
        EXPECT_FALSE(offer->isOpen());
    }
    EXPECT_EQ(offeredAt, (std::vector<int>{3, 6, 9}));
    const auto shownOffers = named("screen");
    int offers = 0;
    for (auto& e : shownOffers)
        if (e.at("screen") == "offer") {
            ++offers;
            ASSERT_EQ(e.at("sets").size(), 2u);
            // The two sets on offer are named by rising id, so the same set cannot fill both
            // buttons either.
            EXPECT_LT(e.at("sets")[0].get<int>(), e.at("sets")[1].get<int>()) << "in list order";
        }
    EXPECT_EQ(offers, 3);

    // One unowned set left for two buttons: the attempt is spent and nothing shows.
    ownAllBut({7});
    // The ninth start above used up its count, so three more starts reach the next attempt.
    for (int start = 0; start < 3; ++start) startLevel(0);
    EXPECT_FALSE(offer->isOpen());
    EXPECT_EQ(offer->checkCount, 0);
}

TEST_F(GameSceneTest, takingAnOfferWearsTheSetAndRebuildsTheLevelInIt)
{
    load();
    // Exactly two sets are left for the two buttons, which makes the offer predictable: 2 on the
    // first, 4 on the second.
    ownAllBut({2, 4});
    SkinOfferUI* offer = game->skinOfferUI.get();
    for (int start = 0; start < 3; ++start) startLevel(0);
    ASSERT_TRUE(offer->isOpen());
    SkinOfferBtn* first = offer->offerBtns[0].get();
    EXPECT_EQ(first->skinSetId, 2);
    EXPECT_EQ(offer->offerBtns[1]->skinSetId, 4);
    // Remembers the level from before the tap, to tell a rebuilt level from the old one carrying
    // on.
    Ref<Level> before(game->playingLevel());
    tap("Offer1");
    EXPECT_FALSE(offer->isOpen());
    EXPECT_TRUE(progress().boughtSkinSetIds.Contains(2));
    EXPECT_EQ(progress().currentSkinSetId, 2);
    frames(40);
    EXPECT_TRUE(game->isPlaying());
    EXPECT_NE(before.get(), game->playingLevel()) << "the level is built again";
    for (auto* h : game->playingLevel()->gameObject().GetComponentsInChildren<Human>())
        EXPECT_EQ(h->skeleton->skeletonDataAsset, game->GetSkinSet(2)[h->goodSide ? 1 : 0]);
    EXPECT_FALSE(offer->isOpen()) << "the rebuilt level offers nothing";
}

TEST(ScrollUITest, aReleaseSnapsToTheNearestPageOrOnePastItAfterAFling)
{
    struct Case {
        // Position runs from 0 at the first page to 1 at the last. A positive velocity moves back
        // towards the first page, a negative one on towards the last.
        float position, velocity;
        int pages, page;
    };
    // The page coordinate is position times (pages - 1): 0.7 with three pages is 1.4, so a slow
    // release goes to page 1, a fling on to page 2 and a fling back to page 0. The pair 1414 and
    // 1415 pins the speed at which a release starts to count as a fling.
    const Case cases[] = {
        {0.7f, 0, 3, 1},       // 1.4 of 3 pages
        {0.7f, 2000, 3, 0},    // flung back
        {0.7f, -2000, 3, 2},   // flung on
        {1.0f, -3000, 3, 2},   // past the last page
        {0.0f, 3000, 3, 0},    // before the first
        {0.25f, 0, 3, 0},      // 0.5: halves go to the even page
        {0.75f, 0, 3, 2},      // 1.5
        {0.5f, 1414, 3, 1},    // just too slow to count as a fling
        {0.5f, 1415, 3, 0},
        {0.4f, 0, 2, 0},
        {0.6f, 0, 2, 1},
        {0.5f, -5000, 1, 0},   // a single page stays put
    };
    for (const auto& c : cases) {
        // Names the failing case, since all rows share one expectation.
        SCOPED_TRACE(testing::Message() << c.position << " " << c.velocity << " " << c.pages);
        EXPECT_EQ(ScrollUI::PageFor(c.position, c.velocity, c.pages), c.page);
    }
}

TEST_F(GameSceneTest, theShopPagesSnapIntoPlaceAndLightTheirDot)
{
    load();
    game->shopUI->_open();
    frames(2);
    auto* scroll = EventSystem::FindByName("ShopPanel/Card/Scroll")->GetComponent<ScrollUI>();
    ASSERT_TRUE(scroll);
    ASSERT_EQ(scroll->pageCount(), 2);
    EXPECT_TRUE(scroll->dots[0]->onObj->activeSelf());
    EXPECT_FALSE(scroll->dots[1]->onObj->activeSelf());

    // A drag to the left, released past the middle.
    GameObject* area = EventSystem::FindByName("ShopPanel/Card/Scroll");
    const Vec2 from = *EventSystem::ScreenCenterOf(*area);
    Input::FeedPointer(from, true);
    frames(1);
    // Moves 50 units a frame for 12 frames, so the scroller sees a drag of 600 units and not a
    // single jump. The release below is at the same point as the last move.
    for (int i = 1; i <= 12; ++i) {
        Input::FeedPosition(from + Vec2{-50.0f * static_cast<float>(i), 0});
        frames(1);
    }
    Input::FeedPointer(from + Vec2{-600, 0}, false);
    frames(1);
    // The page and its dot change in the frame after the release, while the content may still be
    // sliding. The 90 frames below are for the slide itself.
    EXPECT_EQ(scroll->currentPage(), 1);
    EXPECT_TRUE(scroll->dots[1]->onObj->activeSelf());
    EXPECT_FALSE(scroll->dots[0]->onObj->activeSelf());
    frames(90);
    EXPECT_FALSE(scroll->isSnapping()) << "it lands";
    EXPECT_NEAR(scroll->scrollRect->horizontalNormalizedPosition(), 1.0f, 1e-3f);
}
}  // namespace

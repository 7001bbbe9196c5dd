#include "game/flow/Level.h"

#include <limits>

#include "engine/core/Fields.h"
#include "engine/routine/Time.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/rope/HintRope.h"
#include "game/rope/Rope.h"
#include "game/targets/Human.h"

void Level::Serialize(Fields& f) { f("tutorialCuts", tutorialCuts); }

void Level::Awake()
{
    for (Rope* r : gameObject().GetComponentsInChildren<Rope>()) ropes.push_back(r);
    for (Human* h : gameObject().GetComponentsInChildren<Human>()) humans.push_back(h);
    static const std::vector<std::shared_ptr<const SkeletonData>> noSkin;
    GamePlay* game = GamePlay::instance();
    GameManager* manager = GameManager::instance();
    const auto& skin = game && manager ? game->GetSkinSet(manager->userData().currentSkinSetId) : noSkin;
    for (auto& h : humans) h->SetLevel(this, skin);
    for (auto& r : ropes) r->SetLevel(this);
}

void Level::Update()
{
    GamePlay* game = GamePlay::instance();
    if (!game || !game->isPlaying()) return;
    if (Time::time() <= scanTime) return;
    scanTime = Time::time() + 0.2f;
    for (std::size_t i = 0; i < humans.size(); ++i) {
        Human* h = humans[i].get();
        if (!h || h->goodSide || h->attacking() || h->isDed() || !h->isFree() || !h->isGrounded()) continue;
        if (Human* other = FindOtherSidePeople(*h)) h->Attack(other);
    }
}

void Level::AddRope(Rope* rope) { ropes.push_back(rope); }

void Level::ShowHint(HintRope& hintRope) { hintRope.SetHint(tutorialCuts); }

bool Level::anyGoodManDed() const
{
    for (auto& h : humans)
        if (h && h->goodSide && h->isDed()) return true;
    return false;
}

bool Level::allGoodMenSafe() const
{
    for (auto& ref : humans) {
        const Human* h = ref.get();
        if (!h) continue;
        if (h->goodSide) {
            if (!h->isFree() || h->isDed() || !h->isGrounded()) return false;
        } else if (h->isFree() && !h->isDed()) {
            return false;
        }
    }
    return true;
}

Human* Level::FindOtherSidePeople(const Human& finder) const
{
    float best = std::numeric_limits<float>::max();
    Human* result = nullptr;
    const Vec2 from = finder.transform().position();
    for (auto& ref : humans) {
        Human* h = ref.get();
        if (!h || h->goodSide == finder.goodSide || !h->isFree() || !h->isGrounded()) continue;
        const float d = Vec2::Distance(from, h->transform().position());
        if (d < best) {
            best = d;
            result = h;
        }
    }
    return result;
}

void Level::CheckEndGame()
{
    if (anyGoodManDed()) {
        if (GamePlay* game = GamePlay::instance()) game->Lose();
        return;
    }
    if (waitWinTime > 0) waitWinTime = 1;  // a new report restarts the quiet second
    else StartRoutine(waitWin(1));
}

Routine Level::waitWin(float waitTime)
{
    waitWinTime = waitTime;
    while (waitWinTime > 0) {
        waitWinTime -= Time::deltaTime();
        co_await NextFrame{};
    }
    if (allGoodMenSafe()) win();
}

void Level::win()
{
    if (GamePlay* game = GamePlay::instance()) game->Victory();
}

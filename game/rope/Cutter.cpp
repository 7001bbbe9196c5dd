/*
 * Runs a cutting stroke as a small state machine held in the cutting flag. Update advances it once
 * a frame, and the frame of the release does the line cast, the cuts and the sounds. The line then
 * passes to the fadeLine routine, which works on the same renderer and the same lineColor, so a
 * new press has to stop it first. The looping drawing sound is kept from stroke to stroke: Update
 * sets a target volume and stepVolume moves the real one toward it.
 */
#include "game/rope/Cutter.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/routine/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/Extension.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/rope/RopeJoint.h"

void Cutter::Serialize(Fields& f)
{
    f("lineColor", lineColor);
    f("drawClip", drawClip);
    f("lineRenderer", lineRenderer);
}

// Only the renderer changes: a stroke in progress stays in progress, and the next press switches
// the line on again.
void Cutter::Hide()
{
    if (lineRenderer) lineRenderer->setEnabled(false);
}

// Without a main camera every pointer position is the origin, so a stroke has no length and cuts
// nothing.
Vec2 Cutter::pointerWorld() const
{
    Camera* cam = Camera::main();
    return cam ? cam->ScreenToWorldPoint(Input::mousePosition()) : Vec2{};
}

void Cutter::setLineColor()
{
    if (!lineRenderer) return;
    lineRenderer->startColor = lineColor;
    lineRenderer->endColor = lineColor;
}

void Cutter::Update()
{
    GamePlay* game = GamePlay::instance();
    SoundManager* sound = SoundManager::instance();
    // Only a level in play takes strokes: the home screen, left in the middle of a level, has none to cut.
    const bool inPlay = game && game->isPlaying() && game->playingLevel();
    if (!cutting) {
        if (!inPlay) {
            // A stroke the level's end cut short still lets its drawing sound die away.
            stepVolume();
            return;
        }
        if (!Input::GetMouseButtonDown(0)) {
            stepVolume();
            return;
        }
        if (Extension::IsPointerOverUIObject()) return;
        startPos = pointerWorld();
        // A stroke never reaches back to where the previous one ended.
        mousePos = startPos;
        // A fade still running would go on moving both line ends and lowering the alpha under the
        // new stroke.
        StopRoutine(IELineFade);
        // The fade lowers the alpha of lineColor itself, so each press restores it.
        lineColor.a = 1;
        setLineColor();
        if (lineRenderer) {
            lineRenderer->SetPositionCount(2);
            lineRenderer->SetPosition(0, startPos);
            lineRenderer->SetPosition(1, startPos);
            lineRenderer->setEnabled(true);
        }
        cutting = true;
        if (!audioSource && sound && drawClip) audioSource = sound->PlaySfx(drawClip, 0, 0.8f, false);
        if (AudioSource* as = audioSource.get()) {
            as->setLoop(true);
            as->setVolume(0);
        }
    } else if (Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0)) {
        mousePos = pointerWorld();
        if (lineRenderer) lineRenderer->SetPosition(1, mousePos);
        if (audioSource) {
            drawDatas.push_back({mousePos, Time::time()});
            // Speed is measured across three samples, the oldest of which is then dropped, so from
            // the third one on each held frame gives a new value.
            if (drawDatas.size() == 3) {
                const DrawData oldest = drawDatas.front();
                drawDatas.pop_front();
                const float dt = Time::time() - oldest.time;
                drawVel = dt > 0 ? Vec2::Distance(mousePos, oldest.pos) / dt : 0;
                // Full volume is reached at 50 units per second; 25 gives 0.5.
                targetDrawVolume = std::clamp(drawVel / 50.0f, 0.0f, 1.0f);
            }
        }
    } else {
        cutting = false;
        targetDrawVolume = 0;
        // Play may have ended while the button was held; the stroke then closes without a swoosh
        // or a cut.
        if (!inPlay) {
            stepVolume();
            return;
        }
        // The stroke ends where the pointer was let go.
        mousePos = pointerWorld();
        if (lineRenderer) lineRenderer->SetPosition(1, mousePos);
        if (sound && game->gameSetting) {
            // The swoosh grows with the length of the stroke: 6 units give 0.5, and anything under
            // 3.6 gives the floor of 0.3.
            const float volume = std::max(Vec2::Distance(startPos, mousePos) / 12.0f, 0.3f);
            sound->PlayRndSfx(0, volume, game->gameSetting->swooshes);
        }
        // A tap has no length and crosses nothing (a cast of no length would find what lies under it).
        const bool hasLength = Vec2::Distance(startPos, mousePos) > 0.001f;
        hits = game->gameSetting && hasLength ? Physics2D::LinecastAll(startPos, mousePos, game->gameSetting->ropeLM)
                                              : std::vector<RaycastHit2D>{};
        if (!hits.empty()) {
            for (auto& hit : hits) {
                Collider2D* c = hit.collider.get();
                if (!c) continue;
                if (RopeJoint* seg = c->gameObject().GetComponent<RopeJoint>()) seg->Cut();
            }
            // One cut sound plays per stroke, however many colliders it crossed.
            if (sound && game->gameSetting) sound->PlayRndSfx(game->gameSetting->cuts);
        }
        IELineFade = StartRoutine(fadeLine());
    }
    stepVolume();
}

float Cutter::drawVolume() const
{
    const AudioSource* as = audioSource.get();
    return as ? as->volume() : 0.0f;
}

void Cutter::stepVolume()
{
    // A full swing of the drawing sound takes a third of a second.
    if (AudioSource* as = audioSource.get())
        as->setVolume(Mathf::MoveTowards(as->volume(), targetDrawVolume, 3 * Time::deltaTime()));
}

Routine Cutter::fadeLine()
{
    if (!lineRenderer) co_return;
    Vec2 p0 = lineRenderer->GetPosition(0), p1 = lineRenderer->GetPosition(1);
    const Vec2 d = Vec2::Distance(p0, p1) > 0.00001f ? (p1 - p0).normalized() : Vec2{};
    for (;;) {
        if (Vec2::Distance(p0, p1) <= 0.01f) {
            if (lineRenderer) lineRenderer->setEnabled(false);
            co_return;
        }
        const float t = std::clamp(15 * Time::deltaTime(), 0.0f, 1.0f);
        // The start chases the end by a share of the gap, a quarter per frame at 60 frames a
        // second, while the end drifts on along the stroke at 3 units per second.
        p0 = Vec2::Lerp(p0, p1, t);
        p1 += d * (3 * Time::deltaTime());
        // The renderer may have gone while the routine waited for the next frame, so it is tested
        // again before use.
        if (!lineRenderer) co_return;
        lineRenderer->SetPosition(0, p0);
        lineRenderer->SetPosition(1, p1);
        lineColor.a = Mathf::LerpUnclamped(lineColor.a, 0, std::clamp(15 * Time::deltaTime(), 0.0f, 1.0f));
        setLineColor();
        co_await NextFrame{};
    }
}

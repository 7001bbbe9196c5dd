/*
 * Gives UI tests a scene without a renderer, helpers that build its objects as JSON, and a
 * simulated pointer. A test composes a document from the builders, instantiates it, then feeds
 * pointer states, each followed by one engine tick of 1/60 s. Handlers that run during those ticks
 * can be observed through a journal shared by all recorders. The engine, the input state and that
 * journal outlive a single test, so they are cleared around each one.
 */
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Template.h"
#include "engine/platform/Input.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIRegistration.h"

// Writes every pointer event it receives into a shared journal as "<tag>.<event>".
struct PointerRecorder : Behaviour,
                         IPointerDownHandler,
                         IPointerUpHandler,
                         IPointerClickHandler,
                         IBeginDragHandler,
                         IDragHandler,
                         IEndDragHandler {
    // Shared by every recorder, so the order of events across different objects can be compared;
    // SetUp empties it.
    static inline std::vector<std::string> journal;
    std::string tagName = "r";
    void Serialize(Fields& f) override { f("tagName", tagName); }
    void OnPointerDown(PointerEventData&) override { journal.push_back(tagName + ".down"); }
    void OnPointerUp(PointerEventData&) override { journal.push_back(tagName + ".up"); }
    void OnPointerClick(PointerEventData&) override { journal.push_back(tagName + ".click"); }
    void OnBeginDrag(PointerEventData&) override { journal.push_back(tagName + ".begin"); }
    void OnDrag(PointerEventData&) override { journal.push_back(tagName + ".drag"); }
    void OnEndDrag(PointerEventData&) override { journal.push_back(tagName + ".end"); }
};

// A UI scene with no renderer: a 1080 x 1920 screen, the event system installed and a pointer
// fed frame by frame.
class UITest : public ::testing::Test {
protected:
    using json = nlohmann::json;

    void SetUp() override
    {
        // The engine is one shared instance, so anything an earlier test left in it goes first.
        // Component types are registered before any test body instantiates a template that names
        // them.
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        Input::Reset();
        RegisterUIComponents();
        ComponentRegistry::Add<PointerRecorder>("PointerRecorder");
        Engine::Get().CreateScene("ui", 1);
        EventSystem::Install();
        PointerRecorder::journal.clear();
    }
    void TearDown() override
    {
        Engine::Get().Reset();
        Input::Reset();
    }

    // The result is null when a component field is invalid, so tests that go on to use the object
    // assert it first.
    static GameObject* make(const json& doc) { return Template::FromJson(doc, "ui_test.json")->Instantiate(); }
    static void frame()
    {
        // Pointer input is fed before this call, so a fed state belongs to the frame that is about
        // to tick.
        Input::BeginFrame();
        Engine::Get().Tick(1.0f / 60.0f);
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    static void press(Vec2 p)
    {
        Input::FeedPointer(p, true);
        frame();
    }
    static void moveTo(Vec2 p)
    {
        // Feeds the same state as press: it counts as a move only because the pointer is already
        // down from an earlier frame.
        Input::FeedPointer(p, true);
        frame();
    }
    static void release(Vec2 p)
    {
        Input::FeedPointer(p, false);
        frame();
    }
    static void tap(Vec2 p)
    {
        // Press and release take a frame each, so the pressed state is seen by a tick before it
        // ends.
        press(p);
        release(p);
    }

    // Lists are std::vector<json>: a one-element braced json is a copy under clang, an array under gcc.
    // A root canvas holding `children`.
    static json canvas(const std::vector<json>& children, int sortingOrder = 0, const std::string& name = "Canvas")
    {
        return {{"name", name},
                {"components", json::array({{{"type", "Canvas"}, {"sortingOrder", sortingOrder}}})},
                {"children", json(children)}};
    }
    // A centred box of `size` at `position` (y up from the parent's centre) with extra components.
    static json box(const std::string& name, Vec2 position, Vec2 size, const std::vector<json>& components = {},
                    const std::vector<json>& children = {})
    {
        json comps = json::array();
        // No anchors or pivot are given, so the box relies on the defaults, which centre it on its
        // parent.
        comps.push_back({{"type", "RectTransform"},
                         {"anchoredPosition", {position.x, position.y}},
                         {"sizeDelta", {size.x, size.y}}});
        for (auto& c : components) comps.push_back(c);
        return {{"name", name}, {"components", comps}, {"children", json(children)}};
    }
    static json with(json node, const json& patch)
    {
        // A merge patch combines objects key by key but replaces arrays whole, so a patch with
        // "components" drops the node's own list, its RectTransform included. The node is taken by
        // value, leaving the caller's copy unchanged.
        node.merge_patch(patch);
        return node;
    }
    static json image() { return {{"type", "Image"}}; }
    static json recorder(const std::string& tag) { return {{"type", "PointerRecorder"}, {"tagName", tag}}; }
};

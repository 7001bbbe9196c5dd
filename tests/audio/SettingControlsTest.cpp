/*
 * Works the on/off setting controls as a player would and checks what each flip leaves behind: the
 * value in Prefs, the event in the log and the picture or caption on show. SetUp builds the
 * SoundManager first, since the sound and music controls act on that one instance. A test then
 * opens the game's panel template or builds a control from JSON, clicks it, and reads the recorded
 * events back with named().
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/audio/SettingControls.h"
#include "game/audio/SoundManager.h"
#include "tests/support/GameFixture.h"

namespace {
using json = nlohmann::json;

class SettingControlsTest : public GameFixture {
protected:
    SoundManager* sound = nullptr;
    GameObject* panel = nullptr;

    void SetUp() override
    {
        GameFixture::SetUp();
        Audio::Open(true);
        // "#source" refers to the id on the child's AudioSource component, so the manager gets
        // that source as its originAS.
        make({{"name", "SoundManager"},
              {"components", {{{"type", "SoundManager"}, {"clickClip", "sounds/click.wav"}, {"originAS", "#source"}}}},
              {"children", {{{"name", "Source"}, {"components", {{{"type", "AudioSource"}, {"id", "source"}}}}}}}},
             "sound.json");
        sound = SoundManager::instance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use sound
        // without checking it.
        ASSERT_TRUE(sound);
    }
    void TearDown() override
    {
        // The fixture goes down first, so the mixer is still open while its objects are destroyed.
        GameFixture::TearDown();
        Audio::Close();
    }
    // The game's settings panel, opened on a canvas.
    void openPanel()
    {
        // json::array forces a list. Bare braces around string-first pairs would be read as an
        // object, and the loader is given lists here.
        GameObject* canvas = make({{"name", "Canvas"},
                                   {"components", json::array({{{"type", "Canvas"}}})},
                                   {"children", json::array({{{"template", "templates/ui/settings_panel.json"}}})}});
        panel = &canvas->transform().GetChild(0).gameObject();
    }
    // Searches the panel and everything under it, inactive objects included. The walk does not
    // stop at a hit, so the last match in depth-first order wins. openPanel must have run, since
    // the walk starts at panel.
    GameObject& find(const std::string& name) const
    {
        GameObject* found = nullptr;
        std::function<void(GameObject&)> walk = [&](GameObject& go) {
            if (go.name == name) found = &go;
            for (const auto& c : go.transform().children()) walk(*c);
        };
        walk(*panel);
        EXPECT_TRUE(found) << name;
        return *found;
    }
    std::string caption(const std::string& toggle) const
    {
        return find(toggle).transform().Find("Status")->gameObject().GetComponent<Text>()->text;
    }
    // The status word a player sees under a control, whichever picture of it is showing.
    std::string shownCaption(const std::string& control) const
    {
        std::string shown;
        std::function<void(GameObject&)> walk = [&](GameObject& go) {
            // Returning here skips the whole inactive branch, so a Status under the hidden picture
            // is not read. With no active Status the result stays empty.
            if (!go.activeInHierarchy()) return;
            if (go.name == "Status")
                if (auto* t = go.GetComponent<Text>()) shown = t->text;
            for (const auto& c : go.transform().children()) walk(*c);
        };
        walk(find(control));
        return shown;
    }
};

TEST_F(SettingControlsTest, a_fresh_install_shows_every_switch_on)
{
    openPanel();
    for (const char* name : {"MusicToggle", "SoundToggle"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(find(name).GetComponent<Toggle>()->isOn());
        EXPECT_EQ(caption(name), "On");
    }
    // Vibration is an OnOffSetting with two picture objects rather than a Toggle, so its state is
    // read from the component and from which picture is active.
    auto* vibration = find("VibrationSwitch").GetComponent<OnOffSetting>();
    EXPECT_TRUE(vibration->on);
    EXPECT_TRUE(vibration->onObj->activeSelf());
    EXPECT_FALSE(vibration->offObj->activeSelf());
}

TEST_F(SettingControlsTest, each_switch_stores_its_setting_inverted_and_announces_it)
{
    openPanel();
    struct Case {
        const char* control;
        const char* key;
    };
    for (const Case c : {Case{"MusicToggle", "music"}, Case{"SoundToggle", "sfx"}, Case{"VibrationSwitch", "vibration"}}) {
        SCOPED_TRACE(c.control);
        GameObject& go = find(c.control);
        const auto flip = [&go] {
            // One lambda serves both kinds of control: a Toggle has its value reversed, anything
            // else must carry a Button, which is clicked.
            if (auto* t = go.GetComponent<Toggle>()) t->setIsOn(!t->isOn());
            else go.GetComponent<Button>()->onClick.Invoke();
        };
        flip();
        // The default of -1 tells a key that was never written from a stored 0 or 1.
        EXPECT_EQ(Prefs::GetInt(c.key, -1), 1) << "off is stored as 1";
        auto settings = named("setting");
        ASSERT_FALSE(settings.empty());
        EXPECT_EQ(settings.back().at("name"), c.key);
        EXPECT_EQ(settings.back().at("value"), false);
        EXPECT_EQ(shownCaption(c.control), "Off");
        flip();
        EXPECT_EQ(Prefs::GetInt(c.key, -1), 0) << "on is stored as 0";
        EXPECT_EQ(shownCaption(c.control), "On");
    }
    EXPECT_FALSE(Prefs::HasKey("notifi"));
}

TEST_F(SettingControlsTest, two_controls_of_one_setting_agree_when_shown_again)
{
    openPanel();
    // No offObj is given: a switch with a single picture must work too.
    json switchDoc = {{"name", "SoundSwitch"},
                      {"components", json::array({{{"type", "Button"}}, {{"type", "OnOffSetting"}, {"setting", "SOUND"}, {"onObj", "#on"}}})},
                      {"children", json::array({{{"name", "On"}, {"id", "on"}}})}};
    GameObject* other = make(switchDoc);
    // The setting starts on, so one click turns it off.
    other->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(sound->sfx());
    // The panel's toggle reads the stored value each time it appears.
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_FALSE(find("SoundToggle").GetComponent<Toggle>()->isOn());
    EXPECT_EQ(caption("SoundToggle"), "Off");
    EXPECT_EQ(sound->PlaySfx(sound->clickClip), nullptr) << "effects are refused while off";
}

TEST_F(SettingControlsTest, a_notification_switch_flips_its_pictures_and_stores_nothing)
{
    json doc = {{"name", "Notify"},
                {"components", json::array({{{"type", "Button"}}, {{"type", "OnOffSetting"}, {"setting", "NOTIFI"}, {"onObj", "#on"}, {"offObj", "#off"}}})},
                {"children", json::array({{{"name", "On"}, {"id", "on"}}, {{"name", "Off"}, {"id", "off"}}})}};
    GameObject* go = make(doc);
    auto* s = go->GetComponent<OnOffSetting>();
    // Both pictures must swap although no setting is written and no event is raised.
    go->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(s->on);
    EXPECT_FALSE(s->onObj->activeSelf());
    EXPECT_TRUE(s->offObj->activeSelf());
    EXPECT_FALSE(Prefs::HasKey("notifi"));
    EXPECT_TRUE(named("setting").empty());
}

TEST_F(SettingControlsTest, a_click_plays_the_managers_click_unless_effects_are_off)
{
    GameObject* go = make({{"name", "B"}, {"components", json::array({{{"type", "ButtonClick"}}})}});
    PointerEventData e;
    go->GetComponent<ButtonClick>()->OnPointerClick(e);
    ASSERT_FALSE(named("sfx").empty());
    EXPECT_EQ(named("sfx").back().at("clip"), sound->clickClip->name());
    sound->SetSfx(false);
    const auto before = named("sfx").size();
    go->GetComponent<ButtonClick>()->OnPointerClick(e);
    // Effects are logged when they start, so two frames pass to let a late one show up before
    // counting.
    frames(2);
    EXPECT_EQ(named("sfx").size(), before);
}
}  // namespace

/*
 * Builds the settings asset from a JSON file: Load reads the text, parses it, then hands the
 * document to Serialize, which fills one member per key. A failure at any of these stages gives
 * null and, if the caller passed `error`, a message. A partly filled object is never returned.
 */
#include "game/core/GameSetting.h"

#include "engine/core/Fields.h"
#include "engine/platform/Files.h"

void GameSetting::Serialize(Fields& f)
{
    f.layer("groundLayer", groundLayer);
    f.layerMask("ropeLM", ropeLM);
    f.layerMask("humanLM", humanLM);
    f.layerMask("trapLM", trapLM);
    f.layerMask("groundLM", groundLM);
    f.layerMask("rayBlockLM", rayBlockLM);
    f("endGameSkinSet", endGameSkinSet);
    f("skinOfferSpace", skinOfferSpace);
    f("balloon", balloon);
    f("catchRope", catchRope);
    f("drop", drop);
    f("itemDrop", itemDrop);
    f("combat", combat);
    f("stuck", stuck);
    f("hint", hint);
    f("lose", lose);
    f("win", win);
    f("correct", correct);
    f("cuts", cuts);
    f("swooshes", swooshes);
    f("hits", hits);
    f("walks", walks);
    f("musics", musics);
}

std::shared_ptr<const GameSetting> AssetLoader<GameSetting>::Load(const std::string& path, std::string* error)
{
    std::string why;
    auto text = Files::ReadText(Assets::Path(path), &why);
    if (!text) {
        if (error) *error = path + ": " + why;
        return nullptr;
    }
    // The `false` turns off parse exceptions, so bad text comes back as a discarded value that the
    // next test catches.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = path + ": not a JSON object";
        return nullptr;
    }
    auto setting = std::make_shared<GameSetting>();
    InstantiationContext ctx;
    ctx.file = path;
    InstantiationScope scope;
    Fields f(doc, ctx, scope, "game setting");
    try {
        setting->Serialize(f);
    } catch (const TemplateError& e) {
        if (error) *error = e.what();
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's message does not name the file, so the path goes in front; a
        // TemplateError is passed on as it stands.
        if (error) *error = path + ": game setting: " + e.what();
        return nullptr;
    }
    return setting;
}

#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

// A fresh Box2D world holding copies of another world's bodies, fixtures and joints as they stand,
// with no listeners. Its contact filter gives the same answers as the game's (layer matrix and
// ignored pairs, looked up in tables made here), so stepping it makes the same contacts: a bare
// step of the same work.
class WorldClone {
public:
    explicit WorldClone(b2World& source);
    b2World& world() { return *copy; }
    // Joints of a kind the copy does not know; a fair comparison needs none.
    int skippedJoints() const { return skipped; }
    // Each copied body and joint beside the one it copies.
    const std::vector<std::pair<b2Body*, b2Body*>>& bodies() const { return bodyCopies; }
    const std::vector<std::pair<b2Joint*, b2Joint*>>& joints() const { return jointCopies; }

private:
    class Filter : public b2ContactFilter {
    public:
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
        std::array<std::uint32_t, 32> collides{};
        std::vector<int> layerOf;                  // by fixture number; a fixture's user data is its number + 1
        std::unordered_set<std::uint64_t> ignored;  // fixture number pairs, smaller one first
    };

    Filter filter;  // declared first: it outlives the world
    std::unique_ptr<b2World> copy;
    int skipped = 0;
    std::vector<std::pair<b2Body*, b2Body*>> bodyCopies;
    std::vector<std::pair<b2Joint*, b2Joint*>> jointCopies;
};

/*
 * Checks the loading of physics shape definitions from property-list files and the building of
 * bodies from them. Small string builders nest into one another, from points and numbers through
 * fixtures and bodies to a whole file, which a test writes to its temporary directory and loads by
 * bare name. The cache is a shared instance, so its contents outlast a test unless they are
 * removed. Expected areas and moments come from hand calculation or from Chipmunk's own functions.
 */
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <string>

#include "kit/FileUtils.h"
#include "kit/physics/PEShapeCache.h"
#include "kit/physics/PhysicsBody.h"
#include "kit/physics/PhysicsShape.h"
#include "tests/support/KitTestFixture.h"

using kit::PEShapeCache;

namespace {

// Property-list pieces of a shape file.
std::string real(const char* key, double v) {
  return std::string("<key>") + key + "</key><real>" + std::to_string(v) + "</real>";
}

// Friction, elasticity and the other settings are fixed, so tests vary just mass, type, shape and
// group. The shape text is pasted in as given; an empty one makes a fixture without geometry.
std::string fixture(double mass, const std::string& type, const std::string& shape, int group = 0) {
  return "<dict>" + real("friction", 0.25) + real("elasticity", 0.75) + real("mass", mass) +
         "<key>surface_velocity</key><string>{0,0}</string><key>layers</key><integer>1</integer>"
         "<key>group</key><integer>" + std::to_string(group) + "</integer>"
         "<key>collision_type</key><integer>0</integer><key>isSensor</key><false/>"
         "<key>fixture_type</key><string>" + type + "</string>" + shape + "</dict>";
}

std::string circle(double radius, const char* position) {
  return "<key>circle</key><dict>" + real("radius", radius) + "<key>position</key><string>" + position +
         "</string></dict>";
}

// Polygons, each a list of "{x,y}" points.
std::string polygons(const std::vector<std::vector<const char*>>& outlines) {
  std::string s = "<key>polygons</key><array>";
  for (const auto& outline : outlines) {
    s += "<array>";
    for (const char* p : outline) s += std::string("<string>") + p + "</string>";
    s += "</array>";
  }
  return s + "</array>";
}

// Takes the fixtures already joined into one string, which lets a test put malformed text between
// them.
std::string body(const std::string& fixtures, const char* anchor = "{0,0}") {
  return std::string("<dict><key>anchorpoint</key><string>") + anchor + "</string><key>fixtures</key><array>" +
         fixtures + "</array></dict>";
}

std::string shapeFile(const std::vector<std::pair<std::string, std::string>>& bodies) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
      "<key>metadata</key><dict><key>format</key><integer>1</integer></dict><key>bodies</key><dict>";
  // Names go into the XML unescaped, so they must not contain markup characters.
  for (const auto& [name, b] : bodies) s += "<key>" + name + "</key>" + b;
  return s + "</dict></dict></plist>";
}

// A unit square, counter-clockwise, and a 2 x 2 square, clockwise.
const std::vector<const char*> kUnitCcw = {"{0,0}", "{1,0}", "{1,1}", "{0,1}"};
// The winding matters: it decides the sign of the area the cache computes.
const std::vector<const char*> kTwoCw = {"{0,0}", "{0,2}", "{2,2}", "{2,0}"};

class PEShapeCacheTest : public qmtest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Lets the tests load files by name alone. It has to follow the base set-up and be done before
    // the first load.
    kit::FileUtils::getInstance()->setSearchPaths({tempDir().string() + "/"});
  }
  void TearDown() override {
    // Definitions left in the shared cache would be counted by the next test's size checks.
    cache()->removeAllBodys();
    KitTest::TearDown();
  }
  static PEShapeCache* cache() { return PEShapeCache::getInstance(); }
  void write(const std::string& name, const std::string& text) { qmtest::writeFile(tempDir() / name, text); }
};

TEST_F(PEShapeCacheTest, AreasAndMomentsAreChipmunksAndBodiesAddTheirFixtures) {
  write("shapes.plist",
        shapeFile({{"ring", body(fixture(2, "CIRCLE", circle(10, "{3,4}")))},
                   {"two", body(fixture(1, "CIRCLE", circle(5, "{0,0}")) + fixture(3, "POLYGON", polygons({kTwoCw})))},
                   {"ccw", body(fixture(2, "POLYGON", polygons({kUnitCcw})))},
                   {"pair", body(fixture(6, "POLYGON", polygons({kUnitCcw, kTwoCw})))}}));
  ASSERT_TRUE(cache()->addBodysWithFile("shapes.plist"));
  ASSERT_EQ(cache()->size(), 4u);

  const PEShapeCache::BodyDef* ring = cache()->getBodyDef("ring");
  ASSERT_NE(ring, nullptr);
  ASSERT_EQ(ring->fixtures.size(), 1u);
  // Pi times 10 squared.
  EXPECT_NEAR(ring->fixtures[0].area, 314.15927f, 1e-3);
  EXPECT_FLOAT_EQ(ring->fixtures[0].momentum, 250.0f) << "2 x (100 + 25)";
  // Chipmunk averages the squares of an inner and an outer radius. Passing 10 for both gives 100,
  // where a solid disc would give 50; the offset (3, 4) adds 25, and the mass of 2 makes it 250.
  EXPECT_FLOAT_EQ(ring->momentum, float(cpMomentForCircle(2, 10, 10, cpv(3, 4))));

  const PEShapeCache::BodyDef* two = cache()->getBodyDef("two");
  ASSERT_NE(two, nullptr);
  EXPECT_FLOAT_EQ(two->mass, 4.0f);
  EXPECT_FLOAT_EQ(two->fixtures[1].area, 4.0f) << "clockwise is positive";
  // The same corners in the same order as kTwoCw, so both sides compute from identical input.
  const cpVect square[] = {cpv(0, 0), cpv(0, 2), cpv(2, 2), cpv(2, 0)};
  EXPECT_FLOAT_EQ(two->fixtures[1].momentum, float(cpMomentForPoly(3, 4, square, cpvzero, 0)));
  EXPECT_FLOAT_EQ(two->momentum, two->fixtures[0].momentum + two->fixtures[1].momentum);

  // Counter-clockwise gives a negative area; one polygon still takes the whole mass.
  const PEShapeCache::FixtureData& ccw = cache()->getBodyDef("ccw")->fixtures[0];
  EXPECT_FLOAT_EQ(ccw.area, -1.0f);
  // The share is mass x area / total area, here 2 x -1 / -1, so the sign cancels out.
  EXPECT_FLOAT_EQ(ccw.polygons[0].mass, 2.0f);
  EXPECT_GT(ccw.momentum, 0.0f);

  // Two polygons share the mass by their signed areas: -1 and 4 of 3.
  const PEShapeCache::FixtureData& pair = cache()->getBodyDef("pair")->fixtures[0];
  EXPECT_FLOAT_EQ(pair.area, 3.0f);
  // 6 x -1 / 3 is -2 and 6 x 4 / 3 is 8. The shares still add up to the fixture's mass of 6,
  // although one is negative.
  EXPECT_FLOAT_EQ(pair.polygons[0].mass, -2.0f);
  EXPECT_FLOAT_EQ(pair.polygons[1].mass, 8.0f);
  EXPECT_FLOAT_EQ(pair.momentum, pair.polygons[0].momentum + pair.polygons[1].momentum);
}

TEST_F(PEShapeCacheTest, ABuiltBodyKeepsTheDefinitionsMassWithWeightlessShapes) {
  write("shapes.plist",
        shapeFile({{"piece", body(fixture(1, "CIRCLE", circle(5, "{2,0}"), 3) + fixture(3, "POLYGON", polygons({kTwoCw})),
                                  "{10,20}")},
                   {"odd", body(fixture(2, "SEGMENT", ""))}}));
  cache()->addBodysWithFile("shapes.plist");
  kit::PhysicsBody* a = cache()->getPhysicsBodyByName("piece");
  kit::PhysicsBody* b = cache()->getPhysicsBodyByName("piece");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b) << "a fresh body per request";
  EXPECT_TRUE(a->isDynamic());
  EXPECT_FLOAT_EQ(a->getMass(), 4.0f);
  // Mass and moment are taken from the definition as a whole and not summed up from the shapes.
  EXPECT_FLOAT_EQ(a->getMoment(), cache()->getBodyDef("piece")->momentum);
  EXPECT_EQ(a->getPositionOffset(), kit::Vec2(10, 20));
  ASSERT_EQ(a->getShapes().size(), 2u);
  const kit::PhysicsShape* round = a->getShapes()[0];
  EXPECT_EQ(round->getType(), kit::PhysicsShape::Type::CIRCLE);
  EXPECT_EQ(static_cast<const kit::PhysicsShapeCircle*>(round)->getOffset(), kit::Vec2(2, 0));
  // Just the first fixture was given group 3; the polygon has the default of 0.
  EXPECT_EQ(round->getGroup(), 3);
  for (const kit::PhysicsShape* shape : a->getShapes()) {
    // With no density a shape adds no mass of its own, so the body keeps the 4 from its
    // definition.
    EXPECT_EQ(shape->getMaterial().density, 0.0f);
    EXPECT_FLOAT_EQ(shape->getMaterial().restitution, 0.75f);
    EXPECT_FLOAT_EQ(shape->getMaterial().friction, 0.25f);
  }

  // An unknown fixture type keeps its mass and builds no shape; an unknown name builds nothing.
  kit::PhysicsBody* odd = cache()->getPhysicsBodyByName("odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(odd->getShapes().empty());
  EXPECT_FLOAT_EQ(cache()->getBodyDef("odd")->mass, 2.0f);
  // The moment follows from the geometry, and this fixture has none, so its mass of 2 contributes
  // nothing.
  EXPECT_EQ(cache()->getBodyDef("odd")->momentum, 0.0f) << "area 0";
  EXPECT_EQ(cache()->getPhysicsBodyByName("missing"), nullptr);
}

TEST_F(PEShapeCacheTest, FilesReplaceAndRemoveOnlyTheirOwnNames) {
  write("a.plist", shapeFile({{"shared", body(fixture(1, "CIRCLE", circle(1, "{0,0}")))},
                              {"onlyA", body(fixture(1, "CIRCLE", circle(1, "{0,0}")))}}));
  write("b.plist", shapeFile({{"shared", body(fixture(5, "CIRCLE", circle(1, "{0,0}")))},
                              {"onlyB", body(fixture(1, "CIRCLE", circle(1, "{0,0}")))}}));
  cache()->addBodysWithFile("a.plist");
  cache()->addBodysWithFile("a.plist");  // the definitions replaced are freed (the leak check sees it)
  // Loading the same file twice replaces its two names and does not add them again.
  EXPECT_EQ(cache()->size(), 2u);
  cache()->addBodysWithFile("b.plist");
  EXPECT_FLOAT_EQ(cache()->getBodyDef("shared")->mass, 5.0f) << "the later file's definition";
  // shared is replaced in place, so only onlyB is new.
  EXPECT_EQ(cache()->size(), 3u);

  cache()->removeBodysWithFile("b.plist");
  // Removal goes by the names listed in the file. The definition of shared that came from a.plist
  // was replaced earlier and does not come back.
  EXPECT_EQ(cache()->getBodyDef("shared"), nullptr);
  EXPECT_EQ(cache()->getBodyDef("onlyB"), nullptr);
  EXPECT_NE(cache()->getBodyDef("onlyA"), nullptr);
  // A file that cannot be found counts as success for both calls and leaves the cache as it was,
  // with just onlyA in it.
  EXPECT_TRUE(cache()->removeBodysWithFile("none.plist"));
  EXPECT_TRUE(cache()->addBodysWithFile("none.plist"));
  EXPECT_EQ(cache()->size(), 1u);
}

TEST_F(PEShapeCacheTest, MalformedEntriesArePassedOver) {
  // Two entries are unusable as bodies and must not stop the others from loading. In mixed, the
  // bad fixtures are a plain string, a circle of radius 0, a polygon of two points and a circle
  // without its data; a good circle comes last, so the loader has to carry on past them.
  write("bad.plist",
        shapeFile({{"good", body(fixture(1, "CIRCLE", circle(2, "{0,0}")))},
                   {"notADict", "<string>x</string>"},
                   {"noFixtures", "<dict><key>anchorpoint</key><string>{0,0}</string></dict>"},
                   {"mixed", body("<string>x</string>" + fixture(1, "CIRCLE", circle(0, "{0,0}")) +
                                  fixture(1, "POLYGON", polygons({{"{0,0}", "{1,1}"}})) +
                                  fixture(1, "CIRCLE", "") + fixture(2, "CIRCLE", circle(3, "{1,1}")))}}));
  cache()->addBodysWithFile("bad.plist");
  EXPECT_NE(cache()->getBodyDef("good"), nullptr);
  EXPECT_EQ(cache()->getBodyDef("notADict"), nullptr);
  EXPECT_EQ(cache()->getBodyDef("noFixtures"), nullptr);
  const PEShapeCache::BodyDef* mixed = cache()->getBodyDef("mixed");
  ASSERT_NE(mixed, nullptr);
  ASSERT_EQ(mixed->fixtures.size(), 1u) << "only the well-formed circle";
  // The three rejected fixtures that have a mass of 1 add nothing; counting them would give 5.
  EXPECT_FLOAT_EQ(mixed->mass, 2.0f);
  kit::PhysicsBody* built = cache()->getPhysicsBodyByName("mixed");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->getShapes().size(), 1u);
}

}  // namespace

/*
 * Turns property-list entries into body definitions and builds physics bodies from them. Adding a
 * file goes through readBody, readFixture, readPolygons and computeMoment, so areas, masses and
 * moments are settled before a definition enters the map. Building a body is then a lookup
 * followed by the creation of shapes with density 0, which leaves the definition's summed mass and
 * moment in force. A pointer from getBodyDef lasts until its name is replaced or removed, or the
 * cache is emptied.
 */
#include "kit/physics/PEShapeCache.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <optional>

#include "kit/Log.h"
#include "kit/PropertyList.h"
#include "kit/SpriteFrameCache.h"
#include "kit/Value.h"
#include "kit/physics/PhysicsBody.h"
#include "kit/physics/PhysicsShape.h"

namespace kit {
namespace {

constexpr float kPi = 3.1415927f;

// The result refers into the map or to the shared Value::Null, so the map must outlive it. A
// missing key reads like a null value and needs no check by the caller.
const Value& entry(const ValueMap& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? Value::Null : it->second;
}

bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::optional<float> finiteNumber(const ValueMap& map, const char* key) {
  const float v = entry(map, key).asFloat();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Vec2> point(const Value& v) {
  const Vec2 p = pointFromString(v.asString());
  if (!finite(p)) return std::nullopt;
  return p;
}

std::vector<cpVect> cpPoints(const std::vector<Vec2>& points) {
  std::vector<cpVect> out;
  out.reserve(points.size());
  for (const Vec2& p : points) out.push_back(cpv(p.x, p.y));
  return out;
}

// Reads the polygons of a fixture; false when one of them is malformed.
bool readPolygons(const Value& list, PEShapeCache::FixtureData& fixture) {
  for (const Value& outline : list.asValueVector()) {
    PEShapeCache::Polygon polygon;
    for (const Value& v : outline.asValueVector()) {
      std::optional<Vec2> p = point(v);
      // One bad point gives up the whole fixture, polygons already stored included, because
      // readFixture discards it on false.
      if (!p) return false;
      polygon.vertices.push_back(*p);
    }
    if (polygon.vertices.size() < 3) return false;
    polygon.numVertices = static_cast<int>(polygon.vertices.size());
    // Chipmunk's area is positive counter-clockwise; ours clockwise.
    const std::vector<cpVect> verts = cpPoints(polygon.vertices);
    // The square (0,0), (0,2), (2,2), (2,0) runs clockwise: Chipmunk gives -4, so 4 is stored.
    polygon.area = -static_cast<float>(cpAreaForPoly(polygon.numVertices, verts.data(), 0));
    fixture.area += polygon.area;
    fixture.polygons.push_back(std::move(polygon));
  }
  return true;
}

// The fixture's moment about the body's origin, and each polygon's share of
// its mass and moment.
void computeMoment(PEShapeCache::FixtureData& fixture) {
  fixture.momentum = 0;
  // Without area there are no shares to work out, and the division below would be by zero. A
  // fixture of an unknown type ends here too: its moment stays 0 while its mass still counts in
  // the body.
  if (fixture.area == 0) return;
  // With equal inner and outer radii the moment is mass x (radius squared + distance squared):
  // mass 2, radius 3 and centre (4, 0) give 2 x (9 + 16) = 50.
  if (fixture.fixtureType == PEShapeCache::CIRCLE) {
    // A ring of the radius, centred `center` away from the origin.
    fixture.momentum = static_cast<float>(
        cpMomentForCircle(fixture.mass, fixture.radius, fixture.radius, cpv(fixture.center.x, fixture.center.y)));
    return;
  }
  double sum = 0;
  for (PEShapeCache::Polygon& polygon : fixture.polygons) {
    // Shares follow area: polygons of 30 and 10 in a fixture of mass 8 get 6 and 2. When the
    // outlines all run the same way the signs cancel, so counter-clockwise ones get the same
    // shares.
    polygon.mass = polygon.area * fixture.mass / fixture.area;
    const std::vector<cpVect> verts = cpPoints(polygon.vertices);
    polygon.momentum = static_cast<float>(cpMomentForPoly(polygon.mass, polygon.numVertices, verts.data(), cpvzero, 0));
    // The moments are taken about the same origin, so they can simply be added.
    sum += polygon.momentum;
  }
  fixture.momentum = static_cast<float>(sum);
}

std::optional<PEShapeCache::FixtureData> readFixture(const Value& value) {
  if (value.getType() != Value::Type::MAP) return std::nullopt;
  const ValueMap& map = value.asValueMap();
  PEShapeCache::FixtureData fixture;
  const auto friction = finiteNumber(map, "friction");
  const auto elasticity = finiteNumber(map, "elasticity");
  const auto mass = finiteNumber(map, "mass");
  if (!friction || !elasticity || !mass) return std::nullopt;
  fixture.friction = *friction;
  fixture.elasticity = *elasticity;
  fixture.mass = *mass;
  fixture.surfaceVelocity = pointFromString(entry(map, "surface_velocity").asString());
  fixture.layers = entry(map, "layers").asInt();
  fixture.group = entry(map, "group").asInt();
  fixture.collisionType = entry(map, "collision_type").asInt();
  fixture.isSensor = entry(map, "isSensor").asBool();
  const std::string type = entry(map, "fixture_type").asString();
  if (type == "POLYGON") {
    fixture.fixtureType = PEShapeCache::POLYGON;
    if (!readPolygons(entry(map, "polygons"), fixture)) return std::nullopt;
  } else if (type == "CIRCLE") {
    fixture.fixtureType = PEShapeCache::CIRCLE;
    const ValueMap& circle = entry(map, "circle").asValueMap();
    const auto radius = finiteNumber(circle, "radius");
    const auto center = point(entry(circle, "position"));
    // The comparison turns down zero and negative radii; finiteNumber has already turned down NaN
    // and infinity.
    if (!radius || !(*radius > 0) || !center) return std::nullopt;
    fixture.radius = *radius;
    fixture.center = *center;
    // Must be set before computeMoment, which would take an area of 0 as nothing to work out; the
    // circle's moment itself does not depend on it.
    fixture.area = fixture.radius * kPi * fixture.radius;
  }
  computeMoment(fixture);
  return fixture;
}

std::unique_ptr<PEShapeCache::BodyDef> readBody(const Value& value) {
  if (value.getType() != Value::Type::MAP) return nullptr;
  const ValueMap& map = value.asValueMap();
  const Value& fixtures = entry(map, "fixtures");
  if (fixtures.getType() != Value::Type::VECTOR) return nullptr;
  auto def = std::make_unique<PEShapeCache::BodyDef>();
  // An anchor that is not finite leaves the default offset and does not reject the body.
  if (std::optional<Vec2> anchor = point(entry(map, "anchorpoint"))) def->anchorPoint = *anchor;
  for (const Value& f : fixtures.asValueVector()) {
    std::optional<PEShapeCache::FixtureData> fixture = readFixture(f);
    // A rejected fixture adds neither mass nor moment, so the sums match the stored list. If none
    // is left, the definition is still returned, with mass 0.
    if (!fixture) continue;
    def->mass += fixture->mass;
    def->momentum += fixture->momentum;
    def->fixtures.push_back(std::move(*fixture));
  }
  return def;
}

}  // namespace

PEShapeCache* PEShapeCache::getInstance() {
  static PEShapeCache* cache = new PEShapeCache();  // lives until the process ends
  return cache;
}

bool PEShapeCache::addBodysWithFile(const std::string& file) {
  const ValueMap root = plist::mapFromFile(file);
  for (const auto& [name, value] : entry(root, "bodies").asValueMap()) {
    std::unique_ptr<BodyDef> def = readBody(value);
    if (!def) {
      log("PEShapeCache: %s: body %s passed over", file.c_str(), name.c_str());
      continue;
    }
    // Reached only after a successful read, so an unreadable body leaves an earlier definition of
    // the same name in place. The map holds pointers, so adding other names does not move this
    // definition.
    bodyDefs_[name] = std::move(def);  // a replaced definition is freed here
  }
  return true;
}

// Reads the file again and goes by the names it lists now, whichever file a cached definition came
// from. Names not in the cache are skipped by erase.
bool PEShapeCache::removeBodysWithFile(const std::string& file) {
  const ValueMap root = plist::mapFromFile(file);
  for (const auto& [name, value] : entry(root, "bodies").asValueMap()) bodyDefs_.erase(name);
  return true;
}

void PEShapeCache::removeAllBodys() { bodyDefs_.clear(); }

const PEShapeCache::BodyDef* PEShapeCache::getBodyDef(const std::string& name) const {
  auto it = bodyDefs_.find(name);
  return it == bodyDefs_.end() ? nullptr : it->second.get();
}

PhysicsBody* PEShapeCache::getPhysicsBodyByName(const std::string& name) const {
  const BodyDef* def = getBodyDef(name);
  if (!def) return nullptr;
  // Passing the mass and moment here marks them as explicit, so the updateMass call inside
  // addShape keeps them.
  PhysicsBody* body = PhysicsBody::create(def->mass, def->momentum);
  body->setPositionOffset(def->anchorPoint);
  for (const FixtureData& fixture : def->fixtures) {
    const PhysicsMaterial material(0, fixture.elasticity, fixture.friction);
    std::vector<PhysicsShape*> shapes;
    if (fixture.fixtureType == CIRCLE) {
      shapes.push_back(PhysicsShapeCircle::create(fixture.radius, material, fixture.center));
    } else if (fixture.fixtureType == POLYGON) {
      for (const Polygon& polygon : fixture.polygons)
        shapes.push_back(PhysicsShapePolygon::create(polygon.vertices.data(), polygon.numVertices, material,
                                                     fixture.center));
    }
    for (PhysicsShape* shape : shapes) {
      // The factories return null for unusable geometry, such as points on one line; the rest of
      // the body is still built.
      if (!shape) continue;
      // Stored in the shape first; addShape then carries it into the Chipmunk filter.
      shape->setGroup(fixture.group);
      body->addShape(shape);
    }
  }
  return body;
}

}  // namespace kit

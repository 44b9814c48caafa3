// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OsmReader.h"

#include "formats/Windows1252.h"
#include "sources/OsmTagRules.h"
#include "sources/SourceClassification.h"

#include <GeographicLib/Geodesic.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rq {

namespace {

using Id = osmium::object_id_type;

// Reads speed cameras from OpenStreetMap data, PBF or XML, in up to three passes, since the ids of
// the ways and nodes that matter are known only once the relations and camera nodes have been
// read. The first pass gathers those two, the second looks up ways, the third fetches node
// positions; a pass with nothing to look for is skipped. Each pass fills the id sets and maps that
// the next one reads, so their order is fixed. Build then joins everything into camera records,
// relations before single nodes.
struct Location
{
    double lon = 0;
    double lat = 0;
};

// A node tagged as a speed camera, with its tag texts kept raw until Build interprets them.
struct CameraNode
{
    Id id = 0;
    Location at;
    std::string maxspeed, direction, name;
    bool merged = false; // the device of an enforcement relation, which writes it
};

// An enforcement relation reduced to the members that can place it or give it a direction. At most
// one of deviceNode and deviceWay is set.
struct Enforcement
{
    Id id = 0;
    std::string enforcement, maxspeed, name;
    std::optional<Id> deviceNode, deviceWay, from, to;
};

// What forward/backward on a node needs: the nodes before and after it on its way.
struct WayNeighbours
{
    Id previous = 0;
    Id next = 0;
};

// A missing tag and an empty one look the same to the caller: both give an empty string.
std::string Tag(const osmium::TagList& tags, const char* key)
{
    const char* value = tags.get_value_by_key(key);
    return value ? value : "";
}

// Degrees clockwise from north at the starting point, from -180 to 180, so callers pass the result
// through NormalisedDirection. Inverse takes latitude before longitude, the reverse of the order
// in Location.
double Bearing(const Location& from, const Location& to)
{
    double azimuth1 = 0;
    double azimuth2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.lat, from.lon, to.lat, to.lon, azimuth1,
                                             azimuth2);
    return azimuth1;
}

// An exact comparison, used to keep Bearing from being asked for the direction between a point and
// itself.
bool Same(const Location& a, const Location& b)
{
    return a.lon == b.lon && a.lat == b.lat;
}

class OsmCameraReader
{
public:
    // bytes: the file's content held in memory, or nullptr to read request.path.
    OsmCameraReader(const SourceReadRequest& request, const std::string_view* bytes)
        : m_request(request), m_bytes(bytes)
    {
    }

    SourceReadResult Read()
    {
        const std::string fileFormat = IsPbf() ? "pbf" : "osm";
        // The format is given outright, so the ending of the file name plays no part. Content in
        // memory is not copied by the library and must stay valid through all passes.
        osmium::io::File file = m_bytes
                                    ? osmium::io::File(m_bytes->data(), m_bytes->size(), fileFormat)
                                    : osmium::io::File(m_request.path, fileFormat);
        // The library reports unreadable or malformed input by throwing; whatever was gathered
        // until then is given up for the error text.
        try {
            if (!Pass(file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::relation,
                      [this](const osmium::OSMObject& o) { FirstPass(o); }))
                return Stopped();
            CollectWanted();
            if ((!m_wantedWays.empty() || !m_neighbourNodes.empty()) &&
                !Pass(file, osmium::osm_entity_bits::way,
                      [this](const osmium::OSMObject& o) { SecondPass(o); }))
                return Stopped();
            // A way has no position of its own, so a device that is a way stands at its first
            // node, whose position the third pass must fetch.
            for (const auto& [way, first] : m_wayFirstNode)
                m_wantedNodes.insert(first);
            for (const auto& [node, n] : m_neighbours) {
                m_wantedNodes.insert(n.previous);
                m_wantedNodes.insert(n.next);
            }
            if (!m_wantedNodes.empty() &&
                !Pass(file, osmium::osm_entity_bits::node,
                      [this](const osmium::OSMObject& o) { ThirdPass(o); }))
                return Stopped();
        } catch (const std::exception& e) {
            return SourceReadResult::NotRead(e.what());
        }
        Build();
        // The result is moved out of the member, which leaves the reader spent: Read can be called
        // once per object.
        return std::move(m_result);
    }

private:
    // Goes by content: a PBF file begins with a block whose type name, OSMHeader, lies within the
    // first 64 bytes. A file that cannot be opened counts as XML here.
    bool IsPbf() const
    {
        char head[64] = {};
        std::size_t got = 0;
        if (m_bytes)
            return m_bytes->substr(0, sizeof head).find("OSMHeader") != std::string_view::npos;
        if (std::FILE* f = std::fopen(m_request.path.c_str(), "rb")) {
            got = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        return std::string_view(head, got).find("OSMHeader") != std::string_view::npos;
    }

    // A fresh result, so a stopped read returns none of the cameras or report entries gathered so
    // far.
    SourceReadResult Stopped()
    {
        SourceReadResult r;
        r.status = SourceReadResult::Status::Stopped;
        return r;
    }

    // Runs once through the whole input and calls visit for the objects of the wanted kinds.
    // Returns false if a stop was requested, which is looked at once per buffer, not per object;
    // errors leave as exceptions.
    template <class Visit>
    bool Pass(const osmium::io::File& file, osmium::osm_entity_bits::type entities, Visit visit)
    {
        osmium::io::Reader reader(file, entities, osmium::io::read_meta::no);
        while (osmium::memory::Buffer buffer = reader.read()) {
            if (m_request.stop.stop_requested()) {
                reader.close();
                return false;
            }
            for (const auto& item : buffer) {
                // The test also makes the cast valid, since the kinds asked for are all OSM
                // objects.
                if (osmium::osm_entity_bits::from_item_type(item.type()) & entities)
                    visit(static_cast<const osmium::OSMObject&>(item));
            }
            // The offset belongs to this pass's reader, so the progress starts over with each
            // pass.
            if (m_request.progress)
                m_request.progress(reader.offset());
        }
        // Closing explicitly lets an error still pending in the reader come out as an exception;
        // its destructor could not throw it.
        reader.close();
        return true;
    }

    // Sorts out camera nodes and enforcement relations. What is not a node here is a relation, as
    // Read asks this pass for no other kinds.
    void FirstPass(const osmium::OSMObject& object)
    {
        const osmium::TagList& tags = object.tags();
        if (object.type() == osmium::item_type::node) {
            const char* highway = tags.get_value_by_key("highway");
            if (!highway || std::string_view(highway) != "speed_camera")
                return;
            const auto& node = static_cast<const osmium::Node&>(object);
            // Asking an invalid location for its longitude or latitude throws, and that would end
            // the whole read, so such a node is reported and left out.
            if (!node.location().valid()) {
                m_result.passedOver.Add(m_request.displayName,
                                        static_cast<std::uint64_t>(node.id()), "no position",
                                        "node " + std::to_string(node.id()));
                return;
            }
            CameraNode camera;
            camera.id = node.id();
            camera.at = {node.location().lon(), node.location().lat()};
            camera.maxspeed = Tag(tags, "maxspeed");
            camera.direction = Tag(tags, "direction");
            camera.name = Tag(tags, "name");
            // The index is the size before the push, so this line has to come first.
            m_nodeIndex.emplace(camera.id, m_nodes.size());
            m_nodes.push_back(std::move(camera));
            return;
        }
        const char* type = tags.get_value_by_key("type");
        if (!type || std::string_view(type) != "enforcement")
            return;
        const auto& relation = static_cast<const osmium::Relation&>(object);
        Enforcement e;
        e.id = relation.id();
        e.enforcement = Tag(tags, "enforcement");
        e.maxspeed = Tag(tags, "maxspeed");
        e.name = Tag(tags, "name");
        for (const osmium::RelationMember& m : relation.members()) {
            const std::string_view role = m.role();
            // The first device that is a node or a way counts. A device of another kind sets
            // neither field, so a later one can still be taken.
            if (role == "device" && !e.deviceNode && !e.deviceWay) {
                if (m.type() == osmium::item_type::node)
                    e.deviceNode = m.ref();
                else if (m.type() == osmium::item_type::way)
                    e.deviceWay = m.ref();
            } else if (role == "from" && m.type() == osmium::item_type::node && !e.from) {
                e.from = m.ref();
            } else if (role == "to" && m.type() == osmium::item_type::node && !e.to) {
                e.to = m.ref();
            }
        }
        m_relations.push_back(std::move(e));
    }

    // Needs the complete first pass, and settles which of the later passes are run at all.
    void CollectWanted()
    {
        for (const Enforcement& e : m_relations) {
            for (const auto& id : {e.deviceNode, e.from, e.to}) {
                if (id)
                    m_wantedNodes.insert(*id);
            }
            if (e.deviceWay)
                m_wantedWays.insert(*e.deviceWay);
        }
        for (const CameraNode& n : m_nodes) {
            // Only these two words depend on how the way is drawn; other direction texts are read
            // from the node alone.
            if (n.direction == "forward" || n.direction == "backward")
                m_neighbourNodes.insert(n.id);
        }
    }

    void SecondPass(const osmium::OSMObject& object)
    {
        const auto& way = static_cast<const osmium::Way&>(object);
        const osmium::WayNodeList& refs = way.nodes();
        if (refs.empty())
            return;
        // Guarded by the check for an empty way above, as refs[0] needs at least one node.
        if (m_wantedWays.count(way.id()))
            m_wayFirstNode.emplace(way.id(), refs[0].ref());
        if (m_neighbourNodes.empty())
            return;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const Id ref = refs[i].ref();
            // The first way that holds the node decides; later ways, and a second visit of the
            // same way, change nothing. A way of one node has no direction to give.
            if (!m_neighbourNodes.count(ref) || m_neighbours.count(ref) || refs.size() < 2)
                continue;
            WayNeighbours n;
            // At an end of the way the node stands in for the missing neighbour. On a way 10, 11,
            // 12 a camera at 11 gets 10 and 12, one at 10 gets 10 and 11, and one at 12 gets 11
            // and 12.
            n.previous = i > 0 ? refs[i - 1].ref() : ref;
            n.next = i + 1 < refs.size() ? refs[i + 1].ref() : ref;
            m_neighbours.emplace(ref, n);
        }
    }

    // Keeps positions of wanted nodes only, so memory grows with the cameras and not with the size
    // of the map.
    void ThirdPass(const osmium::OSMObject& object)
    {
        const auto& node = static_cast<const osmium::Node&>(object);
        if (m_wantedNodes.count(node.id()) && node.location().valid())
            m_locations.emplace(node.id(), Location{node.location().lon(), node.location().lat()});
    }

    // Empty for an unset id as well as for a node the input does not hold, as happens in an
    // extract cut at a border. Camera nodes serve as a second source, their positions being known
    // from the first pass.
    std::optional<Location> LocationOf(std::optional<Id> id) const
    {
        if (!id)
            return std::nullopt;
        if (const auto it = m_locations.find(*id); it != m_locations.end())
            return it->second;
        if (const auto it = m_nodeIndex.find(*id); it != m_nodeIndex.end())
            return m_nodes[it->second].at;
        return std::nullopt;
    }

    // Direction from the node's own tags: forward/backward along its way, else the way it
    // faces turned round.
    void NodeDirection(const CameraNode& node, CameraRecord& camera) const
    {
        if (node.direction == "forward" || node.direction == "backward") {
            const auto it = m_neighbours.find(node.id);
            if (it == m_neighbours.end())
                return;
            const auto previous = LocationOf(it->second.previous);
            const auto next = LocationOf(it->second.next);
            // Without two distinct points there is no bearing, and the camera's direction stays as
            // it was.
            if (!previous || !next || Same(*previous, *next))
                return;
            // The line from the node before to the node after evens out a bend at the camera. On
            // the equator a way drawn due west gives -90: forward passes on -90, backward 90, and
            // NormalisedDirection does the rest.
            double bearing = Bearing(*previous, *next);
            if (node.direction == "backward")
                bearing += 180.0;
            camera.dirType = CameraRecord::kOneDirection;
            camera.direction = NormalisedDirection(bearing);
            return;
        }
        if (const auto facing = FacingFromDirectionTag(node.direction)) {
            camera.dirType = CameraRecord::kOneDirection;
            camera.direction = TravelDirectionOfFacing(*facing);
        }
    }

    // The one way into the result, for relations and single nodes alike, so both get the same
    // coordinate check. The line of a record holds the OSM id here.
    void Add(CameraRecord camera)
    {
        if (!AreSourceCoordinatesValid(camera.longitude, camera.latitude)) {
            m_result.passedOver.Add(m_request.displayName, camera.line, "coordinates", "");
            return;
        }
        m_result.cameras.push_back(std::move(camera));
    }

    // Relations come first because they mark their device nodes as merged, and the loop over the
    // nodes relies on those marks.
    void Build()
    {
        const std::string& file = m_request.displayName;
        const auto sharedFile = std::make_shared<const std::string>(file);
        for (const Enforcement& e : m_relations) {
            const auto line = static_cast<std::uint64_t>(e.id);
            const int type = EnforcementCameraType(e.enforcement);
            if (type == 0) {
                m_result.passedOver.Add(file, line, "enforcement " + e.enforcement,
                                        "relation " + std::to_string(e.id));
                // Leaving before the merge below keeps the device node unmarked, so it can still
                // become a camera of its own.
                continue;
            }
            std::optional<Location> device = LocationOf(e.deviceNode);
            // The way is tried only when no device node gave a position.
            if (!device && e.deviceWay) {
                if (const auto it = m_wayFirstNode.find(*e.deviceWay); it != m_wayFirstNode.end())
                    device = LocationOf(it->second);
            }
            const std::optional<Location> from = LocationOf(e.from);
            const std::optional<Location> to = LocationOf(e.to);
            // A section starts at its from node; every other camera stands at its device.
            const std::optional<Location> at =
                type == 4 ? (from ? from : device) : (device ? device : from);
            if (!at) {
                m_result.passedOver.Add(file, line, "no position",
                                        "relation " + std::to_string(e.id));
                continue;
            }
            CameraRecord camera;
            camera.longitude = at->lon;
            camera.latitude = at->lat;
            camera.type = type;
            camera.speed = SpeedFromMaxspeed(e.maxspeed);
            camera.name = Utf8ToWindows1252(e.name);
            camera.file = sharedFile;
            camera.line = line;
            // Traffic runs from "from" past the camera to "to". With the camera at its device the
            // bearing is taken from "from" to the device. A section placed at its from node fails
            // this test, as both points are the same, and takes the bearing from there to "to".
            if (from && !Same(*from, *at)) {
                camera.dirType = CameraRecord::kOneDirection;
                camera.direction = NormalisedDirection(Bearing(*from, *at));
            } else if (to && !Same(*to, *at)) {
                camera.dirType = CameraRecord::kOneDirection;
                camera.direction = NormalisedDirection(Bearing(*at, *to));
            }
            // The camera node that is the device is this camera: it fills what the relation
            // lacks.
            if (e.deviceNode) {
                if (const auto it = m_nodeIndex.find(*e.deviceNode); it != m_nodeIndex.end()) {
                    CameraNode& node = m_nodes[it->second];
                    // Set even if Add turns the camera down later. The node may be the device of
                    // several relations; each then makes its own camera.
                    node.merged = true;
                    // The node's limit fills in only where the relation has no maxspeed text; one
                    // that comes out as 0 is not overruled.
                    if (camera.speed == 0 && e.maxspeed.empty())
                        camera.speed = SpeedFromMaxspeed(node.maxspeed);
                    if (camera.name.empty())
                        camera.name = Utf8ToWindows1252(node.name);
                    if (camera.dirType == CameraRecord::kAllDirections)
                        NodeDirection(node, camera);
                }
            }
            Add(std::move(camera));
        }
        // What remains are camera nodes no relation has taken over; they have just their own tags
        // to go by.
        for (const CameraNode& node : m_nodes) {
            if (node.merged)
                continue;
            CameraRecord camera;
            camera.longitude = node.at.lon;
            camera.latitude = node.at.lat;
            camera.type = 1;
            camera.speed = SpeedFromMaxspeed(node.maxspeed);
            camera.name = Utf8ToWindows1252(node.name);
            camera.file = sharedFile;
            camera.line = static_cast<std::uint64_t>(node.id);
            NodeDirection(node, camera);
            Add(std::move(camera));
        }
    }

    const SourceReadRequest& m_request;
    const std::string_view* m_bytes;
    SourceReadResult m_result;
    std::vector<CameraNode> m_nodes;
    // Holds positions in m_nodes instead of pointers, which would break when the vector grows.
    std::unordered_map<Id, std::size_t> m_nodeIndex;
    std::vector<Enforcement> m_relations;
    std::unordered_set<Id> m_wantedWays;
    std::unordered_set<Id> m_neighbourNodes;
    std::unordered_map<Id, Id> m_wayFirstNode;
    std::unordered_map<Id, WayNeighbours> m_neighbours;
    std::unordered_set<Id> m_wantedNodes;
    std::unordered_map<Id, Location> m_locations;
};

} // namespace

SourceReadResult ReadOsmFile(const SourceReadRequest& request)
{
    // Tried up front so that a file that cannot be opened gets this plain message, before any
    // format is guessed.
    if (std::FILE* f = std::fopen(request.path.c_str(), "rb"))
        std::fclose(f);
    else
        return SourceReadResult::NotRead("cannot be read");
    OsmCameraReader reader(request, nullptr);
    return reader.Read();
}

SourceReadResult ReadOsmBytes(std::string_view bytes, const SourceReadRequest& request)
{
    // The reader keeps the address of the parameter, which lives until Read has returned.
    OsmCameraReader reader(request, &bytes);
    return reader.Read();
}

} // namespace rq

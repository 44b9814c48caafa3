// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/GeoJsonReader.h"

#include "formats/Windows1252.h"
#include "platform/AsciiText.h"
#include "sources/OsmTagRules.h"
#include "sources/SourceClassification.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rq {

namespace {

using Json = nlohmann::json;

// A property as text: strings as they are, numbers in their shortest form; nothing for
// other values.
std::optional<std::string> PropertyText(const Json& properties, const char* key)
{
    // Numbers become text so that `"speed": 50` and `"speed": "50"` pass through the same parsers
    // in Feature. A boolean, null, array or object counts as if the property were missing.
    const auto it = properties.find(key);
    if (it == properties.end())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return std::to_string(it->get<std::int64_t>());
    if (it->is_number())
        return it->dump();
    return std::nullopt;
}

// Receives the parser's events and builds JSON values only for the parts that matter: an element
// of the root's "features" array, or the root's own "geometry" and "properties". Outside them it
// keeps just the depth, the last root key and the root's type. When an element closes, Feature
// turns it into a camera and the value is dropped, so memory does not grow with the file's JSON. A
// callback that returns false ends the parse.
class GeoJsonSax
{
public:
    GeoJsonSax(const SourceReadRequest& request, SourceReadResult& result, std::FILE* file)
        : m_request(request), m_result(result), m_file(file)
    {
    }

    bool null() { return Value(Json(nullptr)); }
    bool boolean(bool v) { return Value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return Value(Json(v)); }
    bool string(std::string& v) { return Value(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return Value(Json(nullptr)); }

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t)
    {
        // Checked before Open raises the depth: depth 1 means that the array is a direct member of
        // the root. A "features" array further down does not count.
        if (!m_building && m_depth == 1 && m_rootKey == "features")
            m_inFeatures = true;
        return Open(Json::array());
    }
    bool end_object() { return Close(); }
    bool end_array()
    {
        // Depth 2 is the features array itself, since Close has not lowered the depth yet. Arrays
        // inside a feature are closed while m_building is set and do not get here.
        if (!m_building && m_depth == 2 && m_inFeatures)
            m_inFeatures = false;
        return Close();
    }
    bool key(std::string& k)
    {
        if (!Tick())
            return false;
        // Inside a value being built the key names the slot that Insert fills next; directly in
        // the root it decides what the next value is.
        if (m_building)
            m_key = k;
        else if (m_depth == 1)
            m_rootKey = k;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e)
    {
        m_error = "byte " + std::to_string(position) + ": " + ShortReason(e.what());
        return false;
    }

    // After the parse: a root that is one Feature.
    void FinishRoot()
    {
        // Has to wait for the end of the parse, because "type" may come after "geometry" and
        // "properties" in the root. The two parts are put together again as a feature with index
        // 1, so Feature needs no second way of reading. For a FeatureCollection nothing happens
        // here.
        if (m_rootType == "Feature") {
            Json feature = Json::object();
            feature["geometry"] = std::move(m_rootGeometry);
            feature["properties"] = std::move(m_rootProperties);
            Feature(feature, 1);
        }
    }

    const std::string& Error() const { return m_error; }
    bool Stopped() const { return m_stopped; }
    bool SawRoot() const { return m_sawRootObject; }

private:
    static std::string ShortReason(const std::string& what)
    {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
        const std::size_t colon = what.find(": ");
        // The first ": " comes after the position, so the example above is cut down to "syntax
        // error ...". The caller puts the byte position in front instead.
        return colon == std::string::npos ? what : what.substr(colon + 2);
    }

    bool Tick()
    {
        // Stop and progress are looked at once in 4096 events. For bytes in memory there is no
        // stream position, so 0 is reported.
        if ((++m_events & 0xFFF) == 0) {
            if (m_request.stop.stop_requested()) {
                m_stopped = true;
                return false;
            }
            if (m_request.progress) {
                const long at = m_file ? std::ftell(m_file) : 0;
                m_request.progress(at > 0 ? static_cast<std::uint64_t>(at) : 0);
            }
        }
        // Counts keys, scalars, openings and closings inside the value being built:
        // `{"type":"Feature"}` makes three, as its own opening comes before m_building is set.
        // Going over the limit does not end the parse; it makes Insert refuse further values.
        if (m_building && ++m_featureValues > kMostFeatureValues)
            m_tooLarge = true;
        return true;
    }

    bool Value(Json v)
    {
        if (!Tick())
            return false;
        if (m_building) {
            Insert(std::move(v));
        } else if (m_depth == 1 && m_rootKey == "type" && v.is_string()) {
            m_rootType = v.get<std::string>();
        }
        return true;
    }

    // Puts a value into the innermost open container and returns where it now lies, or nullptr
    // once the feature is too large. Arrays are appended to, objects take it under m_key; a
    // repeated key replaces the earlier value.
    Json* Insert(Json v)
    {
        if (m_tooLarge)
            return nullptr;
        Json& top = *m_stack.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        Json& slot = top[m_key];
        slot = std::move(v);
        return &slot;
    }

    bool Open(Json container)
    {
        if (!Tick())
            return false;
        // A root array is refused here, before anything is built.
        if (m_depth == 0) {
            if (!container.is_object()) {
                m_error = "not a GeoJSON object";
                return false;
            }
            m_sawRootObject = true;
        }
        ++m_depth;
        if (m_building) {
            // The returned pointer stays good while the container is open: its parent gets its
            // next element only after this one was closed and popped, so no growing array can move
            // it meanwhile. When nothing was inserted, m_discard takes its place on the stack, so
            // that openings and closings still match.
            Json* inserted = Insert(std::move(container));
            m_stack.push_back(inserted ? inserted : &m_discard);
            return true;
        }
        // The depth was raised above, so root is 1, the features array 2 and its elements 3.
        // Members of the root are at depth 2 for the same reason.
        const bool feature = m_inFeatures && m_depth == 3;
        const bool rootPart =
            m_depth == 2 && (m_rootKey == "geometry" || m_rootKey == "properties");
        if (feature || rootPart) {
            m_building = true;
            m_buildingFeature = feature;
            m_featureValues = 0;
            m_tooLarge = false;
            Json& target =
                feature ? m_feature : (m_rootKey == "geometry" ? m_rootGeometry : m_rootProperties);
            target = std::move(container);
            // The stack starts again with the new value alone; Close sees that the value is
            // complete when the stack is empty.
            m_stack.assign(1, &target);
        }
        return true;
    }

    bool Close()
    {
        if (!Tick())
            return false;
        if (m_building) {
            m_stack.pop_back();
            if (m_stack.empty()) {
                m_building = false;
                if (m_buildingFeature) {
                    // Counted for features passed over too, so the index in reports and in
                    // camera.line is the place in the array, starting at 1.
                    ++m_featureIndex;
                    if (m_tooLarge)
                        m_result.passedOver.Add(m_request.displayName, m_featureIndex,
                                                "feature too large", "");
                    else
                        Feature(m_feature, m_featureIndex);
                    m_feature = Json();
                }
            }
        }
        --m_depth;
        return true;
    }

    // Turns one complete feature into a camera, or notes in passedOver why not. The type comes
    // from "type" first, then "enforcement", then "highway".
    void Feature(const Json& feature, std::uint64_t index)
    {
        const std::string& file = m_request.displayName;
        const auto geometry = feature.find("geometry");
        if (geometry == feature.end() || !geometry->is_object() ||
            geometry->value("type", Json()) != "Point") {
            m_result.passedOver.Add(file, index, "no point", "");
            return;
        }
        const auto coordinates = geometry->find("coordinates");
        // GeoJSON puts longitude first; further numbers such as an altitude are ignored. The
        // checks run from left to right, so the elements are read only after their presence and
        // kind are known.
        if (coordinates == geometry->end() || !coordinates->is_array() || coordinates->size() < 2 ||
            !(*coordinates)[0].is_number() || !(*coordinates)[1].is_number() ||
            !AreSourceCoordinatesValid((*coordinates)[0].get<double>(),
                                       (*coordinates)[1].get<double>())) {
            m_result.passedOver.Add(
                file, index, "coordinates",
                coordinates == geometry->end() ? std::string() : coordinates->dump().substr(0, 80));
            return;
        }
        // Lets a feature with missing or null properties go through the same lookups, which then
        // find nothing. It is static because `properties` refers to it.
        static const Json kNoProperties = Json::object();
        const auto found = feature.find("properties");
        const Json& properties =
            found != feature.end() && found->is_object() ? *found : kNoProperties;

        CameraRecord camera;
        camera.longitude = (*coordinates)[0].get<double>();
        camera.latitude = (*coordinates)[1].get<double>();
        camera.file = m_fileName;
        camera.line = index;
        camera.name = Utf8ToWindows1252(PropertyText(properties, "name").value_or(""));
        if (const auto type = PropertyText(properties, "type"))
            camera.type = TypeOfTypeText(*type);
        const auto enforcement = PropertyText(properties, "enforcement");
        const auto highway = PropertyText(properties, "highway");
        // Decides below how a "direction" without "dirtype" is read: OpenStreetMap tags give the
        // way the camera faces, other files the direction of travel.
        const bool osmStyle = enforcement || (highway && *highway == "speed_camera");
        if (camera.type == 0 && enforcement) {
            camera.type = EnforcementCameraType(*enforcement);
            // An enforcement value that gives no camera type passes the whole feature over, even
            // if it is also tagged as a speed camera.
            if (camera.type == 0) {
                m_result.passedOver.Add(file, index, "enforcement " + *enforcement, "");
                return;
            }
        }
        if (camera.type == 0 && highway && *highway == "speed_camera")
            camera.type = 1;
        bool speedGiven = false;
        if (const auto speed = PropertyText(properties, "speed")) {
            if (const auto value = ParseSourceWholeNumber(*speed, 0, 999)) {
                camera.speed = *value;
                speedGiven = true;
            }
        }
        // Tried when "speed" is missing or not a whole number from 0 to 999. A "maxspeed" counts
        // as given whatever number SpeedFromMaxspeed makes of it.
        if (!speedGiven) {
            if (const auto maxspeed = PropertyText(properties, "maxspeed")) {
                camera.speed = SpeedFromMaxspeed(*maxspeed);
                speedGiven = true;
            }
        }
        const auto dirType = PropertyText(properties, "dirtype");
        const auto direction = PropertyText(properties, "direction");
        if (dirType) {
            // A stated dirtype settles the matter, and the direction is then taken as travel even
            // in a feature with OpenStreetMap tags. A value outside 0 to 2, such as "3", becomes
            // 0.
            camera.dirType = ParseSourceWholeNumber(*dirType, 0, 2).value_or(0);
            if (direction && camera.dirType != CameraRecord::kAllDirections)
                camera.direction = NormalisedDirection(ParseSourceNumber(*direction).value_or(0));
        } else if (direction && osmStyle) {
            if (const auto facing = FacingFromDirectionTag(*direction)) {
                camera.dirType = CameraRecord::kOneDirection;
                // The camera record holds the direction of travel, so the facing has to be
                // converted.
                camera.direction = TravelDirectionOfFacing(*facing);
            }
        } else if (direction) {
            if (const auto travel = ParseSourceNumber(*direction)) {
                camera.dirType = CameraRecord::kOneDirection;
                camera.direction = NormalisedDirection(*travel);
            }
        }
        if (m_request.classification)
            m_request.classification->Complete(camera, speedGiven);
        m_result.cameras.push_back(std::move(camera));
    }

    const SourceReadRequest& m_request;
    SourceReadResult& m_result;
    std::FILE* m_file; // nullptr for bytes in memory
    // One string shared by the cameras of this source, instead of a copy in each.
    std::shared_ptr<const std::string> m_fileName =
        std::make_shared<const std::string>(m_request.displayName);
    std::string m_error;
    bool m_stopped = false;
    bool m_sawRootObject = false;
    std::uint64_t m_events = 0;

    int m_depth = 0;
    std::string m_rootKey;
    std::string m_rootType;
    bool m_inFeatures = false;

    bool m_building = false;
    bool m_buildingFeature = false;
    bool m_tooLarge = false;
    std::size_t m_featureValues = 0;
    std::vector<Json*> m_stack;
    std::string m_key;
    Json m_feature;
    Json m_rootGeometry;
    Json m_rootProperties;
    Json m_discard;
    std::uint64_t m_featureIndex = 0;
};

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file's stream or the bytes in memory, the same events from either.
template <class Input>
SourceReadResult ParseGeoJson(Input&& input, std::FILE* file, const SourceReadRequest& request)
{
    SourceReadResult result;
    GeoJsonSax sax(request, result, file);
    bool parsed = false;
    // An exception from the library or from the callbacks above becomes a refused source instead
    // of leaving the reader.
    try {
        parsed = Json::sax_parse(std::forward<Input>(input), &sax);
    } catch (const std::exception& e) {
        return SourceReadResult::NotRead(e.what());
    }
    // Asked before `parsed`, because a stop also makes the parse return false and would otherwise
    // be reported as bad GeoJSON.
    if (sax.Stopped()) {
        result.status = SourceReadResult::Status::Stopped;
        return result;
    }
    if (!parsed)
        return SourceReadResult::NotRead(sax.Error().empty() ? "not GeoJSON" : sax.Error());
    // The parser takes a read error for the end of the input, so an error after a complete root
    // shows only here.
    if (file && std::ferror(file))
        return SourceReadResult::NotRead(std::string("cannot be read: ") + std::strerror(errno));
    sax.FinishRoot();
    return result;
}

} // namespace

SourceReadResult ReadGeoJsonFile(const SourceReadRequest& request)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(request.path.c_str(), "rb"));
    if (!file)
        return SourceReadResult::NotRead(std::string("cannot be read: ") + std::strerror(errno));
    // The same stream is passed twice: once to be parsed, once for its position and error state.
    // The unique_ptr keeps ownership and closes it afterwards.
    return ParseGeoJson(file.get(), file.get(), request);
}

SourceReadResult ReadGeoJsonBytes(std::string_view bytes, const SourceReadRequest& request)
{
    return ParseGeoJson(bytes, nullptr, request);
}

} // namespace rq

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <cstdint>
#include <initializer_list>
#include <stop_token>
#include <string>
#include <string_view>

namespace rq {

// The fields a GPX waypoint or a KML placemark gives as text, as this program's device export
// writes them (nullptr: not given). GPX and KML finish their cameras alike from them.
struct XmlCameraTexts
{
    std::string_view name;
    const std::string* ownName = nullptr;
    const std::string* speed = nullptr;
    const std::string* dirType = nullptr;
    const std::string* direction = nullptr;
};

// Fills the camera's name, speed and direction from the texts (a camera whose position, file,
// line and type are already set), leaves the rest to the request's classification (folderName:
// the KML folder holding it) and adds it to the result.
void FinishXmlCamera(CameraRecord& camera, const XmlCameraTexts& texts,
                     const SourceReadRequest& request, SourceReadResult& result,
                     std::string_view folderName = {});

// Reads an XML file with expat, a block at a time, and hands its elements to the subclass.
// Hostile files are refused: any entity declaration (internal or external) ends the read,
// no external entity or DTD is ever loaded, and expat's own bound on amplification stays on.
// Element names come as "namespace-uri local-name" (or just the local name without a
// namespace); text is handed over only between StartText and the element's end, at most
// kMostTextBytes of it.
class XmlStream
{
public:
    static constexpr std::size_t kMostTextBytes = 64 * 1024;

    virtual ~XmlStream() = default;

    // Reads the whole file; status Failed with a reason ("line 3: not well-formed") when it is
    // unusable, Stopped when a stop was requested.
    SourceReadResult::Status Parse(const SourceReadRequest& request, std::string& error);
    // Reads one document held in memory, given as pieces that follow one another (a chunk of
    // a file between a copy of its root's start tag and an end tag); the same handlers and
    // refusals as Parse, no progress.
    SourceReadResult::Status ParseBytes(std::initializer_list<std::string_view> pieces,
                                        const std::stop_token& stop, std::string& error);

    // The line the parser is at, for the report: with the lines before the bytes parsed added.
    std::uint64_t CurrentLine() const;
    void SetLinesBefore(std::uint64_t lines) { m_linesBefore = lines; }

protected:
    virtual void StartElement(std::string_view name, const char** attributes) = 0;
    virtual void EndElement(std::string_view name) = 0;

    // Collect the text of the element just started, until its end.
    void StartText()
    {
        m_text.clear();
        m_collecting = true;
        m_textDepth = m_depth;
    }
    const std::string& Text() const { return m_text; }
    // The local part of a name ("wpt" of "http://www.topografix.com/GPX/1/1 wpt").
    static std::string_view LocalName(std::string_view name);
    static std::string_view NamespaceOf(std::string_view name);
    // An attribute's value (by local name), or nullptr.
    static const char* Attribute(const char** attributes, std::string_view localName);

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnEntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                    const char*, const char*, const char*);
    bool Begin(std::string& error);
    // After XML_Parse or XML_ParseBuffer: false with the reason when the document is unusable.
    bool Parsed(int xmlStatus, std::string& error) const;
    void End();

    void* m_parser = nullptr;
    std::string m_text;
    bool m_collecting = false;
    int m_depth = 0;
    int m_textDepth = 0;
    bool m_entityRefused = false;
    std::uint64_t m_linesBefore = 0;
};

} // namespace rq

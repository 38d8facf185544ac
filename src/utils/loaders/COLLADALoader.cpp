#include "utils/loaders/COLLADALoader.h"

#include "core/Exception.h"
#include "core/Managed.h"
#include "io/Buffer.h"
#include "io/FileInfo.h"
#include "io/Stream.h"
#include "utils/Resource.h"
#include "utils/Scene.h"
#include "utils/loaders/PrivateRequest.h"
#include "utils/loaders/PugiXmlDocumentWrapper.h"
#include "utils/loaders/XmlLoader.h"
#include "utils/loaders/ZipFileSystem.h"
#include "utils/loaders/collada/Parser.h"
#include "utils/loaders/collada/TexturePath.h"
#include "utils/xml/Document.h"

#include <pugixml.hpp>

#include <memory>

namespace Nimbrel::Utils::Loaders {

namespace collada_loader_detail {

// A byte-order mark of UTF-16 either way, or "<" written as two bytes.
bool LooksUtf16(const uint8_t* bytes, int64_t size)
{
    if (size < 2)
        return false;
    return (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF) ||
           (bytes[0] == '<' && bytes[1] == 0) || (bytes[0] == 0 && bytes[1] == '<');
}

// The XML loader's options: pugixml's defaults, attribute values left as written.
constexpr unsigned int ParseOptions = pugi::parse_default & ~pugi::parse_wconv_attribute;

Xml::Document* ParseUtf16(const IO::Buffer& bytes)
{
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed = document->load_buffer(bytes.Data(), static_cast<size_t>(bytes.GetSize()),
                                                          ParseOptions, pugi::encoding_auto);
    if (!parsed)
        throw Exception(String::Format("%s at byte offset %td", parsed.description(), static_cast<ptrdiff_t>(parsed.offset)));
    return new PugiXmlDocumentWrapper(std::move(document));
}

// The whole of an entry of the archive; the archive's refusal (a missing entry, a wrong
// checksum) follows "COLLADA archive '<descriptor>': ".
Managed<IO::Buffer> ReadEntry(ZipFileSystem& archive, const String& path, const String& descriptor)
{
    Managed<IO::Stream> entry;
    try {
        entry.Set(archive.OpenFile(path, IO::FileModeRead));
    } catch (const Exception& error) {
        throw Exception("COLLADA archive '" + descriptor + "': " + error.GetMessage());
    }
    // The archive hands out entries inflated whole, so the length is what it holds.
    const int length = entry->GetLength();
    Managed<IO::Buffer> buffer(new IO::Buffer(length));
    if (length > 0 && entry->Read(buffer->Data(), 1, length) != length)
        throw Exception("COLLADA archive '" + descriptor + "': " + path + " could not be read whole");
    return buffer;
}

// The archive's top: whether it holds manifest.xml, and its .dae documents.
bool ListTop(ZipFileSystem& archive, Array<String>& documents)
{
    Array<IO::FileInfo*> files;
    archive.GetFiles("", files);
    bool manifest = false;
    for (IO::FileInfo* file : files) {
        std::unique_ptr<IO::FileInfo> owned(file);
        if (file->IsDirectory())
            continue;
        if (file->GetName().ToLower() == "manifest.xml")
            manifest = true;
        else if (file->GetExtension().ToLower() == ".dae")
            documents.Add(file->GetPath());
    }
    return manifest;
}

// A .zae archive is a zip whose manifest.xml names the document inside it in <dae_root>, as a
// relative URI; an archive without a manifest holding one .dae document at its top is taken
// as naming that one, as exporters write them too. The bytes of that document; `archive` and
// `path` get the archive and the document's path in it.
Managed<IO::Buffer> ArchivedDocument(ResourceProxy* proxy, const String& descriptor, Managed<ZipFileSystem>& archive,
                                     String& path)
{
    Managed<IO::Stream> stream = RequestPrivate<IO::Stream>(proxy, ResourceType::InputStream, descriptor);
    archive = Managed<ZipFileSystem>(new ZipFileSystem(stream.Get()));
    Array<String> documents;
    if (!ListTop(*archive, documents)) {
        if (documents.Count() != 1)
            throw Exception(String::Format("COLLADA archive '%s' holds no manifest.xml and %d .dae documents at its top",
                                           descriptor.CStr(), documents.Count()));
        path = documents[0];
        return ReadEntry(*archive, path, descriptor);
    }
    Managed<IO::Buffer> manifestBytes = ReadEntry(*archive, "manifest.xml", descriptor);
    Managed<Xml::Document> manifest(
        XmlLoader::Parse(manifestBytes->Data(), static_cast<size_t>(manifestBytes->GetSize())));
    Xml::Element* root = manifest->GetRoot();
    String named = root && root->GetName() == "dae_root" ? root->GetInnerText().Trim() : String();
    if (named.Length() == 0)
        throw Exception("COLLADA archive '" + descriptor + "': manifest.xml names no document (<dae_root>)");
    Array<String> candidates;
    COLLADA::TexturePathCandidates(named, "", candidates);
    path = candidates[0];
    return ReadEntry(*archive, path, descriptor);
}

}  // namespace collada_loader_detail

Object* COLLADALoader::Load(ResourceType, const String& descriptor, ResourceProxy* proxy)
{
    // The bytes are read once, privately (a scene file is tens of megabytes, and the proxy
    // keeps the scene, not its text), and parsed here.
    Managed<ZipFileSystem> archive;
    String archivedPath;
    auto read = [&] {
        return HasExtension(descriptor, {".zae"})
                   ? collada_loader_detail::ArchivedDocument(proxy, descriptor, archive, archivedPath)
                   : RequestPrivate<IO::Buffer>(proxy, ResourceType::Buffer, descriptor);
    };
    Managed<Xml::Document> document;
    {
        Managed<IO::Buffer> bytes = read();
        if (collada_loader_detail::LooksUtf16(bytes->Data(), bytes->GetSize()))
            document.Set(collada_loader_detail::ParseUtf16(*bytes));
        else if (Xml::Document* parsed = XmlLoader::ParseInPlace(bytes.Get()))
            document.Set(parsed);
        else {
            // Malformed: the message comes from a parse of a fresh copy, as the XML loader's does.
            bytes = read();
            document.Set(XmlLoader::Parse(bytes->Data(), static_cast<size_t>(bytes->GetSize())));
        }
    }
    Xml::Element* root = document->GetRoot();
    if (!root || !(root->GetName() == "COLLADA"))
        throw Exception("Not a COLLADA document");
    COLLADA::Parser parser(root);
    if (!archive)
        return parser.BuildScene(proxy, COLLADA::FolderOf(descriptor));
    // Textures are named by the archive's descriptor and their path in it, which the file
    // opener reads from the archive (or beside it), now and when they are reloaded.
    return parser.BuildScene(proxy, descriptor + "/" + COLLADA::FolderOf(archivedPath));
}

}  // namespace Nimbrel::Utils::Loaders

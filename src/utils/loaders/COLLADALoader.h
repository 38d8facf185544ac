#pragma once
// Utils::Loaders::COLLADALoader: the service that imports a COLLADA 1.4 document as a Scene
// (see collada/Parser.h for what is read and collada/SceneBuilder.h for what it becomes).
//
// The file's bytes are the Buffer of the same descriptor, requested privately through the proxy
// doing the load (read once, not kept in the records) and parsed as the XML loader parses.
// Files in UTF-16 (with a byte-order mark, or starting "<" as two bytes) are
// converted to UTF-8 and parsed here, as the XML loader takes UTF-8 only. Texture paths are
// taken relative to the descriptor's folder and requested through the same proxy. The
// scene's import log holds the parser's log lines; its up axis and unit are the file's.
//
// A .zae descriptor is a zip archive (read as ZipFileSystem reads one) whose manifest.xml names
// the document in its <dae_root> (a relative URI); that document is imported as above. An
// archive without a manifest.xml holding exactly one .dae file at its top imports that one. An
// archive naming a document it does not hold, an entry whose checksum fails and a manifest
// naming no document throw "COLLADA archive '<descriptor>'" and what is wrong; so does one
// without a manifest and with no or several .dae files at its top. The textures of an archived
// document are requested as "<descriptor>/<path>", which the file opener (FileOpener.h) reads
// from the archive's entry, or from <path> beside the archive when the archive lacks it, at
// the import and at a reload alike.

#include "utils/ResourceProxy.h"

namespace Nimbrel::Utils::Loaders {

class COLLADALoader : public ResourceProxy::Service {
public:
    Object* Load(ResourceType type, const String& descriptor, ResourceProxy* proxy) override;
    void GetTypes(Array<ResourceType>& types) override { types.Add(ResourceType::Scene); }
    String GetName() override { return "COLLADALoader"; }
    bool Owns(const String& descriptor) override { return HasExtension(descriptor, {".dae", ".zae"}); }
};

}  // namespace Nimbrel::Utils::Loaders

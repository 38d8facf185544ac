#pragma once
// glTF 2.0 files written by the tests, the fuzz seeds and the demo's content generator: a binary buffer filled with typed
// arrays, buffer views and accessors over it, and the document's other arrays (meshes, nodes,
// materials, ...) as JSON objects written by the caller, so a test can write a file that lies
// as easily as one that does not.
//
//     GltfWriter writer;
//     int positions = writer.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
//     writer.Add("meshes", R"({"primitives": [{"attributes": {"POSITION": )" + std::to_string(positions) + "}}]}");
//     writer.Add("nodes", R"({"mesh": 0})");
//     writer.Add("scenes", R"({"nodes": [0]})");
//     std::string json = writer.Json(GltfWriter::Embedded);   // or External("a.bin"), or Glb()

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace Nimbrel::Writers {

class GltfWriter {
public:
    enum BufferPlace { Embedded, External };

    // Appends the bytes to the binary buffer (at a multiple of four) and adds a buffer view
    // over them; returns the view's index. `extra` is more JSON members ("\"byteStride\": 8").
    int AddBufferView(const std::vector<uint8_t>& bytes, const std::string& extra = "");
    // An accessor of the view: `type` "SCALAR", "VEC2" ...; `extra` more members
    // ("\"normalized\": true", "\"byteOffset\": 4"). Returns its index.
    int AddAccessor(int view, int componentType, int count, const std::string& type, const std::string& extra = "");
    // A float accessor in a view of its own (count from the values and the type).
    int AddFloats(const std::vector<float>& values, const std::string& type);
    // Unsigned indices of 1, 2 or 4 bytes in a view of their own.
    int AddIndices(const std::vector<uint32_t>& indices, int bytesPerIndex = 2);
    // Any other object of the document, appended to the array `name`; returns its index.
    int Add(const std::string& name, const std::string& object);
    // A top-level member written as given ("scene" -> "1", "extensionsRequired" -> "[...]");
    // it replaces an array of the same name made with Add.
    void Set(const std::string& name, const std::string& value)
    {
        arrays.erase(name);
        members[name] = value;
    }

    // The asset's generator ("Nimbrel tests" unless set).
    void SetGenerator(const std::string& name) { generator = name; }

    const std::vector<uint8_t>& Binary() const { return binary; }
    // The document with its buffer as a data: URI or as the file `binaryFile` beside it.
    std::string Json(BufferPlace place, const std::string& binaryFile = "") const;
    // The binary container: the document and the buffer as its binary chunk.
    std::vector<uint8_t> Glb() const;

    // The bytes of little-endian values.
    static std::vector<uint8_t> Bytes(std::initializer_list<float> values);
    static std::vector<uint8_t> Bytes(const std::vector<float>& values);
    static std::string Base64(const std::vector<uint8_t>& bytes);
    // A JSON array of the values, six significant digits each: "[1, 0.5, -2]".
    static std::string Numbers(std::initializer_list<float> values);

private:
    // The document; the buffer member is `buffer` as written.
    std::string Document(const std::string& buffer) const;

    std::vector<uint8_t> binary;
    std::map<std::string, std::vector<std::string>> arrays;
    std::map<std::string, std::string> members;
    std::string generator = "Nimbrel tests";
};

}  // namespace Nimbrel::Writers

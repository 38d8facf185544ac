/*
 * Produces image files in memory for the loader tests: PNG through the shared PNG encoder, JPEG
 * through libjpeg's memory destination, and Radiance HDR and TGA files assembled byte by byte.
 * PixelsFromTop reads a decoded Bitmap2D back as packed pixels, top row first. ImageFiles stores
 * bytes under a fresh name in its file map, then asks its proxy, or a service given with that
 * proxy, for the Bitmap2D of that name.
 */
#include "support/ImageFixtures.h"

#include "utils/PngWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace Nimbrel::Testing {

namespace image_fixtures_detail {

struct JpegErrors {
    // Must stay the first member: JpegFailed turns libjpeg's pointer to this manager back into the
    // whole JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which would end the process, with a jump back to the setjmp in
// WriteJpeg.
void JpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Plain for the same reason; `out` is malloc'ed by libjpeg's memory destination.
bool WriteJpeg(jpeg_compress_struct* compressor, JpegErrors* errors, const uint8_t* pixels, int width,
                      int height, int components, int quality, bool progressive, bool optimize,
                      unsigned char** out, unsigned long* size)
{
    compressor->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = JpegFailed;
    // Returns non-zero when JpegFailed jumps back here; the caller still destroys the compressor
    // and frees `out`.
    if (setjmp(errors->jump))
        return false;
    jpeg_create_compress(compressor);
    jpeg_mem_dest(compressor, out, size);
    compressor->image_width = JDIMENSION(width);
    compressor->image_height = JDIMENSION(height);
    compressor->input_components = components;
    // One component is greyscale, four are CMYK, and any other count is taken as RGB.
    compressor->in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(compressor);
    jpeg_set_quality(compressor, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(compressor);
    compressor->optimize_coding = optimize ? TRUE : FALSE;
    jpeg_start_compress(compressor, TRUE);
    while (compressor->next_scanline < compressor->image_height) {
        // Rows are tightly packed from the top; with width 8 and 3 components, scanline 2 starts
        // 48 bytes in.
        JSAMPROW row = const_cast<uint8_t*>(pixels) + size_t(compressor->next_scanline) * size_t(width) * size_t(components);
        jpeg_write_scanlines(compressor, &row, 1);
    }
    jpeg_finish_compress(compressor);
    return true;
}

// Little-endian, as TGA stores it: 0x1234 gives 0x34 then 0x12; bits above 16 are lost.
void Put16(ImageBytes& out, unsigned value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

}  // namespace image_fixtures_detail

ImageBytes EncodePng(const PngImage& image)
{
    Utils::PngFormat format;
    format.width = uint32_t(image.width);
    format.height = uint32_t(image.height);
    format.colourType = image.colourType;
    format.bitDepth = image.bitDepth;
    format.interlaced = image.interlaced;
    format.palette = image.palette;
    format.transparency = image.transparency;
    // The row length comes from the total size, e.g. 24 bytes over 2 rows give 12 per row, so
    // `rows` must hold exactly `height` equal rows.
    const size_t rowBytes = image.rows.size() / size_t(image.height);
    std::vector<const uint8_t*> rows;
    for (int r = 0; r < image.height; ++r)
        rows.push_back(image.rows.data() + size_t(r) * rowBytes);
    ImageBytes out;
    if (!Utils::EncodePng(format, rows.data(), &out))
        throw std::runtime_error("EncodePng: libpng failed");
    return out;
}

ImageBytes EncodePngRgb(int width, int height, const ImageBytes& rgb)
{
    PngImage image;
    image.width = width;
    image.height = height;
    image.rows = rgb;
    return EncodePng(image);
}

ImageBytes EncodeJpeg(int width, int height, int components, const ImageBytes& pixels, int quality,
                      bool progressive, bool optimize)
{
    using namespace image_fixtures_detail;
    if (pixels.size() != size_t(width) * size_t(height) * size_t(components))
        throw std::invalid_argument("EncodeJpeg: the pixels do not match the size");
    jpeg_compress_struct compressor{};
    JpegErrors errors{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool written = WriteJpeg(&compressor, &errors, pixels.data(), width, height, components, quality,
                                   progressive, optimize, &out, &size);
    // Runs whether or not writing succeeded; the bytes are copied out before the malloc'ed buffer
    // is freed.
    jpeg_destroy_compress(&compressor);
    ImageBytes bytes;
    if (written && out)
        bytes.assign(out, out + size);
    std::free(out);
    if (!written)
        throw std::runtime_error("EncodeJpeg: libjpeg failed");
    return bytes;
}

ImageBytes HdrFile(int width, int height, const ImageBytes& scanlines, const std::string& header)
{
    // `header` must already end with the blank line that closes a Radiance header; 4 by 2 then
    // adds "-Y 2 +X 4".
    std::string text = header + "-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
    ImageBytes out(text.begin(), text.end());
    out.insert(out.end(), scanlines.begin(), scanlines.end());
    return out;
}

// The bitmap's rows run bottom first, so they are read from the last down; each pixel's four bytes
// pack with the first byte highest.
std::vector<uint32_t> PixelsFromTop(const Utils::Bitmap2D& bitmap)
{
    std::vector<uint32_t> pixels;
    const int width = bitmap.GetWidth();
    for (int row = bitmap.GetHeight() - 1; row >= 0; --row)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = bitmap.GetData() + (size_t(row) * size_t(width) + size_t(x)) * 4;
            pixels.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
    return pixels;
}

ImageBytes TgaFile::Build() const
{
    using image_fixtures_detail::Put16;
    // The 18-byte header: id length (cut to a byte), map and image types, map start, length and
    // bits, a zero origin, size, depth and descriptor; then the id, the map and the pixels follow.
    ImageBytes out{uint8_t(id.size()), mapType, imageType};
    Put16(out, mapFirst);
    Put16(out, mapLength);
    out.push_back(mapBits);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(depth);
    out.push_back(descriptor);
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), map.begin(), map.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::string ImageFiles::Add(const ImageBytes& bytes)
{
    // Names run image0, image1 and so on, so the same bytes added twice get two names.
    std::string name = "image" + std::to_string(next++);
    (*files)[name] = bytes;
    return name;
}

Managed<Utils::Bitmap2D> ImageFiles::Load(const ImageBytes& bytes)
{
    const std::string name = Add(bytes);
    return Managed<Utils::Bitmap2D>(static_cast<Utils::Bitmap2D*>(proxy->Get(Utils::ResourceType::Bitmap2D, name.c_str())));
}

Managed<Utils::Bitmap2D> ImageFiles::LoadWith(Utils::ResourceProxy::Service& service, const ImageBytes& bytes)
{
    const std::string name = Add(bytes);
    return Managed<Utils::Bitmap2D>(
        static_cast<Utils::Bitmap2D*>(service.Load(Utils::ResourceType::Bitmap2D, name.c_str(), proxy.Get())));
}

}  // namespace Nimbrel::Testing

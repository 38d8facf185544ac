/*
 * Encodes a described image into an in-memory PNG through libpng. EncodePng creates the write and
 * info structures. WriteAll installs the error jump and a callback that appends output to the
 * caller's vector, then writes the header, the optional palette and transparency, and the rows.
 * EncodePng destroys both structures whatever the outcome.
 */
#include "PngWriter.h"

namespace Nimbrel::Utils {

namespace png_writer_detail {

void AppendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to a vector, so there is nothing to flush.
void Flush(png_structp) {}

// Plain so that libpng's longjmp skips nothing with a destructor; false on a libpng error.
bool WriteAll(png_structp png, png_infop info, const PngFormat& format, png_bytepp rows, std::vector<uint8_t>* out)
{
    // On an error libpng longjmps back here, and setjmp then returns nonzero.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, AppendBytes, Flush);
    if (format.compressionLevel >= 0)
        png_set_compression_level(png, format.compressionLevel);
    png_set_IHDR(png, info, format.width, format.height, format.bitDepth, format.colourType,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!format.palette.empty())
        png_set_PLTE(png, info, format.palette.data(), int(format.palette.size()));
    if (!format.transparency.empty())
        png_set_tRNS(png, info, format.transparency.data(), int(format.transparency.size()), nullptr);
    png_write_info(png, info);
    // Writes every row, and runs the Adam7 passes itself when the image is interlaced.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace png_writer_detail

bool EncodePng(const PngFormat& format, const uint8_t* const* rows, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Null when either structure could not be created.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng takes the rows as writable pointers but only reads them.
    const bool written = png_writer_detail::WriteAll(png, info, format, const_cast<png_bytepp>(rows), out);
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace Nimbrel::Utils

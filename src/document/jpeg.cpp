#include "document/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace kvizor {
namespace {

// A damaged file must not take the program down: libjpeg reports fatal errors through error_exit,
// which we turn into a longjmp back to the caller.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // The encoder's output lives here, not in locals, so that it is still known after a longjmp.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
};

void OnFatal(j_common_ptr info) {
  auto* mgr = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, mgr->message);
  std::longjmp(mgr->jump, 1);
}

void OnMessage(j_common_ptr) {}  // warnings are not worth a word to the teacher

}  // namespace

PicturePtr MakePicture(RasterImage pixels) {
  return std::make_shared<const Picture>(Picture{std::move(pixels), {}, {}});
}

PicturePtr MakePictureFromJpeg(RasterImage pixels, std::string jpegBytes) {
  return std::make_shared<const Picture>(Picture{std::move(pixels), std::move(jpegBytes), {}});
}

PicturePtr MakeUndecodedPicture(std::string projectFolderUtf8, std::string fileName) {
  return std::make_shared<const Picture>(Picture{
      {}, {}, std::make_shared<UndecodedFile>(UndecodedFile{std::move(projectFolderUtf8), std::move(fileName)})});
}

Result<RasterImage> DecodeJpeg(std::string_view bytes, long long maxPixels) {
  if (bytes.empty()) return Failure{std::string(), "empty file"};
  jpeg_decompress_struct info{};
  ErrorManager err{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnFatal;
  err.base.output_message = OnMessage;
  // Everything that must survive the longjmp lives outside this frame's registers.
  RasterImage* volatile image = new RasterImage();
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete image;
    return Failure{std::string(), err.message};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  // Checked before decompression starts: starting already allocates buffers for the whole frame (all its
  // coefficients, for a progressive file), which a header claiming 30000 x 30000 would make gigabytes.
  jpeg_calc_output_dimensions(&info);
  if (static_cast<long long>(info.image_width) * info.image_height > maxPixels ||
      static_cast<long long>(info.output_width) * info.output_height > maxPixels || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    delete image;
    return Failure{std::string(), "picture too large or of an unsupported kind"};
  }
  jpeg_start_decompress(&info);
  image->width = static_cast<int>(info.output_width);
  image->height = static_cast<int>(info.output_height);
  image->rgb.resize(static_cast<std::size_t>(image->width) * image->height * 3);
  const std::size_t stride = static_cast<std::size_t>(image->width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->rgb.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  RasterImage result = std::move(*image);
  delete image;
  return result;
}

Result<std::string> EncodeJpeg(const RasterImage& image, int quality) {
  if (image.empty() || image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    return Failure{std::string(), "no picture to encode"};
  }
  jpeg_compress_struct info{};
  ErrorManager err{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnFatal;
  err.base.output_message = OnMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(err.out);
    return Failure{std::string(), err.message};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &err.out, &err.outSize);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string result(reinterpret_cast<const char*>(err.out), err.outSize);
  jpeg_destroy_compress(&info);
  std::free(err.out);
  return result;
}

Result<std::string> JpegBytesOf(const Picture& picture) {
  if (!picture.sourceJpeg.empty()) return picture.sourceJpeg;
  return EncodeJpeg(picture.pixels);
}

}  // namespace kvizor

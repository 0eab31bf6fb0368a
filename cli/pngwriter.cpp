// SPDX-License-Identifier: GPL-3.0-or-later
// The still's PNG: the coder (record/png/pngcoder.h) between the image's
// rows as the drawing finishes them and the output file, with the coding's
// progress.
#include "cli/pngwriter.h"

namespace {

class StillEnds : public PngEnds {
 public:
  StillEnds(OutputFile& file, ImageRows image, Progress& progress)
      : file_(file), image_(image), progress_(progress) {}

  void write(const void* bytes, size_t count) override { file_.write(bytes, count); }
  bool failed() const override { return file_.failed(); }
  const uint8_t* row(int row) override { return image_.wait_row(row); }
  void coded(int row) override {
    image_.done_with(row);
    progress_advance(progress_, static_cast<uint64_t>(image_.width));
  }

 private:
  OutputFile& file_;
  ImageRows image_;
  Progress& progress_;
};

}  // namespace

Result<> write_png(OutputFile& file, ImageRows image, const uint8_t colors[256][3],
                   const std::string& description, Progress& progress) {
  StillEnds ends(file, image, progress);
  progress_begin(progress, "encode", "px",
                 static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height));
  const Result<> written = write_png(
      {image.width, image.height, colors, "vortalis-render " VORTALIS_VERSION, description}, ends);
  progress_end(progress);
  return written;
}

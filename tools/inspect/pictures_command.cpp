// lumora2-inspect list | folder | picture: how the tool reads an image list file, a folder of
// pictures and a picture file. Output is one "key=value" line per item, in a fixed order, so
// that scripts can rely on it. Exit status: 0 read, 1 the tool would refuse (the message it
// would show is printed), 2 wrong arguments.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/message_port.h"
#include "inspect_command.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/common/regular_file.h"
#include "sources/pictures/bitmap_file_reader.h"
#include "sources/pictures/folder_source.h"
#include "sources/pictures/image_decoder.h"
#include "sources/pictures/image_list_file.h"

namespace lumora::inspect {
namespace {

// Records the boxes the tool would show, with their string numbers.
class PrintingPort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    texts.push_back(box.text);
    return DefaultAnswer(box.buttons);
  }
  std::vector<std::string> texts;
};

int PrintMessage(unsigned id, const std::string& text) {
  std::printf("message=%u\ntext=%s\n", id, text.c_str());
  return 1;
}

bool TakeFlag(std::vector<std::string>& args, const char* flag) {
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it == flag) {
      args.erase(it);
      return true;
    }
  }
  return false;
}

int Usage(const char* text) {
  std::fprintf(stderr, "usage: lumora2-inspect %s\n", text);
  return 2;
}

// `as_opened`: the entries are the tool's own (a folder's), so they are shown as the paths
// they open rather than in the list form they are kept in.
void PrintEntries(const std::vector<std::string>& entries, bool with_paths,
                  bool as_opened = false) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string opens = MapListPath(entries[i]).string();
    std::printf("entry[%zu]=%s\n", i, as_opened ? opens.c_str() : entries[i].c_str());
    if (with_paths)
      std::printf("opens[%zu]=%s\n", i, opens.c_str());
  }
}

int RunList(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  const bool edit = TakeFlag(args, "--edit");
  const TextLocale locale =
      TakeFlag(args, "--english") ? TextLocale::kEnglish : TextLocale::kJapanese;
  if (args.size() != 1 || args[0].starts_with("-"))
    return Usage("list [--edit] [--english] FILE");
  if (!edit) {
    PrintingPort port;
    BmpList list;
    if (ReadImageList(args[0], locale, port, list) != 0) {
      const std::string text = port.texts.empty() ? std::string() : port.texts[0];
      return PrintMessage(text == LoadString(string_id::kListDamaged) ? string_id::kListDamaged
                                                                      : string_id::kListOpenError,
                          text);
    }
    std::printf("speed_ms=%d\ncount=%d\n", list.speed_ms, list.count);
    PrintEntries(list.entries, true);
    return 0;
  }
  // As the editor reads it: a regular file of at most kMaxImageListBytes (more is damaged).
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(args[0], kMaxImageListBytes);
  if (!bytes)
    return errno == EFBIG
               ? PrintMessage(string_id::kListDamaged, LoadString(string_id::kListDamaged))
               : PrintMessage(string_id::kListOpenError, LoadString(string_id::kListOpenError));
  EditedImageList list;
  if (ParseImageListForEditing(*bytes, locale, list) != 0)
    return PrintMessage(string_id::kListDamaged, LoadString(string_id::kListDamaged));
  std::printf("speed_text=%s\ncount=%zu\n", list.speed_text.c_str(), list.entries.size());
  PrintEntries(list.entries, false);
  return 0;
}

int RunFolder(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].starts_with("-"))
    return Usage("folder DIR");
  PrintingPort port;
  BmpList list;
  if (ScanImageFolder(args[0], port, list) != 0)
    return PrintMessage(string_id::kBadFolder, port.texts.empty() ? "" : port.texts[0]);
  std::printf("count=%d\n", list.count);
  PrintEntries(list.entries, true, true);
  return 0;
}

// FNV-1a, 64 bits, over the pixel rows as stored (bottom row first, padding included).
std::uint64_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

int RunPicture(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  std::string out;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--out") {
      out = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  if (args.size() != 1 || args[0].starts_with("-"))
    return Usage("picture FILE [--out X.bmp]");
  const std::string& path = args[0];
  // A file that is not there, or not readable, is told apart from one that does not decode.
  if (std::FILE* file = std::fopen(path.c_str(), "rb"); file != nullptr) {
    std::fclose(file);
  } else {
    std::printf("error=cannot open: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("route=%s\n", ChooseDecodeRoute(path) == DecodeRoute::kBitmap ? "bitmap" : "decoder");
  const std::optional<FrameBitmap> frame = DecodeImageFile(path);
  if (!frame) {
    std::printf("error=cannot decode\n");
    return 1;
  }
  std::printf("width=%d\nheight=%d\nbits_per_pixel=%u\nstride=%d\npalette_size=%zu\n", frame->width,
              frame->height, static_cast<unsigned>(frame->bits_per_pixel), frame->stride,
              frame->palette.size());
  std::printf("has_alpha=%d\nchecksum=%016" PRIx64 "\n", frame->has_alpha ? 1 : 0,
              Checksum(frame->pixels));
  if (!out.empty()) {
    // A failed write or close (a full disk) is a failure and leaves no partial file.
    if (!WriteFileAtomically(out, WriteBitmapFile(*frame))) {
      std::fprintf(stderr, "lumora2-inspect: cannot write %s: %s\n", out.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::printf("written=%s\n", out.c_str());
  }
  return 0;
}

const InspectCommandRegistration kList({"list",
                                        "list [--edit] [--english] FILE   image list file as "
                                        "the viewer reads it (--edit: as the editor does)\n"
                                        "      prints speed_ms, count, entry[i] (as in the file) "
                                        "and opens[i] (the file it opens);\n"
                                        "      --edit prints speed_text, count, entry[i] "
                                        "(unescaped); --english reads code page 1252, not 932;\n"
                                        "      a refused list prints message=N and text=...; "
                                        "exit 1\n"
                                        "      (list, folder, picture: key=value lines in this "
                                        "order; exit 0 read, 1 refused, 2 bad arguments)",
                                        RunList});
const InspectCommandRegistration kFolder({"folder",
                                          "folder DIR   the folder's pictures in serving order: "
                                          "count, entry[i], opens[i];\n"
                                          "      no pictures: message=201, text=...; exit 1",
                                          RunFolder});
const InspectCommandRegistration kPicture(
    {"picture",
     "picture FILE [--out X.bmp]   the frame a picture decodes to: route (bitmap|decoder), "
     "width, height,\n"
     "      bits_per_pixel, stride, palette_size, has_alpha (0|1), checksum (FNV-1a 64 of the "
     "rows as stored,\n"
     "      bottom row first, padding included); --out writes the frame as a bitmap file;\n"
     "      not there or not readable: error=cannot open: REASON; not decodable: error=cannot "
     "decode; exit 1",
     RunPicture});

}  // namespace
}  // namespace lumora::inspect

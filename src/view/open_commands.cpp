/*
 * Lets the user choose a movie or an image list and makes it the current source without opening
 * it. Both commands go through Choose, which records the path and its folder; the caller then sets
 * the mode and command states and redraws.
 */
#include "view/open_commands.h"

#include "core/command_transitions.h"
#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {
namespace {

// The chosen path without its file name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return {};
  // "/clips/a.avi" gives "/clips", while "/a.avi" keeps its slash and gives "/" rather than an
  // empty folder.
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool OpenCommands::Choose(DirectoryKind kind, std::uint32_t filter, std::uint32_t title) {
  OpenFileRequest request;
  request.filter = LoadString(filter);
  request.title = LoadString(title);
  if (const auto directory = context_.settings().RememberedDirectory(kind))
    request.start_directory = ToUtf8(*directory);
  const std::optional<std::string> chosen = files_.AskOpenFile(request);
  // Cancelling leaves before the first write, so the source text, the remembered folder and the
  // mode all stay as they were.
  if (!chosen)
    return false;
  state_.source_text = *chosen;
  state_.source_suffix.clear();
  context_.settings().RememberDirectory(kind, ToUtf16(FolderOf(*chosen)));
  return true;
}

void OpenCommands::OpenMovie() {
  if (!Choose(DirectoryKind::kMovie, string_id::kMovieFileFilter, string_id::kOpenMovieTitle))
    return;
  state_.list_shown = false;
  EnterMovieMode(context_.settings());
  MovieChosen(context_.command_states());
  surface_.Redraw();
}

void OpenCommands::OpenList() {
  if (!Choose(DirectoryKind::kImageList, string_id::kImageListFileFilter,
              string_id::kOpenImageListTitle))
    return;
  EnterListMode(context_.settings());
  ListChosen(context_.command_states());
  surface_.Redraw();
}

}  // namespace lumora

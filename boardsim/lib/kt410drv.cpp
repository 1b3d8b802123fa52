// libkt410drv.so: remote commands, through the handles of libqm720mul.so.
#include "kt410drv.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "client.h"

using namespace kt410sim;

namespace {

// Separate from the code kept by client::SetLastError: remcmd_AllocParamBuffer and remcmd_Execute
// record their failures here, while the image queries report through the other one. A success
// leaves the old code in place.
thread_local int32_t t_remote_error = 0;
// Backs the pointer that remcmd_ProductVersion returns, so the text lasts until the same thread
// asks again or ends.
thread_local std::string t_product_version;

// A plane id comes back only when the image's kind has that plane: kind 1 answers 0 for G and B,
// kind 4 answers 0 for UV. Such a 0 sets no error code, unlike an unknown image or a bad handle.
int32_t PlaneOf(QMHANDLE device, int32_t image_id, int which) {
  auto connection = client::Lookup(device);
  if (connection == nullptr)
    return 0;
  const ImageEntry* image = FindImage(connection->images, image_id);
  if (image == nullptr) {
    client::SetLastError(QM_ERR_NO_IMAGE);
    return 0;
  }
  if (which == 0)
    return image->kind == 1 ? image->first_plane : 0;  // UV
  if (which == 1)
    return image->kind == 4 ? image->first_plane : 0;  // G
  return image->kind == 4 ? image->second_plane : 0;   // B
}

}  // namespace

extern "C" {

int32_t remcmd_CheckError(void) {
  return t_remote_error;
}
void remcmd_SetLastError(int32_t code) {
  t_remote_error = code;
}

// Hands out numbers, not memory; shared_word is the caller's running offset. With size 16 and an
// offset of 0, the first call returns 1 and leaves 16, the next returns 2 and leaves 32. The count
// holds only while calls on one offset use the same size.
int32_t remcmd_AllocParamBuffer(QMHANDLE device, int32_t size, int32_t* shared_word,
                                int32_t* state) {
  if (client::Lookup(device) == nullptr || shared_word == nullptr || size <= 0) {
    if (state != nullptr)
      *state = QM_ERR_PARAMETER;
    t_remote_error = QM_ERR_PARAMETER;
    return 0;
  }
  // References count the buffers taken so far from one shared offset: 1, 2, 3, ...
  const int32_t reference = *shared_word / size + 1;
  *shared_word += size;
  return reference;
}

int32_t remcmd_Execute(QMHANDLE device, const int32_t* block, int32_t length_words, int32_t,
                       int32_t* result, int32_t* state) {
  // Failures leave through here so that the thread's code, *state and *result agree. Success does
  // not write *state, so a caller that passes it to remcmd_iReturnCode has to zero it first.
  auto fail = [&](int32_t code) {
    t_remote_error = code;
    if (state != nullptr)
      *state = code;
    if (result != nullptr)
      *result = -1;
    return -1;
  };
  auto connection = client::Lookup(device);
  if (connection == nullptr)
    return fail(QM_ERR_INVALID_HANDLE);
  if (block == nullptr || length_words < 4 || length_words > 64)
    return fail(QM_ERR_PARAMETER);
  auto reply = connection->Call(Request(Op::kRemExecute), block,
                                static_cast<std::size_t>(length_words) * sizeof(int32_t));
  if (!reply)
    return fail(QM_ERR_CONNECTION_LOST);
  if (reply->fd >= 0)
    close(reply->fd);
  if (reply->header.status != 0)
    return fail(reply->header.error);
  if (result != nullptr)
    *result = 0;
  return 0;
}

// A non-zero result wins; otherwise the state is handed on, so 0 means that both were 0.
int32_t remcmd_iReturnCode(int32_t result, int32_t, int32_t state, int32_t) {
  return result != 0 ? result : state;
}

int32_t remcmd_GetIMInfoEX(QMHANDLE device, KTImageInfoRecord* record, int32_t image_id, int32_t,
                           int32_t*) {
  auto connection = client::Lookup(device);
  if (connection == nullptr)
    return -1;
  const ImageEntry* image = FindImage(connection->images, image_id);
  if (record == nullptr || image == nullptr) {
    client::SetLastError(record == nullptr ? QM_ERR_PARAMETER : QM_ERR_NO_IMAGE);
    return -1;
  }
  std::memset(record, 0, sizeof(*record));
  record->width = image->width;
  record->height = image->height;
  record->kind = static_cast<uint16_t>(image->kind);
  record->first_companion = image->first_plane != 0 ? 1 : 0;
  record->second_companion = image->second_plane != 0 ? 1 : 0;
  return 0;
}

int32_t remcmd_GetGImgID(QMHANDLE device, int32_t image_id, int32_t) {
  return PlaneOf(device, image_id, 1);
}
int32_t remcmd_GetBImgID(QMHANDLE device, int32_t image_id, int32_t) {
  return PlaneOf(device, image_id, 2);
}
int32_t remcmd_GetUVImgID(QMHANDLE device, int32_t image_id, int32_t) {
  return PlaneOf(device, image_id, 0);
}

// Opens a connection of its own, so no handle is needed; without a reply the text is empty.
const char* remcmd_ProductVersion(void) {
  const int socket = Connect(SocketPath());
  t_product_version.clear();
  if (socket >= 0) {
    auto reply = Call(socket, Request(Op::kVersion));
    close(socket);
    if (reply) {
      if (reply->fd >= 0)
        close(reply->fd);
      t_product_version.assign(reply->payload.begin(), reply->payload.end());
    }
  }
  return t_product_version.c_str();
}

}  // extern "C"
